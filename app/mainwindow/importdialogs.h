// The two questions a load asks the user, as the windows that answer them: "Select MOLDEN
// generator" (which program wrote a Molden file that does not say, and for ORCA which main output
// holds its excited states) and the Spartan companion-file question (where the verbose output and
// the "archive" are when they are not beside the output).  Both are made once at start-up,
// installed as the import library's questions and kept to the end, so their choices and file names
// carry over to the next load.
#pragma once

#include <QDialog>

#include <string>

#include "import/dialogs.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zt {

// A file name field with a "..." button that browses for an existing file.
class TFileField : public QWidget {
  Q_OBJECT
 public:
  TFileField(const QString& browseCaption, QWidget* parent = nullptr);
  QString Text() const;
  void SetText(const QString& text);
  QLineEdit* Edit() const { return edit_; }
  QPushButton* BrowseButton() const { return browse_; }

 private:
  void Browse();
  QString caption_;
  QLineEdit* edit_ = nullptr;
  QPushButton* browse_ = nullptr;
};

// Shows "File does not exist     " at a file field for five seconds.
void ShowFileDoesNotExistHint(TFileField& field);

class TfrMOLDENselector : public QDialog, public IMoldenSelector {
  Q_OBJECT
 public:
  explicit TfrMOLDENselector(QWidget* parent = nullptr);

  int Show(const std::string& voutputFileName) override;
  int ItemIndex() const override;
  bool LoadOutput() const override;
  std::string OutputFileName() const override;

  // The controls, for the keyboard and for tests that play the user.
  QRadioButton* Item(int index) const { return items_[index]; }
  QCheckBox* OutputBox() const { return cbOutput_; }
  TFileField* OutputField() const { return eOutputFileName_; }
  QPushButton* OkButton() const { return ok_; }

  void accept() override;
  void done(int result) override;

 private:
  void UpdateOutputVisibility();
  QButtonGroup* group_ = nullptr;
  QRadioButton* items_[4] = {};
  QCheckBox* cbOutput_ = nullptr;
  TFileField* eOutputFileName_ = nullptr;
  QPushButton* ok_ = nullptr;
};

class TfrSpartanVerboseLoad : public QDialog, public ISpartanQuestion {
  Q_OBJECT
 public:
  explicit TfrSpartanVerboseLoad(QWidget* parent = nullptr);

  int Show(const std::string& voutputFileName, const std::string& archiveFileName) override;
  bool LoadVoutput() const override;
  std::string VoutputFileName() const override;
  bool LoadArchive() const override;
  std::string ArchiveFileName() const override;

  QCheckBox* VoutputBox() const { return cbVoutput_; }
  QCheckBox* ArchiveBox() const { return cbArchive_; }
  TFileField* VoutputField() const { return eVoutputFileName_; }
  TFileField* ArchiveField() const { return eArchivFileName_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  void accept() override;

 private:
  QCheckBox* cbVoutput_ = nullptr;
  QCheckBox* cbArchive_ = nullptr;
  TFileField* eVoutputFileName_ = nullptr;
  TFileField* eArchivFileName_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace zt
