// The Gaussian reader's rules on small outputs written here: each shows one rule (labels, columns,
// flags, occupations, repairs, look-ahead of the amplitude lines, ECP rows, integral dumps, line
// ends) or a fault that was mended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/textutil.h"
#include "gaussian_test_util.h"
#include "import/gaussianinternal.h"
#include "orbitals/spectra.h"

namespace {

using namespace zt;
using namespace zt_test_gaussian;

// Hartree-to-electronvolt factor; the reader stores orbital and reference energies in eV, so the
// tests compare them with the printed hartree values times this, e.g. -20.25163 hartree gives
// about -551.08 eV.
constexpr double kHartreeEV = 27.211386245988;

// ---- a small water output (STO-3G, 7 functions) assembled from parts -------------------------

struct TWaterOptions {
  // The "(5D, 7F)" part is what ShellFlagsFromTheBasisLine varies; a line without such flags
  // leaves every shell flag true there.
  std::string basisLine = " Standard basis: STO-3G (5D, 7F)";
  // Without the Standard orientation table, GeneralInputWithoutOrientationIsNotParsed expects an
  // empty basis and the oxygen's charge left at -1.
  bool orientation = true;
  // Writes the general basis input that ReadBasis parses: one S and one SP shell on centre 1, one
  // S shell on each of centres 2 and 3, each centre closed by "****".
  bool gfinput = true;
  // Written into the electron-count line; the reader derives occupations from them, e.g. 3 and 2
  // give 2, 2, 1, 0, ...
  int alpha = 5, beta = 5;
  // Writes separate Alpha and Beta coefficient blocks instead of one restricted block.
  bool uhf = false;
  // Eigenvalue fields (10 characters each) of the seven orbitals.
  std::vector<std::string> energies = {"  -20.25163", "   -1.25754", "   -0.59393", "   -0.45973",
                                       "   -0.39261", "    0.58179", "    0.69267"};
  // Only the column count follows this; the row count and the "7 basis functions" line stay at
  // seven whatever it is.
  int orbitals = 7;     // fewer than 7: a linearly dependent basis
  std::string before;  // lines before everything (e.g. an ONIOM part)
  std::string after;   // lines after the orbitals (states, tables)
};

// Pads on the left to ten characters and keeps the last ten, so a longer text loses its leading
// characters: "  -20.25163" (11 characters) becomes " -20.25163".
std::string Field(const std::string& e) {
  std::string f = e;
  while (f.size() < 10) f = " " + f;
  return f.substr(f.size() - 10);
}

// Writes the title, then blocks of up to five orbital columns: a row of orbital numbers, a row of
// symmetry labels, an Eigenvalues row and seven labelled coefficient rows, the layout the reader
// walks block by block.
std::string CoefficientBlock(const TWaterOptions& o, const char* title) {
  // Only the first row of each atom carries the atom number and element; the following rows give
  // just the AO label, so the reader places oxygen on rows 0-4 and each hydrogen on one row.
  static const char* rows[7] = {"   1 1   O  1S       ", "   2        2S       ", "   3        2PX      ",
                                "   4        2PY      ", "   5        2PZ      ", "   6 2   H  1S       ",
                                "   7 3   H  1S       "};
  // The title line carries five leading spaces, as the coefficient title does in the listings the
  // tests imitate.
  std::string s = std::string("     ") + title + "\n";
  // Seven orbitals give two blocks: columns 1-5 starting at 0, then columns 6-7 starting at 5.
  for (int start = 0; start < o.orbitals; start += 5) {
    // n is 5 for a full block and the remainder for the last one, e.g. min(5, 7 - 5) = 2.
    const int n = std::min(5, o.orbitals - start);
    // All three header rows start with 21 characters, the width of the row labels below, so each
    // ten-character field stands over its coefficient column.
    std::string numbers = "                     ", labels = "                     ", eig = "     Eigenvalues --  ";
    for (int k = 0; k < n; ++k) {
      numbers += Field(std::to_string(start + k + 1));
      // Every orbital gets the same "(A1)--O" label; AtomsFromTheListingWithZeroBasedRanges
      // expects it read back as "a1".
      labels += Field("(A1)--O");
      // Taken from the options, so a test can put asterisks or unreadable text into one orbital's
      // energy field.
      eig += Field(o.energies[start + k]);
    }
    s += numbers + "\n" + labels + "\n" + eig + "\n";
    // Always seven rows, one per basis function, independent of the orbital count.
    for (int r = 0; r < 7; ++r) {
      s += rows[r];
      for (int k = 0; k < n; ++k) {
        const int orb = start + k;
        // A recognisable number: orbital o, row r -> 0.0or (negative for odd rows).
        const double v = (r % 2 ? -1 : 1) * (0.1 * (orb + 1) + 0.01 * r);
        char buf[16];
        // A ten-character field matching the header width, e.g. 0.76 prints as "   0.76000".
        std::snprintf(buf, sizeof buf, "%10.5f", v);
        s += buf;
      }
      s += "\n";
    }
  }
  return s;
}

// Assembles a whole output in a fixed order: banner, `before`, orientation table, basis line,
// basis listing, function and electron counts, SCF Done, coefficient block(s), "Density Matrix:",
// `after`, termination line; tests splice extra text by searching for these lines.
std::string WaterOutput(const TWaterOptions& o = {}) {
  std::string s = " Entering Gaussian System\n Copyright (c) 1988-2017, Gaussian, Inc.  All Rights Reserved.\n";
  // Placed ahead of the geometry and counts, so text put here (such as an ONIOM part) precedes
  // everything the reader takes.
  s += o.before;
  if (o.orientation) {
    // Coordinates in angstrom; the loaded atoms are expected in bohr, e.g. hydrogen y 0.790649 /
    // 0.529177210818 = about 1.49411.
    s += "                         Standard orientation:                         \n"
         " ---------------------------------------------------------------------\n"
         " Center     Atomic      Atomic             Coordinates (Angstroms)\n"
         " Number     Number       Type             X           Y           Z\n"
         " ---------------------------------------------------------------------\n"
         "      1          8           0        0.000000    0.000000    0.119159\n"
         "      2          1           0        0.000000    0.790649   -0.476637\n"
         "      3          1           0        0.000000   -0.790649   -0.476637\n"
         " ---------------------------------------------------------------------\n";
  }
  // The basis line comes after the table and before the listing, where ReadBasis takes its shell
  // flags from it.
  s += o.basisLine + "\n";
  if (o.gfinput) {
    // Exponents and coefficients use Fortran D exponents; the SP lines carry three columns
    // (exponent, S coefficient, P coefficient) sharing one exponent.
    s += " AO basis set in the form of general basis input (Overlap normalization):\n"
         "      1 0\n"
         " S   3 1.00       0.000000000000\n"
         "      0.1307093214D+03  0.1543289673D+00\n"
         "      0.2380886605D+02  0.5353281423D+00\n"
         "      0.6443608313D+01  0.4446345422D+00\n"
         " SP   3 1.00       0.000000000000\n"
         "      0.5033151319D+01 -0.9996722919D-01  0.1559162750D+00\n"
         "      0.1169596125D+01  0.3995128261D+00  0.6076837186D+00\n"
         "      0.3803889600D+00  0.7001154689D+00  0.3919573931D+00\n"
         " ****\n"
         "      2 0\n"
         " S   3 1.00       0.000000000000\n"
         "      0.3425250914D+01  0.1543289673D+00\n"
         "      0.6239137298D+00  0.5353281423D+00\n"
         "      0.1688554040D+00  0.4446345422D+00\n"
         " ****\n"
         "      3 0\n"
         " S   3 1.00       0.000000000000\n"
         "      0.3425250914D+01  0.1543289673D+00\n"
         "      0.6239137298D+00  0.5353281423D+00\n"
         "      0.1688554040D+00  0.4446345422D+00\n"
         " ****\n"
         " \n";
  }
  // A fixed count of seven functions; with fewer orbital columns this stands for a linearly
  // dependent basis, and the reader keeps seven as the function count.
  s += "     7 basis functions,    21 primitive gaussians,     7 cartesian basis functions\n";
  char counts[80];
  // The "alpha electrons" and "beta electrons" fields the reader takes its occupations from.
  std::snprintf(counts, sizeof counts, "%6d alpha electrons     %5d beta electrons\n", o.alpha, o.beta);
  s += counts;
  // The SCF energy is the reference energy of the spectra, and the orbitals read are those after
  // the last such line.
  s += " SCF Done:  E(RHF) =  -74.9643287914     A.U. after    7 cycles\n";
  if (o.uhf) {
    // The alpha block comes first; the reader must stop its alpha pass at the beta title and read
    // the beta block from there.
    s += CoefficientBlock(o, "Alpha Molecular Orbital Coefficients:");
    s += CoefficientBlock(o, "Beta Molecular Orbital Coefficients:").substr(0);
  } else {
    s += CoefficientBlock(o, "Molecular Orbital Coefficients:");
  }
  // Ends the coefficient table; OrbitalsAfterTheLastScfDone cuts a copied block at this line.
  s += "     Density Matrix:\n";
  // States, tables or geometries put here stand after the orbitals and before the termination
  // line.
  s += o.after;
  s += " Normal termination of Gaussian 16\n";
  return s;
}

// ---- atoms -------------------------------------------------------------------------------------

TEST(GaussianRules, AtomsFromTheListingWithZeroBasedRanges) {
  // Each test writes its files into its own temporary folder.
  TTempDir dir("zt_gauss");
  TMessageRecorder messages;
  // The default output: restricted STO-3G water with 5 alpha and 5 beta electrons.
  auto calc = LoadGaussian(dir.Write("w.log", WaterOutput()));
  ASSERT_TRUE(calc->ok);
  TAtoms& atoms = *calc->unit->LstOfAtoms();
  ASSERT_EQ(atoms.Count(), 3);
  // Zero-based positions in the coefficient list: oxygen holds rows 0-4, the hydrogens rows 5 and
  // 6.
  const int first[] = {0, 5, 6}, last[] = {4, 5, 6};
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(atoms.Get(a)->FirstPosInOccLst, first[a]);
    EXPECT_EQ(atoms.Get(a)->LastPosInOccLst, last[a]);
    // Atom numbers count from 1 in listing order.
    EXPECT_EQ(atoms.Get(a)->Number, a + 1);
  }
  EXPECT_EQ(atoms.Get(0)->Name, "O");
  EXPECT_EQ(atoms.Get(1)->Name, "H");
  // The charge is the atomic number from the orientation table.
  EXPECT_EQ(atoms.Get(0)->Charge, 8);
  // Angstrom divided by the bohr radius in angstrom gives the stored bohr value.
  EXPECT_NEAR(atoms.Get(1)->Y, 0.790649 / 0.529177210818, 1e-12);
  // The fifth oxygen AO keeps its label "2PZ" and takes its principal number 2 from the leading
  // digit.
  EXPECT_EQ(atoms.Get(0)->AOs.Get(4)->CustomName, "2PZ");
  EXPECT_EQ(atoms.Get(0)->AOs.Get(4)->n, 2);
  // The basis from the general input holds one function per coefficient row.
  EXPECT_EQ(calc->unit->Basis()->Size(), 7);
  // The coefficient rows go to the right orbitals: orbital 7, row 6 = 0.7 + 0.06.
  EXPECT_DOUBLE_EQ(calc->unit->MoList()->Get(6)->OccList[6], 0.76);
  // Get picks the orbital (column) and OccList the AO row: orbital 3, row 1 gives -(0.3 + 0.01) =
  // -0.31.
  EXPECT_DOUBLE_EQ(calc->unit->MoList()->Get(2)->OccList[1], -0.31);
  // The first printed eigenvalue converted to eV.
  EXPECT_DOUBLE_EQ(calc->unit->MoList()->Get(0)->Energy, -20.25163 * kHartreeEV);
  // The "(A1)--O" label is read as the symmetry "a1".
  EXPECT_EQ(calc->unit->MoList()->Get(0)->Symmetry(), "a1");
}

