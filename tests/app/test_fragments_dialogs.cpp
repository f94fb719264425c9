// The fragment dialogs driven like a user: the group dialog's typed numbers and the balloons of
// its findings, the bond dialog's two fragments, and the fragmentation dialog's working copy,
// commands, Apply on an unrestricted pair, switching with pending changes and the diagram's
// fragment-colour mode.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/bridge/dialogservice.h"
#include "app/docwindow/fragmentdialogs.h"
#include "app/toolwnd/balloontip.h"
#include "app/toolwnd/colorbutton.h"
#include "core/random.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/workmo.h"
#include "workmo_test_util.h"

using namespace zt;

namespace {

// Twenty atoms, numbered 1..20 (the size of divinylbenzene).
std::unique_ptr<TAtoms> TwentyAtoms() {
  // Twenty atoms numbered 1 to 20, the first ten C and the rest H, with no basis functions. The
  // dialogs' number checks take their upper bound from this count.
  auto atoms = std::make_unique<TAtoms>(true);
  for (int i = 0; i < 20; ++i) {
    auto a = std::make_unique<TAtom>(0.0, 0.0, 1.4 * i, i < 10 ? "C" : "H");
    a->Number = i + 1;
    atoms->Add(std::move(a));
  }
  atoms->SetSelfAsParentToAtoms();
  return atoms;
}

// Text and anchor widget of the most recent balloon, as recorded by BalloonTip.
QString Balloon() { return BalloonTip::LastShown().text; }
QWidget* BalloonAnchor() { return BalloonTip::LastShown().anchor.data(); }

// Clears the field and then types key by key, so the line edit receives real key events rather
// than a setText.
void Type(QLineEdit* e, const QString& text) {
  e->clear();
  QTest::keyClicks(e, text);
}

void Enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }

}  // namespace

