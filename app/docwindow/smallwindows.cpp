/*
 * Runs four small windows: an About box, a "Calculations summary" dialog, a "Document properties"
 * editor and a "Zoom" tool window with its magnifier view. The three dialogs centre on the main
 * window they were given, or on TfrTToolWnd::MainFrame() when none was given, at construction and
 * again at each show. The summary and properties dialogs are filled from a TDocument before exec,
 * and done() drops that pointer, so a closed dialog holds no document. Document properties are
 * written back only by accept. The zoom view grabs the screen around the cursor on a timer, which
 * runs only while the zoom window is shown.
 */
#include "app/docwindow/smallwindows.h"

#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/analysis/structureexports.h"
#include "app/bridge/dialogservice.h"
#include "core/format.h"
#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"
#include "present/options.h"

namespace zt {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A null argument falls back to the tool windows' main frame, which may itself be null.
QWidget* MainOr(QWidget* given) { return given ? given : TfrTToolWnd::MainFrame(); }

void CentreDialog(QWidget& dialog, QWidget* main) {
  // Without a main window the dialog keeps its position.
  if (!main) return;
  dialog.move(CentredOn(main->frameGeometry(), dialog.frameGeometry().size()));
}

}  // namespace

// For a frame at (100, 50) of size 800x600 and a 300x200 dialog, the point is (100 + 250, 50 +
// 200) = (350, 250). A dialog larger than the frame gets a negative offset: width 200 against 300
// gives 100 + (-100)/2 = 50.
QPoint CentredOn(const QRect& frame, const QSize& size) {
  // Integer division truncates toward zero, as the window system's own centring does.
  return QPoint(frame.left() + (frame.width() - size.width()) / 2, frame.top() + (frame.height() - size.height()) / 2);
}

// ---- About ------------------------------------------------------------------------------------

TfrAbout::TfrAbout(QWidget* mainWindow, QWidget* parent) : QDialog(parent), FMain(mainWindow) {
  setWindowTitle(QStringLiteral("About Zentoralis"));
  setFixedSize(kWidth, kHeight);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(20, 16, 20, 16);
  FProduct = new QLabel(QStringLiteral("Zentoralis"), this);
  QFont big = FProduct->font();
  big.setPointSize(big.pointSize() + 8);
  big.setBold(true);
  FProduct->setFont(big);
  FLine = new QLabel(QStringLiteral("Molecular orbitals, spectra and densities of quantum-chemistry results"), this);
  FLine->setWordWrap(true);
  FVersion = new QLabel(QString::fromLatin1(kVersionText), this);
  FLink = new QLabel(QString::fromLatin1(kWebAddress), this);
  FLink->setToolTip(QString::fromLatin1(kWebAddress));
  FLink->setCursor(Qt::PointingHandCursor);
  FLink->setStyleSheet(QStringLiteral("QLabel { color: #0000FF; text-decoration: underline; }"));
  box->addWidget(FProduct);
  box->addWidget(FLine);
  box->addStretch(1);
  box->addWidget(FVersion);
  // A click anywhere closes the box, but nothing says so: an OK button shows the way out.
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(FLink);
  bottom->addStretch(1);
  FOk = new QPushButton(QStringLiteral("OK"), this);
  FOk->setDefault(true);
  connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
  bottom->addWidget(FOk);
  box->addLayout(bottom);
  // Presses on the four labels go to eventFilter, so a click on the link opens it instead of
  // closing the box.
  for (QLabel* l : {FProduct, FLine, FVersion, FLink}) l->installEventFilter(this);
  CentreOnMainWindow();
}

void TfrAbout::CentreOnMainWindow() { CentreDialog(*this, MainOr(FMain)); }

// The URL comes from the link's tooltip, which the constructor set to kWebAddress.
void TfrAbout::OpenLink() { Shell().OpenUrl(FLink->toolTip()); }

void TfrAbout::showEvent(QShowEvent* event) {
  // Centring before the base show places the box over wherever the main window is at each showing,
  // not only where it was at construction.
  CentreOnMainWindow();
  QDialog::showEvent(event);
}

// A press on the dialog's own background closes it as accepted.
void TfrAbout::mousePressEvent(QMouseEvent* event) {
  event->accept();
  accept();
}

