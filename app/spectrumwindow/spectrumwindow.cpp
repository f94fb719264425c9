// The spectrum window: layout, binding to a document, the spectrum tree, the band-shape controls,
// the energy unit, colours, experiments and the command availability.  The excited-state lists
// are in spectrumstates.cpp, the chart's mouse editing in spectrumediting.cpp.
#include "app/spectrumwindow/spectrumwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/bridge/dialogservice.h"
#include "app/docwindow/structureloads.h"
#include "app/chart/chartfonts.h"
#include "app/annotationpaint/annotationpaint.h"
#include "app/richtext/richeditors.h"
#include "app/docwindow/compositionwindow.h"
#include "app/docwindow/structurewindow.h"
#include "app/spectrumwindow/ntobatch.h"
#include "app/spectrumwindow/ntopage.h"
#include "app/spectrumwindow/ntorules.h"
#include "app/spectrumwindow/spectrumdialogs.h"
#include "app/spectrumwindow/statelist.h"
#include "app/toolwnd/colorbutton.h"
#include "app/toolwnd/toolbarmenus.h"
#include "core/codepage.h"
#include "core/energy.h"
#include "orbitals/calculation.h"
#include "orbitals/ntos.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"
#include "present/energyaxistitle.h"
#include "present/spectrumoptions.h"

namespace zt {

namespace {
// Tree item roles above Qt::UserRole, clear of Qt's own. kUnitRole holds a TMoUnit pointer as a
// quintptr on top-level items; kIndexRole holds the spectrum's index in its unit's
// AvailableSpectra on child items.
constexpr int kUnitRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;

// Turns the spectra's UTF-16 titles into QString.
QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
}  // namespace

// ---- construction ----------------------------------------------------------------------------------

TfrToolSpectr::TfrToolSpectr(TChildAppHooks* hooks, ToolState* tools, QWidget* mainFrame, QWidget* parent)
    : TfrTToolWnd(mainFrame, parent), TDocumentSpectrumSource(nullptr), FHooks(hooks), FTools(tools) {
  // Without hooks or tool state from the caller, the window owns defaults, so FHooks and FTools
  // are never null after construction.
  if (!FHooks) {
    FOwnHooks = std::make_unique<TChildAppHooks>();
    FHooks = FOwnHooks.get();
  }
  if (!FTools) {
    FOwnTools = std::make_unique<ToolState>();
    FTools = FOwnTools.get();
  }
  // Both hooks can be replaced from outside. By default Sleep blocks the thread, with a negative
  // time treated as 0, and dialogs run modally.
  SleepHook = [](int ms) { QThread::msleep(static_cast<unsigned long>(std::max(ms, 0))); };
  RunDialog = [](QDialog& d) { return d.exec(); };
  InstallMarkPictureCodec();
  setCaption("Analyze spectrum");
  setObjectName("frToolSpectr");
  // BuildLayout must come first. BuildMenus adds actions to the tree toolbar (found as FColor's
  // parent), the "DiagramToolBar", FTree and FMemo, all of which it creates.
  BuildLayout();
  BuildMenus();

  // The viewport needs the chart's geometry and style. The painter and the exports hold the
  // viewport, so they are made after it.
  FViewport = std::make_unique<SpectrumViewport>(*this, FChart->Geometry(), FChart->Style());
  FPainter = std::make_unique<SpectrumPainter>(*FViewport);
  BindSpectrumChart(*FChart, *FViewport, *FPainter);
  FExports = std::make_unique<SpectrumExports>(*FViewport, *FChart);
  {
    auto base = FChart->Hooks().AfterDraw;
    // The hook that was installed before runs first, then the annotations are drawn over it.
    FChart->Hooks().AfterDraw = [this, base](TChartCanvas& canvas) {
      if (base) base(canvas);
      DrawAnnotations(canvas);
    };
  }
  FChart->Geometry().OnRepaint = [this] { FChart->repaint(); };
  connect(FChart, &TChartWidget::MouseDown, this, &TfrToolSpectr::ChartMouseDown);
  connect(FChart, &TChartWidget::MouseMove, this, &TfrToolSpectr::ChartMouseMove);
  connect(FChart, &TChartWidget::MouseUp, this, &TfrToolSpectr::ChartMouseUp);
  connect(FChart, &TChartWidget::DoubleClick, this, &TfrToolSpectr::ChartDoubleClick);
  connect(FChart, &TChartWidget::KeyDown, this, &TfrToolSpectr::ChartKeyDown);
  connect(FChart, &TChartWidget::Resized, this, &TfrToolSpectr::ChartResized);
  // A wheel event only resyncs the scroll bar and schedules a repaint here.
  connect(FChart, &TChartWidget::Wheel, this, [this](QWheelEvent*) { InvalidateChart(); });

  // Both chart editors pass font changes to the hooks' mark-edit text parameters.
  auto fontCallBack = [this](const TFontParams& params) { FHooks->SetTextParamsFromMoMarkEditControl(params); };
  FTextEdit = std::make_unique<TTextEditControl>(FChart, fontCallBack);
  FMarkEdit = std::make_unique<TSpectrMarkEditControl>(FChart, fontCallBack);
  FMarkEdit->SetEscapeHandler([this] { StopAddingSpectrMark(); });
  FTextEdit->SetEscapeHandler([this] { StopEditSpectrChartText(); });

  // Sizes: at least 208 x 241; the "Advanced" page starts at a client area of 791 x 455.
  SetDesignSize(208, 241);
  // A chart of this size would stand over the documents' energy axes: it docks beside the
  // tool windows at the right of the document area.
  SetDocksAtRight(true);
  // UpdatingSize keeps resizeEvent from recording the sizes set here. The second resize corrects
  // the first by the measured client area; for example, a client area that came out 781 px wide
  // makes the window 10 px wider.
  UpdatingSize = true;
  resize(791, 455 + CaptionHeight());
  if (layout()) layout()->activate();
  if (ClientArea()->width() > 0 && ClientArea()->height() > 0)
    resize(width() + 791 - ClientArea()->width(), height() + 455 - ClientArea()->height());
  UpdatingSize = false;
  // These become the "Advanced" sizes; the "Simple" width starts at the 420 px that ToggleDetails
  // gives the full details view.
  WidthInAdvMode = width();
  HeightInAdvMode = height();
  WidthInSimpleMode = 420;

  // Rolled up or showing "Simple", the window keeps its size.
  connect(this, &TfrTToolWnd::RollStateChanged, this,
          [this](bool rolledUp) { SetSizeGripVisible(!rolledUp && IsAdvancedPageActive()); });

  // Starts without a document: empty tree, no active unit, chart data and actions for that state.
  SetDocument(nullptr, nullptr, true);
  if (QWidget* main = TfrTToolWnd::MainFrame()) {
    const QRect g = main->frameGeometry();
    // The window starts 30 px inside the main frame's right edge and 60 px below its top.
    move(g.right() - 30 - width(), g.top() + 60);
  }
  UpdateActions();
  // UpdateActions is polled every 250 ms, so command states follow changes that do not call it
  // themselves. The timer belongs to the window and is deleted with it.
  auto* idle = new QTimer(this);
  idle->setInterval(250);
  connect(idle, &QTimer::timeout, this, &TfrToolSpectr::UpdateActions);
  idle->start();
}

TfrToolSpectr::~TfrToolSpectr() {
  // The editors close without committing into a document that may be gone already.
  if (FMarkEdit && FMarkEdit->Visible()) FMarkEdit->Editor()->hide();
  if (FTextEdit && FTextEdit->Visible()) FTextEdit->Editor()->hide();
  // Pending undo records are handed to FinishAction before Document is cleared.
  if (URAModifyObj) FinishAction(std::move(URAModifyObj));
  if (URAModifyText) FinishAction(std::move(URAModifyText));
  if (UndoRedoActionGroup) FinishAction(std::move(UndoRedoActionGroup));
  Document = nullptr;
  // The title dialog has no owner window, so that it does not stay above this one.
  delete FTitleDialog;
  delete FEstimateNTOs;
}

QAction* TfrToolSpectr::NewAction(const QString& caption) {
  // Each action is owned by the window and kept in FActions, so Action can find it by caption.
  auto* a = new QAction(caption, this);
  FActions.push_back(a);
  return a;
}

QAction* TfrToolSpectr::Action(const QString& caption) const {
  // Linear search by the shown text; the first match wins and nullptr means none. UpdateActions
  // calls several results without a check, so its captions must match those given to NewAction
  // exactly.
  for (QAction* a : FActions)
    if (a->text() == caption) return a;
  return nullptr;
}

QFont TfrToolSpectr::ListFont() const {
  TFont f;
  f.Name = "Lucida Console";
  f.SetHeight(-12);
  QFont q = ChartFont(f);
  // A fixed-pitch font keeps the state lines' printf-style columns under the header sections,
  // which SizeStateHeader sizes in characters of this font.
  q.setFixedPitch(true);
  q.setStyleHint(QFont::Monospace);
  return q;
}

QHeaderView* TfrToolSpectr::MakeStateHeader(QWidget* parent) {
  auto* header = new QHeaderView(Qt::Horizontal, parent);
  // The model has four columns and no rows; the header serves only as a caption row above a plain
  // QListWidget.
  auto* model = new QStandardItemModel(0, 4, header);
  model->setHorizontalHeaderLabels({"#", "Energy", "Strength", "Title"});
  header->setModel(model);
  header->setStretchLastSection(true);
  // Sections keep the sizes SizeStateHeader gives them, and the last, "Title", stretches over what
  // remains. The height is one line of the header font plus 6 px.
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setFixedHeight(header->fontMetrics().height() + 6);
  SizeStateHeader(header, euEV);
  return header;
}

void TfrToolSpectr::SizeStateHeader(QHeaderView* header, int unit) {
  // The energy column names its unit.  The sections stand over the list's columns ("%2d  ",
  // "%7.3f ", "%7.3f  ", the title), each at least as wide as its caption.
  const QString energy = QString::fromStdString(StateListEnergyCaption(unit));
  header->model()->setHeaderData(1, Qt::Horizontal, energy);
  const QFontMetrics list(ListFont());
  const QFontMetrics caption(header->font());
  const int pad = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin) + 2;
  // Character counts of the three number columns: "%2d  " is 4, "%7.3f " 8 and "%7.3f  " 9.
  const int chars[] = {4, 8, 9};
  const QString captions[] = {"#", energy, "Strength"};
  // Each section is the wider of its digits and its caption plus padding. For example, with a 7 px
  // '0' the energy section is 56 px unless its unit caption plus padding is wider.
  for (int i = 0; i < 3; ++i)
    header->resizeSection(i, std::max(list.horizontalAdvance(QString(chars[i], QLatin1Char('0'))),
                                      caption.horizontalAdvance(captions[i]) + pad));
}

