// The small windows of the shell (offscreen): "About Zentoralis" (centring, link, closing),
// "Calculations summary" (values, symmetry table, which entry is chosen), "Document properties"
// (OK marks the document changed, Cancel does not, texts survive the file) and "Zoom" (timer,
// source rectangle, the picture without a readable screen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "app/analysis/structureexports.h"
#include "app/bridge/dialogservice.h"
#include "app/docwindow/frchild.h"
#include "app/docwindow/smallwindows.h"
#include "import/dirac.h"
#include "present/documentoptions.h"
#include "present/options.h"
#include "structure_window_test_util.h"

using namespace zt;
using namespace zt_test;

namespace {

// Pictures written by these tests go to the shared test output folder.
QString Pictures() { return QString::fromStdString(OutputDirPath()); }

// Runs `act` on the modal dialog once it is shown, and closes what is left open after 5 s.
void WhenModal(std::function<void(QWidget&)> act) {
  // A zero-delay shot fires from the event loop that exec starts, so the action runs once the
  // modal dialog is up, and it reaches the dialog through activeModalWidget.
  QTimer::singleShot(0, [act] {
    if (QWidget* d = QApplication::activeModalWidget()) act(*d);
  });
  // The 5 s shot closes any modal dialog that is still open, so a test whose action failed
  // finishes instead of hanging in exec.
  QTimer::singleShot(5000, [] {
    if (QWidget* m = QApplication::activeModalWidget()) m->close();
  });
}

// Answering No lets a window with unsaved changes close without saving, while the count shows
// whether the question was asked at all.
struct AskRecorder : TChildAppHooks {
  int asked = 0;
  Answer AskSaveChanges(const std::string&) override {
    ++asked;
    return Answer::No;
  }
};

struct NoSleep : ISleeper {};

}  // namespace

