// The dialogs of the spectrum window: the wizard that turns pasted text into an experimental
// spectrum, the options of a calculated spectrum, the draw options of an experimental spectrum,
// the options of the spectrum chart, the energy range and the title of an excited state.
//
// The option dialogs write into the spectra and the document's options on every change of a
// control (no undo) and make the spectrum window refresh; the wizard, the energy range and the
// title dialog only return what was entered.  Each is created once and shown modally by the
// window, which runs it through its dialog runner (tests answer them there).
#pragma once

#include <QDialog>
#include <QWizard>

#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace zt {

class ColorButton;
class TCalculatedSpectr;
class TDocument;
class TExperimentalSpectr;
class TLineTyp;
class TfrToolSpectr;
struct TFont;

// A line-style list: four entries drawn as black lines in the dash patterns of the styles.
QComboBox* NewLineStyleCombo(QWidget* parent);

// ---- "Add experimental spectrum" ---------------------------------------------------------------
class TfrAddExperimentalSpectrum : public QWizard {
  Q_OBJECT
 public:
  explicit TfrAddExperimentalSpectrum(QWidget* parent = nullptr);
  ~TfrAddExperimentalSpectrum() override;

  // The first page, an empty edit, no spectrum (called before each showing).
  void Restart();
  // "&Next >" on the data page: parses the text into a new spectrum and fills the grid.
  void ParsePoints();
  // The spectrum built (owned by the wizard until the caller takes it after "&Finish").
  std::unique_ptr<TExperimentalSpectr> ExperimentalSpectr;

  QPlainTextEdit* mExpPoints() const { return FText; }
  QComboBox* InputUnits() const { return FUnits; }
  QTableWidget* Grid() const { return FGrid; }
  int Unit() const;

 protected:
  void initializePage(int id) override;
  void done(int result) override;

 private:
  QPlainTextEdit* FText = nullptr;
  QComboBox* FUnits = nullptr;
  QTableWidget* FGrid = nullptr;
};

// ---- "Calculated spectrum options" -------------------------------------------------------------
class TfrSetLineTyp : public QDialog {
  Q_OBJECT
 public:
  explicit TfrSetLineTyp(QWidget* parent = nullptr);
  // Fills the controls (the flag `isWithInnerColor` is accepted and not used).
  void Setup(TfrToolSpectr* parentObj, TLineTyp* lineVertical, TLineTyp* lineContour, bool isWithInnerColor,
             TCalculatedSpectr* spectrum);
  // Writes every field from the controls and refreshes the window.
  void WriteBack();

  ColorButton* Color() const { return FColor; }
  QDoubleSpinBox* VerticalsWidth() const { return FVertWidth; }
  QComboBox* LineStyle() const { return FStyle; }
  QDoubleSpinBox* LineWidth() const { return FLineWidth; }
  QLineEdit* EnergyShift() const { return FShift; }
  QPlainTextEdit* Description() const { return FDescription; }
  QSpinBox* ShapeShift() const { return FShapeShift; }
  QLineEdit* RefEnergy() const { return FRefEnergy; }
  QLineEdit* Name() const { return FName; }

 private:
  TfrToolSpectr* FParentObj = nullptr;
  TLineTyp* FLineVertacal = nullptr;
  TLineTyp* FLineContour = nullptr;
  TCalculatedSpectr* FCalculatedSpectr = nullptr;
  bool Loading = false;
  ColorButton* FColor = nullptr;
  QDoubleSpinBox* FVertWidth = nullptr;
  QComboBox* FStyle = nullptr;
  QDoubleSpinBox* FLineWidth = nullptr;
  QWidget* FGeneral = nullptr;
  QLineEdit* FShift = nullptr;
  QPlainTextEdit* FDescription = nullptr;
  QSpinBox* FShapeShift = nullptr;
  QLineEdit* FRefEnergy = nullptr;
  QLineEdit* FName = nullptr;
};

// ---- "Experimental spectrum draw options" ------------------------------------------------------
class TfrExperimentalSpectrumDrawOptions : public QDialog {
  Q_OBJECT
 public:
  explicit TfrExperimentalSpectrumDrawOptions(QWidget* parent = nullptr);
  void Setup(TfrToolSpectr* parentObj, TExperimentalSpectr* spectrum, double defValue);
  void WriteBack();

  ColorButton* Color() const { return FColor; }
  QDoubleSpinBox* LineWidth() const { return FWidth; }
  QComboBox* LineStyle() const { return FStyle; }
  QCheckBox* Smooth() const { return FSmooth; }
  QCheckBox* AutoScale() const { return FAuto; }
  QDoubleSpinBox* Scale() const { return FScale; }

