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

class QAction;
class QLabel;
class QTableWidget;

namespace zt {

class TDensJob;
class TProfileTextWriter;
class TfrToolDensity;

class TDensityPoints : public QObject {
  Q_OBJECT

 public:
  explicit TDensityPoints(TfrToolDensity& window);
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

  TfrToolDensity& w_;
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