void TfrToolSpectr::FitTopStrip() {
  // Runs on each resize of the strip and after a unit change, and does nothing until every part
  // exists.
  if (!FTopStrip || !FTreeBox || !FPeaksBox || !FShapeBox || !FList || !FMemo || !FPeaksHeader) return;
  // The room the tree, the state list and the details share (3 : 4 : 3 when there is enough).
  auto* strip = static_cast<QBoxLayout*>(FTopStrip->layout());
  // For example, a strip 787 px wide with 2 + 2 px margins, a 160 px line-shape box and three 3 px
  // gaps leaves 787 - 4 - 160 - 9 = 614 px.
  const int room = FTopStrip->contentsRect().width() - strip->contentsMargins().left() -
                   strip->contentsMargins().right() - FShapeBox->sizeHint().width() - 3 * strip->spacing();
  // The state list's number columns, with the list's frame and scroll bar.
  const int numbers = FPeaksHeader->sectionSize(0) + FPeaksHeader->sectionSize(1) + FPeaksHeader->sectionSize(2) +
                      2 * FList->frameWidth() +
                      FList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FList);
  // Narrow when the list's 4 tenths of the room cannot hold its number columns; with 614 px of
  // room and 250 px of numbers, 245 < 250 is narrow.
  const bool narrow = room * 4 / 10 < numbers;
  if (!narrow) {
    // As wide as the shares give: nothing is held, and the details keep each line whole.
    for (QWidget* part : {FTreeBox, FPeaksBox, static_cast<QWidget*>(FMemo)}) part->setMaximumWidth(QWIDGETSIZE_MAX);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return;
  }
  // A narrow strip would cut the numbers (the strengths to their first digit) and the amplitudes'
  // coefficients.  The list gets its number columns first; the tree, whose names elide, takes a
  // third of what is left, and the details the rest, an amplitude line wrapped between its words
  // (the coefficient below its orbitals).  Only maximum widths are set, so that the window's least
  // size stays what it was; held to them, no part gives up room to the others.
  const int rest = std::max(0, room - numbers);
  // Continuing that example: rest = 364, the tree may take up to max(its least width, 121) and the
  // memo up to 364 - 121 = 243 px.
  const int tree = std::max(FTreeBox->minimumSizeHint().width(), rest / 3);
  FTreeBox->setMaximumWidth(tree);
  FPeaksBox->setMaximumWidth(std::max(FPeaksBox->minimumSizeHint().width(), numbers));
  FMemo->setMaximumWidth(std::max(FMemo->minimumSizeHint().width(), rest - tree));
  FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  FMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TfrToolSpectr::BuildLayout() {
  // Everything hangs from the client area in one tab widget with the pages "Simple" (index 0) and
  // "Advanced" (index 1), in the order ShowSimplePage's index test relies on.
  auto* outer = new QVBoxLayout(ClientArea());
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  FPages = new QTabWidget(ClientArea());
  outer->addWidget(FPages);
  const QFont listFont = ListFont();

  // "Simple": the list, the details at its right and the link that shows or hides them.
  FSimplePage = new QWidget;
  auto* sl = new QVBoxLayout(FSimplePage);
  sl->setContentsMargins(2, 2, 2, 2);
  FSimpleTop = new QWidget(FSimplePage);
  auto* st = new QHBoxLayout(FSimpleTop);
  st->setContentsMargins(0, 0, 0, 0);
  // The list under the same column headers as the "Advanced" one.
  auto* simpleList = new QWidget(FSimpleTop);
  auto* sll = new QVBoxLayout(simpleList);
  sll->setContentsMargins(0, 0, 0, 0);
  sll->setSpacing(0);
  FPeaksHeaderS = MakeStateHeader(simpleList);
  sll->addWidget(FPeaksHeaderS);
  FListS = new QListWidget(simpleList);
  FListS->setToolTip("Choose peak");
  FListS->setFont(listFont);
  sll->addWidget(FListS, 1);
  // The list's 190 px fit in the 196 px the "Simple" top keeps when its details are hidden.
  simpleList->setFixedWidth(190);
  FMemoS = new QPlainTextEdit(FSimpleTop);
  FMemoS->setReadOnly(true);
  FMemoS->setToolTip("Peak details");
  FMemoS->setFont(listFont);
  FMemoS->setLineWrapMode(QPlainTextEdit::NoWrap);
  st->addWidget(simpleList);
  st->addWidget(FMemoS, 1);
  sl->addWidget(FSimpleTop, 1);
  FMoreLess = new QToolButton(FSimplePage);
  FMoreLess->setAutoRaise(true);
  FMoreLess->setText("Details <<");
  sl->addWidget(FMoreLess, 0, Qt::AlignLeft);
  connect(FMoreLess, &QToolButton::clicked, this, &TfrToolSpectr::ToggleDetails);

  // "Advanced".
  FAdvPage = new QWidget;
  auto* al = new QVBoxLayout(FAdvPage);
  al->setContentsMargins(0, 0, 0, 0);
  al->setSpacing(0);
  FMenuBar = new QMenuBar(FAdvPage);
  // Keeps the menu bar inside the page instead of handing it to a platform menu bar.
  FMenuBar->setNativeMenuBar(false);
  al->addWidget(FMenuBar);
  {
    auto* corner = new QWidget(FMenuBar);
    auto* cl = new QHBoxLayout(corner);
    cl->setContentsMargins(4, 0, 4, 0);
    cl->addWidget(new QLabel("Energy units:", corner));
    FUnits = new QComboBox(corner);
    // The item order nm, eV, cm-1, a.u. is the unit number itself (0 to 3), the same as
    // FUnitActions and the clamps elsewhere.
    FUnits->addItems({"nm", "eV", "cm-1", "a.u."});
    cl->addWidget(FUnits);
    FMenuBar->setCornerWidget(corner, Qt::TopRightCorner);
    // The index is set under Loading where code changes it, so only a user's choice calls
    // EnergyUnitChanged from here.
    connect(FUnits, &QComboBox::currentIndexChanged, this, [this](int) {
      if (!Loading) EnergyUnitChanged();
    });
  }
  FSplitter = new QSplitter(Qt::Vertical, FAdvPage);
  al->addWidget(FSplitter, 1);

  // Top strip: toolbar and tree, state list, details, line shape.
  auto* top = new QWidget(FSplitter);
  FTopStrip = top;
  // The strip's resizes reach FitTopStrip through eventFilter.
  top->installEventFilter(this);
  auto* tl = new QHBoxLayout(top);
  tl->setContentsMargins(2, 2, 2, 2);
  tl->setSpacing(3);
  auto* treeBox = new QWidget(top);
  FTreeBox = treeBox;
  auto* tbl = new QVBoxLayout(treeBox);
  tbl->setContentsMargins(0, 0, 0, 0);
  tbl->setSpacing(1);
  auto* treeBar = new QToolBar(treeBox);
  treeBar->setIconSize(QSize(16, 16));
  KeepPopupsByButton(*treeBar);
  FColor = new ColorButton(treeBar);
  FColor->setToolTip("Set spectrum color");
  treeBar->addWidget(FColor);
  connect(FColor, &ColorButton::colorChanged, this, &TfrToolSpectr::WriteSpectrumColor);
  // A click without a colour change writes the button's current colour to the selected spectrum
  // again.
  connect(FColor, &QToolButton::clicked, this, [this] { WriteSpectrumColor(FColor->color()); });
  tbl->addWidget(treeBar);
  FTree = new QTreeWidget(treeBox);
  FTree->setHeaderHidden(true);
  // The tree stays flat and fully expanded: a collapsed item is expanded again at once (see the
  // itemCollapsed connection).
  FTree->setRootIsDecorated(false);
  FTree->setItemsExpandable(false);
  FTree->setExpandsOnDoubleClick(false);
  FTree->setToolTip("Available spectra. Check item to enable spectrum");
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  // The tree may get as narrow as its toolbar (its names elide): a narrow window gives its room
  // to the state list's numbers and the amplitudes first.
  FTree->setMinimumWidth(treeBar->minimumSizeHint().width());
  tbl->addWidget(FTree, 1);
  tl->addWidget(treeBox, 3);
  connect(FTree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { FTree->expandItem(item); });
  connect(FTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int) { CheckedMoUnit(true); });
  // A check box change first makes its item current, under Loading, so that CheckedMoUnit reads
  // that item. The Loading test also ignores the itemChanged signals FillSpectraTree raises while
  // it builds items.
  connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (Loading) return;
    Loading = true;
    FTree->setCurrentItem(item);
    Loading = false;
    CheckedMoUnit(true);
  });
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
    // The first click of a double-click may have toggled a check box, which CheckedMoUnit records
    // in CheckChanged. In that case the double-click only updates again and clears the flag
    // instead of opening the draw options.
    if (CheckChanged) {
      CheckedMoUnit(true);
      CheckChanged = false;
    } else {
      DrawOptions();
    }
  });
  // Through eventFilter, Space presses are swallowed and each key release runs CheckedMoUnit.
  FTree->installEventFilter(this);

  auto* peaks = new QWidget(top);
  FPeaksBox = peaks;
  auto* pl = new QVBoxLayout(peaks);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(0);
  FPeaksHeader = MakeStateHeader(peaks);
  pl->addWidget(FPeaksHeader);
  FList = new QListWidget(peaks);
  FList->setToolTip("Choose peak");
  FList->setFont(listFont);
  FList->setContextMenuPolicy(Qt::CustomContextMenu);
  pl->addWidget(FList, 1);
  tl->addWidget(peaks, 4);
  connect(FList, &QListWidget::itemClicked, this, [this] { ListClicked(FList); });
  // FListS exists already: the "Simple" page was built above.
  connect(FListS, &QListWidget::itemClicked, this, [this] { ListClicked(FListS); });
  // Only the "Advanced" list edits a state's title on double-click.
  connect(FList, &QListWidget::itemDoubleClicked, this, [this] { SetExcitedStateTitle(); });
  connect(FList, &QListWidget::customContextMenuRequested, this, &TfrToolSpectr::ListContextMenu);

  FMemo = new QPlainTextEdit(top);
  FMemo->setReadOnly(true);
  FMemo->setToolTip("Peak details");
  FMemo->setFont(listFont);
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FMemo->setContextMenuPolicy(Qt::CustomContextMenu);
  // Tree, list and details stretch 3 : 4 : 3; the line-shape box, at stretch 0, keeps its size
  // hint, which FitTopStrip subtracts.
  tl->addWidget(FMemo, 3);

  auto* shape = new QGroupBox("Line shape:", top);
  FShapeBox = shape;
  auto* shl = new QGridLayout(shape);
  shl->setContentsMargins(4, 2, 4, 2);
  shl->setVerticalSpacing(1);
  FShapeType = new QComboBox(shape);
  FShapeType->addItems({"Gauss", "Lorentz", "None"});
  shl->addWidget(FShapeType, 0, 0, 1, 3);
  shl->addWidget(new QLabel("half-width:", shape), 1, 0);
  FHalfWidth = new QDoubleSpinBox(shape);
  FHalfWidth->setDecimals(3);
  FHalfWidth->setSingleStep(0.01);
  // The half-width runs from 0 to 10 eV, the Y-scale from 0 to 50; values outside are clamped by
  // the spin boxes when loaded.
  FHalfWidth->setRange(0, 10);
  FHalfWidth->setToolTip("Peak half-width at half-height");
  shl->addWidget(FHalfWidth, 1, 1);
  shl->addWidget(new QLabel("eV", shape), 1, 2);
  shl->addWidget(new QLabel("Y-scale:", shape), 2, 0);
  FCurveScale = new QDoubleSpinBox(shape);
  FCurveScale->setDecimals(3);
  FCurveScale->setSingleStep(0.1);
  FCurveScale->setRange(0, 50);
  FCurveScale->setToolTip("Scale Y-axis by this value");
  shl->addWidget(FCurveScale, 2, 1);
  FHideVerticals = new QCheckBox("Hide verticals", shape);
  FHideVerticals->setToolTip("Hide vertical peaks");
  shl->addWidget(FHideVerticals, 3, 0, 1, 3);
  tl->addWidget(shape, 0);
  // All four controls lead to ShapeControlChanged, which ignores them while LoadShapeControls or a
  // Loading step sets them.
  connect(FShapeType, &QComboBox::currentIndexChanged, this, [this](int) { ShapeControlChanged(); });
  connect(FHalfWidth, &QDoubleSpinBox::valueChanged, this, [this](double) { ShapeControlChanged(); });
  connect(FCurveScale, &QDoubleSpinBox::valueChanged, this, [this](double) { ShapeControlChanged(); });
  connect(FHideVerticals, &QCheckBox::toggled, this, [this](bool) { ShapeControlChanged(); });

  // Lower area: the "Diagram" and "NTOs view" pages under a tab bar at the bottom.
  auto* lower = new QWidget(FSplitter);
  auto* ll = new QVBoxLayout(lower);
  ll->setContentsMargins(0, 0, 0, 0);
  ll->setSpacing(0);
  FLowerPages = new QStackedWidget(lower);
  ll->addWidget(FLowerPages, 1);
  FLowerTabs = new QTabBar(lower);
  FLowerTabs->setShape(QTabBar::RoundedSouth);
  FLowerTabs->addTab("Diagram");
  FLowerTabs->addTab("NTOs view");
  ll->addWidget(FLowerTabs);
  // Tab index matches page index: 0 "Diagram", 1 "NTOs view". UpdateActions runs because "Analyze
  // NTO contributions" depends on page 1 being shown.
  connect(FLowerTabs, &QTabBar::currentChanged, this, [this](int index) {
    FLowerPages->setCurrentIndex(index);
    if (index == 1 && FNtoPage) FNtoPage->UpdateNTOs();
    UpdateActions();
  });

  auto* diagram = new QWidget(FLowerPages);
  auto* dl = new QVBoxLayout(diagram);
  dl->setContentsMargins(0, 0, 0, 0);
  dl->setSpacing(0);
  auto* chartBar = new QToolBar(diagram);
  // BuildMenus finds this toolbar by this object name.
  chartBar->setObjectName("DiagramToolBar");
  KeepPopupsByButton(*chartBar);
  dl->addWidget(chartBar);
  FScrollBox = new QScrollArea(diagram);
  // Unless auto-sized, the panel holds the chart at its own size and RecenterPanel lets the scroll
  // area centre it.
  FScrollBox->setBackgroundRole(QPalette::Dark);
  FScrollBox->setAlignment(Qt::AlignCenter);
  FScrollBox->setWidgetResizable(true);
  FPanel6 = new QWidget;
  FPanel6->setAutoFillBackground(true);
  auto* p6 = new QVBoxLayout(FPanel6);
  p6->setContentsMargins(0, 0, 0, 0);
  p6->setSpacing(0);
  // The message takes the chart's place when ApplyChartState hides the chart.
  FPanelMessage = new QLabel(FPanel6);
  FPanelMessage->setAlignment(Qt::AlignCenter);
  p6->addWidget(FPanelMessage, 1);
  FChart = new TChartWidget(FPanel6);
  // StrongFocus lets the chart take keys for KeyDown; mouse tracking sends MouseMove without a
  // pressed button.
  FChart->setFocusPolicy(Qt::StrongFocus);
  FChart->setMouseTracking(true);
  p6->addWidget(FChart, 1);
  FScrollBar = new QScrollBar(Qt::Horizontal, FPanel6);
  // The range stays 0..0 until SyncScrollBarLater copies the viewport's scroll model. Its arrow
  // keys go to ArrowKey through eventFilter.
  FScrollBar->setRange(0, 0);
  FScrollBar->installEventFilter(this);
  p6->addWidget(FScrollBar);
  FScrollBox->setWidget(FPanel6);
  // The scroll area's viewport resizes reach RecenterPanel through eventFilter.
  FScrollBox->viewport()->installEventFilter(this);
  dl->addWidget(FScrollBox, 1);
  connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int pos) {
    // FSettingScroll is raised while SyncScrollBarLater writes the bar, so those writes do not
    // feed back into the viewport.
    if (FSettingScroll) return;
    FViewport->ScrollBarChanged(pos);
    FChart->update();
  });

  FStatusBar = new QWidget(diagram);
  auto* sb = new QHBoxLayout(FStatusBar);
  sb->setContentsMargins(2, 1, 2, 1);
  for (int i = 0; i < 3; ++i) {
    FStatus[i] = new QLabel(FStatusBar);
    FStatus[i]->setFrameShape(QFrame::StyledPanel);
  }
  // Panel 0 stays at 100 px. Panel 1 shows the symmetry at 150 px or wider (ShowSymmetryStatus).
  // Panel 2 is bold, right-aligned and stretches.
  FStatus[0]->setFixedWidth(100);
  FStatus[1]->setFixedWidth(150);
  QFont bold = FStatus[2]->font();
  bold.setBold(true);
  FStatus[2]->setFont(bold);
  FStatus[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sb->addWidget(FStatus[0]);
  sb->addWidget(FStatus[1]);
  sb->addWidget(FStatus[2], 1);
  dl->addWidget(FStatusBar);
  FLowerPages->addWidget(diagram);
  // Added at index 1, under the "NTOs view" tab.
  FNtoPage = new TNtoPage(*this, FLowerPages);
  FLowerPages->addWidget(FNtoPage);  // "NTOs view"

  FSplitter->addWidget(top);
  FSplitter->addWidget(lower);
  // Starts 115 : 340 px; extra height is shared 1 : 3.
  FSplitter->setSizes({115, 340});
  // A taller window shows more states as well as a taller chart.
  FSplitter->setStretchFactor(0, 1);
  FSplitter->setStretchFactor(1, 3);

  FPages->addTab(FSimplePage, "Simple");
  FPages->addTab(FAdvPage, "Advanced");
  // The current page is set before currentChanged is connected, so ShowSimplePage does not run
  // during construction.
  FPages->setCurrentWidget(FAdvPage);
  connect(FPages, &QTabWidget::currentChanged, this, [this](int index) { ShowSimplePage(index == 0); });
  chartBar->setProperty("zt_placeholder", true);
}