// ReadAtoms on a bare listing without an orientation table; its five rows name two atom numbers.
TEST(GaussianRules, AoLabelsKeepFourCharactersAfterTheNumber) {
  TTempDir dir("zt_gauss");
  // The counts line declares five functions, matching the five rows of the single-column block.
  const std::string text =
      "     5 basis functions,    5 primitive gaussians,     6 cartesian basis functions\n"
      "     1 alpha electrons        1 beta electrons\n"
      "     Molecular Orbital Coefficients:\n"
      "                           1\n"
      "                        (A1)--O\n"
      "     Eigenvalues --    -1.00000\n"
      "   1 1   Cu 3D+1         0.10000\n"
      "   2        3XX          0.20000\n"
      "   3        4XXYYZ       0.30000\n"
      "   4 2   Cu 1S           0.40000\n"
      "   5        10S          0.50000\n";
  TAtoms atoms;
  int lineNum = 0;
  // ReadAtoms fills `atoms` from the coefficient rows and moves lineNum past what it read.
  TGaussianReader::ReadAtoms(dir.Write("l.log", text), atoms, lineNum);
  ASSERT_EQ(atoms.Count(), 2);  // a new atom number starts a new atom, even of the same element
  EXPECT_EQ(atoms.Get(0)->Name, "Cu");
  const TAOs& aos = atoms.Get(0)->AOs;
  // The first atom holds the three rows up to the next atom number.
  ASSERT_EQ(aos.Count(), 3);
  EXPECT_EQ(aos.Get(0)->CustomName, "3D+1");
  EXPECT_EQ(aos.Get(0)->n, 3);
  EXPECT_EQ(aos.Get(1)->CustomName, "3XX");
  EXPECT_EQ(aos.Get(2)->CustomName, "4XXYY");  // four characters after the number
  // A two-digit principal number is read whole: "10S" gives n = 10.
  EXPECT_EQ(atoms.Get(1)->AOs.Get(1)->CustomName, "10S");
  EXPECT_EQ(atoms.Get(1)->AOs.Get(1)->n, 10);
  // A "D+1" label gets a nonzero symmetry code.
  EXPECT_NE(aos.Get(0)->Symmetry, 0);
  // The second atom starts at zero-based row 3, after the three rows of the first.
  EXPECT_EQ(atoms.Get(1)->FirstPosInOccLst, 3);
}

TEST(GaussianRules, OrientationRowsBeyondTheListingAppendAtoms) {
  TTempDir dir("zt_gauss");
  // The default output, into which a fourth table row is spliced right after centre 3's row.
  std::string text = WaterOutput();
  // A fourth centre (a ghost with no functions) in the table.
  const std::string row3 = "      3          1           0        0.000000   -0.790649   -0.476637\n";
  // A centre of atomic number 2 at x = 0.529177 and y = 1.058354 angstrom, with no coefficient
  // rows of its own.
  text.insert(text.find(row3) + row3.size(), "      4          2           0        0.529177    1.058354    0.000000\n");
  TMessageRecorder messages;
  auto calc = LoadGaussian(dir.Write("w.log", text));
  ASSERT_TRUE(calc->ok);
  TAtoms& atoms = *calc->unit->LstOfAtoms();
  // Rows of the table beyond the atoms of the listing are appended as further atoms.
  ASSERT_EQ(atoms.Count(), 4);
  EXPECT_EQ(atoms.Get(3)->Charge, 2);
  // 0.529177 / 0.529177210818 gives 0.9999996 bohr, and 1.058354 likewise gives 1.9999992.
  EXPECT_NEAR(atoms.Get(3)->X, 0.9999996, 1e-7);
  EXPECT_NEAR(atoms.Get(3)->Y, 1.9999992, 1e-7);
  // The appended atom holds no AOs, as no coefficient row names it.
  EXPECT_EQ(atoms.Get(3)->AOs.Count(), 0);
  // The appended atom points back at the list it was added to.
  EXPECT_EQ(atoms.Get(3)->ParentAtoms, &atoms);
}

// ---- basis -------------------------------------------------------------------------------------

TEST(GaussianRules, ShellFlagsFromTheBasisLine) {
  struct TCase {
    const char* line;
    // The expected Is6D and Is10F values; Is15G and IsCartK are expected to follow Is10F in every
    // case.
    bool d6, f10;
  };
  // The last case has no basis line at all and expects every flag true.
  const TCase cases[] = {{" Standard basis: 6-31G(d) (6D, 7F)", true, false},
                         {" Standard basis: 6-31G(d) (5D, 7F)", false, false},
                         {" Standard basis: 6-31G(d) (6D, 10F)", true, true},
                         {" General basis read from cards:  (5D, 7F)", false, false},
                         {" no basis line here", true, true}};
  TTempDir dir("zt_gauss");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.line);
    TWaterOptions o;
    o.basisLine = c.line;
    TAtoms atoms;
    int lineNum = 0;
    const std::string path = dir.Write("f.log", WaterOutput(o));
    // The tests run ReadAtoms before ReadBasis, passing it the same atoms and lineNum.
    TGaussianReader::ReadAtoms(path, atoms, lineNum);
    auto basis = TGaussianReader::ReadBasis(path, atoms, lineNum);
    EXPECT_EQ(basis->Is6D, c.d6);
    EXPECT_EQ(basis->Is10F, c.f10);
    EXPECT_EQ(basis->Is15G, c.f10);
    EXPECT_EQ(basis->IsCartK, c.f10);
  }
}

