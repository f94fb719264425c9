// NBO orbital sets: the NBO plot file of the fixtures (FILE.37 with the basis size from FILE.31),
// hand-made NLMO / PNBO / open-shell files, the label texts, failures, and the orbital-file sets
// (NBO, RASORB, Columbus) saved and read back in a calculation's set collection.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chem/shells.h"
#include "core/format.h"
#include "core/linereader.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "orbitals/columbus.h"
#include "orbitals/nbo.h"
#include "orbitals/rasorb.h"

namespace {

using namespace zt;
namespace fs = std::filesystem;

// Each instance makes its own temporary directory and removes it, with its contents, on
// destruction; the process id and a static counter keep directory names distinct across concurrent
// test processes and across instances in one process.
struct TScratch {
  fs::path dir;
  TScratch() {
    static int n = 0;
    dir = fs::temp_directory_path() / ("zt_nbo_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    fs::create_directories(dir);
  }
  ~TScratch() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir, ec);
  }
  // Writes in binary mode, so newlines stay as written. The temporary stream is closed at the end
  // of the statement, so the file is complete before its path is returned.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream((dir / name).string(), std::ios::binary) << text;
    return (dir / name).string();
  }
};

// While alive, it is the message hook. It records each message box as "caption: text" and counts
// Error kinds. The destructor puts back the hook it replaced, so nested recorders unwind in
// reverse order.
class TRecorder : public IMessageHook {
 public:
  TRecorder() { prev_ = SetMessageHook(this); }
  ~TRecorder() override { SetMessageHook(prev_); }
  void ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind) override {
    shown.push_back(caption + ": " + text);
    errors += kind == TMessageKind::Error;
  }
  std::vector<std::string> shown;
  int errors = 0;

 private:
  IMessageHook* prev_ = nullptr;
};

// C, O and H lie on the z axis at 0, 1 and 2 and are numbered 1 to 3. These are the atom numbers
// that At1/At2 refer to and that appear as "C1-H3" in the strings tested below.
std::unique_ptr<TAtoms> ThreeAtoms() {
  auto atoms = std::make_unique<TAtoms>();
  const char* names[] = {"C", "O", "H"};
  for (int i = 0; i < 3; ++i) {
    auto a = std::make_unique<TAtom>(0, 0, 1.0 * i, names[i]);
    a->Number = i + 1;
    atoms->Add(std::move(a));
  }
  atoms->SetSelfAsParentToAtoms();
  return atoms;
}

// ---- hand-made files --------------------------------------------------------------------------

// Entry u (1-based) of the label section: label LP / CR / BD by u mod 3, "*" for u mod 5 = 0,
// first atom 1 + u mod 3, second atom 3 for BD, Ch1 = u.  Orbital i takes entry n - i.
std::string Block(int n, bool labels) {
  // The n×n coefficient matrix is the identity with 0.01*(k-i) off the diagonal. For n = 3, row 2
  // is -0.02, -0.01, 1.0.
  std::string t;
  int col = 0;
  // Each value is a 15-wide field, and a line break follows every fifth value.
  auto num = [&](double v) {
    t += Format("%15.9f", {v});
    if (++col == 5) {
      t += "\n";
      col = 0;
    }
  };
  // Closes a partly filled line so that the next section starts on a new line.
  auto endBlock = [&]() {
    if (col) t += "\n";
    col = 0;
  };
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) num(i == k ? 1.0 : 0.01 * (k - i));
  endBlock();
  if (!labels) return t;
  // Occupations fall by 0.01 per orbital; for n = 25 the last one is 2.0 - 0.24 = 1.76.
  for (int i = 0; i < n; ++i) num(2.0 - 0.01 * i);
  endBlock();
  // Label lines hold 20 fields each, so n = 25 needs two lines per group and n = 3 needs one.
  const int lines = (n + 19) / 20;
  // Writes one field for each entry u = 1..n, 20 to a line, with lead blanks at the start of each
  // line and " \n" at the end.
  auto group = [&](auto field, int lead) {
    for (int r = 0; r < lines; ++r) {
      std::string line(static_cast<size_t>(lead), ' ');
      for (int j = 0; j < 20 && 20 * r + j < n; ++j) line += field(20 * r + j + 1);
      t += line + " \n";
    }
  };
  auto label = [](int u) { return std::string(u % 3 == 1 ? "LP" : u % 3 == 2 ? "CR" : "BD"); };
  auto three = [](int v) { return PadLeft(std::to_string(v), 3); };
  group([&](int u) { return three(u); }, 1);                                     // 1
  group([&](int u) { return three(1); }, 1);                                     // 2
  group([&](int u) { return " " + label(u); }, 0);                               // 3
  group([&](int u) { return std::string(u % 5 == 0 ? " * " : "   "); }, 0);      // 4
  group([&](int u) { return three(u); }, 1);                                     // 5 Ch1
  group([&](int u) { return three(1 + u % 3); }, 1);                             // 6 At1
  group([&](int u) { return three(label(u) == "BD" ? 3 : 0); }, 1);              // 7 At2
  group([&](int) { return three(0); }, 1);                                       // 8
  group([&](int u) { return three(n + 1 - u); }, 1);                             // 9: orbital u-1 takes n+1-u
  return t;
}

