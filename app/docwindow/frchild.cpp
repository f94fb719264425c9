#include "app/docwindow/frchild.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>
#include <QStyleOption>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QThread>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "app/chart/chartfonts.h"
#include "app/docwindow/diagramoptionsdialog.h"
#include "app/docwindow/energyrangedialog.h"
#include "app/docwindow/setmotext.h"
#include "app/annotationpaint/annotationpaint.h"
#include "app/richtext/richdocument.h"
#include "app/richtext/richeditors.h"
#include "app/toolwnd/balloontip.h"
#include "orbitals/calculation.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"
#include "present/options.h"

namespace zt {

TChildAppHooks::Answer TChildAppHooks::AskSaveChanges(const std::string& text) {
  const auto r = QMessageBox::warning(nullptr, QStringLiteral("Zentoralis"), QString::fromStdString(text),
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  return r == QMessageBox::Yes ? Answer::Yes : r == QMessageBox::No ? Answer::No : Answer::Cancel;
}

QCursor TChildAppHooks::ChartCursorOf(int number) const { return ChartCursor(number); }

void TThreadSleeper::Sleep(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

// ---- cursors -------------------------------------------------------------------------------------

namespace {

// A connector cursor: a small cross (the hot spot) with a line between two round ends; the first
// end is filled once it has been chosen.
QCursor ConnectorCursor(bool firstChosen) {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 3.0}, std::pair{QColor(Qt::black), 1.0}}) {
    p.setPen(QPen(colour, width));
    p.drawLine(QPointF(0, 5), QPointF(10, 5));
    p.drawLine(QPointF(5, 0), QPointF(5, 10));
    p.drawLine(QPointF(12, 20), QPointF(20, 12));
  }
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(firstChosen ? QBrush(Qt::black) : QBrush(Qt::white));
  p.drawEllipse(QPointF(11.5, 20.5), 2.5, 2.5);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(20.5, 11.5), 2.5, 2.5);
  p.end();
  return QCursor(pm, 5, 5);
}

}  // namespace

QCursor ChartCursor(int number) {
  switch (number) {
    case 105:
    case 106: {
      // Made once and kept to the end of the process: pixmaps must not outlive the application
      // object in a static destructor.
      static auto* made = new std::map<int, QCursor>;
      auto it = made->find(number);
      if (it == made->end()) it = made->emplace(number, ConnectorCursor(number == 106)).first;
      return it->second;
    }
    case 100: return QCursor(Qt::PointingHandCursor);
    case 101: return QCursor(Qt::ForbiddenCursor);
    case -3: return QCursor(Qt::CrossCursor);
    case -4: return QCursor(Qt::IBeamCursor);
    default:
      if (number >= 102 && number <= 114) return QCursor(Qt::CrossCursor);
      return QCursor(Qt::ArrowCursor);
  }
}

// ---- what the controller asks of the window ------------------------------------------------------

class TfrChild::THost : public IDiagramHost {
 public:
  explicit THost(TfrChild& w) : w_(w) {}
  void Repaint() override {
    w_.SyncGesture();
    w_.FChart->update();
  }
  void SetCursor(TDiagramCursor cursor) override { w_.SetChartCursor(cursor); }
  bool ChartTextEditorOpen() const override { return w_.FTextEdit && w_.FTextEdit->EditingChartText(); }
  void EditTitle() override { w_.EditTitle(); }
  void EditFoot() override { w_.EditFoot(); }
  void StopEditChartText() override { w_.StopEditChartText(); }
  void PopupMenu(int x, int y, bool editTitleVisible, bool editFootVisible) override {
    w_.FActTitleEdit->setVisible(editTitleVisible);
    w_.FActFootEdit->setVisible(editFootVisible);
    w_.FMenu->popup(w_.FChart->mapToGlobal(QPoint(x, y)));
  }
  void ShowHint(int x, int y, const std::string& text) override {
    if (text == hint_ && BalloonTip::Current()) return;
    hint_ = text;
    BalloonTip* tip = BalloonTip::ShowAt(w_.FChart, w_.FChart->mapToGlobal(QPoint(x, y)), QString(),
                                         QString::fromStdString(text), BalloonTip::Icon::Information);
    // The hint points at the pointer and so stands under it: the presses there are the chart's
    // (a right press on the title or the foot opens the menu with "Edit title" or "Edit foot";
    // a press on the hint itself would only close it).
    if (tip) tip->installEventFilter(&w_);
  }
  void CancelHint() override {
    if (hint_.empty()) return;  // someone else's tip stays
    hint_.clear();
    BalloonTip::CancelTip();
  }
  void OpenChartOptions(int page) override {
    if (w_.OnEditChartOptions) w_.OnEditChartOptions(page);
  }
  bool MOTextWindowActive() const override {
    TfrToolMOData* m = TfrToolMOData::Instance();
    return m && !m->WantsOpen();
  }
  void ShowMOText() override {
    if (TfrToolMOData* m = TfrToolMOData::Instance()) m->OpenFor(w_.FDocument.get());
  }
  void ZoomIn() override { w_.FHooks->ZoomIn(); }
  void ZoomOut() override { w_.FHooks->ZoomOut(); }
  void UpdateToolWinds(bool structureChanged) override { w_.FHooks->UpdateToolWinds(w_.FDocument.get(), structureChanged); }
  void UpdateToolWindsExceptSpectrum(bool) override { w_.FHooks->UpdateToolWindsExceptSpectrum(w_.FDocument.get()); }
  void UpdateStatusBarPanels() override { w_.FHooks->UpdateStatusBarPanels(w_.FDocument.get()); }
  void UpdateSpectr() override { w_.FHooks->UpdateSpectr(); }
  void SetConnectorFormat(TMoConnector& connector) override { w_.FHooks->SetConnectorFormat(connector); }
  void SetConnectorFormatToConnector(TMoConnector& connector) override {
    w_.FHooks->SetConnectorFormatToConnector(connector);
  }

