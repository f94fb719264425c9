// The excited-state lists and the details of the active state of the spectrum window, and choosing
// states with the lists, the arrow keys and the chart.
#include <algorithm>
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>

#include "app/spectrumwindow/spectrumdialogs.h"
#include "app/spectrumwindow/spectrumwindow.h"
#include "app/spectrumwindow/ntopage.h"
#include "app/spectrumwindow/statelist.h"
#include "core/codepage.h"
#include "orbitals/calculation.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/spectra.h"
#include "present/spectrumoptions.h"

namespace zt {

// Rebuilds both state lists, the "Advanced" FList and the "Simple" FListS, from the active
// calculated spectrum, one line per state in the document's energy unit. Loading is raised for the
// rebuild so that handlers that test it ignore the lists' changes. It is lowered before the
// details are refreshed, because UpdateExcitedStateDetails returns at once while Loading is set.
void TfrToolSpectr::FillExcitedStateList() {
  if (Loading) return;
  Loading = true;
  FList->clear();
  FListS->clear();
  TCalculatedSpectr* s = GetActiveCalculatedSpectr();
  if (s && Document) {
    QStringList lines;
    for (const std::string& l : ExcitedStateLines(*s, Document->SpectrEnergyUnit()))
      lines.push_back(QString::fromStdString(l));
    FList->addItems(lines);
    FListS->addItems(lines);
    // A non-null s already means FActiveMoUnit and its WorkExS exist. An index outside the rows,
    // such as -1 with no active state, leaves both lists without a current row.
    const int index = FActiveMoUnit->WorkExS()->ActiveExcitedStateIndex();
    if (index >= 0 && index < FList->count()) {
      FList->setCurrentRow(index);
      FListS->setCurrentRow(index);
    }
  }
  Loading = false;
  UpdateExcitedStateDetails();
}

// Returns while Loading, so a list rebuild refreshes the details once, at its end. With no
// document, no spectrum on the active unit or no active state, both memos are emptied, and the NTO
// page is refreshed either way.
void TfrToolSpectr::UpdateExcitedStateDetails() {
  if (Loading) return;
  TCalculatedSpectr* s = GetActiveCalculatedSpectr();
  TExcitedState* state = s ? s->ActiveExcitedState() : nullptr;
  if (Document && FActiveMoUnit && FActiveMoUnit->IsHaveSpectr() && state) {
    // The shape controls are reloaded for the spectrum whose state is shown here.
    LoadShapeControls();
    TMOsSet* set = FActiveMoUnit->MOsSet();
    // As the window always did: showing details makes the set forget its chosen basis, without
    // counting as a change of the document.
    if (set) set->ActiveBasisNum = -1;
    const TSpectrumDiagramOptions* o = SpectrumOptions();
    const std::vector<std::string> lines =
        ExcitedStateDetails(*state, set, o->ContributionView != 0, o->ReplaceMONumByName, AmplitudeFactor(*s));
    // The lines are joined with '\n' and no trailing newline, and the same text goes to the memos
    // of both pages.
    QString text;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) text += '\n';
      text += QString::fromStdString(lines[i]);
    }
    FMemo->setPlainText(text);
    FMemoS->setPlainText(text);
  } else {
    FMemo->clear();
    FMemoS->clear();
  }
  if (FNtoPage) FNtoPage->UpdateNTOs();
}

void TfrToolSpectr::ShowSymmetryStatus() {
  TExcitedState* state = GetActiveExcitedState();
  // Without an active state (another document, no spectrum) no symmetry is left standing.
  if (!state) {
    FStatus[1]->clear();
    return;
  }
  // The text is written before the width is measured, because the panel's width follows this text.
  FStatus[1]->setText(QString::fromStdString("Symmetry = " + state->SpinSymm() + " - " + state->Symm()));
  // The panel keeps its 150 pixels unless the symmetry needs more; the work message beside it,
  // which stretches, gives the room.
  const int frame = FStatus[1]->width() - FStatus[1]->contentsRect().width();
  // For example, with a text of 180 px, a frame of 2 px and an 'x' of 7 px the panel becomes
  // max(150, 189) = 189 px wide; a 100 px text leaves it at 150.
  FStatus[1]->setFixedWidth(std::max(150, FStatus[1]->fontMetrics().horizontalAdvance(FStatus[1]->text()) + frame +
                                             FStatus[1]->fontMetrics().horizontalAdvance(QLatin1Char('x'))));
}

