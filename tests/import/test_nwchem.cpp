// The NWChem reader and loader: the shared fixtures (NWChem 7.0.0 outputs of cclib's test set),
// outputs made on this machine with Debian's NWChem 7.0.2 (tools/run_nwchem_refs.sh), and small
// hand-made outputs for the edge cases.  Reference numbers come from cclib and from the values
// the outputs print (tools/gen_nwchem_refs.py, tests/data/import/nwchem/refs.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "basis/overlap.h"
#include "chem/aocodes.h"
#include "chem/ecp.h"
#include "chem/elements.h"
#include "core/errors.h"
#include "core/linereader.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "import/gamesstext.h"
#include "import/nwchem.h"
#include "import/nwchemload.h"
#include "import/moUnitRead.h"
#include "import/readfile.h"
#include "import_test_util.h"
#include "orbitals/calculation.h"
#include "orbitals/completeness.h"
#include "orbitals/populations.h"
#include "orbitals/spectra.h"

namespace {

using namespace zt;
using zt_test::TTempDir;

// Factor from hartree to electron volts. Loaded orbital and state energies are in eV while
// refs.txt and the outputs print hartree, so tests either multiply a printed value by it or divide
// a loaded energy by it before comparing.
constexpr double kH2EV = 27.211386245988;

// Path of a shared fixture in its nwchem folder. Every test that uses it starts with
// NEED_FIXTURES, so a machine without the fixture set skips those tests instead of failing them.
std::string Fixture(const std::string& name) { return std::string(ZT_FIXTURES_DIR) + "/nwchem/" + name; }
// Path of the small outputs and refs.txt kept with the tests. These files are read without any
// skip check, so they must always be present.
std::string Data(const std::string& name) { return zt_test::ImportDataPath("nwchem/" + name); }
// Skips the current test through GTEST_SKIP when the shared fixtures are absent. The do/while
// wrapper makes the macro a single statement that takes a trailing semicolon.
#define NEED_FIXTURES()                                                                   \
  do {                                                                                    \
    if (!::zt_test::FixturesPresent()) GTEST_SKIP() << "no shared fixtures";              \
  } while (0)

// Reads in binary mode, so carriage returns and NUL bytes reach the caller unchanged, which the
// line-end and control-byte tests rely on. A file that cannot be opened gives an empty string, not
// an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Message hook that lives as long as the object. Every message box raised meanwhile is recorded
// (text and caption; the kind is ignored) instead of shown. The hook active before is put back on
// destruction, so nested instances must end in reverse order of creation.
class TMessages : public IMessageHook {
 public:
  TMessages() { prev_ = SetMessageHook(this); }
  ~TMessages() override { SetMessageHook(prev_); }
  // Appends rather than replaces, so tests can check both how many messages a load raised (most
  // expect exactly one) and their wording.
  void ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind) override {
    texts.push_back(text);
    captions.push_back(caption);
  }
  std::vector<std::string> texts, captions;

 private:
  IMessageHook* prev_ = nullptr;
};

// A calculation read through the loader table as the import reads it.
struct TLoaded {
  // The calculation as loaded. For an unrestricted result, Load and LoadAsTheProgram take its beta
  // twin out of it into `beta`, which stays null otherwise.
  std::unique_ptr<TMoUnit> unit;
  std::unique_ptr<TMoUnit> beta;
  // `ok` is what the read returned. `messages` holds the text of every message box raised while
  // the read ran, in order.
  bool ok = false;
  std::vector<std::string> messages;
  // Releases owner and twin together through ClearAndFree, which receives both after they are
  // moved out; the twin is never freed on its own.
  ~TLoaded() { TMoUnit::ClearAndFree(std::move(unit), std::move(beta)); }
  // Shortcuts into the unit's orbital list. BetaList is meaningful only for an unrestricted load.
  TCustomOrbitals* Alpha() const { return unit->MoList()->FAlphaOrbitals; }
  TCustomOrbitals* BetaList() const { return unit->MoList()->FBetaOrbitals; }
};

// Loads a file as the import dispatch does, but with a finish step of its own, as file type 9 (the
// type NWChemReaderKind reports). The TMessages object lives only inside this function, so exactly
// the messages of this read are captured.
std::unique_ptr<TLoaded> Load(const std::string& path) {
  RegisterNWChemLoader();
  TMessages messages;
  auto r = std::make_unique<TLoaded>();
  r->unit = TMoUnit::CreateEmpty();
  TMoUnit& unit = *r->unit;
  // The steps connect the dispatch to this unit: where the file name goes, and where the reader's
  // current line number is read from when it builds a message.
  TReadFileSteps steps;
  steps.SetFileName = [&](const std::string& s) { unit.FileName = s; };
  steps.LineNum = [&]() { return unit.LineNum; };
  // Runs after the read. An unrestricted unit gets kind 1 and then a beta twin; the
  // UnrestrictedCation test expects kind 2 on the twin. A restricted unit gets kind 0.
  // BuildAfterKindSet must come last so it sees the kind already set.
  steps.FinishLoad = [&]() {
    if (unit.IsUHF) {
      unit.SetKindActiveOrb(1);
      unit.MakeBetaTwin();
    } else {
      unit.SetKindActiveOrb(0);
    }
    unit.BuildAfterKindSet();
  };
  r->ok = ReadFileThrough(Loaders(), unit, path, nullptr, 9, steps);
  // Moves the twin out of the unit into the result, so TLoaded's destructor can free both
  // together.
  r->beta = unit.ReleaseOwnedTwin();
  // Copied before `messages` goes out of scope and the previous hook returns.
  r->messages = messages.texts;
  return r;
}

// refs.txt: "[file]" sections of "key values..." lines.
class TRefs {
 public:
  // Parsed once, by a function-local static, on first use, then shared by every test. If refs.txt
  // is missing the map stays empty and every Texts or Number call throws.
  static const TRefs& Get() {
    static const TRefs refs;
    return refs;
  }
  // True only when the section exists and holds the key. Used for optional keys such as the coef_
  // rows, which refs.txt gives for some orbitals only.
  bool Has(const std::string& file, const std::string& key) const {
    const auto f = data_.find(file);
    return f != data_.end() && f->second.count(key) > 0;
  }
  // Throws std::out_of_range through map::at when the file or the key is absent, which fails the
  // calling test with an exception rather than an assertion.
  const std::vector<std::string>& Texts(const std::string& file, const std::string& key) const {
    return data_.at(file).at(key);
  }
  // "nan" reads as NaN.
  std::vector<double> Numbers(const std::string& file, const std::string& key) const {
    std::vector<double> v;
    for (const auto& t : Texts(file, key)) {
      double x;
      // Any token that TryParseNumber rejects becomes NaN. Callers test std::isnan to skip entries
      // whose value the output does not print.
      v.push_back(gamesstext::TryParseNumber(t, x) ? x : std::nan(""));
    }
    return v;
  }
  double Number(const std::string& file, const std::string& key, int i = 0) const {
    // `.at` throws when `i` is past the values stored under the key.
    return Numbers(file, key).at(static_cast<size_t>(i));
  }

 private:
  // Format: blank lines and lines starting with '#' are skipped, a line starting with '[' opens a
  // section, and every other line is a key followed by whitespace-separated tokens.
  TRefs() {
    std::ifstream in(Data("refs.txt"));
    std::string line, file;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      if (line[0] == '[') {
        // Takes the text between '[' and the first ']'. Without a ']', the rest of the line is
        // taken. Lines that come before any header go to the section with the empty name.
        file = line.substr(1, line.find(']') - 1);
        continue;
      }
      std::istringstream ls(line);
      std::string key, tok;
      ls >> key;
      // operator[] creates the entry on first use. A key repeated in one section appends its
      // tokens to those already read, and a line holding only a key leaves an empty list.
      auto& v = data_[file][key];
      while (ls >> tok) v.push_back(tok);
    }
  }
  std::map<std::string, std::map<std::string, std::vector<std::string>>> data_;
};

// max |C^T S C - 1| over the orbitals of a list.
double OrthonormalityError(const TCustomOrbitals& orbs, const TQMatrix& s) {
  // n orbitals and m basis functions. Each orbital's OccList is read as its m coefficients over
  // the basis, so it must hold at least m values. First, sc[i] = S·C_i is built once per orbital,
  // which costs n·m² products; every pair then needs only m more.
  const int n = orbs.Count(), m = s.Size();
  std::vector<std::vector<double>> sc(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(m)));
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < m; ++k) {
      double sum = 0;
      for (int l = 0; l < m; ++l) sum += s(k, l) * orbs.Get(i)->OccList[static_cast<size_t>(l)];
      sc[static_cast<size_t>(i)][static_cast<size_t>(k)] = sum;
    }
  // For each pair (i, j) the sum is C_jᵀ S C_i, compared with 1 on the diagonal and 0 off it, and
  // the largest difference is kept. An orbital of norm 1.0004 gives 4e-4, just under the 5e-4 the
  // tests allow for five-decimal vectors.
  double worst = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double sum = 0;
      for (int k = 0; k < m; ++k)
        sum += orbs.Get(j)->OccList[static_cast<size_t>(k)] * sc[static_cast<size_t>(i)][static_cast<size_t>(k)];
      worst = std::max(worst, std::fabs(sum - (i == j ? 1.0 : 0.0)));
    }
  return worst;
}

// ---- a small hand-made output (H2, two s functions) ---------------------------------------------

const char* kH2Output =
    "          Northwest Computational Chemistry Package (NWChem) 7.0.2\n"
    " \n"
    "                             Geometry \"geometry\" -> \"\"\n"
    "                             -------------------------\n"
    " \n"
    " Output coordinates in angstroms (scale by  1.889725989 to convert to a.u.)\n"
    " \n"
    "  No.       Tag          Charge          X              Y              Z\n"
    " ---- ---------------- ---------- -------------- -------------- --------------\n"
    "    1 H                    1.0000     0.00000000     0.00000000     0.37000000\n"
    "    2 H                    1.0000     0.00000000     0.00000000    -0.37000000\n"
    " \n"
    "                      Basis \"ao basis\" -> \"ao basis\" (cartesian)\n"
    "                      -----\n"
    "  H (Hydrogen)\n"
    "  ------------\n"
    "            Exponent  Coefficients \n"
    "       -------------- ---------------------------------------------------------\n"
    "  1 S  3.42525091E+00  0.154329\n"
    "  1 S  6.23913730E-01  0.535328\n"
    "  1 S  1.68855400E-01  0.444635\n"
    " \n"
    "\n"
    "\n"
    "  closed shells   =     1\n"
    "  open shells     =     0\n"
    "\n"
    " Total energy =    -0.500000\n"
    "         Total SCF energy =     -1.116759307000\n"
    "\n"
    "             Final eigenvalues\n"
    "             -----------------\n"
    "\n"
    "              1      \n"
    "    1   -0.5783\n"
    "    2    0.6711\n"
    " \n"
    "                                 Final MO vectors\n"
    "                                 ----------------\n"
    " \n"
    "\n"
    " global array: scf_init: MOs[1:2,1:2],  handle: -1000 \n"
    "\n"
    "            1           2  \n"
    "       ----------- -----------\n"
    "   1       0.54893     1.21146\n"
    "   2       0.54893    -1.21146\n"
    "\n";

// Replaces the first occurrence only. A missing pattern is recorded as a non-fatal failure and the
// text comes back unchanged, so an edit that no longer matches shows up as that failure, not as a
// test passing on the original text.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  const size_t p = s.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

// ==== text, labels and factors =====================================================================

TEST(NWChemText, LinesWithEveryLineEndAndTheFinders) {
  // Each case is a text and the number of lines it must split into.
  struct TCase {
    const char* text;
    int lines;
  };
  // LF, CRLF, CR and a mix of all three give the same four lines. A terminator after the last line
  // adds no empty line, "\n" alone is one empty line, and an empty text has none.
  for (const TCase& c : {TCase{"a\nbB\n\nc", 4}, TCase{"a\r\nbB\r\n\r\nc\r\n", 4}, TCase{"a\rbB\r\rc", 4},
                         TCase{"a\nbB\r\n\rc", 4}, TCase{"", 0}, TCase{"\n", 1}}) {
    const auto t = TNWChemText::FromString(c.text);
    ASSERT_EQ(t->LineCount(), c.lines) << c.text;
    if (c.lines == 4) {
      EXPECT_EQ(t->Line(1), "a");
      EXPECT_EQ(t->Line(2), "bB");
      EXPECT_EQ(t->Line(3), "");
      EXPECT_EQ(t->Line(4), "c");
      EXPECT_EQ(t->Line(5), "");
      EXPECT_EQ(t->FindFrom(1, "bb"), 2);  // letter case ignored
      EXPECT_EQ(t->FindFrom(3, "b"), 0);
      EXPECT_EQ(t->FindFrom(1, "c", 3), 0);
    }
  }
  const auto t = TNWChemText::FromString("x A\ny\nz a\nw\n");
  EXPECT_EQ(t->FindLast("a"), 3);
  EXPECT_EQ(t->FindLast("a", 2), 1);
  EXPECT_EQ(t->FindLast("q"), 0);
  // A missing path and a folder both raise EInOutError from FromFile, rather than giving an empty
  // text.
  EXPECT_THROW(TNWChemText::FromFile("/nonexistent/nwchem.out"), EInOutError);
  EXPECT_THROW(TNWChemText::FromFile(ZT_TEST_DATA_DIR), EInOutError);  // a folder
}

