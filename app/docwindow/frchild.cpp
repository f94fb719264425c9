#include "app/docwindow/frchild.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "app/chart/chartfonts.h"
#include "app/richtext/richeditors.h"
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

void TThreadSleeper::Sleep(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

TfrChild::TfrChild(TChildAppHooks* hooks, ToolState* tools, ISleeper* sleeper, QWidget* parent)
    : QWidget(parent), FHooks(hooks), FTools(tools) {
  setAttribute(Qt::WA_DeleteOnClose, false);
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
  strip->addWidget(FHeaderLeft);
  strip->addWidget(FHeaders, 1);
  outer->addWidget(FHeaderStrip);
  connect(FHeaders, &QHeaderView::sectionMoved, this, &TfrChild::OnSectionMoved);

  // The chart, the editors, then the document on the chart's geometry.
  SetupMoChart(FChart->Geometry(), FChart->Style());
  FTextEdit = std::make_unique<TTextEditControl>(FChart, [](const TFontParams&) {});
  FDocument = std::make_unique<TDocument>(&FChart->Geometry());
  FDocument->Window = this;
  FViewport = std::make_unique<MoViewport>(*FDocument, sleeper, this);
  FDocument->MoRangeHost = FViewport.get();
  FPainter = std::make_unique<MoDiagramPainter>(FDocument.get(), FChart->Geometry(), FChart->Style());
  FPainter->Tools = FTools;
  FPainter->ConnectorFormat = [this](TMoConnector& c) { FHooks->SetConnectorFormatToConnector(c); };
  FChart->Hooks() = FPainter->Hooks();
  FDocument->Applying = false;
  FDocument->SetContributionType(0);

  // Context menu.
  FMenu = new QMenu(this);
  FActTitleEdit = FMenu->addAction(QStringLiteral("Edit title"), this, &TfrChild::EditTitle);
  FActFootEdit = FMenu->addAction(QStringLiteral("Edit foot"), this, &TfrChild::EditFoot);
  FMenu->addSeparator();
  FActSetEnergyRange = FMenu->addAction(QStringLiteral("Set energy range"));
  FActSetEnergyRange->setEnabled(false);  // the dialog comes with the diagram-editing tools
  FMenu->addSeparator();
  FActEditChartOptions = FMenu->addAction(QStringLiteral("Edit chart options"));
  FActEditChartOptions->setEnabled(false);
  FChart->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FChart, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { FMenu->popup(FChart->mapToGlobal(p)); });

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
  connect(this, &QWidget::windowTitleChanged, this,
          [this](const QString& t) { FDocument->Options()->GeneralOptions->Name = t.toStdString(); });
}

TfrChild::~TfrChild() {
  try {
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

void TfrChild::UpdateHeaders() {
  const TDocumentOptions* o = FDocument->Options();
  const bool show = !o || !o->GeneralOptions || o->GeneralOptions->ShowHeaders;
  FHeaderStrip->setVisible(show);
  if (!show) return;
  FRebuildingHeaders = true;
  FHeaderModel->clear();
  const TListOfMoUnit& list = *FDocument->WorkMo->ListOfMoUnit();
  const int gap = FDocument->GetDistanceBetweenMoUnitsScreen();
  QStringList names;
  std::vector<int> widths;
  int firstLeft = -1;
  for (int i = 0; i < list.Count(); ++i) {
    TMoUnit* u = list.Get(i);
    if (!u->IsCanBeDrawn()) continue;
    const TRect r = FDocument->GetScreenMoUnitRect(u);
    if (firstLeft < 0) firstLeft = r.Left;
    names << QString::fromStdString(u->FullName());
    widths.push_back(std::max(1, r.Right - r.Left + gap));
  }
  FHeaderModel->setColumnCount(static_cast<int>(names.size()));
  FHeaderModel->setHorizontalHeaderLabels(names);
  for (int s = 0; s < static_cast<int>(widths.size()); ++s) {
    FHeaderModel->setHeaderData(s, Qt::Horizontal, Qt::AlignCenter, Qt::TextAlignmentRole);
    FHeaders->resizeSection(s, widths[static_cast<size_t>(s)]);
  }
  FHeaderLeft->setFixedWidth(std::max(0, firstLeft - gap / 2));
  FRebuildingHeaders = false;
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
  FPainter->Gesture.FirstGraphicMoComp = nullptr;
  FPainter->Gesture.SecondGrMoCompTmp = nullptr;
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
  if (!DoDotShowSaveDialog && FDocument && !FDocument->FileSaved && !FDocument->Loading) {
    const std::string text = "Do you want to save changes in \"" + FDocument->FileName + "\"?";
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
  if (isActiveWindow()) {
    FHooks->UpdateStatusBarPanels(FDocument.get());
    FHooks->UpdateToolWinds(FDocument.get(), true);
    FHooks->UpdateElectrons();
    FChart->update();
  } else {
    StopAddingMoMark();
    StopEditChartText();
  }
}

}  // namespace zt