// A closed-shell file has one block under the title. An open-shell file has an ALPHA and a BETA
// section, each a full block.
std::string NboFile(const std::string& title, int n, bool labels, bool open = false) {
  std::string t = "  For NBO 3 and higher\n " + title + "\n ----------------------------\n";
  if (!open) return t + Block(n, labels);
  return t + " ALPHA SPIN\n" + Block(n, labels) + " BETA  SPIN\n" + Block(n, labels);
}

// The basis size of an NBO FILE.31: the sum of the function counts of its shells.
int BasisSizeOfFile31(const std::string& path) {
  const std::vector<std::string> lines = ReadTextFileLines(path);
  std::istringstream counts(lines.at(3));
  int nAtoms = 0, nShells = 0;
  counts >> nAtoms >> nShells;
  std::string rest;
  for (size_t i = 5 + static_cast<size_t>(nAtoms) + 1; i < lines.size(); ++i) rest += lines[i] + " ";
  std::istringstream in(rest);
  int n = 0;
  for (int s = 0; s < nShells; ++s) {
    int atom = 0, nf = 0, first = 0, nprim = 0;
    in >> atom >> nf >> first >> nprim;
    n += nf;
    for (int k = 0; k < nf; ++k) {
      int label = 0;
      in >> label;
    }
  }
  return n;
}

TEST(NBO, FixtureFileWithItsBasisSize) {
  // The test is skipped when the fixture directory is absent.
  if (!fs::is_directory(ZT_FIXTURES_DIR)) GTEST_SKIP() << "no fixtures";
  const std::string dir = std::string(ZT_FIXTURES_DIR) + "/nbo/";
  const int n = BasisSizeOfFile31(dir + "FILE.31");
  ASSERT_EQ(n, 74);
  auto atoms = ThreeAtoms();
  auto set = NewObj<TXNBOsSet>();
  TRecorder rec;
  // The final argument comes back as AOsOrdering, as checked below.
  ASSERT_TRUE(set->LoadFromFile(dir + "FILE.37", n, atoms.get(), nullptr, 2));
  // A successful load shows no message.
  EXPECT_TRUE(rec.shown.empty());
  EXPECT_TRUE(set->IsNBO);
  EXPECT_EQ(set->OriName, "NBOs in the AO basis:");
  EXPECT_EQ(set->Name, "NBOs");
  EXPECT_EQ(set->AOsOrdering, 2);
  EXPECT_FALSE(set->OwnAtoms);
  ASSERT_EQ(set->Count(), n);
  for (int i = 0; i < n; ++i) ASSERT_EQ(set->FAlphaOrbitals->Get(i)->Size(), n);
  // The alpha list of an NBO set has the NBO list type; the per-orbital label fields are read
  // through it.
  const auto* nbos = dynamic_cast<TXNBOs*>(set->FAlphaOrbitals);
  ASSERT_NE(nbos, nullptr);
  EXPECT_DOUBLE_EQ(nbos->Get(0)->OccList[0], 0.961860283);
  EXPECT_DOUBLE_EQ(nbos->Get(0)->OccList[5], -0.008638535);
  // orbital 1: entry 10, "BD" between atoms 1 and 3
  EXPECT_EQ(nbos->Get(0)->Characteristic, "BD");
  EXPECT_EQ(nbos->Get(0)->At1, 1);
  EXPECT_EQ(nbos->Get(0)->At2, 3);
  EXPECT_EQ(nbos->Get(0)->Ch1, 1);
  EXPECT_DOUBLE_EQ(nbos->Get(0)->OccupationNum, 1.999912379);
  EXPECT_DOUBLE_EQ(nbos->Get(73)->OccupationNum, 0.040455946);
  // every orbital has its initial name as its note
  EXPECT_EQ(nbos->Get(0)->AsString(false), "occ=2.000  (BD (1-3))\"Orb#1\"");
  EXPECT_EQ(nbos->Get(6)->AsString(false), "occ=1.956  (LP (2))\"Orb#7\"");
  EXPECT_EQ(nbos->Get(10)->Characteristic, "RY*");  // the second label character
  EXPECT_EQ(nbos->Get(73)->Characteristic, "BD*");
  EXPECT_EQ(nbos->Get(0)->AsStringAtom(atoms.get()), "BD (C1-H3)^2.0");
  EXPECT_EQ(set->GetAsString(0, *nbos->Get(1), 0), "   1 CR (O2)^2.0  2");
}

