// The questions a load asks, as the program's own windows: "Select MOLDEN generator" over every
// road that detects a file (File > Open with "Any file", "Add new diagram", a drop), the ORCA main
// output named in it, and the Spartan companion question.  The user is played at the real
// dialogs (open_save_test_util.h); the file dialogs before them are scripted.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <fstream>

#include "app/docwindow/filefilters.h"
#include "app/toolwnd/balloontip.h"
#include "app/spectrumwindow/ntopage.h"
#include "open_save_test_util.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"

using namespace zt;
using namespace zt::mwtest;

namespace {

class NoGLPanelsOffscreenDialogs : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) TNtoPage::SetUseGLPanel(false);
  }
};
[[maybe_unused]] ::testing::Environment* const kNoGLPanelsOffscreenDialogs =
    ::testing::AddGlobalTestEnvironment(new NoGLPanelsOffscreenDialogs);

std::string TestData(const std::string& relative) { return std::string(ZT_TEST_DATA_DIR) + "/" + relative; }

// What the file says of itself: the number of orbitals ("Ene=" lines) of a Molden file.
int MoldenOrbitalCount(const std::string& path) {
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find("Ene=") != std::string::npos) ++n;
  return n;
}

// Orbitals of a calculation, both spins.
int OrbitalCount(const TMoUnit* u) {
  const TMOList& mo = *u->MoList();
  int n = mo.FAlphaOrbitals ? mo.FAlphaOrbitals->Count() : 0;
  if (u->IsUHF && mo.FBetaOrbitals && mo.FBetaOrbitals != mo.FAlphaOrbitals) n += mo.FBetaOrbitals->Count();
  return n;
}

enum class Road { Open, Add, Drop };

// Opens `file` by one road with the detection row.  "Add new diagram" adds to the active window
// (an empty one made first); the others make a window.  `loaded` is the first calculation the
// file brought, nullptr when none.
struct Result {
  int windows = 0;
  const TMoUnit* loaded = nullptr;
  QStringList messages;
};
Result OpenBy(AppSession& app, Road road, const QString& file) {
  TfrMain& m = app.Main();
  TfrChild* target = road == Road::Add ? m.CreateChildForm(QStringLiteral("target")) : nullptr;
  Settle();
  const int before = static_cast<int>(m.Children().size());
  app.Dialogs.ClearCalls();
  switch (road) {
    case Road::Open:
      app.Dialogs.PushOpenAnswer({file}, kOpenDialogFirstRow);
      m.Action("FileOpen1")->trigger();
      break;
    case Road::Add:
      // "Any file" is the add dialog's last row.
      app.Dialogs.PushOpenAnswer({file}, static_cast<int>(AddDialogFilters().size()));
      m.Action("FileAddToChart1")->trigger();
      break;
    case Road::Drop: m.OpenDroppedFile(file.toStdString(), false); break;
  }
  Settle();
  Result r;
  r.windows = static_cast<int>(m.Children().size()) - before;
  r.messages = app.Dialogs.MessageTexts();
  TfrChild* c = target ? target : (r.windows > 0 ? m.Children().back() : nullptr);
  if (c && c->Document() && c->Document()->WorkMo->ListOfMoUnit()->Count() > 0)
    r.loaded = c->Document()->WorkMo->ListOfMoUnit()->Get(0);
  return r;
}

void SavePicture(QWidget& w, const char* name) {
  const QString path = QString::fromStdString(OutputDir()) + "/" + name;
  EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
}

}  // namespace