TEST(NWChemLabels, AnalysisLabelsAndCoefficientFactors) {
  // Labels of NWChem's orbital analysis. Cartesian names such as "dxy" map to GetCartSymmetry of
  // their powers of x, y and z. Pure ones such as "d -2" map to GetPureSymmetry of l and m, with
  // one or two blanks before m. An m beyond ±l ("d  3") or an unknown letter gives 0.
  EXPECT_EQ(NWChemLabelToSymmetry("s"), 1);
  EXPECT_EQ(NWChemLabelToSymmetry("px"), 2);
  EXPECT_EQ(NWChemLabelToSymmetry("pz"), 4);
  EXPECT_EQ(NWChemLabelToSymmetry("dxy"), GetCartSymmetry(1, 1, 0));
  EXPECT_EQ(NWChemLabelToSymmetry("fxyz"), GetCartSymmetry(1, 1, 1));
  EXPECT_EQ(NWChemLabelToSymmetry("d -2"), GetPureSymmetry(2, -2));
  // "d  1" gives code 6, the code the factor table below marks as d+1.
  EXPECT_EQ(NWChemLabelToSymmetry("d  1"), 6);
  EXPECT_EQ(NWChemLabelToSymmetry("g  4"), GetPureSymmetry(4, 4));
  EXPECT_EQ(NWChemLabelToSymmetry("f -3"), GetPureSymmetry(3, -3));
  EXPECT_EQ(NWChemLabelToSymmetry("d  3"), 0);
  EXPECT_EQ(NWChemLabelToSymmetry("q"), 0);

  // One expected factor: the function's code, whether the basis is pure, and the factor that
  // converts its coefficient.
  struct TCase {
    int code;
    bool pure;
    double factor;
  };
  // The cartesian factors equal sqrt((2a-1)!!(2b-1)!!(2c-1)!!/(2l-1)!!) for powers a, b, c: dxy
  // gives sqrt(1·1/3), fxxy sqrt(3·1/15), gxxyy sqrt(3·3/105), and a function with all its power
  // on one axis gives 1. In the pure cases listed, positive odd m is negated; every other case, px
  // included, keeps its sign.
  const TCase cases[] = {
      {1, false, 1.0},
      {2, false, 1.0},
      {GetCartSymmetry(2, 0, 0), false, 1.0},
      {GetCartSymmetry(1, 1, 0), false, std::sqrt(1.0 / 3)},
      {GetCartSymmetry(0, 1, 1), false, std::sqrt(1.0 / 3)},
      {GetCartSymmetry(1, 1, 1), false, std::sqrt(1.0 / 15)},
      {GetCartSymmetry(2, 1, 0), false, std::sqrt(3.0 / 15)},
      {GetCartSymmetry(3, 0, 0), false, 1.0},
      {GetCartSymmetry(2, 2, 0), false, std::sqrt(9.0 / 105)},
      {6, true, -1.0},  // d+1
      {7, true, 1.0},   // d-1
      {8, true, 1.0},   // d+2
      {GetPureSymmetry(3, 1), true, -1.0},
      {GetPureSymmetry(3, 3), true, -1.0},
      {GetPureSymmetry(3, -3), true, 1.0},
      {GetPureSymmetry(4, 1), true, -1.0},
      {GetPureSymmetry(4, 3), true, -1.0},
      {GetPureSymmetry(4, 4), true, 1.0},
      {GetPureSymmetry(5, 5), true, -1.0},
      {2, true, 1.0},  // px: p functions keep their sign
  };
  // The tolerance of 1e-15 means a factor computed another way must round to the same double.
  for (const TCase& c : cases) EXPECT_NEAR(NWChemCoefficientFactor(c.code, c.pure), c.factor, 1e-15) << c.code;
}

// ==== the shared fixtures =============================================================================

TEST(NWChemFixtures, DvbHartreeFock) {
  NEED_FIXTURES();
  // The Hartree–Fock run of the shared set: 20 atoms, 60 cartesian functions, closed shell.
  const auto r = Load(Fixture("dvb_sp_hf.out"));
  ASSERT_TRUE(r->ok) << (r->messages.empty() ? "" : r->messages[0]);
  TMoUnit& u = *r->unit;
  EXPECT_EQ(u.SoftWareName, "NWChem");
  // 9 is this reader's AO ordering, the same code that Load passes as the file type.
  EXPECT_EQ(u.GetAOsOrdering(), 9);
  EXPECT_DOUBLE_EQ(u.MolEnergy, -379.768962491014);
  const TAtoms& atoms = *u.LstOfAtoms();
  ASSERT_EQ(atoms.Count(), 20);
  EXPECT_EQ(atoms.Get(0)->Name, "C");
  EXPECT_EQ(atoms.Get(0)->Charge, 6);
  EXPECT_EQ(atoms.Get(19)->Charge, 1);
  EXPECT_EQ(atoms.Get(19)->Number, 20);
  // Coordinates printed in angstroms are stored in bohr, so each stored value is the printed one
  // times kAngstromToBohr, to 1e-12.
  EXPECT_NEAR(atoms.Get(0)->Y, 1.41416660 * kAngstromToBohr, 1e-12);
  EXPECT_NEAR(atoms.Get(19)->X, -0.04815351 * kAngstromToBohr, 1e-12);
  ASSERT_EQ(u.Basis()->Size(), 60);
  EXPECT_EQ(u.MoList()->NumberOfBasisFunctions, 60);
  // 35 doubly occupied orbitals per spin make the 70 electrons; NumberOfBetaOccOrbitals equals the
  // alpha count for a closed shell.
  EXPECT_EQ(u.MoList()->NumberOfAlphaOccOrbitals, 35);
  EXPECT_EQ(u.MoList()->NumberOfBetaOccOrbitals, 35);
  EXPECT_EQ(u.MoList()->TotalNumberOfElectrons, 70);
  EXPECT_FALSE(u.IsUHF);
  // "Final eigenvalues" lists 45 orbitals, the analysis all 60: nothing of the vectors is lost
  const TCustomOrbitals& mos = *r->Alpha();
  ASSERT_EQ(mos.Count(), 60);
  // The eigenvalue -11.0406 hartree is stored as -11.0406·kH2EV eV, computed the same way here, so
  // the two agree exactly.
  EXPECT_DOUBLE_EQ(mos.Get(0)->Energy, -11.0406 * kH2EV);
  EXPECT_DOUBLE_EQ(mos.Get(44)->Energy, 0.6582 * kH2EV);
  const auto refE = TRefs::Get().Numbers("dvb_sp_hf.out", "energies_a");
  ASSERT_EQ(refE.size(), 60u);
  // 6e-5 covers the four-decimal rounding of the printed eigenvalues (at most 5e-5) against the
  // values in refs.txt.
  for (int i = 0; i < 60; ++i) EXPECT_NEAR(mos.Get(i)->Energy / kH2EV, refE[static_cast<size_t>(i)], 6e-5) << i;
  // Orbital 46 has no printed eigenvalue. Its energy comes from the analysis, whose extra digits
  // meet 1e-7.
  EXPECT_NEAR(mos.Get(45)->Energy / kH2EV, refE[45], 1e-7);  // from the analysis
  EXPECT_EQ(mos.Get(0)->Symmetry(), "bu");
  // Symmetry labels come from the analysis. By the occupations checked below, the HOMO and LUMO
  // here are orbitals 35 and 36.
  EXPECT_EQ(u.HOMO()->Symmetry(), "bg");
  EXPECT_EQ(u.LUMO()->Symmetry(), "au");
  EXPECT_EQ(mos.Get(34)->OccupationNum, 2.0);
  EXPECT_EQ(mos.Get(35)->OccupationNum, 0.0);
  const auto s = CalcOverlap(*u.Basis());
  // With five-decimal coefficients, CᵀSC stays within 5e-4 of the identity. A wrong norm or sign
  // on a d function would push it far past that.
  EXPECT_LT(OrthonormalityError(mos, *s), 5e-4);
}

TEST(NWChemFixtures, OverlapEqualsThePrintedOne) {
  NEED_FIXTURES();
  // This output also prints its AO overlap, one "1eov" row per element, so the overlap computed
  // from the loaded basis can be compared with NWChem's own.
  const std::string path = Fixture("dvb_sp_hf_overlaps.out");
  const auto r = Load(path);
  ASSERT_TRUE(r->ok);
  const auto s = CalcOverlap(*r->unit->Basis());
  // "1eov   i   C  s     j   C  s     value", scaled as the coefficients are
  const std::regex row(R"(^1eov\s+(\d+)\s+\S+\s+\S+\s+(\d+)\s+\S+\s+\S+\s+(\S+))");
  std::istringstream in(ReadAll(path));
  std::string line;
  int seen = 0;
  double worst = 0;
  const TBasis& b = *r->unit->Basis();
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    const int i = std::stoi(m[1]) - 1, j = std::stoi(m[2]) - 1;
    // ASSERT rather than EXPECT, so a function number past the 60 loaded functions stops the test
    // before b.Get is called with it.
    ASSERT_LT(i, 60);
    ASSERT_LT(j, 60);
    // The printed value is in NWChem's normalisation, so multiplying by the cartesian factor of
    // both functions converts it to the loaded basis. A dxy–dxy element, for example, is
    // multiplied by sqrt(1/3) twice, that is by one third.
    const double printed = std::stod(m[3]) * NWChemCoefficientFactor(b.Get(i)->m, false) *
                           NWChemCoefficientFactor(b.Get(j)->m, false);
    worst = std::max(worst, std::fabs((*s)(i, j) - printed));
    ++seen;
  }
  // More than 1000 matched rows guards against a regex that matches nothing and lets the test pass
  // vacuously.
  EXPECT_GT(seen, 1000);
  EXPECT_LT(worst, 1e-6);
}

TEST(NWChemFixtures, DftEnergiesFromTheAnalysis) {
  NEED_FIXTURES();
  const auto r = Load(Fixture("dvb_sp_ks.out"));
  ASSERT_TRUE(r->ok);
  // MolEnergy is kept in hartree, exactly as printed.
  EXPECT_DOUBLE_EQ(r->unit->MolEnergy, -382.308242007863);
  const TCustomOrbitals& mos = *r->Alpha();
  ASSERT_EQ(mos.Count(), 60);
  const auto refE = TRefs::Get().Numbers("dvb_sp_ks.out", "energies_a");
  // Every one of the 60 energies must meet 1e-7, which four-decimal eigenvalues cannot, so here
  // each energy comes from the analysis.
  for (int i = 0; i < 60; ++i) EXPECT_NEAR(mos.Get(i)->Energy / kH2EV, refE[static_cast<size_t>(i)], 1e-7) << i;
  EXPECT_EQ(r->unit->MoList()->NumberOfAlphaOccOrbitals, 35);
  const auto s = CalcOverlap(*r->unit->Basis());
  EXPECT_LT(OrthonormalityError(mos, *s), 5e-4);
}

TEST(NWChemFixtures, UnrestrictedCation) {
  NEED_FIXTURES();
  const auto r = Load(Fixture("dvb_un_sp_ks.out"));
  ASSERT_TRUE(r->ok);
  TMoUnit& u = *r->unit;
  EXPECT_TRUE(u.IsUHF);
  // Load's finish step gives the alpha unit kind 1, and its beta twin reports kind 2.
  EXPECT_EQ(u.KindActiveOrb(), 1);
  ASSERT_NE(r->beta, nullptr);
  EXPECT_EQ(r->beta->KindActiveOrb(), 2);
  EXPECT_EQ(u.MoList()->NumberOfAlphaOccOrbitals, 35);
  // The cation has one beta electron fewer: 35 + 34 = 69.
  EXPECT_EQ(u.MoList()->NumberOfBetaOccOrbitals, 34);
  EXPECT_EQ(u.MoList()->TotalNumberOfElectrons, 69);
  const auto& refs = TRefs::Get();
  const auto s = CalcOverlap(*u.Basis());
  // Each spin gets its own energies from refs (energies_a, energies_b) and its own orthonormality
  // check against the shared overlap.
  for (const char* spin : {"a", "b"}) {
    const TCustomOrbitals& mos = *(spin[0] == 'a' ? r->Alpha() : r->BetaList());
    const auto refE = refs.Numbers("dvb_un_sp_ks.out", std::string("energies_") + spin);
    ASSERT_EQ(mos.Count(), 60);
    for (int i = 0; i < 60; ++i) EXPECT_NEAR(mos.Get(i)->Energy / kH2EV, refE[static_cast<size_t>(i)], 1e-7);
    EXPECT_LT(OrthonormalityError(mos, *s), 5e-4) << spin;
  }
  // Beta orbital 34 (index 33) is the last occupied one, with occupation 1, as each beta orbital
  // holds one electron.
  EXPECT_EQ(r->BetaList()->Get(33)->OccupationNum, 1.0);
  EXPECT_EQ(r->BetaList()->Get(34)->OccupationNum, 0.0);
}