TEST(GaussianRules, SpShellsSplitAndFortranExponents) {
  TTempDir dir("zt_gauss");
  const std::string path = dir.Write("w.log", WaterOutput());
  TAtoms atoms;
  int lineNum = 0;
  TGaussianReader::ReadAtoms(path, atoms, lineNum);
  auto basis = TGaussianReader::ReadBasis(path, atoms, lineNum);
  // O gives 1S, 2S and 2PX/2PY/2PZ, each H one 1S: 1 + 1 + 3 + 1 + 1 = 7.
  ASSERT_EQ(basis->Size(), 7);
  // 2S takes the second column, 2PX the third, with the same exponents.
  const std::vector<double> s = basis->Get(1)->ContractedGaussFunctionTerm->Alphas();
  const std::vector<double> p = basis->Get(2)->ContractedGaussFunctionTerm->Alphas();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s, p);
  // The first SP exponent 0.5033151319D+01 is 5.033151319.
  EXPECT_DOUBLE_EQ(s[0], 5.033151319);
  EXPECT_EQ(basis->Get(2)->m, 2);  // px
  // The contraction signs of the columns: the first 2S primitive is negative, 2P's positive.
  EXPECT_LT(basis->Get(1)->ContractedGaussFunctionTerm->Coefs()[0], 0);
  EXPECT_GT(basis->Get(2)->ContractedGaussFunctionTerm->Coefs()[0], 0);
}

TEST(GaussianRules, UnknownShellLetterFailsWithTheCauseOnASecondLine) {
  TTempDir dir("zt_gauss");
  std::string text = WaterOutput();
  // Turns the SP shell line into one whose shell letter is "L".
  text.replace(text.find(" SP   3 1.00"), 5, " L    ");
  const std::string path = dir.Write("w.log", text);
  TAtoms atoms;
  int lineNum = 0;
  TGaussianReader::ReadAtoms(path, atoms, lineNum);
  try {
    TGaussianReader::ReadBasis(path, atoms, lineNum);
    FAIL() << "no error";
  } catch (const EUnknownBasisFunctionType& e) {
    const std::string m = e.what();
    EXPECT_EQ(m.substr(0, m.find('\r')), "Only s-, p-, d-, f- ang g- types of basis function are supported");
    EXPECT_NE(m.find("\rLine "), std::string::npos);
    EXPECT_NE(m.find("unknown shell type 'L'"), std::string::npos);
  }
  // The loader goes on with an empty basis after the warning.
  TMessageRecorder messages;
  // LoadGaussian goes on after ReadBasis throws, reporting it as a warning.
  auto calc = LoadGaussian(path);
  ASSERT_TRUE(calc->ok);
  EXPECT_TRUE(calc->unit->Basis()->IsEmpty());
  // Exactly one message, of warning kind, with the basis text.
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.kinds[0], TMessageKind::Warning);
  EXPECT_EQ(messages.texts[0].substr(0, 20), "Only s-, p-, d-, f- ");
  // All seven orbitals are still read without a basis.
  EXPECT_EQ(calc->unit->MoList()->Count(), 7);
}

// A cut listing used to give the same message as a wrong shell letter; now the cause says which.
TEST(GaussianRules, TruncatedListingNamesItsLine) {
  TTempDir dir("zt_gauss");
  std::string text = WaterOutput();
  // Cuts the text just before centre 2's header, so the file ends inside the listing after centre
  // 1.
  text = text.substr(0, text.find("      2 0\n"));
  const std::string path = dir.Write("w.log", text);
  TAtoms atoms;
  int lineNum = 0;
  // The inner try checks the cause in the message and rethrows so that EXPECT_THROW still sees the
  // exception type.
  EXPECT_THROW(
      {
        try {
          // Called with an empty atom list and lineNum 0, without ReadAtoms first.
          TGaussianReader::ReadBasis(path, atoms, lineNum);
        } catch (const EUnknownBasisFunctionType& e) {
          EXPECT_NE(std::string(e.what()).find("the file ends inside the basis listing"), std::string::npos);
          throw;
        }
      },
      EUnknownBasisFunctionType);
}

TEST(GaussianRules, GeneralInputWithoutOrientationIsNotParsed) {
  TWaterOptions o;
  o.orientation = false;
  TTempDir dir("zt_gauss");
  // The output without its orientation table; the listing itself is still written.
  const std::string path = dir.Write("w.log", WaterOutput(o));
  TAtoms atoms;
  int lineNum = 0;
  TGaussianReader::ReadAtoms(path, atoms, lineNum);
  auto basis = TGaussianReader::ReadBasis(path, atoms, lineNum);
  // Without the table the general input is not read, so the basis stays empty.
  EXPECT_TRUE(basis->IsEmpty());
  // The oxygen's charge stays -1, the value it holds when no table sets it.
  EXPECT_EQ(atoms.Get(0)->Charge, -1);
}

TEST(GaussianRules, MoreCentresThanAtomsFailTheBasis) {
  TTempDir dir("zt_gauss");
  std::string text = WaterOutput();
  // Centre 3's listing is copied under a header for centre 4, which no atom has.
  const std::string h3 = "      3 0\n";
  const size_t at = text.find(h3);
  // The copied block runs through its closing " ****\n", six characters past where that line
  // starts.
  const std::string block = text.substr(at, text.find(" ****\n", at) + 6 - at);
  std::string extra = block;
  extra.replace(0, h3.size(), "      4 0\n");
  text.insert(at + block.size(), extra);
  const std::string path = dir.Write("w.log", text);
  TAtoms atoms;
  int lineNum = 0;
  TGaussianReader::ReadAtoms(path, atoms, lineNum);
  // Three atoms and four centres in the listing: ReadBasis throws.
  EXPECT_THROW(TGaussianReader::ReadBasis(path, atoms, lineNum), EUnknownBasisFunctionType);
}

// The older centre-by-centre listing: fixed columns, the scale factor squared on the exponents.
TEST(GaussianRules, CentreByCentreListingWithScaleFactor) {
  // Builds a fixed-column line: a 50-column head, the shell letters in 11 columns and the scale
  // factor right-aligned in 20.
  auto row = [](const std::string& head, const std::string& letters, const std::string& scale) {
    std::string s = PadRight(head, 50);
    s += PadRight(letters, 11);
    s += PadLeft(scale, 20);
    return s + "\n";
  };
  // A primitive line: 71 spaces, then the exponent and coefficient in two twelve-character fields.
  auto prim = [](double e, double c) {
    char buf[32], buf2[32];
    std::snprintf(buf, sizeof buf, "%12.6f", e);
    std::snprintf(buf2, sizeof buf2, "%12.6f", c);
    return std::string(71, ' ') + buf + buf2 + "\n";
  };
  // The header line and four further lines ahead of the first centre.
  std::string text = " ATOMIC CENTER             *        ATOMIC ORBITAL\n h1\n h2\n h3\n h4\n";
  // The centre's line gives its coordinates, which are expected in the atom exactly as printed,
  // e.g. z = 0.225.
  text += "      1  O  0.000000 0.000000 0.225000\n";
  // A scale factor of 1.2 multiplies the exponents by 1.2^2 = 1.44: 130.709321 becomes about
  // 188.2214.
  text += row("", "1S", "1.200000");
  text += prim(130.709321, 0.154329) + prim(23.808866, 0.535328);
  // A "2SP" shell gives one S and three P functions.
  text += row("", "2SP", "1.000000");
  text += prim(5.033151, -0.099967);
  // A dashed line separates centres, and a starred line ends the listing.
  text += " ----------------------------------------------------------------------------------------------\n";
  text += "      2  H  0.000000 1.430000 -0.90000\n";
  text += row("", "1S", "1.000000");
  text += prim(3.425251, 0.154329);
  text += " ********************************************************************************************\n";
  TTempDir dir("zt_gauss");
  const std::string path = dir.Write("c.log", text);
  TAtoms atoms;
  // No ReadAtoms here: the caller supplies the atoms and ReadBasis fills in their coordinates.
  atoms.Add(std::make_unique<TAtom>(0, 0, 0, "O"));
  atoms.Add(std::make_unique<TAtom>(0, 0, 0, "H"));
  int lineNum = 0;
  auto basis = TGaussianReader::ReadBasis(path, atoms, lineNum);
  // O's 1S, its 2SP as 1 S plus 3 P, and H's 1S: six functions.
  ASSERT_EQ(basis->Size(), 1 + 1 + 3 + 1);
  EXPECT_NEAR(basis->Get(0)->ContractedGaussFunctionTerm->Alphas()[0], 130.709321 * 1.44, 1e-9);
  EXPECT_DOUBLE_EQ(atoms.Get(0)->Z, 0.225);
  EXPECT_DOUBLE_EQ(atoms.Get(1)->Y, 1.43);
  EXPECT_DOUBLE_EQ(atoms.Get(1)->Z, -0.9);
}

