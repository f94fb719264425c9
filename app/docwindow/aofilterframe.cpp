/*
 * Builds a two-row form of labelled line edits whose texts feed a host-supplied TAOFilter. A text
 * change in either edit runs eAtomsFilterChange, which stores both texts in the filter, and then
 * emits filterChanged, so listeners always see the stored texts. UpdateFromGroupElement rewrites
 * only the labels and tool tips for a grouping number; it leaves the edit texts and the filter
 * alone.
 */
#include "app/docwindow/aofilterframe.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "orbitals/aofilter.h"

namespace zt {

namespace {

// Serves as the first edit's hint at construction and for groupings 0 to 3; grouping 4 replaces
// it.
const QString kAtomsHint = QStringLiteral(
    "filter by atoms, e.g. type 'C N' to filter out only carbon and nitrogen atoms;\n"
    "or '1 4 2' to filter out only atoms with numbers 1,4,2");
// Becomes the second edit's hint for groupings 3 and 4.
const QString kNotUsedHint = QStringLiteral("Is not used here");

}  // namespace

TfrmAOFilter::TfrmAOFilter(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmfltr1"));
  FParam1 = new QLabel(QStringLiteral("Atom:"), this);
  FParam1->setObjectName(QStringLiteral("lbParam1"));
  FParam2 = new QLabel(QStringLiteral("AO:"), this);
  FParam2->setObjectName(QStringLiteral("lbParam2"));
  FAtoms = new QLineEdit(this);
  FAtoms->setObjectName(QStringLiteral("eAtomsFilter"));
  FAOs = new QLineEdit(this);
  FAOs->setObjectName(QStringLiteral("eAOsFilter"));
  // A buddy label moves keyboard focus to its edit when its shortcut is used.
  FParam1->setBuddy(FAtoms);
  FParam2->setBuddy(FAOs);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(FParam1, 0, 0);
  grid->addWidget(FAtoms, 0, 1);
  grid->addWidget(FParam2, 1, 0);
  grid->addWidget(FAOs, 1, 1);
  // Only the edit column stretches, so the labels keep their natural width.
  grid->setColumnStretch(1, 1);

  // The hints of the AO grouping; the labels keep their short first form until a grouping is set.
  FAtoms->setToolTip(kAtomsHint);
  FAOs->setToolTip(
      QStringLiteral("filter by Atomic Orbitals (AOs), e.g. type 's p' to filter out only s and p-AOs"));

  // Both edits share this handler. The filter is updated before the signal, so a slot reading
  // AOFilter gets the new texts.
  auto changed = [this] {
    eAtomsFilterChange();
    emit filterChanged();
  };
  connect(FAtoms, &QLineEdit::textChanged, this, changed);
  connect(FAOs, &QLineEdit::textChanged, this, changed);
}

void TfrmAOFilter::eAtomsFilterChange() {
  // Both texts are passed on each change, even though only one edit changed. Without a filter
  // nothing is stored, but the handler still emits filterChanged.
  if (AOFilter) AOFilter->SetFilterOptions(FAtoms->text().toStdString(), FAOs->text().toStdString());
}

void TfrmAOFilter::UpdateFromGroupElement(int grouping) {
  // These defaults apply to every grouping not overridden below. Grouping 3 leaves the second
  // label empty.
  QString p1 = QStringLiteral("Atoms:"), p2, h1 = kAtomsHint, h2;
  switch (grouping) {
    case 0:
      p2 = QStringLiteral("AOs:");
      h2 = QStringLiteral("filter by Atomic Orbitals (AOs), e.g. type 's p' to filter out only s and p-AOs");
      break;
    case 1:
      p2 = QStringLiteral("Shells:");
      h2 = QStringLiteral(
          "filter by atomic orbitals Shells, e.g. type 's1 p1' to filter out only s1 and p1 - shells");
      break;
    case 2:
      p2 = QStringLiteral("L:");
      h2 = QStringLiteral(
          "filter by \"Spherical harmonics\" (L), e.g. type 's p' to filter out only orbitals with L=0 (s) or "
          "L=1 (p)");
      break;
    case 3:
      h2 = kNotUsedHint;
      break;
    case 4:
      p1 = QStringLiteral("Fragments:");
      h1 = QStringLiteral(
          "filter by fragments name, e.g. type 'frag1 frag3' to filter out only molecular fragments\n"
          " with names frag1 or frag2");
      h2 = kNotUsedHint;
      break;
    // Returning before the setters keeps the current labels and hints for an unknown grouping.
    default:
      return;
  }
  FParam1->setText(p1);
  FParam2->setText(p2);
  FAtoms->setToolTip(h1);
  FAOs->setToolTip(h2);
}

}  // namespace zt
