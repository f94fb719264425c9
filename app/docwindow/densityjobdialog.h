// "Add/Edit density job": the title and the ordered terms of one density job of a document.  A
// new job belongs to the dialog until "OK" hands it to the document; "Close" frees a new job and
// keeps what was changed in an existing one (terms are edited in place).
#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QAction;

namespace zt {

class TDensJob;
class TDensObj;
class TDocument;
class TListOfMoUnit;
class TMoUnit;

class TfrToolDensityAddObj : public QDialog {
  Q_OBJECT

 public:
  explicit TfrToolDensityAddObj(QWidget* parent = nullptr);
  ~TfrToolDensityAddObj() override;

  // Opens modally; the dialog's result (QDialog::Accepted for "OK").  Without a document the
  // Cancel result at once.  With `job` that job is edited in place; without, a new one is made.
  int Show(TDocument* document, TDensJob* job);
  // The same set-up without the modal loop (tests; finish with Ok() or Close()).
  bool Open(TDocument* document, TDensJob* job);

  void Ok();
  void Close() { reject(); }

  // ---- what the user does (also used by tests) ----
  void AddTerm();
  void RemoveTerm();
  void MoveTerm(int delta);
  void SelectTerm(int row);
  void ChooseCalculation(int row);
  void ChooseDensity(int row);
  void ChooseOrbital(int row);
  void SetFactor(double value);
  void SetSquare(bool value);
  void SetTitle(const QString& title);

  TDensJob* Job() const { return job_; }
  TDensObj* CurrentTerm() const { return term_; }
  bool IsNewJob() const { return ownedJob_ != nullptr; }

  QLineEdit* eTitle = nullptr;
  QListWidget* lbDensObjs = nullptr;
  QDoubleSpinBox* seFactor = nullptr;
  QComboBox* lbListOfMoUnits = nullptr;
  QComboBox* cbOrbitals = nullptr;
  QComboBox* cbOrb = nullptr;
  QLabel* lOrbs = nullptr;
  QCheckBox* cbSqrMOs = nullptr;
  QGroupBox* gbItemProperties = nullptr;
  QAction* actAddTerm = nullptr;
  QAction* actDelTerm = nullptr;
  QAction* actMoveDown = nullptr;
  QAction* actMoveUp = nullptr;

 protected:
  void done(int result) override;

 private:
  void SetMoUnit(TMoUnit* unit);
  void ShowOrbitalSetOfRow(int row);
  void ShowTerm(TDensObj* term);
  void WriteBack();
  void RenderTerms();
  void UpdateActions();

  TDocument* document_ = nullptr;
  std::unique_ptr<TListOfMoUnit> units_;
  TMoUnit* moUnit_ = nullptr;
  std::unique_ptr<TDensJob> ownedJob_;
  TDensJob* job_ = nullptr;
  TDensObj* term_ = nullptr;
  bool loading_ = false;
};

}  // namespace zt