// The dialog made at start-up is the one the import asks; its texts, its items, the output field
// shown only for ORCA, and OK refused while the named output does not exist.
TEST(ImportDialogs, MoldenSelectorIsTheProgramsOwnDialog) {
  AppSession app;
  auto* d = dynamic_cast<TfrMOLDENselector*>(GetMoldenSelector());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->parentWidget(), &app.Main());
  EXPECT_EQ(d->windowTitle(), "Select MOLDEN generator");
  const QString note = d->findChild<QPlainTextEdit*>()->toPlainText();
  EXPECT_EQ(note, "The MOLDEN format has been detected.\nIt is not uniquely defined.\n"
                  "Please, select a program that generated this MOLDEN file:");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d->Item(i)->text(), QString::fromLatin1(kMoldenSelectorItems[i]));
  EXPECT_EQ(d->ItemIndex(), kMoldenMolpro);
  EXPECT_TRUE(d->findChildren<QPushButton*>().size() == 2);  // OK and the browse button: no Cancel

  QTemporaryDir dir;
  const QString output = dir.filePath("output");
  bool shownOnce = false, refused = false, fieldVisible = false, hiddenForTurbomole = false;
  QTimer::singleShot(0, [&] {
    // ORCA: the box and the field show; the proposed file does not exist, so OK keeps it open.
    d->Item(kMoldenORCA)->click();
    fieldVisible = d->OutputField()->isVisible() && d->OutputBox()->isVisible() && d->OutputBox()->isChecked();
    EXPECT_EQ(d->OutputField()->Text(), output);
    SavePicture(*d, "select_molden_generator_orca.png");
    d->OkButton()->click();
    refused = d->isVisible();
    d->Item(kMoldenTurbomole)->click();
    hiddenForTurbomole = !d->OutputField()->isVisible() && !d->OutputBox()->isVisible();
    SavePicture(*d, "select_molden_generator.png");
    shownOnce = true;
    d->OkButton()->click();
  });
  EXPECT_EQ(d->Show(output.toStdString()), kModalOk);
  EXPECT_TRUE(shownOnce);
  EXPECT_TRUE(fieldVisible);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(hiddenForTurbomole);
  EXPECT_EQ(d->ItemIndex(), kMoldenTurbomole);
  EXPECT_EQ(d->OutputFileName(), "");  // emptied on closing with another item than ORCA
  // The choice is kept for the next question and has the focus; the keyboard road: the arrows
  // move the choice, Tab goes on to the output box, Space unchecks it, Return is OK.
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(d->Item(kMoldenTurbomole)->isChecked());
    EXPECT_TRUE(d->Item(kMoldenTurbomole)->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(d->Item(kMoldenORCA)->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d->OutputBox());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(d->OutputBox()->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  EXPECT_EQ(d->Show(output.toStdString()), kModalOk);
  EXPECT_EQ(d->ItemIndex(), kMoldenORCA);
  EXPECT_FALSE(d->LoadOutput());
  // Closing the window is the cancel.
  QTimer::singleShot(0, [&] { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_EQ(d->Show(output.toStdString()), kModalClosed);
}

// The questions go with the program's windows: afterwards the import asks nobody.
TEST(ImportDialogs, QuestionsAreUninstalledAtTheEnd) {
  ASSERT_EQ(GetMoldenSelector(), nullptr);
  { AppSession app; }
  EXPECT_EQ(GetMoldenSelector(), nullptr);
  EXPECT_EQ(GetSpartanQuestion(), nullptr);
}

// Every Molden fixture of ORCA, Turbomole and CFOUR through every road that detects: the dialog is
// asked once, and one window holds as many orbitals as the file lists.  Closing the dialog gives
// no window and no message.
TEST(ImportDialogs, MoldenFilesOpenThroughTheSelectorOnEveryRoad) {
  if (!HaveFixture("molden/orca/nh3_orca.molden")) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  struct Folder {
    const char* Path;
    int Item;
  } folders[] = {{"molden/orca", kMoldenORCA}, {"molden/turbomole", kMoldenTurbomole}, {"molden/cfour", kMoldenCFOUR}};
  int files = 0;
  for (const Folder& f : folders) {
    for (const auto& e : std::filesystem::directory_iterator(Fixture(f.Path))) {
      const QString file = QString::fromStdString(e.path().string());
      for (Road road : {Road::Open, Road::Add, Road::Drop}) {
        SCOPED_TRACE(e.path().string() + " road " + std::to_string(static_cast<int>(road)));
        MoldenSelectorUser user;
        user.Item = f.Item;
        const Result r = OpenBy(app, road, file);
        EXPECT_EQ(user.Shows, 1);
        EXPECT_EQ(r.windows, road == Road::Add ? 0 : 1);
        // A listing with fewer orbitals than basis functions (the Zn file lists 17 of 104 on
        // purpose) is loaded with one warning that says so; every other file loads silently.
        if (e.path().filename() == "orca_zn_cc_pvqz_pure.molden") {
          ASSERT_EQ(r.messages.size(), 1);
          EXPECT_TRUE(r.messages[0].startsWith("The file lists 17 orbitals for 104 basis functions"));
        } else {
          EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(" | ").toStdString();
        }
        ASSERT_NE(r.loaded, nullptr);
        EXPECT_EQ(OrbitalCount(r.loaded), MoldenOrbitalCount(e.path().string()));
        CloseAllWindows(m);
      }
      for (Road road : {Road::Open, Road::Add, Road::Drop}) {
        MoldenSelectorUser user;
        user.Cancel = true;
        const Result r = OpenBy(app, road, file);
        EXPECT_EQ(user.Shows, 1);
        EXPECT_EQ(r.windows, 0);
        EXPECT_EQ(r.loaded, nullptr);
        EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(" | ").toStdString();
        CloseAllWindows(m);
      }
      ++files;
    }
  }
  EXPECT_GE(files, 12);
}

// ORCA: the main output named in the dialog gives the spectrum its states, with the energies and
// oscillator strengths the output prints; an output of another molecule, a cut one or another
// program's is refused with one message and the Molden file opens without states.
TEST(ImportDialogs, OrcaMainOutputNamedInTheSelector) {
  if (!HaveFixture("orca/orca5_dvb_td.out")) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  const QString molden = QString::fromStdString(TestData("import/orca/dvb_sto3g_orca.molden"));
  const QString output = QString::fromStdString(Fixture("orca/orca5_dvb_td.out"));
  {
    MoldenSelectorUser user;
    user.Item = kMoldenORCA;
    user.Output = output;
    const Result r = OpenBy(app, Road::Open, molden);
    ASSERT_EQ(r.windows, 1);
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(" | ").toStdString();
    const TMoUnit* u = r.loaded;
    ASSERT_EQ(u->WorkExS()->CalculatedSpectrs->Count(), 1);
    const TCalculatedSpectr& sp = *u->WorkExS()->CalculatedSpectrs->Get(0);
    ASSERT_EQ(sp.CountPeaks(), 10);
    // "STATE  2:  E=   0.210641 au" and the absorption row "2 ... 1.171011871"
    EXPECT_NEAR(sp.ExcitedStates()->Get(1)->Energy(), 0.210641 * 27.211386245988, 1e-9);
    EXPECT_NEAR(sp.ExcitedStates()->Get(1)->OscillForce, 1.171011871, 1e-12);
    CloseAllWindows(m);
  }
  QTemporaryDir dir;
  const QString cut = dir.filePath("cut.out");
  WriteBytes(cut, FileBytes(output).left(FileBytes(output).size() / 2));
  const QString nh3 = QString::fromStdString(Fixture("molden/orca/nh3_orca.molden"));
  const struct {
    QString Molden, Output;
  } refused[] = {{nh3, output}, {molden, cut}, {molden, QString::fromStdString(Fixture("gamess/dvb_sp.out"))}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Molden.toStdString() + " with " + c.Output.toStdString());
    MoldenSelectorUser user;
    user.Item = kMoldenORCA;
    user.Output = c.Output;
    const Result r = OpenBy(app, Road::Open, c.Molden);
    ASSERT_EQ(r.windows, 1);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].contains("does not belong to this Molden file")) << r.messages[0].toStdString();
    EXPECT_EQ(r.loaded->WorkExS()->CalculatedSpectrs->Count(), 0);
    CloseAllWindows(m);
  }
}