void TfrToolSpectr::BuildMenus() {
  // The lambda fetches FExports when an action fires, because BuildMenus runs before the
  // constructor creates it.
  auto exports = [this] { return FExports.get(); };
  QAction* copy = NewAction("Copy spectrum to clipboard");
  connect(copy, &QAction::triggered, this, [this, exports] {
    // SavingToClipBoard is raised only for the length of the copy.
    SavingToClipBoard = true;
    exports()->CopyToClipboard();
    SavingToClipBoard = false;
  });
  QAction* exportImage = NewAction("Export image...");
  connect(exportImage, &QAction::triggered, this, [this, exports] { exports()->ExportImage(this); });
  QAction* exportShapes = NewAction("Export calculated shapes...");
  connect(exportShapes, &QAction::triggered, this, [this, exports] { exports()->ExportShapes(this); });
  QAction* exportPeaks = NewAction("Export calculated peaks...");
  connect(exportPeaks, &QAction::triggered, this, [this, exports] { exports()->ExportPeaks(this); });
  const char* unitNames[] = {"nm", "eV", "cm-1", "atomic units"};
  // Action u is unit u, in the order of the combo box's items.
  for (int u = 0; u < 4; ++u) {
    FUnitActions[u] = NewAction(unitNames[u]);
    FUnitActions[u]->setCheckable(true);
    connect(FUnitActions[u], &QAction::triggered, this, [this, u] { SetEnergyUnit(u); });
  }
  QAction* options = NewAction("Edit spectrum options");
  // Opens the options dialog with a page of -1.
  connect(options, &QAction::triggered, this, [this] { EditSpectrumOptions(-1); });
  QAction* rename = NewAction("Rename");
  // Rename starts disabled and is connected further down; UpdateActions enables it for a selected
  // spectrum.
  rename->setShortcut(QKeySequence(Qt::Key_F2));
  QAction* drawOptions = NewAction("Draw options");
  connect(drawOptions, &QAction::triggered, this, &TfrToolSpectr::DrawOptions);
  auto undoRedo = [this](bool redo) {
    if (!Document) return;
    {
      // Undo and redo run inside a TSpectrumEditScope for the document, which ends before the
      // chart is updated.
      TSpectrumEditScope scope(Document);
      if (redo)
        Document->Redo();
      else
        Document->Undo();
    }
    FChart->update();
  };
  QAction* undo = NewAction("Undo");
  connect(undo, &QAction::triggered, this, [undoRedo] { undoRedo(false); });
  QAction* redo = NewAction("Redo");
  connect(redo, &QAction::triggered, this, [undoRedo] { undoRedo(true); });
  // This is a window of its own: the main window's Ctrl+Z and Ctrl+Y do not reach it while it is
  // active, so it carries the keys itself (an open text editor keeps them for its own text).
  undo->setShortcut(QKeySequence::Undo);
  redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
  for (QAction* a : {undo, redo}) {
    // WindowShortcut and adding the actions to the window make the keys work anywhere in it.
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  }
  QAction* range = NewAction("Set energy range");
  connect(range, &QAction::triggered, this, &TfrToolSpectr::SetEnergyRangeCommand);
  QAction* zoomIn = NewAction("Zoom in");
  connect(zoomIn, &QAction::triggered, this, [this] {
    FViewport->ZoomIn();
    InvalidateChart();
  });
  QAction* zoomOut = NewAction("Zoom out");
  connect(zoomOut, &QAction::triggered, this, [this] {
    FViewport->ZoomOut();
    InvalidateChart();
  });
  QAction* showAll = NewAction("Show all");
  connect(showAll, &QAction::triggered, this, [this] {
    FViewport->ShowAll(false, false);
    InvalidateChart();
  });
  FActContribution = NewAction("Show percentage contributions");
  FActContribution->setCheckable(true);
  connect(FActContribution, &QAction::triggered, this, &TfrToolSpectr::ToggleContributionView);
  FActReplaceNames = NewAction("Replace MO numbers by MO name");
  FActReplaceNames->setCheckable(true);
  connect(FActReplaceNames, &QAction::triggered, this, &TfrToolSpectr::ToggleReplaceMONumByName);
  QAction* addExp = NewAction("Add experimental spectrum");
  connect(addExp, &QAction::triggered, this, [this] { AddExperimentalSpectrum(); });
  QAction* removeExp = NewAction("Remove experimental spectrum");
  connect(removeExp, &QAction::triggered, this, &TfrToolSpectr::RemoveExperimentalSpectrum);
  QAction* removeThis = NewAction("Remove this experimental spectrum");
  // Both remove actions lead to the same slot; this one appears only in the spectrum node's pop-up
  // menu.
  connect(removeThis, &QAction::triggered, this, &TfrToolSpectr::RemoveExperimentalSpectrum);
  QAction* expOptions = NewAction("Experiment options");
  connect(expOptions, &QAction::triggered, this, &TfrToolSpectr::DrawOptions);
  QAction* ntoEstimate = NewAction("Estimate NTOs and calculate NTO surfaces");
  connect(ntoEstimate, &QAction::triggered, this, &TfrToolSpectr::EstimateNTOsBatch);
  QAction* ntoAnalyze = NewAction("Analyze NTO contributions");
  // Starts disabled; UpdateActions enables it only when CanAnalyzeNTOContributions holds.
  ntoAnalyze->setEnabled(false);
  connect(ntoAnalyze, &QAction::triggered, this, &TfrToolSpectr::AnalyzeNTOContributions);
  QAction* help = NewAction("Help");
  connect(help, &QAction::triggered, this, [] { Help().ShowContext(kSpectrumHelpContext); });
  connect(rename, &QAction::triggered, this, &TfrToolSpectr::RenameSpectrum);
  rename->setEnabled(false);
  FActEditTitle = NewAction("Edit title");
  connect(FActEditTitle, &QAction::triggered, this, &TfrToolSpectr::EditTitle);
  FActEditFoot = NewAction("Edit foot");
  connect(FActEditFoot, &QAction::triggered, this, &TfrToolSpectr::EditFoot);
  QAction* loadEom = NewAction(kLoadCfourEomCaption);
  connect(loadEom, &QAction::triggered, this, &TfrToolSpectr::LoadCfourEomSpectrum);
  QAction* stateTitle = NewAction("Set excited state title");
  connect(stateTitle, &QAction::triggered, this, &TfrToolSpectr::SetExcitedStateTitle);

  // The menus, toolbars and pop-ups share these QAction objects, so one setEnabled or setChecked
  // shows everywhere.
  QMenu* plot = FMenuBar->addMenu("Plot");
  plot->addAction(copy);
  QMenu* units = plot->addMenu("Energy unit");
  for (QAction* a : FUnitActions) units->addAction(a);
  plot->addAction(exportImage);
  plot->addAction(exportShapes);
  plot->addAction(exportPeaks);
  plot->addSeparator();
  plot->addAction(loadEom);
  QMenu* edit = FMenuBar->addMenu("Edit");
  edit->addAction(options);
  edit->addAction(rename);
  edit->addAction(drawOptions);
  edit->addAction(undo);
  edit->addAction(redo);
  QMenu* view = FMenuBar->addMenu("View");
  view->addAction(range);
  view->addAction(zoomIn);
  view->addAction(zoomOut);
  view->addAction(showAll);
  view->addAction(FActContribution);
  view->addAction(FActReplaceNames);
  QMenu* exp = FMenuBar->addMenu("Experiment");
  exp->addAction(addExp);
  exp->addAction(removeExp);
  exp->addAction(expOptions);
  QMenu* nto = FMenuBar->addMenu("NTOs");
  nto->addAction(ntoEstimate);
  nto->addAction(ntoAnalyze);
  FMenuBar->addAction(help);

  // Toolbars: the tree's and the diagram's.
  if (auto* treeBar = FColor->parentWidget() ? qobject_cast<QToolBar*>(FColor->parentWidget()) : nullptr) {
    treeBar->addAction(rename);
    treeBar->addAction(drawOptions);
    treeBar->addAction(addExp);
    treeBar->addAction(removeExp);
  }
  // Page 0 is the "Diagram" page built in BuildLayout.
  if (auto* chartBar = FLowerPages->widget(0)->findChild<QToolBar*>("DiagramToolBar")) {
    for (QAction* a : {copy, options, range, showAll, zoomIn, zoomOut, undo, redo}) chartBar->addAction(a);
  }
  removeExp->setShortcut(QKeySequence(Qt::Key_Delete));
  // With WidgetShortcut on FTree, Delete removes an experiment only while the tree has focus, not
  // while typing elsewhere in the window.
  removeExp->setShortcutContext(Qt::WidgetShortcut);
  FTree->addAction(removeExp);

  // Pop-up menus.
  FChartMenu = new QMenu(this);
  FChartMenu->addAction(FActEditTitle);
  FChartMenu->addAction(FActEditFoot);
  FChartMenu->addAction(range);
  FChartMenu->addAction(options);
  FCalcNodeMenu = new QMenu(this);
  FCalcNodeMenu->addAction(addExp);
  FCalcNodeMenu->addAction(drawOptions);
  FCalcNodeMenu->addAction(rename);
  FSpectrNodeMenu = new QMenu(this);
  FSpectrNodeMenu->addAction(removeThis);
  FSpectrNodeMenu->addAction(drawOptions);
  FSpectrNodeMenu->addAction(rename);
  FStateMenu = new QMenu(this);
  FStateMenu->addAction(stateTitle);
  FDetailsMenu = new QMenu(this);
  FDetailsMenu->addAction(FActContribution);
  FDetailsMenu->addAction(FActReplaceNames);
  QAction* copyText = FDetailsMenu->addAction("&Copy");
  copyText->setShortcut(QKeySequence::Copy);
  connect(copyText, &QAction::triggered, FMemo, &QPlainTextEdit::copy);
  QAction* selectAll = FDetailsMenu->addAction("Select &All");
  selectAll->setShortcut(QKeySequence::SelectAll);
  connect(selectAll, &QAction::triggered, FMemo, &QPlainTextEdit::selectAll);
  connect(FMemo, &QPlainTextEdit::customContextMenuRequested, this,
          [this](const QPoint& p) { FDetailsMenu->popup(FMemo->mapToGlobal(p)); });
  connect(FTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    QTreeWidgetItem* item = FTree->itemAt(p);
    if (!item) return;
    // The node under the cursor becomes current before the menu opens, so the menu's commands act
    // on it. Top-level nodes are calculations, children are spectra.
    FTree->setCurrentItem(item);
    if (!item->parent())
      FCalcNodeMenu->popup(FTree->viewport()->mapToGlobal(p));
    else
      FSpectrNodeMenu->popup(FTree->viewport()->mapToGlobal(p));
  });
}

