/*
 * Dialog that lists a calculated spectrum's excited states with check boxes. On Calculate it
 * estimates NTOs for each ticked state and samples the hole and particle surfaces of the pairs
 * chosen by a weight threshold into the document's density-view cache. ShowFromSpectr or Fill must
 * run first, since they store the spectrum, document and MO unit that Calculate works on.
 * Calculate resets the Last* results, runs the batch under a progress guard, reports running out
 * of memory or an exception in an error box, and closes the dialog with accept() in every case.
 * The grid combo and step spin box use the resolution rules from ntorules, and the step can be
 * edited only under the custom entry.
 */
#include "app/spectrumwindow/ntobatch.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

#include "app/bridge/dialogservice.h"
#include "app/spectrumwindow/ntorules.h"
#include "basis/basis.h"
#include "core/codepage.h"
#include "core/progress.h"
#include "density3d/document3d.h"
#include "document/document.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/ntos.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"

namespace zt {

TfrEstimateNTOs::TfrEstimateNTOs(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Estimate NTOs and calculate NTO surfaces"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(new QLabel(QStringLiteral("Excited states:"), this));
  list_ = new QTreeWidget(this);
  list_->setColumnCount(4);
  list_->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Energy"), QStringLiteral("Strength"),
                          QStringLiteral("Title")});
  list_->header()->resizeSection(0, 40);
  list_->header()->resizeSection(1, 70);
  list_->header()->resizeSection(2, 60);
  list_->header()->resizeSection(3, 50);
  list_->setRootIsDecorated(false);
  list_->setToolTip(
      QStringLiteral("Select excited stated for which it is necessery to estimate NOTs and calculate surfaces"));
  QFont mono(QStringLiteral("Courier New"));
  mono.setStyleHint(QFont::Monospace);
  list_->setFont(mono);
  l->addWidget(list_, 1);
  auto* sel = new QHBoxLayout;
  auto* all = new QPushButton(QStringLiteral("Select all"), this);
  auto* none = new QPushButton(QStringLiteral("Deselect all"), this);
  connect(all, &QPushButton::clicked, this, [this] { SelectAll(true); });
  connect(none, &QPushButton::clicked, this, [this] { SelectAll(false); });
  sel->addWidget(all);
  sel->addWidget(none);
  sel->addStretch(1);
  l->addLayout(sel);

  auto* wl = new QHBoxLayout;
  wl->addWidget(new QLabel(QStringLiteral("NTO weight threshold (%):"), this));
  seWeight_ = new QSpinBox(this);
  seWeight_->setRange(1, 100);
  seWeight_->setValue(30);
  wl->addWidget(seWeight_);
  wl->addStretch(1);
  l->addLayout(wl);

  auto* group = new QGroupBox(QStringLiteral("Grid step"), this);
  auto* gl = new QHBoxLayout(group);
  cbGrid_ = new QComboBox(group);
  cbGrid_->addItems({QStringLiteral("Preview"), QStringLiteral("Coarse"), QStringLiteral("Medium"),
                     QStringLiteral("Fine"), QStringLiteral("Custom")});
  // The initial index is set before the slot is connected, so GridSizeChanged does not run during
  // construction.
  cbGrid_->setCurrentIndex(1);
  gl->addWidget(cbGrid_);
  auto* bar = new QToolBar(group);
  bar->addWidget(new QLabel(QStringLiteral("Custom step (angs):"), bar));
  bar->addWidget(new QLabel(QStringLiteral("Step:"), bar));
  seStep_ = new QSpinBox(bar);
  seStep_->setRange(1, 30);
  seStep_->setValue(3);
  seStep_->setToolTip(QStringLiteral("Rectangle that you defined will be extended by this value"));
  // Disabled until the combo selects the custom entry.
  seStep_->setEnabled(false);
  bar->addWidget(seStep_);
  gl->addWidget(bar);
  l->addWidget(group);
  // Connected only once seStep_ exists and the initial index is set, so GridSizeChanged never
  // reaches a null spin box.
  connect(cbGrid_, &QComboBox::currentIndexChanged, this, [this] { GridSizeChanged(); });

  auto* bl = new QHBoxLayout;
  bl->addStretch(1);
  btnCalc_ = new QPushButton(QStringLiteral("Calculate"), this);
  btnClose_ = new QPushButton(QStringLiteral("Close"), this);
  bl->addWidget(btnCalc_);
  bl->addWidget(btnClose_);
  l->addLayout(bl);
  connect(btnCalc_, &QPushButton::clicked, this, [this] { Calculate(); });
  connect(btnClose_, &QPushButton::clicked, this, [this] { reject(); });
  resize(420, 380);
}

