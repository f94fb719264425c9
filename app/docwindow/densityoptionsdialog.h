// "Density drawing options": edits the document's density plot options live (line profiles on
// page "OneD", plane maps on "TwoD") and the 3D view's display options on "ThreeD".  Every change
// is written at once, marks the document changed and redraws the density window; "OK" only
// closes.
#pragma once

#include <QDialog>

#include <QFont>

#include <functional>
#include <optional>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace zt {

class ColorButton;
class TAxisOptions;
struct TFont;
class TDensityPanelOptions;
class TDocument;

class TfrToolDensityOptions : public QDialog {
  Q_OBJECT

 public:
  // The ThreeD page: a widget showing the document's 3D options that calls `changed` after each
  // edit.  The program installs the 3D options frame here; without it the page says where those
  // options live.
  using TThreeDPageFactory = std::function<QWidget*(QWidget* parent, TDocument* document, std::function<void()> changed)>;
  static void SetThreeDPageFactory(TThreeDPageFactory factory);

  // The font dialog (scalable fonts, with effects): the chosen font, or nothing when cancelled.
  // Tests install their own.
  using TFontChooser = std::function<std::optional<QFont>(QWidget* parent, const QFont& initial)>;
  static void SetFontChooser(TFontChooser chooser);

  explicit TfrToolDensityOptions(QWidget* parent = nullptr);
  ~TfrToolDensityOptions() override;

  // 0 at once without a document; otherwise fills the controls and runs modally.
  int Show(TDocument* document);
  // The same without the modal loop (tests).
  bool Open(TDocument* document);

  // Re-applies the options to the density window (its ApplyDocumentOptions and a repaint).
  std::function<void()> OnApply;
  // The page changed: the density window shows output tab `page + 1` and runs its tab handling.
  std::function<void(int outputTab)> OnPageChanged;

  // 0 OneD, 1 TwoD, 2 ThreeD.
  void SelectPage(int page);
  QTabWidget* Pages() const { return pages_; }

  struct AxisControls {
    QCheckBox* Visible = nullptr;
    QLineEdit* Title = nullptr;
    ColorButton* Color = nullptr;
    QPushButton* TitleFont = nullptr;   // "Font..."
    QPushButton* LabelsFont = nullptr;  // "Labels Font..."
  };
  struct PanelControls {
    QRadioButton* Clear = nullptr;
    QRadioButton* Gradient = nullptr;
    ColorButton* ClearColor = nullptr;
    ColorButton* StartColor = nullptr;
    ColorButton* EndColor = nullptr;
    QCheckBox* ShowHGrid = nullptr;
    QCheckBox* ShowVGrid = nullptr;
  };
  AxisControls LeftOneD, BottomOneD, LeftTwoD, BottomTwoD;
  PanelControls PanelOneD, PanelTwoD;
  ColorButton* cbLineColor = nullptr;
  // TwoD "General"
  QCheckBox* cbShowValuesTwoD = nullptr;
  QSlider* tbMarksDensity = nullptr;
  QCheckBox* cbNegativeDotted = nullptr;
  // "Range colors"
  ColorButton* cbStartColor = nullptr;
  ColorButton* cbMiddleColor = nullptr;
  ColorButton* cbEndColor = nullptr;
  QCheckBox* cbIncludeUpperColor = nullptr;
  ColorButton* cbUpperColor = nullptr;
  // "Atoms and Bonds style"
  QCheckBox* cbShowBonds = nullptr;
  QCheckBox* cbShowSphere = nullptr;
  ColorButton* cbAtomsColor = nullptr;
  QCheckBox* cbIndividualColors = nullptr;
  QSlider* tbAtomsRadius = nullptr;
  QCheckBox* cbShowSphereNumbers = nullptr;
  QCheckBox* cbShowSphereSymbols = nullptr;
  QCheckBox* cbEmptyRadius = nullptr;
  QDoubleSpinBox* seEmptyRadius = nullptr;
  QCheckBox* cbShowBehindAtoms = nullptr;  // hidden; follows the window's "Behind atoms (slow!)"
  // "Legend"
  QCheckBox* cbLegendVisible = nullptr;
  QSpinBox* seDigits = nullptr;
  QPushButton* Button8 = nullptr;  // atoms' font
  QPushButton* Button9 = nullptr;  // isovalues' font

  // The page handlers (run by every control of the page).
  void OneDChanged();
  void TwoDChanged();
  void done(int result) override;

 private:
  void Fill();
  void Apply();
  void FollowChecks();
  // Runs the font dialog on `font`; on OK the font (size kept within 4 to 22) is stored and the
  // page handler runs.
  void EditFont(TFont& font, QLineEdit* titleField, bool twoD);

  TDocument* document_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QWidget* threeDHolder_ = nullptr;
  QWidget* threeDPage_ = nullptr;
  bool loading_ = false;
};

}  // namespace zt