 private:
  TfrChild& w_;
  std::string hint_;
};

class TfrChild::TTools : public IDiagramTools {
 public:
  explicit TTools(TfrChild& w) : w_(w) {}
  uint16_t Act() const override { return static_cast<uint16_t>(w_.FTools->Act()); }
  void SetAct(uint16_t act) override { w_.FTools->SetAct(static_cast<TSetOfAct>(act)); }
  std::string SymbolText() const override { return w_.FHooks->SymbolText(); }

 private:
  TfrChild& w_;
};

// The mark editor of the window as the controller uses it.  The mark is hidden while it is
// edited (the editor stands in its place) and shown again when the editor closes.
class TfrChild::TMarkEditor : public IMarkEditor {
 public:
  explicit TMarkEditor(TfrChild& w) : w_(w) {}
  void Open(TMoMark& mark) override {
    TMoMarkEditControl& e = *w_.FMarkEdit;
    if (e.EditingMoMark()) e.HideEdit();
    target_ = std::make_unique<TMoMarkTarget>(&mark);
    mark.SetVisible(false);
    e.ShowForEdit(target_.get());
  }
  bool Close() override {
    TMoMarkEditControl& e = *w_.FMarkEdit;
    if (!target_ || e.EditingMoMark() != target_.get()) {
      target_.reset();
      return false;
    }
    const bool hasText = !e.Editor()->toPlainText().trimmed().isEmpty();
    e.HideEdit();
    target_.reset();
    return hasText;
  }
  bool IsOpen() const override { return target_ && w_.FMarkEdit->EditingMoMark() == target_.get(); }
  void UpdatePosition() override { w_.FMarkEdit->UpdatePosition(); }
  void TakeFocusFromChart() override {
    if (IsOpen() && w_.FChart->hasFocus()) w_.FMarkEdit->Editor()->setFocus();
  }
  void PrintText(TMoMark& mark, const std::string& utf8, const TFont& font) override {
    TMoMarkTarget t(&mark);
    w_.FMarkEdit->PrintRTFToMoMarkMetaFile(t, QString::fromStdString(utf8).toStdU16String(), font);
  }

 private:
  TfrChild& w_;
  std::unique_ptr<TMoMarkTarget> target_;
};

