// Four small windows of the shell, each made once at start-up:
//   TfrAbout               "About Zentoralis": name, version, web link (modal)
//   TfrProperties          "Calculations summary": counts and key values of one calculation (modal)
//   TfrDocumentProperties  "Document properties": the descriptive texts stored with a document
//   TfrZoom                "Zoom": a screen magnifier (floating tool window)
//
// The modal ones centre themselves on the main window (TfrTToolWnd::MainFrame(), or the window
// given) whenever they are shown.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>

#include "app/toolwnd/toolwindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace zt {

class TDocument;
class TMoUnit;

// Top-left that centres a window of `size` on `frame` (integer division, as the window system's
// coordinates are whole pixels).
QPoint CentredOn(const QRect& frame, const QSize& size);

// ---- About ------------------------------------------------------------------------------------

class TfrAbout : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 362;
  static constexpr int kHeight = 188;
  static constexpr const char* kVersionText = "Version 4.80";
  static constexpr const char* kWebAddress = "https://zentoralis.org";

  // `mainWindow`: the window it centres on (nullptr: TfrTToolWnd::MainFrame()).
  explicit TfrAbout(QWidget* mainWindow = nullptr, QWidget* parent = nullptr);

  // Shows modally ("About...").
  int ExecFor() { return exec(); }
  void CentreOnMainWindow();

  QLabel* ProductLabel() const { return FProduct; }
  QLabel* VersionLabel() const { return FVersion; }
  QLabel* LinkLabel() const { return FLink; }
  QPushButton* OkButton() const { return FOk; }
  // Opens the link's address through the shell service.
  void OpenLink();

 protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* FMain = nullptr;
  QLabel* FProduct = nullptr;
  QLabel* FLine = nullptr;
  QLabel* FVersion = nullptr;
  QLabel* FLink = nullptr;
  QPushButton* FOk = nullptr;
};

// ---- Calculations summary ---------------------------------------------------------------------

class TfrProperties : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 376;
  static constexpr int kHeight = 440;
  static constexpr int kHelpContext = 200;

  // The fields, in their order on the window.
  enum Field {
    OriginalFileName,
    NumberOfMOs,
    OccupiedAlpha,
    OccupiedBeta,
    BasisFunctions,
    HOMONumber,
    LUMONumber,
    NumberOfAtoms,
    LargestCoefficient,
    Energy,
    FieldCount
  };
  // The label of a field, blanks included ("Number of MOs =  ").
  static const char* FieldLabel(Field field);

  explicit TfrProperties(QWidget* mainWindow = nullptr, QWidget* parent = nullptr);

  // Fills the list from the document (nullptr: the list and fields keep what they show) and
  // selects `unit` when given and not deleted, else the document's active calculation, else the
  // first entry (whose values are then not shown: the fields keep their previous content).
  void Fill(TDocument* document, TMoUnit* unit);
  // Fill, then shows modally.
  int ShowFor(TDocument* document, TMoUnit* unit);
  // Shows the values of a calculation.
  void ShowValues(TMoUnit& unit);

  QComboBox* DiagramList() const { return FList; }
  QLineEdit* FieldEdit(Field field) const { return FFields[static_cast<size_t>(field)]; }
  QString FieldText(Field field) const;
  QPlainTextEdit* SymmetryBox() const { return FSymmetry; }
  QPushButton* OkButton() const { return FOk; }

  // Lets go of the document: it may be closed once the window is.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void EntryChosen(int index);

  QWidget* FMain = nullptr;
  TDocument* FDocument = nullptr;
  QComboBox* FList = nullptr;
  std::array<QLineEdit*, FieldCount> FFields{};
  QPlainTextEdit* FSymmetry = nullptr;
  QPushButton* FOk = nullptr;
};

// ---- Document properties ----------------------------------------------------------------------

// The texts are stored in Windows-1252 with the document: a character outside it comes back from
// the file as "?".
class TfrDocumentProperties : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 319;
  static constexpr int kHeight = 290;

  explicit TfrDocumentProperties(QWidget* mainWindow = nullptr, QWidget* parent = nullptr);

  // Fills the fields from the document and shows modally; OK writes them back and marks the
  // document as not saved.  The document is forgotten when the dialog closes.
  int ShowFromDocument(TDocument* document);
  // Fills the fields (what ShowFromDocument does before showing).
  void Load(TDocument* document);
  TDocument* Doc() const { return FDoc; }

  QLineEdit* NameEdit() const { return FName; }
  QLineEdit* SubjectEdit() const { return FSubject; }
  QLineEdit* AuthorsEdit() const { return FAuthors; }
  QLineEdit* KeywordsEdit() const { return FKeywords; }
  QPlainTextEdit* CommentsEdit() const { return FComments; }
  QPushButton* OkButton() const { return FOk; }
  QPushButton* CancelButton() const { return FCancel; }

  void accept() override;
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  // Ctrl+Tab in the comments types a tab (Tab moves on).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* FMain = nullptr;
  TDocument* FDoc = nullptr;
  QLineEdit* FName = nullptr;
  QLineEdit* FSubject = nullptr;
  QLineEdit* FAuthors = nullptr;
  QLineEdit* FKeywords = nullptr;
  QPlainTextEdit* FComments = nullptr;
  QPushButton* FOk = nullptr;
  QPushButton* FCancel = nullptr;
};

// ---- Zoom -------------------------------------------------------------------------------------

// The magnifier: while shown, every 10 ms it takes the part of the screen around the cursor
// (a third of its own size), draws it three times larger with a cross-hair of 100 pixels.  Where
// the screen cannot be read (Wayland, offscreen) it shows its background.
class TZoomView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFactor = 3;
  static constexpr int kDelayMs = 10;
  static constexpr int kCrossHair = 100;

  explicit TZoomView(QWidget* parent = nullptr);
  // The screen rectangle read for a view of `client` size with the cursor at `cursor`: client /
  // 3 (rounded) centred on the cursor, moved inside `screen`.
  static QRect SourceRect(const QSize& client, const QPoint& cursor, const QRect& screen);

  void SetActive(bool active);
  bool IsActive() const;
  QTimer* Timer() const { return FTimer; }
  // Reads the screen around the cursor now (the timer's step).
  void Grab();
  const QImage& Picture() const { return FPicture; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer* FTimer = nullptr;
  QImage FPicture;
};

class TfrZoom : public TfrTToolWnd {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 232;
  static constexpr int kClientHeight = 129;
  static constexpr int kHelpContext = 150;

  explicit TfrZoom(QWidget* mainFrame = nullptr, QWidget* parent = nullptr);
  TZoomView* View() const { return FView; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  TZoomView* FView = nullptr;
};

}  // namespace zt
