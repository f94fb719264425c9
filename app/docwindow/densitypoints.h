// The points table of the density window ("0D [Points]") with its commands, the quick point, and
// the line profile ("1D [Line]") that the window's Go runs through its `Evaluate` hook.  The
// window makes one of these for itself; tests reach it through TfrToolDensity::Points().
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QPointF>

#include "app/analysis/densitywindow_rules.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QTableWidget;

namespace zt {

class TDensJob;
class TMoUnit;
class TProfileTextWriter;

// The controls of the density window that the points part reads, fills or builds on (the window
// owns them all).
struct TDensityPointsControls {
  QWidget* Window = nullptr;  // parent of the part's messages and dialogs
  QTabWidget* pcOutput = nullptr;
  QTableWidget* pointsTable = nullptr;
  QComboBox* cbXYZUnits = nullptr;
  QComboBox* cbOrbitals = nullptr;
  QComboBox* cbOrb = nullptr;
  QLineEdit* eElem[3][3] = {};  // origin, A, B x y z
  QLineEdit* ePoint[3] = {};
  QLineEdit* ePointValue = nullptr;
  QCheckBox* cbMinValueCut = nullptr;
  QCheckBox* cbMaxValueCut = nullptr;
  QLineEdit* eMinValueCut = nullptr;
  QLineEdit* eMaxValueCut = nullptr;
  QCheckBox* cbCustomSteps = nullptr;
  QDoubleSpinBox* seSteps = nullptr;
  QDoubleSpinBox* seAdditionalSpace = nullptr;
  QPlainTextEdit* mJobInfo = nullptr;
  QLabel* statusPoint = nullptr;
  QLabel* statusFile = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
};

// What the points part needs of the density window besides its controls.
class IDensityPointsHost {
 public:
  virtual ~IDensityPointsHost() = default;
  virtual const TDensityPointsControls& PointsControls() const = 0;
  virtual TDrawingMode DrawingMode() const = 0;
  // Å per shown coordinate unit: 1 for Å, the bohr in Å for a.u.
  virtual double AtomicUnit() const = 0;
  virtual TMoUnit* MoUnit() const = 0;
  // A new job for the current choice, or nullptr (with a hint when `showHint`).
  virtual std::unique_ptr<TDensJob> GetDensJob(bool showHint) = 0;
  // A Stop or a new task is pending: running loops end.
  virtual bool NewTask() const = 0;
  // The finished profile goes on the chart.
  virtual void SetProfile(std::vector<QPointF> points) = 0;
  virtual void SetIs1DImageBuilded(bool value) = 0;
  // The chart's axes back on the data.
  virtual void ShowAll() = 0;
  // Installs the evaluation of a mode for Go.
  virtual void AddModeEvaluation(TDrawingMode mode, std::function<void(TDensJob&)> evaluation) = 0;
};

// The status line after a profile: where its text went (`written`), or that it could not be
// written to `tried` (empty: no folder could be written at all) and the system's `reason`.
QString ProfileFileStatus(const QString& written, const QString& tried, const QString& reason = QString());

class TDensityPoints : public QObject {
  Q_OBJECT

 public:
  // Made by the window, as a child of `parent`, after the window's controls.
  TDensityPoints(IDensityPointsHost& host, QObject* parent);
  ~TDensityPoints() override;

  // ---- the table (grid rows: 0 is the header, data from 1; columns 1-3 X Y Z, 4 Value) ----
  QTableWidget* Table() const { return table_; }
  int RowCount() const;
  void SetRowCount(int rows);
  QString Cell(int row, int column) const;
  void SetCell(int row, int column, const QString& text);
  // The header texts of the five columns.
  QStringList HeaderTexts() const;
  // Column widths (recomputed on resizing and after Add, Del and Paste).
  void ResizeColumns();
  bool Editing() const;

  // Recomputes the value column (only in the points mode).
  void UpdateCustomPoints();
  // After an edit of `row` was committed: its value alone, numbers without the "D" rule.
  void CommitRow(int row);
  void RenderPointsHeader();

  // Commands of the tab's tool bar.
  void Add();
  void Del();
  void ClearPoints();
  void Paste();
  void PasteText(const QString& text);
  void LoadXyz();
  void SaveXyz();
  void CopyXyz();
  // The file forms of Load and Save (messages through the dialog service; false on failure).
  bool LoadXyzFile(const QString& fileName);
  bool SaveXyzFile(const QString& fileName);
  // The clipboard text Copy gives for the selected rows.
  QString CopyText() const;

  // "Calculate" of the quick point.
  void CalculateQuickPoint();

  // ---- the line profile ----
  void EvaluateProfile(TDensJob& job);
  // Milliseconds from a monotonic clock (the automatic step times 50 evaluations with it).
  std::function<int64_t()> MonotonicMs;
  // Memory still available, MB (empty: GetAvailableMemoryMB).
  std::function<int64_t()> AvailableMemoryMB;
  // The program's folder and the test of a folder being writable (both injectable).
  QString ProgramFolder;
  std::function<bool(const QString&)> FolderWritable;
  // Called after each sample is added (tests stop a profile there).
  std::function<void(int)> OnSample;
  // Where the last profile was written; empty when it could not be.
  QString LastProfileFile() const { return lastProfileFile_; }
  // The profile text last built (also when it could not be written).
  const std::string& LastProfileText() const { return lastProfileText_; }
  // Samples taken by the last profile (0 when refused).
  int64_t LastSampleCount() const { return lastSamples_; }

  QAction* actLoad = nullptr;
  QAction* actAdd = nullptr;
  QAction* actPaste = nullptr;
  QAction* actClearPoints = nullptr;
  QAction* actDel = nullptr;
  QAction* actSave = nullptr;
  QAction* actCopy = nullptr;
  QLabel* lCoordinates = nullptr;
  int ColS = 0, RowS = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class TCellDelegate;
  friend class TCellDelegate;
  void BuildPage();
  void CellSelected(int row, int column);
  void EnterPressed();
  void StartEditing(int row, int column);
  void FinishEditing();
  std::array<double, 3> RowPoint(int row, bool fortranD, bool& ok) const;
  // Writes the coordinate texts of `points` into the rows from `row` on, adding rows as needed.
  void PutPoints(int row, const std::vector<std::array<std::string, 3>>& points);
  // Where "OneDdata.txt" goes: the program's folder when writable, else the user's data folder;
  // empty when neither can be written.
  QString ProfileFileName() const;

  IDensityPointsHost& host_;
  const TDensityPointsControls w_;  // the window's control pointers, copied
  QTableWidget* table_ = nullptr;
  QWidget* viewport_ = nullptr;
  bool filling_ = false;
  mutable QPointer<QWidget> editor_;
  QString lastProfileFile_;
  std::string lastProfileText_;
  // The writer of the last profile's file (it closes the file after the profile is shown).
  std::unique_ptr<TProfileTextWriter> profileWriter_;
  int64_t lastSamples_ = 0;
};

}  // namespace zt