TfrChild::TfrChild(TChildAppHooks* hooks, ToolState* tools, ISleeper* sleeper, QWidget* parent)
    : QWidget(parent), FHooks(hooks), FTools(tools) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Undo of a mark's move or edit restores its rendered text from the memento; without the codec
  // the mark would come back as a picture of nothing.
  InstallMarkPictureCodec();
  if (!FHooks) {
    FOwnHooks = std::make_unique<TChildAppHooks>();
    FHooks = FOwnHooks.get();
  }
  if (!FTools) {
    FOwnTools = std::make_unique<ToolState>();
    FTools = FOwnTools.get();
  }
  if (!sleeper) {
    FOwnSleeper = std::make_unique<TThreadSleeper>();
    sleeper = FOwnSleeper.get();
  }

  // Layout: chart and scroll bar above, the header strip below.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(0);
  FChart = new TChartWidget(this);
  FScrollBar = new QScrollBar(Qt::Vertical, this);
  FScrollBar->setRange(0, MoViewport::kScrollMax);
  FScrollBar->setPageStep(0);
  top->addWidget(FChart, 1);
  top->addWidget(FScrollBar);
  outer->addLayout(top, 1);
  FHeaderStrip = new QWidget(this);
  auto* strip = new QHBoxLayout(FHeaderStrip);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(0);
  FHeaderLeft = new QWidget(FHeaderStrip);
  FHeaders = new QHeaderView(Qt::Horizontal, FHeaderStrip);
  FHeaderModel = new QStandardItemModel(this);
  FHeaders->setModel(FHeaderModel);
  FHeaders->setSectionsMovable(true);
  FHeaders->setStretchLastSection(false);
  QFont headerFont(ResolveFontFamily(QStringLiteral("Arial Narrow")));
  headerFont.setPixelSize(13);
  FHeaders->setFont(headerFont);
  // One row of captions: as a scroll area the header would otherwise ask for about 70 pixels,
  // a grey band under the plot that reads as the diagram's bottom (where the foot is) and takes
  // that room from the chart.
  QStyleOptionHeader caption;
  caption.initFrom(FHeaders);
  caption.fontMetrics = QFontMetrics(headerFont);
  caption.text = QStringLiteral("Xg");
  FHeaders->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  FHeaders->setFixedHeight(FHeaders->style()->sizeFromContents(QStyle::CT_HeaderSection, &caption, QSize(), FHeaders).height());
  strip->addWidget(FHeaderLeft);
  strip->addWidget(FHeaders, 1);
  outer->addWidget(FHeaderStrip);
  connect(FHeaders, &QHeaderView::sectionMoved, this, &TfrChild::OnSectionMoved);

  // The chart, the editors, then the document on the chart's geometry.
  SetupMoChart(FChart->Geometry(), FChart->Style());
  auto toToolbar = [this](const TFontParams& p) { FHooks->SetTextParamsFromMoMarkEditControl(p); };
  FTextEdit = std::make_unique<TTextEditControl>(FChart, toToolbar);
  FMarkEdit = std::make_unique<TMoMarkEditControl>(FChart, toToolbar);
  FDocument = std::make_unique<TDocument>(&FChart->Geometry());
  FDocument->Window = this;
  FViewport = std::make_unique<MoViewport>(*FDocument, sleeper, this);
  FDocument->MoRangeHost = FViewport.get();
  FPainter = std::make_unique<MoDiagramPainter>(FDocument.get(), FChart->Geometry(), FChart->Style());
  FPainter->Tools = FTools;
  FPainter->ConnectorFormat = [this](TMoConnector& c) { FHooks->SetConnectorFormatToConnector(c); };
  // Mouse, wheel and keys of the chart go to the controller; every paint shows its gesture.
  FHost = std::make_unique<THost>(*this);
  FToolsAdapter = std::make_unique<TTools>(*this);
  FMarkEditor = std::make_unique<TMarkEditor>(*this);
  FController = std::make_unique<TDiagramController>(FDocument.get(), FViewport.get(), FToolsAdapter.get(),
                                                     FHost.get(), FMarkEditor.get());
  FPainter->UpdateMarkEditor = [this] {
    if (FMarkEdit) FMarkEdit->UpdatePosition();
  };
  TChartHooks chartHooks = FPainter->Hooks();
  chartHooks.BeforeDraw = [this, before = chartHooks.BeforeDraw](TChartCanvas& canvas) {
    SyncConnectorEnds();
    if (before) before(canvas);
  };
  FChart->Hooks() = chartHooks;
  FMarkEdit->SetEscapeHandler([this] {
    StopAddingMoMark();
    FChart->setFocus();
  });
  FChart->setMouseTracking(true);
  FChart->setFocusPolicy(Qt::StrongFocus);
  FChart->installEventFilter(this);
  connect(FChart, &TChartWidget::Resized, this, &TfrChild::ChartResized);
  SyncGesture();
  FDocument->Applying = false;
  FDocument->SetContributionType(0);

  // Context menu.
  FMenu = new QMenu(this);
  FActTitleEdit = FMenu->addAction(QStringLiteral("Edit title"), this, &TfrChild::EditTitle);
  FActFootEdit = FMenu->addAction(QStringLiteral("Edit foot"), this, &TfrChild::EditFoot);
  FMenu->addSeparator();
  FActSetEnergyRange = FMenu->addAction(QStringLiteral("Set energy range"), this, [this] {
    if (OnSetEnergyRange) OnSetEnergyRange();
  });
  FMenu->addSeparator();
  FActEditChartOptions = FMenu->addAction(QStringLiteral("Edit chart options"), this, [this] {
    if (OnEditChartOptions) OnEditChartOptions(kOptionsPageLast);
  });
  OnSetEnergyRange = [this] { ShowEnergyRangeDialog(this, this); };
  OnEditChartOptions = [this](int page) { ShowDiagramOptionsDialog(this, page, this); };
  // The menu pops up from the right-button press (the controller decides when).
  FChart->setContextMenuPolicy(Qt::PreventContextMenu);

  connect(FScrollBar, &QAbstractSlider::actionTriggered, this, &TfrChild::OnScrollAction);

  // Scroll position and size.
  FSettingScroll = true;
  FScrollBar->setValue(MoViewport::kScrollMax);
  FSettingScroll = false;
  const QSize main = FHooks->MainWindowSize();
  if (main.isValid() && !main.isEmpty()) {
    const int h = main.height() - std::min(main.height() / 2, 150);
    const int w = std::max(main.width() / 3, 125);
    resize(w, h);
  }
  FDocument->Options()->GeneralOptions->Name = windowTitle().toStdString();
  // The default title and foot have their pictures (and their room) from the start; every later
  // size of the chart lays them out again.
  RenderChartTexts();
  connect(this, &QWidget::windowTitleChanged, this,
          [this](const QString& t) { FDocument->Options()->GeneralOptions->Name = t.toStdString(); });
}