// The dialog opens with focus on the name and NotDone set. NotDone clears only when a group is
// accepted.
TEST(GroupDialog, TypedNumbersThenEnter) {
  auto atoms = TwentyAtoms();
  TListOfAtomsGroups groups(atoms.get());
  TfrAddNewGroupOfAtoms dlg;
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Add/Change new group"));
  dlg.OtherGroups = &groups;
  dlg.PrepareToAdd();
  dlg.show();
  EXPECT_EQ(dlg.focusWidget(), dlg.eName());
  EXPECT_TRUE(dlg.NotDone);

  struct Case {
    const char* numbers;
    const char* message;  // nullptr: accepted
    const char* stored;
  };
  // Accepted cases list the normalised text the group stores, and refused cases list the balloon
  // text. Unlike checkGroupText, blank numbers give the empty-field message here.
  const Case cases[] = {
      {"8 - 10, 1", nullptr, "1, 8 - 10"},
      {"1, 2,", nullptr, "1, 2"},
      {"3,2,1,5,6", nullptr, "1 - 3, 5, 6"},
      {"5 - 3", "Syntax error", nullptr},
      {"0", "Syntax error", nullptr},
      {"1;2", "Syntax error", nullptr},
      {"1,,2", "Syntax error", nullptr},
      {"   ", "Field \"Numbers of atoms\" is empty", nullptr},
      {"1, 2, 2", "The value 2 repeated more then one time", nullptr},
      {"21", "The value 21 is too big. It must be in 1..20", nullptr},
  };
  for (const Case& c : cases) {
    dlg.OtherGroups = &groups;  // the caller's part: the dialog forgets them when it closes
    dlg.PrepareToAdd();
    dlg.show();
    Type(dlg.eName(), QStringLiteral("G"));
    Type(dlg.eNumbers(), QString::fromLatin1(c.numbers));
    // Resetting before the key press makes ShownCount 0 mean that this press showed no balloon.
    BalloonTip::ResetLastShown();
    Enter(dlg.eNumbers());
    if (!c.message) {
      EXPECT_FALSE(dlg.NotDone) << c.numbers;
      // Accepted: the dialog closes with Accepted and holds the new group.
      EXPECT_EQ(dlg.result(), QDialog::Accepted);
      EXPECT_FALSE(dlg.isVisible());
      ASSERT_TRUE(dlg.GroupOfAtoms) << c.numbers;
      EXPECT_EQ(dlg.GroupOfAtoms->AtomsNumbersAsString, c.stored);
      EXPECT_EQ(dlg.GroupOfAtoms->Name, "G");
      EXPECT_EQ(BalloonTip::ShownCount(), 0);
      continue;
    }
    EXPECT_TRUE(dlg.NotDone) << c.numbers;
    EXPECT_TRUE(dlg.isVisible()) << c.numbers;
    EXPECT_FALSE(dlg.GroupOfAtoms) << c.numbers;
    // Refused: the dialog stays open with an error balloon shown for 5000 ms at the numbers field.
    // Focus moves there, and the typed text is kept.
    EXPECT_EQ(Balloon(), QString::fromLatin1(c.message)) << c.numbers;
    EXPECT_EQ(BalloonTip::LastShown().header, QStringLiteral("Error"));
    EXPECT_EQ(BalloonTip::LastShown().icon, BalloonTip::Icon::Error);
    EXPECT_EQ(BalloonTip::LastShown().timeout, 5000);
    EXPECT_EQ(BalloonAnchor(), dlg.eNumbers()) << c.numbers;
    EXPECT_EQ(dlg.focusWidget(), dlg.eNumbers());
    EXPECT_EQ(dlg.eNumbers()->text(), QString::fromLatin1(c.numbers)) << "the text stays";
  }
  // An empty name comes first, at the name field.
  dlg.PrepareToAdd();
  dlg.show();
  Type(dlg.eNumbers(), QStringLiteral("1"));
  dlg.eName()->setText(QStringLiteral("   "));
  Enter(dlg.eNumbers());
  EXPECT_EQ(Balloon(), QStringLiteral("Field \"Name\" is empty"));
  EXPECT_EQ(BalloonAnchor(), dlg.eName());
  EXPECT_EQ(dlg.focusWidget(), dlg.eName());
  // Escape closes with nothing done.
  QTest::keyClick(dlg.eName(), Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(dlg.NotDone);
  // Because closing clears OtherGroups, each case above sets it again before PrepareToAdd.
  EXPECT_EQ(dlg.OtherGroups, nullptr) << "forgotten on close";
  // CancelTip hides any balloon still shown so it does not carry into the next test.
  BalloonTip::CancelTip();
}

TEST(GroupDialog, SharedNumbersAndChangingAGroup) {
  auto atoms = TwentyAtoms();
  TListOfAtomsGroups groups(atoms.get());
  // Group A holds atoms 1 - 3 and must be added without findings.
  ASSERT_TRUE(groups.AddNewGroupFromString("1 - 3", "A", 0x0000FF).KindOfRep.Contains(kAllGood));
  TfrAddNewGroupOfAtoms dlg;
  dlg.OtherGroups = &groups;
  dlg.PrepareToAdd();
  dlg.show();
  Type(dlg.eName(), QStringLiteral("B"));
  // Atom 1 is already in A, so the press is refused with a message naming A.
  Type(dlg.eNumbers(), QStringLiteral("1, 4"));
  Enter(dlg.eNumbers());
  EXPECT_TRUE(dlg.NotDone);
  EXPECT_EQ(Balloon(), QStringLiteral("This group repeats following numbers:\n   1 in \"A\" group\n"));

  // Changing "A" to the numbers it has is accepted: the group is not compared with itself.
  dlg.OtherGroups = &groups;
  // PrepareToChange fills the fields from A and remembers it, so the check skips A.
  dlg.PrepareToChange(groups.Get(0));
  dlg.show();
  EXPECT_EQ(dlg.eName()->text(), QStringLiteral("A"));
  EXPECT_EQ(dlg.eNumbers()->text(), QStringLiteral("1 - 3"));
  EXPECT_EQ(dlg.ColorBtn()->color(), 0x0000FFu);
  EXPECT_EQ(dlg.GroupOfAtomsToChange, groups.Get(0));
  Enter(dlg.eNumbers());
  EXPECT_FALSE(dlg.NotDone);
  ASSERT_TRUE(dlg.GroupOfAtoms);
  EXPECT_EQ(dlg.GroupOfAtoms->AtomsNumbersAsString, "1 - 3");
  EXPECT_EQ(dlg.GroupOfAtoms->Color, 0x0000FFu);
  // TakeGroup hands the new group to the caller and leaves the dialog without one.
  auto taken = dlg.TakeGroup();
  EXPECT_FALSE(dlg.GroupOfAtoms);
  BalloonTip::CancelTip();
}

TEST(GroupDialog, BadInputGivesAFindingOrAGroup) {
  auto atoms = TwentyAtoms();
  TfrAddNewGroupOfAtoms dlg;
  // Only Atoms is set, with no other groups, and OkClicked is called directly instead of through a
  // key press.
  dlg.Atoms = atoms.get();
  dlg.PrepareToAdd();
  dlg.show();
  dlg.eName()->setText(QStringLiteral("G"));
  dlg.eNumbers()->setText(QString(1000000, QLatin1Char('9')));
  dlg.OkClicked();
  EXPECT_EQ(Balloon(), QStringLiteral("Syntax error"));
  // A million spaces count as an empty field rather than as bad syntax.
  dlg.eNumbers()->setText(QString(1000000, QLatin1Char(' ')));
  dlg.OkClicked();
  EXPECT_EQ(Balloon(), QStringLiteral("Field \"Numbers of atoms\" is empty"));
  // A name with non-Latin characters must survive the trip into the group's std::string and back.
  dlg.eName()->setText(QStringLiteral("\u00C5ngstr\u00F6m \u03B1\u03B2 \u4E2D"));
  dlg.eNumbers()->setText(QStringLiteral("2 - 4"));
  dlg.OkClicked();
  ASSERT_TRUE(dlg.GroupOfAtoms);
  EXPECT_EQ(QString::fromStdString(dlg.GroupOfAtoms->Name), QStringLiteral("\u00C5ngstr\u00F6m \u03B1\u03B2 \u4E2D"));
  BalloonTip::CancelTip();
}

TEST(GroupDialog, RandomColoursWithAFixedSeed) {
  TfrAddNewGroupOfAtoms dlg;
  // Each PrepareToAdd draws a new random colour, and with the same seed the first draw repeats.
  SetRandomSeed(20261214);
  uint32_t first = 0;
  for (int i = 0; i < 1000; ++i) {
    dlg.PrepareToAdd();
    const uint32_t c = dlg.ColorBtn()->color();
    if (i == 0) first = c;
    ASSERT_LE(c & 0xFF, 254u);
    ASSERT_LE((c >> 8) & 0xFF, 254u);
    ASSERT_LE((c >> 16) & 0xFF, 254u);
    ASSERT_EQ(c >> 24, 0u);
  }
  SetRandomSeed(20261214);
  dlg.PrepareToAdd();
  EXPECT_EQ(dlg.ColorBtn()->color(), first) << "the seed decides the colours";
}

TEST(BondDialog, FragmentsMayNotShareAtoms) {
  auto atoms = TwentyAtoms();
  TfrToolAddBondBetweenFragments dlg;
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Add bond between fragments"));
  EXPECT_EQ(dlg.BondLabel()->text(), QStringLiteral("-\"bond\"-"));
  dlg.Atoms = atoms.get();
  dlg.PrepareToAdd();
  dlg.show();
  EXPECT_EQ(dlg.eName1()->text(), QStringLiteral("Frag1"));
  EXPECT_EQ(dlg.eName2()->text(), QStringLiteral("Frag2"));
  // The dialog starts with the names Frag1 and Frag2 and with focus on the first name.
  EXPECT_EQ(dlg.focusWidget(), dlg.eName1());

  Type(dlg.eNumbers1(), QStringLiteral("1, 2"));
  // Atom 1 is in both fragments, so OK is refused at the second numbers field.
  Type(dlg.eNumbers2(), QStringLiteral("1, 3"));
  // Pressed several times: every failed press frees what it built (AddressSanitizer checks).
  for (int i = 0; i < 3; ++i) {
    dlg.OKBtn()->click();
    EXPECT_TRUE(dlg.NotDone);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Balloon(), QStringLiteral("This group repeats following numbers:\n   1 in \"Frag1\" group\n"));
    EXPECT_EQ(BalloonAnchor(), dlg.eNumbers2());
    // After each failed press, OtherGroups holds just the first fragment, not one more per press.
    ASSERT_EQ(dlg.OtherGroups().Count(), 1);
    EXPECT_EQ(dlg.OtherGroups().Get(0)->Name, "Frag1");
  }
  Type(dlg.eNumbers2(), QStringLiteral("3 - 5"));
  dlg.OKBtn()->click();
  EXPECT_FALSE(dlg.NotDone);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  ASSERT_TRUE(dlg.GroupOfAtoms1);
  ASSERT_TRUE(dlg.GroupOfAtoms2);
  EXPECT_EQ(dlg.GroupOfAtoms1->AtomsNumbersAsString, "1, 2");
  EXPECT_EQ(dlg.GroupOfAtoms2->AtomsNumbersAsString, "3 - 5");
  EXPECT_EQ(dlg.GroupOfAtoms1->Color, 0x008000u);
  EXPECT_EQ(dlg.GroupOfAtoms2->Name, "Frag2");

  // Changing: the fields come from the old fragments; the checks run in their order.
  auto old1 = std::move(dlg.GroupOfAtoms1);
  auto old2 = std::move(dlg.GroupOfAtoms2);
  dlg.PrepareToChange(old1.get(), old2.get());
  dlg.show();
  EXPECT_EQ(dlg.eNumbers1()->text(), QStringLiteral("1, 2"));
  EXPECT_EQ(dlg.eName2()->text(), QStringLiteral("Frag2"));
  // The checks run name 1, name 2, numbers 1, then numbers 2. Each step below empties one field
  // and repairs the previous one.
  dlg.eName1()->clear();
  dlg.OKBtn()->click();
  EXPECT_EQ(Balloon(), QStringLiteral("Field \"Name\" is empty"));
  EXPECT_EQ(BalloonAnchor(), nullptr) << "the first name's balloon points without taking the focus";
  dlg.eName1()->setText(QStringLiteral("A"));
  dlg.eName2()->clear();
  dlg.OKBtn()->click();
  EXPECT_EQ(BalloonAnchor(), dlg.eName2());
  dlg.eName2()->setText(QStringLiteral("B"));
  dlg.eNumbers1()->clear();
  dlg.OKBtn()->click();
  EXPECT_EQ(Balloon(), QStringLiteral("Field \"Numbers of atoms\" is empty"));
  EXPECT_EQ(BalloonAnchor(), dlg.eNumbers1());
  // 30 lies above the 20 atoms.
  dlg.eNumbers1()->setText(QStringLiteral("30"));
  dlg.OKBtn()->click();
  EXPECT_EQ(Balloon(), QStringLiteral("The value 30 is too big. It must be in 1..20"));
  dlg.eNumbers1()->setText(QStringLiteral("7"));
  dlg.eNumbers2()->clear();
  dlg.OKBtn()->click();
  EXPECT_EQ(BalloonAnchor(), dlg.eNumbers2());
  // Cancel closes the dialog with NotDone still set.
  dlg.CancelBtn()->click();
  EXPECT_TRUE(dlg.NotDone);
  EXPECT_FALSE(dlg.isVisible());
  BalloonTip::CancelTip();
}

