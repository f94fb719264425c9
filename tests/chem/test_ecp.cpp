#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "chem/atoms.h"
#include "chem/ecp.h"
#include "chem/elements.h"
#include "core/linereader.h"
#include "core/textutil.h"

using namespace zt;

namespace {

std::string Sp(int n) { return std::string(n, ' '); }

// Copper with ten core electrons: local D block, then S-D and P-D projections.
std::unique_ptr<TRLPseudoPetential> CopperEcp() {
  auto p = std::make_unique<TRLPseudoPetential>(29, 10);
  TRLItem* d = p->AddBlock(2, true);
  d->AddTerm(1, 511.99517, -10.0);
  d->AddTerm(2, 93.281849, -72.5);
  TRLItem* s = p->AddBlock(0, false);
  s->AddTerm(0, 173.11697, 3.0);
  s->AddTerm(2, 1.5, -0.25);
  TRLItem* pp = p->AddBlock(1, false);
  pp->AddTerm(0, 237.80329, 5.0);
  return p;
}

// ---- the ECP data that the real program outputs print --------------------------------------

struct Term {
  int power;
  double exponent, coefficient;
};
struct Block {
  std::string name;  // "F" for the local block, "S-F" for a projection
  std::vector<Term> terms;
};
struct Potential {
  std::string symbol;  // upper case
  int core = 0, maxL = -1;
  std::vector<Block> blocks;
};

int LetterL(const std::string& s) { return static_cast<int>(std::string("SPDFGHI").find(s)); }

// Gaussian's "Pseudopotential Parameters" table, turned into the program's objects the way the
// Gaussian reader builds them: one potential per centre that has one.
std::unique_ptr<TECP> EcpFromGaussianTable(const std::vector<std::string>& lines) {
  auto ecp = std::make_unique<TECP>();
  size_t i = 0;
  while (i < lines.size() && !ContainsText(lines[i], "Pseudopotential Parameters")) ++i;
  i += 5;  // rule, two header lines, rule, "Centers:" line
  TRLPseudoPetential* cur = nullptr;
  TRLItem* block = nullptr;
  for (; i < lines.size() && Trim(lines[i]).rfind("=====", 0) != 0; ++i) {
    const std::string t = Trim(lines[i]);
    const int n = CountTokens(t);
    if (ContainsText(t, "and up")) {
      block = cur->AddBlock(LetterL(GetToken(t, 1)), true);
    } else if (n == 3 && GetToken(t, 2) == "-") {
      block = cur->AddBlock(LetterL(GetToken(t, 1)), false);
    } else if (n == 4 && IsFloat(GetToken(t, 2))) {
      block->AddTerm(StrToInt(GetToken(t, 1)), ParseFloat(GetToken(t, 2)), ParseFloat(GetToken(t, 3)));
    } else if (n == 3 && IsDigitsOnly(GetToken(t, 1))) {
      const int z = StrToInt(GetToken(t, 2)), valence = StrToInt(GetToken(t, 3));
      cur = new TRLPseudoPetential(z, z - valence);
      ecp->RLPseudoPetentials->Add(cur);
      block = nullptr;
    }
  }
  return ecp;
}

// Gaussian's "Effective core potential in the form of general ECP input" section, per centre.
std::vector<Potential> GaussianGeneralEcpInput(const std::vector<std::string>& lines) {
  std::vector<Potential> out;
  size_t i = 0;
  while (i < lines.size() && !ContainsText(lines[i], "Effective core potential in the form of general ECP input")) ++i;
  for (++i; i < lines.size() && !Trim(lines[i]).empty(); ++i) {
    const std::string t = Trim(lines[i]);
    if (ContainsText(t, "-ECP")) {
      Potential p;
      p.symbol = UpperCase(RemoveDigits(GetTextBefore(t, "-ECP")));
      p.maxL = StrToInt(GetToken(t, 2));
      p.core = StrToInt(GetToken(t, 3));
      out.push_back(p);
    } else if (ContainsText(t, "component") || ContainsText(t, "projection")) {
      out.back().blocks.push_back({GetToken(t, 1), {}});
    } else if (CountTokens(t) == 4) {
      out.back().blocks.back().terms.push_back(
          {StrToInt(GetToken(t, 1)), ParseFloat(GetToken(t, 2)), ParseFloat(GetToken(t, 3))});
    }
  }
  return out;
}

// GAMESS's "ECP POTENTIALS" section: the potentials it prints in full, and the number of atoms
// that carry one.
std::vector<Potential> GamessEcpSection(const std::vector<std::string>& lines, int& atomsWithEcp) {
  std::vector<Potential> out;
  atomsWithEcp = 0;
  size_t i = 0;
  while (i < lines.size() && Trim(lines[i]) != "ECP POTENTIALS") ++i;
  int lmax = -1;
  for (; i < lines.size() && !ContainsText(lines[i], "THE ECP RUN REMOVES"); ++i) {
    const std::string t = Trim(lines[i]);
    if (t.rfind("PARAMETERS FOR", 0) == 0) {
      ++atomsWithEcp;
      if (ContainsText(t, "ARE THE SAME AS")) continue;
      Potential p;
      p.symbol = GetTextBefore(GetTextBetween(t, "\"", "\""), "-ECP");
      p.core = StrToInt(GetToken(GetTextAfter(t, "ZCORE"), 1));
      p.maxL = lmax = StrToInt(GetToken(GetTextAfter(t, "LMAX"), 1));
      out.push_back(p);
    } else if (t.rfind("FOR L=", 0) == 0) {
      const int l = StrToInt(GetToken(GetTextAfter(t, "FOR L="), 1));
      std::string name = std::string(1, "SPDFGHI"[l]);
      if (l != lmax) name += std::string("-") + "SPDFGHI"[lmax];
      out.back().blocks.push_back({name, {}});
    } else if (CountTokens(t) == 4 && !out.empty() && !out.back().blocks.empty()) {
      out.back().blocks.back().terms.push_back(
          {StrToInt(GetToken(t, 3)), ParseFloat(GetToken(t, 4)), ParseFloat(GetToken(t, 2))});
    }
  }
  return out;
}

// Our own printouts read back into the same form.
std::vector<Potential> ParseOurGaussian(const std::vector<std::string>& text) {
  std::vector<Potential> out;
  for (const std::string& s : text) {
    const std::string t = Trim(s);
    if (ContainsText(t, "-ECP")) {
      Potential p;
      p.symbol = UpperCase(GetTextBefore(t, "-ECP"));
      p.maxL = StrToInt(GetToken(t, 2));
      p.core = StrToInt(GetToken(t, 3));
      out.push_back(p);
    } else if (ContainsText(t, "POTENTIAL")) {
      out.back().blocks.push_back({GetToken(t, 1), {}});
    } else if (CountTokens(t) == 3) {
      out.back().blocks.back().terms.push_back(
          {StrToInt(GetToken(t, 1)), ParseFloat(GetToken(t, 2)), ParseFloat(GetToken(t, 3))});
    }
  }
  return out;
}

std::vector<Potential> ParseOurGamess(const std::vector<std::string>& text) {
  std::vector<Potential> out;
  for (const std::string& s : text) {
    const std::string t = Trim(s);
    if (ContainsText(t, "-ECP GEN")) {
      Potential p;
      p.symbol = UpperCase(GetTextBefore(t, "-ECP"));
      p.core = StrToInt(GetToken(t, 3));
      p.maxL = StrToInt(GetToken(t, 4));
      out.push_back(p);
    } else if (ContainsText(t, "POTENTIAL")) {
      out.back().blocks.push_back({GetToken(t, 2), {}});
    } else if (CountTokens(t) == 3) {
      out.back().blocks.back().terms.push_back(
          {StrToInt(GetToken(t, 2)), ParseFloat(GetToken(t, 3)), ParseFloat(GetToken(t, 1))});
    }
  }
  return out;
}

void ExpectSamePotential(const Potential& ours, const Potential& file, double tol) {
  SCOPED_TRACE(file.symbol);
  EXPECT_EQ(ours.symbol, file.symbol);
  EXPECT_EQ(ours.core, file.core);
  EXPECT_EQ(ours.maxL, file.maxL);
  ASSERT_EQ(ours.blocks.size(), file.blocks.size());
  for (size_t b = 0; b < ours.blocks.size(); ++b) {
    SCOPED_TRACE(file.blocks[b].name);
    EXPECT_EQ(ours.blocks[b].name, file.blocks[b].name);
    ASSERT_EQ(ours.blocks[b].terms.size(), file.blocks[b].terms.size());
    for (size_t k = 0; k < ours.blocks[b].terms.size(); ++k) {
      const Term& a = ours.blocks[b].terms[k];
      const Term& f = file.blocks[b].terms[k];
      EXPECT_EQ(a.power, f.power) << "term " << k;
      EXPECT_NEAR(a.exponent, f.exponent, tol) << "term " << k;
      EXPECT_NEAR(a.coefficient, f.coefficient, tol) << "term " << k;
    }
  }
}

const std::string kFixtures = ZT_FIXTURES_DIR;

}  // namespace

