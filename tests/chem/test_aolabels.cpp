// Label parsers of the source programs, checked against an independent copy of the printed label
// tables (tests/data/chem/ao_labels_table.txt) and the normalisation rules.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "chem/aocodes.h"
#include "chem/aolabels.h"
#include "core/linereader.h"

using namespace zt;

namespace {

// section -> (label -> code)
std::map<std::string, std::map<std::string, int>> ReadLabelTables() {
  std::map<std::string, std::map<std::string, int>> tables;
  std::string section;
  // a run of quoted labels joined by ", " or " and ", directly followed by a number
  const std::regex run(R"re(((?:"[^"]*"(?:, | and ))*"[^"]*") (\d+))re");
  const std::regex quoted(R"re("([^"]*)")re");
  for (const std::string& line : ReadTextFileLines(std::string(ZT_TEST_DATA_DIR) + "/chem/ao_labels_table.txt")) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    for (auto it = std::sregex_iterator(line.begin(), line.end(), run); it != std::sregex_iterator(); ++it) {
      const std::string labels = (*it)[1];
      const int code = std::stoi((*it)[2]);
      for (auto q = std::sregex_iterator(labels.begin(), labels.end(), quoted); q != std::sregex_iterator(); ++q)
        tables[section][(*q)[1]] = code;
    }
  }
  return tables;
}

}  // namespace

TEST(AOLabels, TablesMatchPrintedTables) {
  const auto tables = ReadLabelTables();
  ASSERT_EQ(tables.size(), 4u) << "fixture missing or damaged";
  const std::map<std::string, std::function<int(std::string_view)>> parsers = {
      {"gaussian", GaussianLabelToSymmetry},
      {"qchem", QchemLabelToSymmetry},
      {"gamess", GamessLabelToSymmetry},
      {"spartan", SpartanLabelToSymmetry},
  };
  // sizes of the printed tables (the Gaussian one prints 9 of its 130 labels of L 5..8)
  const std::map<std::string, size_t> sizes = {{"gaussian", 56 + 9}, {"qchem", 56}, {"gamess", 35}, {"spartan", 58}};
  for (const auto& [section, table] : tables) {
    SCOPED_TRACE(section);
    EXPECT_EQ(table.size(), sizes.at(section));
    for (const auto& [label, code] : table) {
      EXPECT_EQ(parsers.at(section)(label), code) << '"' << label << '"';
      // blanks and control characters around a label do not matter
      EXPECT_EQ(parsers.at(section)("\t " + label + " \r\n"), code) << '"' << label << '"';
    }
  }
  // Every label of the generic parser comes from the Gaussian table or, failing that, GAMESS.
  for (const auto& [label, code] : tables.at("gaussian")) EXPECT_EQ(LabelToSymmetry(label), code) << label;
  for (const auto& [label, code] : tables.at("gamess")) {
    const int g = tables.at("gaussian").count(label) ? tables.at("gaussian").at(label) : 0;
    EXPECT_EQ(LabelToSymmetry(label), g != 0 ? g : code) << label;
  }
}

TEST(AOLabels, GaussianCartesianLabelsOfL5To8FollowTheRule) {
  int n = 0;
  for (int L = 5; L <= 8; ++L)
    for (int lx = 0; lx <= L; ++lx)
      for (int ly = 0; ly <= L - lx; ++ly, ++n) {
        const int lz = L - lx - ly;
        const std::string label = std::string(lx, 'X') + std::string(ly, 'Y') + std::string(lz, 'Z');
        const int code = GaussianLabelToSymmetry(label);
        int a, b, c;
        GetCartPowers(a, b, c, code);
        EXPECT_EQ(a, lx) << label;
        EXPECT_EQ(b, ly) << label;
        EXPECT_EQ(c, lz) << label;
        // the order of the letters matters
        if (lx > 0 && lz > 0) {
          EXPECT_EQ(GaussianLabelToSymmetry(std::string(lz, 'Z') + std::string(lx, 'X')), 0);
        }
      }
  EXPECT_EQ(n, 130);
  EXPECT_EQ(GaussianLabelToSymmetry("ZZZZZ"), 100);
  EXPECT_EQ(GaussianLabelToSymmetry("XXXXXXXX"), 344);
  EXPECT_EQ(GaussianLabelToSymmetry("XXXXXXXXX"), 0);  // L 9
}

TEST(AOLabels, NormalisationOfEachProgram) {
  struct Case {
    const char* label;
    int gaussian, qchem, gamess, spartan, generic;
  };
  const Case cases[] = {
      {" 3D+1 ", 6, 0, 0, 0, 6},
      {"10XX", 10, 0, 0, 0, 10},
      {"D0", 0, 0, 0, 0, 0},
      {"3D 0", 5, 0, 0, 0, 5},
      {"GXYZZ", 0, 44, 0, 44, 0},
      {"gxyzz", 0, 44, 0, 0, 0},
      {"2px", 0, 0, 0, 0, 0},  // Gaussian and Spartan keep case: "px" is no label of theirs
      {"2PX", 2, 0, 0, 2, 2},
      {"px", 0, 2, 0, 0, 0},
      {"PX", 2, 2, 0, 2, 2},
      {"XYY", 18, 0, 0, 0, 18},
      {"YYX", 0, 0, 18, 0, 18},
      {"x", 0, 0, 0, 0, 0},
      {"X", 0, 0, 2, 0, 2},
      {"2X", 0, 0, 0, 0, 2},
      {"PX'", 0, 0, 0, 2, 0},
      {"S'", 0, 0, 0, 1, 0},
      {"S1", 0, 0, 0, 1, 0},
      {"D 0", 5, 0, 0, 0, 5},
      {"D  0", 0, 0, 0, 0, 0},  // inner blanks count
      {"d 3", 0, 5, 0, 0, 0},
      {"D 3", 0, 5, 0, 0, 0},
      {"DS        ", 0, 0, 0, 0, 0},
      {"FPX", 0, 0, 0, 0, 0},
      {"FPY", 0, 0, 0, 0, 0},
      {"FPZ", 0, 0, 0, 0, 0},
      {"DZ**2", 0, 0, 0, 5, 0},
      {"4DZ**2", 0, 0, 0, 5, 0},
      {"", 0, 0, 0, 0, 0},
      {"   ", 0, 0, 0, 0, 0},
      {"'", 0, 0, 0, 0, 0},
      {"\x01S\x02", 1, 1, 1, 1, 1},  // control characters are trimmed like blanks
      {"S", 1, 1, 1, 1, 1},
      {"s", 0, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("label '") + c.label + "'");
    EXPECT_EQ(GaussianLabelToSymmetry(c.label), c.gaussian);
    EXPECT_EQ(QchemLabelToSymmetry(c.label), c.qchem);
    EXPECT_EQ(GamessLabelToSymmetry(c.label), c.gamess);
    EXPECT_EQ(SpartanLabelToSymmetry(c.label), c.spartan);
    EXPECT_EQ(LabelToSymmetry(c.label), c.generic);
  }
}