// A "Standard orientation" table of water whose hydrogens stand at y = +-hy, z = hz (angstrom).
std::string WaterTable(const char* hy, const char* hz) {
  // Oxygen stays at z = 0.1 and the two hydrogens are mirrored in y, so one value of hy tells
  // which table was taken.
  return std::string("                         Standard orientation:                         \n"
                     " ---------------------------------------------------------------------\n"
                     " Center     Atomic      Atomic             Coordinates (Angstroms)\n"
                     " Number     Number       Type             X           Y           Z\n"
                     " ---------------------------------------------------------------------\n"
                     "      1          8           0        0.000000    0.000000    0.100000\n"
                     "      2          1           0        0.000000    ") +
         hy + "   " + hz + "\n" + "      3          1           0        0.000000   -" + hy + "   " + hz + "\n" +
         " ---------------------------------------------------------------------\n";
}

int LineOfText(const std::string& text, const std::string& what) {
  const size_t at = text.find(what);
  return at == std::string::npos ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// The geometry of an optimisation, and when the load says which of several it took.  The tables
// printed after "Stationary point found" (or "Number of steps exceeded") give the atoms their
// coordinates wherever the orbitals stand; otherwise the last table before the orbitals does.
// An ordinary optimisation prints one geometry per step and needs no word; a note is given only
// where the geometry taken is not the file's final one.
TEST(GaussianRules, FinalGeometryOfAnOptimisation) {
  struct TCase {
    const char* what;
    std::string beforeScf;  // lines put before "SCF Done" (the orbitals follow it)
    std::string after;      // lines after the orbitals
    double hy;              // angstrom: the y of hydrogen 1 the atoms must take
    bool note;              // the load says which geometry it took
  };
  // In the last case a table follows the orbitals with no end-of-optimisation line, so the atoms
  // keep the default table (y 0.790649) and a note is expected.
  const TCase cases[] = {
      {"the end of the optimisation printed after the orbitals", "",
       "    -- Stationary point found.\n" + WaterTable("0.800000", "-0.400000"), 0.8, false},
      {"an ordinary optimisation: steps, the end, the final orbitals",
       WaterTable("0.780000", "-0.450000") + WaterTable("0.795000", "-0.420000") +
           "    -- Stationary point found.\n" + WaterTable("0.800000", "-0.400000"),
       "", 0.8, false},
      {"an optimisation that ran out of steps", WaterTable("0.780000", "-0.450000") + " Number of steps exceeded,  NStep=  2\n" +
           WaterTable("0.795000", "-0.420000"), "", 0.795, false},
      {"a table after the orbitals holds another geometry", "", WaterTable("0.850000", "-0.400000"), 0.790649, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TWaterOptions o;
    o.after = c.after;
    std::string text = WaterOutput(o);
    // The case's tables go ahead of "SCF Done", hence before the orbitals but after the default
    // table.
    text.insert(text.find(" SCF Done:"), c.beforeScf);
    TTempDir dir("zt_gauss");
    TMessageRecorder messages;
    auto calc = LoadGaussian(dir.Write("w.log", text));
    ASSERT_TRUE(calc->ok);
    // Hydrogen 1 must stand at +hy and hydrogen 2 at -hy, both converted to bohr.
    EXPECT_NEAR(calc->unit->LstOfAtoms()->Get(1)->Y, c.hy / 0.529177210818, 1e-12);
    EXPECT_NEAR(calc->unit->LstOfAtoms()->Get(2)->Y, -c.hy / 0.529177210818, 1e-12);
    if (!c.note) {
      EXPECT_TRUE(messages.texts.empty()) << messages.texts[0];
    } else {
      ASSERT_EQ(messages.texts.size(), 1u);
      // The note names the line of the first orientation table (the default one, taken) and the
      // line of the coefficient title.
      EXPECT_EQ(messages.texts[0], "The file prints 2 different geometries: the one in line " +
                                       std::to_string(LineOfText(text, "Standard orientation:")) +
                                       ", the last before the orbitals (line " +
                                       std::to_string(LineOfText(text, "Molecular Orbital Coefficients")) +
                                       "), was taken.");
    }
  }
}

// ---- orbitals ----------------------------------------------------------------------------------

TEST(GaussianRules, OccupationsFromTheElectronCounts) {
  TTempDir dir("zt_gauss");
  {
    TWaterOptions o;
    o.alpha = 3;
    o.beta = 2;  // restricted open shell: 2, 2, 1, 0 ...
    TMessageRecorder messages;
    auto calc = LoadGaussian(dir.Write("ro.log", WaterOutput(o)));
    ASSERT_TRUE(calc->ok);
    const TMOList& mo = *calc->unit->MoList();
    // The alpha and beta counts are kept as the numbers of occupied alpha and beta orbitals.
    EXPECT_EQ(mo.NumberOfAlphaOccOrbitals, 3);
    EXPECT_EQ(mo.NumberOfBetaOccOrbitals, 2);
    EXPECT_EQ(mo.TotalNumberOfElectrons, 5);
    // With 3 alpha and 2 beta electrons, orbitals 1-2 hold 2, orbital 3 holds 1 and orbital 4
    // holds 0.
    EXPECT_EQ(mo.Get(1)->OccupationNum, 2.0);
    EXPECT_EQ(mo.Get(2)->OccupationNum, 1.0);
    EXPECT_EQ(mo.Get(3)->OccupationNum, 0.0);
    // A single coefficient block makes the calculation restricted even with unequal counts.
    EXPECT_FALSE(calc->unit->IsUHF);
  }
  {
    TWaterOptions o;
    // Two coefficient blocks: the beta orbitals are loaded as a separate calculation.
    o.uhf = true;
    o.alpha = 5;
    o.beta = 4;
    TMessageRecorder messages;
    auto calc = LoadGaussian(dir.Write("u.log", WaterOutput(o)));
    ASSERT_TRUE(calc->ok);
    ASSERT_TRUE(calc->beta);
    EXPECT_EQ(calc->unit->MoList()->NumberOfAlphaOccOrbitals, 5);
    EXPECT_EQ(calc->unit->MoList()->NumberOfBetaOccOrbitals, 4);
    // The beta calculation holds its own seven orbitals.
    EXPECT_EQ(calc->beta->MoList()->Count(), 7);
    EXPECT_EQ(calc->beta->MoList()->Get(0)->OrbitalID, 1);  // the beta pass numbers from 1 again
  }
}

TEST(GaussianRules, AsteriskEnergiesAtTheEndsAreRepairedWithOneWarning) {
  TWaterOptions o;
  // The energies of the first and last orbital cannot be read.
  o.energies[0] = "**********";
  o.energies[6] = "**********";
  TTempDir dir("zt_gauss");
  TMessageRecorder messages;
  auto calc = LoadGaussian(dir.Write("w.log", WaterOutput(o)));
  ASSERT_TRUE(calc->ok);
  const TMOList& mo = *calc->unit->MoList();
  // The lowest and highest readable energies (and 0) bound the list.
  EXPECT_DOUBLE_EQ(mo.Get(0)->Energy, -1.25754 * kHartreeEV);
  EXPECT_DOUBLE_EQ(mo.Get(6)->Energy, 0.58179 * kHartreeEV);
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.captions[0], "Warning");
  // One warning lists the 1-based numbers of the repaired orbitals after a '\r'.
  EXPECT_EQ(messages.texts[0], "Energies of the following orbitals were not correctly read:\r1, 7");
}

TEST(GaussianRules, UnreadableEnergyIsTheEnergyMessage) {
  TWaterOptions o;
  // An unreadable energy in the middle, not asterisks, is not repaired.
  o.energies[2] = "  -0.5x393";
  TTempDir dir("zt_gauss");
  TMessageRecorder messages;
  const std::string path = dir.Write("w.log", WaterOutput(o));
  auto calc = LoadGaussian(path);
  // The load fails with one message about the energy.
  EXPECT_FALSE(calc->ok);
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_NE(messages.texts[0].find("can not read energy"), std::string::npos);
}

TEST(GaussianRules, NoBasisSizeLineIsACleanFailure) {
  TTempDir dir("zt_gauss");
  TMessageRecorder messages;
  // A short file with no basis-function count line.
  auto calc = LoadGaussian(dir.Write("x.log", " Gaussian, Inc.\n nothing else\n"));
  EXPECT_FALSE(calc->ok);
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_NE(messages.texts[0].find("Cannot read file"), std::string::npos);
  // The single message names the file and the missing number of basis functions.
  EXPECT_NE(messages.texts[0].find("number of basis functions"), std::string::npos);
}

TEST(GaussianRules, OrbitalsAfterTheLastScfDone) {
  TWaterOptions o;
  // An earlier geometry with other energies, then the final block.
  for (auto& e : o.energies) e = "   -9.99999";
  // Only the part from "SCF Done" up to the density matrix is kept: an SCF line and a block whose
  // energies are all -9.99999.
  std::string early = WaterOutput(o);
  early = early.substr(early.find(" SCF Done"));
  early = early.substr(0, early.find("     Density Matrix:"));
  TWaterOptions fin;
  fin.after = "";
  std::string text = WaterOutput(fin);
  // Put before the final "SCF Done", so the file holds two blocks and the later one must be read.
  text.insert(text.find(" SCF Done"), early);
  TTempDir dir("zt_gauss");
  TMessageRecorder messages;
  auto calc = LoadGaussian(dir.Write("w.log", text));
  ASSERT_TRUE(calc->ok);
  // The first energy comes from the final block, not -9.99999.
  EXPECT_DOUBLE_EQ(calc->unit->MoList()->Get(0)->Energy, -20.25163 * kHartreeEV);
}

TEST(GaussianRules, LineEndsOfEveryKindReadTheSame) {
  const std::string lf = WaterOutput();
  std::string crlf, cr;
  // Builds CR LF and CR-only copies of the same text.
  for (char c : lf) {
    if (c == '\n') {
      crlf += "\r\n";
      cr += "\r";
    } else {
      crlf += c;
      cr += c;
    }
  }
  // The LF text without its last newline.
  std::string noFinal = lf.substr(0, lf.size() - 1);
  TTempDir dir("zt_gauss");
  TMessageRecorder messages;
  auto ref = LoadGaussian(dir.Write("lf.log", lf));
  ASSERT_TRUE(ref->ok);
  // Each variant must give the same coefficients, energies, basis size and molecular energy as the
  // LF reference.
  for (const std::string& text : {crlf, cr, noFinal}) {
    auto calc = LoadGaussian(dir.Write("x.log", text));
    ASSERT_TRUE(calc->ok);
    ASSERT_EQ(calc->unit->MoList()->Count(), 7);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(calc->unit->MoList()->Get(i)->OccList, ref->unit->MoList()->Get(i)->OccList);
      EXPECT_EQ(calc->unit->MoList()->Get(i)->Energy, ref->unit->MoList()->Get(i)->Energy);
    }
    EXPECT_EQ(calc->unit->Basis()->Size(), 7);
    EXPECT_EQ(calc->unit->MolEnergy, ref->unit->MolEnergy);
  }
  // No variant may add a message.
  EXPECT_TRUE(messages.texts.empty());
}