// Spartan: the question comes up when the companions are not beside the output; OK with them
// loads the basis; Cancel loads the orbitals and says what is missing.
TEST(ImportDialogs, SpartanCompanionQuestion) {
  AppSession app;
  TfrMain& m = app.Main();
  auto* d = dynamic_cast<TfrSpartanVerboseLoad*>(GetSpartanQuestion());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle(), "Would you like to load data from Spartan Verbose Output?");
  EXPECT_EQ(d->VoutputBox()->text(), "Load data from \"voutput\" file:");
  EXPECT_EQ(d->ArchiveBox()->text(), "Load data from \"archive\" file:");
  QTemporaryDir dir;
  const QString out = dir.filePath("water.out");
  WriteBytes(out, FileBytes(QString::fromStdString(TestData("import/spartan/water_rhf.out"))));
  const QString voutput = QString::fromStdString(TestData("import/spartan/voutput"));
  const QString archive = QString::fromStdString(TestData("import/spartan/archive_pure"));
  {
    // The picture, and a missing file named: OK keeps the question open.
    bool stayed = false;
    QTimer::singleShot(0, [&] {
      SavePicture(*d, "spartan_question.png");
      d->OkButton()->click();
      stayed = d->isVisible();
      d->CancelButton()->click();
    });
    EXPECT_EQ(d->Show(dir.filePath("voutput").toStdString(), dir.filePath("archive").toStdString()), kModalCancel);
    EXPECT_TRUE(stayed);
  }
  {
    SpartanQuestionUser user;
    user.Voutput = voutput;
    user.Archive = archive;
    const Result r = OpenBy(app, Road::Open, out);
    EXPECT_EQ(user.Shows, 1);
    ASSERT_EQ(r.windows, 1);
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(" | ").toStdString();
    const TMoUnit* u = r.loaded;
    EXPECT_EQ(u->Basis()->Size(), 12);
    EXPECT_EQ(u->WorkExS()->CalculatedSpectrs->Count(), 1);
    CloseAllWindows(m);
  }
  {
    SpartanQuestionUser user;
    user.Cancel = true;
    const Result r = OpenBy(app, Road::Open, out);
    EXPECT_EQ(user.Shows, 1);
    ASSERT_EQ(r.windows, 1);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].contains("was loaded without its companion files")) << r.messages[0].toStdString();
    EXPECT_TRUE(r.messages[0].contains("no \"archive\" file")) << r.messages[0].toStdString();
    EXPECT_TRUE(r.loaded->Basis()->IsEmpty());
    CloseAllWindows(m);
  }
}