// Rows "Bfn. Coefficient Atom+Function" of the analysis name every function by NWChem's label:
// the basis built from the listing must hold the same function at that place.
void ExpectAnalysisLabelsMatchBasis(const std::string& path, const TBasis& basis) {
  // Matches one entry of an analysis row: function number, a signed fixed-point coefficient, atom
  // number, element symbol and label. Pure labels are a letter, one or two blanks and a signed m
  // ("d -2"); cartesian ones are a letter and its axes ("dxy"). The lookahead needs two blanks or
  // the line's end after the label, so the next entry is never swallowed into it.
  const std::regex entry(
      R"((\d+)\s+-?\d+\.\d+\s+(\d+)\s+[A-Za-z]+\s+([dfghi]\s{1,2}-?\d|[spdfghi][xyz]*)(?=\s{2,}|\s*$))");
  std::istringstream in(ReadAll(path));
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    // Lines shorter than 40 characters cannot hold an entry, and "MO Center" lines hold numbers
    // the pattern could match.
    if (line.size() < 40 || line.find("MO Center") != std::string::npos) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), entry), end; it != end; ++it) {
      const int bfn = std::stoi((*it)[1]) - 1;
      // Entries past the basis are skipped, not failed; the count check at the end still requires
      // at least 20 matches.
      if (bfn < 0 || bfn >= basis.Size()) continue;
      const int code = NWChemLabelToSymmetry((*it)[3].str());
      // ASSERT, because comparing a 0 code with the basis would only give a misleading second
      // failure.
      ASSERT_NE(code, 0) << (*it)[3];
      EXPECT_EQ(basis.Get(bfn)->m, code) << "function " << bfn + 1 << " " << (*it)[3];
      ++checked;
    }
  }
  EXPECT_GE(checked, 20) << path;
}

TEST(NWChemFixtures, PureDfgBasis) {
  NEED_FIXTURES();
  const std::string path = Fixture("C_bigbasis_spherical.out");
  const auto r = Load(path);
  ASSERT_TRUE(r->ok);
  const TBasis& b = *r->unit->Basis();
  // 109 functions of pure d, f and g shells. The label check below confirms that each sits where
  // the analysis names it.
  ASSERT_EQ(b.Size(), 109);
  const TCustomOrbitals& mos = *r->Alpha();
  ASSERT_EQ(mos.Count(), 109);
  EXPECT_EQ(r->unit->MoList()->NumberOfAlphaOccOrbitals, 3);
  const auto s = CalcOverlap(b);
  EXPECT_LT(OrthonormalityError(mos, *s), 5e-4);
  ExpectAnalysisLabelsMatchBasis(path, b);
  EXPECT_DOUBLE_EQ(r->unit->MolEnergy, -37.604578275160);
}

TEST(NWChemFixtures, OutputsWithoutVectorsGiveTheHint) {
  NEED_FIXTURES();
  // Neither output prints the vector listing. Each must fail with exactly one message that holds
  // the advice to print "final evals" and "final vectors".
  for (const char* name : {"dvb_td.out", "water_mp2.out"}) {
    const auto r = Load(Fixture(name));
    EXPECT_FALSE(r->ok) << name;
    ASSERT_EQ(r->messages.size(), 1u) << name;
    EXPECT_NE(r->messages[0].find("No molecular orbitals set was found. Please, use "), std::string::npos);
    EXPECT_NE(r->messages[0].find("\"final evals\" \"final vectors\""), std::string::npos);
  }
}

TEST(NWChemFixtures, DvbTddftRoots) {
  NEED_FIXTURES();
  int lineNum = 0;
  // Read straight from the path by the reader, without loading a calculation. lineNum is passed by
  // reference.
  const auto sp = TNWChemReader::ReadCISSpectrum(Fixture("dvb_td.out"), lineNum);
  ASSERT_NE(sp, nullptr);
  const auto& refs = TRefs::Get();
  ASSERT_EQ(sp->CountPeaks(), 5);
  // Five roots with amplitudes of norm 1. Each root has one singles vector titled "XX", whose
  // amplitude count is field 5 of its refs line.
  EXPECT_EQ(sp->AmplitudeNorm, 1.0);
  for (int i = 0; i < 5; ++i) {
    const auto ref = refs.Texts("dvb_td.out", "root_" + std::to_string(i));
    const TExcitedState& st = *sp->ExcitedStates()->Get(i);
    EXPECT_EQ(st.Number, std::stoi(ref[0]));
    EXPECT_EQ(st.SpinSymm(), ref[1]);
    EXPECT_EQ(st.Symm(), ref[2]);
    EXPECT_NEAR(st.Energy(), std::stod(ref[3]) * kH2EV, 1e-9);
    EXPECT_NEAR(st.OscillForce, std::stod(ref[4]), 1e-10);
    const TExAmplitudesVectors& v = *st.ExAmplitudesVectors();
    ASSERT_EQ(v.Count(), 1);
    EXPECT_EQ(v.Get(0)->Title, "XX");
    EXPECT_EQ(v.Get(0)->CommonExLevel, 1);
    EXPECT_EQ(v.Get(0)->Count(), std::stoi(ref[5]));
  }
  // root 1: "Occ. 35 bg --- Virt. 36 au -0.05129 Y" is a de-excitation, stored from 36 to 35;
  // the amplitudes are sorted by magnitude, the largest first (34 -> 36, 0.68291)
  const TExAmplitudesVector& v = *sp->ExcitedStates()->Get(0)->ExAmplitudesVectors()->Get(0);
  // The first amplitude is the largest in magnitude: 0.68291 for 34 → 36, with orbitals given by
  // their 1-based MO numbers.
  EXPECT_EQ(v.Get(0)->FromOrbs->Get(0)->MoNum, 34);
  EXPECT_EQ(v.Get(0)->ToOrbs->Get(0)->MoNum, 36);
  EXPECT_DOUBLE_EQ(v.Get(0)->Coef, 0.68291);
  bool found = false;
  // The Y amplitude is found by exact comparison, since both sides come from the same decimal
  // text. Its from and to orbitals are the reverse of the printed Occ and Virt; spin 0 appears
  // here, where the unrestricted test below expects 2 for beta.
  for (int a = 0; a < v.Count(); ++a)
    if (v.Get(a)->Coef == -0.05129) {
      found = true;
      EXPECT_EQ(v.Get(a)->FromOrbs->Get(0)->MoNum, 36);
      EXPECT_EQ(v.Get(a)->ToOrbs->Get(0)->MoNum, 35);
      EXPECT_EQ(v.Get(a)->FromOrbs->Get(0)->Spin, 0);
    }
  EXPECT_TRUE(found);
}

TEST(NWChemFixtures, ReaderKindReadsTheSetWithItsAtomsAndBasis) {
  NEED_FIXTURES();
  const TQCReader& kind = NWChemReaderKind();
  EXPECT_EQ(kind.GetFileType(), 9);
  EXPECT_EQ(kind.GetFileTypeAsString(), "NWChem");
  // Recognised as an NWChem output although it holds no vectors.
  EXPECT_TRUE(kind.IsValidOutput(Fixture("water_mp2.out")));
  int lineNum = 0;
  // ReadMOsData returns the orbital set together with its own atoms and basis, without a TMoUnit.
  TMOsData d = kind.ReadMOsData(Fixture("dvb_sp_ks.out"), lineNum);
  ASSERT_NE(d.MOsSet, nullptr);
  EXPECT_EQ(d.Atoms->Count(), 20);
  EXPECT_EQ(d.Basis->Size(), 60);
  EXPECT_EQ(d.MOsSet->AOsOrdering, 9);
  EXPECT_EQ(d.MOsSet->GetOrbCount(0), 60);
  // The SCF energy is read from an output that cannot be loaded as orbitals.
  EXPECT_NEAR(kind.GetScfEnergy(Fixture("dvb_td.out")), -382.308240767193, 1e-12);
  // A DFT output with no EOM section gives a null spectrum.
  EXPECT_EQ(kind.ReadEOMSpectrum(Fixture("dvb_sp_ks.out")), nullptr);
}

// ==== outputs made on this machine ===================================================================

struct TRun {
  // `name` is both the output's base name and its refs section (with ".out"). `nA` and `nB` are
  // the occupied orbitals per spin.
  const char* name;
  bool uhf;
  int nA, nB;
  // Orbitals loaded when fewer than the vectors hold: NWChem's SCF module lists the energies of
  // only some virtual orbitals of an unrestricted result, and orbitals without an energy are not
  // loaded.
  int nmo = -1;
};

// Parameterised over the runs listed in INSTANTIATE_TEST_SUITE_P.
class NWChemRunsAgree : public ::testing::TestWithParam<TRun> {};

TEST_P(NWChemRunsAgree, WithCclibAndAreOrthonormal) {
  const TRun run = GetParam();
  const std::string file = std::string(run.name) + ".out";
  const std::string path = Data(file);
  const auto r = Load(path);
  ASSERT_TRUE(r->ok) << run.name << ": " << (r->messages.empty() ? "" : r->messages[0]);
  const auto& refs = TRefs::Get();
  TMoUnit& u = *r->unit;
  EXPECT_EQ(u.IsUHF, run.uhf);
  EXPECT_EQ(u.MoList()->NumberOfAlphaOccOrbitals, run.nA);
  EXPECT_EQ(u.MoList()->NumberOfBetaOccOrbitals, run.nB);
  // Atom count and atomic numbers come from the natom and atomnos keys of refs.
  EXPECT_EQ(u.LstOfAtoms()->Count(), std::stoi(refs.Texts(file, "natom")[0]));
  const auto nos = refs.Texts(file, "atomnos");
  for (int i = 0; i < u.LstOfAtoms()->Count(); ++i) EXPECT_EQ(u.LstOfAtoms()->Get(i)->Charge, std::stoi(nos[static_cast<size_t>(i)]));
  const auto c0 = refs.Numbers(file, "coords_first");
  // The first atom's z is read from refs in angstroms and compared in bohr, to 1e-5.
  EXPECT_NEAR(u.LstOfAtoms()->Get(0)->Z, c0[2] * kAngstromToBohr, 1e-5);
  const TBasis& b = *u.Basis();
  ASSERT_EQ(b.Size(), std::stoi(refs.Texts(file, "nbasis")[0]));
  // refs gives scf_energy in hartree, the unit MolEnergy is kept in.
  EXPECT_NEAR(u.MolEnergy, refs.Number(file, "scf_energy"), 1e-6);
  const auto s = CalcOverlap(b);
  bool pure = false;
  // One flag for the whole basis: it counts as pure as soon as any function is pure and not
  // cartesian. Codes for which both tests hold do not decide. The flag selects the factors used
  // below.
  for (int i = 0; i < b.Size(); ++i) pure = pure || (IsPureAO(b.Get(i)->m) && !IsCartesianAO(b.Get(i)->m));
  for (const char* spin : run.uhf ? std::vector<const char*>{"a", "b"} : std::vector<const char*>{"a"}) {
    SCOPED_TRACE(std::string(run.name) + " spin " + spin);
    const TCustomOrbitals& mos = *(spin[0] == 'a' ? r->Alpha() : r->BetaList());
    // With nmo set, exactly that many orbitals are expected. Otherwise the count comes from nmo_a
    // or nmo_b in refs.
    const int nmo = run.nmo > 0 ? run.nmo : std::stoi(refs.Texts(file, std::string("nmo_") + spin)[0]);
    ASSERT_EQ(mos.Count(), nmo);
    const auto refE = refs.Numbers(file, std::string("energies_") + spin);
    // NaN entries, for orbitals whose energy refs leaves as "nan", are skipped; every other energy
    // meets 6e-5.
    for (size_t i = 0; i < refE.size(); ++i)
      if (!std::isnan(refE[i])) {
        EXPECT_NEAR(mos.Get(static_cast<int>(i))->Energy / kH2EV, refE[i], 6e-5) << i;
      }
    // Orbitals come out in non-decreasing energy, with 1e-9 allowed for equal printed values.
    for (int i = 1; i < mos.Count(); ++i) EXPECT_LE(mos.Get(i - 1)->Energy, mos.Get(i)->Energy + 1e-9);
    EXPECT_LT(OrthonormalityError(mos, *s), 5e-4);
    // the coefficients as printed: ours divided by the rescaling
    double sumAbs = 0;
    // Dividing by the factor undoes the conversion, giving the coefficients as printed. Their
    // absolute sum checks all of them at once against coefsum.
    for (int j = 0; j < mos.Count(); ++j)
      for (int k = 0; k < b.Size(); ++k)
        sumAbs += std::fabs(mos.Get(j)->OccList[static_cast<size_t>(k)] / NWChemCoefficientFactor(b.Get(k)->m, pure));
    // Only when every vector was loaded: a partial list lacks orbitals whose coefficients the refs
    // sum includes.
    if (run.nmo < 0) {
      EXPECT_NEAR(sumAbs, refs.Number(file, std::string("coefsum_") + spin), 1e-3);
    }
    // coef_ keys exist for a few orbitals only. Each holds all coefficients of one orbital as
    // printed, compared to 1e-5.
    for (int j = 0; j < nmo; ++j) {
      const std::string key = std::string("coef_") + spin + "_" + std::to_string(j);
      if (!refs.Has(file, key)) continue;
      const auto ref = refs.Numbers(file, key);
      for (int k = 0; k < b.Size(); ++k)
        EXPECT_NEAR(mos.Get(j)->OccList[static_cast<size_t>(k)] / NWChemCoefficientFactor(b.Get(k)->m, pure),
                    ref[static_cast<size_t>(k)], 1e-5)
            << "orbital " << j << " function " << k;
    }
  }
  ExpectAnalysisLabelsMatchBasis(path, b);
}