TEST(GaussianRules, OniomReadsTheModelSystem) {
  // A low-level part before the mark with a bigger basis size, then the model system.
  TWaterOptions o;
  // The low-level part declares 99 basis functions; the load is expected to take the 7 after the
  // model-system mark.
  o.before =
      " ONIOM: generating point  1 -- low level on real system.\n"
      "    99 basis functions,    99 primitive gaussians,    99 cartesian basis functions\n"
      " ONIOM: generating point  2 -- high level on model system.\n";
  TTempDir dir("zt_gauss");
  TMessageRecorder messages;
  auto calc = LoadGaussian(dir.Write("o.log", WaterOutput(o)));
  ASSERT_TRUE(calc->ok);
  EXPECT_EQ(calc->unit->MoList()->Count(), 7);
  EXPECT_EQ(calc->unit->LstOfAtoms()->Count(), 3);
}

// ---- excited states --------------------------------------------------------------------------

std::string StatesBlock() {
  // Four states: state 1 has a "<-" amplitude and two amplitudes around 0.001; state 2 has a
  // numeric spin label and A/B amplitudes; state 3 only 0.00050; state 4 an unknown symmetry.
  return " Excitation energies and oscillator strengths:\n"
         " \n"
         " Excited State   1:      Singlet-A1     7.5123 eV  165.04 nm  f=0.0123  <S**2>=0.000\n"
         "       5 ->  6         0.70227\n"
         "       5 <-  6        -0.11234\n"
         "       4 ->  7         0.00100\n"
         "       3 ->  7         0.00110\n"
         " This state for optimization and/or second-order correction.\n"
         " Total Energy, E(TD-HF/TD-DFT) =  -74.6\n"
         " Copying the excited state density for this state as the 1-particle RhoCI density.\n"
         " \n"
         " Excited State   2:       2.010-A1     8.0000 eV  154.98 nm  f=0.5000  <S**2>=0.760\n"
         "       5A ->  6A       0.60000\n"
         "       4B ->  6B      -0.30000\n"
         " \n"
         " Excited State   3:      Triplet-B2     9.0000 eV  137.76 nm  f=0.0000  <S**2>=2.000\n"
         "       4 ->  6         0.00050\n"
         " \n"
         " Excited State   4:      Singlet-?Sym   9.5000 eV  130.51 nm  f=0.0010  <S**2>=0.000\n"
         "       2 ->  7         0.50000\n"
         " SavETr:  write IOETrn=   770\n";
}

TEST(GaussianRules, CisStatesLabelsArrowsAndThreshold) {
  TWaterOptions o;
  o.after = StatesBlock();
  TTempDir dir("zt_gauss");
  int lineNum = 0;
  // ReadCISSpectrum reads the states alone, without loading the orbitals.
  auto s = TGaussianReader::ReadCISSpectrum(dir.Write("t.log", WaterOutput(o)), lineNum);
  ASSERT_TRUE(s);
  // State 3 has no amplitude above 0.001 and is left out; its number is used up.
  ASSERT_EQ(s->ExcitedStates()->Count(), 3);
  const TExcitedState& s1 = *s->ExcitedStates()->Get(0);
  EXPECT_EQ(s1.SpinSymm(), "Singlet");
  EXPECT_EQ(s1.Symm(), "A1");
  EXPECT_DOUBLE_EQ(s1.Energy(), 7.5123);
  EXPECT_DOUBLE_EQ(s1.OscillForce, 0.0123);
  const TExAmplitudesVector& v = *s1.ExAmplitudesVectors()->Get(0);
  // Amplitudes without spin letters form one vector titled "XX".
  EXPECT_EQ(v.Title, "XX");
  ASSERT_EQ(v.Count(), 3);  // 0.00100 dropped, 0.00110 kept
  EXPECT_EQ(v.Get(0)->Coef, 0.70227);
  EXPECT_EQ(v.Get(1)->Coef, -0.11234);
  EXPECT_EQ(v.Get(1)->FromOrbs->Get(0)->MoNum, 6);  // "5 <- 6": from 6 to 5
  EXPECT_EQ(v.Get(1)->ToOrbs->Get(0)->MoNum, 5);
  // 0.00110 is kept while 0.00100 is dropped, so only amplitudes above 0.001 count.
  EXPECT_EQ(v.Get(2)->Coef, 0.0011);
  const TExcitedState& s2 = *s->ExcitedStates()->Get(1);
  // The state keeps its printed number.
  EXPECT_EQ(s2.Number, 2);
  // The spin part is the text before '-' in the label, here "2.010".
  EXPECT_EQ(s2.SpinSymm(), "2.010");
  ASSERT_EQ(s2.ExAmplitudesVectors()->Count(), 2);
  // Amplitudes with A and B letters form separate vectors, "AA" then "BB".
  EXPECT_EQ(s2.ExAmplitudesVectors()->Get(0)->Title, "AA");
  EXPECT_EQ(s2.ExAmplitudesVectors()->Get(1)->Title, "BB");
  // A "B" orbital is stored with spin 2.
  EXPECT_EQ(s2.ExAmplitudesVectors()->Get(1)->Get(0)->FromOrbs->Get(0)->Spin, 2);
  // The third state read is printed state 4, as state 3 was left out.
  EXPECT_EQ(s->ExcitedStates()->Get(2)->Number, 4);
  // "?Sym" gives the symmetry "?".
  EXPECT_EQ(s->ExcitedStates()->Get(2)->Symm(), "?");
  // Amplitudes of alpha and beta spin: the norm of a normalised state is 1.
  EXPECT_EQ(s->AmplitudeNorm, 1.0);
  // The reference energy is the SCF energy in eV.
  EXPECT_NEAR(s->RefEnergy, -74.9643287914 * kHartreeEV, 1e-9);
}

