// The "Structure" tool window over real outputs (offscreen, scripted dialogs): the tree and its
// model, visibility by check box with undo, the enabling of the commands, rename, delete and
// order, the export files, spin natural orbitals, and the bad cases (empty document, huge names,
// unwritable targets).
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "app/analysis/structureexports.h"
#include "app/bridge/dialogservice.h"
#include "app/docwindow/smallwindows.h"
#include "app/docwindow/structuremodel.h"
#include "app/docwindow/structurewindow.h"
#include "import/writers.h"
#include "orbitals/orbitalsets.h"
#include "structure_window_test_util.h"

using namespace zt;
using namespace zt_test;

namespace {

// The main window's part: a refresh of the document reaches the structure window while it is
// visible.
class RefreshHost : public IDocumentHost {
 public:
  void UpdateToolWinds(TDocument& document, bool all) override {
    ++calls;
    if (window && window->isVisible()) window->UpdateFromDocument(&document, all);
  }
  TfrStructure* window = nullptr;
  int calls = 0;
};

// dvb_sp (restricted) and dvb_un_sp (an unrestricted pair): three rows.
struct ThreeRows {
  QuietMessages quiet;
  DocHarness h;
  RefreshHost host;
  TMoUnit* rhf = nullptr;
  TMoUnit* alpha = nullptr;
  TMoUnit* beta = nullptr;
  std::unique_ptr<TfrStructure> w;
  bool Load() {
    if (!HaveFixture("gamess/dvb_sp.out") || !HaveFixture("gamess/dvb_un_sp.out")) return false;
    rhf = h.Load("gamess/dvb_sp.out", 1);
    alpha = h.Load("gamess/dvb_un_sp.out", 1);
    if (!rhf || !alpha) return false;
    beta = alpha->OtherSpinMoUnit;
    w = std::make_unique<TfrStructure>();
    host.window = w.get();
    h.doc->Host = &host;
    w->show();
    w->UpdateFromDocument(h.doc.get(), true);
    return true;
  }
  TStructureModel& M() const { return *w->Model(); }
  QModelIndex Row(int r) const { return M().index(r, 0); }
  void Focus(const QModelIndex& index) const {
    w->Tree()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  }
};

// A plain custom set (a copy of no orbitals) under the calculation.
TCustomOrbitalsSet* AddPlainSet(TMoUnit* unit, const std::string& name) {
  std::unique_ptr<TCustomOrbitalsSet> set = TCustomOrbitalsSets::CreateChildOrbsSet("TMOsSet");
  set->Name = name;
  TCustomOrbitalsSet* raw = set.get();
  unit->AlphaMoUnit()->CustomOrbitalsSets()->Add(std::move(set));
  return raw;
}

// Answers the next modal rename dialog with `act` (and closes any dialog left open after 5 s,
// so a broken test cannot hang).
void OnRenameDialog(std::function<void(TfrStructureNewName&)> act) {
  QTimer::singleShot(0, [act] {
    if (auto* d = qobject_cast<TfrStructureNewName*>(QApplication::activeModalWidget())) act(*d);
  });
  QTimer::singleShot(5000, [] {
    if (QWidget* m = QApplication::activeModalWidget()) m->close();
  });
}

std::string ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

std::vector<QString> CommandNames() {
  std::vector<QString> names = {"Info", "Rename", "Down", "Up", "Delete"};
  for (int k = 0; k < kStructureExportCount; ++k)
    names.push_back(QString::fromLatin1(StructureExportCaption(static_cast<TStructureExport>(k))));
  names.push_back("a-b");
  return names;
}

std::string EnabledPattern(const TfrStructure& w) {
  std::string s;
  for (const QString& n : CommandNames()) s += w.Action(n)->isEnabled() ? '1' : '0';
  return s;
}

}  // namespace