// ---- binding -----------------------------------------------------------------------------------------

IChartAxes* TfrToolSpectr::ChartAxes() { return &FChart->Geometry(); }

void TfrToolSpectr::AttachDocument(TDocument& document) {
  // The document draws its spectrum axes, marks and connectors against this window's chart axes,
  // and takes its range from the viewport.
  document.SpectrChart = ChartAxes();
  document.SpectrWindow = this;
  document.SpectrRangeHost = FViewport.get();
  document.SpectrMarks->ParentMoChart = ChartAxes();
  document.SpectrConnectors->ParentMoChart = ChartAxes();
}

void TfrToolSpectr::DetachDocument(TDocument& document) {
  // The NTO page lets go of the document's surfaces before anything else.
  if (FNtoPage) FNtoPage->DocumentGoing(document);
  if (Document != &document) return;
  StopEditing(document);
  SetDocument(nullptr, nullptr, true);
}

// Busy while this window fills itself or while the spectrum source loads.
bool TfrToolSpectr::IsLoading() const { return Loading || TDocumentSpectrumSource::IsLoading(); }

void TfrToolSpectr::SetActiveMoUnit(TMoUnit* unit) {
  // Only sets the unit and the shape controls' enabled state; callers refresh the lists and chart.
  FActiveMoUnit = unit;
  const bool on = unit != nullptr;
  FShapeType->setEnabled(on);
  FHalfWidth->setEnabled(on);
  FCurveScale->setEnabled(on);
  FHideVerticals->setEnabled(on);
}