namespace {

// The window on the screen now that shows `text` (a hint), nullptr when none does.
QWidget* WindowShowing(const QString& text) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (auto* l = qobject_cast<QLabel*>(w); l && l->text() == text) return w;
    for (QLabel* l : w->findChildren<QLabel*>())
      if (l->isVisible() && l->text() == text && l->window() == w) return w;
  }
  return nullptr;
}

}  // namespace

// OK clicked with the mouse while a named file is missing: the dialog stays, and the hint stays
// on the screen at the field that names the missing file, which has the keyboard.
TEST(ImportDialogs, MissingFileHintStaysAfterAClickOnOk) {
  AppSession app;
  auto* selector = dynamic_cast<TfrMOLDENselector*>(GetMoldenSelector());
  auto* spartan = dynamic_cast<TfrSpartanVerboseLoad*>(GetSpartanQuestion());
  ASSERT_NE(selector, nullptr);
  ASSERT_NE(spartan, nullptr);
  QTemporaryDir dir;
  const QString present = dir.filePath("present");
  WriteBytes(present, "x");
  const QString missing = dir.filePath("missing");
  const QString hint = QString::fromLatin1(kFileDoesNotExistHint);

  struct Case {
    const char* name;
    QDialog* dialog;
    std::function<void()> fill;  // names the files in the shown dialog
    TFileField* field;           // the field the hint belongs to
    QPushButton* ok;
    std::function<int()> show;
  };
  const Case cases[] = {
      {"ORCA main output", selector,
       [&] {
         selector->Item(kMoldenORCA)->click();
         selector->OutputBox()->setChecked(true);
       },
       selector->OutputField(), selector->OkButton(), [&] { return selector->Show(missing.toStdString()); }},
      {"Spartan voutput", spartan, [] {}, spartan->VoutputField(), spartan->OkButton(),
       [&] { return spartan->Show(missing.toStdString(), present.toStdString()); }},
      {"Spartan archive", spartan, [] {}, spartan->ArchiveField(), spartan->OkButton(),
       [&] { return spartan->Show(present.toStdString(), missing.toStdString()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool stayed = false, focused = false, closedByItsButton = false;
    QWidget* shown = nullptr;
    QRect at, dialogAt;
    QTimer::singleShot(0, [&] {
      SettledFrame(*c.dialog);  // the dialog has taken its place, as before a person's click
      c.fill();
      QTest::mouseClick(c.ok, Qt::LeftButton);
      QTest::qWait(300);  // the focus moves, further events arrive: the hint must outlive them
      stayed = c.dialog->isVisible();
      shown = WindowShowing(hint);
      if (shown) at = shown->frameGeometry();
      dialogAt = c.dialog->frameGeometry();
      focused = c.field->Edit()->hasFocus();
      // Its close button closes it, and only it.
      if (auto* tip = qobject_cast<BalloonTip*>(shown); tip && tip->closeButton()) {
        QPointer<BalloonTip> guard(tip);
        QTest::mouseClick(tip->closeButton(), Qt::LeftButton);
        closedByItsButton = QTest::qWaitFor([&] { return guard.isNull() || !guard->isVisible(); }, 5000) &&
                            c.dialog->isVisible();
      }
      c.dialog->close();
    });
    c.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return WindowShowing(hint) == nullptr; }, 10000))
        << "the hint outlives its dialog";
    EXPECT_TRUE(stayed);
    ASSERT_NE(shown, nullptr) << "no hint on the screen";
    EXPECT_TRUE(focused);
    // An error with a close button.
    EXPECT_EQ(BalloonTip::LastShown().icon, BalloonTip::Icon::Error);
    EXPECT_TRUE(BalloonTip::LastShown().closeButton);
    EXPECT_TRUE(closedByItsButton);
    // Beside the dialog, level with the field: it covers none of the dialog's controls (OK, the
    // next file's row), and its arrow stands at the field's height.
    const QRect field(c.field->Edit()->mapToGlobal(QPoint(0, 0)), c.field->Edit()->size());
    EXPECT_FALSE(at.intersects(dialogAt)) << "hint " << at.x() << "," << at.y() << " " << at.width() << "x"
                                          << at.height() << "; dialog " << dialogAt.x() << "," << dialogAt.y() << " "
                                          << dialogAt.width() << "x" << dialogAt.height();
    EXPECT_TRUE(at.left() - dialogAt.right() <= 4 || dialogAt.left() - at.right() <= 4);
    EXPECT_TRUE(at.top() <= field.center().y() && field.center().y() <= at.bottom())
        << at.top() << ".." << at.bottom() << " vs " << field.center().y();
    EXPECT_EQ(BalloonTip::LastShown().globalPos.y(), field.center().y());
  }
  // The Spartan question says what it asks in its own body, not only in its caption.
  bool inBody = false;
  for (QLabel* l : spartan->findChildren<QLabel*>()) inBody = inBody || l->text() == spartan->windowTitle();
  EXPECT_TRUE(inBody);
}