TEST(Ecp, CopperPrintsAsGaussianAndGamessInput) {
  TRLPseudoPetentials list;
  list.Add(CopperEcp().release());
  EXPECT_EQ(list.Get(0)->GetMaxL(), 2);
  EXPECT_EQ(list.Get(0)->GetLocalPart(), list.Get(0)->RLItems->Get(0));

  const std::vector<std::string> gaussian = {
      "Cu     0",
      "Cu-ECP     2     10",
      "D POTENTIAL",
      "  2",
      " 1" + Sp(7) + "511.995170000000" + Sp(8) + "-10.000000000000",
      " 2" + Sp(8) + "93.281849000000" + Sp(8) + "-72.500000000000",
      "S-D POTENTIAL",
      "  2",
      " 0" + Sp(7) + "173.116970000000" + Sp(10) + "3.000000000000",
      " 2" + Sp(9) + "1.500000000000" + Sp(9) + "-0.250000000000",
      "P-D POTENTIAL",
      "  1",
      " 0" + Sp(7) + "237.803290000000" + Sp(10) + "5.000000000000",
  };
  EXPECT_EQ(list.PrintAsGaussian(), gaussian);

  const std::vector<std::string> gamess = {
      " $ECP ",
      "Cu-ECP GEN       10      2",
      " 2           D POTENTIAL",
      Sp(5) + "-10.000000000000    1" + Sp(7) + "511.995170000000",
      Sp(5) + "-72.500000000000    2" + Sp(8) + "93.281849000000",
      " 2           S-D POTENTIAL",
      Sp(7) + "3.000000000000    0" + Sp(7) + "173.116970000000",
      Sp(6) + "-0.250000000000    2" + Sp(9) + "1.500000000000",
      " 1           P-D POTENTIAL",
      Sp(7) + "5.000000000000    0" + Sp(7) + "237.803290000000",
      " $END ",
  };
  EXPECT_EQ(list.PrintAsGamess(), gamess);
}

