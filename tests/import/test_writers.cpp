#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../basis/basis_test_util.h"
#include "../basis/hand_basis_util.h"
#include "basis/basisexport.h"
#include "chem/atoms.h"
#include "chem/ecp.h"
#include "chem/shells.h"
#include "core/linereader.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "import/writers.h"
#include "import_test_util.h"

namespace {

using namespace zt;
using Lines = std::vector<std::string>;

// Water as a reader leaves it: nuclear charges known (the NWChem basis text is one block per
// charge).
std::unique_ptr<TAtoms> MakeWater() {
  auto atoms = test::MakeWater();
  for (int i = 0; i < atoms->Count(); ++i) atoms->Get(i)->Charge = i == 0 ? 8 : 1;
  return atoms;
}

struct TWater {
  std::unique_ptr<TAtoms> atoms = MakeWater();
  std::unique_ptr<TBasis> basis = test::LibraryBasis(*atoms, "6-31gs.gbs", false, kOrderGaussian);

  TCalculationData Data(int na = 5, int nb = 5) const {
    TCalculationData d;
    d.nAlphaEl = na;
    d.nBetaEl = nb;
    d.Atoms = atoms.get();
    d.Basis = basis.get();
    d.AOsOrdering = kOrderGaussian;
    return d;
  }
};

Lines Slice(const Lines& l, size_t from, size_t n) { return Lines(l.begin() + from, l.begin() + from + n); }

// The lines of a list inserted with trailing blank lines and blanks removed.
Lines Trimmed(Lines l) {
  while (!l.empty() && Trim(l.back()).empty()) l.pop_back();
  if (!l.empty()) l.back() = TrimRight(l.back());
  return l;
}

TEST(Writers, GaussianClosedShell) {
  TWater w;
  TCalculationData d = w.Data();
  const Lines in = TGaussianWriter().WriteInput(d);
  // Water's 6-31G* is cartesian here: Gaussian must be told, or it runs pure d functions.
  EXPECT_EQ(in[0], "#P RHF/Gen 6D SCF(Maxcycle=200) gfinput Pop=Full IOp(3/60=-1) ");
  EXPECT_EQ(Slice(in, 1, 4), (Lines{"", "Zentoralis generated input", "", "0 1"}));
  EXPECT_EQ(in[5], " O      0.0000000000        0.0000000000        0.1058354422");
  EXPECT_EQ(in[6], " H      0.0000000000        0.7567234115       -0.4762594897");
  EXPECT_EQ(in[8], "");  // the atom block is followed by one empty line
  const Lines basis = Trimmed(PrintAsGaussian(*w.basis, kOrderGaussian));
  EXPECT_EQ(Slice(in, 9, basis.size()), basis);
  EXPECT_EQ(in.size(), 9 + basis.size() + 9);
  for (size_t i = in.size() - 9; i < in.size(); ++i) EXPECT_EQ(in[i], "");
}

TEST(Writers, OpenShellAndMultiplicity) {
  TWater w;
  TCalculationData d = w.Data(6, 5);
  Lines g = TGaussianWriter().WriteInput(d);
  EXPECT_EQ(g[0], "#P UHF/Gen 6D SCF(Maxcycle=200) gfinput Pop=Full IOp(3/60=-1) ");
  EXPECT_EQ(g[4], "0 2");
  const Lines nw = TNWChemWiter().WriteInput(d);
  const auto scf = std::find(nw.begin(), nw.end(), "scf");
  ASSERT_NE(scf, nw.end());
  EXPECT_EQ(Lines(scf, scf + 6), (Lines{"scf", "  UHF", "  nopen 1", "  maxiter 250", "  print debug", "end"}));

  // More beta than alpha electrons still gives a multiplicity, never a negative number.
  TCalculationData more = w.Data(4, 5);
  EXPECT_EQ(more.Multiplicity(), 2);

  // A multiplicity once read is kept; a set one wins over the counts.
  TCalculationData kept = w.Data(6, 5);
  EXPECT_EQ(kept.Multiplicity(), 2);
  kept.nAlphaEl = 8;
  EXPECT_EQ(kept.Multiplicity(), 2);
  TCalculationData set = w.Data(5, 5);
  set.SetMultiplicity(3);
  set.Charge = -1;
  g = TGaussianWriter().WriteInput(set);
  EXPECT_EQ(g[4], "-1 3");
  EXPECT_EQ(set.Multiplicity(), 3);
}

TEST(Writers, RouteVariants) {
  TWater w;
  struct Case {
    const char* name;
    bool basis, ecp;
    int ordering;
    std::string method;
    std::string route;
    bool basisLines;
  };
  const std::vector<Case> cases = {
      {"no basis", false, false, kOrderGaussian, "", "#P RHF/6-31G SCF(Maxcycle=200) gfinput Pop=Full ", false},
      {"ordering 0", true, false, 0, "", "#P RHF/Gen SCF(Maxcycle=200) gfinput Pop=Full IOp(3/60=-1) ", false},
      {"ecp", true, true, kOrderGaussian, "",
       "#P RHF/Gen 6D Pseudo=read SCF(Maxcycle=200) gfinput Pop=Full IOp(3/60=-1) ", true},
      {"method", true, false, kOrderGaussian, "B3LYP",
       "#P B3LYP/Gen 6D SCF(Maxcycle=200) gfinput Pop=Full IOp(3/60=-1) ", true},
  };
  TECP ecp;
  TRLPseudoPetential* p = new TRLPseudoPetential(8, 2);
  p->AddBlock(1, true)->AddTerm(2, 1.5, -0.25);
  p->AddBlock(0, false)->AddTerm(2, 3.0, 4.0);
  ecp.RLPseudoPetentials->Add(p);
  for (const auto& c : cases) {
    TCalculationData d = w.Data();
    if (!c.basis) d.Basis = nullptr;
    d.ECP = c.ecp ? &ecp : nullptr;
    d.AOsOrdering = c.ordering;
    d.Method = c.method;
    const Lines in = TGaussianWriter().WriteInput(d);
    EXPECT_EQ(in[0], c.route) << c.name;
    const Lines basis = Trimmed(PrintAsGaussian(*w.basis, kOrderGaussian));
    const size_t expected = 9 + (c.basisLines ? basis.size() : 0) + 9;
    if (!c.ecp) {
      EXPECT_EQ(in.size(), expected) << c.name;
      continue;
    }
    // The ECP follows the trimmed basis after one empty line, itself followed by one.
    const Lines pot = ecp.RLPseudoPetentials->PrintAsGaussian();
    ASSERT_FALSE(pot.empty());
    ASSERT_EQ(in.size(), expected + 1 + pot.size() + 1) << c.name;
    EXPECT_EQ(in[9 + basis.size()], "");
    EXPECT_EQ(Slice(in, 10 + basis.size(), pot.size()), pot);
    EXPECT_EQ(in[10 + basis.size() + pot.size()], "");
  }
}

// Gaussian reads a general basis as pure d and f unless told otherwise: the route names what the
// source holds, per angular momentum, and says nothing for a pure one (Gaussian's default).
TEST(Writers, GaussianRouteNamesCartesianShells) {
  struct Case {
    const char* name;
    int dPure, fPure;  // 1 pure, 0 cartesian
    const char* keywords;
  };
  const Case cases[] = {{"pure d and f", 1, 1, ""},
                        {"cartesian d and f", 0, 0, " 6D 10F"},
                        {"cartesian d, pure f", 0, 1, " 6D"},
                        {"pure d, cartesian f", 1, 0, " 10F"}};
  for (const Case& c : cases) {
    auto hb = test::MakeHandBasis({{"Fe", 26, 0, 0, 0}, {"O", 8, 0, 0, 3.0}},
                                  {{0, 0, {{5.0, 1.0}}, 1}, {0, 2, {{1.5, 1.0}}, c.dPure}, {0, 3, {{0.8, 1.0}}, c.fPure},
                                   {1, 0, {{3.0, 1.0}}, 1}, {1, 2, {{1.2, 1.0}}, c.dPure}});
    TCalculationData d;
    d.nAlphaEl = d.nBetaEl = 17;
    d.Atoms = hb.atoms.get();
    d.Basis = hb.basis.get();
    d.AOsOrdering = kOrderGaussian;
    EXPECT_EQ(TGaussianWriter().WriteInput(d)[0],
              std::string("#P RHF/Gen") + c.keywords + " SCF(Maxcycle=200) gfinput Pop=Full IOp(3/60=-1) ")
        << c.name;
  }
  // Gaussian has no cartesian g shells: the input is written, and the user told it is another basis.
  auto hb = test::MakeHandBasis({{"Fe", 26, 0, 0, 0}}, {{0, 4, {{1.0, 1.0}}, 0}});
  TCalculationData d;
  d.nAlphaEl = d.nBetaEl = 13;
  d.Atoms = hb.atoms.get();
  d.Basis = hb.basis.get();
  d.AOsOrdering = kOrderGaussian;
  ClearLastMessage();
  EXPECT_EQ(TGaussianWriter().WriteInput(d)[0], "#P RHF/Gen SCF(Maxcycle=200) gfinput Pop=Full IOp(3/60=-1) ");
  EXPECT_NE(LastMessageText().find("cartesian g"), std::string::npos) << LastMessageText();
}

// [MoNCl4]- with LANL2DZ: Mo and Cl carry valence charges 14 and 7, the latter N's nuclear charge.
// Each element keeps its own basis block in the Gaussian and NWChem inputs, and N its own.
TEST(Writers, InputsWriteOneBasisBlockPerElementWithPotentials) {
  auto hb = test::MakeHandBasis({{"Mo", 14, 0, 0, 0}, {"N", 7, 0, 0, 3.2}, {"Cl", 7, 4.5, 0, 0}, {"Cl", 7, -4.5, 0, 0}},
                                {{0, 0, {{0.9, 1.0}}}, {1, 0, {{0.7, 1.0}}}, {2, 0, {{0.3, 1.0}}}, {3, 0, {{0.3, 1.0}}}});
  TCalculationData d;
  d.nAlphaEl = d.nBetaEl = 21;
  d.Atoms = hb.atoms.get();
  d.Basis = hb.basis.get();
  d.AOsOrdering = kOrderGaussian;
  ClearLastMessage();
  const Lines g = TGaussianWriter().WriteInput(d);
  EXPECT_EQ(LastMessageText(), "");
  for (const char* head : {"MO  0", "N  0", "CL  0"}) EXPECT_EQ(std::count(g.begin(), g.end(), head), 1) << head;
  const Lines nw = TNWChemWiter().WriteInput(d);
  EXPECT_EQ(LastMessageText(), "");
  for (const char* head : {"#BASIS SET for MO", "#BASIS SET for N", "#BASIS SET for CL"})
    EXPECT_EQ(std::count(nw.begin(), nw.end(), head), 1) << head;
}

TEST(Writers, AtomLines) {
  TAtoms atoms;
  atoms.Add(std::make_unique<TAtom>(1.0, -1.0, 0.0, "Cl"));
  EXPECT_EQ(TGaussianWriter().WriteAtoms(atoms, 1),
            (Lines{" Cl      0.5291772108       -0.5291772108        0.0000000000"}));
  EXPECT_EQ(TGaussianWriter().WriteAtoms(atoms, 0),
            (Lines{" Cl      1.0000000000       -1.0000000000        0.0000000000"}));
  EXPECT_EQ(TNWChemWiter().WriteAtoms(atoms, 1),
            (Lines{"geometry molecule units angstrom noautoz", " symmetry c1",
                   " Cl      0.5291772108       -0.5291772108        0.0000000000", "end"}));
}

TEST(Writers, NWChemLayout) {
  TWater w;
  TCalculationData d = w.Data();
  const Lines in = TNWChemWiter().WriteInput(d);
  const Lines head = {"title \"calculation\"", "", "memory global 300 mb stack 550 mb heap 150 mb", "",
                      "Start  molecule", "", "geometry molecule units angstrom noautoz", " symmetry c1"};
  EXPECT_EQ(Slice(in, 0, head.size()), head);
  EXPECT_EQ(Slice(in, 11, 3), (Lines{"end", "", ""}));  // atoms untrimmed, then an empty line
  const Lines basis = Trimmed(PrintAsNWChem(*w.basis, kOrderGaussian));
  EXPECT_EQ(Slice(in, 14, basis.size()), basis);
  const Lines tail = {"",  "set geometry molecule", "", "charge 0", "", "scf", "  RHF", "  maxiter 250",
                      "  print debug", "end", "", "task scf", "", "eof", "", "", ""};
  ASSERT_EQ(in.size(), 14 + basis.size() + tail.size());
  EXPECT_EQ(Slice(in, 14 + basis.size(), tail.size()), tail);
}

// ---- a real program reads our input ------------------------------------------------------------

std::string Tail(const std::string& s) { return s.size() > 3000 ? s.substr(s.size() - 3000) : s; }

bool HaveNWChem() { return std::system("command -v nwchem >/dev/null 2>&1") == 0; }

// Runs NWChem on the lines in a folder of its own (it writes its scratch files where it runs) and
// answers the last "Total SCF energy", NaN when there is none.
double RunNWChem(const zt_test::TTempDir& dir, const std::string& stem, const Lines& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  dir.Write(stem + ".nw", text);
  const std::string cmd = "cd '" + dir.path() + "' && timeout 300 nwchem " + stem + ".nw > " + stem + ".out 2>&1";
  if (std::system(cmd.c_str()) != 0) return std::nan("");
  double energy = std::nan("");
  for (const auto& l : ReadTextFileLines(dir.path() + "/" + stem + ".out"))
    if (ContainsText(l, "Total SCF energy =")) energy = ParseFloat(GetTextAfter(l, "="));
  return energy;
}

TEST(Writers, NWChemRunsOurInput) {
  if (!HaveNWChem()) GTEST_SKIP() << "nwchem is not installed";
  TWater w;
  zt_test::TTempDir dir("zt_nwchem");
  TCalculationData d = w.Data();
  const Lines ours = TNWChemWiter().WriteInput(d);
  const double e = RunNWChem(dir, "ours", ours);
  ASSERT_FALSE(std::isnan(e)) << Tail(dir.Read("ours.out"));
  // The same molecule with NWChem's own 6-31G* basis: the basis we wrote is the one we hold.
  Lines library = ours;
  const auto b = std::find(library.begin(), library.end(), "BASIS \"ao basis\"");
  ASSERT_NE(b, library.end());
  const auto e2 = std::find(b, library.end(), "END");
  ASSERT_NE(e2, library.end());
  library.erase(b + 1, e2);
  library.insert(b + 1, "  * library 6-31g*");
  const double ref = RunNWChem(dir, "library", library);
  ASSERT_FALSE(std::isnan(ref));
  EXPECT_NEAR(e, ref, 2e-6);
  EXPECT_NEAR(e, -76.01, 0.02);

  // An open shell: the cation doublet converges too.
  TCalculationData cation = w.Data(5, 4);
  cation.Charge = 1;
  const double ec = RunNWChem(dir, "cation", TNWChemWiter().WriteInput(cation));
  ASSERT_FALSE(std::isnan(ec)) << Tail(dir.Read("cation.out"));
  EXPECT_GT(ec, e);
}

// NWChem's automatic internal coordinates leave too few variables for BrCN, a linear molecule,
// and the run stops on its geometry; the block we write must run as it stands.  The writer's
// geometry with NWChem's own 6-31G*, which holds bromine.
TEST(Writers, NWChemRunsALinearMolecule) {
  if (!HaveNWChem()) GTEST_SKIP() << "nwchem is not installed";
  const double a = 1 / 0.529177210818;
  auto atoms = test::MakeAtoms({{"Br", 0, 0, -1.79 * a}, {"C", 0, 0, 0}, {"N", 0, 0, 1.158 * a}});
  TCalculationData d;
  d.nAlphaEl = d.nBetaEl = 24;
  d.Atoms = atoms.get();
  Lines in = TNWChemWiter().WriteInput(d);
  const auto set = std::find(in.begin(), in.end(), "set geometry molecule");
  ASSERT_NE(set, in.end());
  in.insert(set, {"basis", "  * library 6-31g*", "end", ""});
  zt_test::TTempDir dir("zt_nwchem");
  const double e = RunNWChem(dir, "brcn", in);
  ASSERT_FALSE(std::isnan(e)) << Tail(dir.Read("brcn.out"));
  EXPECT_NEAR(e, -2664.38, 0.05);
}

}  // namespace