// Each run names its file, its UHF flag and its occupied counts per spin. Only h2co_uhf_cation
// gives nmo, 18. The lambda names each instance after its file.
INSTANTIATE_TEST_SUITE_P(Runs, NWChemRunsAgree,
                         ::testing::Values(TRun{"h2co_rhf_sph", false, 8, 8}, TRun{"h2co_rhf_car", false, 8, 8},
                                           TRun{"h2co_b3lyp_sph", false, 8, 8}, TRun{"h2co_b3lyp_car", false, 8, 8},
                                           TRun{"h2co_uks_cation", true, 8, 7}, TRun{"h2co_uhf_cation", true, 8, 7, 18},
                                           TRun{"h2co_rohf_cation", false, 8, 7}, TRun{"h2co_tddft", false, 8, 8},
                                           TRun{"h2co_uks_tddft", true, 8, 7}, TRun{"water_eom_c2v", false, 5, 5},
                                           TRun{"water_eom_c1", false, 5, 5}),
                         [](const ::testing::TestParamInfo<TRun>& i) { return std::string(i.param.name); });

// The same molecule in pure and cartesian d shells: every occupied orbital is the same function
// in both (the cartesian set only adds an s-type combination per d shell), which holds only when
// the signs of the pure functions and the norms of the cartesian ones are converted right.
TEST(NWChemRuns, PureAndCartesianOrbitalsAreTheSameFunctions) {
  for (const char* method : {"rhf", "b3lyp"}) {
    const auto sph = Load(Data(std::string("h2co_") + method + "_sph.out"));
    const auto car = Load(Data(std::string("h2co_") + method + "_car.out"));
    ASSERT_TRUE(sph->ok && car->ok);
    const TBasis& bs = *sph->unit->Basis();
    const TBasis& bc = *car->unit->Basis();
    // Overlap between the functions of the pure and the cartesian basis, so an orbital of one run
    // can be projected onto the same orbital of the other.
    const auto x = CalcOverlapWith(bs, bc);
    // The eight occupied orbitals of formaldehyde, compared pairwise by index.
    for (int i = 0; i < 8; ++i) {
      const auto& a = sph->Alpha()->Get(i)->OccList;
      const auto& c = car->Alpha()->Get(i)->OccList;
      double ov = 0;
      for (int k = 0; k < bs.Size(); ++k)
        for (int l = 0; l < bc.Size(); ++l) ov += a[static_cast<size_t>(k)] * (*x)(k, l) * c[static_cast<size_t>(l)];
      // The absolute value allows an orbital to change its overall sign between runs; 0.9995
      // leaves room for five-decimal vectors.
      EXPECT_GT(std::fabs(ov), 0.9995) << method << " orbital " << i + 1;
    }
  }
}

TEST(NWChemRuns, RestrictedOpenShellCounts) {
  // "closed shells = 7", "open shells = 1": 7 doubly and 1 singly occupied orbital
  const auto r = Load(Data("h2co_rohf_cation.out"));
  ASSERT_TRUE(r->ok);
  EXPECT_FALSE(r->unit->IsUHF);
  // An open shell without UHF counts as ROHF.
  EXPECT_TRUE(r->unit->IsROHF());
  // 15 = 2·7 + 1.
  EXPECT_EQ(r->unit->MoList()->TotalNumberOfElectrons, 15);
  // Index 6 is orbital 7, the last doubly occupied; orbital 8 is singly occupied and orbital 9
  // empty.
  EXPECT_EQ(r->Alpha()->Get(6)->OccupationNum, 2.0);
  EXPECT_EQ(r->Alpha()->Get(7)->OccupationNum, 1.0);
  EXPECT_EQ(r->Alpha()->Get(8)->OccupationNum, 0.0);
}

// Each refs line root_i holds the root number, spin, symmetry, energy in hartree, oscillator
// strength and amplitude count. Amplitudes are summed over all vectors, so the check serves the
// restricted case with one vector and the unrestricted case with separate alpha and beta vectors.
void ExpectTddftStates(const TCalculatedSpectr& sp, const std::string& file) {
  const auto& refs = TRefs::Get();
  const int n = std::stoi(refs.Texts(file, "roots")[0]);
  ASSERT_EQ(sp.CountPeaks(), n);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(file + " root " + std::to_string(i));
    const auto ref = refs.Texts(file, "root_" + std::to_string(i));
    const TExcitedState& st = *sp.ExcitedStates()->Get(i);
    EXPECT_EQ(st.Number, std::stoi(ref[0]));
    EXPECT_EQ(st.SpinSymm(), ref[1]);
    EXPECT_EQ(st.Symm(), ref[2]);
    EXPECT_NEAR(st.Energy(), std::stod(ref[3]) * kH2EV, 1e-9);
    EXPECT_NEAR(st.OscillForce, std::stod(ref[4]), 1e-10);
    int amps = 0;
    for (int v = 0; v < st.ExAmplitudesVectors()->Count(); ++v) amps += st.ExAmplitudesVectors()->Get(v)->Count();
    EXPECT_EQ(amps, std::stoi(ref[5]));
  }
}

TEST(NWChemRuns, TddftSingletsAndTripletsJoinTheCalculation) {
  const auto r = Load(Data("h2co_tddft.out"));
  ASSERT_TRUE(r->ok);
  ASSERT_EQ(r->unit->WorkExS()->CalculatedSpectrs->Count(), 1);
  const TCalculatedSpectr& sp = *r->unit->WorkExS()->CalculatedSpectrs->Get(0);
  // The dynamic_cast checks that TDDFT roots join the calculation as a TCISCalculatedSpectr.
  EXPECT_NE(dynamic_cast<const TCISCalculatedSpectr*>(&sp), nullptr);
  EXPECT_EQ(sp.AmplitudeNorm, 1.0);
  // The reference energy is stored in eV: the printed hartree value times kH2EV.
  EXPECT_NEAR(sp.RefEnergy, -114.460132110507 * kH2EV, 1e-6);
  ExpectTddftStates(sp, "h2co_tddft.out");
  // Singlets and triplets share one spectrum; the fifth state is a triplet.
  EXPECT_EQ(sp.ExcitedStates()->Get(4)->SpinSymm(), "triplet");
}

TEST(NWChemRuns, UnrestrictedTddftKeepsAlphaAndBetaAmplitudesApart) {
  const auto r = Load(Data("h2co_uks_tddft.out"));
  ASSERT_TRUE(r->ok);
  ASSERT_EQ(r->unit->WorkExS()->CalculatedSpectrs->Count(), 1);
  const TCalculatedSpectr& sp = *r->unit->WorkExS()->CalculatedSpectrs->Get(0);
  ExpectTddftStates(sp, "h2co_uks_tddft.out");
  // root 1: "Occ. 8 alpha b2 --- Virt. 9 alpha b1 -0.14696 X", "Occ. 7 beta b1 --- Virt. 8 beta b2 -0.98837 X"
  const TExAmplitudesVectors& v = *sp.ExcitedStates()->Get(0)->ExAmplitudesVectors();
  // Alpha and beta amplitudes go to separate vectors, titled "AA" and, as reached through
  // GetBetaBeta, the beta one.
  ASSERT_NE(v.GetAlphaAlpha(), nullptr);
  ASSERT_NE(v.GetBetaBeta(), nullptr);
  EXPECT_EQ(v.GetAlphaAlpha()->Title, "AA");
  const TExAmplitude& b = *v.GetBetaBeta()->Get(0);
  EXPECT_EQ(b.FromOrbs->Get(0)->MoNum, 7);
  // Spin 2 marks a beta orbital.
  EXPECT_EQ(b.FromOrbs->Get(0)->Spin, 2);
  EXPECT_EQ(b.ToOrbs->Get(0)->MoNum, 8);
  EXPECT_DOUBLE_EQ(b.Coef, -0.98837);
}

void ExpectEomStates(const TMoUnit& u, const std::string& file) {
  const auto& refs = TRefs::Get();
  const TWorkExS& w = *u.WorkExS();
  ASSERT_EQ(w.CalculatedSpectrs->Count(), 1);
  // EOM states join as a TEOMCalculatedSpectr, checked by dynamic_cast.
  const auto* sp = dynamic_cast<const TEOMCalculatedSpectr*>(w.CalculatedSpectrs->Get(0));
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->AmplitudeNorm, 1.0);
  EXPECT_NEAR(sp->RefEnergy, refs.Number(file, "ccsd_energy") * kH2EV, 1e-9);
  EXPECT_EQ(sp->SpectrShape->ShapeType, TSpectrShape::stGauss);  // transition moments were read
  // Each refs line eom_i holds symmetry, energy in hartree, oscillator strength, the three
  // transition dipole components, and the counts of single and double amplitudes.
  const int n = std::stoi(refs.Texts(file, "eom_states")[0]);
  ASSERT_EQ(sp->CountPeaks(), n);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(file + " state " + std::to_string(i));
    const auto ref = refs.Texts(file, "eom_" + std::to_string(i));
    const TExcitedState& st = *sp->ExcitedStates()->Get(i);
    EXPECT_EQ(st.Symm(), ref[0]);
    EXPECT_NEAR(st.Energy(), std::stod(ref[1]) * kH2EV, 1e-9);
    EXPECT_NEAR(st.OscillForce, std::stod(ref[2]), 1e-7);
    EXPECT_NEAR(st.TransDipX, std::stod(ref[3]), 1e-7);
    EXPECT_NEAR(st.TransDipY, std::stod(ref[4]), 1e-7);
    EXPECT_NEAR(st.TransDipZ, std::stod(ref[5]), 1e-7);
    int singles = 0, doubles = 0;
    for (int v = 0; v < st.ExAmplitudesVectors()->Count(); ++v) {
      const TExAmplitudesVector& vec = *st.ExAmplitudesVectors()->Get(v);
      (vec.CommonExLevel == 1 ? singles : doubles) += vec.Count();
    }
    EXPECT_EQ(singles, std::stoi(ref[6]));
    EXPECT_EQ(doubles, std::stoi(ref[7]));
  }
}