TEST(SmallWindows, AboutCentresOpensTheLinkAndCloses) {
  QWidget main;
  // A window with a known frame, so the About box's centring can be compared against it.
  main.setGeometry(100, 80, 900, 700);
  main.show();
  TfrAbout about(&main);
  EXPECT_EQ(about.windowTitle(), QStringLiteral("About Zentoralis"));
  EXPECT_EQ(about.VersionLabel()->text(), QStringLiteral("Version 4.80"));
  EXPECT_EQ(about.ProductLabel()->text(), QStringLiteral("Zentoralis"));
  EXPECT_EQ(about.size(), QSize(TfrAbout::kWidth, TfrAbout::kHeight));

  // Records the URLs opened through the shell service, so clicking the link can be checked without
  // launching anything.
  RecordingShellService shell;
  QPoint first, second;
  bool stayed = false;
  // Inside the modal loop the test records the dialog's position, clicks the link and confirms the
  // dialog is still visible, then closes it with Escape, so exec returns Rejected.
  WhenModal([&](QWidget& d) {
    first = d.frameGeometry().topLeft();
    // The link opens the address of its hint, once, and the window stays.
    QTest::mouseClick(about.LinkLabel(), Qt::LeftButton);
    stayed = d.isVisible();
    d.grab().save(Pictures() + "/small_about.png");
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_EQ(about.ExecFor(), QDialog::Rejected);
  // The first showing is centred on the main window's frame.
  EXPECT_EQ(first, CentredOn(main.frameGeometry(), about.frameGeometry().size()));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(shell.Urls, QStringList{about.LinkLabel()->toolTip()});
  EXPECT_FALSE(about.LinkLabel()->toolTip().isEmpty());

  // The main window moves; the next showing centres anew.  A click on a label closes.
  main.move(main.pos() + QPoint(100, 50));
  WhenModal([&](QWidget&) {
    second = about.frameGeometry().topLeft();
    // A click on the version label ends the dialog as Accepted.
    QTest::mouseClick(about.VersionLabel(), Qt::LeftButton);
  });
  EXPECT_EQ(about.ExecFor(), QDialog::Accepted);
  EXPECT_EQ(second - first, QPoint(100, 50));
  // The count stays at one, so clicking the version label opened no link.
  EXPECT_EQ(shell.Urls.size(), 1);
}

TEST(SmallWindows, SummaryOfDvb) {
  if (!HaveFixture("gamess/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  QuietMessages quiet;
  DocHarness h;
  TMoUnit* u = h.Load("gamess/dvb_sp.out", 1);
  ASSERT_NE(u, nullptr);
  TfrProperties summary;
  EXPECT_EQ(summary.windowTitle(), QStringLiteral("Calculations summary"));
  EXPECT_STREQ(TfrProperties::FieldLabel(TfrProperties::NumberOfMOs), "Number of MOs =  ");
  EXPECT_STREQ(TfrProperties::FieldLabel(TfrProperties::BasisFunctions), "Number of basis functions =  ");
  // With a null calculation and only one loaded, the list has a single entry and the fields show
  // that calculation.
  summary.Fill(h.doc.get(), nullptr);
  ASSERT_EQ(summary.DiagramList()->count(), 1);
  const std::vector<std::pair<TfrProperties::Field, const char*>> expected = {
      {TfrProperties::OriginalFileName, "dvb_sp.out"}, {TfrProperties::NumberOfMOs, "60"},
      {TfrProperties::OccupiedAlpha, "35"},            {TfrProperties::OccupiedBeta, "35"},
      {TfrProperties::BasisFunctions, "60"},           {TfrProperties::HOMONumber, "35"},
      {TfrProperties::LUMONumber, "36"},               {TfrProperties::NumberOfAtoms, "20"},
      {TfrProperties::Energy, "-382.050635333"},
  };
  for (const auto& [field, text] : expected) EXPECT_EQ(summary.FieldText(field), QString::fromLatin1(text)) << field;
  // The expected coefficient comes from the unit's own method, so the check follows whatever that
  // method formats.
  EXPECT_EQ(summary.FieldText(TfrProperties::LargestCoefficient), QString::fromStdString(u->GetLargestMOCoefficient()));
  // The box holds a header plus one row per symmetry, four rows here for this molecule.
  const QStringList box = summary.SymmetryBox()->toPlainText().split('\n');
  ASSERT_EQ(box.size(), 5);
  EXPECT_EQ(box[0], QStringLiteral("Symmetry         Occupied     Virtual  "));
  const QStringList labels = {"bu", "ag", "au", "bg"};
  const QStringList occupied = {"15", "15", "2", "3"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(box[i + 1].startsWith("  " + labels[i])) << box[i + 1].toStdString();
    // The search starts at column 4, past the two-space indent and the label, so it finds the
    // occupied count, which must begin at column 28.
    EXPECT_EQ(box[i + 1].indexOf(occupied[i], 4), 28) << box[i + 1].toStdString();
  }
  summary.resize(TfrProperties::kWidth, TfrProperties::kHeight);
  // Every value shows whole at the dialog's size; the largest coefficient ("-1.005 - MO #60,
  // AO #52") was cut off beside its long label.
  summary.show();
  QApplication::processEvents();
  // Each field's line edit is found by an object name equal to its label; each one must be at
  // least 4 pixels wider than its text's advance.
  for (int f = 0; f < TfrProperties::FieldCount; ++f) {
    const auto field = static_cast<TfrProperties::Field>(f);
    auto* edit = summary.findChild<QLineEdit*>(QString::fromLatin1(TfrProperties::FieldLabel(field)));
    ASSERT_NE(edit, nullptr) << f;
    EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 4)
        << TfrProperties::FieldLabel(field) << " " << edit->text().toStdString() << " in " << edit->width();
  }
  summary.grab().save(Pictures() + "/small_summary_dvb.png");
  summary.hide();
}

// A DIRAC output gives the SCF's total energy; a copy without that line gives none, which the
// summary says instead of showing 0.
TEST(SmallWindows, SummaryEnergyOfDiracOrNotAvailable) {
  if (!HaveFixture("dirac/dirac23_scheme6_N2.out")) GTEST_SKIP() << "fixtures absent";
  QuietMessages quiet;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString();
  // The basis file is placed beside the two output copies in the temporary folder, which is where
  // they are read from.
  std::filesystem::copy_file(std::string(ZT_TEST_DATA_DIR) + "/import/dirac/N_sto3g_uncontracted.basis.L",
                             folder + "/basis.L");
  QFile in(QString::fromStdString(Fixture("dirac/dirac23_scheme6_N2.out")));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray text = in.readAll();
  const QByteArray line = "   Total energy                             :    -107.72315554346288\n";
  // The energy line occurs exactly once, so removing it leaves a copy with no total energy at all.
  ASSERT_EQ(text.count(line), 1);
  QByteArray without = text;
  without.replace(line, "");
  for (const auto& [name, bytes] : {std::pair{"n2.out", text}, std::pair{"n2_cut.out", without}}) {
    QFile out(QString::fromStdString(folder + "/" + name));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }
  RegisterDiracLoader();
  DocHarness h;
  TMoUnit* whole = h.Read(folder + "/n2.out", 15);
  TMoUnit* cut = h.Read(folder + "/n2_cut.out", 15);
  ASSERT_TRUE(whole && cut) << (quiet.texts.empty() ? "" : quiet.texts[0]);
  TfrProperties summary;
  summary.Fill(h.doc.get(), whole);
  EXPECT_EQ(summary.FieldText(TfrProperties::OriginalFileName), QStringLiteral("n2.out"));
  // The summary shows nine decimals: -107.72315554346288 appears as -107.723155543.
  EXPECT_EQ(summary.FieldText(TfrProperties::Energy), QStringLiteral("-107.723155543"));
  EXPECT_EQ(summary.FieldText(TfrProperties::OccupiedAlpha), QStringLiteral("7"));
  summary.Fill(h.doc.get(), cut);
  EXPECT_EQ(summary.FieldText(TfrProperties::OriginalFileName), QStringLiteral("n2_cut.out"));
  EXPECT_EQ(summary.FieldText(TfrProperties::Energy), QStringLiteral("not available"));
  // Only the energy differs between the copies; the occupied count is still read.
  EXPECT_EQ(summary.FieldText(TfrProperties::OccupiedAlpha), QStringLiteral("7"));
}

TEST(SmallWindows, SummaryChoosesItsEntry) {
  if (!HaveFixture("gamess/dvb_sp.out") || !HaveFixture("gamess/dvb_un_sp.out")) GTEST_SKIP() << "fixtures absent";
  QuietMessages quiet;
  DocHarness h;
  TMoUnit* rhf = h.Load("gamess/dvb_sp.out", 1);
  TMoUnit* alpha = h.Load("gamess/dvb_un_sp.out", 1);
  ASSERT_TRUE(rhf && alpha);
  // The unrestricted file yields an alpha unit linked to its beta partner, so there are three
  // entries: the restricted unit, alpha and beta.
  TMoUnit* beta = alpha->OtherSpinMoUnit;
  TfrProperties summary;
  // The given calculation: the beta half of the pair.
  summary.Fill(h.doc.get(), beta);
  ASSERT_EQ(summary.DiagramList()->count(), 3);
  // The beta unit is given explicitly, so it is chosen at index 2 even though another calculation
  // might be active.
  EXPECT_EQ(summary.DiagramList()->currentIndex(), 2);
  EXPECT_TRUE(summary.DiagramList()->currentText().endsWith(" (Beta)"));
  EXPECT_EQ(summary.FieldText(TfrProperties::OccupiedAlpha), QStringLiteral("35"));
  EXPECT_EQ(summary.FieldText(TfrProperties::OccupiedBeta), QStringLiteral("34"));
  EXPECT_EQ(summary.FieldText(TfrProperties::HOMONumber), QStringLiteral("34"));
  // None given: the active one.
  h.doc->SetActiveMoUnit(rhf);
  summary.Fill(h.doc.get(), nullptr);
  EXPECT_EQ(summary.DiagramList()->currentIndex(), 0);
  EXPECT_EQ(summary.FieldText(TfrProperties::HOMONumber), QStringLiteral("35"));
  // Choosing another entry shows it.
  summary.DiagramList()->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, so the signal is emitted by hand to simulate the user
  // picking the alpha entry.
  emit summary.DiagramList()->activated(1);
  EXPECT_EQ(summary.FieldText(TfrProperties::HOMONumber), QStringLiteral("35"));
  EXPECT_TRUE(summary.FieldText(TfrProperties::OriginalFileName) == QStringLiteral("dvb_un_sp.out"));
  // No active calculation: the first entry, the fields as they were.
  for (TMoUnit* u : {rhf, alpha, beta}) u->SetVisible(false);
  h.doc->SetActiveMoUnit(nullptr);
  summary.Fill(h.doc.get(), nullptr);
  EXPECT_EQ(summary.DiagramList()->currentIndex(), 0);
  EXPECT_EQ(summary.FieldText(TfrProperties::OriginalFileName), QStringLiteral("dvb_un_sp.out"));
  // Without a document nothing changes; shown modally it closes with Esc.
  WhenModal([](QWidget& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  // A null document refills nothing, so the list still holds its three entries after the dialog
  // closes.
  EXPECT_EQ(summary.ShowFor(nullptr, nullptr), QDialog::Rejected);
  EXPECT_EQ(summary.DiagramList()->count(), 3);
}

TEST(SmallWindows, DocumentPropertiesOkCancelAndTheFile) {
  NoSleep sleeper;
  AskRecorder hooks;
  ToolState tools;
  TfrDocumentProperties dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Document properties"));

  // OK after an edit: the window's close asks about saving.
  {
    TfrChild child(&hooks, &tools, &sleeper);
    child.show();
    TDocument* doc = child.Document();
    // Starting from saved means a false afterwards can only come from the dialog's OK.
    doc->FileSaved = true;
    WhenModal([&](QWidget&) {
      dialog.SubjectEdit()->setText("Subject of the test");
      dialog.grab().save(Pictures() + "/small_document_properties.png");
      dialog.OkButton()->click();
    });
    EXPECT_EQ(dialog.ShowFromDocument(doc), QDialog::Accepted);
    // After closing, the dialog no longer refers to the document.
    EXPECT_EQ(dialog.Doc(), nullptr);
    EXPECT_EQ(doc->Options()->DocumentProperties->Subject, "Subject of the test");
    EXPECT_FALSE(doc->FileSaved);
    hooks.asked = 0;
    child.close();
    // The close asks about saving exactly once, because OK marked the document as changed.
    EXPECT_EQ(hooks.asked, 1);
  }
  // Cancel (and Esc): nothing changes, nothing is asked.
  {
    TfrChild child(&hooks, &tools, &sleeper);
    child.show();
    TDocument* doc = child.Document();
    doc->Options()->DocumentProperties->Subject = "kept";
    doc->FileSaved = true;
    WhenModal([&](QWidget&) {
      // Opening the dialog loads the document's current subject into the field.
      EXPECT_EQ(dialog.SubjectEdit()->text(), QStringLiteral("kept"));
      dialog.SubjectEdit()->setText("changed");
      dialog.CancelButton()->click();
    });
    EXPECT_EQ(dialog.ShowFromDocument(doc), QDialog::Rejected);
    // Escape has to discard the edit the same way the Cancel button does.
    WhenModal([&](QWidget& d) {
      dialog.SubjectEdit()->setText("changed");
      QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.ShowFromDocument(doc), QDialog::Rejected);
    EXPECT_EQ(doc->Options()->DocumentProperties->Subject, "kept");
    EXPECT_TRUE(doc->FileSaved);
    hooks.asked = 0;
    child.close();
    // The document is still marked as saved, so closing asks nothing.
    EXPECT_EQ(hooks.asked, 0);
  }
  // The texts go into the file in Windows-1252: accented Latin survives, the rest becomes "?".
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("props.orbs").toStdString();
  {
    TDocument doc;
    dialog.Load(&doc);
    dialog.AuthorsEdit()->setText(QString::fromUtf8("J\xC3\xB6rg M\xC3\xBCller"));
    dialog.KeywordsEdit()->setText(QString::fromUtf8("\xCE\xA9mega"));
    dialog.CommentsEdit()->setPlainText("two\nlines");
    dialog.accept();
    doc.SaveToOrbsFile(path);
  }
  TDocument back;
  ASSERT_TRUE(back.LoadFromOrbsFile(path));
  const TDocumentProperties& p = *back.Options()->DocumentProperties;
  EXPECT_EQ(p.Authors, "J\xC3\xB6rg M\xC3\xBCller");
  // The leading character, which has no Windows-1252 form, comes back as a single "?", while the
  // rest of the word survives.
  EXPECT_EQ(p.KeyWords, "?mega");
  // Carriage returns are stripped before comparing, so line endings written in the file do not
  // affect the check.
  EXPECT_EQ(QString::fromStdString(p.Comments).remove('\r'), QStringLiteral("two\nlines"));
}

TEST(SmallWindows, ZoomTimerAndSource) {
  TfrZoom zoom;
  EXPECT_EQ(zoom.caption(), QStringLiteral("Zoom"));
  // The zoom view is active only while its window is shown; hiding it stops it and drops the
  // picture.
  EXPECT_FALSE(zoom.View()->IsActive());
  zoom.show();
  EXPECT_TRUE(zoom.View()->IsActive());
  EXPECT_EQ(zoom.View()->Timer()->interval(), 10);
  // Offscreen there is no screen picture: the background and the cross-hair, no error.
  zoom.View()->Grab();
  QApplication::processEvents();
  zoom.grab().save(Pictures() + "/small_zoom.png");
  zoom.hide();
  EXPECT_FALSE(zoom.View()->IsActive());
  EXPECT_TRUE(zoom.View()->Picture().isNull());

  const QRect screen(0, 0, 1024, 768);
  const QSize client(232, 129);
  // For a 232 by 129 client the source is 77 by 43, placed so the cursor at (500, 400) lies 38 and
  // 21 pixels from its left and top edges.
  EXPECT_EQ(TZoomView::SourceRect(client, QPoint(500, 400), screen), QRect(500 - 38, 400 - 21, 77, 43));
  // At both corners the rectangle keeps its full size and is shifted back inside the screen
  // instead of being clipped.
  for (const QPoint cursor : {QPoint(0, 0), QPoint(1023, 767)}) {
    const QRect r = TZoomView::SourceRect(client, cursor, screen);
    EXPECT_EQ(r.size(), QSize(77, 43));
    EXPECT_TRUE(screen.contains(r)) << cursor.x();
  }
  // A screen not at the origin.
  const QRect second(1024, 0, 800, 600);
  // With a screen whose origin is at x 1024, the clamping uses that screen's own bounds, not the
  // origin.
  EXPECT_TRUE(second.contains(TZoomView::SourceRect(client, QPoint(1024, 0), second)));
}
