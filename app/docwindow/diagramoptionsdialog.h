// "Options": the presentation options of one document's MO diagram (caption, size, margins,
// title and foot, level colours, appearance, width and degeneracy threshold, distance between
// calculations, panel colours, the energy axis).
//
// Entry point (the context menu's "Edit chart options", the main window's options command, a
// double click on the axis strip with page kOptionsPagePanel):
//   void ShowDiagramOptionsDialog(TfrChild* child, int page, QWidget* parent);
// runs the dialog modally on the document of `child` (nothing happens for nullptr); `page` is a
// TOptionsPage, kOptionsPageLast keeping the page last used.
//
// The dialog edits the document's own options object and keeps a copy: with "Preview" ticked
// every change shows at once; "Apply" makes the current state the one to return to; closing any
// way but "OK" puts the copy back as the document's options and applies it.
#pragma once

#include <QDialog>
#include <QDoubleSpinBox>
#include <QFont>
#include <QPointer>
#include <QSpinBox>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace zt {

class ColorButton;
class TDocumentOptions;
class TfrChild;

enum TOptionsPage : int { kOptionsPageLast = -1, kOptionsPageGeneral = 0, kOptionsPageMOs = 1, kOptionsPagePanel = 2 };

void ShowDiagramOptionsDialog(TfrChild* child, int page, QWidget* parent);

// Picks a font, starting from `initial`; false when the user cancels.
class IFontChooser {
 public:
  virtual ~IFontChooser() = default;
  virtual bool ChooseFont(const QFont& initial, QWidget* parent, QFont& chosen) = 0;
};

// QFontDialog::getFont.
class TQtFontChooser : public IFontChooser {
 public:
  bool ChooseFont(const QFont& initial, QWidget* parent, QFont& chosen) override;
};

// The program-wide font chooser of option dialogs (not owned; nullptr: the font dialog).
// Returns the one installed before.
IFontChooser* SetFontChooser(IFontChooser* chooser);
IFontChooser& FontChooser();

// Integer and real spin boxes that show whatever value the program gives them (a stored value
// beyond the limits is shown as it is) and crop what the user typed to their limits when editing
// ends; the arrows never step beyond the limits.
class TCropSpinBox : public QSpinBox {
  Q_OBJECT
 public:
  TCropSpinBox(int lo, int hi, int step, QWidget* parent = nullptr);
  int Lo() const { return lo_; }
  int Hi() const { return hi_; }
  void stepBy(int steps) override;
  // Crops the value to the limits (editing finished).
  void Crop();

 protected:
  StepEnabled stepEnabled() const override;

 private:
  int lo_, hi_;
};

class TCropDoubleSpinBox : public QDoubleSpinBox {
  Q_OBJECT
 public:
  TCropDoubleSpinBox(double lo, double hi, double step, int decimals, QWidget* parent = nullptr);
  void stepBy(int steps) override;
  void Crop();

 protected:
  StepEnabled stepEnabled() const override;

 private:
  double lo_, hi_;
};

class TfrMoChartOptions : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 20;

  explicit TfrMoChartOptions(QWidget* parent = nullptr);
  ~TfrMoChartOptions() override;

  // Opening without running modally: remembers the window, copies its options, fills the
  // controls, disables "Apply" and puts the focus on "OK" once shown.  False without a document.
  bool Prepare(TfrChild* child);
  // Prepare, then runs modally; the result of the dialog.
  int Show(TfrChild* child);
  // Fills every control from DocOpt (Preview is off meanwhile).
  void UpdateControls();

  void ApplyClick();
  void OkClick();
  void CancelClick();
  // The page shown next time the dialog opens with kOptionsPageLast.
  static int LastPage();

  void done(int result) override;

  // ---- state
  TDocumentOptions* DocOpt = nullptr;            // the document's own object
  std::unique_ptr<TDocumentOptions> OldDocOpt;  // the state to return to
  QPointer<TfrChild> ParentForm;
  bool UpdatingControls = false;

  // ---- controls
  QTabWidget* Pages = nullptr;
  // General
  QLineEdit* eCaption = nullptr;
  TCropSpinBox* seHeight = nullptr;
  TCropSpinBox* seWidth = nullptr;
  TCropSpinBox* seMarginTop = nullptr;
  TCropSpinBox* seMarginLeft = nullptr;
  TCropSpinBox* seMarginBottom = nullptr;
  TCropSpinBox* seMarginRight = nullptr;
  QCheckBox* cbShowTitle = nullptr;
  QCheckBox* cbShowFoot = nullptr;
  QGroupBox* gbZoom = nullptr;  // not shown
  QCheckBox* cbZoomAnimate = nullptr;
  TCropSpinBox* seZoomSteps = nullptr;
  // MOs
  ColorButton* cbOccColor = nullptr;
  ColorButton* cbVirtColor = nullptr;
  QGroupBox* rgAppearence = nullptr;
  QRadioButton* rbConstantSize = nullptr;
  QRadioButton* rbDynamicSize = nullptr;
  QCheckBox* cbUseAccuracy = nullptr;
  TCropDoubleSpinBox* seAccuracy = nullptr;
  TCropSpinBox* seLevelWidth = nullptr;
  // Panel
  TCropSpinBox* seDistance = nullptr;
  QRadioButton* rbPlain = nullptr;
  QRadioButton* rbGradient = nullptr;
  ColorButton* cbClearColor = nullptr;
  ColorButton* cbGradientStart = nullptr;
  ColorButton* cbGradientEnd = nullptr;
  QCheckBox* cbUseBorder = nullptr;  // not shown
  QLineEdit* eAxisTitle = nullptr;
  QPushButton* btnTitleFont = nullptr;
  QComboBox* cbAngle = nullptr;
  QPushButton* btnLabelsFont = nullptr;
  TCropSpinBox* seAxisWidth = nullptr;
  ColorButton* cbAxisColor = nullptr;
  TCropSpinBox* seTickLength = nullptr;
  TCropSpinBox* seTickWidth = nullptr;
  ColorButton* cbTickColor = nullptr;
  TCropSpinBox* seMinorTickLength = nullptr;
  TCropSpinBox* seMinorTickWidth = nullptr;
  ColorButton* cbMinorTickColor = nullptr;
  // all pages
  QCheckBox* cbPreview = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* ApplyBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildGeneralPage(QWidget* page);
  void BuildMOsPage(QWidget* page);
  void BuildPanelPage(QWidget* page);
  // Change handlers: each writes its whole group, then previews and enables "Apply".
  void GeneralChanged();
  void TitleFootChanged();
  void MOsChanged();
  void PanelChanged();
  void AxisChanged();
  void PreviewChanged(bool on);
  void ChooseTitleFont();
  void ChooseLabelsFont();
  void Changed();
  // DocOpt is still the options of a living window.
  bool Live() const;
  void ApplyToDiagram();
  void RestoreOld();
};

}  // namespace zt