// The last argument of NboFile selects the open-shell layout.
TEST(NBO, HandMadeFilesOfEachKind) {
  TScratch tmp;
  auto atoms = ThreeAtoms();
  {
    // 25 functions: label groups of two lines
    auto set = NewObj<TXNBOsSet>();
    // With 25 functions each label group takes two lines (20 + 5), so the test crosses a line
    // break.
    ASSERT_TRUE(set->LoadFromFile(tmp.Write("n", NboFile("NLMOs in the AO basis:", 25, true)), 25, atoms.get(), nullptr, 2));
    EXPECT_FALSE(set->IsNBO);
    EXPECT_EQ(set->Name, "NLMOs");
    const auto* l = dynamic_cast<TXNBOs*>(set->FAlphaOrbitals);
    ASSERT_EQ(l->Count(), 25);
    // orbital 0 takes entry 25: LP*, atom 2; orbital 24 entry 1: LP, atom 2
    EXPECT_EQ(l->Get(0)->Characteristic, "LP*");
    EXPECT_EQ(l->Get(0)->At1, 2);
    EXPECT_EQ(l->Get(0)->At2, 0);
    EXPECT_EQ(l->Get(0)->Ch1, 25);
    EXPECT_EQ(l->Get(0)->AsString(false), "occ=2.000  (LP*(2))\"Orb#1\"");
    EXPECT_EQ(l->Get(0)->AsStringAtom(atoms.get()), "LP*(O2)^2.0");
    // With the note cleared the "Orb#1" suffix goes away, which shows how the atom part is built
    // from At1/At2 alone.
    l->Get(0)->SetText(std::string());
    l->Get(0)->At1 = 3;
    l->Get(0)->At2 = 0;
    EXPECT_EQ(l->Get(0)->AsString(false), "occ=2.000  (LP*(3))");
    EXPECT_EQ(l->Get(0)->AsStringAtom(atoms.get()), "LP*(H3)^2.0");
    // At1 = 0 drops the atom part entirely.
    l->Get(0)->At1 = 0;
    EXPECT_EQ(l->Get(0)->AsString(false), "occ=2.000  (LP*)");
    EXPECT_EQ(l->Get(0)->AsStringAtom(atoms.get()), "LP*^2.0");
    // entry 22 for orbital 3: 22 mod 3 = 1 -> LP; orbital 4 entry 21: BD (2-3)... 1 + 0 = atom 1
    EXPECT_EQ(l->Get(4)->Characteristic, "BD");
    EXPECT_EQ(l->Get(4)->At1, 1);
    EXPECT_EQ(l->Get(4)->At2, 3);
    EXPECT_DOUBLE_EQ(l->Get(24)->OccupationNum, 1.76);
    // OrbitalID is 1-based.
    EXPECT_EQ(l->Get(24)->OrbitalID, 25);
  }
  // These files have no label section, so occupations stay 0 and characteristics empty.
  for (const char* title : {"PNBOs in the AO basis:", "PNLMOs in the AO basis:"}) {
    auto set = NewObj<TXNBOsSet>();
    ASSERT_TRUE(set->LoadFromFile(tmp.Write("p", NboFile(title, 3, false)), 3, atoms.get(), nullptr, 2)) << title;
    EXPECT_FALSE(set->IsNBO);
    ASSERT_EQ(set->Count(), 3);
    const auto* l = dynamic_cast<TXNBOs*>(set->FAlphaOrbitals);
    EXPECT_EQ(l->Get(1)->OccupationNum, 0.0);
    EXPECT_EQ(l->Get(1)->Characteristic, "");
    EXPECT_EQ(l->Get(1)->AsStringAtom(atoms.get()), "");
    // This is row 2 of the Block matrix for n = 3.
    EXPECT_EQ(l->Get(2)->OccList, (TRealArray{-0.02, -0.01, 1.0})) << title;
  }
  {
    auto set = NewObj<TXNBOsSet>();
    // Two blocks make an unrestricted set. Beta orbital 0 takes entry 4, and 4 mod 3 = 1 gives LP.
    ASSERT_TRUE(set->LoadFromFile(tmp.Write("u", NboFile("NBOs in the AO basis:", 4, true, true)), 4, atoms.get(), nullptr, 2));
    EXPECT_TRUE(set->IsUHF);
    ASSERT_EQ(set->GetOrbCount(kSpinAlpha), 4);
    ASSERT_EQ(set->GetOrbCount(kSpinBeta), 4);
    EXPECT_EQ(dynamic_cast<TXNBO*>(set->GetOrb(0, kSpinBeta))->Characteristic, "LP");
    // A beta line carries "b" after the orbital number.
    EXPECT_EQ(set->GetAsString(0, *set->GetOrb(0, kSpinBeta), kSpinBeta).substr(0, 5), "   1b");
  }
}