TfrChild::~TfrChild() {
  try {
    FChart->removeEventFilter(this);
    disconnect(FChart, nullptr, this, nullptr);
    if (FMarkEdit && FMarkEdit->EditingMoMark()) FMarkEdit->HideEdit();
    FController.reset();
    FMarkEditor.reset();
    FMarkEdit.reset();
    FURAModifyObj.reset();
    if (FTextEdit) FTextEdit->HideEdit();
    FDocument->ActiveSer = nullptr;
    FChart->Hooks() = TChartHooks{};
    FTextEdit.reset();
    FPainter.reset();
    FDocument->MoRangeHost = nullptr;
    FDocument->Window = nullptr;
    FDocument.reset();
  } catch (...) {
  }
}

void TfrChild::renderDiagram(QPaintDevice& device, double k, bool forExport) {
  FPainter->RenderDiagram(device, k, forExport);
}

// ---- headers -------------------------------------------------------------------------------------

TfrChild::THeaderColumns TfrChild::HeaderColumns() {
  THeaderColumns c;
  const TListOfMoUnit& list = *FDocument->WorkMo->ListOfMoUnit();
  const int gap = FDocument->GetDistanceBetweenMoUnitsScreen();
  int firstLeft = -1;
  for (int i = 0; i < list.Count(); ++i) {
    TMoUnit* u = list.Get(i);
    if (!u->IsCanBeDrawn()) continue;
    const TRect r = FDocument->GetScreenMoUnitRect(u);
    if (firstLeft < 0) firstLeft = r.Left;
    c.Names << QString::fromStdString(u->FullName());
    c.Widths.push_back(std::max(1, r.Right - r.Left + gap));
  }
  c.Left = std::max(0, firstLeft - gap / 2);
  return c;
}

void TfrChild::UpdateHeaders() {
  const TDocumentOptions* o = FDocument->Options();
  const bool show = !o || !o->GeneralOptions || o->GeneralOptions->ShowHeaders;
  FHeaderStrip->setVisible(show);
  if (!show) return;
  FRebuildingHeaders = true;
  FHeaderModel->clear();
  // The columns' pixels come from the chart's layout, which the chart otherwise works out only
  // when it paints next: a window just opened, resized or loaded would get the layout of its
  // previous size (captions cut, a single caption at the left of its levels).
  FChart->MeasureLayout();
  FHeaderShown = HeaderColumns();
  const QStringList& names = FHeaderShown.Names;
  FHeaderModel->setColumnCount(static_cast<int>(names.size()));
  // A caption wider than its column loses its middle, so the file's start and the "(Alpha)" /
  // "(Beta)" end stay readable; the whole name is in its tip.  (Centred text is otherwise cut
  // at both ends: "enzene_rhf_vec.ou".)
  const int margin = 2 * FHeaders->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, FHeaders) + 2;
  const QFontMetrics metrics(FHeaders->font());
  for (int s = 0; s < static_cast<int>(FHeaderShown.Widths.size()); ++s) {
    const int width = FHeaderShown.Widths[static_cast<size_t>(s)];
    FHeaderModel->setHeaderData(s, Qt::Horizontal, metrics.elidedText(names[s], Qt::ElideMiddle, std::max(0, width - margin)),
                                Qt::DisplayRole);
    FHeaderModel->setHeaderData(s, Qt::Horizontal, Qt::AlignCenter, Qt::TextAlignmentRole);
    FHeaderModel->setHeaderData(s, Qt::Horizontal, names[s], Qt::ToolTipRole);
    FHeaders->resizeSection(s, width);
  }
  FHeaderLeft->setFixedWidth(FHeaderShown.Left);
  FRebuildingHeaders = false;
}