TfrEstimateNTOs::~TfrEstimateNTOs() = default;

void TfrEstimateNTOs::GridSizeChanged() {
  const bool custom = cbGrid_->currentIndex() == kNtoCustomIndex;
  seStep_->setEnabled(custom);
  // Outside the custom entry, the step shows the preset's resolution from NtoGridResolution; under
  // custom, the user's value stays.
  if (!custom) seStep_->setValue(NtoGridResolution(cbGrid_->currentIndex(), 3));
}

void TfrEstimateNTOs::Fill(TCalculatedSpectr* spectrum, TDocument* document, TMoUnit* unit) {
  list_->clear();
  // Without a spectrum or document the list stays empty and the stored pointers are left as they
  // were; ShowFromSpectr clears them itself in that case.
  if (!spectrum || !document) return;
  FCalculatedSpectr = spectrum;
  FDocument = document;
  // unit may be null, in which case Calculate only closes the dialog.
  FMoUnit = unit;
  const int unitCode = document->SpectrEnergyUnit();
  TExcitedStates* states = spectrum->ExcitedStates();
  for (int i = 0; i < states->Count(); ++i) {
    const TExcitedState* s = states->Get(i);
    auto* item = new QTreeWidgetItem(list_);
    // Row i shows state i numbered from 1, with the spectrum's energy shift added, in the
    // document's spectrum unit. Calculate relies on row index equalling state index.
    item->setText(0, QString::fromStdString(NtoBatchStateLine(i + 1, s->Energy(), spectrum->EnergyShift(),
                                                              s->OscillForce, Utf16ToUtf8(s->Description), unitCode)));
    // Every line starts unticked and is user-checkable; the first column spans the row, so the
    // other header columns stay empty.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    item->setFirstColumnSpanned(true);
  }
}

int TfrEstimateNTOs::ShowFromSpectr(TCalculatedSpectr* spectrum, TDocument* document, TMoUnit* unit) {
  if (!spectrum || !document) {
    list_->clear();
    FCalculatedSpectr = nullptr;
    FDocument = nullptr;
    FMoUnit = nullptr;
  } else {
    Fill(spectrum, document, unit);
  }
  // RunDialog, when set, runs the dialog in place of exec(); either way the returned value is the
  // dialog's result.
  return RunDialog ? RunDialog(*this) : exec();
}

std::vector<std::string> TfrEstimateNTOs::Lines() const {
  std::vector<std::string> out;
  // The first column's text of each row, in list order.
  for (int i = 0; i < list_->topLevelItemCount(); ++i) out.push_back(list_->topLevelItem(i)->text(0).toStdString());
  return out;
}

void TfrEstimateNTOs::SelectAll(bool tick) {
  for (int i = 0; i < list_->topLevelItemCount(); ++i) Tick(i, tick);
}

void TfrEstimateNTOs::Tick(int line, bool tick) {
  // topLevelItem returns null for a line out of range, so such lines are ignored.
  if (QTreeWidgetItem* item = list_->topLevelItem(line)) item->setCheckState(0, tick ? Qt::Checked : Qt::Unchecked);
}

