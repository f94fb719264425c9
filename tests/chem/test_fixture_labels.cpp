// Orbital labels found in real program outputs map to AO type codes of the right L.
// The distinct labels of the MO coefficient listings (and the shell letters of Molden files) are
// collected from the fixture folder; the tests skip when it is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "chem/aocodes.h"
#include "chem/aolabels.h"
#include "chem/shells.h"
#include "core/linereader.h"
#include "core/textutil.h"

using namespace zt;
namespace fs = std::filesystem;

namespace {

fs::path FixtureDir(const std::string& sub) { return fs::path(ZT_FIXTURES_DIR) / sub; }

std::vector<fs::path> FilesIn(const std::string& sub) {
  std::vector<fs::path> r;
  if (!fs::is_directory(FixtureDir(sub))) return r;
  for (const auto& e : fs::recursive_directory_iterator(FixtureDir(sub)))
    if (e.is_regular_file()) r.push_back(e.path());
  std::sort(r.begin(), r.end());
  return r;
}

// label -> the files it was found in (first one)
using TLabels = std::map<std::string, std::string>;

// Rows of a coefficient listing: lines after `start` (a text that opens a listing) that match
// `row`; group 1 is the label.
TLabels Collect(const std::vector<fs::path>& files, const std::string& start, const std::regex& row) {
  TLabels labels;
  for (const auto& f : files) {
    bool inListing = false;
    for (const std::string& line : ReadTextFileLines(f.string())) {
      if (line.find(start) != std::string::npos) inListing = true;
      if (!inListing) continue;
      std::smatch m;
      if (std::regex_match(line, m, row)) labels.emplace(m[1].str(), f.filename().string());
    }
  }
  return labels;
}

int LetterL(char c) {
  const std::string letters = "SPDFGHIJK";
  const auto p = letters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

void CheckLabels(const TLabels& labels, const std::function<int(const std::string&)>& parse,
                 const std::function<int(const std::string&)>& expectedL) {
  for (const auto& [label, file] : labels) {
    SCOPED_TRACE("label '" + label + "' of " + file);
    const int code = parse(label);
    EXPECT_NE(code, 0);
    EXPECT_EQ(GetLOfAO(code), expectedL(label));
    EXPECT_FALSE(IsContaminantAO(code));
  }
}

}  // namespace

TEST(FixtureLabels, Gamess) {
  const auto files = FilesIn("gamess");
  if (files.empty()) GTEST_SKIP() << "no fixtures";
  // GAMESS: "    1  C  1  S    0.993702", "   56  C  1XXXX   0.024135" (label in columns 12..15);
  // Firefly: "    3  C   1  X  -0.001177" (one column further right).  The label is the run of
  // letters after the atom number, before the first coefficient.
  TLabels labels;
  static const std::regex row(R"(^\s*\d+\s+[A-Za-z]{1,2}\s*\d+\s*([SXYZ]{1,5})((?:\s+-?\d+\.\d+)+)\s*$)");
  for (const auto& f : files) {
    bool inListing = false;
    for (const std::string& line : ReadTextFileLines(f.string())) {
      if (line.find("EIGENVECTORS") != std::string::npos || line.find("OVERLAP MATRIX") != std::string::npos)
        inListing = true;
      if (!inListing) continue;
      std::smatch m;
      if (std::regex_match(line, m, row)) labels.emplace(m[1].str(), f.filename().string());
    }
  }
  // s, p and the cartesian d, f and g functions all occur in these files
  EXPECT_EQ(labels.size(), 4u + 6 + 10 + 15);
  CheckLabels(labels, [](const std::string& s) { return GamessLabelToSymmetry(s); },
              [](const std::string& s) { return s == "S" ? 0 : static_cast<int>(s.size()); });
}

TEST(FixtureLabels, Gaussian) {
  const auto files = FilesIn("gaussian");
  if (files.empty()) GTEST_SKIP() << "no fixtures";
  // the label stands in columns 12..21: "   1 1   C  1S    0.627", "  27       13D 0   -0.0005"
  TLabels labels;
  for (const auto& f : files) {
    if (f.extension() == ".fchk") continue;
    bool inListing = false;
    static const std::regex head(R"(^\s*\d+(?:\s+\d+\s+[A-Z][a-z]?)?\s*$)");
    static const std::regex floats(R"(^(?:\s+-?\d+\.\d+)+\s*$)");
    for (const std::string& line : ReadTextFileLines(f.string())) {
      if (line.find("Molecular Orbital Coefficients") != std::string::npos) inListing = true;
      if (!inListing || line.size() < 22) continue;
      static const std::regex label(R"(^\s*\d+[A-Z].*$)");  // a shell counter, then the function
      if (std::regex_match(line.substr(0, 11), head) && std::regex_match(line.substr(21), floats) &&
          std::regex_match(line.substr(11, 10), label))
        labels.emplace(line.substr(11, 10), f.filename().string());
    }
  }
  EXPECT_GE(labels.size(), 10u);
  CheckLabels(labels, [](const std::string& s) { return GaussianLabelToSymmetry(s); },
              [](const std::string& s) {
                const std::string t = RemoveLeadingNumber(Trim(s));
                if (t.find_first_not_of("XYZ") == std::string::npos) return static_cast<int>(t.size());
                return LetterL(t[0]);
              });
}

TEST(FixtureLabels, QChem) {
  const auto files = FilesIn("qchem");
  if (files.empty()) GTEST_SKIP() << "no fixtures";
  const std::regex row(R"(^\s*\d+\s+[A-Z][a-z]?\s+([a-z]+(?: \d+)?)(?:\s+-?\d+\.\d+)+\s*$)");
  const TLabels labels = Collect(files, "MOLECULAR ORBITAL COEFFICIENTS", row);
  EXPECT_GE(labels.size(), 4u + 5 + 7 + 9);
  CheckLabels(labels, [](const std::string& s) { return QchemLabelToSymmetry(s); },
              [](const std::string& s) { return LetterL(s[0]); });
}

// NWChem prints "s", "px", ... (the Q-Chem spellings) and pure functions as "d -2" ... "d  2";
// the latter are no label of any parser: NWChem shells are read in the NWChem order, and each
// such label names a function of that order by its m.
TEST(FixtureLabels, NWChem) {
  const auto files = FilesIn("nwchem");
  if (files.empty()) GTEST_SKIP() << "no fixtures";
  TLabels plain, pure;
  const std::regex entry(R"((\d+)\s+-?\d+\.\d+\s+\d+\s+[A-Z][a-z]?\s+([spdfghi](?: -\d|  \d|[a-z]*)))");
  for (const auto& f : files) {
    for (const std::string& line : ReadTextFileLines(f.string())) {
      if (line.find("Atom+Function") != std::string::npos || line.find("Vector") != std::string::npos) continue;
      for (auto it = std::sregex_iterator(line.begin(), line.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::string label = (*it)[2];
        (label.find(' ') == std::string::npos ? plain : pure).emplace(label, f.filename().string());
      }
    }
  }
  EXPECT_GE(plain.size(), 4u);
  EXPECT_GE(pure.size(), 5u + 7 + 9);
  CheckLabels(plain, [](const std::string& s) { return QchemLabelToSymmetry(s); },
              [](const std::string& s) { return LetterL(s[0]); });
  for (const auto& [label, file] : pure) {
    SCOPED_TRACE("label '" + label + "' of " + file);
    const int L = LetterL(label[0]);
    const int m = std::stoi(Trim(label.substr(1)));
    const int code = GetPureSymmetry(L, m);
    EXPECT_NE(code, 0);
    EXPECT_EQ(GetLOfAO(code), L);
    const auto order = GetShellAOCodes(L, true, kOrderNWChem, true).value();
    EXPECT_NE(std::find(order.begin(), order.end(), code), order.end());
  }
}

TEST(FixtureLabels, MoldenShellLetters) {
  const auto files = FilesIn("molden");
  if (files.empty()) GTEST_SKIP() << "no fixtures";
  std::set<std::string> letters;
  const std::regex shell(R"(^\s*([a-zA-Z]{1,2})\s+\d+\s+\d+\.\d+\s*$)");
  for (const auto& f : files) {
    bool inGto = false;
    for (const std::string& line : ReadTextFileLines(f.string())) {
      if (!line.empty() && line[0] == '[') inGto = UpperCase(line).rfind("[GTO]", 0) == 0;
      std::smatch m;
      if (inGto && std::regex_match(line, m, shell)) letters.insert(m[1].str());
    }
  }
  EXPECT_GE(letters.size(), 5u);
  for (const auto& s : letters) {
    SCOPED_TRACE(s);
    if (UpperCase(s) == "SP") continue;  // an s and a p shell sharing exponents
    ASSERT_EQ(s.size(), 1u);
    const int L = LetterL(s[0]);
    ASSERT_GE(L, 0);
    EXPECT_EQ(StrToL(UpperCase(s)), L);
    EXPECT_EQ(LToStr(L), UpperCase(s));
    // the Molden orders have lists for the letters that occur
    EXPECT_FALSE(GetShellAOCodes(L, true, kOrderMolden, true).value().empty());
  }
}