TCalculatedSpectr* TfrToolSpectr::GetActiveCalculatedSpectr() const {
  // Null when there is no active unit, the unit has no work state, or no calculated spectrum is
  // active.
  return FActiveMoUnit && FActiveMoUnit->WorkExS() ? FActiveMoUnit->WorkExS()->ActiveCalculatedSpectr() : nullptr;
}

TExcitedState* TfrToolSpectr::GetActiveExcitedState() const {
  TCalculatedSpectr* s = GetActiveCalculatedSpectr();
  return s ? s->ActiveExcitedState() : nullptr;
}

void TfrToolSpectr::SetDocument(TDocument* document, TMoUnit* moUnit, bool doRepaint) {
  if (DontUpdate) return;
  // A beta unit is replaced by its alpha unit, so both spins show the alpha unit's spectrum.
  if (moUnit && moUnit->IsBeta() && moUnit->AlphaMoUnit()) moUnit = moUnit->AlphaMoUnit();
  // Compared with the old values before they change. Same document, same unit and no doRepaint
  // take the short path below.
  const bool full = document != Document || moUnit != FActiveMoUnit || doRepaint;
  // While the document is still loading, the binding is skipped and only the final synchronisation
  // runs.
  if (!(document && document->Loading)) {
    const bool newDocument = Document != document;
    if (newDocument) {
      StopAddingSpectrMark();
      StopEditSpectrChartText();
      StopAddingMoConnector();
    }
    // The NTO page lets go of the old document before Document changes, and updates its 3D options
    // for the new one after.
    if (newDocument && FNtoPage && Document) FNtoPage->DocumentGoing(*Document);
    Document = document;
    if (newDocument && FNtoPage) FNtoPage->Update3DOptions();
    if (Document) {
      // The free point is made anew only for another document: a half-made connector may be
      // pointing at it.
      if (newDocument || !MoPointCurrent) {
        // Reset frees the old point, so a pointer to it held in SecondGrMoCompTmp is cleared
        // first.
        if (SecondGrMoCompTmp == MoPointCurrent.get()) SecondGrMoCompTmp = nullptr;
        MoPointCurrent =
            TMoPoint::Create(ChartAxes(), Document->AllSpectrGraphicTools.get(), Document->WorkMo.get());
      }
      FAvailableMoUnits = AvailableCalculations();
      const int unit = Document->SpectrEnergyUnit();
      Loading = true;
      // A unit outside 1..3 shows as nm (index 0), under Loading so EnergyUnitChanged does not run
      // from the combo.
      FUnits->setCurrentIndex(unit >= 1 && unit <= 3 ? unit : 0);
      Loading = false;
      auto listed = [this](TMoUnit* u) {
        return std::find(FAvailableMoUnits.begin(), FAvailableMoUnits.end(), u) != FAvailableMoUnits.end();
      };
      // The requested unit is kept only when it is listed and has a visible calculated spectrum.
      // Otherwise an active unit no longer listed is dropped. When no unit is active, the first
      // listed unit is taken.
      if (moUnit && listed(moUnit) && moUnit->IsHaveSpectr() && moUnit->WorkExS() &&
          moUnit->WorkExS()->IsHaveVisibleCalcSpectrum())
        SetActiveMoUnit(moUnit);
      else if (FActiveMoUnit && !listed(FActiveMoUnit))
        SetActiveMoUnit(nullptr);
      if (!FActiveMoUnit && !FAvailableMoUnits.empty()) SetActiveMoUnit(FAvailableMoUnits.front());
    } else {
      StopAddingMoConnector();
      MoPointCurrent.reset();
      FAvailableMoUnits.clear();
    }
    // A call without a unit ends with no active unit, whatever was chosen above.
    if (!Document || !moUnit) SetActiveMoUnit(nullptr);
    FillSpectraTree();
    SetBasicChartData();
    // The chart texts are rendered only once the document has loaded and the chart is shown.
    if (Document && !Document->Loading && isVisible() && FChart->isVisible()) RenderTexts();
  }
  if (full) {
    // The full path rebuilds the lists, headers and shape controls through EnergyUnitChanged. The
    // short one only reselects the tree node and refreshes the details.
    SyncActiveSpectrum(false);
    EnergyUnitChanged();
  } else {
    SyncActiveSpectrum(true);
    UpdateExcitedStateDetails();
  }
  UpdateActions();
}

void TfrToolSpectr::RenderTexts() {
  if (!Document) return;
  Document->TitleSpectr->Render();
  Document->FootSpectr->Render();
}

// The stream is matched by address against the title's and the foot's TextData; any other stream
// is ignored, and the result is always nullptr.
std::unique_ptr<TChartPicture> TfrToolSpectr::RenderChartText(TDocument& document, const TMemoryStream& rtf) {
  // The text renders itself through the title editor across its own width; the picture is
  // stored in it, so nothing is handed back.
  for (TDocumentSpectrChartText* t : {document.TitleSpectr.get(), document.FootSpectr.get()})
    if (t && &t->TextData == &rtf && FTextEdit) FTextEdit->PrintRTFToMoMarkMetaFile(*t);
  return nullptr;
}

// ---- the tree ----------------------------------------------------------------------------------------

void TfrToolSpectr::FillSpectraTree() {
  // Loading hides the itemChanged signals from setCheckState and the lookups in GetTreeMoUnit and
  // GetTreeSpectr while the tree is rebuilt; painting is paused meanwhile.
  Loading = true;
  FTree->setUpdatesEnabled(false);
  FTree->clearSelection();
  FTree->clear();
  for (TMoUnit* u : FAvailableMoUnits) {
    auto* top = new QTreeWidgetItem(FTree);
    top->setText(0, QString::fromStdString(u->Name()));
    // The unit is stored as an integer and read back by reinterpret_cast in GetTreeMoUnit and
    // TreeItemOf.
    top->setData(0, kUnitRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(u)));
    top->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    TCustomSpectra* list = u->WorkExS() ? u->WorkExS()->AvailableSpectra() : nullptr;
    for (int i = 0; list && i < list->Count(); ++i) {
      TCustomSpectr* s = list->Get(i);
      auto* child = new QTreeWidgetItem(top);
      child->setText(0, Q(s->Title));
      // Children store an index, not a pointer; every lookup checks it against the list's Count
      // again.
      child->setData(0, kIndexRole, i);
      child->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      child->setCheckState(0, s->Visible ? Qt::Checked : Qt::Unchecked);
    }
  }
  FTree->expandAll();
  FTree->setUpdatesEnabled(true);
  Loading = false;
}

TMoUnit* TfrToolSpectr::GetTreeMoUnit() const {
  // Null while Loading or without a document, so signals raised during a rebuild see no selection.
  // A child item answers with its parent's unit.
  if (!Document || Loading) return nullptr;
  QTreeWidgetItem* item = FTree->currentItem();
  if (!item) return nullptr;
  if (item->parent()) item = item->parent();
  return reinterpret_cast<TMoUnit*>(item->data(0, kUnitRole).value<quintptr>());
}

TCustomSpectr* TfrToolSpectr::GetTreeSpectr() const {
  if (!Document || Loading) return nullptr;
  QTreeWidgetItem* item = FTree->currentItem();
  // Only child items are spectra; a calculation node gives null.
  if (!item || !item->parent()) return nullptr;
  TMoUnit* u = GetTreeMoUnit();
  TCustomSpectra* list = u && u->WorkExS() ? u->WorkExS()->AvailableSpectra() : nullptr;
  const int i = item->data(0, kIndexRole).toInt();
  return list && i >= 0 && i < list->Count() ? list->Get(i) : nullptr;
}

QTreeWidgetItem* TfrToolSpectr::TreeItemOf(const TCustomSpectr* spectrum) const {
  // Searches every child of every unit; null when the spectrum has no node, for instance before
  // the tree is refilled.
  for (int t = 0; t < FTree->topLevelItemCount(); ++t) {
    QTreeWidgetItem* top = FTree->topLevelItem(t);
    auto* u = reinterpret_cast<TMoUnit*>(top->data(0, kUnitRole).value<quintptr>());
    TCustomSpectra* list = u && u->WorkExS() ? u->WorkExS()->AvailableSpectra() : nullptr;
    for (int c = 0; list && c < top->childCount(); ++c) {
      const int i = top->child(c)->data(0, kIndexRole).toInt();
      if (i >= 0 && i < list->Count() && list->Get(i) == spectrum) return top->child(c);
    }
  }
  return nullptr;
}

void TfrToolSpectr::UpdateCurrentTreeNode(TCustomSpectr* spectrum) {
  QTreeWidgetItem* item = FTree->currentItem();
  if (!item || !spectrum) return;
  // Loading makes the itemChanged raised by setText a no-op.
  Loading = true;
  item->setText(0, Q(spectrum->Title));
  Loading = false;
}

