/*
 * Builds the file field and the two load questions as modal Qt dialogs, and checks their answers
 * before they close. TFileField pairs a line edit with a browse button that goes through the
 * shared dialog service. Each dialog puts such fields under check boxes that enable them. Show
 * fills in the names passed in, resets the check boxes, runs the dialog and turns the result into
 * the import library's modal codes; the getters then read the controls. accept will not close
 * while a checked field names no existing file, and points at that field with a balloon instead.
 */
#include "app/mainwindow/importdialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QTextDocument>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/bridge/dialogservice.h"
#include "app/toolwnd/balloontip.h"

namespace zt {

namespace {

// These convert between the import library's std::string names and Qt strings, through UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// An empty name fails before QFileInfo is asked. A folder or a missing path also fails; only an
// existing file passes.
bool FileExists(const QString& name) { return !name.isEmpty() && QFileInfo(name).isFile(); }

}  // namespace

// ---- file field --------------------------------------------------------------------------------

TFileField::TFileField(const QString& browseCaption, QWidget* parent) : QWidget(parent), caption_(browseCaption) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  edit_ = new QLineEdit(this);
  edit_->setMinimumWidth(320);
  browse_ = new QPushButton(QStringLiteral("..."), this);
  // The button is not an auto-default, so Enter in a dialog goes to its default OK and does not
  // open the browser.
  browse_->setAutoDefault(false);
  // The button is just wide enough for the three dots plus 24 pixels, and the edit, with stretch
  // 1, takes the rest of the row.
  browse_->setFixedWidth(browse_->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
  browse_->setToolTip(QStringLiteral("Browse for the file"));
  row->addWidget(edit_, 1);
  row->addWidget(browse_);
  // Focus given to the field passes to the edit, so focusing the field puts the caret in the text.
  setFocusProxy(edit_);
  connect(browse_, &QPushButton::clicked, this, &TFileField::Browse);
}

QString TFileField::Text() const { return edit_->text().trimmed(); }

void TFileField::SetText(const QString& text) { edit_->setText(text); }

void TFileField::Browse() {
  FileDialogRequest r;
  r.Caption = caption_;
  // The browser opens in the folder of the name typed so far, with that file preselected. A
  // relative name is resolved against the current directory, and an empty field leaves both
  // choices to the dialog service.
  const QFileInfo current(Text());
  if (!Text().isEmpty()) {
    r.Folder = current.absolutePath();
    r.FileName = current.fileName();
  }
  r.Filters = {QStringLiteral("Any file (*)")};
  r.MustExist = true;
  const FileDialogResult res = Dialogs().OpenFiles(window(), r);
  // Only the first file chosen is used. A cancelled browse leaves the text as it was.
  if (res.Accepted && !res.Files.isEmpty()) SetText(res.Files.front());
}

void ShowFileDoesNotExistHint(TFileField& field) {
  // A balloon, not a tool tip: a tool tip goes at the next focus change or mouse release, and a
  // click on OK brings both right after it is shown.  The field gets the focus.  It stands beside
  // the dialog, level with the field: inside, it would cover the controls under the field (OK, the
  // next file's row).
  BalloonTip* tip = BalloonTip::ShowBeside(field.Edit(), field.window()->frameGeometry(), QStringLiteral("Error"),
                                           QString::fromLatin1(kFileDoesNotExistHint), BalloonTip::Icon::Error,
                                           kFileDoesNotExistHintMs, true);
  // It points at a field of the dialog: it goes with it.
  if (auto* dialog = qobject_cast<QDialog*>(field.window()); dialog && tip)
    QObject::connect(dialog, &QDialog::finished, tip, &QWidget::close);
}

// ---- "Select MOLDEN generator" -------------------------------------------------------------------

TfrMOLDENselector::TfrMOLDENselector(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrMOLDENselector"));
  setWindowTitle(QString::fromLatin1(kMoldenSelectorCaption));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  // The dialog takes its layout's size and cannot be resized, so hiding the ORCA rows shrinks it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  auto* note = new QPlainTextEdit(this);
  note->setReadOnly(true);
  note->setFocusPolicy(Qt::NoFocus);
  note->setPlainText(QString::fromLatin1(kMoldenSelectorNote[0]) + QLatin1Char('\n') +
                     QString::fromLatin1(kMoldenSelectorNote[1]) + QLatin1Char('\n') +
                     QString::fromLatin1(kMoldenSelectorNote[2]));
  // The three lines whole, without wrapping or scroll bars.
  note->setLineWrapMode(QPlainTextEdit::NoWrap);
  note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const QFontMetrics fm = note->fontMetrics();
  // This is the room around the text: frame and document margin on each side, plus 8 pixels. A
  // frame of 1 and a margin of 4 give 2 * (1 + 4) + 8 = 18.
  const int margins = 2 * (note->frameWidth() + static_cast<int>(note->document()->documentMargin())) + 8;
  note->setFixedHeight(fm.lineSpacing() * 3 + margins);
  // The width is measured on the third line alone.
  note->setMinimumWidth(fm.horizontalAdvance(QString::fromLatin1(kMoldenSelectorNote[2])) + margins);
  layout->addWidget(note);

  auto* box = new QGroupBox(this);
  auto* boxLayout = new QVBoxLayout(box);
  group_ = new QButtonGroup(this);
  // The button ids are the indices 0 to 3, so checkedId compares directly with kMoldenMolpro and
  // kMoldenORCA and serves as ItemIndex.
  for (int i = 0; i < 4; ++i) {
    items_[i] = new QRadioButton(QString::fromLatin1(kMoldenSelectorItems[i]), box);
    group_->addButton(items_[i], i);
    boxLayout->addWidget(items_[i]);
  }
  // Molpro starts checked; in an exclusive group the user cannot then leave every button
  // unchecked.
  items_[kMoldenMolpro]->setChecked(true);
  layout->addWidget(box);

  cbOutput_ = new QCheckBox(QString::fromLatin1(kMoldenSelectorOutputCaption), this);
  eOutputFileName_ = new TFileField(QStringLiteral("ORCA main output"), this);
  layout->addWidget(cbOutput_);
  layout->addWidget(eOutputFileName_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  buttons->addWidget(ok_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  // idToggled fires for the button turned off and for the one turned on, so each change refreshes
  // twice, with the same result both times.
  connect(group_, &QButtonGroup::idToggled, this, [this](int, bool) { UpdateOutputVisibility(); });
  connect(cbOutput_, &QCheckBox::toggled, eOutputFileName_, &QWidget::setEnabled);
  UpdateOutputVisibility();
}

void TfrMOLDENselector::UpdateOutputVisibility() {
  // The output rows show only for ORCA. The field is enabled only while the box is checked,
  // whether or not it is visible.
  const bool orca = group_->checkedId() == kMoldenORCA;
  cbOutput_->setVisible(orca);
  eOutputFileName_->setVisible(orca);
  eOutputFileName_->setEnabled(cbOutput_->isChecked());
}

int TfrMOLDENselector::Show(const std::string& voutputFileName) {
  eOutputFileName_->SetText(Q(voutputFileName));
  // Each showing starts with the box checked and the name passed in, but the generator choice
  // carries over from the last answer.
  cbOutput_->setChecked(true);
  UpdateOutputVisibility();
  // Focus goes to the checked radio button, so the arrow keys move the choice straight away.
  if (QAbstractButton* checked = group_->checkedButton()) checked->setFocus();
  // Every close other than OK, Escape and the title bar included, is reported as kModalClosed.
  return exec() == QDialog::Accepted ? kModalOk : kModalClosed;
}

// A group with no checked button (id -1) counts as Molpro.
int TfrMOLDENselector::ItemIndex() const { return group_->checkedId() < 0 ? kMoldenMolpro : group_->checkedId(); }

bool TfrMOLDENselector::LoadOutput() const { return ItemIndex() == kMoldenORCA && cbOutput_->isChecked(); }

std::string TfrMOLDENselector::OutputFileName() const { return S(eOutputFileName_->Text()); }

void TfrMOLDENselector::accept() {
  // ORCA with the box checked needs an existing file. Otherwise the dialog stays open with the
  // hint, so the user can correct the name.
  if (ItemIndex() == kMoldenORCA && cbOutput_->isChecked() && !FileExists(eOutputFileName_->Text())) {
    ShowFileDoesNotExistHint(*eOutputFileName_);
    return;
  }
  QDialog::accept();
}

// done runs after OK as well as after a close, so a non-ORCA choice clears the name before
// OutputFileName reads it.
void TfrMOLDENselector::done(int result) {
  // Closing the window any way is the cancel; the output name is kept only for ORCA.
  if (ItemIndex() != kMoldenORCA) eOutputFileName_->SetText(QString());
  QDialog::done(result);
}

// ---- the Spartan question -------------------------------------------------------------------------

TfrSpartanVerboseLoad::TfrSpartanVerboseLoad(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrSpartanVerboseLoad"));
  setWindowTitle(QString::fromLatin1(kSpartanQuestionCaption));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The question itself also heads the body: a window manager cuts a caption this long.
  auto* question = new QLabel(QString::fromLatin1(kSpartanQuestionCaption), this);
  question->setObjectName(QStringLiteral("lQuestion"));
  QFont bold = question->font();
  bold.setBold(true);
  question->setFont(bold);
  question->setWordWrap(true);
  layout->addWidget(question);

  auto* group = new QGroupBox(this);
  auto* groupLayout = new QVBoxLayout(group);
  auto* text = new QLabel(QString::fromLatin1(kSpartanQuestionText), group);
  text->setWordWrap(true);
  groupLayout->addWidget(text);
  cbVoutput_ = new QCheckBox(QString::fromLatin1(kSpartanVoutputCaption), group);
  eVoutputFileName_ = new TFileField(QStringLiteral("Spartan verbose output"), group);
  cbArchive_ = new QCheckBox(QString::fromLatin1(kSpartanArchiveCaption), group);
  eArchivFileName_ = new TFileField(QStringLiteral("Spartan archive"), group);
  groupLayout->addWidget(cbVoutput_);
  groupLayout->addWidget(eVoutputFileName_);
  groupLayout->addWidget(cbArchive_);
  groupLayout->addWidget(eArchivFileName_);
  layout->addWidget(group);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  // Cancel is not an auto-default, so Enter goes to OK.
  cancel_->setAutoDefault(false);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addWidget(ok_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(cbVoutput_, &QCheckBox::toggled, eVoutputFileName_, &QWidget::setEnabled);
  connect(cbArchive_, &QCheckBox::toggled, eArchivFileName_, &QWidget::setEnabled);
}

int TfrSpartanVerboseLoad::Show(const std::string& voutputFileName, const std::string& archiveFileName) {
  eVoutputFileName_->SetText(Q(voutputFileName));
  eArchivFileName_->SetText(Q(archiveFileName));
  // Both boxes start checked and both fields enabled on each showing. Enabling the fields directly
  // matters because setChecked(true) on a box that is already checked emits no toggled signal.
  cbVoutput_->setChecked(true);
  cbArchive_->setChecked(true);
  eVoutputFileName_->setEnabled(true);
  eArchivFileName_->setEnabled(true);
  // OK takes the focus, so Enter accepts the names as offered.
  ok_->setFocus();
  // Cancel, Escape and the title bar all give kModalCancel.
  return exec() == QDialog::Accepted ? kModalOk : kModalCancel;
}

bool TfrSpartanVerboseLoad::LoadVoutput() const { return cbVoutput_->isChecked(); }
std::string TfrSpartanVerboseLoad::VoutputFileName() const { return S(eVoutputFileName_->Text()); }
bool TfrSpartanVerboseLoad::LoadArchive() const { return cbArchive_->isChecked(); }
std::string TfrSpartanVerboseLoad::ArchiveFileName() const { return S(eArchivFileName_->Text()); }

void TfrSpartanVerboseLoad::accept() {
  // The verbose output is checked first, so only the first missing file gets the hint. An
  // unchecked field is not tested at all, even when it is empty.
  if (cbVoutput_->isChecked() && !FileExists(eVoutputFileName_->Text())) {
    ShowFileDoesNotExistHint(*eVoutputFileName_);
    return;
  }
  if (cbArchive_->isChecked() && !FileExists(eArchivFileName_->Text())) {
    ShowFileDoesNotExistHint(*eArchivFileName_);
    return;
  }
  QDialog::accept();
}

}  // namespace zt