// The index is a row of the lists. The spectrum takes it only when it lies within its peaks, and
// the lists are reselected under Loading. The state is set first so that the chart repaint, the
// details and the scroll to the state all see the new one. An index of -1 changes no state but
// still repaints.
void TfrToolSpectr::ChooseState(int index) {
  if (Loading) return;
  TCalculatedSpectr* s = GetActiveCalculatedSpectr();
  if (s && index >= 0 && index < s->CountPeaks()) s->SetActiveExcitedStateIndex(index);
  Loading = true;
  if (index >= 0 && index < FList->count()) FList->setCurrentRow(index);
  if (index >= 0 && index < FListS->count()) FListS->setCurrentRow(index);
  Loading = false;
  if (Document) Document->Win().RepaintChart(*Document);
  UpdateExcitedStateDetails();
  FViewport->ScrollToExcitedState(GetActiveExcitedState());
  InvalidateChart();
}

void TfrToolSpectr::ListClicked(QListWidget* list) {
  if (Loading) return;
  // Both lists reach ChooseState through the clicked list's current row.
  ChooseState(list->currentRow());
}

void TfrToolSpectr::ListContextMenu(const QPoint& pos) {
  // Without a document or a current row no menu opens. A right-click on an item chooses that state
  // first; on empty space the menu opens for the row already current.
  if (!Document || Loading || FList->currentRow() < 0) return;
  if (QListWidgetItem* item = FList->itemAt(pos)) {
    FList->setCurrentItem(item);
    ChooseState(FList->row(item));
  }
  FStateMenu->popup(FList->viewport()->mapToGlobal(pos));
}

void TfrToolSpectr::ToggleContributionView() {
  if (!Document || !GetActiveExcitedState()) return;
  // Not recorded for undo.
  TSpectrumDiagramOptions* o = SpectrumOptions();
  // The View menu check and the details follow the new value; UpdateActions also re-checks the
  // action from the options every 250 ms.
  o->ContributionView = o->ContributionView ? 0 : 1;
  FActContribution->setChecked(o->ContributionView != 0);
  UpdateExcitedStateDetails();
}

void TfrToolSpectr::ToggleReplaceMONumByName() {
  if (!Document || !GetActiveExcitedState()) return;
  TSpectrumDiagramOptions* o = SpectrumOptions();
  o->ReplaceMONumByName = !o->ReplaceMONumByName;
  FActReplaceNames->setChecked(o->ReplaceMONumByName);
  UpdateExcitedStateDetails();
}

void TfrToolSpectr::SetExcitedStateTitle() {
  TCalculatedSpectr* s = GetActiveCalculatedSpectr();
  TExcitedState* state = s ? s->ActiveExcitedState() : nullptr;
  if (!state) return;
  TfrToolSpectrTitle& d = TitleDialog();
  // The dialog shows the state's UTF-16 description and a total energy built from the spectrum's
  // reference energy and the state's energy.
  d.eTitle()->setText(QString::fromStdU16String(state->Description));
  d.eTotalEnergy()->setText(QString::fromStdString(TotalEnergyText(s->RefEnergy, state->Energy())));
  if (RunDialog(d) != QDialog::Accepted) return;
  // Not recorded for undo.
  state->Description = d.eTitle()->text().toStdU16String();
  // The lists are rebuilt so that the new title shows in their title column.
  FillExcitedStateList();
}

void TfrToolSpectr::ArrowKey(int key) {
  TCalculatedSpectr* s = GetActiveCalculatedSpectr();
  if (!s) return;
  StateKey k = StateKey::Left;
  // Keys other than the four arrows return without touching anything; k is set for every arrow
  // case.
  switch (key) {
    case Qt::Key_Left: k = StateKey::Left; break;
    case Qt::Key_Right: k = StateKey::Right; break;
    case Qt::Key_Up: k = StateKey::Up; break;
    case Qt::Key_Down: k = StateKey::Down; break;
    default: return;
  }
  // StateForKey gets the current state, the key and the viewport's inversion. When it finds no
  // state, the active one stays, but the window is still resynchronised.
  if (TExcitedState* next = StateForKey(*s, s->ActiveExcitedState(), k, FViewport->Inverted()))
    s->SetActiveExcitedState(next);
  SyncActiveSpectrum(false);
}

void TfrToolSpectr::ChooseNearestState(int x) {
  // The pixel x becomes an energy on the chart's axis. PickStatesAtEnergy may replace active with
  // another of the listed calculations, and only then is the window's active unit switched.
  const double e = FViewport->ScreenXToEnergy(x);
  TMoUnit* active = FActiveMoUnit;
  PickStatesAtEnergy(FAvailableMoUnits, active, e);
  if (active != FActiveMoUnit) SetActiveMoUnit(active);
  SyncActiveSpectrum(false);
}

}  // namespace zt