void TfrChild::CheckHeaders() {
  FHeaderCheckQueued = false;
  if (!FDocument || FDocument->Applying || !FHeaderStrip->isVisible() || FRebuildingHeaders) return;
  // The chart has just painted: its layout is the one on the screen.  Anything that moved the
  // columns without a resize (the energy axis' labels growing after a zoom, levels shown or
  // hidden) shows here.
  if (!(HeaderColumns() == FHeaderShown)) UpdateHeaders();
}

void TfrChild::MoveHeader(int from, int to) {
  const TListOfMoUnit& list = *FDocument->WorkMo->ListOfMoUnit();
  std::vector<TMoUnit*> drawable;
  for (int i = 0; i < list.Count(); ++i)
    if (list.Get(i)->IsCanBeDrawn()) drawable.push_back(list.Get(i));
  const int n = static_cast<int>(drawable.size());
  if (from < 0 || to < 0 || from >= n || to >= n || from == to) return;
  int pos = from;
  while (pos != to) {
    const int next = pos < to ? pos + 1 : pos - 1;
    FDocument->ExchangeMoUnits(drawable[static_cast<size_t>(pos)], drawable[static_cast<size_t>(next)]);
    std::swap(drawable[static_cast<size_t>(pos)], drawable[static_cast<size_t>(next)]);
    pos = next;
  }
  FDocument->ApplyOptions();
}

void TfrChild::OnSectionMoved(int, int from, int to) {
  if (FRebuildingHeaders) return;
  MoveHeader(from, to);
  // The sections are rebuilt in the new order of the calculations.
  QMetaObject::invokeMethod(this, [this] { UpdateHeaders(); }, Qt::QueuedConnection);
}

// ---- scrolling -----------------------------------------------------------------------------------

void TfrChild::OnScrollAction(int action) {
  using Code = MoViewport::ScrollCode;
  // Position 0 is the top of the extent: "sub" actions move towards higher energies.
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: FViewport->ScrollBarEvent(Code::LineUp); break;
    case QAbstractSlider::SliderSingleStepAdd: FViewport->ScrollBarEvent(Code::LineDown); break;
    case QAbstractSlider::SliderPageStepSub: FViewport->ScrollBarEvent(Code::PageUp); break;
    case QAbstractSlider::SliderPageStepAdd: FViewport->ScrollBarEvent(Code::PageDown); break;
    case QAbstractSlider::SliderMove: FViewport->ScrollBarEvent(Code::Thumb, FScrollBar->sliderPosition()); break;
    default: return;
  }
  // The bar shows the viewport's position, not the slider's own step.
  QMetaObject::invokeMethod(this, [this] { ScrollPositionChanged(FViewport->ScrollBarPosition()); },
                            Qt::QueuedConnection);
  FChart->update();
}

void TfrChild::ScrollPositionChanged(int position) {
  if (FSettingScroll) return;
  FSettingScroll = true;
  FScrollBar->setValue(position);
  FSettingScroll = false;
}

void TfrChild::Repaint() { FChart->repaint(); }

// ---- text editing and connectors -----------------------------------------------------------------

void TfrChild::BeginTextEdit(const std::shared_ptr<TDocumentChartText>& text) {
  if (!text) return;
  StopEditChartText();
  FURAModifyObj = TURAModifyObj::BeginModify(text);
  FTextEdit->ShowForEdit(text.get());
}

void TfrChild::EditTitle() { BeginTextEdit(FDocument->Title); }
void TfrChild::EditFoot() { BeginTextEdit(FDocument->Foot); }

void TfrChild::StopEditChartText() {
  const bool editing = FTextEdit && FTextEdit->EditingChartText();
  if (FTextEdit) FTextEdit->HideEdit();
  if (editing && FURAModifyObj) {
    FURAModifyObj->EndModify();
    if (!FURAModifyObj->ChangesNothing())
      FDocument->AddUndoRedoAction(std::move(FURAModifyObj));
  }
  FURAModifyObj.reset();
  FChart->setFocus();
  FChart->repaint();
}