void TfrToolSpectr::CheckedMoUnit(bool fullUpdate) {
  // CheckChanged ends true only when the node's check differs from the spectrum's Visible; the
  // tree's double-click handler reads it.
  CheckChanged = false;
  QTreeWidgetItem* item = FTree->currentItem();
  if (Document && !Loading && item) {
    TMoUnit* unit = GetTreeMoUnit();
    TCustomSpectr* spectr = GetTreeSpectr();
    auto* calc = dynamic_cast<TCalculatedSpectr*>(spectr);
    if (spectr) {
      const bool checked = item->checkState(0) == Qt::Checked;
      if (checked != spectr->Visible) {
        spectr->Visible = checked;
        CheckChanged = true;
      }
      // A spectrum that is not calculated is treated as experimental here.
      const uint32_t color = calc ? calc->SpectrBandsLineType->PenColor
                                  : static_cast<TExperimentalSpectr*>(spectr)->LineTyp->PenColor;
      FColor->setColor(color);
      // Writing the colour back sets pen and brush alike, and for a calculated spectrum its
      // shape's colours too, all from the band pen colour.
      WriteSpectrumColor(color);
    }
    // The unit becomes active only with a visible calculated spectrum, and a checked calculated
    // spectrum becomes the unit's active one.
    if (unit && unit->WorkExS() && unit->WorkExS()->IsHaveVisibleCalcSpectrum()) {
      if (calc && calc->Visible) unit->WorkExS()->SetActiveCalculatedSpectr(calc);
      SetActiveMoUnit(unit);
    }
    // An active unit whose last calculated spectrum was just hidden is dropped.
    if (FActiveMoUnit && !(FActiveMoUnit->WorkExS() && FActiveMoUnit->WorkExS()->IsHaveVisibleCalcSpectrum()))
      SetActiveMoUnit(nullptr);
    if (fullUpdate) SetBasicChartData();
    // The view scrolls to the state only when no visibility changed, so a check box toggle leaves
    // the view where it is.
    if (!CheckChanged && FActiveMoUnit) FViewport->ScrollToExcitedState(GetActiveExcitedState());
    FChart->update();
    Document->Win().RepaintChart(*Document);
  }
  // The lists and actions are refreshed even when nothing above ran.
  FillExcitedStateList();
  UpdateActions();
}

void TfrToolSpectr::SyncActiveSpectrum(bool shortForm) {
  TCalculatedSpectr* s = GetActiveCalculatedSpectr();
  if (Document && FActiveMoUnit && s) {
    if (QTreeWidgetItem* item = TreeItemOf(s)) {
      // The node is selected under Loading so the tree's handlers ignore it, which keeps
      // CheckedMoUnit from running again.
      Loading = true;
      FTree->setCurrentItem(item);
      Loading = false;
      FColor->setColor(s->SpectrBandsLineType->PenColor);
      // The write-back goes to the node just selected.
      WriteSpectrumColor(s->SpectrBandsLineType->PenColor);
      FTree->expandItem(item);
      FTree->viewport()->update();
    }
  }
  // The short form stops after the tree; the full one also repaints the document, rebuilds the
  // lists, scrolls to the state and resyncs the scroll bar.
  if (shortForm) return;
  if (Document) Document->Win().RepaintChart(*Document);
  FillExcitedStateList();
  if (TExcitedState* st = GetActiveExcitedState()) FViewport->ScrollToExcitedState(st);
  FChart->update();
  SyncScrollBarLater();
}

// ---- colours -----------------------------------------------------------------------------------------

void TfrToolSpectr::WriteSpectrumColor(uint32_t color) {
  // Writes to the spectrum selected in the tree, which need not be the active one; nothing is
  // written without a selected spectrum.
  TCustomSpectr* s = GetTreeSpectr();
  if (!s) return;
  if (auto* e = dynamic_cast<TExperimentalSpectr*>(s)) {
    e->LineTyp->PenColor = color;
    e->LineTyp->BrushColor = color;
  } else if (auto* c = dynamic_cast<TCalculatedSpectr*>(s)) {
    c->SpectrBandsLineType->PenColor = color;
    c->SpectrBandsLineType->BrushColor = color;
    c->SpectrShape->ShapeLineType->PenColor = color;
    c->SpectrShape->ShapeLineType->BrushColor = color;
  }
  FChart->update();
}

// ---- band shape ----------------------------------------------------------------------------------------

void TfrToolSpectr::LoadShapeControls() {
  TCalculatedSpectr* s = GetActiveCalculatedSpectr();
  if (!s) return;
  // SettingShapeParams makes ShapeControlChanged ignore the signals the setters raise. The shape
  // type is clamped to 0..2, so a stored 5 shows as "None".
  SettingShapeParams = true;
  FHalfWidth->setValue(s->SpectrShape->HalfWidth);
  FCurveScale->setValue(s->SpectrShape->CurveScale);
  FShapeType->setCurrentIndex(std::clamp<int>(s->SpectrShape->ShapeType, 0, 2));
  FHideVerticals->setChecked(s->SpectrShape->HideVerticals);
  SettingShapeParams = false;
}

void TfrToolSpectr::ShapeControlChanged() {
  TCalculatedSpectr* s = GetActiveCalculatedSpectr();
  // All four values are copied at once, then the chart data is recomputed from them.
  if (!s || SettingShapeParams || Loading) return;
  // No undo for the band shape.
  s->SpectrShape->HalfWidth = FHalfWidth->value();
  s->SpectrShape->CurveScale = FCurveScale->value();
  s->SpectrShape->ShapeType = FShapeType->currentIndex();
  s->SpectrShape->HideVerticals = FHideVerticals->isChecked();
  SetBasicChartData();
  FChart->update();
}

// ---- energy unit -----------------------------------------------------------------------------------

void TfrToolSpectr::SetEnergyUnit(int unit) {
  Loading = true;
  // The unit is clamped to 0..3, so 7 becomes 3 (a.u.). The combo is set under Loading, and the
  // change is applied once, explicitly.
  FUnits->setCurrentIndex(std::clamp(unit, 0, 3));
  Loading = false;
  EnergyUnitChanged();
}

void TfrToolSpectr::EnergyUnitChanged() {
  if (!Document) return;
  // The combo's index is the unit, clamped to 0..3; -1 with no item becomes nm.
  const int u = std::clamp(FUnits->currentIndex(), 0, 3);
  TSpectrumDiagramOptions* o = SpectrumOptions();
  // The bottom axis takes its inversion from the options on every call, not only when the unit
  // changes.
  FChart->Geometry().Axis(TAxisSide::Bottom).Inverted = o->BottomAxis->Inverted;
  if (u != Document->SpectrEnergyUnit()) {
    // A title the program gave follows the unit; one the user typed stays.
    if (IsEnergyAxisDefaultTitle(o->BottomAxis->TitleText))
      o->BottomAxis->TitleText = EnergyAxisDefaultTitle(u);
    // Converting to the same unit would only store the axis range as the document's range, and
    // the axis may still show another document's range when this one shows no calculated
    // spectrum.
    Document->SetSpectrEnergyUnit(u);
  }
  // Afterwards the menu checks, the header widths, the strip, the shape controls and the lists all
  // follow the current unit.
  for (int i = 0; i < 4; ++i) FUnitActions[i]->setChecked(i == u);
  for (QHeaderView* h : {FPeaksHeader, FPeaksHeaderS}) SizeStateHeader(h, u);
  FitTopStrip();  // the energy column's width follows its unit
  LoadShapeControls();
  FillExcitedStateList();
  FChart->update();
  SyncScrollBarLater();
}

// ---- chart data and the panel --------------------------------------------------------------------

void TfrToolSpectr::SetBasicChartData() {
  // The right axis is hidden when there is no document. The viewport then computes the chart
  // state, and the panel, the symmetry panel and the scroll bar follow it.
  if (!Document) FChart->Geometry().Axis(TAxisSide::Right).Visible = false;
  const SpectrumChartState state = FViewport->SetBasicChartData();
  ApplyChartState(state);
  ShowSymmetryStatus();
  SyncScrollBarLater();
}

void TfrToolSpectr::ApplyChartState(const SpectrumChartState& state) {
  // When the chart's visibility changes, the title and foot are rendered again for the shown
  // window.
  const bool wasVisible = !FChart->isHidden();
  FChart->setVisible(state.ChartVisible);
  FScrollBar->setVisible(state.ChartVisible);
  FPanelMessage->setVisible(!state.ChartVisible);
  FPanelMessage->setText(QString::fromStdString(state.Message));
  FPanelAutoSize = state.AutoSize;
  FPanelWidth = state.PanelWidth;
  FPanelHeight = state.PanelHeight;
  RecenterPanel();
  if (wasVisible != state.ChartVisible && Document && !Document->Loading && isVisible()) RenderTexts();
  if (state.ChartVisible) FChart->update();
}

void TfrToolSpectr::RecenterPanel() {
  // With AutoSize the panel fills the box; otherwise it has the chart's size and the scroll area
  // places it at (box - panel) / 2 when it is smaller, else at 0.
  const bool fill = !Document || FPanelAutoSize;
  if (FScrollBox->widgetResizable() != fill) FScrollBox->setWidgetResizable(fill);
  if (!fill) FPanel6->resize(FPanelWidth, FPanelHeight + FScrollBar->sizeHint().height());
  FScrollBox->setAlignment(Qt::AlignCenter);
}

void TfrToolSpectr::SyncScrollBarLater() {
  const SpectrumScrollBar& s = FViewport->ScrollBar();
  // Copies the viewport's scroll model into the bar at once, under FSettingScroll so it does not
  // feed back. Steps are kept at 1 or more.
  FSettingScroll = true;
  FScrollBar->setRange(0, s.Max);
  FScrollBar->setValue(s.Position);
  FScrollBar->setSingleStep(std::max(1, s.SmallChange));
  FScrollBar->setPageStep(std::max(1, s.LargeChange));
  FSettingScroll = false;
}