 private:
  TfrToolSpectr* FParentObj = nullptr;
  TExperimentalSpectr* FExperimentalSpectr = nullptr;
  double FDefValue = 1;
  bool Loading = false;
  ColorButton* FColor = nullptr;
  QDoubleSpinBox* FWidth = nullptr;
  QComboBox* FStyle = nullptr;
  QCheckBox* FSmooth = nullptr;
  QCheckBox* FAuto = nullptr;
  QDoubleSpinBox* FScale = nullptr;
};

// ---- "Spectrum chart options" ------------------------------------------------------------------
class TfrSpectrumChartOptions : public QDialog {
  Q_OBJECT
 public:
  enum Page { tbGeneral = 0, tbColor = 1, tbAxis = 2, tbEnergyAxis = 3 };
  explicit TfrSpectrumChartOptions(QWidget* parent = nullptr);
  // Fills the controls from the document's options (nothing without a document); `page` < 0
  // keeps the current page.
  bool Setup(TfrToolSpectr* window, TDocument* document, int page);
  void WriteBack();
  TDocument* Document() const { return FDocument; }

  QTabWidget* Pages() const { return FPages; }
  QCheckBox* CustomIncrement(int unit) const { return FCustom[unit]; }
  QDoubleSpinBox* Increment(int unit) const { return FIncrement[unit]; }
  QCheckBox* InvertAxis() const { return FInvert; }
  QCheckBox* LabelsAntioverlap() const { return FAntioverlap; }
  QCheckBox* AutoSizeBox() const { return FAutoSize; }
  QSpinBox* ChartHeight() const { return FHeight; }
  QSpinBox* ChartWidth() const { return FWidth; }
  QSpinBox* FreeSpace() const { return FFreeSpace; }
  QCheckBox* ShowLegend() const { return FLegend; }
  QLineEdit* BottomTitle() const { return FBottomTitle; }
  QLineEdit* LeftTitle() const { return FLeftTitle; }

 protected:
  void done(int result) override;

 private:
  void ChooseFont(TFont& font, QLineEdit* titleEdit);
  void UpdateEnabled();

  TfrToolSpectr* FWindow = nullptr;
  TDocument* FDocument = nullptr;
  bool Loading = false;
  QTabWidget* FPages = nullptr;
  QSpinBox* FFreeSpace = nullptr;
  QSpinBox* FHeight = nullptr;
  QSpinBox* FWidth = nullptr;
  QCheckBox* FAutoSize = nullptr;
  QDoubleSpinBox* FMargin[4] = {nullptr, nullptr, nullptr, nullptr};  // up, left, bottom, right
  QCheckBox* FShowTitle = nullptr;
  QCheckBox* FShowFoot = nullptr;
  QCheckBox* FContinue = nullptr;
  QCheckBox* FVGrid = nullptr;
  QCheckBox* FLegend = nullptr;
  QCheckBox* FHGrid = nullptr;
  QComboBox* FPanelKind = nullptr;
  ColorButton* FClearColor = nullptr;
  ColorButton* FStartColor = nullptr;
  ColorButton* FEndColor = nullptr;
  QLineEdit* FLeftTitle = nullptr;
  QLineEdit* FBottomTitle = nullptr;
  QCheckBox* FInvert = nullptr;
  QCheckBox* FCustom[4] = {nullptr, nullptr, nullptr, nullptr};
  QDoubleSpinBox* FIncrement[4] = {nullptr, nullptr, nullptr, nullptr};
  QCheckBox* FAntioverlap = nullptr;
};

// ---- "Set energy range" ------------------------------------------------------------------------
class TfrToolSpectrSetEnergyRange : public QDialog {
  Q_OBJECT
 public:
  explicit TfrToolSpectrSetEnergyRange(QWidget* parent = nullptr);
  void Setup(double curMin, double curMax, double absMin, double absMax, bool inverted);
  // "OK": checks the order; true (and the dialog accepted) when the range is taken.
  bool TryAccept();

  double FCurMin = 0, FCurMax = 0, FAbsMin = 0, FAbsMax = 0;
  bool Inverted = false;
  QDoubleSpinBox* MinEdit() const { return FMin; }
  QDoubleSpinBox* MaxEdit() const { return FMax; }

 private:
  QDoubleSpinBox* FMin = nullptr;
  QDoubleSpinBox* FMax = nullptr;
};

// ---- "Set excited state title" -----------------------------------------------------------------
class TfrToolSpectrTitle : public QDialog {
  Q_OBJECT
 public:
  explicit TfrToolSpectrTitle(QWidget* parent = nullptr);
  QLineEdit* eTitle() const { return FTitle; }
  QLineEdit* eTotalEnergy() const { return FTotal; }
  // The character map of the Greek block (U+0370 to U+03FF).
  QListWidget* CharMap() const { return FMap; }
  // A double click on the map: the character is appended to the title.
  void AppendCharacter(int row);

 private:
  QLineEdit* FTitle = nullptr;
  QLineEdit* FTotal = nullptr;
  QListWidget* FMap = nullptr;
};

}  // namespace zt