void TfrChild::StopAddingMoConnector() {
  FController->StopAddingMoConnector();
  SyncGesture();
}

void TfrChild::StopAddingMoMark() {
  if (!FController) return;
  FController->StopAddingMoMark();
  SyncGesture();
}

void TfrChild::Move(TMoveKind kind, bool byEnergy) {
  FController->Move(kind, byEnergy);
  SyncGesture();
}

void TfrChild::UpdateMarkEditorPosition(TDocument&) { UpdateMarkEditorPosition(); }

void TfrChild::UpdateMarkEditorPosition() {
  if (FMarkEdit) FMarkEdit->UpdatePosition();
}

std::unique_ptr<TChartPicture> TfrChild::RenderMarkText(TDocument&, const TMemoryStream& rtf) {
  // The mark editor's own renderer, so that a stored mark looks as it did when it was typed.
  struct TPictureTarget : IRichTextTarget {
    TMemoryStream Data;
    std::unique_ptr<TChartPicture> Picture;
    int ScreenLeft() const override { return 0; }
    int ScreenTop() const override { return 0; }
    TMemoryStream& RichTextData() override { return Data; }
    void SetPlainText(const std::u16string&) override {}
    void SetPicture(std::unique_ptr<TChartPicture> picture) override { Picture = std::move(picture); }
    void UpdateGeometry() override {}
  } target;
  SetRichTextBytes(target.Data, RichTextBytes(rtf));
  FMarkEdit->PrintRTFToMoMarkMetaFile(target);
  return std::move(target.Picture);
}

std::unique_ptr<TChartPicture> TfrChild::RenderChartText(TDocument& document, const TMemoryStream& rtf) {
  // The stored RTF is only read: the bytes stay exactly as the document keeps them.
  QTextDocument text;
  LoadRtf(text, RichTextBytes(rtf));
  // The width between the side margins the options ask for: the document renders its texts before
  // it sets the margins, which may still be those of other options or another width.
  const TChartGeometry& g = document.MoGeometry();
  long long width = g.ClientWidth - g.MarginLeft - g.MarginRight;
  if (const TDocumentOptions* o = document.Options(); o && o->GeneralOptions) {
    const double w = g.ClientWidth;
    const double side = std::nearbyint(w * o->GeneralOptions->MarginLeft / 100.0) +
                        std::nearbyint(w * o->GeneralOptions->MarginRight / 100.0);
    if (std::isfinite(side)) width = static_cast<long long>(std::clamp(w - side, -1.0, w));
  }
  width = std::clamp<long long>(width, 1, std::max(g.ClientWidth, 1));
  const QSize content = MeasureRichText(text, static_cast<int>(width));
  return RenderRichText(text, QSize(static_cast<int>(width), std::max(content.height(), 0)));
}

void TfrChild::RenderChartTexts() {
  if (!FDocument || !FDocument->Title || !FDocument->Foot) return;
  // The side margins follow the width first, so that the texts are laid out across the room they
  // will have; then the top and bottom margins follow the new heights.
  FDocument->Title->Update();
  FDocument->Title->Render();
  FDocument->Foot->Render();
  FDocument->Title->Update();
}

void TfrChild::ChartResized() {
  if (!FDocument) return;
  // An open title/foot editor would stand at the old place and width: its text is committed.
  if (FTextEdit && FTextEdit->EditingChartText()) StopEditChartText();
  RenderChartTexts();
  if (isActiveWindow()) FChart->setFocus();
  FChart->update();
}

// ---- the controller's gestures -------------------------------------------------------------------

void TfrChild::SyncGesture() {
  if (!FController || !FPainter) return;
  const TDiagramController& c = *FController;
  MoDiagramGesture& g = FPainter->Gesture;
  g.StartMove = c.StartMove;
  g.CreatingNewEnergyRange = c.CreatingNewEnergyRange;
  g.FirstEnergyRange = c.FirstEnergyRange;
  g.SecondEnergyRange = c.SecondEnergyRange;
  g.CreatingNewSel = c.CreatingNewSel;
  g.FirstSelPoint = QPoint(c.FirstSelPoint.X, c.FirstSelPoint.Y);
  g.SecondSelPoint = QPoint(c.SecondSelPoint.X, c.SecondSelPoint.Y);
  g.FirstGraphicMoComp = c.FirstGraphicMoComp();
  g.SecondGrMoCompTmp = c.FirstGraphicMoComp() ? c.SecondGrMoCompTmp() : nullptr;
  g.MoPointCurrent = c.MoPointCurrent();
  g.MarkEditorOpen = c.MarkEditorOpen();
  g.TextEditorOpen = FTextEdit && FTextEdit->EditingChartText();
}

