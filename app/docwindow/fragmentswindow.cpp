/*
 * Fills the fragment contributions tool window with one of two things: a pie of the active
 * orbital's contributions per atom group, or a centred text over the chart. When the calculation
 * has no groups, a "create" link is added to that text. UpdateContributions chooses the state in a
 * fixed order (no document, hidden window or no orbital, no groups, slices from fragmentSlices);
 * all other outcomes stay in text mode with FPie reset. The type combo writes the document's
 * contribution type and refreshes through the document. FUpdating makes TypeChosen ignore the
 * combo while UpdateContributions sets it. UpdateDecomposition applies the same orbital lookup to
 * the eigenvector window's title and text.
 */
#include "app/docwindow/fragmentswindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/analysis/fragments.h"
#include "app/bridge/qtmap.h"
#include "app/chart/chartfonts.h"
#include "app/chart/chartwidget.h"
#include "app/chart/pieseries.h"
#include "app/docwindow/eigenvectorwindow.h"
#include "core/progress.h"
#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/populations.h"
#include "orbitals/workmo.h"

namespace zt {

namespace {

const char* const kCaption = "Fragments contributions";
const char* const kNoDocument = "Load molecular orbital\n output file first";
const char* const kNoOrbital = "No orbital selected";
const char* const kNoGroups = "There are no created groups";

}  // namespace

// Both out parameters are reset first, so on false the caller never sees stale values. The series'
// own unit comes before the document's active unit.
bool ActiveOrbitalOf(TDocument* document, TMoUnit*& calc, TCustomOrbital*& orbital) {
  calc = nullptr;
  orbital = nullptr;
  if (!document || !document->ActiveSer || !document->ActiveSer->ParentMo) return false;
  // The orbital's own calculation: its coefficients run over that calculation's atoms.
  calc = document->ActiveSer->ParentMoUnit ? document->ActiveSer->ParentMoUnit : document->ActiveMoUnit();
  if (!calc) return false;
  orbital = document->ActiveSer->ParentMo;
  return true;
}

TfrContributions::TfrContributions(QWidget* mainFrame, QWidget* parent) : TfrTToolWnd(mainFrame, parent) {
  setCaption(QString::fromLatin1(kCaption));
  setProperty("helpContext", kHelpContext);

  auto* box = new QVBoxLayout(ClientArea());
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  FChart = new TChartWidget(ClientArea());
  // The provider refits the radii before handing out the pie, so the pie matches the chart's size
  // at the time it is fetched. While only text is shown, FPie is empty and it returns nullptr.
  InstallPieSeries(*FChart, [this]() -> const TPieSeries* {
    FitPie();
    return FPie.get();
  });
  box->addWidget(FChart, 1);

  // The information text and the "create" link stand over the chart.
  FInfo = new QLabel(FChart);
  TFont arial;
  arial.Name = "Arial";
  arial.SetSize(9);
  FInfo->setFont(ChartFont(arial));
  FInfo->setAlignment(Qt::AlignCenter);
  FLink = new QLabel(FChart);
  FLink->setText(QStringLiteral("<a href=\"create\" style=\"color:#0000FF\">create</a>"));
  FLink->setTextFormat(Qt::RichText);
  FLink->setFont(ChartFont(arial));
  FLink->setCursor(Qt::PointingHandCursor);
  FLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // The link and the "..." button both go through RunConfigure, so callback and signal fire the
  // same way for either.
  connect(FLink, &QLabel::linkActivated, this, [this](const QString&) { RunConfigure(); });
  FLink->hide();

  auto* bar = new QWidget(ClientArea());
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(4);
  FConfigure = new QToolButton(bar);
  FConfigure->setText(QStringLiteral("..."));
  FConfigure->setToolTip(QStringLiteral("Configure molecule fragmentation"));
  connect(FConfigure, &QToolButton::clicked, this, [this] { RunConfigure(); });
  row->addWidget(FConfigure);
  FTypeLabel = new QLabel(QStringLiteral("Contribution type:"), bar);
  row->addWidget(FTypeLabel);
  FType = new QComboBox(bar);
  FType->addItems({QStringLiteral("Simple"), QStringLiteral("Mulliken")});
  FType->setToolTip(QStringLiteral("Please select type of contributions"));
  connect(FType, &QComboBox::currentIndexChanged, this, &TfrContributions::TypeChosen);
  row->addWidget(FType, 1);
  // These stay disabled until UpdateContributions receives a document.
  FTypeLabel->setEnabled(false);
  FType->setEnabled(false);
  box->addWidget(bar);

  SetDesignSize(kClientWidth + 2, kClientHeight + CaptionHeight() + 2);
  ShowInfo(QString::fromLatin1(kNoDocument), false);
  if (QWidget* main = mainFrame ? mainFrame : MainFrame()) PlaceAtMainWindow(main);
}

TfrContributions::~TfrContributions() = default;

void TfrContributions::PlaceAtMainWindow(QWidget* mainWindow) {
  if (!mainWindow) return;
  const QRect m = mainWindow->geometry();
  // Puts the window's right edge 30 pixels inside the main window's right edge and keeps its
  // current y.
  move(m.left() + m.width() - width() - 30, y());
}

void TfrContributions::RunConfigure() {
  // The callback runs before the signal; either or both may be connected.
  if (OnConfigureFragmentation) OnConfigureFragmentation();
  emit ConfigureFragmentation();
}

void TfrContributions::ShowInfo(const QString& text, bool link) {
  // Dropping the pie leaves the chart with nothing to draw but the text.
  FPie.reset();
  FInfo->setText(text);
  FInfo->adjustSize();
  FInfo->show();
  FLink->setVisible(link);
  FLink->adjustSize();
  CentreInfo();
  FChart->update();
}

void TfrContributions::FitPie() {
  if (!FPie) return;
  // The pie fills the chart, leaving room for the slice labels at its sides (about 80 pixels
  // each) and above and below; its height is three quarters of its width and its side a quarter
  // of its height below it.  Never smaller than the designed 40 by 30.
  const double zoom = std::max(FPie->ZoomPercent, 1) / 100.0;
  const double byWidth = (FChart->width() - 160) / 2.0;
  const double byHeight = (FChart->height() - 50) / 2.5 / 0.75;
  const double rx = std::max(40.0, std::min(byWidth, byHeight) / zoom);
  FPie->CustomXRadius = rx;
  FPie->CustomYRadius = rx * 0.75;
}

void TfrContributions::CentreInfo() {
  const int w = FChart->width();
  // Centres the info text and the link (when visible) as one stacked block, clamped so the top
  // stays at 0 or below.
  const int top = std::max(0, (FChart->height() - FInfo->height() - (FLink->isVisible() ? FLink->height() : 0)) / 2);
  // Never left of the chart's edge: a text wider than the chart keeps its start in view.
  FInfo->move(std::max(0, (w - FInfo->width()) / 2), top);
  FLink->move(std::max(0, (w - FLink->width()) / 2), top + FInfo->height());
}

void TfrContributions::resizeEvent(QResizeEvent* event) {
  TfrTToolWnd::resizeEvent(event);
  CentreInfo();
  // The chart takes its new size when the layout runs, after this event.
  QTimer::singleShot(0, this, [this] { CentreInfo(); });
}

void TfrContributions::UpdateContributions(TDocument* document) {
  FDocument = document;
  // Every return path below clears this flag again; a new path must do the same, or later combo
  // choices are ignored.
  FUpdating = true;
  if (!document) {
    setCaption(QString::fromLatin1(kCaption));
    ShowInfo(QString::fromLatin1(kNoDocument), false);
    FUpdating = false;
    return;
  }
  FTypeLabel->setEnabled(true);
  FType->setEnabled(true);
  {
    QSignalBlocker block(FType);
    // Any non-zero document type shows as "Mulliken" (index 1). The blocker keeps this from
    // reaching TypeChosen.
    FType->setCurrentIndex(document->ContributionType() != 0 ? 1 : 0);
  }
  TMoUnit* calc = nullptr;
  TCustomOrbital* orbital = nullptr;
  // A hidden window builds no pie and shows "No orbital selected"; the pie is built on a later
  // update while visible.
  if (!isVisible() || !ActiveOrbitalOf(document, calc, orbital)) {
    ShowInfo(QString::fromLatin1(kNoOrbital), false);
    setCaption(QString::fromLatin1(kCaption));
    FUpdating = false;
    return;
  }
  // The caption is left as it was here, and the link offers to create groups.
  if (!calc->AtomsGroups() || calc->AtomsGroups()->Count() == 0) {
    ShowInfo(QString::fromLatin1(kNoGroups), true);
    FUpdating = false;
    return;
  }
  FInfo->hide();
  FLink->hide();
  auto pie = std::make_unique<TPieSeries>();
  // The caption is set only when a pie is built.
  setCaption(QStringLiteral("Fragments contributions in %1 MO").arg(orbital->GetOrbitalID()));
  for (const TFragmentSlice& s : fragmentSlices(*calc, *orbital, document->ContributionType()))
    pie->Add(s.Value, s.Color, QString::fromStdString(s.Label));
  FPie = std::move(pie);
  FChart->update();
  FUpdating = false;
}

void TfrContributions::TypeChosen(int index) {
  if (FUpdating || !FDocument) return;
  TDocument* doc = FDocument;
  // Any index other than 1 is taken as Simple (0).
  const int type = index == 1 ? 1 : 0;
  // Mulliken contributions need the overlap matrix; it is computed only when not yet calculated,
  // with a status text shown while it runs.
  if (type == 1 && doc->WorkMo && !doc->WorkMo->IsCalculatedOverlapMatrix()) {
    ShowStatusText(kOverlapProgressText);
    doc->WorkMo->CalcOverlapMatrix();
    ClearStatusText();
  }
  doc->SetContributionType(type);
  doc->Win().RepaintChart(*doc);
  if (doc->Host)
    doc->Host->UpdateToolWinds(*doc, true);
  // The repaint and tool-window calls above may already have pointed this window at another
  // document.
  if (FDocument == doc) UpdateContributions(doc);  // the list shows the type the document took
}

void UpdateDecomposition(TfrDecomposition& window, TDocument* document) {
  // Without a document (none open, or the last one closed under the window) there is nothing to
  // choose an orbital from: the window keeps its plain caption and an empty text.
  if (!document) {
    window.setWindowTitle(QStringLiteral("Eigenvector"));
    window.SetText(QString());
    return;
  }
  // A hidden window keeps its old title and text.
  if (!window.isVisible()) return;
  TMoUnit* calc = nullptr;
  TCustomOrbital* orbital = nullptr;
  if (!document->ActiveSer || !document->ActiveSer->ParentMo) {
    window.setWindowTitle(QStringLiteral("No orbital selected"));
    window.SetText(QStringLiteral("Please select orbital"));
    return;
  }
  if (!ActiveOrbitalOf(document, calc, orbital)) return;  // no calculation: left as it is
  window.setWindowTitle(QStringLiteral("Eigenvector #%1").arg(orbital->GetOrbitalID()));
  QStringList lines;
  // Each line from eigenvectorText becomes one line of the window's text.
  for (const std::string& l : eigenvectorText(*calc, *orbital)) lines << QString::fromStdString(l);
  window.SetText(lines.join(QLatin1Char('\n')));
}

}  // namespace zt