bool TfrAbout::eventFilter(QObject* watched, QEvent* event) {
  // Any mouse button counts. The event is consumed, so the label does nothing with it itself.
  if (event->type() == QEvent::MouseButtonPress) {
    if (watched == FLink)
      OpenLink();
    else
      accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// ---- Calculations summary ---------------------------------------------------------------------

const char* TfrProperties::FieldLabel(Field field) {
  // These texts are both the row labels and the line edits' object names, so changing a label also
  // renames its field. FieldCount falls through to an empty string.
  switch (field) {
    case OriginalFileName: return "Original filename";
    case NumberOfMOs: return "Number of MOs =  ";
    case OccupiedAlpha: return "Number of occupied orbitals (alpha) = ";
    case OccupiedBeta: return "Number of occupied orbitals (beta) = ";
    case BasisFunctions: return "Number of basis functions =  ";
    case HOMONumber: return "HOMO number = ";
    case LUMONumber: return "LUMO number = ";
    case NumberOfAtoms: return "Number of atoms = ";
    case LargestCoefficient: return "Largest MOLCAO coefficient";
    case Energy: return "Energy (a.u.) = ";
    case FieldCount: break;
  }
  return "";
}

TfrProperties::TfrProperties(QWidget* mainWindow, QWidget* parent) : QDialog(parent), FMain(mainWindow) {
  setWindowTitle(QStringLiteral("Calculations summary"));
  setProperty("helpContext", kHelpContext);
  resize(kWidth, kHeight);
  auto* box = new QVBoxLayout(this);
  box->addWidget(new QLabel(QStringLiteral("Select Diagram:"), this));
  FList = new QComboBox(this);
  box->addWidget(FList);
  auto* form = new QFormLayout;
  form->setVerticalSpacing(1);
  // There is one read-only, frameless line edit per Field value, stored at that value's index in
  // FFields.
  for (int f = 0; f < FieldCount; ++f) {
    auto* edit = new QLineEdit(this);
    edit->setReadOnly(true);
    edit->setFrame(false);
    edit->setObjectName(QString::fromLatin1(FieldLabel(static_cast<Field>(f))));
    FFields[static_cast<size_t>(f)] = edit;
    const QString label = QString::fromLatin1(FieldLabel(static_cast<Field>(f)));
    if (f == OriginalFileName || f == LargestCoefficient) {
      // Long texts: beside their labels they would be cut off, so they take the row below.
      form->addRow(new QLabel(label, this));
      form->addRow(edit);
    } else {
      form->addRow(label, edit);
    }
  }
  box->addLayout(form);
  box->addWidget(new QLabel(QStringLiteral("Number of MOs by symmetry:"), this));
  FSymmetry = new QPlainTextEdit(this);
  FSymmetry->setReadOnly(true);
  FSymmetry->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FSymmetry->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  FSymmetry->setFont(mono);
  box->addWidget(FSymmetry, 1);
  FOk = new QPushButton(QStringLiteral("OK"), this);
  FOk->setDefault(true);
  connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(FOk);
  buttons->addStretch(1);
  box->addLayout(buttons);
  // activated is emitted only for a user's choice, not for setCurrentIndex, so Fill's own
  // selection never reaches EntryChosen.
  connect(FList, qOverload<int>(&QComboBox::activated), this, &TfrProperties::EntryChosen);
  CentreDialog(*this, MainOr(FMain));
}

QString TfrProperties::FieldText(Field field) const { return FFields[static_cast<size_t>(field)]->text(); }

void TfrProperties::Fill(TDocument* document, TMoUnit* unit) {
  FDocument = document;
  // Without a document the list and the fields keep what they show.
  if (!document || !document->WorkMo) return;
  const TListOfMoUnit& all = *document->WorkMo->ListOfMoUnit();
  const QSignalBlocker block(FList);
  FList->clear();
  // The combo is filled in GetNotDeleted order, so its index i is the not-deleted unit i. Both
  // Fill and EntryChosen rely on that.
  for (int i = 0, n = all.GetNotDeletedCount(); i < n; ++i) FList->addItem(Q(all.GetNotDeleted(i)->FullName()));
  TMoUnit* show = nullptr;
  // The requested unit is used if it is listed; otherwise the document's active unit, if listed;
  // otherwise nothing is shown.
  if (unit && all.GetNotDeletedIndex(unit) >= 0)
    show = unit;
  else if (TMoUnit* active = document->ActiveMoUnit(); active && all.GetNotDeletedIndex(active) >= 0)
    show = active;
  if (show) {
    FList->setCurrentIndex(all.GetNotDeletedIndex(show));
    ShowValues(*show);
  } else if (FList->count() > 0) {
    // The first entry, with the fields as they were.
    FList->setCurrentIndex(0);
  }
}

int TfrProperties::ShowFor(TDocument* document, TMoUnit* unit) {
  Fill(document, unit);
  return exec();
}

// Dropping the document here means a later activated signal finds FDocument null and changes
// nothing.
void TfrProperties::done(int result) {
  FDocument = nullptr;
  QDialog::done(result);
}

void TfrProperties::EntryChosen(int index) {
  if (!FDocument || !FDocument->WorkMo) return;
  // A null unit for the index leaves the fields unchanged.
  if (TMoUnit* u = FDocument->WorkMo->ListOfMoUnit()->GetNotDeleted(index)) ShowValues(*u);
}

void TfrProperties::ShowValues(TMoUnit& unit) {
  const TCalculationSummary s = BuildCalculationSummary(unit);
  const auto set = [this](Field f, const QString& text) {
    FFields[static_cast<size_t>(f)]->setText(text);
    // Each field's cursor goes to position 0, so a long text such as the file name shows its
    // beginning.
    FFields[static_cast<size_t>(f)]->setCursorPosition(0);
  };
  set(OriginalFileName, Q(s.FileName));
  set(NumberOfMOs, QString::number(s.NumberOfMOs));
  set(OccupiedAlpha, QString::number(s.OccupiedAlpha));
  set(OccupiedBeta, QString::number(s.OccupiedBeta));
  set(BasisFunctions, QString::number(s.BasisFunctions));
  set(HOMONumber, QString::number(s.HOMONumber));
  set(LUMONumber, QString::number(s.LUMONumber));
  set(NumberOfAtoms, QString::number(s.Atoms));
  set(LargestCoefficient, Q(s.LargestCoefficient));
  set(Energy, Q(s.Energy));
  QStringList lines;
  for (const auto& l : s.Symmetry) lines << Q(l);
  // Each symmetry entry takes one line of the read-only memo.
  FSymmetry->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrProperties::showEvent(QShowEvent* event) {
  CentreDialog(*this, MainOr(FMain));
  QDialog::showEvent(event);
}

// ---- Document properties ----------------------------------------------------------------------

TfrDocumentProperties::TfrDocumentProperties(QWidget* mainWindow, QWidget* parent) : QDialog(parent), FMain(mainWindow) {
  setWindowTitle(QStringLiteral("Document properties"));
  resize(kWidth, kHeight);
  auto* form = new QFormLayout;
  FName = new QLineEdit(this);
  FSubject = new QLineEdit(this);
  FAuthors = new QLineEdit(this);
  FKeywords = new QLineEdit(this);
  FComments = new QPlainTextEdit(this);
  FComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves on to the buttons as everywhere in a dialog; Ctrl+Tab types a tab (Qt's convention).
  FComments->setTabChangesFocus(true);
  FComments->installEventFilter(this);
  form->addRow(QStringLiteral("Name:"), FName);
  form->addRow(QStringLiteral("Subject:"), FSubject);
  form->addRow(QStringLiteral("Authors:"), FAuthors);
  form->addRow(QStringLiteral("Keywords:"), FKeywords);
  form->addRow(QStringLiteral("Comments:"), FComments);
  FOk = new QPushButton(QStringLiteral("OK"), this);
  FCancel = new QPushButton(QStringLiteral("Cancel"), this);
  FOk->setDefault(true);
  connect(FOk, &QPushButton::clicked, this, &TfrDocumentProperties::accept);
  connect(FCancel, &QPushButton::clicked, this, &TfrDocumentProperties::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(FOk);
  buttons->addWidget(FCancel);
  auto* box = new QVBoxLayout(this);
  box->addLayout(form, 1);
  box->addLayout(buttons);
  CentreDialog(*this, MainOr(FMain));
}

// A null document, or one without options or DocumentProperties, shows every field empty.
void TfrDocumentProperties::Load(TDocument* document) {
  FDoc = document;
  const TDocumentProperties* p =
      document && document->Options() ? document->Options()->DocumentProperties.get() : nullptr;
  FName->setText(p ? Q(p->Name) : QString());
  FSubject->setText(p ? Q(p->Subject) : QString());
  FAuthors->setText(p ? Q(p->Authors) : QString());
  FKeywords->setText(p ? Q(p->KeyWords) : QString());
  FComments->setPlainText(p ? Q(p->Comments) : QString());
}

int TfrDocumentProperties::ShowFromDocument(TDocument* document) {
  // A null document returns Rejected without showing the dialog.
  if (!document) return QDialog::Rejected;
  Load(document);
  return exec();
}

void TfrDocumentProperties::accept() {
  // The texts are stored only if the properties object exists; otherwise the dialog just closes as
  // accepted. Accepting marks the document unsaved even when no text changed.
  if (FDoc && FDoc->Options() && FDoc->Options()->DocumentProperties) {
    TDocumentProperties& p = *FDoc->Options()->DocumentProperties;
    p.Name = FName->text().toStdString();
    p.Subject = FSubject->text().toStdString();
    p.Authors = FAuthors->text().toStdString();
    p.KeyWords = FKeywords->text().toStdString();
    p.Comments = FComments->toPlainText().toStdString();
    FDoc->FileSaved = false;
  }
  QDialog::accept();
}

void TfrDocumentProperties::done(int result) {
  FDoc = nullptr;
  QDialog::done(result);
}

bool TfrDocumentProperties::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FComments && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+Tab types a tab and is consumed; plain Tab moves the focus because of
    // setTabChangesFocus.
    if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier)) {
      FComments->insertPlainText(QStringLiteral("\t"));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrDocumentProperties::showEvent(QShowEvent* event) {
  CentreDialog(*this, MainOr(FMain));
  QDialog::showEvent(event);
}

// ---- Zoom -------------------------------------------------------------------------------------

TZoomView::TZoomView(QWidget* parent) : QWidget(parent) {
  FTimer = new QTimer(this);
  FTimer->setInterval(kDelayMs);
  connect(FTimer, &QTimer::timeout, this, &TZoomView::Grab);
  setAutoFillBackground(true);
}

// The source rectangle is the client size divided by kFactor and rounded, at least 1x1, centred on
// the cursor and clamped inside the screen. On a 1920-wide screen at x 0 with w = 50, cursor x 10
// gives -15, clamped to 0. Cursor x 1910 gives 1885, clamped to 1870. An empty screen rectangle
// skips the clamping.
QRect TZoomView::SourceRect(const QSize& client, const QPoint& cursor, const QRect& screen) {
  const int w = std::max(1, RoundToInt(client.width() / static_cast<double>(kFactor)));
  const int h = std::max(1, RoundToInt(client.height() / static_cast<double>(kFactor)));
  int x = cursor.x() - w / 2;
  int y = cursor.y() - h / 2;
  if (!screen.isEmpty()) {
    x = std::max(screen.left(), std::min(x, screen.left() + screen.width() - w));
    y = std::max(screen.top(), std::min(y, screen.top() + screen.height() - h));
  }
  return QRect(x, y, w, h);
}

void TZoomView::SetActive(bool active) {
  if (active) {
    FTimer->start();
  } else {
    FTimer->stop();
    // No picture is kept while inactive.
    FPicture = QImage();
  }
}

// The view counts as active while its timer runs.
bool TZoomView::IsActive() const { return FTimer->isActive(); }

void TZoomView::Grab() {
  const QPoint cursor = QCursor::pos();
  // If the cursor is over no screen, the primary screen is used.
  QScreen* screen = QGuiApplication::screenAt(cursor);
  if (!screen) screen = QGuiApplication::primaryScreen();
  QImage picture;
  if (screen) {
    const QRect g = screen->geometry();
    const QRect src = SourceRect(size(), cursor, g);
    // grabWindow with window 0 takes coordinates relative to the screen, hence the subtraction of
    // the screen's origin. A failed grab leaves the picture null, so only the cross-hair is drawn.
    const QPixmap p = screen->grabWindow(0, src.x() - g.x(), src.y() - g.y(), src.width(), src.height());
    if (!p.isNull()) picture = p.toImage();
  }
  FPicture = picture;
  update();
}

void TZoomView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Drawing the small source into rect() scales it up to the view's size.
  if (!FPicture.isNull()) painter.drawImage(rect(), FPicture);
  const QPoint c = rect().center();
  painter.setPen(QPen(QColor(255, 0, 0), 1));
  painter.drawLine(c.x() - kCrossHair / 2, c.y(), c.x() + kCrossHair / 2, c.y());
  painter.drawLine(c.x(), c.y() - kCrossHair / 2, c.x(), c.y() + kCrossHair / 2);
}

TfrZoom::TfrZoom(QWidget* mainFrame, QWidget* parent) : TfrTToolWnd(mainFrame, parent) {
  setCaption(QStringLiteral("Zoom"));
  setProperty("helpContext", kHelpContext);
  auto* box = new QVBoxLayout(ClientArea());
  box->setContentsMargins(0, 0, 0, 0);
  FView = new TZoomView(ClientArea());
  box->addWidget(FView, 1);
  // The design size is the client size plus 2 in each direction, with the caption height added to
  // the height.
  SetDesignSize(kClientWidth + 2, kClientHeight + CaptionHeight() + 2);
}

void TfrZoom::showEvent(QShowEvent* event) {
  TfrTToolWnd::showEvent(event);
  // The timer starts only after the base show, and hideEvent stops it and drops the picture before
  // the base hide.
  FView->SetActive(true);
}

void TfrZoom::hideEvent(QHideEvent* event) {
  FView->SetActive(false);
  TfrTToolWnd::hideEvent(event);
}

}  // namespace zt