// ---- the fragmentation dialog ------------------------------------------------------------------

namespace {

// Geometry and style are set up before the document, which is built with a pointer to geometry. As
// the last member, the document is destroyed first.
struct TConfDoc {
  TChartGeometry geometry;
  TChartStyle style;
  std::unique_ptr<TDocument> doc;
  TConfDoc() {
    SetupMoChart(geometry, style);
    geometry.SetClientSize(600, 400);
    doc = std::make_unique<TDocument>(&geometry);
  }
};

// Fills the group dialog once it is on the screen and presses OK (or Escape when numbers is
// empty); gives up after about two seconds.
void AnswerGroupDialog(TfrAddNewGroupOfAtoms* dlg, const QString& name, const QString& numbers, int* opened = nullptr) {
  // The timer is a child of the dialog and polls every 10 ms, so it fires while the command that
  // opened the dialog is still waiting. After 200 polls, about two seconds, it stops and deletes
  // itself.
  auto* timer = new QTimer(dlg);
  // The counter sits in a shared_ptr because the by-value lambda cannot change its own captured
  // copies.
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, dlg, [=] {
    if (!dlg->isVisible()) {
      if (++*tries > 200) timer->deleteLater(), timer->stop();
      return;
    }
    timer->stop();
    timer->deleteLater();
    if (opened) ++*opened;
    if (numbers.isEmpty()) {
      dlg->reject();
      return;
    }
    dlg->eName()->setText(name);
    dlg->eNumbers()->setText(numbers);
    dlg->OKBtn()->click();
    if (dlg->isVisible()) dlg->reject();  // refused: the test sees nothing added
  });
  timer->start(10);
}