TEST(GaussianRules, SpectrumThatCannotBeReadIsReportedAndTheImportGoesOn) {
  TWaterOptions o;
  std::string states = StatesBlock();
  // Makes the first amplitude of state 1 unreadable.
  states.replace(states.find("0.70227"), 7, "0.7x227");
  o.after = states;
  TTempDir dir("zt_gauss");
  TMessageRecorder messages;
  auto calc = LoadGaussian(dir.Write("t.log", WaterOutput(o)));
  ASSERT_TRUE(calc->ok);
  EXPECT_EQ(calc->unit->MoList()->Count(), 7);
  // The spectrum is dropped while the orbitals are kept.
  EXPECT_EQ(calc->unit->WorkExS()->CalculatedSpectrs->Count(), 0);
  ASSERT_EQ(messages.texts.size(), 1u);
  // 36 characters: "Error reading spectrum." (23), '\r' and "Check line #" (12).
  EXPECT_EQ(messages.texts[0].substr(0, 36), "Error reading spectrum.\rCheck line #");
  EXPECT_EQ(messages.texts[0].substr(messages.texts[0].size() - 9), " or next.");
}

TEST(GaussianRules, AmplitudeNamingAnImpossibleOrbitalIsRefused) {
  TWaterOptions o;
  std::string states = StatesBlock();
  // The last amplitude names orbital 70 of a seven-orbital calculation.
  states.replace(states.find("       2 ->  7"), 14, "       2 -> 70");
  o.after = states;
  TTempDir dir("zt_gauss");
  TMessageRecorder messages;
  auto calc = LoadGaussian(dir.Write("t.log", WaterOutput(o)));
  ASSERT_TRUE(calc->ok);
  // The spectrum is refused, the load still succeeds, and one message is given.
  EXPECT_EQ(calc->unit->WorkExS()->CalculatedSpectrs->Count(), 0);
  EXPECT_EQ(messages.texts.size(), 1u);
}

// Two converged CC rounds (the amplitudes, then a second with E(Z)), then the EOM states: state 1
// with right and left eigenvectors and alpha, beta and beta-beta doubles amplitudes, state 2 with
// one alpha single.
std::string EomBlock(bool withF) {
  // With withF the first state's line carries an oscillator strength; otherwise neither state
  // does.
  std::string f1 = withF ? "  f=0.0200" : "";
  return std::string(" DE(Corr)= -0.73126508     E(CORR)=     -75.00037233     Delta=-3.16D-09\n") +
         " NORM(A)=   0.12278110D+01\n" + " CI/CC converged in   20 iterations to DelEn=-3.16D-09\n" +
         " Wavefunction amplitudes converged. E(Corr)=     -75.00037233\n" +
         " DE(Z)= -0.70314333     E(Z)=     -74.97225058     Delta= 4.13D-09\n" + " NORM(A)=   0.12122985D+01\n" +
         " CI/CC converged in   15 iterations to DelEn= 4.13D-09\n" +
         "         EOM-CCSD transition properties        \n" + " ----------------------------------------------\n" +
         " Excited State   1:      Singlet-B1     7.5000 eV  165.04 nm" + f1 + "\n" + " Right Eigenvector \n" +
         " Alpha Singles Amplitudes\n" + "     I    SymI    A    SymA    Value\n" +
         "     5      2     6      3    0.600000\n" + " Beta  Singles Amplitudes\n" +
         "     I    SymI    A    SymA    Value\n" + "     5      2     6      3    0.600000\n" +
         " Beta-Beta   Doubles Amplitudes\n" +
         "     I    SymI    J    SymJ    A    SymA    B    SymB    Value\n" +
         "     4      2     5      2     6      3     7      3   -0.108588\n" + " Left  Eigenvector \n" +
         " Alpha Singles Amplitudes\n" + "     I    SymI    A    SymA    Value\n" +
         "     5      2     6      3    0.500000\n" + " \n" + " ----------------------------------------------\n" +
         " Excited State   2:      Singlet-A1     9.0000 eV  137.76 nm\n" + " Right Eigenvector \n" +
         " Alpha Singles Amplitudes\n" + "     I    SymI    A    SymA    Value\n" +
         "     4      2     7      3    0.700000\n" + " \n" + " ----------------------------------------------\n" +
         " End of EOM\n";
}

TEST(GaussianRules, EomStatesWavelengthOscillatorPlaceholderAndDoubles) {
  TTempDir dir("zt_gauss");
  for (bool withF : {false, true}) {
    SCOPED_TRACE(withF);
    TWaterOptions o;
    o.after = EomBlock(withF);
    auto s = TGaussianReader::ReadEOMSpectrum(dir.Write("e.log", WaterOutput(o)));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->ExcitedStates()->Count(), 2);
    const TExcitedState& st = *s->ExcitedStates()->Get(0);
    // The energy comes from the wavelength, 1239.848738 / 165.04 = about 7.5124 eV, not the
    // printed 7.5000.
    EXPECT_DOUBLE_EQ(st.Energy(), 1239.848738 / 165.04);
    // Without a printed strength the oscillator strength is 1.0.
    EXPECT_EQ(st.OscillForce, withF ? 0.02 : 1.0);
    EXPECT_EQ(s->ExcitedStates()->Get(1)->OscillForce, 1.0);
    // The Lambda step is the last "converged" line: the energy of the last E(CORR) before it.
    EXPECT_NEAR(s->RefEnergy, -75.00037233 * kHartreeEV, 1e-9);
    // A Gaussian spectrum shape only when strengths are printed; otherwise none.
    EXPECT_EQ(s->SpectrShape->ShapeType, withF ? TSpectrShape::stGauss : TSpectrShape::stNone);
    const TExAmplitudesVectors& vs = *st.ExAmplitudesVectors();
    // Alpha singles, beta singles and beta-beta doubles of the right eigenvector: three vectors.
    ASSERT_EQ(vs.Count(), 3);
    // A doubles vector of beta spins is titled "BBBB".
    EXPECT_EQ(vs.Get(2)->Title, "BBBB");
    ASSERT_EQ(vs.Get(2)->Count(), 1);
    // The doubles amplitude's second target is orbital 7 with beta spin.
    EXPECT_EQ(vs.Get(2)->Get(0)->ToOrbs->Get(1)->MoNum, 7);
    EXPECT_EQ(vs.Get(2)->Get(0)->ToOrbs->Get(1)->Spin, 2);
    EXPECT_EQ(vs.Get(0)->Get(0)->Coef, 0.6);  // right eigenvector, not the left 0.5
  }
}

// ---- effective core potentials ---------------------------------------------------------------

TEST(GaussianRules, PseudopotentialRowsOfTheOlderLayout) {
  // Centre 1: atomic number 46 with 18 valence electrons and two terms; centre 2: a coordinate in
  // the valence column and no potential; centre 3: the same as centre 1.
  const std::string table =
      " ======================================================================================================\n"
      "                                       Pseudopotential Parameters\n"
      " ======================================================================================================\n"
      "  Center     Atomic      Valence      Angular      Power\n"
      "  Number     Number     Electrons     Momentum     of R      Exponent        Coefficient   SO-Coeffient\n"
      " ======================================================================================================\n"
      "    1         46           18\n"
      "                                      F and up \n"
      "                                                     2        1.0000000       -0.50000000    0.00000000\n"
      "                                      S - F\n"
      "                                                     2        2.0000000        3.00000000\n"
      "    2          8    0.000000\n"
      "                                   No pseudopotential on this center.\n"
      "    3         46           18\n"
      "                                   Pseudopotential same as on center     1\n"
      " ======================================================================================================\n";
  TTempDir dir("zt_gauss");
  auto ecp = TGaussianReader::ReadPseudoPetential(dir.Write("p.log", table), nullptr);
  ASSERT_TRUE(ecp);
  const TRLPseudoPetentials& l = *ecp->RLPseudoPetentials;
  ASSERT_EQ(l.Count(), 3);
  // Core electrons are the atomic number minus the valence electrons: 46 - 18 = 28.
  EXPECT_EQ(l.Get(0)->NumberOfCoreElectrons, 28);
  EXPECT_EQ(l.Get(1)->NumberOfCoreElectrons, 0);  // a coordinate in the count's place
  EXPECT_EQ(l.Get(1)->RLItems->Count(), 0);
  ASSERT_EQ(l.Get(2)->RLItems->Count(), 2);  // a copy, not a reference
  EXPECT_NE(l.Get(2)->RLItems.get(), l.Get(0)->RLItems.get());
  EXPECT_NE(l.Get(2)->RLItems->Get(0), l.Get(0)->RLItems->Get(0));
  // The "F and up" term is the local one, with shell type 3.
  EXPECT_TRUE(l.Get(2)->RLItems->Get(0)->IsLocal);
  EXPECT_EQ(l.Get(2)->RLItems->Get(0)->ShellType, 3);
  // The "S - F" term's coefficient 3.00000000.
  EXPECT_EQ(l.Get(0)->RLItems->Get(1)->PseudoItems->Get(0)->CoefAREP, 3.0);
  // A reference to a centre not read yet is refused.
  std::string bad = table;
  // Centre 3 now refers to centre 9, not read yet.
  bad.replace(bad.find("center     1"), 12, "center     9");
  EXPECT_THROW(TGaussianReader::ReadPseudoPetential(dir.Write("b.log", bad), nullptr), EGaussianReadError);
  // A file without the table gives no potential, not an error.
  EXPECT_FALSE(TGaussianReader::ReadPseudoPetential(dir.Write("n.log", "nothing\n"), nullptr));
  // Counts no atom has (a damaged row once overflowed the subtraction) are refused.
  for (const char* row : {"    1         46  -2147483648\n", "    1  2147483647           18\n", "    1        -46           18\n"}) {
    std::string damaged = table;
    // The replaced row is 30 characters including its newline.
    damaged.replace(damaged.find("    1         46           18\n"), 30, row);
    EXPECT_THROW(TGaussianReader::ReadPseudoPetential(dir.Write("d.log", damaged), nullptr), EGaussianReadError) << row;
  }
}