TEST(StructureWindow, TreeOfTwoFilesAndSpinNaturalOrbitals) {
  ThreeRows t;
  if (!t.Load()) GTEST_SKIP() << "fixtures absent";
  QAbstractItemModelTester tester(t.w->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(t.w->caption(), QStringLiteral("Structure"));
  EXPECT_EQ(t.w->Tree()->indentation(), 10);
  EXPECT_TRUE(t.w->Tree()->isHeaderHidden());
  ASSERT_EQ(t.M().rowCount(), 3);
  EXPECT_EQ(t.M().data(t.Row(0)).toString(), QString::fromStdString(t.rhf->FullName()));
  EXPECT_TRUE(t.M().data(t.Row(1)).toString().endsWith(" (Alpha)"));
  EXPECT_TRUE(t.M().data(t.Row(2)).toString().endsWith(" (Beta)"));
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(t.M().data(t.Row(r), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(t.M().rowCount(t.Row(r)), 0);
  }

  // "a-b" on the beta row: the pair's alpha calculation gets the set; nothing is refreshed.
  t.Focus(t.Row(2));
  t.w->SpinNaturalOrbitalsExecute();
  EXPECT_EQ(t.alpha->CustomOrbitalsSets()->Count(), 1);
  EXPECT_EQ(t.M().rowCount(t.Row(1)), 0);
  t.w->UpdateFromDocument(t.h.doc.get(), true);
  ASSERT_EQ(t.M().rowCount(t.Row(1)), 1);
  EXPECT_EQ(t.M().rowCount(t.Row(0)), 0);
  EXPECT_EQ(t.M().rowCount(t.Row(2)), 0);
  const QModelIndex custom = t.M().index(0, 0, t.Row(1));
  EXPECT_EQ(t.M().data(custom).toString(), QStringLiteral("Custom orbitals"));
  EXPECT_EQ(t.M().data(custom, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
  ASSERT_EQ(t.M().rowCount(custom), 1);
  EXPECT_EQ(t.M().data(t.M().index(0, 0, custom)).toString(), QStringLiteral("Spin natural orbitals"));
  EXPECT_TRUE(t.w->Tree()->isExpanded(t.Row(1)));
  EXPECT_TRUE(t.w->Tree()->isExpanded(custom));
  // Level 2 selects the grandparent's alpha calculation.
  t.Focus(t.M().index(0, 0, custom));
  EXPECT_EQ(t.w->GetSelectedMoUnit(), t.alpha);
  EXPECT_EQ(t.w->FocusedLevel(), 2);

  // A refresh without a change of structure resets nothing; the active calculation's row is
  // selected.
  QSignalSpy resets(t.w->Model(), &QAbstractItemModel::modelReset);
  t.h.doc->SetActiveMoUnit(t.beta);
  t.w->UpdateFromDocument(t.h.doc.get(), false);
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(t.w->Tree()->currentIndex(), t.Row(2));
  EXPECT_TRUE(t.w->Tree()->selectionModel()->isSelected(t.Row(2)));
  t.w->UpdateFromDocument(t.h.doc.get(), true);
  EXPECT_EQ(resets.count(), 1);

  t.w->grab().save(QString::fromStdString(OutputDirPath()) + "/structure_window_dvb.png");
}

TEST(StructureWindow, CheckBoxesHideAndUndo) {
  ThreeRows t;
  if (!t.Load()) GTEST_SKIP() << "fixtures absent";
  // Hide the pair's halves first: one visible calculation is left.
  ASSERT_FALSE(t.M().setData(t.Row(1), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_FALSE(t.alpha->IsCanBeDrawn());
  EXPECT_EQ(t.M().data(t.Row(1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
  ASSERT_FALSE(t.M().setData(t.Row(2), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_FALSE(t.beta->IsCanBeDrawn());
  // One Ctrl+Z shows the beta half again.
  t.h.doc->Undo();
  EXPECT_TRUE(t.beta->IsCanBeDrawn());
  EXPECT_EQ(t.M().data(t.Row(2), Qt::CheckStateRole).toInt(), Qt::Checked);
  t.h.doc->Redo();
  ASSERT_FALSE(t.beta->IsCanBeDrawn());

  // The last visible one stays, and no undo step is recorded.
  const int steps = t.h.doc->UndoRedoActionListMO->Count();
  const int refreshes = t.host.calls;
  EXPECT_FALSE(t.M().setData(t.Row(0), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_TRUE(t.rhf->IsCanBeDrawn());
  EXPECT_EQ(t.M().data(t.Row(0), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(t.h.doc->UndoRedoActionListMO->Count(), steps);
  EXPECT_EQ(t.host.calls, refreshes);

  // Checking a hidden one always shows it.
  EXPECT_FALSE(t.M().setData(t.Row(1), Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(t.alpha->IsCanBeDrawn());
}

// With every calculation hidden (as a document may have been saved), a box can still show one.
TEST(StructureWindow, AllHiddenCanBeShownAgain) {
  ThreeRows t;
  if (!t.Load()) GTEST_SKIP() << "fixtures absent";
  for (TMoUnit* u : {t.rhf, t.alpha, t.beta}) u->SetVisible(false);
  t.w->UpdateFromDocument(t.h.doc.get(), true);
  EXPECT_EQ(t.h.List().VisibleCount(), 0);
  EXPECT_FALSE(t.M().setData(t.Row(0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(t.rhf->IsCanBeDrawn());
}

TEST(StructureWindow, EnablingTable) {
  ThreeRows t;
  if (!t.Load()) GTEST_SKIP() << "fixtures absent";
  AddPlainSet(t.alpha, "first");
  AddPlainSet(t.alpha, "second");
  t.w->UpdateFromDocument(t.h.doc.get(), true);
  const QModelIndex custom = t.M().index(0, 0, t.Row(1));
  ASSERT_EQ(t.M().rowCount(custom), 2);
  // Info Rename Down Up Delete | Gaussian GAMESS Qchem CFOUR NWChem | a-b
  struct Case {
    const char* what;
    QModelIndex index;
    const char* pattern;
  };
  const std::vector<Case> cases = {
      {"no focus", QModelIndex(), "00000000001"},
      {"level 0 first", t.Row(0), "11101111111"},
      {"level 0 middle", t.Row(1), "11111111111"},
      {"level 0 last", t.Row(2), "11011111111"},
      {"level 1", custom, "10000111111"},
      {"level 2 first", t.M().index(0, 0, custom), "11101111111"},
      {"level 2 last", t.M().index(1, 0, custom), "11011111111"},
  };
  for (const Case& c : cases) {
    if (c.index.isValid())
      t.Focus(c.index);
    else
      t.w->Tree()->selectionModel()->clearCurrentIndex();
    t.w->UpdateActions();
    EXPECT_EQ(EnabledPattern(*t.w), c.pattern) << c.what;
  }

  // A calculation without a basis: no exports.
  auto bare = TMoUnit::CreateEmpty();
  auto mos = std::make_unique<TMOs>();
  for (int k = 0; k < 2; ++k) {
    auto mo = std::make_unique<TMO>(0);
    mo->Energy = -5 + k;
    mo->SetOrbitalID(k + 1);
    mos->AddOrb(std::move(mo));
  }
  bare->MoList()->SetAlphaOrbitals(std::move(mos));
  bare->MoList()->NumberOfAlphaOccOrbitals = 1;
  bare->MoList()->NumberOfBetaOccOrbitals = 1;
  bare->SetKindActiveOrb(0);
  TMoUnit* b = t.h.doc->AddCalculation(std::move(bare));
  t.h.doc->ApplyOptions();
  t.Focus(t.M().IndexOfMoUnit(b));
  t.w->UpdateActions();
  EXPECT_EQ(EnabledPattern(*t.w), "11011000001");
  EXPECT_FALSE(t.w->ExportButton()->isEnabled());
}

TEST(StructureWindow, RenameCaptionsEmptyNameAndBetaRow) {
  ThreeRows t;
  if (!t.Load()) GTEST_SKIP() << "fixtures absent";
  ScriptedDialogService script;
  const std::string old = t.rhf->Name();

  // Empty name, then "Cancel" in the question: the old name stays.
  QString caption;
  script.PushMessageAnswer(QMessageBox::Cancel);
  OnRenameDialog([&](TfrStructureNewName& d) {
    caption = d.windowTitle();
    EXPECT_EQ(d.CurrentNameEdit()->text(), QString::fromStdString(old));
    EXPECT_TRUE(d.CurrentNameEdit()->isReadOnly());
    d.NewNameEdit()->clear();
    d.OkButton()->click();
  });
  t.Focus(t.Row(0));
  t.w->RenameExecute();
  EXPECT_EQ(caption, QStringLiteral("Rename \"") + QString::fromStdString(old) + QStringLiteral("\" calculation"));
  ASSERT_EQ(script.MessageTexts(), QStringList{QStringLiteral("Please specify some name")});
  EXPECT_EQ(script.Calls().back().Icon, QMessageBox::Critical);
  EXPECT_EQ(script.Calls().back().Buttons, QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(t.rhf->Name(), old);

  // Empty name, "OK" in the question: back to the edit; then a name and OK.
  script.ClearCalls();
  script.PushMessageAnswer(QMessageBox::Ok);
  bool stayedOpen = false;
  OnRenameDialog([&](TfrStructureNewName& d) {
    d.NewNameEdit()->clear();
    d.OkButton()->click();
    stayedOpen = d.isVisible();
    d.NewNameEdit()->setText("restricted");
    d.OkButton()->click();
  });
  t.w->RenameExecute();
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(t.rhf->Name(), "restricted");
  EXPECT_EQ(t.M().data(t.Row(0)).toString(), QStringLiteral("restricted"));
  EXPECT_EQ(t.w->Tree()->currentIndex(), t.Row(0));

  // The beta row renames the pair; Enter in the edit is OK.
  OnRenameDialog([](TfrStructureNewName& d) {
    EXPECT_EQ(QApplication::focusWidget(), d.NewNameEdit());
    d.NewNameEdit()->setText("pair");
    QTest::keyClick(d.NewNameEdit(), Qt::Key_Return);
  });
  t.Focus(t.Row(2));
  t.w->RenameExecute();
  EXPECT_EQ(t.alpha->FullName(), "pair (Alpha)");
  EXPECT_EQ(t.beta->FullName(), "pair (Beta)");
  EXPECT_EQ(t.w->Tree()->currentIndex(), t.Row(2));

  // A set: its own caption; Esc (Cancel) changes nothing.
  AddPlainSet(t.alpha, "plain");
  t.w->UpdateFromDocument(t.h.doc.get(), true);
  const QModelIndex set = t.M().IndexOfSet(t.alpha, 0);
  ASSERT_TRUE(set.isValid());
  OnRenameDialog([&](TfrStructureNewName& d) {
    caption = d.windowTitle();
    d.NewNameEdit()->setText("other");
    QTest::keyClick(d.NewNameEdit(), Qt::Key_Escape);
  });
  t.Focus(set);
  t.w->RenameExecute();
  EXPECT_EQ(caption, QStringLiteral("Rename Orbitals set \"plain\""));
  EXPECT_EQ(t.alpha->CustomOrbitalsSets()->Get(0)->Name, "plain");
  OnRenameDialog([&](TfrStructureNewName& d) {
    d.NewNameEdit()->setText("renamed set");
    d.OkButton()->click();
  });
  t.Focus(t.M().IndexOfSet(t.alpha, 0));
  t.w->RenameExecute();
  EXPECT_EQ(t.alpha->CustomOrbitalsSets()->Get(0)->Name, "renamed set");
  EXPECT_EQ(t.M().data(t.M().IndexOfSet(t.alpha, 0)).toString(), QStringLiteral("renamed set"));
  EXPECT_EQ(t.w->Tree()->currentIndex(), t.Row(1));
}

TEST(StructureWindow, DeleteAndOrder) {
  ThreeRows t;
  if (!t.Load()) GTEST_SKIP() << "fixtures absent";
  ScriptedDialogService script;
  // Only the restricted calculation stays visible: "Delete" on it asks nothing and does nothing.
  t.M().setData(t.Row(1), Qt::Unchecked, Qt::CheckStateRole);
  t.M().setData(t.Row(2), Qt::Unchecked, Qt::CheckStateRole);
  t.Focus(t.Row(0));
  t.w->DeleteExecute();
  EXPECT_TRUE(script.Calls().empty());
  EXPECT_FALSE(t.rhf->GetDeleted());

  // Row order: "Down" moves the restricted calculation below the alpha one.
  t.w->DownExecute();
  EXPECT_EQ(t.h.List().Get(1), t.rhf);
  EXPECT_EQ(t.M().SelectedMoUnit(t.Row(1)), t.rhf);
  EXPECT_EQ(t.w->Tree()->currentIndex(), t.Row(1));
  t.w->UpExecute();
  EXPECT_EQ(t.h.List().Get(0), t.rhf);
  EXPECT_EQ(t.w->Tree()->currentIndex(), t.Row(0));

  // A hidden calculation: asked, deleted (undoable).
  script.PushMessageAnswer(QMessageBox::Yes);
  t.Focus(t.Row(1));
  const std::string name = t.alpha->Name();
  t.w->DeleteExecute();
  ASSERT_EQ(script.MessageTexts(),
            QStringList{QStringLiteral("Are you sure you want to delete \"") + QString::fromStdString(name) +
                        QStringLiteral("\" diagram?")});
  EXPECT_EQ(script.Calls().back().Icon, QMessageBox::Warning);
  EXPECT_EQ(script.Calls().back().Buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_TRUE(t.alpha->GetDeleted());
  EXPECT_EQ(t.M().rowCount(), 1);
  t.h.doc->Undo();
  t.w->UpdateFromDocument(t.h.doc.get(), true);
  EXPECT_FALSE(t.alpha->GetDeleted());
  EXPECT_EQ(t.M().rowCount(), 3);
}

TEST(StructureWindow, CustomSetsDeleteAndOrder) {
  ThreeRows t;
  if (!t.Load()) GTEST_SKIP() << "fixtures absent";
  ScriptedDialogService script;
  t.Focus(t.Row(1));
  t.w->SpinNaturalOrbitalsExecute();
  AddPlainSet(t.alpha, "plain A");
  AddPlainSet(t.alpha, "plain B");
  t.w->UpdateFromDocument(t.h.doc.get(), true);
  TCustomOrbitalsSets& sets = *t.alpha->CustomOrbitalsSets();
  ASSERT_EQ(sets.Count(), 3);

  // "Down" on the first set swaps it with the second and keeps it focused.
  t.Focus(t.M().IndexOfSet(t.alpha, 0));
  t.w->DownExecute();
  EXPECT_EQ(sets.Get(0)->Name, "plain A");
  EXPECT_EQ(sets.Get(1)->Name, "Spin natural orbitals");
  EXPECT_EQ(t.w->Tree()->currentIndex(), t.M().IndexOfSet(t.alpha, 1));
  EXPECT_EQ(t.M().data(t.w->Tree()->currentIndex()).toString(), QStringLiteral("Spin natural orbitals"));
  t.w->UpExecute();
  EXPECT_EQ(sets.Get(0)->Name, "Spin natural orbitals");
  EXPECT_EQ(t.w->Tree()->currentIndex(), t.M().IndexOfSet(t.alpha, 0));

  // The natural orbitals are never deleted (nothing is asked).
  t.w->DeleteExecute();
  EXPECT_TRUE(script.Calls().empty());
  EXPECT_EQ(sets.Count(), 3);

  // A plain set: asked, "No" keeps it, "Yes" removes it.
  t.Focus(t.M().IndexOfSet(t.alpha, 1));
  script.PushMessageAnswer(QMessageBox::No);
  t.w->DeleteExecute();
  EXPECT_EQ(sets.Count(), 3);
  script.PushMessageAnswer(QMessageBox::Yes);
  t.Focus(t.M().IndexOfSet(t.alpha, 1));
  t.w->DeleteExecute();
  EXPECT_EQ(script.MessageTexts().back(), QStringLiteral("Are you sure you want to delete \"plain A\" orbital set?"));
  ASSERT_EQ(sets.Count(), 2);
  EXPECT_EQ(sets.Get(1)->Name, "plain B");
  EXPECT_EQ(t.M().rowCount(t.M().index(0, 0, t.Row(1))), 2);
}

TEST(StructureWindow, ExportFiles) {
  ThreeRows t;
  if (!t.Load()) GTEST_SKIP() << "fixtures absent";
  ScriptedDialogService script;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  t.Focus(t.Row(0));
  const TGaussianWriter gaussian;
  const TNWChemWiter nwchem;
  for (int k = 0; k < kStructureExportCount; ++k) {
    const auto kind = static_cast<TStructureExport>(k);
    // Names typed without an extension are written without one.
    const QString path = dir.filePath(QStringLiteral("export%1").arg(k));
    script.PushSaveAnswer(path);
    script.ClearCalls();
    t.w->Action(QString::fromLatin1(StructureExportCaption(kind)))->trigger();
    ASSERT_EQ(script.Calls().size(), 1u);
    const auto& request = script.Calls()[0].File;
    EXPECT_EQ(request.Caption, QString::fromLatin1(StructureExportCaption(kind)));
    EXPECT_TRUE(request.Filters.isEmpty());
    EXPECT_TRUE(request.FileName.isEmpty());
    EXPECT_TRUE(request.OverwritePrompt);
    const TWriter* w = kind == TStructureExport::Gaussian ? static_cast<const TWriter*>(&gaussian)
                       : kind == TStructureExport::NWChem ? static_cast<const TWriter*>(&nwchem)
                                                          : nullptr;
    EXPECT_EQ(ReadAll(path), JoinExportLines(BuildStructureExport(kind, *t.rhf, w))) << k;
    EXPECT_FALSE(QFile::exists(path + ".txt"));
  }
  // A cancelled dialog writes nothing.
  script.ClearCalls();
  t.w->ExportExecute(TStructureExport::Gamess);
  EXPECT_EQ(script.Calls().size(), 1u);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 5);
}

TEST(StructureWindow, UnwritableTargets) {
  ThreeRows t;
  if (!t.Load()) GTEST_SKIP() << "fixtures absent";
  ScriptedDialogService script;
  t.Focus(t.Row(0));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());

  // A folder that takes no new file: the error box names the file; no file is left.
  QString target;
  if (geteuid() == 0) {
    target = QStringLiteral("/proc/zt_structure_export");  // even root cannot create files here
  } else {
    QDir(dir.path()).mkdir("ro");
    target = dir.filePath("ro/basis");
    QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner);
  }
  script.PushSaveAnswer(target);
  t.w->ExportExecute(TStructureExport::Gamess);
  ASSERT_EQ(script.MessageTexts().size(), 1);
  EXPECT_TRUE(script.MessageTexts()[0].startsWith(QStringLiteral("Cannot write file \"") + target + "\": "));
  EXPECT_FALSE(QFile::exists(target));

  // An overwrite that fails while writing (the file-size limit) leaves the old file as it was
  // and no temporary file beside it.
  const QString old = dir.filePath("old.inp");
  {
    std::ofstream(old.toStdString(), std::ios::binary) << "old contents\n";
  }
  script.ClearCalls();
  script.PushSaveAnswer(old);
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  t.w->ExportExecute(TStructureExport::Gamess);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(script.MessageTexts().size(), 1);
  EXPECT_EQ(ReadAll(old), "old contents\n");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.inp"});
}

TEST(StructureWindow, EmptyDocumentAndHugeNames) {
  QuietMessages quiet;
  DocHarness h;
  TfrStructure w;
  w.show();
  w.UpdateFromDocument(h.doc.get(), true);
  EXPECT_EQ(w.Model()->rowCount(), 0);
  EXPECT_EQ(EnabledPattern(w), "00000000001");
  ProgressRecorder progress;
  w.SpinNaturalOrbitalsExecute();
  w.RenameExecute();
  w.DeleteExecute();
  w.InfoExecute();
  EXPECT_TRUE(progress.shown.empty());
  // No document at all.
  w.UpdateFromDocument(nullptr, true);
  EXPECT_EQ(w.Model()->rowCount(), 0);
  EXPECT_EQ(EnabledPattern(w), "00000000001");

  if (!HaveFixture("gamess/dvb_sp.out")) return;
  TMoUnit* u = h.Load("gamess/dvb_sp.out", 1);
  ASSERT_NE(u, nullptr);
  const std::string huge(10000, 'x');
  u->SetName(huge);
  w.UpdateFromDocument(h.doc.get(), true);
  EXPECT_EQ(w.Model()->data(w.Model()->index(0, 0)).toString().size(), 10000);
  const std::string huger = huge + "y";
  OnRenameDialog([&](TfrStructureNewName& d) {
    EXPECT_EQ(d.CurrentNameEdit()->text().size(), 10000);
    d.NewNameEdit()->setText(QString::fromStdString(huger));
    d.OkButton()->click();
  });
  w.RenameExecute();
  EXPECT_EQ(u->Name(), huger);
  w.grab().save(QString::fromStdString(OutputDirPath()) + "/structure_window_huge_name.png");
  // Hiding lets go of the document; showing again waits for the main window's refresh.
  w.hide();
  EXPECT_EQ(w.Document(), nullptr);
  EXPECT_EQ(w.Model()->rowCount(), 0);
}

TEST(StructureWindow, InfoOpensTheSummaryOnTheBetaRow) {
  ThreeRows t;
  if (!t.Load()) GTEST_SKIP() << "fixtures absent";
  TfrProperties summary;
  t.w->SetSummaryWindow(&summary);
  QString entry, occupiedBeta, homo;
  QTimer::singleShot(0, [&] {
    entry = summary.DiagramList()->currentText();
    occupiedBeta = summary.FieldText(TfrProperties::OccupiedBeta);
    homo = summary.FieldText(TfrProperties::HOMONumber);
    summary.reject();
  });
  t.Focus(t.Row(2));
  t.w->InfoExecute();
  EXPECT_TRUE(entry.endsWith(" (Beta)"));
  EXPECT_EQ(occupiedBeta, QStringLiteral("34"));
  EXPECT_EQ(homo, QStringLiteral("34"));
}

TEST(StructureWindow, F2RenamesFromTheTree) {
  ThreeRows t;
  if (!t.Load()) GTEST_SKIP() << "fixtures absent";
  QApplication::setActiveWindow(t.w.get());
  if (!QTest::qWaitForWindowActive(t.w.get())) GTEST_SKIP() << "the window cannot be activated here";
  t.w->Tree()->setFocus();
  t.Focus(t.Row(0));
  bool opened = false;
  OnRenameDialog([&](TfrStructureNewName& d) {
    opened = true;
    d.reject();
  });
  QTest::keyClick(t.w->Tree(), Qt::Key_F2);
  EXPECT_TRUE(opened);
}

// A click on a box goes through the view and the document's refresh rebuilds the tree while the
// click is handled.
TEST(StructureWindow, ClickOnABox) {
  ThreeRows t;
  if (!t.Load()) GTEST_SKIP() << "fixtures absent";
  QTreeView* tree = t.w->Tree();
  QStyleOptionViewItem option;
  option.initFrom(tree);
  option.rect = tree->visualRect(t.Row(1));
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
  ASSERT_TRUE(box.isValid());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
  EXPECT_FALSE(t.alpha->GetVisible());
  EXPECT_EQ(t.M().data(t.M().index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
  EXPECT_TRUE(t.alpha->GetVisible());
}

// A printer that refuses the basis (an atom without a name): the error box names the chosen file
// and the cause; no file is made and an existing one stays.
TEST(StructureWindow, PrinterErrorWritesNothing) {
  ThreeRows t;
  if (!t.Load()) GTEST_SKIP() << "fixtures absent";
  ScriptedDialogService script;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  t.rhf->LstOfAtoms()->Get(0)->Name = "";
  t.Focus(t.Row(0));
  const QString fresh = dir.filePath("fresh");
  script.PushSaveAnswer(fresh);
  t.w->ExportExecute(TStructureExport::Qchem);
  ASSERT_EQ(script.MessageTexts().size(), 1);
  EXPECT_TRUE(script.MessageTexts()[0].startsWith(QStringLiteral("Cannot write file \"") + fresh + "\": "))
      << script.MessageTexts()[0].toStdString();
  EXPECT_FALSE(QFile::exists(fresh));
  const QString old = dir.filePath("old");
  { std::ofstream(old.toStdString(), std::ios::binary) << "keep\n"; }
  script.PushSaveAnswer(old);
  t.w->ExportExecute(TStructureExport::Qchem);
  EXPECT_EQ(script.MessageTexts().size(), 2);
  EXPECT_EQ(ReadAll(old), "keep\n");
}