// Returns group names in list order, or an empty vector for a null list.
std::vector<std::string> Names(const TListOfAtomsGroups* g) {
  std::vector<std::string> r;
  if (g)
    for (int i = 0; i < g->Count(); ++i) r.push_back(g->Get(i)->Name);
  return r;
}

}  // namespace

TEST(FragmentationDialog, CancelKeepsGroupsAndRestoresColourMode) {
  TConfDoc d;
  TMoUnit* unit = d.doc->AddCalculation(wmtest::RestrictedUnit());
  d.doc->MOApp = 1;
  TfrConfContr conf;
  // Given no calculation, Open picks the document's only one, saves MOApp in SavMOApp and turns
  // fragment colours off.
  conf.Open(d.doc.get(), nullptr);
  EXPECT_EQ(d.doc->MOApp, 0) << "fragment colours are off while the dialog is open";
  EXPECT_EQ(conf.SavMOApp, 1);
  EXPECT_EQ(conf.MoUnit, unit);
  ASSERT_EQ(conf.lbListOfMoUnits()->count(), 1);
  EXPECT_EQ(conf.lbListOfMoUnits()->toolTip(), QStringLiteral("Available calculations"));
  EXPECT_EQ(conf.Grid()->horizontalHeaderItem(1)->text(), QStringLiteral("Atom numbers"));
  EXPECT_EQ(conf.Grid()->rowCount(), 1);
  EXPECT_EQ(conf.Grid()->item(0, 0)->text(), QStringLiteral("OH"));
  EXPECT_FALSE(conf.ApplyBtn()->isEnabled());

  // The answer is armed before Add so that it fills the dialog Add opens.
  AnswerGroupDialog(conf.GroupDialog(), QStringLiteral("H3"), QStringLiteral("3"));
  conf.actAdd()->trigger();
  EXPECT_EQ(conf.Grid()->rowCount(), 2);
  EXPECT_EQ(conf.SelectedGroup(), 1);
  EXPECT_TRUE(conf.ApplyBtn()->isEnabled());
  EXPECT_EQ(Names(unit->AtomsGroups()), std::vector<std::string>{"OH"}) << "nothing reaches the calculation yet";

  // Cancel restores MOApp, leaves the calculation's groups untouched and drops the working copy.
  conf.CancelBtn()->click();
  EXPECT_FALSE(conf.isVisible());
  EXPECT_EQ(d.doc->MOApp, 1);
  EXPECT_EQ(Names(unit->AtomsGroups()), std::vector<std::string>{"OH"});
  EXPECT_EQ(conf.TmpListOfAtomsGroups, nullptr);
}