void TfrChild::SyncConnectorEnds() {
  // The ends of a half-made connector may have gone since the last event (undo frees objects).
  if (!FController || !FPainter) return;
  MoDiagramGesture& g = FPainter->Gesture;
  g.FirstGraphicMoComp = FController->FirstGraphicMoComp();
  g.SecondGrMoCompTmp = g.FirstGraphicMoComp ? FController->SecondGrMoCompTmp() : nullptr;
}

void TfrChild::SetChartCursor(TDiagramCursor cursor) {
  int key = 0;
  switch (cursor) {
    case TDiagramCursor::Default: key = 0; break;
    case TDiagramCursor::Hidden: key = -1000; break;
    case TDiagramCursor::SizeVertical: key = -1001; break;
    case TDiagramCursor::Connector: key = 105; break;
    case TDiagramCursor::ConnectorFirstEnd: key = 106; break;
    case TDiagramCursor::Tool: key = FTools->ChartCur(); break;
  }
  if (key == FCursorKey) return;
  FCursorKey = key;
  if (key == -1000)
    FChart->setCursor(Qt::BlankCursor);
  else if (key == -1001)
    FChart->setCursor(Qt::SizeVerCursor);
  else
    FChart->setCursor(FHooks->ChartCursorOf(key));
}

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (mods & Qt::ShiftModifier) s |= ssShift;
  if (mods & Qt::ControlModifier) s |= ssCtrl;
  if (mods & Qt::AltModifier) s |= ssAlt;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

}  // namespace

bool TfrChild::ChartMouseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
  const TMouseButton button = event->button() == Qt::RightButton    ? TMouseButton::Right
                              : event->button() == Qt::MiddleButton ? TMouseButton::Middle
                                                                    : TMouseButton::Left;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      FChart->setFocus(Qt::MouseFocusReason);
      FController->MouseDown(button, shift, p.x(), p.y());
      break;
    case QEvent::MouseButtonDblClick:
      // As a second press after the double-click action, unless that opened something.
      if (!FController->DoubleClick(p.x(), p.y())) FController->MouseDown(button, shift | ssDouble, p.x(), p.y());
      break;
    case QEvent::MouseMove: FController->MouseMove(shift, p.x(), p.y()); break;
    case QEvent::MouseButtonRelease: FController->MouseUp(button, shift, p.x(), p.y()); break;
    default: return false;
  }
  SyncGesture();
  event->accept();
  return true;
}

bool TfrChild::KeyEvent(QKeyEvent* event) {
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  TDiagramKey key = TDiagramKey::Other;
  switch (event->key()) {
    case Qt::Key_Period: key = keypad ? TDiagramKey::Other : TDiagramKey::Period; break;
    case Qt::Key_Escape: key = TDiagramKey::Escape; break;
    case Qt::Key_Delete: key = TDiagramKey::Delete; break;
    case Qt::Key_Left: key = TDiagramKey::Left; break;
    case Qt::Key_Up: key = TDiagramKey::Up; break;
    case Qt::Key_Right: key = TDiagramKey::Right; break;
    case Qt::Key_Down: key = TDiagramKey::Down; break;
    case Qt::Key_Plus: key = keypad ? TDiagramKey::KeypadPlus : TDiagramKey::Other; break;
    case Qt::Key_Minus: key = keypad ? TDiagramKey::KeypadMinus : TDiagramKey::Other; break;
    default: break;
  }
  if (key == TDiagramKey::Other) return false;
  const bool handled = FController->KeyDown(key, ShiftOf(event->modifiers(), Qt::NoButton));
  SyncGesture();
  if (handled) event->accept();
  return handled;
}