// ---- SpectrumHost services -----------------------------------------------------------------------------

void TfrToolSpectr::Repaint() {
  SyncScrollBarLater();
  // Repaints at once, whereas InvalidateChart only schedules an update.
  FChart->repaint();
}

void TfrToolSpectr::InvalidateChart() {
  SyncScrollBarLater();
  FChart->update();
}

void TfrToolSpectr::Sleep(int milliseconds) {
  // Goes through SleepHook, which can be replaced.
  if (SleepHook) SleepHook(milliseconds);
}

void TfrToolSpectr::ActiveStateShown() {
  // An open mark editor follows the shown state's position, and the symmetry panel is updated.
  if (FMarkEdit && FMarkEdit->Visible()) FMarkEdit->UpdatePosition();
  ShowSymmetryStatus();
}

// ---- ISpectrumWindow -----------------------------------------------------------------------------------

void TfrToolSpectr::MakeChartVisible(TDocument& document) {
  // Each of these ISpectrumWindow calls acts only for the document shown here.
  if (Document == &document) SetBasicChartData();
}

bool TfrToolSpectr::IsAdvancedPageActive() const { return FPages->currentWidget() == FAdvPage; }

void TfrToolSpectr::StopEditing(TDocument& document) {
  if (Document != &document) return;
  StopAddingSpectrMark();
  StopEditSpectrChartText();
  StopAddingMoConnector();
}

void TfrToolSpectr::RepaintChart(TDocument& document) {
  if (Document == &document) FChart->update();
}

void TfrToolSpectr::SetMinMaxAnim(TDocument& document, double min1, double max1, double min2, double max2,
                                  int numSteps, bool needRepaint) {
  // Acts on this window's viewport whichever document is passed.
  FViewport->SetMinMaxAnim(min1, max1, min2, max2, numSteps, needRepaint);
}

void TfrToolSpectr::RecalcScroll(TDocument& document) {
  FViewport->RecalcScroll();
  SyncScrollBarLater();
}

// ---- experiments -----------------------------------------------------------------------------------------

void TfrToolSpectr::AddExperimentalSpectrum() {
  if (!Document) return;
  TfrAddExperimentalSpectrum& w = Wizard();
  w.Restart();
  const int result = RunDialog(w);
  // The wizard's spectrum is taken out whether or not the dialog was accepted, so a cancelled one
  // is freed here and not left for the next run.
  std::unique_ptr<TExperimentalSpectr> s = std::move(w.ExperimentalSpectr);
  if (result == QDialog::Accepted) AddExperimentalSpectrum(std::move(s));
}

void TfrToolSpectr::AddExperimentalSpectrum(std::unique_ptr<TExperimentalSpectr> spectrum) {
  // A spectrum without a point is discarded without a message.
  if (!Document || !spectrum || spectrum->ExperimentalPoints->Count() == 0) return;
  // The experiment goes to the calculation selected in the tree, not necessarily the active one.
  TMoUnit* unit = GetTreeMoUnit();
  if (!unit || !unit->WorkExS()) return;
  TWorkExS* w = unit->WorkExS();
  if (spectrum->Title.empty()) {
    // The default title is numbered from the count of the unit's experiments so far.
    const std::string t = NewExperimentTitle(w->ExperimentalSpectrs->Count());
    spectrum->Title = std::u16string(t.begin(), t.end());
  }
  {
    // A measured spectrum drawn in the calculated one's colour could not be told from it: it gets a
    // colour of its own, apart from the calculation's other experiments too.
    std::vector<uint32_t> taken;
    for (int i = 0; i < w->ExperimentalSpectrs->Count(); ++i)
      taken.push_back(w->ExperimentalSpectrs->Get(i)->LineTyp->PenColor);
    TCalculatedSpectr* c = w->ActiveCalculatedSpectr();
    const uint32_t color = NewExperimentColor(c ? c->SpectrBandsLineType->PenColor : 0x00FFFFFF, taken);
    spectrum->LineTyp->PenColor = color;
    spectrum->LineTyp->BrushColor = color;
  }
  spectrum->Visible = true;
  // The points are sorted before the list takes ownership through release.
  spectrum->ExperimentalPoints->SortPoints();
  // No undo for adding experiments.
  w->ExperimentalSpectrs->Add(spectrum.release());
  FillSpectraTree();
  SetBasicChartData();
  // The view is widened to show everything, including the new experiment's range.
  FViewport->ShowAll(false, false);
  InvalidateChart();
  FillExcitedStateList();
}

void TfrToolSpectr::LoadCfourEomSpectrum() {
  // The document's active calculation: the window itself lists only calculations that already
  // have spectra.
  TMoUnit* unit = Document ? Document->ActiveMoUnit() : nullptr;
  if (!unit) unit = FActiveMoUnit;
  if (!Document || !unit) return;
  FileDialogRequest request;
  request.Caption = QString::fromLatin1(kLoadCfourEomCaption);
  request.MustExist = true;
  const FileDialogResult answer = Dialogs().OpenFiles(this, request);
  if (!answer.Accepted || answer.Files.isEmpty()) return;
  TStructureLoadResult result;
  try {
    // Exceptions from the loader become the refusal text.
    result = zt::LoadCfourEomSpectrum(*unit, answer.Files.first().toStdString());
  } catch (const std::exception& e) {
    result.Refusal = e.what();
  }
  // A refusal is reported even when something was added; the window is refreshed only when
  // something was added.
  if (!result.Refusal.empty()) Dialogs().Error(this, QStringLiteral("Error"), QString::fromStdString(result.Refusal));
  if (!result.Added) return;
  if (Document->Host)
    Document->Host->UpdateToolWinds(*Document, true);
  FillSpectraTree();
  SetBasicChartData();
  FViewport->ShowAll(false, false);
  InvalidateChart();
  FillExcitedStateList();
}

void TfrToolSpectr::RemoveExperimentalSpectrum() {
  auto* s = dynamic_cast<TExperimentalSpectr*>(GetTreeSpectr());
  TMoUnit* unit = GetTreeMoUnit();
  if (!s || !unit) return;
  const QString text = QString::fromStdString(RemoveExperimentQuestion(s->Title));
  // Removal happens only after a Yes in the warning box.
  if (Dialogs().Ask(this, QMessageBox::Warning, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // No undo for removing experiments.
  unit->WorkExS()->Remove(s);
  FillSpectraTree();
  SetBasicChartData();
  FChart->update();
  FillExcitedStateList();
}

// ---- command availability ----------------------------------------------------------------------------------

void TfrToolSpectr::UpdateActions() {
  // Chart commands and the unit choice need a visible chart and a document.
  const bool chart = FViewport && FViewport->ChartVisible() && Document;
  for (const char* c : {"Export image...", "Copy spectrum to clipboard", "Zoom in", "Zoom out", "Show all",
                        "Set energy range", "Edit spectrum options", "Export calculated shapes...",
                        "Export calculated peaks..."})
    if (QAction* a = Action(c)) a->setEnabled(chart);
  for (QAction* a : FUnitActions) a->setEnabled(chart);
  FUnits->setEnabled(chart);
  QTreeWidgetItem* item = FTree->currentItem();
  TCustomSpectr* s = GetTreeSpectr();
  // Adding needs any tree node, calculation or spectrum. Removing needs an experimental spectrum,
  // and the colour, drawing and rename commands need a spectrum of either kind.
  Action("Add experimental spectrum")->setEnabled(item != nullptr && Document);
  const bool exp = dynamic_cast<TExperimentalSpectr*>(s) != nullptr;
  Action("Remove experimental spectrum")->setEnabled(exp);
  Action("Remove this experimental spectrum")->setEnabled(exp);
  FColor->setEnabled(s != nullptr);
  Action("Draw options")->setEnabled(s != nullptr);
  Action("Experiment options")->setEnabled(s != nullptr);
  Action("Rename")->setEnabled(s != nullptr);
  Action("Estimate NTOs and calculate NTO surfaces")->setEnabled(GetActiveExcitedState() != nullptr);
  Action("Analyze NTO contributions")->setEnabled(CanAnalyzeNTOContributions());
  if (Document) {
    const TSpectrumDiagramOptions* o = SpectrumOptions();
    FActContribution->setChecked(o->ContributionView != 0);
    FActReplaceNames->setChecked(o->ReplaceMONumByName);
  }
  // CanUndo and CanRedo are asked inside the same edit scope the undo and redo commands use.
  TSpectrumEditScope scope(Document);
  Action("Undo")->setEnabled(Document && Document->CanUndo());
  Action("Redo")->setEnabled(Document && Document->CanRedo());
}

// ---- pages and sizes ---------------------------------------------------------------------------------------

void TfrToolSpectr::ShowSimplePage(bool simple) {
  UpdatingSize = true;
  if (simple) {
    SetSizeGripVisible(false);
    FStatusBar->hide();
    FullStyle = !FullStyle;  // re-applied below
    ToggleDetails();
    // 241 px is the design height.
    resize(width(), 241);
  } else {
    SetSizeGripVisible(!IsRolledUp());
    setMinimumWidth(ConstraintsMinWidth());
    FSimpleTop->setMinimumWidth(0);
    FSimpleTop->setMaximumWidth(QWIDGETSIZE_MAX);
    // The "Advanced" page gets back the size recorded for it.
    resize(WidthInAdvMode, HeightInAdvMode);
    FStatusBar->show();
  }
  UpdatingSize = false;
}

void TfrToolSpectr::ToggleDetails() {
  // The flag flips on every page, but the layout changes only on "Simple". UpdatingSize is
  // restored, not cleared, because ShowSimplePage calls this with it already set.
  FullStyle = !FullStyle;
  if (FPages->currentWidget() != FSimplePage) return;
  const bool wasUpdating = UpdatingSize;
  UpdatingSize = true;
  if (FullStyle) {
    FMoreLess->setText("Details <<");
    // The maximum is raised before the minimum, and below the minimum is lowered before the
    // maximum, so the minimum never exceeds the maximum between the two calls.
    if (FSimpleTop->maximumWidth() < 420) FSimpleTop->setMaximumWidth(420);
    FSimpleTop->setMinimumWidth(420);
    resize(420, height());
  } else {
    FMoreLess->setText("Details >>");
    if (FSimpleTop->minimumWidth() > 196) FSimpleTop->setMinimumWidth(196);
    FSimpleTop->setMaximumWidth(196);
    // The memo right of the list falls outside the window.
    setMinimumWidth(std::min(ConstraintsMinWidth(), 196));
    resize(196, height());
  }
  UpdatingSize = wasUpdating;
}

void TfrToolSpectr::resizeEvent(QResizeEvent* event) {
  TfrTToolWnd::resizeEvent(event);
  // Sizes set by code or seen while rolled up are not recorded; the user's sizes are kept per
  // page.
  if (UpdatingSize || IsRolledUp()) return;
  if (FPages && FPages->currentWidget() == FSimplePage) {
    WidthInSimpleMode = width();
    HeightInSimpleMode = height();
  } else {
    WidthInAdvMode = width();
    HeightInAdvMode = height();
  }
}

void TfrToolSpectr::showEvent(QShowEvent* event) {
  TfrTToolWnd::showEvent(event);
  // The document's chart is repainted so that the excitation arrows appear with this window.
  if (Document) Document->Win().RepaintChart(*Document);
}

// The diagram draws the excitation arrows only while this window is shown: they go with it.
void TfrToolSpectr::hideEvent(QHideEvent* event) {
  TfrTToolWnd::hideEvent(event);
  if (Document) Document->Win().RepaintChart(*Document);
}

void TfrToolSpectr::changeEvent(QEvent* event) {
  TfrTToolWnd::changeEvent(event);
  // Leaving the window ends a mark being written, but not while the user turns to the main
  // window, whose Format toolbar formats the text being written here; a title or foot edit
  // lasts until it is closed.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
    QWidget* active = QApplication::activeWindow();
    if (!active || active != TfrTToolWnd::MainFrame()) StopAddingSpectrMark();
  }
}

bool TfrToolSpectr::eventFilter(QObject* watched, QEvent* event) {
  if (FScrollBox && watched == FScrollBox->viewport() && event->type() == QEvent::Resize) {
    RecenterPanel();
  } else if (watched == FTopStrip && event->type() == QEvent::Resize) {
    FitTopStrip();
  } else if (watched == FScrollBar && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    const int key = k->key();
    // Arrow keys on the scroll bar choose states, and the bar does not scroll, only while the
    // chart is shown on the "Diagram" page.
    if ((key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) &&
        !FChart->isHidden() && FLowerPages->currentIndex() == 0) {
      ArrowKey(key);
      return true;
    }
  } else if (watched == FTree && event->type() == QEvent::KeyPress) {
    // Space is swallowed in the tree so the key does not toggle the current node's check box.
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) return true;
  } else if (watched == FTree && event->type() == QEvent::KeyRelease) {
    // Every key release in the tree, such as an arrow moving the current node, runs CheckedMoUnit.
    CheckedMoUnit(true);
  }
  return TfrTToolWnd::eventFilter(watched, event);
}

