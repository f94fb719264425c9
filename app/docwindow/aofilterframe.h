// The atom and AO filter frame of the MO-composition windows: two edits (atoms or fragments, and
// AOs, shells or angular momenta) with their labels and hints, and the filter they feed.
//
// The host window owns the TAOFilter, creates it before it needs the frame's filtering and hands
// it over in AOFilter; the frame never frees it.  Each edit change stores both texts in the filter
// (eAtomsFilterChange) and then emits filterChanged, which the host binds to its own refresh.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace zt {

class TAOFilter;

class TfrmAOFilter : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmAOFilter(QWidget* parent = nullptr);

  // The filter the edits feed (the host's; not owned).
  TAOFilter* AOFilter = nullptr;

  // Stores the two texts in AOFilter (nothing without one).
  void eAtomsFilterChange();
  // Labels and hints for a grouping: 0 AOs, 1 shells, 2 angular momenta, 3 atoms, 4 fragments;
  // other values change nothing.
  void UpdateFromGroupElement(int grouping);

  QLineEdit* eAtomsFilter() const { return FAtoms; }
  QLineEdit* eAOsFilter() const { return FAOs; }
  QLabel* lbParam1() const { return FParam1; }
  QLabel* lbParam2() const { return FParam2; }

 signals:
  // Either edit changed; the filter already holds the new texts.
  void filterChanged();

 private:
  QLineEdit* FAtoms = nullptr;
  QLineEdit* FAOs = nullptr;
  QLabel* FParam1 = nullptr;
  QLabel* FParam2 = nullptr;
};

}  // namespace zt