TEST(NWChemRuns, EomCcsdEveryRootOfEveryIrrep) {
  const auto r = Load(Data("water_eom_c2v.out"));
  ASSERT_TRUE(r->ok);
  ExpectEomStates(*r->unit, "water_eom_c2v.out");
  // state 2 (a1, root 2): "7b1 (alpha) --- 3b1 (alpha) 0.9439606726" and the double
  // "7b1 (alpha) 7b1 (beta ) --- 3b1 (alpha) 3b1 (beta ) 0.1344290114"
  const TExcitedState& st = *r->unit->WorkExS()->CalculatedSpectrs->Get(0)->ExcitedStates()->Get(1);
  const TExAmplitudesVectors& v = *st.ExAmplitudesVectors();
  const TExAmplitudesVector* singles = v.GetAlphaAlpha();
  ASSERT_NE(singles, nullptr);
  // The test ties the printed pair "7b1 --- 3b1" to MO numbers 3 and 7, in that order. The
  // coefficient must equal its printed ten decimals exactly.
  EXPECT_EQ(singles->Get(0)->FromOrbs->Get(0)->MoNum, 3);
  EXPECT_EQ(singles->Get(0)->ToOrbs->Get(0)->MoNum, 7);
  EXPECT_DOUBLE_EQ(singles->Get(0)->Coef, 0.9439606726);
  const TExAmplitudesVector* doubles = nullptr;
  // Takes the last vector of level 2. The printed double is expected first in it.
  for (int i = 0; i < v.Count(); ++i)
    if (v.Get(i)->CommonExLevel == 2) doubles = v.Get(i);
  ASSERT_NE(doubles, nullptr);
  // A double with one alpha and one beta electron goes to the vector titled "ABAB". Its second
  // from-orbital is the beta one, spin 2.
  EXPECT_EQ(doubles->Title, "ABAB");
  EXPECT_DOUBLE_EQ(doubles->Get(0)->Coef, 0.1344290114);
  EXPECT_EQ(doubles->Get(0)->ExLevel(), 2);
  EXPECT_EQ(doubles->Get(0)->FromOrbs->Get(1)->Spin, 2);
  EXPECT_EQ(doubles->Get(0)->ToOrbs->Get(0)->MoNum, 7);
}

TEST(NWChemRuns, EomCcsdWithoutSymmetry) {
  const auto r = Load(Data("water_eom_c1.out"));
  ASSERT_TRUE(r->ok);
  ExpectEomStates(*r->unit, "water_eom_c1.out");
}

// ==== hand-made edge cases ============================================================================

class NWChemEdges : public ::testing::Test {
 protected:
  // Every call writes h2.out into the fixture's own temporary folder, replacing the previous text,
  // and loads it through Load.
  std::unique_ptr<TLoaded> LoadText(const std::string& text) { return Load(dir_.Write("h2.out", text)); }
  TTempDir dir_{"zt_nwchem"};
};

TEST_F(NWChemEdges, SmallOutputLoads) {
  const auto r = LoadText(kH2Output);
  ASSERT_TRUE(r->ok) << (r->messages.empty() ? "" : r->messages[0]);
  // the guess ("Total energy =") is not the calculation's energy
  EXPECT_DOUBLE_EQ(r->unit->MolEnergy, -1.116759307);
  ASSERT_EQ(r->Alpha()->Count(), 2);
  // Index 1 is the coefficient of the second function. s functions have factor 1, so the printed
  // values are stored unchanged.
  EXPECT_DOUBLE_EQ(r->Alpha()->Get(0)->OccList[1], 0.54893);
  EXPECT_DOUBLE_EQ(r->Alpha()->Get(1)->OccList[1], -1.21146);
  // Coordinates printed in angstroms are stored in bohr.
  EXPECT_NEAR(r->unit->LstOfAtoms()->Get(0)->Z, 0.37 * kAngstromToBohr, 1e-14);
  // Without an analysis, an orbital's symmetry reads "none".
  EXPECT_EQ(r->Alpha()->Get(0)->Symmetry(), "none");
}

TEST_F(NWChemEdges, EmptyBinaryAndForeignFilesGiveAMessage) {
  std::string binary;
  // 4096 bytes of (131·i + 7) mod 256. Because 131 is odd, every run of 256 bytes covers every
  // byte value, NUL and control bytes included.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131 + 7) % 256);
  const std::string gamess = " GAMESS VERSION = 30 SEP 2020 (R2)\n TOTAL ENERGY =   -1.0\n";
  // Four inputs: empty, binary, the header of another program, and the first 300 bytes of the H2
  // output, which end before its atom table.
  for (const std::string& text : {std::string(), binary, gamess, std::string(kH2Output).substr(0, 300)}) {
    const auto r = LoadText(text);
    EXPECT_FALSE(r->ok);
    ASSERT_EQ(r->messages.size(), 1u);
    // rfind at position 0 tests that the message starts with the text.
    EXPECT_EQ(r->messages[0].rfind("Cannot read file '", 0), 0u) << r->messages[0];
  }
}

TEST_F(NWChemEdges, AtomicUnitsAreTakenAsPrinted) {
  const auto r = LoadText(Replace(kH2Output, "Output coordinates in angstroms", "Output coordinates in a.u."));
  ASSERT_TRUE(r->ok);
  // Coordinates printed in a.u. are stored as printed, without scaling.
  EXPECT_DOUBLE_EQ(r->unit->LstOfAtoms()->Get(1)->Z, -0.37);
}