TEST(FragmentationDialog, ApplyGivesAnUnrestrictedPairSeparateCopies) {
  TConfDoc d;
  TMoUnit* alpha = d.doc->AddCalculation(wmtest::UnrestrictedAlpha());
  TMoUnit* beta = alpha->OtherSpinMoUnit;
  ASSERT_NE(beta, nullptr);
  // FileSaved starts true so the test can see Apply mark the document as changed.
  d.doc->FileSaved = true;
  TfrConfContr conf;
  int refreshed = 0;
  conf.OnUpdateContributions = [&](TDocument* doc) {
    EXPECT_EQ(doc, d.doc.get());
    ++refreshed;
  };
  conf.Open(d.doc.get(), beta);
  ASSERT_EQ(conf.lbListOfMoUnits()->count(), 1) << "the beta twin of a listed alpha is left out";
  EXPECT_EQ(conf.MoUnit, alpha) << "a beta calculation selects its listed alpha half";
  AnswerGroupDialog(conf.GroupDialog(), QStringLiteral("O"), QStringLiteral("1"));
  conf.AddGroup();
  ASSERT_TRUE(conf.ApplyBtn()->isEnabled());
  // Apply copies the working list into both halves, disables itself, marks the document unsaved
  // and calls OnUpdateContributions once.
  conf.ApplyBtn()->click();
  EXPECT_FALSE(conf.ApplyBtn()->isEnabled());
  EXPECT_FALSE(d.doc->FileSaved);
  EXPECT_EQ(refreshed, 1);
  ASSERT_EQ(alpha->AtomsGroups()->Count(), 2);
  ASSERT_EQ(beta->AtomsGroups()->Count(), 2);
  // Each half gets its own list and its own group objects, carrying the same names and numbers.
  EXPECT_NE(alpha->AtomsGroups(), beta->AtomsGroups());
  EXPECT_NE(alpha->AtomsGroups()->Get(1), beta->AtomsGroups()->Get(1));
  EXPECT_EQ(Names(alpha->AtomsGroups()), Names(beta->AtomsGroups()));
  EXPECT_EQ(beta->AtomsGroups()->Get(1)->AtomsNumbersAsString, "1");
  EXPECT_NE(conf.TmpListOfAtomsGroups.get(), alpha->AtomsGroups()) << "the working copy stays the dialog's";
  // OK applies and closes.
  conf.MoveUp();
  conf.OKBtn()->click();
  EXPECT_FALSE(conf.isVisible());
  EXPECT_EQ(Names(alpha->AtomsGroups())[0], "O");
  EXPECT_EQ(Names(beta->AtomsGroups())[0], "O");
}