bool TfrChild::eventFilter(QObject* watched, QEvent* event) {
  // The title and foot hint stands under the pointer: what the mouse buttons do on it is done on
  // the chart under it.
  if (FChart && FController && qobject_cast<BalloonTip*>(watched)) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
      const auto* e = static_cast<QMouseEvent*>(event);
      QMouseEvent onChart(type, FChart->mapFromGlobal(e->globalPosition()), e->globalPosition(), e->button(),
                          e->buttons(), e->modifiers());
      ChartMouseEvent(&onChart);
      return true;
    }
  }
  if (watched == FChart && FController) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: return ChartMouseEvent(static_cast<QMouseEvent*>(event));
      case QEvent::Wheel: wheelEvent(static_cast<QWheelEvent*>(event)); return true;
      case QEvent::KeyPress: return KeyEvent(static_cast<QKeyEvent*>(event));
      case QEvent::Paint:
        // After the paint the captions are checked against the columns just drawn.
        if (!FHeaderCheckQueued) {
          FHeaderCheckQueued = true;
          QMetaObject::invokeMethod(this, [this] { CheckHeaders(); }, Qt::QueuedConnection);
        }
        break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TfrChild::keyPressEvent(QKeyEvent* event) {
  if (!KeyEvent(event)) QWidget::keyPressEvent(event);
}

void TfrChild::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta) FController->Wheel(delta);
  SyncGesture();
  event->accept();
}

// ---- IDocumentWindow -----------------------------------------------------------------------------

void TfrChild::SetCaption(TDocument&, const std::string& caption) {
  const QString t = QString::fromStdString(caption);
  if (windowTitle() != t) setWindowTitle(t);
}

void TfrChild::SetClientSize(TDocument& document, int width, int chartHeight, bool withHeaders) {
  if (width <= 0 || chartHeight <= 0) return;  // no stored size: the window keeps its own
  const int extraW = FScrollBar->sizeHint().width();
  const int extraH = withHeaders ? FHeaderStrip->sizeHint().height() : 0;
  resize(width + extraW, chartHeight + extraH);
}

void TfrChild::StopEditing(TDocument&) {
  StopAddingMoMark();
  StopEditChartText();
  StopAddingMoConnector();
}

void TfrChild::RepaintChart(TDocument&) { FChart->repaint(); }

void TfrChild::SetScroll(TDocument&, double min1, double max1, double min2, double max2, bool useAnim, int numSteps,
                         bool isUndoRedo) {
  FViewport->SetScroll(min1, max1, min2, max2, useAnim, numSteps, isUndoRedo);
}

// ---- events --------------------------------------------------------------------------------------

void TfrChild::closeEvent(QCloseEvent* event) {
  // Text still in an editor becomes part of the document first, so that the question below
  // knows about it (otherwise a mark typed into a saved document would go without a prompt).
  if (FDocument && !FDocument->Loading) {
    StopAddingMoMark();
    StopEditChartText();
  }
  if (!DoDotShowSaveDialog && FDocument && !FDocument->FileSaved && !FDocument->Loading) {
    const std::string text = "Do you want to save changes in \"" + SaveQuestionName() + "\"?";
    switch (FHooks->AskSaveChanges(text)) {
      case TChildAppHooks::Answer::Cancel: event->ignore(); return;
      case TChildAppHooks::Answer::Yes:
        FHooks->SaveDocument(*FDocument);
        if (!FDocument->FileSaved) {
          event->ignore();
          return;
        }
        break;
      case TChildAppHooks::Answer::No: break;
    }
  }
  try {
    FDocument->SetISEditingSpectr(false);
    StopAddingMoMark();
    StopEditChartText();
    FHooks->UpdateToolWinds(nullptr, true);
    FHooks->UpdateStatusBarPanels(nullptr);
    FDocument->ActiveSer = nullptr;
  } catch (...) {
  }
  event->accept();
}

std::string TfrChild::SaveQuestionName() const {
  // A document saved to its own file is asked about under that file.  One that has none yet (a
  // fresh output: "Untitled1", a name shown nowhere) is asked about under the caption its window
  // shows, so the question and the title name the same document.
  if (QFileInfo(QString::fromStdString(FDocument->FileName)).isAbsolute()) return FDocument->FileName;
  const std::string caption = windowTitle().toStdString();
  return caption.empty() ? FDocument->FileName : caption;
}

void TfrChild::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (FDocument && !FDocument->Applying) {
    FDocument->Options()->GeneralOptions->Widt = FChart->width();
    FDocument->Options()->GeneralOptions->Heigh = FChart->height();
  }
  FChart->update();
  UpdateHeaders();
}

void TfrChild::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FDocument->Options()->GeneralOptions->Name = windowTitle().toStdString();
}

void TfrChild::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow())
    Activated();
  else
    Deactivated();
}

void TfrChild::Activated() {
  FHooks->UpdateStatusBarPanels(FDocument.get());
  FHooks->UpdateToolWinds(FDocument.get(), true);
  FHooks->UpdateElectrons();
  FChart->update();
}

void TfrChild::Deactivated() {
  StopAddingMoMark();
  StopEditChartText();
}

}  // namespace zt