// Copper complexed by water twice, potentials given per element (one entry for Cu): GAMESS gets
// one card per atom (the potential once, then its name; NONE for atoms without one), NWChem one
// block per atom tag with the local part first.
TEST(Ecp, CardsPerAtomForGamessAndBlocksPerTagForNWChem) {
  TAtoms atoms;
  for (const char* s : {"Cu", "O", "H", "Cu", "H"}) atoms.Add(std::make_unique<TAtom>(0, 0, 0, s));
  TRLPseudoPetentials perElement;
  perElement.Add(CopperEcp().release());
  const std::vector<const TRLPseudoPetential*> of = PotentialsOfAtoms(perElement, atoms);
  ASSERT_EQ(of.size(), 5u);
  EXPECT_EQ(of[0], perElement.Get(0));
  EXPECT_EQ(of[1], nullptr);
  EXPECT_EQ(of[3], perElement.Get(0));
  EXPECT_EQ(CoreElectronsOfAtoms(&perElement, atoms), 20);
  EXPECT_EQ(CoreElectronsOfAtoms(nullptr, atoms), 0);

  const std::vector<std::string> whole = perElement.PrintAsGamess();
  std::vector<std::string> gamess = {" $ECP "};
  gamess.insert(gamess.end(), whole.begin() + 1, whole.end() - 1);
  gamess.insert(gamess.end(), {"O-ECP NONE", "H-ECP NONE", "Cu-ECP", "H-ECP NONE", " $END "});
  EXPECT_EQ(perElement.PrintAsGamess(atoms), gamess);

  const std::vector<std::string> nwchem = {
      "ECP",
      "  Cu nelec 10",
      "  Cu ul",
      "    1       511.995170000000        -10.000000000000",
      "    2        93.281849000000        -72.500000000000",
      "  Cu s",
      "    0       173.116970000000          3.000000000000",
      "    2         1.500000000000         -0.250000000000",
      "  Cu p",
      "    0       237.803290000000          5.000000000000",
      "END",
  };
  EXPECT_EQ(perElement.PrintAsNWChem(atoms), nwchem);

  // One entry per atom in atom order (as Gaussian lists them), a centre without a potential
  // included; a second, different copper potential gets a name of its own.
  TRLPseudoPetentials perAtom;
  perAtom.Add(CopperEcp().release());
  for (int z : {8, 1}) perAtom.Add(new TRLPseudoPetential(z, 0));
  perAtom.Add(CopperEcp().release());
  perAtom.Get(3)->NumberOfCoreElectrons = 18;
  perAtom.Add(new TRLPseudoPetential(1, 0));
  EXPECT_EQ(PotentialsOfAtoms(perAtom, atoms)[3], perAtom.Get(3));
  EXPECT_EQ(CoreElectronsOfAtoms(&perAtom, atoms), 28);
  const std::vector<std::string> cards = perAtom.PrintAsGamess(atoms);
  EXPECT_EQ(std::count(cards.begin(), cards.end(), "Cu-ECP2 GEN       18      2"), 1);
  EXPECT_TRUE(perAtom.PrintAsNWChem(TAtoms()).empty());
}