// ---- dialogs --------------------------------------------------------------------------------------------

TfrAddExperimentalSpectrum& TfrToolSpectr::Wizard() {
  // Each dialog is made on first use as a child of this window and reused.
  if (!FWizard) FWizard = new TfrAddExperimentalSpectrum(this);
  return *FWizard;
}
TfrSetLineTyp& TfrToolSpectr::LineTypDialog() {
  if (!FLineTypDialog) FLineTypDialog = new TfrSetLineTyp(this);
  return *FLineTypDialog;
}
TfrExperimentalSpectrumDrawOptions& TfrToolSpectr::ExperimentDialog() {
  if (!FExperimentDialog) FExperimentDialog = new TfrExperimentalSpectrumDrawOptions(this);
  return *FExperimentDialog;
}
TfrSpectrumChartOptions& TfrToolSpectr::ChartOptionsDialog() {
  if (!FChartOptions) FChartOptions = new TfrSpectrumChartOptions(this);
  return *FChartOptions;
}
TfrToolSpectrSetEnergyRange& TfrToolSpectr::EnergyRangeDialog() {
  if (!FEnergyRange) FEnergyRange = new TfrToolSpectrSetEnergyRange(this);
  return *FEnergyRange;
}
void TfrToolSpectr::RenameSpectrum() {
  TCustomSpectr* s = GetTreeSpectr();
  if (!s) return;
  const QString title = Q(s->Title);
  TfrStructureNewName dialog(this);
  // Nothing changes when the dialog is cancelled.
  if (dialog.ShowForEdit(title, QStringLiteral("\"") + title + QStringLiteral("\" spectrum")) != QDialog::Accepted)
    return;
  s->Title = dialog.NewName().toStdU16String();
  // The current tree node shows the new title, and the chart is repainted at once.
  UpdateCurrentTreeNode(s);
  Repaint();
}

TfrEstimateNTOs& TfrToolSpectr::EstimateNTOsDialog() {
  // Made without a parent, and deleted in the destructor.
  if (!FEstimateNTOs) FEstimateNTOs = new TfrEstimateNTOs(nullptr);
  return *FEstimateNTOs;
}

void TfrToolSpectr::EstimateNTOsBatch() {
  TCalculatedSpectr* s = GetActiveCalculatedSpectr();
  if (!s || !GetActiveExcitedState()) return;
  TfrEstimateNTOs& d = EstimateNTOsDialog();
  // The dialog runs through the window's RunDialog hook; afterwards the NTO page's 3D view is
  // updated.
  d.RunDialog = RunDialog;
  d.ShowFromSpectr(s, Document, FActiveMoUnit);
  if (FNtoPage) FNtoPage->Update3D();
}

bool TfrToolSpectr::CanAnalyzeNTOContributions() const {
  // Needs a document, an active unit, the "Advanced" page and the "NTOs view" page, plus an active
  // state whose wave function has NTOs with a set.
  if (!Document || !FActiveMoUnit || !IsAdvancedPageActive() || FLowerPages->currentIndex() != 1) return false;
  TExcitedState* state = GetActiveExcitedState();
  TNTOs* ntos = state && state->WaveFunction ? state->WaveFunction->NTOs() : nullptr;
  return ntos && ntos->NTOSet;
}

void TfrToolSpectr::AnalyzeNTOContributions() {
  if (!CanAnalyzeNTOContributions()) return;
  TCalculatedSpectr* spectrum = GetActiveCalculatedSpectr();
  TExcitedState* state = GetActiveExcitedState();
  TNTOs& ntos = *state->WaveFunction->NTOs();
  // The set is listed among the calculation's sets once its NTOs are computed; a set computed
  // elsewhere is listed now, under the same name.
  NtoShowSet(*FActiveMoUnit, ntos, spectrum->ExcitedStates()->IndexOf(state) + 1);
  int row = -1;
  if (TCustomOrbitalsSets* sets = FActiveMoUnit->CustomOrbitalsSets())
    for (int i = 0; i < sets->Count(); ++i)
      if (sets->Get(i) == ntos.NTOSet.get()) row = i + 1;  // row 0 is the calculation's own MOs
  // Nothing is shown when the NTO set is not among the unit's custom sets.
  if (row < 0) return;
  // The report opens over the main frame when there is one, otherwise over this window.
  QWidget* parent = TfrTToolWnd::MainFrame() ? TfrTToolWnd::MainFrame() : static_cast<QWidget*>(this);
  ShowCompositionReport(Document, parent, FActiveMoUnit, row);
}

TfrToolSpectrTitle& TfrToolSpectr::TitleDialog() {
  if (!FTitleDialog) FTitleDialog = new TfrToolSpectrTitle(nullptr);
  return *FTitleDialog;
}

void TfrToolSpectr::DrawOptions() {
  TCustomSpectr* s = GetTreeSpectr();
  TMoUnit* unit = GetTreeMoUnit();
  if (!s || !unit) return;
  // An experimental spectrum gets the experiment dialog with a default factor; a calculated one
  // gets the line-type dialog for its bands and shape.
  if (auto* e = dynamic_cast<TExperimentalSpectr*>(s)) {
    TfrExperimentalSpectrumDrawOptions& d = ExperimentDialog();
    d.Setup(this, e, ExperimentDefaultFactor(*unit, *e));
    RunDialog(d);
  } else if (auto* c = dynamic_cast<TCalculatedSpectr*>(s)) {
    TfrSetLineTyp& d = LineTypDialog();
    d.Setup(this, c->SpectrBandsLineType.get(), c->SpectrShape->ShapeLineType.get(), false, c);
    RunDialog(d);
  }
}

void TfrToolSpectr::EditSpectrumOptions(int page) {
  if (!Document) return;
  TfrSpectrumChartOptions& d = ChartOptionsDialog();
  // The dialog runs only when Setup accepts the document and page.
  if (d.Setup(this, Document, page)) RunDialog(d);
}

void TfrToolSpectr::SetEnergyRangeCommand() {
  if (!Document) return;
  int unit = Document->SpectrEnergyUnit();
  // A unit outside 0..3 is reset to nm first, so the dialog and the document agree; the dialog is
  // also told whether the unit is nm.
  if (unit < 0 || unit > 3) {
    SetEnergyUnit(0);
    unit = 0;
  }
  TfrToolSpectrSetEnergyRange& d = EnergyRangeDialog();
  d.setWindowTitle(QString::fromStdString(FViewport->SetEnergyRangeCaption()));
  d.Setup(FViewport->AxisMinimum(), FViewport->AxisMaximum(), FViewport->DocLo(), FViewport->DocHi(), unit == euNm);
  if (RunDialog(d) == QDialog::Accepted) {
    // The range is applied only when the dialog is accepted.
    FViewport->ApplyChosenEnergyRange(d.FCurMin, d.FCurMax);
    InvalidateChart();
  }
}

}  // namespace zt