TEST_F(NWChemEdges, LineEndsDoNotMatter) {
  std::string crlf, cr;
  for (char c : std::string(kH2Output)) {
    // Two variants of the same output: every newline turned into CRLF, and every newline turned
    // into a lone CR.
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  std::string noFinal = kH2Output;
  // The third variant drops the final newline, so the last vector row ends at the end of the file.
  noFinal.pop_back();
  for (const std::string& text : {crlf, cr, noFinal}) {
    const auto r = LoadText(text);
    ASSERT_TRUE(r->ok);
    EXPECT_EQ(r->Alpha()->Count(), 2);
    EXPECT_DOUBLE_EQ(r->Alpha()->Get(1)->OccList[1], -1.21146);
  }
}

TEST_F(NWChemEdges, OverflowedEnergiesAreRepairedAndNamed) {
  // a four-orbital list: the first and the third energy printed as asterisks
  std::string text = kH2Output;
  // Asterisks are NWChem's overflowed field; the first and third of four energies overflow.
  text = Replace(text, "    1   -0.5783\n    2    0.6711\n", "    1  ********\n    2   -0.2000\n    3  ********\n    4    0.9000\n");
  // The global array header states the vector dimensions, so it must grow to 4 by 4 along with the
  // vectors.
  text = Replace(text, "MOs[1:2,1:2]", "MOs[1:4,1:4]");
  // four functions: a second shell on each atom
  text = Replace(text, "  1 S  1.68855400E-01  0.444635\n \n", "  1 S  1.68855400E-01  0.444635\n\n  2 S  5.00000000E-02  1.000000\n \n");
  text = Replace(text,
                 "            1           2  \n       ----------- -----------\n   1       0.54893     1.21146\n"
                 "   2       0.54893    -1.21146\n",
                 "            1           2           3           4\n"
                 "       ----------- ----------- ----------- -----------\n"
                 "   1       0.50000     0.10000     0.20000     0.30000\n"
                 "   2       0.10000     0.50000     0.20000     0.30000\n"
                 "   3       0.20000     0.10000     0.50000     0.30000\n"
                 "   4       0.30000     0.10000     0.20000     0.50000\n");
  const auto r = LoadText(text);
  ASSERT_TRUE(r->ok) << (r->messages.empty() ? "" : r->messages[0]);
  const TCustomOrbitals& mos = *r->Alpha();
  ASSERT_EQ(mos.Count(), 4);
  EXPECT_DOUBLE_EQ(mos.Get(0)->Energy, -0.2 * kH2EV);  // the lowest energy read
  EXPECT_DOUBLE_EQ(mos.Get(2)->Energy, 0.0);           // in the middle: stays 0
  ASSERT_EQ(r->messages.size(), 1u);
  // The message lists the damaged orbitals by 1-based number ("1, 3") and an empty beta list. It
  // is compared word for word.
  EXPECT_EQ(r->messages[0],
            "Energies of the following orbitals were not correctly read:\n1, 3 from alpha MOs and \n from beta MOs");
}

TEST_F(NWChemEdges, ClosedAndOpenShellCounts) {
  // closed 0 + open 1 in a two-orbital H2+ like list: orbital 1 singly occupied
  const auto r = LoadText(Replace(Replace(kH2Output, "closed shells   =     1", "closed shells   =     0"),
                                  "open shells     =     0", "open shells     =     1"));
  ASSERT_TRUE(r->ok);
  // One open shell and no closed one: one alpha orbital occupied, no beta.
  EXPECT_EQ(r->unit->MoList()->NumberOfAlphaOccOrbitals, 1);
  EXPECT_EQ(r->unit->MoList()->NumberOfBetaOccOrbitals, 0);
  EXPECT_EQ(r->Alpha()->Get(0)->OccupationNum, 1.0);
}

TEST_F(NWChemEdges, FaultsGiveTheReadersMessageWithTheLine) {
  // Ends the text right before vector row 2, so the file stops in the middle of the vectors.
  const auto CutText = [] { return std::string(kH2Output).substr(0, std::string(kH2Output).find("   2       0.54893")); };
  const auto CutMessage = [&] {
    const std::string cut = CutText();
    // The cut ends with a newline, so its newline count equals the number of its last line, which
    // the message must name.
    return "The file ends early, in line " + std::to_string(std::count(cut.begin(), cut.end(), '\n')) + ".";
  };
  struct TCase {
    const char* what;
    std::string text;
    std::string message;  // part of the expected message
  };
  // Each case edits the H2 output once; the expected message names the 1-based line of the edited
  // text where the fault lies, such as atom 2 renumbered 7 in its geometry row.
  const TCase cases[] = {
      {"atom numbered out of order", Replace(kH2Output, "    2 H      ", "    7 H      "), "Error in line 11 or next"},
      {"row beyond the basis", Replace(kH2Output, "   2       0.54893    -1.21146\n", "   2       0.54893    -1.21146\n   3       0.1         0.2\n"),
       "Error in line 48 or next"},
      {"row number out of order", Replace(kH2Output, "   2       0.54893", "   5       0.54893"), "Error in line 47 or next"},
      {"orbital beyond the basis", Replace(kH2Output, "            1           2  \n", "            1           2           3\n"),
       "Error in line 44 or next"},
      {"coefficient that is no number", Replace(kH2Output, "-1.21146", "-1.2x146"), "Error in line 47 or next"},
      {"no basis listing", Replace(kH2Output, "Basis \"ao basis\" -> \"ao basis\"", "Basis \"cd basis\""),
       "No basis set listing"},
      {"no geometry", Replace(kH2Output, "Output coordinates", "Input coordinates"), "No geometry"},
      {"no vectors", Replace(kH2Output, "Final MO vectors", "Final MO"), "No molecular orbitals set was found"},
      {"no electron counts", Replace(kH2Output, "closed shells", "closed_shells"), "Error in line"},
      // A cut file says that it is cut, in its last line, instead of advising to print the vectors.
      {"vectors cut short", CutText(), CutMessage()},
  };
  // Each case must fail with exactly one message containing the expected part.
  for (const TCase& c : cases) {
    const auto r = LoadText(c.text);
    EXPECT_FALSE(r->ok) << c.what;
    ASSERT_EQ(r->messages.size(), 1u) << c.what;
    EXPECT_NE(r->messages[0].find(c.message), std::string::npos) << c.what << ": " << r->messages[0];
  }
}

TEST_F(NWChemEdges, AnalysisMustNameEveryOrbitalWithoutEigenvalues) {
  // no "Final eigenvalues": the analysis is the only source of energies
  std::string text = Replace(kH2Output, "             Final eigenvalues\n", "             Analysis follows\n");
  // An analysis that names only vector 1. With "Final eigenvalues" renamed, it is the only source
  // of energies.
  const std::string analysis =
      "                       DFT Final Molecular Orbital Analysis\n"
      "                       ------------------------------------\n"
      " \n"
      " Vector    1  Occ=2.000000D+00  E=-5.783000D-01  Symmetry=ag\n"
      "              MO Center=  0.0D+00,  0.0D+00,  0.0D+00, r^2= 1.0D+00\n"
      "   Bfn.  Coefficient  Atom+Function         Bfn.  Coefficient  Atom+Function  \n"
      "  ----- ------------  ---------------      ----- ------------  ---------------\n"
      "     1      0.548930  1 H  s                  2      0.548930  2 H  s          \n"
      " \n";
  // A second vector given only by its title line.
  const std::string second = " Vector    2  Occ=0.000000D+00  E= 6.711000D-01  Symmetry=b1u\n \n";
  // The analysis goes right before the vector listing, followed by a "center of mass" line.
  const std::string withOne = Replace(text, "                                 Final MO vectors\n",
                                      analysis + " center of mass\n                                 Final MO vectors\n");
  auto r = LoadText(withOne);
  EXPECT_FALSE(r->ok);
  ASSERT_EQ(r->messages.size(), 1u);
  // The vectors are there: the message names the damage, not the advice to print them.
  EXPECT_EQ(r->messages[0].find("final evals"), std::string::npos) << r->messages[0];
  EXPECT_NE(r->messages[0].find("name 1 of the 2 orbitals of the vectors; orbital 2 was expected after this line"),
            std::string::npos)
      << r->messages[0];
  // The 1-based line of vector 1's title: the newlines before it, plus one.
  const int vectorOneLine = static_cast<int>(std::count(withOne.begin(), withOne.begin() + withOne.find(" Vector    1"), '\n')) + 1;
  EXPECT_NE(r->messages[0].find("Error in line " + std::to_string(vectorOneLine) + " or next"), std::string::npos)
      << r->messages[0];

  // With both vectors named the load succeeds, taking the energies and the b1u symmetry from their
  // titles.
  r = LoadText(Replace(text, "                                 Final MO vectors\n",
                       analysis + second + " center of mass\n                                 Final MO vectors\n"));
  ASSERT_TRUE(r->ok) << (r->messages.empty() ? "" : r->messages[0]);
  EXPECT_DOUBLE_EQ(r->Alpha()->Get(0)->Energy, -0.5783 * kH2EV);
  EXPECT_DOUBLE_EQ(r->Alpha()->Get(1)->Energy, 0.6711 * kH2EV);
  EXPECT_EQ(r->Alpha()->Get(1)->Symmetry(), "b1u");
}

TEST_F(NWChemEdges, TddftRootsWithoutAmplitudesAreLeftOut) {
  // Root 2 prints no amplitude lines, so it must be left out while root 1 stays.
  const std::string tddft =
      "             TDDFT Information\n"
      "  ----------------------------------------------------------------------------\n"
      "  Root   1 singlet b1u            0.200000000 a.u.                5.4423 eV \n"
      "  ----------------------------------------------------------------------------\n"
      "     Dipole Oscillator Strength                    0.2500000000\n"
      "\n"
      "     Occ.    1  ag  ---  Virt.    2  b1u   0.99000 X\n"
      "     Occ.    1  ag  ---  Virt.    2  b1u  -0.07000 Y\n"
      "  ----------------------------------------------------------------------------\n"
      "  Root   2 singlet ag             0.300000000 a.u.                8.1634 eV \n"
      "  ----------------------------------------------------------------------------\n"
      "     Dipole Oscillator Strength                    0.0000000000\n"
      "\n"
      "              Target root =      1\n";
  const auto r = LoadText(std::string(kH2Output) + tddft);
  ASSERT_TRUE(r->ok);
  ASSERT_EQ(r->unit->WorkExS()->CalculatedSpectrs->Count(), 1);
  const TCalculatedSpectr& sp = *r->unit->WorkExS()->CalculatedSpectrs->Get(0);
  // Only root 1 remains, with its energy, oscillator strength and two amplitudes.
  ASSERT_EQ(sp.CountPeaks(), 1);
  const TExcitedState& st = *sp.ExcitedStates()->Get(0);
  EXPECT_EQ(st.Symm(), "b1u");
  EXPECT_DOUBLE_EQ(st.OscillForce, 0.25);
  EXPECT_NEAR(st.Energy(), 0.2 * kH2EV, 1e-12);
  const TExAmplitudesVector& v = *st.ExAmplitudesVectors()->Get(0);
  ASSERT_EQ(v.Count(), 2);
  EXPECT_EQ(v.Get(1)->FromOrbs->Get(0)->MoNum, 2);  // the "Y" line goes back from the virtual
  EXPECT_EQ(v.Get(1)->ToOrbs->Get(0)->MoNum, 1);

  // an amplitude naming an orbital the calculation does not have: the spectrum is reported
  // and left out, the calculation stays
  const auto bad = LoadText(std::string(kH2Output) + Replace(tddft, "Virt.    2  b1u   0.99", "Virt.    9  b1u   0.99"));
  ASSERT_TRUE(bad->ok);
  EXPECT_EQ(bad->unit->WorkExS()->CalculatedSpectrs->Count(), 0);
  ASSERT_EQ(bad->messages.size(), 1u);
  // The message starts with "Error reading spectrum." and a carriage return before the line
  // reference.
  EXPECT_EQ(bad->messages[0].rfind("Error reading spectrum.\rCheck line #", 0), 0u);
}

TEST_F(NWChemEdges, EomWithoutStatesGivesNoSpectrum) {
  const std::string eom =
      " CCSD total energy / hartree       =        -1.150000000000000\n"
      " EOM-CCSD right-hand side iterations\n"
      " --------------------------------------------------------------\n"
      "      Residuum       Omega / hartree  Omega / eV    Cpu    Wall\n"
      " --------------------------------------------------------------\n"
      "\n";
  // An EOM header with an empty table of states.
  const auto r = LoadText(std::string(kH2Output) + eom);
  ASSERT_TRUE(r->ok);
  EXPECT_EQ(r->unit->WorkExS()->CalculatedSpectrs->Count(), 0);
  // No spectrum and no message: the calculation loads as without the section.
  EXPECT_TRUE(r->messages.empty());
}

// An output large enough for its vectors to be read by several threads: n hydrogen atoms with
// one s function each, coefficient (i, j) = k(i, j) / 100000 with a pattern of signs and sizes.
std::string Fixed5(long long k) {  // "%12.5f" of k / 100000
  // Example: k = -1234 gives a = 1234 and frac "1234", padded to "01234", so s = "-0.01234", which
  // is then right-aligned to 12 characters.
  const bool neg = k < 0;
  const unsigned long long a = static_cast<unsigned long long>(neg ? -k : k);
  std::string frac = std::to_string(a % 100000);
  frac.insert(0, 5 - frac.size(), '0');
  std::string s = (neg ? "-" : "") + std::to_string(a / 100000) + "." + frac;
  return std::string(12 - s.size(), ' ') + s;
}
// Right-aligns to `width`; a longer text is kept whole, with no padding.
std::string Pad(std::string s, size_t width) { return std::string(width > s.size() ? width - s.size() : 0, ' ') + s; }
// Values run from -150000 to 150000, so coefficients lie in [-1.5, 1.5] with both signs and varied
// sizes.
long long Pattern(int i, int j) { return ((i * 7919LL + j * 104729LL) % 300001LL) - 150000LL; }

// n hydrogen atoms with one s function each. Eigenvalue j is j.0000 hartree. Vectors come in
// blocks of six columns, each block listing all n rows.
std::string ManyFunctionsOutput(int n) {
  std::string o = "          Northwest Computational Chemistry Package (NWChem) 7.0.2\n \n";
  o += " Output coordinates in a.u. (scale by  1.000000000 to convert to a.u.)\n \n";
  o += "  No.       Tag          Charge          X              Y              Z\n";
  o += " ---- ---------------- ---------- -------------- -------------- --------------\n";
  // z = 10·a, so no two atoms share a position.
  for (int a = 1; a <= n; ++a)
    o += Pad(std::to_string(a), 5) + " H                    1.0000     0.00000000     0.00000000" +
         Pad(std::to_string(a * 10) + ".00000000", 15) + "\n";
  o += " \n                      Basis \"ao basis\" -> \"ao basis\" (cartesian)\n                      -----\n";
  o += "  H (Hydrogen)\n  ------------\n            Exponent  Coefficients \n";
  o += "       -------------- ---------------------------------------------------------\n";
  o += "  1 S  1.00000000E+00  1.000000\n \n\n\n";
  o += "  closed shells   =     1\n  open shells     =     0\n\n";
  o += "             Final eigenvalues\n             -----------------\n\n              1      \n";
  for (int j = 1; j <= n; ++j) o += Pad(std::to_string(j), 5) + Pad(std::to_string(j) + ".0000", 10) + "\n";
  o += " \n                                 Final MO vectors\n                                 ----------------\n \n\n";
  o += " global array: scf_init: MOs[1:" + std::to_string(n) + ",1:" + std::to_string(n) + "],  handle: -1000 \n\n";
  // Six columns per block: n = 500 gives 83 full blocks and one block of two columns.
  for (int w = 0; w < n; w += 6) {
    const int cols = std::min(6, n - w);
    std::string head, rule = "       ";
    for (int c = 0; c < cols; ++c) {
      head += Pad(std::to_string(w + c + 1), 12);
      rule += c ? " -----------" : "-----------";
    }
    o += " " + head + "  \n" + rule + "\n";
    for (int i = 1; i <= n; ++i) {
      // Each row is its number right-aligned in four characters, two blanks, then one 12-character
      // field per column. The late edit in the test below depends on this layout.
      o += Pad(std::to_string(i), 4) + "  ";
      for (int c = 0; c < cols; ++c) o += Fixed5(Pattern(i, w + c + 1));
      o += "\n";
    }
    o += "\n";
  }
  return o;
}

TEST_F(NWChemEdges, LargeVectorsReadSideBySideAgreeAndReportTheFirstFault) {
  // With 500 functions, 500 × 500 coefficients.
  const int n = 500;  // 250,000 coefficients in 84 blocks
  const std::string text = ManyFunctionsOutput(n);
  const auto r = LoadText(text);
  ASSERT_TRUE(r->ok) << (r->messages.empty() ? "" : r->messages[0]);
  const TCustomOrbitals& mos = *r->Alpha();
  ASSERT_EQ(mos.Count(), n);
  int wrong = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (mos.Get(j)->OccList[static_cast<size_t>(i)] != static_cast<double>(Pattern(i + 1, j + 1)) / 100000) ++wrong;
  EXPECT_EQ(wrong, 0);
  // Eigenvalue 500.0000 of the last orbital, stored in eV.
  EXPECT_DOUBLE_EQ(mos.Get(n - 1)->Energy, 500.0 * kH2EV);

  // faults in a late and in an early block: the earlier line is named, whatever thread met it
  const auto lineOf = [&](const std::string& s, size_t pos) { return 1 + std::count(s.begin(), s.begin() + pos, '\n'); };
  std::string bad = text;
  // Block 70 starts at column 6·69 + 1 = 415, so its header holds 415 and 416 side by side.
  const size_t block70 = bad.find(Pad("415", 12) + Pad("416", 12));  // the header of block 70
  ASSERT_NE(block70, std::string::npos);
  // Row 499 of block 70, found after that header; the +1 moves from the newline to the start of
  // the row.
  const size_t late = bad.find("\n 499  ", block70) + 1;
  // Six characters in lies the first 12-character coefficient field, replaced with a text that is
  // not a number.
  bad.replace(late + 6, 12, "    0.1x345 ");
  const auto lateOnly = LoadText(bad);
  EXPECT_FALSE(lateOnly->ok);
  ASSERT_EQ(lateOnly->messages.size(), 1u);
  EXPECT_NE(lateOnly->messages[0].find("Error in line " + std::to_string(lineOf(bad, late)) + " or next"),
            std::string::npos)
      << lateOnly->messages[0];
  // Row 17 of the first block, searched after the vector listing's title. Renumbered 18, it breaks
  // the row order, and `bad` now holds both faults.
  const size_t early = bad.find("\n  17  ", bad.find("Final MO vectors")) + 1;  // a row of the first block
  bad.replace(early, 4, "  18");
  const auto both = LoadText(bad);
  EXPECT_FALSE(both->ok);
  ASSERT_EQ(both->messages.size(), 1u);
  // With faults in an early and a late block, the message names the early one.
  EXPECT_NE(both->messages[0].find("Error in line " + std::to_string(lineOf(bad, early)) + " or next"),
            std::string::npos)
      << both->messages[0];
}

// A damaged line of the orbital analysis or of the vectors' column numbers used to end that
// listing quietly: the orbitals before it loaded as if the file printed no more.  The output
// here prints only the first five eigenvalues, so the analysis gives the energies of the rest.
TEST_F(NWChemEdges, DamagedAnalysisAndVectorLinesAreRefusedWithTheirLine) {
  std::vector<std::string> lines;
  {
    std::istringstream in(ReadAll(Data("h2co_tddft.out")));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  // Gives the 0-based index of the first line starting with `start`, searching from `from`; a
  // missing line is a failure and gives 0.
  const auto lineOf = [&](const std::vector<std::string>& ls, const std::string& start, int from = 0) {
    for (size_t i = static_cast<size_t>(from); i < ls.size(); ++i)
      if (ls[i].rfind(start, 0) == 0) return static_cast<int>(i);
    ADD_FAILURE() << "no line starts with '" << start << "'";
    return 0;
  };
  // eigenvalues 6 to 22 left out
  const int firstLeftOut = lineOf(lines, "    6  ");
  lines.erase(lines.begin() + firstLeftOut, lines.begin() + firstLeftOut + 17);
  const auto join = [](const std::vector<std::string>& ls) {
    std::string t;
    for (const auto& l : ls) t += l + "\n";
    return t;
  };
  {
    // The edited text still loads, with the energies missing from the eigenvalues taken from the
    // analysis.
    const auto r = LoadText(join(lines));
    ASSERT_TRUE(r->ok) << (r->messages.empty() ? "" : r->messages[0]);
    ASSERT_EQ(r->Alpha()->Count(), 22);
    EXPECT_DOUBLE_EQ(r->Alpha()->Get(21)->Energy, 1.603210 * kH2EV);
  }
  struct TCase {
    const char* what;
    std::vector<std::string> text;
    int line;             // 0-based, of the edited text
    const char* message;  // part of the expected message
  };
  std::vector<TCase> cases;
  const int vector10 = lineOf(lines, " Vector   10");
  // Four lines after the vector 10 title (title, MO Center, column header, rule) comes the first
  // coefficient row, the first line starting with five blanks from there on.
  const int coefficient = lineOf(lines, "     ", vector10 + 4);  // the first coefficient row of vector 10
  {
    TCase c{"coefficient row with a negative function number", lines, coefficient, "The orbital analysis cannot be read here"};
    // The blank before the row's first digit becomes '-', giving a negative function number.
    c.text[coefficient].replace(c.text[coefficient].find_first_not_of(' ') - 1, 1, "-");
    cases.push_back(std::move(c));
  }
  {
    TCase c{"coefficient row with a letter for its number", lines, coefficient, "The orbital analysis cannot be read here"};
    // The row's first digit becomes 'x'.
    c.text[coefficient][c.text[coefficient].find_first_not_of(' ')] = 'x';
    cases.push_back(std::move(c));
  }
  {
    TCase c{"damaged orbital title", lines, vector10, "The orbital analysis cannot be read here"};
    // "Vector" becomes "Vectxr" in the title of vector 10.
    c.text[vector10].replace(1, 6, "Vectxr");
    cases.push_back(std::move(c));
  }
  {
    // the lines of vector 12 lost: 13 is printed, 12 is not
    TCase c{"orbital left out of the analysis", lines, 0, "leaves out orbital 12"};
    const int from = lineOf(lines, " Vector   12"), to = lineOf(lines, " Vector   13");
    // Vector 12's lines are erased, so the index `from` now holds vector 13's title, the line the
    // message must name.
    c.text.erase(c.text.begin() + from, c.text.begin() + to);
    c.line = from;
    cases.push_back(std::move(c));
  }
  {
    // without its title the analysis would be passed over, the energies after the fifth with it
    TCase c{"analysis without its title", lines, 0, "outside any analysis block"};
    // Without the title, the expected line is vector 1's title in the edited text.
    c.text.erase(c.text.begin() + lineOf(lines, "                       DFT Final Molecular Orbital Analysis"));
    c.line = lineOf(c.text, " Vector    1");
    cases.push_back(std::move(c));
  }
  {
    TCase c{"orbital numbers that do not rise", lines, vector10, "Orbital 9 after orbital 9"};
    // Vector 10's title reads 9, repeating the orbital before it.
    c.text[vector10].replace(c.text[vector10].find("10"), 2, " 9");
    cases.push_back(std::move(c));
  }
  {
    TCase c{"damaged column numbers of the vectors", lines, 0, "The orbital energies name 22 orbitals; the vectors end after 12"};
    // The column header of the block that starts at 13. A '#' put right after "17" damages that
    // header.
    c.line = lineOf(lines, "           13          14");
    c.text[c.line].replace(c.text[c.line].find("17") + 2, 1, "#");
    cases.push_back(std::move(c));
  }
  for (const TCase& c : cases) {
    const auto r = LoadText(join(c.text));
    EXPECT_FALSE(r->ok) << c.what;
    ASSERT_EQ(r->messages.size(), 1u) << c.what;
    EXPECT_NE(r->messages[0].find(c.message), std::string::npos) << c.what << ": " << r->messages[0];
    // The message names the edited line's 1-based number.
    EXPECT_NE(r->messages[0].find("Error in line " + std::to_string(c.line + 1) + " or next"), std::string::npos)
        << c.what << ": " << r->messages[0];
  }
}

// The energy of an orbital of the analysis that cannot be read used to leave the orbital out as
// if the output printed no more: the last analysed orbital was lost without a word.  It names its
// line now; a field of asterisks (NWChem's overflow) is repaired and named as the eigenvalues' are.
TEST_F(NWChemEdges, DamagedEnergyOfTheLastAnalysedOrbital) {
  // the eigenvalues of orbitals 6 to 22 left out: the analysis gives their energies
  std::string text = ReadAll(Data("h2co_tddft.out"));
  // The first and last eigenvalue rows to remove, found with their surrounding newlines.
  const size_t six = text.find("\n    6   -0.4468\n");
  const size_t after = text.find("\n   22    1.6032\n");
  ASSERT_NE(six, std::string::npos);
  ASSERT_NE(after, std::string::npos);
  // Starting after the newline before row 6, the erase runs through the newline after row 22, so
  // rows 6 to 22 go and every other line stays whole.
  text.erase(six + 1, after + std::string("\n   22    1.6032").size() - six);
  // Vector 22's title. Its last 12 characters are the energy field "1.603210D+00".
  const std::string last = " Vector   22  Occ=0.000000D+00  E= 1.603210D+00";
  const size_t at = text.find(last);
  ASSERT_NE(at, std::string::npos);
  // 1-based line of that title.
  const int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')) + 1;
  // Each damaged value is padded with blanks to 12 characters, so the rest of the line keeps its
  // place.
  for (const char* damaged : {"NaN", "1.1x", "1.603210D+0x"}) {
    SCOPED_TRACE(damaged);
    std::string t = text;
    t.replace(at + last.size() - 12, 12, std::string(damaged) + std::string(12 - std::strlen(damaged), ' '));
    const auto r = LoadText(t);
    EXPECT_FALSE(r->ok);
    ASSERT_EQ(r->messages.size(), 1u);
    EXPECT_NE(r->messages[0].find("The energy of orbital 22 cannot be read"), std::string::npos) << r->messages[0];
    EXPECT_NE(r->messages[0].find("Error in line " + std::to_string(line) + " or next"), std::string::npos)
        << r->messages[0];
  }
  std::string t = text;
  // The 13 characters from the blank before the energy become ten asterisks and three blanks, the
  // overflow form.
  t.replace(at + last.size() - 13, 13, "**********   ");
  const auto r = LoadText(t);
  ASSERT_TRUE(r->ok) << (r->messages.empty() ? "" : r->messages[0]);
  ASSERT_EQ(r->Alpha()->Count(), 22);
  EXPECT_DOUBLE_EQ(r->Alpha()->Get(21)->Energy, r->Alpha()->Get(20)->Energy);  // the highest energy read
  ASSERT_EQ(r->messages.size(), 1u);
  // The repaired orbital is named by its 1-based number; the text is compared word for word.
  EXPECT_EQ(r->messages[0], "Energies of the following orbitals were not correctly read:\n22 from alpha MOs and \n from beta MOs");
}

// A NUL (or another control byte) where NWChem writes text: trimming took it for a blank, so a
// number it cut short ("-0.578" of "-0.5783") loaded as if printed so.  Wherever the reader takes
// text from the line, the load is refused with the line; elsewhere it changes nothing.
TEST_F(NWChemEdges, ControlBytesInsideLinesAreRefusedWhereTheLineIsRead) {
  const std::string nul(1, '\0');
  struct TCase {
    const char* what;
    std::string from, to;
    int line;  // 0: the load goes on as without the byte
  };
  // In each case a NUL (or \x01) replaces the last character of a value, or is added to a line.
  // The expected number is the 1-based line the message must name; 0 means the load must match the
  // plain one.
  const TCase cases[] = {
      {"eigenvalue", "    1   -0.5783\n", "    1   -0.578" + nul + "\n", 35},
      {"coefficient", "   2       0.54893    -1.21146\n", "   2       0.54893    -1.2114" + nul + "\n", 47},
      {"coordinate", "0.00000000    -0.37000000\n", "0.00000000    -0.3700000\x01\n", 11},
      {"exponent", "  1 S  6.23913730E-01  0.535328\n", "  1 S  6.23913730E-01  0.53532" + nul + "\n", 20},
      {"electron count", "  closed shells   =     1\n", "  closed shells   =     1" + nul + "\n", 25},
      {"atom tag", "    1 H      ", "    1 H" + nul + "     ", 10},
      {"a line no part of the calculation", "             Final eigenvalues\n", "             Final eigenvalues" + nul + "\n", 0},
      {"a blank line of the header", " \n                             Geometry", nul + "\n                             Geometry", 0},
  };
  const auto plain = LoadText(kH2Output);
  ASSERT_TRUE(plain->ok);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = LoadText(Replace(kH2Output, c.from, c.to));
    if (c.line == 0) {
      ASSERT_TRUE(r->ok) << (r->messages.empty() ? "" : r->messages[0]);
      // Where the byte is not read, the energy and the coefficients must equal the plain load's
      // exactly.
      EXPECT_EQ(r->Alpha()->Get(0)->Energy, plain->Alpha()->Get(0)->Energy);
      EXPECT_EQ(r->Alpha()->Get(1)->OccList, plain->Alpha()->Get(1)->OccList);
      continue;
    }
    EXPECT_FALSE(r->ok);
    ASSERT_EQ(r->messages.size(), 1u);
    EXPECT_NE(r->messages[0].find("Error in line " + std::to_string(c.line) + " or next"), std::string::npos)
        << r->messages[0];
  }
}

// ==== loads as the program makes them ======================================================================

// Loaded as the program loads (the dispatch and its finish step, where the atoms take their
// valence charges and the load is checked), messages kept.
std::unique_ptr<TLoaded> LoadAsTheProgram(const std::string& path) {
  RegisterNWChemLoader();
  TMessages messages;
  auto r = std::make_unique<TLoaded>();
  r->unit = TMoUnit::CreateEmpty();
  // ReadFile with the program's registered loaders and the type TNWChemReader reports. Unlike
  // Load, no steps of its own are supplied, so the program's finish step runs.
  r->ok = ReadFile(*r->unit, path, nullptr, TNWChemReader::GetFileType());
  // Takes the twin out of the unit, as Load does, so that TLoaded frees both.
  r->beta = r->unit->ReleaseOwnedTwin();
  r->messages = messages.texts;
  return r;
}

// ==== effective core potentials ===========================================================================

// NWChem runs with potentials of its library (tools/run_nwchem_refs.sh): LANL2DZ on I (46 core
// electrons) and the Stuttgart RSC 1997 potential on Ag (28).  The atoms carry their valence
// charges, and the Mulliken charges, Mayer bond orders, electron count and molecular charge of
// the loaded orbitals are those NWChem's property module prints (refs.txt).
TEST(NWChemEcp, ChargesAndBondOrdersAreThoseNWChemPrints) {
  const auto& refs = TRefs::Get();
  for (const char* file : {"ch3i_ecp.out", "agh_ecp.out"}) {
    SCOPED_TRACE(file);
    const auto r = LoadAsTheProgram(Data(file));
    ASSERT_TRUE(r->ok) << (r->messages.empty() ? "" : r->messages[0]);
    EXPECT_TRUE(r->messages.empty()) << r->messages[0];
    const TAtoms& atoms = *r->unit->LstOfAtoms();
    // ecp_core and ecp_charge hold one entry per atom: the core electrons (0 without a potential)
    // and the element's atomic number.
    const auto core = refs.Numbers(file, "ecp_core");
    const auto element = refs.Numbers(file, "ecp_charge");
    ASSERT_EQ(atoms.Count(), static_cast<int>(core.size()));
    int nuclear = 0;
    for (int a = 0; a < atoms.Count(); ++a) {
      const size_t i = static_cast<size_t>(a);
      // Charge holds the valence charge. For iodine, 53 - 46 = 7. ElementNumberOfAtom still gives
      // the element.
      EXPECT_EQ(atoms.Get(a)->Charge, element[i] - core[i]) << "atom " << a + 1;
      EXPECT_EQ(ElementNumberOfAtom(*atoms.Get(a)), element[i]) << "atom " << a + 1;
      nuclear += atoms.Get(a)->Charge;
    }
    const TMOList& mo = *r->unit->MoList();
    // Electrons are twice the closed shells that refs gives.
    EXPECT_EQ(mo.TotalNumberOfElectrons, 2 * refs.Number(file, "closed_shells"));
    // The valence charges add up to the electron count, matching the neutral charge printed.
    EXPECT_EQ(nuclear - mo.TotalNumberOfElectrons, 0);  // "charge = 0.00"
    EXPECT_DOUBLE_EQ(r->unit->MolEnergy, refs.Number(file, "printed_scf_energy"));

    const auto report = MakeAtomPopulationReport(*r->unit);
    ASSERT_NE(report, nullptr);
    // Mulliken charges printed per atom. The report must list as many atoms, within 2e-4 each,
    // summing to zero.
    const auto printed = refs.Numbers(file, "mulliken");
    ASSERT_EQ(report->Charges.size(), printed.size());
    double sum = 0;
    for (size_t a = 0; a < printed.size(); ++a) {
      // the vectors carry five decimals, the populations five
      EXPECT_NEAR(report->Charges[a], printed[a], 2e-4) << "atom " << a + 1;
      sum += report->Charges[a];
    }
    EXPECT_NEAR(sum, 0.0, 1e-4);
    const auto bonds = refs.Numbers(file, "bond_indices");
    // bond_indices comes in triples: two 1-based atom numbers and the bond order, compared to
    // 5e-4.
    ASSERT_EQ(bonds.size() % 3, 0u);
    for (size_t b = 0; b < bonds.size(); b += 3) {
      const int i = static_cast<int>(bonds[b]) - 1, j = static_cast<int>(bonds[b + 1]) - 1;
      EXPECT_NEAR((*report->BondOrders)(i, j), bonds[b + 2], 5e-4) << "bond " << i + 1 << "-" << j + 1;
    }
  }
}

// The potentials as the listing prints them, one per atom in atom order, written back in NWChem's
// and Gaussian's input form: the local part first (for the Stuttgart potential, whose local part
// is zero and not printed, the library's one term of coefficient 0), then the projections.
TEST(NWChemEcp, PotentialsAreReadAsPrintedAndWrittenBack) {
  // One term of a potential block: power of r, exponent, coefficient.
  struct TTerm {
    int power;
    double exponent, coefficient;
  };
  // A block's shell type, whether it is the local part, its term count, and its first and last
  // terms, the only ones checked.
  struct TBlock {
    int shellType;
    bool local;
    int terms;
    TTerm first, last;
  };
  // `atom` is the 0-based index of the one atom that has a potential. `gaussianHead` is the header
  // line the Gaussian form must hold.
  struct TCase {
    const char* file;
    int atom;  // 0-based, the one with a potential
    int core;
    std::vector<TBlock> blocks;
    const char* gaussianHead;
  };
  // Iodine: a local block of shell type 3 with five terms, then s, p and d projections; header
  // "I-ECP 3 46". Silver: a local block of shell type 4 with one zero term, then s to f
  // projections; header "Ag-ECP 4 28".
  const TCase cases[] = {
      {"ch3i_ecp.out", 1, 46,
       {{3, true, 5, {0, 1.071570, -0.074762}, {2, 0.858981, -1.697959}},
        {0, false, 5, {0, 127.920267, 2.938004}, {2, 1.942009, 37.654771}},
        {1, false, 5, {0, 13.003530, 2.222263}, {2, 1.585179, 25.754764}},
        {2, false, 5, {0, 40.427811, 7.052436}, {2, 0.937724, 9.363066}}},
       "I-ECP     3     46"},
      {"agh_ecp.out", 0, 28,
       {{4, true, 1, {2, 1.0, 0.0}, {2, 1.0, 0.0}},
        {0, false, 2, {2, 13.130000, 255.139365}, {2, 6.510000, 36.866122}},
        {1, false, 2, {2, 11.740000, 182.181869}, {2, 6.200000, 30.357751}},
        {2, false, 2, {2, 10.210000, 73.719261}, {2, 4.380000, 12.502117}},
        {3, false, 2, {2, 14.220000, -33.689920}, {2, 7.110000, -5.531120}}},
       "Ag-ECP     4     28"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    const auto r = LoadAsTheProgram(Data(c.file));
    ASSERT_TRUE(r->ok);
    ASSERT_NE(r->unit->ECP(), nullptr);
    const TAtoms& atoms = *r->unit->LstOfAtoms();
    const TRLPseudoPetentials& list = *r->unit->ECP()->RLPseudoPetentials;
    // One potential per atom, in atom order. Atoms without a potential get 0 core electrons and no
    // blocks.
    ASSERT_EQ(list.Count(), atoms.Count());
    for (int a = 0; a < atoms.Count(); ++a) {
      const TRLPseudoPetential& p = *list.Get(a);
      EXPECT_EQ(p.ElementZ, ElementNumberOfAtom(*atoms.Get(a)));
      if (a != c.atom) {
        EXPECT_EQ(p.NumberOfCoreElectrons, 0);
        EXPECT_EQ(p.RLItems->Count(), 0);
        continue;
      }
      EXPECT_EQ(p.NumberOfCoreElectrons, c.core);
      ASSERT_EQ(p.RLItems->Count(), static_cast<int>(c.blocks.size()));
      for (int b = 0; b < p.RLItems->Count(); ++b) {
        SCOPED_TRACE(b);
        const TRLItem& got = *p.RLItems->Get(b);
        const TBlock& want = c.blocks[static_cast<size_t>(b)];
        EXPECT_EQ(got.ShellType, want.shellType);
        EXPECT_EQ(got.IsLocal, want.local);
        ASSERT_EQ(got.PseudoItems->Count(), want.terms);
        // Checks the first and last term of every block, against the listing's printed values.
        for (const auto& [term, ref] : {std::pair{got.PseudoItems->Get(0), want.first},
                                        std::pair{got.PseudoItems->Get(want.terms - 1), want.last}}) {
          EXPECT_EQ(term->RPowerAREP, ref.power);
          EXPECT_DOUBLE_EQ(term->ExpAREP, ref.exponent);
          EXPECT_DOUBLE_EQ(term->CoefAREP, ref.coefficient);
        }
      }
    }
    const std::vector<std::string> gaussian = list.PrintAsGaussian();
    // The Gaussian form must contain the header line exactly.
    EXPECT_NE(std::find(gaussian.begin(), gaussian.end(), c.gaussianHead), gaussian.end());
    const std::vector<std::string> nwchem = list.PrintAsNWChem(atoms);
    const std::string tag = Trim(atoms.Get(c.atom)->Name);
    EXPECT_NE(std::find(nwchem.begin(), nwchem.end(), "  " + tag + " nelec " + std::to_string(c.core)), nwchem.end());
    EXPECT_NE(std::find(nwchem.begin(), nwchem.end(), "  " + tag + " ul"), nwchem.end());
  }
}

// A damaged listing of the potentials ends the load with its line: without it, every charge of
// the calculation would be off by the cores.
TEST(NWChemEcp, DamagedListingsAreRefusedWithTheirLine) {
  const std::string text = ReadAll(Data("ch3i_ecp.out"));
  // 1-based line of the first occurrence of `what`. A missing text is a failure and gives 0.
  const auto lineOf = [&](const std::string& t, const std::string& what) {
    const size_t at = t.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at == std::string::npos) return 0;
    return static_cast<int>(std::count(t.begin(), t.begin() + static_cast<long>(at), '\n')) + 1;
  };
  struct TCase {
    const char* what;
    std::string from, to;
    std::string message;
  };
  // Each case changes one field of the iodine potential, or deletes the line that names the
  // element, and gives a part of the expected message.
  const TCase cases[] = {
      {"core count that is no number", "Replaces    46 electrons", "Replaces    4x electrons", "core electrons"},
      {"more core electrons than the element has", "Replaces    46 electrons", "Replaces    99 electrons", "more electrons"},
      {"term that is no number", "44.193603     -30.081122", "44.193603     -30.0x1122", "cannot be read"},
      {"exponent that is not positive", "  2 U-s       Both         0.00      127.920267",
       "  2 U-s       Both         0.00     -127.920267", "cannot be used"},
      {"channel out of order", "  3 U-p       Both         0.00       13.003530", "  5 U-p       Both         0.00       13.003530",
       "Channel 5"},
      {"line naming the element lost", "  I (Iodine) Replaces    46 electrons\n", "", "naming the element"},
  };
  TTempDir dir("zt_nwchem_ecp");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string damaged = Replace(text, c.from, c.to);
    // When the edit deletes a line, the message must name the first "Channel R-exponent" header
    // instead.
    const int line = lineOf(damaged, c.to.empty() ? std::string("             Channel    R-exponent") : c.to);
    // Each damaged text overwrites the same file and is loaded as the program loads it.
    const auto r = LoadAsTheProgram(dir.Write("ch3i.out", damaged));
    EXPECT_FALSE(r->ok);
    ASSERT_EQ(r->messages.size(), 1u);
    EXPECT_NE(r->messages[0].find(c.message), std::string::npos) << r->messages[0];
    EXPECT_NE(r->messages[0].find("Error in line " + std::to_string(line) + " or next"), std::string::npos)
        << r->messages[0];
  }
}