TEST(Ecp, RepeatsMissingLocalBlocksAndEmptyLists) {
  TECP empty;
  EXPECT_TRUE(empty.RLPseudoPetentials->PrintAsGaussian().empty());
  EXPECT_EQ(empty.RLPseudoPetentials->PrintAsGamess(), (std::vector<std::string>{" $ECP ", " $END "}));

  // Cl without a local block, Cl, Cu, Cl again, and an unknown element.
  TRLPseudoPetentials list;
  auto* broken = new TRLPseudoPetential(17, 10);
  broken->AddBlock(0, false)->AddTerm(0, 1.0, 1.0);
  list.Add(broken);
  for (int z : {17, 29, 17, 0}) {
    auto* p = new TRLPseudoPetential(z, z == 29 ? 10 : 10);
    p->AddBlock(2, true)->AddTerm(1, 2.0, -1.0);
    list.Add(p);
  }
  EXPECT_EQ(broken->GetMaxL(), -1);
  EXPECT_EQ(broken->GetLocalPart(), nullptr);

  const auto g = list.PrintAsGaussian();
  std::vector<std::string> heads;
  int separators = 0;
  for (const auto& s : g) {
    if (s.find("     0") != std::string::npos && s.find("ECP") == std::string::npos) heads.push_back(s);
    if (s == "****") ++separators;
  }
  // One block per element: the complete Cl (not hidden by the broken one before it), Cu and
  // the unknown element, separated by "****" between blocks only.
  EXPECT_EQ(heads, (std::vector<std::string>{"Cl     0", "Cu     0", "?     0"}));
  EXPECT_EQ(separators, 2);
  EXPECT_NE(g.front(), "****");
  EXPECT_NE(g.back(), "****");

  const auto m = list.PrintAsGamess();
  std::vector<std::string> gheads;
  for (const auto& s : m)
    if (s.find("-ECP GEN") != std::string::npos) gheads.push_back(s.substr(0, s.find('-')));
  EXPECT_EQ(gheads, (std::vector<std::string>{"Cl", "Cu", "Cl", "?"}));
}

TEST(Ecp, ShellTypesOfTheLocalBlock) {
  struct Case {
    int shellType, maxL;
  } cases[] = {{0, 0}, {3, 3}, {-3, 0}, {-4, 1}, {-1, -1}, {-7, -1}};
  for (const auto& c : cases) {
    TRLPseudoPetential p(6, 2);
    p.AddBlock(c.shellType, true);
    EXPECT_EQ(p.GetMaxL(), c.maxL) << c.shellType;
  }
  // A second block marked local is printed as a projection on the first.
  TRLPseudoPetentials list;
  auto* p = new TRLPseudoPetential(6, 2);
  p->AddBlock(2, true);
  p->AddBlock(1, true);
  list.Add(p);
  const auto g = list.PrintAsGaussian();
  EXPECT_EQ(g[2], "D POTENTIAL");
  EXPECT_EQ(g[4], "P-D POTENTIAL");
}