TEST(NBO, FailuresShowTheMessageAndAnswerFalse) {
  TScratch tmp;
  auto atoms = ThreeAtoms();
  // In this three-function file group 9 reads "  3  2  1" and group 6 reads "  2  3  1". Group 5
  // and group 1 read "  1  2  3", so neither search below hits them.
  const std::string good = NboFile("NBOs in the AO basis:", 3, true);
  std::string badEntry = good;
  // the last group: orbital 1 takes entry 9 (beyond the three labels)
  badEntry.replace(badEntry.rfind("  3  2  1"), 9, "  9  2  1");
  std::string badAtom = good;
  // group 6 (first atoms) is the sixth group of one line after the occupations: atom 7 of 3
  const size_t g6 = badAtom.find("  2  3  1 \n");
  ASSERT_NE(g6, std::string::npos);
  badAtom.replace(g6, 9, "  7  3  1");
  // The cases are half a valid file, an out-of-range entry, an out-of-range atom, junk text and an
  // empty file.
  const std::string cases[] = {good.substr(0, good.size() / 2), badEntry, badAtom, "x\n", ""};
  int k = 0;
  for (const std::string& text : cases) {
    TRecorder rec;
    auto set = NewObj<TXNBOsSet>();
    // k is incremented inside Write, so the streamed case number is 1-based.
    EXPECT_FALSE(set->LoadFromFile(tmp.Write("f" + std::to_string(k++), text), 3, atoms.get(), nullptr, 2)) << k;
    ASSERT_EQ(rec.shown.size(), 1u);
    EXPECT_EQ(rec.shown[0], "Error: Cannot read NBO file");
    EXPECT_EQ(rec.errors, 1);
  }
  // A missing file and a basis size of 0 also answer false. The recorder only absorbs their
  // messages here.
  TRecorder rec;
  EXPECT_FALSE(NewObj<TXNBOsSet>()->LoadFromFile(tmp.dir.string() + "/missing", 3, atoms.get(), nullptr, 2));
  EXPECT_FALSE(NewObj<TXNBOsSet>()->LoadFromFile(tmp.Write("z", good), 0, atoms.get(), nullptr, 2));
}

// ---- the orbital-file sets in a document --------------------------------------------------------

std::vector<uint8_t> Bytes(const TSavingObj& o) {
  auto s = o.GetInStream();
  return std::vector<uint8_t>(s->Memory(), s->Memory() + s->Size());
}

