// "Select energy range": typed limits of the visible energy window of a document window.
//
// Entry point (the context menu's and the main window's "Set energy range"):
//   void ShowEnergyRangeDialog(TfrChild* child, QWidget* parent);
// runs the dialog modally on `child` (nullptr: no document window is active; OK then does
// nothing at all).
//
// The limits are checked in this order: both parse ("." as decimal separator), min < max, min
// not more than 1 eV below and max not more than 1 eV above the whole-diagram window; each
// failure is an error box captioned "Error" and puts the focus back on the field.  Accepted
// limits become the window in one undoable step and the document applies its options.
#pragma once

#include <QDialog>
#include <QPointer>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace zt {

class TfrChild;
class TMoUnit;

void ShowEnergyRangeDialog(TfrChild* child, QWidget* parent);

class TfrOrbitalsCount : public QDialog {
  Q_OBJECT

 public:
  // Room a window manager takes from the caption bar beside the caption: icon, three buttons,
  // padding.
  static constexpr int kCaptionExtras = 130;
  explicit TfrOrbitalsCount(QWidget* parent = nullptr);
  ~TfrOrbitalsCount() override;

  // The document window the dialog acts on (not owned; nullptr: none is active).
  void SetChild(TfrChild* child) { FChild = child; }
  TfrChild* Child() const { return FChild.data(); }

  // What showing the dialog does: enables the energy fields by the check box, refills the list
  // of calculations, picks the active one, fills the fields, disables "Apply".
  void Prepare();
  // Fills the counts of `unit` and the current limits of the window's energy axis.
  void SetValues(TMoUnit* unit);
  // Checks the typed limits and, when they are good, applies them; false when refused (a message
  // has been shown) or when there is no document window.
  bool AcceptValues();

  void ApplyClick();
  void OkClick();

  // Limits as the fields show them: fixed point, 7 significant digits, 2 decimals.
  static std::string EnergyText(double value);
  // The allowed interval [a, b] of the document shown by the window.
  static void AllowedRange(const TfrChild& child, double& a, double& b);

  QLineEdit* eMinEnergy = nullptr;
  QLineEdit* eMaxEnergy = nullptr;
  QLineEdit* eCountOfOccMO = nullptr;
  QLineEdit* eCountOfVitrMO = nullptr;
  QComboBox* cbListOfMoUnits = nullptr;
  QCheckBox* cbUseCustomEnLev = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* ApplyBtn = nullptr;
  QGroupBox* GroupBox1 = nullptr;

  TMoUnit* MoUnit = nullptr;
  bool FullStyle = false;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool Accept();
  void OnUnitChosen(int index);

  QPointer<TfrChild> FChild;
  std::vector<TMoUnit*> FUnits;  // the calculations of the list, in its order
};

}  // namespace zt