void TfrEstimateNTOs::Calculate() {
  // The results are reset first, so after an early return they describe an empty batch.
  LastGridsStarted = 0;
  LastOutOfMemory = false;
  LastCancelled = false;
  // Without spectrum, document or unit, the dialog closes with OK and nothing is computed.
  if (!FCalculatedSpectr || !FDocument || !FMoUnit) {
    accept();
    return;
  }
  // Converts the percent in the spin box to a fraction: 30 gives 0.3.
  const double threshold = seWeight_->value() / 100.0;
  std::vector<int> ticked;
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (list_->topLevelItem(i)->checkState(0) == Qt::Checked) ticked.push_back(i);
  const int kk = static_cast<int>(ticked.size());
  TExcitedStates* states = FCalculatedSpectr->ExcitedStates();
  TDocumentView& dv = *FDocument->Document3D().DocumentView;
  TDensityViews& cache = *dv.DensityViews;
  // Every pair is sampled in the same box at the same grid; without a basis or atoms nothing is
  // sampled, though the NTOs are still estimated.
  TNtoSurfaceRequest r;
  const bool canSample = FMoUnit->Basis() && !FMoUnit->Basis()->IsEmpty() &&
                         NtoPictureBox(*FMoUnit, dv.OptScene3D->OptScene3DSurface->MapSizeExpansion, r.Box);
  r.PointsPerAng = NtoGridResolution(cbGrid_->currentIndex(), seStep_->value());
  r.IsoValue = kNtoBatchIsoValue;
  // Memory is judged for a new grid plus the cache, unlike the single-pair NewGrid rule the page
  // uses.
  r.MemoryRule = TIsoMemoryRule::NewGridPlusCache;
  r.AvailableMemoryMB = AvailableMemoryMB;
  r.Sampling = Sampling;
  bool stop = false;
  QString failure;
  ShowProgress(kProgressDefaultText, true);
  {
    // The guard lives only for the batch, so the error boxes below appear after it has ended.
    TProgressGuard guard;
    try {
      for (int k = 0; k < kk && !stop; ++k) {
        const int index = ticked[k];
        // A ticked row past the spectrum's current state count is skipped.
        if (index >= states->Count()) continue;
        TExcitedState* state = states->Get(index);
        // index + 1 is the 1-based state number; a null result skips the state.
        TNTOs* ntos = NtoEnsureNTOs(*FMoUnit, *FCalculatedSpectr, *state, index + 1);
        if (!ntos) continue;
        const std::vector<int> pairs = NtoBatchPairs(*ntos->NTOPairs, threshold);
        const int m = static_cast<int>(pairs.size());
        for (int j = 0; j < m; ++j) {
          // The progress text is pair j + 1 of m for state k + 1 of kk; it is set even when
          // nothing can be sampled.
          SetProgressText(NtoBatchProgressText(j + 1, m, k + 1, kk));
          if (stop) break;
          if (!canSample) continue;
          const TNtoPairSurfaces got =
              NtoObtainPairSurfaces(cache, FDocument->WorkMo.get(), FMoUnit, *ntos->NTOPairs->Get(pairs[j]), r);
          // Grids started are summed over all pairs and states of the batch.
          LastGridsStarted += got.GridsStarted;
          if (got.OutOfMemory) {
            LastOutOfMemory = true;
            // Running out of memory or a cancel ends the whole batch: the inner loop breaks, and
            // the outer loop's condition reads stop.
            stop = true;
          }
          if (got.Cancelled) {
            LastCancelled = true;
            stop = true;
          }
          if (stop) break;
        }
      }
    } catch (const std::exception& e) {
      // An exception ends the batch; its message is shown once the progress guard is gone.
      failure = QString::fromStdString(e.what());
    }
  }
  // Running out of memory takes precedence over an exception message; a cancel shows nothing.
  if (LastOutOfMemory) {
    Dialogs().Error(this, QStringLiteral("Error"), QString::fromUtf8(kNtoOutOfMemory));
  } else if (!failure.isEmpty()) {
    Dialogs().Error(this, QStringLiteral("Error"), failure);
  }
  // The dialog closes with OK in every case, failures included.
  accept();
}

}  // namespace zt