// An input that gives the potential to Cl1 of two chlorine atoms: NWChem lists it for Cl1 only
// but applies it to both (7 closed shells, Z = 7 for both in its Mulliken table).  Read as
// listed, the molecule would be a +10 ion without a word: the counts are held to the valence
// charges of the potentials listed, and the load refused with both numbers.
TEST(NWChemEcp, AListingThatDisagreesWithTheStatedShellsIsRefused) {
  const std::string path = Data("cl2_ecp_one.out");
  const std::string text = ReadAll(path);
  // Checks the premise: only Cl1 lists a potential of 10 core electrons.
  ASSERT_NE(text.find("Cl1 (Chlorine) Replaces    10 electrons"), std::string::npos);
  ASSERT_EQ(text.find("Cl2 (Chlorine) Replaces"), std::string::npos);
  const auto r = LoadAsTheProgram(path);
  EXPECT_FALSE(r->ok);
  ASSERT_EQ(r->messages.size(), 1u);
  // The whole message is compared: 14 electrons in the occupied orbitals against 24 from the
  // nuclear charges, with the lines where the listing ends and where the charge is stated.
  EXPECT_EQ(r->messages[0], "Cannot read file '" + path +
                                "'\rThe orbital listing ended in line 649: its occupied orbitals hold 14 electrons, but "
                                "the nuclear charges of the atoms (24) and the charge 0 stated in line 245 give 24.");
}