TEST(Ecp, StoredFormRoundTrip) {
  TECP ecp;
  auto cu = CopperEcp();
  cu->ElementCustomName = "Cu1";
  cu->Title = "Stuttgart";
  cu->Comment = "10 core electrons";
  cu->Reference = "ref";
  cu->ECPType = 3;
  cu->RLItems->Get(1)->Title = "s-d";
  cu->RLItems->Get(1)->Title1 = "projection";
  TPseudoItem* t = cu->RLItems->Get(0)->PseudoItems->Get(0);
  t->RPowerESOP = 2;
  t->ExpESOP = 0.75;
  t->CoefESOP = -0.125;
  ecp.RLPseudoPetentials->Add(cu.release());

  // A term: header 1.5 / 1.5, two Int32, four doubles.
  auto blob = TPseudoItem(2, 1.5, -0.25).GetInStream();
  ASSERT_EQ(blob->Size(), 16 + 8 + 32);
  const uint8_t v15[8] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
  EXPECT_EQ(std::memcmp(blob->Memory(), v15, 8), 0);
  EXPECT_EQ(std::memcmp(blob->Memory() + 8, v15, 8), 0);
  EXPECT_EQ(blob->Memory()[16], 2);

  auto copy = FullCopy(ecp);
  ASSERT_EQ(copy->RLPseudoPetentials->Count(), 1);
  const TRLPseudoPetential& c = *copy->RLPseudoPetentials->Get(0);
  EXPECT_EQ(c.Version(), 1.5);
  EXPECT_EQ(c.MinCompatableVersion(), 1.5);
  EXPECT_EQ(c.ElementZ, 29);
  EXPECT_EQ(c.NumberOfCoreElectrons, 10);
  EXPECT_EQ(c.ElementCustomName, "Cu1");
  EXPECT_EQ(c.Title, "Stuttgart");
  EXPECT_EQ(c.Comment, "10 core electrons");
  EXPECT_EQ(c.Reference, "ref");
  EXPECT_EQ(c.ECPType, 3);
  ASSERT_EQ(c.RLItems->Count(), 3);
  EXPECT_EQ(c.RLItems->Get(1)->Title, "s-d");
  EXPECT_EQ(c.RLItems->Get(1)->Title1, "projection");
  EXPECT_TRUE(c.RLItems->Get(0)->IsLocal);
  EXPECT_FALSE(c.RLItems->Get(2)->IsLocal);
  EXPECT_EQ(c.RLItems->Get(2)->ShellType, 1);
  const TPseudoItem& ct = *c.RLItems->Get(0)->PseudoItems->Get(0);
  EXPECT_EQ(ct.RPowerAREP, 1);
  EXPECT_EQ(ct.ExpAREP, 511.99517);
  EXPECT_EQ(ct.CoefAREP, -10.0);
  EXPECT_EQ(ct.RPowerESOP, 2);
  EXPECT_EQ(ct.ExpESOP, 0.75);
  EXPECT_EQ(ct.CoefESOP, -0.125);
  EXPECT_EQ(copy->RLPseudoPetentials->PrintAsGaussian(), ecp.RLPseudoPetentials->PrintAsGaussian());
  EXPECT_EQ(copy->GetInStream()->Bytes(), ecp.GetInStream()->Bytes());

  // The blocks alone copy deeply too.
  auto items = FullCopy(*ecp.RLPseudoPetentials->Get(0)->RLItems);
  ASSERT_EQ(items->Count(), 3);
  EXPECT_NE(items->Get(0), ecp.RLPseudoPetentials->Get(0)->RLItems->Get(0));
  EXPECT_EQ(items->Get(0)->PseudoItems->Count(), 2);

  // A damaged blob ends the read without harm.
  auto bytes = ecp.GetInStream()->Bytes();
  bytes.resize(bytes.size() / 2);
  TMemoryStream cut(bytes);
  TECP partial;
  partial.GetFromStream(cut);
  EXPECT_LE(partial.RLPseudoPetentials->Count(), 1);
}