TEST(FragmentationDialog, SwitchingWithPendingChanges) {
  TConfDoc d;
  TMoUnit* first = d.doc->AddCalculation(wmtest::RestrictedUnit());
  TMoUnit* second = d.doc->AddCalculation(wmtest::RestrictedUnit());
  second->SetName("second.log");
  TfrConfContr conf;
  conf.Open(d.doc.get(), first);
  ASSERT_EQ(conf.lbListOfMoUnits()->count(), 2);
  // The scripted service answers each question with the next pushed button and records the call.
  ScriptedDialogService script;

  auto change = [&] {
    AnswerGroupDialog(conf.GroupDialog(), QStringLiteral("H"), QStringLiteral("3"));
    conf.AddGroup();
    ASSERT_TRUE(conf.ApplyBtn()->isEnabled());
  };
  // Cancel: the edited calculation stays selected, its changes pending.
  change();
  script.PushMessageAnswer(QMessageBox::Cancel);
  // Moving to row 1 with pending changes asks whether to save them into the first calculation.
  conf.lbListOfMoUnits()->setCurrentRow(1);
  ASSERT_EQ(script.MessageTexts().size(), 1);
  EXPECT_EQ(script.MessageTexts()[0], QStringLiteral("Save changes in fragmentation of \"water.log\" diagram?"));
  EXPECT_EQ(script.Calls()[0].Caption, QStringLiteral("Zentoralis"));
  EXPECT_EQ(script.Calls()[0].Icon, QMessageBox::Question);
  EXPECT_EQ(script.Calls()[0].Buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(conf.MoUnit, first);
  EXPECT_EQ(conf.lbListOfMoUnits()->currentRow(), 0);
  EXPECT_TRUE(conf.ApplyBtn()->isEnabled());
  EXPECT_EQ(first->AtomsGroups()->Count(), 1);
  // Yes: applied, then switched.
  script.PushMessageAnswer(QMessageBox::Yes);
  conf.lbListOfMoUnits()->setCurrentRow(1);
  EXPECT_EQ(conf.MoUnit, second);
  // Yes writes the pending H group into the first calculation, and then the grid reloads with the
  // second's single group.
  EXPECT_EQ(first->AtomsGroups()->Count(), 2);
  EXPECT_FALSE(conf.ApplyBtn()->isEnabled());
  EXPECT_EQ(conf.Grid()->rowCount(), 1);
  // No: switched without applying.
  change();
  script.PushMessageAnswer(QMessageBox::No);
  conf.lbListOfMoUnits()->setCurrentRow(0);
  EXPECT_EQ(conf.MoUnit, first);
  // No discards the H group just added for the second calculation.
  EXPECT_EQ(second->AtomsGroups()->Count(), 1);
  // Without pending changes no question.
  script.ClearCalls();
  conf.lbListOfMoUnits()->setCurrentRow(1);
  EXPECT_TRUE(script.Calls().empty());
  EXPECT_EQ(conf.MoUnit, second);
  conf.reject();
}

TEST(FragmentationDialog, KeysDeleteAndMoves) {
  TConfDoc d;
  TMoUnit* unit = d.doc->AddCalculation(wmtest::RestrictedUnit());
  TfrConfContr conf;
  conf.Open(d.doc.get(), unit);
  QApplication::setActiveWindow(&conf);
  conf.Grid()->setFocus();
  EXPECT_EQ(conf.actAdd()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
  EXPECT_EQ(conf.actDelete()->shortcut(), QKeySequence(Qt::Key_Delete));
  EXPECT_EQ(conf.actUp()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Up));
  EXPECT_EQ(conf.actDown()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Down));
  EXPECT_EQ(conf.UpBtn()->toolTip(), QStringLiteral("Move gpoup up"));
  EXPECT_EQ(conf.actDown()->statusTip(), QStringLiteral("Click here to move gpoup down"));
  EXPECT_EQ(conf.AddBtn()->text(), QStringLiteral("Create"));

  int opened = 0;
  AnswerGroupDialog(conf.GroupDialog(), QStringLiteral("H"), QStringLiteral("3"), &opened);
  QTest::keyClick(conf.Grid(), Qt::Key_I, Qt::ControlModifier);
  if (opened == 0) conf.actAdd()->trigger();  // a platform that delivers no shortcut
  EXPECT_EQ(Names(conf.TmpListOfAtomsGroups.get()), (std::vector<std::string>{"OH", "H"}));
  EXPECT_EQ(conf.SelectedGroup(), 1);

  // Up and Down move the selected group and keep it selected. At either end the move does nothing.
  conf.actUp()->trigger();
  EXPECT_EQ(Names(conf.TmpListOfAtomsGroups.get()), (std::vector<std::string>{"H", "OH"}));
  EXPECT_EQ(conf.SelectedGroup(), 0);
  conf.actUp()->trigger();  // already first
  EXPECT_EQ(conf.SelectedGroup(), 0);
  conf.actDown()->trigger();
  EXPECT_EQ(Names(conf.TmpListOfAtomsGroups.get()), (std::vector<std::string>{"OH", "H"}));
  EXPECT_EQ(conf.SelectedGroup(), 1);
  conf.actDown()->trigger();  // already last
  EXPECT_EQ(conf.SelectedGroup(), 1);

  // Change by double-click: the new group takes the old one's place.
  AnswerGroupDialog(conf.GroupDialog(), QStringLiteral("H2"), QStringLiteral("3"));
  // The signal is emitted directly. Row 1 is the H group, which H2 replaces in place.
  emit conf.Grid()->cellDoubleClicked(1, 0);
  EXPECT_EQ(Names(conf.TmpListOfAtomsGroups.get()), (std::vector<std::string>{"OH", "H2"}));
  EXPECT_EQ(conf.SelectedGroup(), 1);

  ScriptedDialogService script;
  // The first Delete is answered No and keeps both groups, and each later Yes removes the selected
  // group.
  script.PushMessageAnswer(QMessageBox::No);
  conf.actDelete()->trigger();
  ASSERT_EQ(script.Calls().size(), 1u);
  EXPECT_EQ(script.Calls()[0].Caption, QStringLiteral("Warning"));
  EXPECT_EQ(script.Calls()[0].Text, QStringLiteral("Are you sure you want to delete this group of atoms?"));
  EXPECT_EQ(script.Calls()[0].Buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(conf.TmpListOfAtomsGroups->Count(), 2);
  script.PushMessageAnswer(QMessageBox::Yes);
  conf.actDelete()->trigger();
  EXPECT_EQ(Names(conf.TmpListOfAtomsGroups.get()), std::vector<std::string>{"OH"});
  script.PushMessageAnswer(QMessageBox::Yes);
  conf.actDelete()->trigger();
  EXPECT_EQ(conf.TmpListOfAtomsGroups->Count(), 0);
  // With no groups left, the grid keeps one empty row and only Add stays enabled.
  EXPECT_EQ(conf.Grid()->rowCount(), 1) << "one empty row without groups";
  for (QAction* a : {conf.actUp(), conf.actDown(), conf.actDelete(), conf.actChange()}) EXPECT_FALSE(a->isEnabled());
  EXPECT_TRUE(conf.actAdd()->isEnabled());
  conf.reject();
  EXPECT_EQ(unit->AtomsGroups()->Count(), 1) << "cancelled: the calculation keeps its group";
}

TEST(FragmentationDialog, DocumentWithoutCalculationsDoesNothing) {
  TConfDoc d;
  d.doc->FileSaved = true;
  TfrConfContr conf;
  // With no calculations, Open selects none, and every command then returns without opening the
  // group dialog or touching the document.
  conf.Open(d.doc.get(), nullptr);
  EXPECT_EQ(conf.lbListOfMoUnits()->count(), 0);
  EXPECT_EQ(conf.MoUnit, nullptr);
  int opened = 0;
  // Should the group dialog open, this closes it again.
  AnswerGroupDialog(conf.GroupDialog(), QString(), QString(), &opened);
  conf.actAdd()->trigger();
  conf.actChange()->trigger();
  conf.actDelete()->trigger();
  conf.actUp()->trigger();
  conf.actDown()->trigger();
  conf.ApplyChanges();
  // Pending events, the answer timer's included, get a chance to run before the count is checked.
  QApplication::processEvents();
  EXPECT_EQ(opened, 0) << "no group dialog was opened";
  EXPECT_FALSE(conf.GroupDialog()->isVisible());
  EXPECT_TRUE(d.doc->FileSaved);
  conf.OKBtn()->click();
  EXPECT_FALSE(conf.isVisible());
  // And without any document at all.
  conf.Open(nullptr, nullptr);
  conf.actAdd()->trigger();
  conf.reject();
}