// ==== vectors without energies ============================================================================

// NWChem's SCF module prints the energies of the occupied and the first ten virtual orbitals of an
// unrestricted result only, in the eigenvalues and the analysis alike, but every vector: the load
// keeps those with an energy under the file's numbers, counts as partial, and says so once.
TEST(NWChemUnrestricted, VectorsWithoutEnergiesAreLeftOutAndSaidOnce) {
  const auto r = LoadAsTheProgram(Data("h2co_uhf_cation.out"));
  ASSERT_TRUE(r->ok) << (r->messages.empty() ? "" : r->messages[0]);
  // 18 of the 22 orbitals per spin load: those whose energy the output prints.
  ASSERT_EQ(r->Alpha()->Count(), 18);
  ASSERT_EQ(r->unit->MoList()->FBetaOrbitals->Count(), 18);
  // Numbering still starts at orbital 1.
  EXPECT_EQ(LowestOrbitalNumber(r->Alpha()), 1);
  EXPECT_TRUE(IsPartialList(*r->unit, r->Alpha()));
  EXPECT_TRUE(IsPartialList(*r->unit, r->unit->MoList()->FBetaOrbitals));
  ASSERT_EQ(r->messages.size(), 1u);
  // One message, starting with both counts per spin and the reason.
  EXPECT_EQ(r->messages[0].rfind("The file lists 22 orbitals per spin, 18 alpha and 18 beta were loaded: the output gives "
                                 "the energies of only these",
                                 0),
            0u)
      << r->messages[0];
  // every vector with its energy: nothing to say
  for (const char* file : {"h2co_rhf_car.out", "h2co_uks_cation.out", "h2co_rohf_cation.out"}) {
    // Outputs that print every energy load whole and say nothing.
    const auto full = LoadAsTheProgram(Data(file));
    ASSERT_TRUE(full->ok) << file;
    EXPECT_TRUE(full->messages.empty()) << file << ": " << full->messages[0];
    EXPECT_FALSE(IsPartialList(*full->unit, full->Alpha())) << file;
  }
}

// Outputs cut at 10, 50 and 90 %: a message or a clean partial result, never a crash.
TEST(NWChemCuts, CutOutputsGiveAMessageOrACleanLoad) {
  std::vector<std::string> paths;
  for (const char* n : {"h2co_uks_cation.out", "h2co_tddft.out", "water_eom_c2v.out"}) paths.push_back(Data(n));
  if (zt_test::FixturesPresent())
    for (const char* n : {"dvb_sp_hf.out", "dvb_un_sp_ks.out", "C_bigbasis_spherical.out", "dvb_td.out"})
      paths.push_back(Fixture(n));
  TTempDir dir("zt_nwchem_cut");
  for (const std::string& p : paths) {
    const std::string text = ReadAll(p);
    for (int pct : {10, 50, 90}) {
      // Cut at a fraction of the byte count, so a cut may split a line or a number: 10 % of a
      // 1000-byte output keeps 100 bytes.
      const std::string cut = dir.Write("cut.out", text.substr(0, text.size() * static_cast<size_t>(pct) / 100));
      const auto r = Load(cut);
      if (r->ok) {
        // A load that succeeds must hold at least one alpha orbital.
        EXPECT_GT(r->unit->MoList()->FAlphaOrbitals->Count(), 0) << p << " " << pct;
      } else {
        // A failed load must raise exactly one message.
        EXPECT_EQ(r->messages.size(), 1u) << p << " " << pct;
      }
    }
  }
}

}  // namespace