TEST(OrbitalFileSets, SurviveSaveAndLoadOfTheSetCollection) {
  // A set is recreated from its stored class name, so all three classes must be registered before
  // loading.
  EXPECT_TRUE(TCustomOrbitalsSets::IsRegisteredSetClass("TXNBOsSet"));
  EXPECT_TRUE(TCustomOrbitalsSets::IsRegisteredSetClass("TRASORBOrbitalsSet"));
  EXPECT_TRUE(TCustomOrbitalsSets::IsRegisteredSetClass("TColumbusOrbitalsSet"));
  TScratch tmp;
  auto atoms = ThreeAtoms();
  // Each atom gets the codes of an s and a p shell, which is four functions per atom; n = 12 below
  // relies on this.
  for (int i = 0; i < 3; ++i)
    for (int L : {0, 1})
      for (int code : std::vector<int>(GetShellAOCodes(L, false, kOrderGaussian, true).value())) atoms->Get(i)->AOs.Add(0, code);
  atoms->SetParentAtomsToAOs();
  const int n = 12;

  auto sets = std::make_unique<TCustomOrbitalsSets>();
  {
    auto nbo = NewObj<TXNBOsSet>();
    ASSERT_TRUE(nbo->LoadFromFile(tmp.Write("nbo", NboFile("NBOs in the AO basis:", n, true)), n, atoms.get(), nullptr, 2));
    sets->Add(std::move(nbo));
  }
  {
    auto src = NewObj<TMOsSet>();
    src->AOsOrdering = kOrderGaussian;
    src->Atoms = atoms.get();
    // Three MOs with coefficient 1 at functions 0, 4 and 8.
    auto list = src->CreateChildOrbs();
    for (int i = 0; i < 3; ++i) {
      auto o = std::make_unique<TMO>(n);
      o->OccList[static_cast<size_t>(4 * i)] = 1;
      o->SetSymmetry("a1");
      o->OccupationNum = 2;
      list->AddOrb(std::move(o));
    }
    // The set takes ownership of the released list, which serves as both the alpha and the beta
    // list.
    TCustomOrbitals* l = list.release();
    src->SetLists(l, l);
    auto ras = TRASORBOrbitalsSet::CreateFromOrbs(*src, false, false, false);
    // the RASORB set shares the source's atoms; stored with them for the document
    ras->Atoms = FullCopy(*atoms).release();
    ras->OwnAtoms = true;
    sets->Add(std::move(ras));
    // The Columbus body holds three square blocks of 6, 3 and 3 rows, one for each k in the loop
    // below. That gives 6 + 3 + 3 = 12 orbitals, matching n. The values cycle through 0.125*(m mod
    // 7).
    const std::string col = " 2\nheader\n 1\n t\n 4\n 6 0 3 3\nmocoef\n(f)\n";
    std::string body;
    for (int k : {6, 3, 3})
      for (int m = 0; m < k * k; ++m) body += " " + std::to_string(0.125 * (m % 7));
    auto c = NewObj<TColumbusOrbitalsSet>();
    // The orbocc section gives all 12 orbitals occupation 2.
    ASSERT_TRUE(c->ReadFromFile(tmp.Write("mocoef", col + body + "\norbocc\n(f)\n 2 2 2 2 2 2 2 2 2 2 2 2\n"), *atoms, 0));
    sets->Add(std::move(c));
  }
  // These bytes are captured before reloading; the last check requires the reloaded collection to
  // serialise identically.
  const std::vector<uint8_t> first = Bytes(*sets);
  auto back = std::make_unique<TCustomOrbitalsSets>();
  back->GetFromStreamAndFreeStream(sets->GetInStream());
  ASSERT_EQ(back->Count(), 3);
  auto* nbo = dynamic_cast<TXNBOsSet*>(back->Get(0));
  ASSERT_NE(nbo, nullptr);
  EXPECT_EQ(nbo->OriName, "NBOs in the AO basis:");
  EXPECT_TRUE(nbo->IsNBO);
  EXPECT_EQ(dynamic_cast<TXNBO*>(nbo->FAlphaOrbitals->Get(0))->Characteristic,
            dynamic_cast<TXNBO*>(sets->Get(0)->FAlphaOrbitals->Get(0))->Characteristic);
  auto* ras = dynamic_cast<TRASORBOrbitalsSet*>(back->Get(1));
  ASSERT_NE(ras, nullptr);
  ASSERT_NE(ras->AOs(), nullptr);
  EXPECT_EQ(ras->AOs()->Get(0)->Symmetry, sets->Get(1)->AOs()->Get(0)->Symmetry);  // RASORB order again
  EXPECT_NE(dynamic_cast<TColumbusOrbitalsSet*>(back->Get(2)), nullptr);
  EXPECT_EQ(Bytes(*back), first);
}

}  // namespace