// ---- integral dumps ----------------------------------------------------------------------------

std::string LowerTriangle(int n, const std::string& title) {
  std::string s = " " + title + "\n";
  for (int a = 0; a < n; a += 5) {
    const int c = std::min(5, n - a);
    std::string head = "       ";
    for (int k = 0; k < c; ++k) head += "      " + std::to_string(a + k + 1) + "       ";
    s += head + "\n";
    for (int j = a; j < n; ++j) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%7d", j + 1);
      std::string row = buf;
      for (int k = a; k <= std::min(j, a + c - 1); ++k) {
        char v[32];
        // The value in a fourteen-character E field, then its E changed to D, as in Fortran
        // output.
        std::snprintf(v, sizeof v, "%14.6E", (j + 1) * 10 + (k + 1) + 0.5);
        std::string t = v;
        t[t.find('E')] = 'D';
        row += t;
      }
      s += row + "\n";
    }
  }
  return s;
}

TEST(GaussianRules, LowerTriangleMatrixInBlocksOfFive) {
  TTempDir dir("zt_gauss");
  // Lines before and after the matrix, so the reader must find the title and stop at the end of
  // the data.
  const std::string path = dir.Write("m.log", "before\n" + LowerTriangle(7, "*** Kinetic Energy ***") + "after\n");
  auto m = TGaussianReader::ReadOneElectronIntegrals(path, "*** Kinetic Energy ***", 7);
  ASSERT_TRUE(m);
  for (int j = 0; j < 7; ++j)
    for (int k = 0; k <= j; ++k) {
      // Each lower value is read at its place and mirrored: (6, 5) and (5, 6) both hold 76.5.
      EXPECT_DOUBLE_EQ((*m->FMatrix)(j, k), (j + 1) * 10 + (k + 1) + 0.5);
      EXPECT_DOUBLE_EQ((*m->FMatrix)(k, j), (*m->FMatrix)(j, k));
    }
  // A title that is not in the file gives no matrix.
  EXPECT_FALSE(TGaussianReader::ReadOneElectronIntegrals(path, "*** Overlap ***", 7));
  // A matrix the file cannot hold is refused before anything is made.
  EXPECT_THROW(TGaussianReader::ReadOneElectronIntegrals(path, "*** Kinetic Energy ***", 100000000), EGaussianReadError);
}

// A dump section: header, count line, the given integral lines and the end-of-link line.
std::string Dump(const std::vector<std::string>& lines) {
  std::string s = " Dumping Two-Electron integrals\n IntCnt=  4\n";
  for (const std::string& l : lines) s += l + "\n";
  return s + " Leave Link\n";
}

TEST(GaussianRules, TwoElectronDumpIndicesAndDuplicates) {
  TTempDir dir("zt_gauss");
  // One-based I=2 J=1 K=1 L=1 at order 3 fills the zero-based (1,0,0,0) and its symmetric places.
  auto ints = TGaussianReader::ReadTwoElectronIntegrals(
      dir.Write("d.log", Dump({" I=   2 J=   1 K=   1 L=   1 Int= 0.25D+00", " I=   2 J=   2 K=   1 L=   1 Int=-1.5D-01"})),
      3);
  ASSERT_TRUE(ints);
  const TFourDMatrix& m = *ints->FMatrix;
  // The four index permutations each hold the one printed value.
  EXPECT_EQ(m(1, 0, 0, 0), 0.25);
  EXPECT_EQ(m(0, 1, 0, 0), 0.25);
  EXPECT_EQ(m(0, 0, 1, 0), 0.25);
  EXPECT_EQ(m(0, 0, 0, 1), 0.25);
  EXPECT_EQ(m(1, 1, 0, 0), -0.15);
  EXPECT_EQ(m(0, 0, 1, 1), -0.15);
  // An integral not in the dump stays 0.
  EXPECT_EQ(m(2, 2, 2, 2), 0.0);
  // The same integral twice, indices 0 or above the size: refused.
  for (const std::string& bad :
       {std::string(" I=   2 J=   1 K=   1 L=   1 Int= 0.25D+00\n I=   1 J=   2 K=   1 L=   1 Int= 0.25D+00"),
        std::string(" I=   0 J=   1 K=   1 L=   1 Int= 0.25D+00"), std::string(" I=   1 J=   1 K=   4 L=   1 Int= 0.25D+00"),
        std::string(" I=   1 J=   1 K=   1 L=-2 Int= 0.25D+00")}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TGaussianReader::ReadTwoElectronIntegrals(dir.Write("b.log", Dump({bad})), 3), EGaussianReadError);
  }
  // Without a dump: all zero.
  auto none = TGaussianReader::ReadTwoElectronIntegrals(dir.Write("n.log", "nothing\n"), 2);
  // Without a dump an all-zero matrix of the asked order is made.
  EXPECT_EQ(none->FMatrix->Size(), 2);
  // An order whose size^4 doubles exceed the machine's memory is refused.
  EXPECT_THROW(TGaussianReader::ReadTwoElectronIntegrals(dir.Write("n.log", "nothing\n"), 5000), EGaussianReadError);
  // An order of two thousand million is refused as well.
  EXPECT_THROW(TGaussianReader::ReadTwoElectronIntegrals(dir.Write("n.log", "nothing\n"), 2000000000), EGaussianReadError);
}

// ---- checkpoint files --------------------------------------------------------------------------

TEST(GaussianRules, CheckpointWithoutBetaVectorsIsRestricted) {
  TTempDir dir("zt_gauss");
  TMessageRecorder messages;
  auto calc = LoadGaussian(dir.Write("w.log", WaterOutput()));
  ASSERT_TRUE(calc->ok);
  // A restricted checkpoint text: counts, atomic numbers, bohr coordinates, alpha energies and 49
  // coefficients, with no beta section.
  std::string fchk =
      "water\nSP        RHF                                                         STO-3G\n"
      "Number of alpha electrons                  I                5\n"
      "Number of beta electrons                   I                5\n"
      "Number of basis functions                  I                7\n"
      "Number of independent functions            I                7\n"
      "Atomic numbers                             I   N=           3\n"
      "           8           1           1\n"
      "Current cartesian coordinates              R   N=           9\n"
      "  0.00000000E+00  0.00000000E+00  2.25177875E-01  0.00000000E+00  1.49411007E+00\n"
      " -9.00713391E-01  0.00000000E+00 -1.49411007E+00 -9.00713391E-01\n"
      "Alpha Orbital Energies                     R   N=           7\n"
      " -2.0E+01 -1.2E+00 -5.9E-01 -4.5E-01 -3.9E-01\n  5.8E-01  6.9E-01\n"
      "Alpha MO coefficients                      R   N=          49\n";
  // 49 coefficients, five to a line, each 0.1.
  for (int i = 0; i < 49; ++i) fchk += (i % 5 == 0 && i ? "\n" : "") + std::string("  1.0E-01");
  // A further section after the coefficients marks their end.
  fchk += "\nTotal SCF Density                          R   N=          28\n";
  // The atoms and basis come from the loaded log of the same molecule, seven functions.
  auto set = TGaussianReader::LoadFromGaussianFormatCheckFile(dir.Write("w.fchk", fchk), 7,
                                                              *calc->unit->LstOfAtoms(), calc->unit->Basis(), 2);
  ASSERT_TRUE(set);
  EXPECT_FALSE(set->IsUHF);
  // Without beta vectors both lists point to the same orbitals.
  EXPECT_EQ(set->FAlphaOrbitals, set->FBetaOrbitals);
  EXPECT_EQ(set->FAlphaOrbitals->Count(), 7);
  // Five alpha electrons in a restricted set: orbital 5 (index 4) holds 2.
  EXPECT_EQ(set->FAlphaOrbitals->Get(4)->OccupationNum, 2.0);
  // -2.0E+01 hartree converted to eV.
  EXPECT_DOUBLE_EQ(set->FAlphaOrbitals->Get(0)->Energy, -20 * kHartreeEV);
  // The atoms hold seven AOs, one per basis function.
  EXPECT_EQ(set->Atoms->TotalAOCount(), 7);
}