// MoOCl4(2-) with LANL2DZ on Mo and Cl: the potentials Gaussian read, printed back in both
// forms and compared number for number with what Gaussian and GAMESS printed for that run.
TEST(EcpFixtures, MoOCl4FromGaussianMatchesGaussianAndGamessPrintouts) {
  const std::string glog = kFixtures + "/gaussian/Mo4OCl4-sp.log";
  const std::string gms = kFixtures + "/gamess/MoOCl4-sp.out";
  if (!std::filesystem::exists(glog) || !std::filesystem::exists(gms)) GTEST_SKIP() << "fixtures absent";
  const auto glines = ReadTextFileLines(glog);
  auto ecp = EcpFromGaussianTable(glines);
  ASSERT_EQ(ecp->RLPseudoPetentials->Count(), 5);  // Mo and four Cl; O has none

  // Gaussian form: one block per element, against the first centre of each element in
  // Gaussian's own general-ECP echo.
  const auto gaussText = ecp->RLPseudoPetentials->PrintAsGaussian();
  const auto ours = ParseOurGaussian(gaussText);
  const auto echo = GaussianGeneralEcpInput(glines);
  ASSERT_EQ(echo.size(), 5u);
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_EQ(std::count(gaussText.begin(), gaussText.end(), "****"), 1);
  // Gaussian names the blocks "F component" and "S-F projection"; we print "F POTENTIAL".
  ExpectSamePotential(ours[0], echo[0], 1e-9);  // Mo
  ExpectSamePotential(ours[1], echo[1], 1e-9);  // Cl (centre 3)
  EXPECT_EQ(ours[0].symbol, "MO");
  EXPECT_EQ(ours[0].core, 28);
  EXPECT_EQ(ours[1].core, 10);

  // GAMESS form: every atom, against GAMESS's printout of the same potentials (five decimals).
  int atomsWithEcp = 0;
  const auto gamess = GamessEcpSection(ReadTextFileLines(gms), atomsWithEcp);
  ASSERT_EQ(gamess.size(), 2u);
  EXPECT_EQ(atomsWithEcp, 5);
  const auto oursGamess = ParseOurGamess(ecp->RLPseudoPetentials->PrintAsGamess());
  ASSERT_EQ(oursGamess.size(), 5u);
  ExpectSamePotential(oursGamess[0], gamess[0], 5.01e-6);
  for (int i = 1; i < 5; ++i) ExpectSamePotential(oursGamess[i], gamess[1], 5.01e-6);
  int core = 0;
  for (const auto& p : oursGamess) core += p.core;
  EXPECT_EQ(core, 68);  // "THE ECP RUN REMOVES   68 CORE ELECTRONS"
}

// The cadmium complex: GAMESS's printed potential, built into the objects and printed in both
// forms; every number comes back as GAMESS printed it.
TEST(EcpFixtures, CadmiumFromGamessPrintsBackNumberForNumber) {
  const std::string file = kFixtures + "/gamess/CdtetraM1B3LYP.log";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures absent";
  int atomsWithEcp = 0;
  const auto printed = GamessEcpSection(ReadTextFileLines(file), atomsWithEcp);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(atomsWithEcp, 1);
  const Potential& cd = printed[0];
  EXPECT_EQ(cd.symbol, "CD");
  EXPECT_EQ(cd.core, 36);
  EXPECT_EQ(cd.maxL, 3);
  ASSERT_EQ(cd.blocks.size(), 4u);

  TECP ecp;
  auto* p = new TRLPseudoPetential(GetAtomsData().GetAtomData(cd.symbol).Number, cd.core);
  ecp.RLPseudoPetentials->Add(p);
  EXPECT_EQ(p->ElementZ, 48);
  for (const Block& b : cd.blocks) {
    const bool local = b.name.size() == 1;
    TRLItem* item = p->AddBlock(LetterL(b.name.substr(0, 1)), local);
    for (const Term& t : b.terms) item->AddTerm(t.power, t.exponent, t.coefficient);
  }

  const auto g = ParseOurGaussian(ecp.RLPseudoPetentials->PrintAsGaussian());
  ASSERT_EQ(g.size(), 1u);
  ExpectSamePotential(g[0], cd, 1e-12);
  const auto m = ParseOurGamess(ecp.RLPseudoPetentials->PrintAsGamess());
  ASSERT_EQ(m.size(), 1u);
  ExpectSamePotential(m[0], cd, 1e-12);
  EXPECT_EQ(ecp.RLPseudoPetentials->PrintAsGamess()[1], "Cd-ECP GEN       36      3");
  EXPECT_EQ(ecp.RLPseudoPetentials->PrintAsGaussian()[1], "Cd-ECP     3     36");
  EXPECT_EQ(ecp.RLPseudoPetentials->PrintAsGaussian()[2], "F POTENTIAL");
  EXPECT_EQ(ecp.RLPseudoPetentials->PrintAsGaussian()[3], "  7");
}