// The compact output that the mutation test damages holds every section the reader knows.
TEST(GaussianRules, SmallCompleteOutputHoldsEverySection) {
  const std::string path = GaussianData("small_complete.log");
  TMessageRecorder messages;
  auto calc = LoadGaussian(path);
  ASSERT_TRUE(calc->ok);
  // The complete output loads without a message.
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(calc->unit->IsUHF);
  EXPECT_EQ(calc->unit->Basis()->Size(), 7);
  EXPECT_EQ(calc->unit->MoList()->NumberOfBetaOccOrbitals, 4);
  ASSERT_EQ(calc->unit->WorkExS()->CalculatedSpectrs->Count(), 2);
  auto ecp = TGaussianReader::ReadPseudoPetential(path, nullptr);
  ASSERT_TRUE(ecp);
  ASSERT_EQ(ecp->RLPseudoPetentials->Count(), 3);
  // Centre 1's potential holds 2 core electrons.
  EXPECT_EQ(ecp->RLPseudoPetentials->Get(0)->NumberOfCoreElectrons, 2);
  EXPECT_EQ(ecp->RLPseudoPetentials->Get(2)->RLItems->Count(), 0);  // a copy of centre 2's none
  auto s = TGaussianReader::ReadOneElectronIntegrals(path, "*** Overlap ***", 7);
  ASSERT_TRUE(s);
  // Overlap element (6, 5) read from the file.
  EXPECT_DOUBLE_EQ((*s->FMatrix)(6, 5), 0.11);
  auto two = TGaussianReader::ReadTwoElectronIntegrals(path, 7);
  EXPECT_DOUBLE_EQ((*two->FMatrix)(6, 5, 1, 0), -0.015);
  // The integral is also found at its symmetric place.
  EXPECT_DOUBLE_EQ((*two->FMatrix)(0, 1, 5, 6), -0.015);
  int lineNum = 0;
  auto nos = TGaussianReader::ReadNOs(path, calc->unit->LstOfAtoms(), nullptr, lineNum);
  ASSERT_TRUE(nos);
  EXPECT_TRUE(nos->IsUHF);
  EXPECT_EQ(nos->FBetaOrbitals->Count(), 7);
  // The beta natural orbitals are labelled with their number and a "b".
  EXPECT_EQ(nos->FBetaOrbitals->Get(6)->GetTextIfHave(), "NO#7b");
}

// A linearly dependent basis: fewer orbitals than functions.  The alpha pass ends at the beta
// title, which is then not skipped a second time.
TEST(GaussianRules, LinearlyDependentUnrestrictedBlocks) {
  TWaterOptions o;
  o.uhf = true;
  // Six columns in each block while the counts line keeps seven functions.
  o.orbitals = 6;
  o.alpha = 5;
  o.beta = 4;
  TTempDir dir("zt_gauss");
  TMessageRecorder messages;
  auto calc = LoadGaussian(dir.Write("ld.log", WaterOutput(o)));
  ASSERT_TRUE(calc->ok);
  ASSERT_TRUE(calc->beta);
  EXPECT_EQ(calc->unit->MoList()->Count(), 6);
  EXPECT_EQ(calc->beta->MoList()->Count(), 6);
  // The beta block's orbital 6, row 6: 0.1 * 6 + 0.06 = 0.66, read through the beta block's own
  // start.
  EXPECT_DOUBLE_EQ(calc->beta->MoList()->Get(5)->OccList[6], 0.66);
  // The function count stays seven though only six orbitals are read.
  EXPECT_EQ(calc->unit->MoList()->NumberOfBasisFunctions, 7);
}

// Mutants that once went wrong, kept as they were found: each loads consistently or is refused
// with a message.
TEST(GaussianRules, RegressionMutants) {
  struct TCase {
    const char* file;
    bool loads;
  };
  // The orbital numbers of the alpha block damaged: once an empty calculation reported as read.
  for (const TCase& c : {TCase{"regression_orbital_numbers_damaged.log", false}}) {
    SCOPED_TRACE(c.file);
    TMessageRecorder messages;
    auto calc = LoadGaussian(GaussianData(c.file));
    // This file is expected to be refused.
    EXPECT_EQ(calc->ok, c.loads);
    if (!calc->ok) {
      // A refused load gives exactly one message, about the orbital numbers or table.
      ASSERT_EQ(messages.texts.size(), 1u);
      // A coefficient row where the numbers belong says the table is damaged.
      EXPECT_TRUE(messages.texts[0].find("holds no orbital numbers") != std::string::npos ||
                  messages.texts[0].find("the orbital table is damaged") != std::string::npos)
          << messages.texts[0];
    }
  }
}

// The byte search that tells where the marks stand answers what reading every line answers, for
// every line end and letter case.
TEST(GaussianRules, ByteFactsAgreeWithTheLineReader) {
  using gaussian_internal::TGaussFacts;
  using gaussian_internal::TMark;
  std::vector<std::string> texts;
  std::string small;
  for (const std::string& line : ReadTextFileLines(GaussianData("small_complete.log"))) small += line + "\n";
  texts.push_back(small);
  // Lower-case marks, CR and CR LF line ends and a long line ending in CR, appended to the small
  // output.
  std::string variants = small + " scf done\r stationary POINT found\r\n" + std::string(100, 'x') + "\r";
  texts.push_back(variants);
  std::string cr = small;
  // The same output with every line end a lone CR.
  for (char& c : cr)
    if (c == '\n') c = '\r';
  texts.push_back(cr);
  TWaterOptions o;
  o.after = StatesBlock() + EomBlock(true);
  texts.push_back(WaterOutput(o));
  // Fixture outputs with CR LF ends join only when the fixtures are present.
  if (FixturesPresent())
    for (const char* name : {"dvb_sp.out", "dvb_eomccsd.log", "Mo4OCl4-sp.log"}) {
      std::string t;
      for (const std::string& line : ReadTextFileLines(GaussianFixture(name))) t += line + "\r\n";
      texts.push_back(t);
    }
  TTempDir dir("zt_gauss");
  for (size_t t = 0; t < texts.size(); ++t) {
    const std::string path = dir.Write("f" + std::to_string(t) + ".log", texts[t]);
    // The facts are taken once per file, then each mark is checked against a line-by-line search.
    TGaussFacts facts(path);
    for (int m = 0; m < static_cast<int>(TMark::Count); ++m) {
      // A new file object per mark, so each search starts from the first line.
      TTextFile f(path);
      int lineNo = 0;
      std::string s;
      const bool found = FindLastLine(lineNo, f, s, gaussian_internal::MarkText(static_cast<TMark>(m)));
      // A mark that is not in the file must give 0 from both.
      EXPECT_EQ(facts.LastLine(static_cast<TMark>(m)), found ? lineNo : 0) << "text " << t << ", mark " << m;
    }
  }
}

// A damaged orbital-number line with thousands of columns is refused before the orbitals are
// made (it once asked for columns times functions coefficients).
TEST(GaussianRules, TooManyOrbitalColumnsAreRefused) {
  std::string text = WaterOutput();
  std::string numbers = "                     ";
  // 3000 column numbers on one line.
  for (int i = 1; i <= 3000; ++i) numbers += " " + std::to_string(i);
  // Finds the first block's number row: 21 label characters, then "1" and "2" right-aligned in
  // ten-character fields.
  const size_t at = text.find("                              1         2");
  ASSERT_NE(at, std::string::npos);
  // Replaces that row up to its newline.
  text.replace(at, text.find('\n', at) - at, numbers);
  TTempDir dir("zt_gauss");
  TMessageRecorder messages;
  auto calc = LoadGaussian(dir.Write("w.log", text));
  EXPECT_FALSE(calc->ok);
  ASSERT_EQ(messages.texts.size(), 1u);
  // The single message says the orbital columns cannot follow.
  EXPECT_NE(messages.texts[0].find("orbital columns cannot follow"), std::string::npos);
}

}  // namespace
