/*
 * Tests the element table. A TAtomsXmlDocument holds either the compiled-in table or a loaded XML
 * file. A TAtomsData built over that document answers lookups by atomic number, symbol or name,
 * and gives a default record when nothing matches. Other tests cover the text conversions for
 * stored radii and colours, and the fallback of TdmData to the built-in table, with a message,
 * when its file cannot be used. They also check that colour edits are written as hex and survive a
 * save and reload, and that the program-wide module can be swapped and restored.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "chem/elements.h"
#include "core/errors.h"

using namespace zt;

namespace {

// ZT_TEST_DATA_DIR comes from the build; the shipped elements file is reached by going two levels
// up from it.
const std::string kDataDir = ZT_TEST_DATA_DIR;
const std::string kInstalledXml = kDataDir + "/../../chem/data/elements.xml";

// Lets colour constants be written as 32-bit hex, top byte included, and compared as TColor
// values.
TColor Argb(uint32_t v) { return static_cast<TColor>(v); }

// Reads the whole file as bytes; a file that cannot be opened yields an empty string, because the
// failed stream copies nothing.
std::string ReadFile(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The ofstream is a temporary, so it is flushed and closed at the end of the statement and the
// file is complete before its path is returned.
std::string TempFile(const std::string& name, const std::string& content) {
  const std::string path = testing::TempDir() + "zt_elements_" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// Radii are parsed from text, so they are compared with EXPECT_DOUBLE_EQ's small tolerance; all
// other fields must match exactly.
void ExpectRecord(const TAtomData& d, int number, const std::string& symbol, const std::string& name, double vdw,
                  double cov, TColor color) {
  EXPECT_EQ(d.Number, number);
  EXPECT_EQ(d.Symbol, symbol);
  EXPECT_EQ(d.Name, name);
  EXPECT_DOUBLE_EQ(d.VDWRadius, vdw);
  EXPECT_DOUBLE_EQ(d.CovalentRadius, cov);
  EXPECT_EQ(d.Color, color);
}

// The record every failed lookup returns. The radii 2.0 and 1.0 are the same fallbacks the table
// passes to ElementRadiusFromText, and 15526893 is what ElementColorFromText gives for unreadable
// text.
void ExpectDefault(const TAtomData& d) { ExpectRecord(d, -1, "?", "?", 2.0, 1.0, 15526893); }

}  // namespace

// A default-constructed document is the built-in table: 112 elements, numbered 1 to 112.
TEST(ElementTable, BuiltInLookupsByNumber) {
  TAtomsXmlDocument doc;
  TAtomsData table(doc);
  EXPECT_EQ(table.Count(), 112);
  EXPECT_TRUE(doc.IsBuiltIn());

  ExpectRecord(table.GetAtomData(6), 6, "C", "carbon", 1.7, 0.77, Argb(0xFF848484));
  ExpectRecord(table.GetAtomData(1), 1, "H", "hydrogen", 1.2, 0.32, Argb(0xFFFFFFFF));
  // Stored with a trailing blank, still read as its number.
  for (int z : {4, 33, 42, 74, 78}) EXPECT_GT(table.GetAtomData(z).CovalentRadius, 0.85) << z;
  // Beryllium's stored text "0.9 " still parses to exactly 0.9.
  EXPECT_DOUBLE_EQ(table.GetAtomData(4).CovalentRadius, 0.9);
  EXPECT_DOUBLE_EQ(table.GetAtomData(78).CovalentRadius, 1.3);
  // Empty covalent radius: the default 1.0; thorium (90) between them has its own.
  for (int z : {86, 87, 88, 89, 91, 93, 100, 112}) EXPECT_DOUBLE_EQ(table.GetAtomData(z).CovalentRadius, 1.0) << z;
  // Thorium keeps its own value, which shows that the 1.0 values come from empty texts and not
  // from a cutoff by atomic number.
  EXPECT_DOUBLE_EQ(table.GetAtomData(90).CovalentRadius, 1.65);
  ExpectRecord(table.GetAtomData(86), 86, "Rn", "radon", 2.0, 1.0, Argb(0xFFFF0005));
  // Gold's colour is the decimal 65535 (yellow, top byte 0); aluminium and caesium are
  // stored in lower case.
  EXPECT_EQ(table.GetAtomData(79).Color, 65535);
  EXPECT_EQ(table.GetAtomData(13).Color, Argb(0xFFFC00FF));
  EXPECT_EQ(table.GetAtomData(55).Color, Argb(0xFF0000FF));
  ExpectRecord(table.GetAtomData(112), 112, "Cn", "copernicium", 2.0, 1.0, Argb(0xFFFF0005));

  // Zero, negative numbers and numbers past the end give the default record, not an exception.
  for (int z : {0, -1, 113, 1000}) ExpectDefault(table.GetAtomData(z));
}

// Symbols and names are matched ignoring case but otherwise exactly; there is no trimming, so "
// Fe" fails below.
TEST(ElementTable, LookupsBySymbolAndName) {
  TAtomsXmlDocument doc;
  TAtomsData table(doc);
  for (const char* s : {"fe", "FE", "Fe", "Iron", "IRON", "iron"}) EXPECT_EQ(table.GetAtomData(s).Number, 26) << s;
  // Manganese and magnesium each find themselves.
  EXPECT_EQ(table.GetAtomData("Mn").Number, 25);
  // The returned symbol keeps the table's spelling whatever case the query used.
  EXPECT_EQ(table.GetAtomData("mn").Symbol, "Mn");
  EXPECT_EQ(table.GetAtomData("manganese").Number, 25);
  EXPECT_EQ(table.GetAtomData("Mg").Number, 12);
  EXPECT_EQ(table.GetAtomData(25).Symbol, "Mn");
  // Symbol is compared before name, element by element in table order: "Sn" is tin's symbol,
  // "tin" its name; "Cd" is no name of an earlier element.
  EXPECT_EQ(table.GetAtomData("Sn").Number, 50);
  EXPECT_EQ(table.GetAtomData("tin").Number, 50);
  EXPECT_EQ(table.GetAtomData("Cd").Number, 48);

  // Neither "" nor "?" matches, so the default record's own "?" is never found back as an element.
  for (const char* s : {"X", "", " Fe", "Fe ", "Xx", "?"}) ExpectDefault(table.GetAtomData(s));
}

// Each symbol must be unique and every symbol and name must lead back to its own number. Lookup
// returns the first element whose symbol or name matches, so a duplicate would return the wrong
// element.
TEST(ElementTable, EverySymbolAndNameFindsItsOwnElement) {
  TAtomsXmlDocument doc;
  TAtomsData table(doc);
  std::set<std::string> symbols;
  for (const auto& e : BuiltInElementTexts()) {
    EXPECT_TRUE(symbols.insert(e.Symbol).second) << "repeated symbol " << e.Symbol;
    EXPECT_EQ(table.GetAtomData(e.Symbol).Number, e.Number) << e.Symbol;
    EXPECT_EQ(table.GetAtomData(e.Name).Number, e.Number) << e.Name;
  }
  EXPECT_EQ(BuiltInElementTexts().size(), 112u);
}

// ASSERT stops the test at once if the shipped file is absent, since every later comparison would
// be meaningless.
TEST(ElementTable, InstalledXmlEqualsTheCompiledInTable) {
  ASSERT_TRUE(std::filesystem::exists(kInstalledXml)) << kInstalledXml;
  // Byte for byte: the file is the built-in table written out.
  EXPECT_EQ(ReadFile(kInstalledXml), BuiltInElementTableXml());

  TAtomsXmlDocument fileDoc;
  // LoadFromFile reports success as a bool and leaves any reason in LoadMessage, which is empty
  // after a clean load.
  ASSERT_TRUE(fileDoc.LoadFromFile(kInstalledXml)) << fileDoc.LoadMessage();
  EXPECT_FALSE(fileDoc.IsBuiltIn());
  EXPECT_TRUE(fileDoc.LoadMessage().empty());
  TAtomsData fromFile(fileDoc);
  TAtomsXmlDocument builtInDoc;
  TAtomsData builtIn(builtInDoc);
  // ASSERT here guarantees that every number used in the loop exists in the table read from the
  // file.
  ASSERT_EQ(fromFile.Count(), 112);
  int expectedNumber = 1;
  for (const auto& e : BuiltInElementTexts()) {
    // The stored texts must run from 1 to 112 in order, with no gaps.
    EXPECT_EQ(e.Number, expectedNumber++);
    const TAtomData a = fromFile.GetAtomData(e.Number), b = builtIn.GetAtomData(e.Number);
    EXPECT_EQ(a.Number, e.Number);
    EXPECT_EQ(a.Symbol, b.Symbol);
    EXPECT_EQ(a.Name, b.Name);
    // Exact comparison of doubles is intended: both sides come from the same text through the same
    // conversion.
    EXPECT_EQ(a.VDWRadius, b.VDWRadius);
    EXPECT_EQ(a.CovalentRadius, b.CovalentRadius);
    EXPECT_EQ(a.Color, b.Color);
    // And the record is the conversion of the stored texts.
    EXPECT_EQ(a.Symbol, e.Symbol);
    EXPECT_EQ(a.Name, e.Name);
    // The fallbacks 2.0 and 1.0 are the default record's radii, so an empty stored radius converts
    // to the same value an unknown element has.
    EXPECT_EQ(a.VDWRadius, ElementRadiusFromText(e.VDWRadius, 2.0));
    EXPECT_EQ(a.CovalentRadius, ElementRadiusFromText(e.CvlRadius, 1.0));
    EXPECT_EQ(a.Color, ElementColorFromText(e.Color));
  }
}

// Accepted radius texts: a plain decimal with '.', with optional blanks around it and an optional
// '+'. Comma decimals, trailing letters, nan and inf all give the caller's fallback, here 7.0.
TEST(ElementTable, StoredTextConversions) {
  struct RadiusCase {
    const char* text;
    double expected;
  } radii[] = {{"1.7", 1.7}, {"0.9 ", 0.9}, {" 1.25", 1.25}, {"2", 2.0}, {"", 7.0}, {"  ", 7.0},
               {"abc", 7.0}, {"1,5", 7.0},  {"1.5x", 7.0},  {"nan", 7.0}, {"inf", 7.0}, {"+1.5", 1.5}};
  for (const auto& c : radii) EXPECT_DOUBLE_EQ(ElementRadiusFromText(c.text, 7.0), c.expected) << '"' << c.text << '"';

  // Colours are read either as '$' followed by hex digits or as a decimal. Nine hex digits
  // ("$1FFFFFFFF") are rejected, and so is "4294967295", even though it has the same bits as the
  // accepted "-1". Every rejected text gives 15526893.
  struct ColorCase {
    const char* text;
    TColor expected;
  } colors[] = {{"$FF848484", Argb(0xFF848484)},
                {"$fffc00ff", Argb(0xFFFC00FF)},
                {"65535", 65535},
                {"$000000FF", 255},
                {"$0", 0},
                {"-1", -1},
                {"", 15526893},
                {"$", 15526893},
                {"clRed", 15526893},
                {"$1FFFFFFFF", 15526893},
                {"$FFGG0000", 15526893},
                {"4294967295", 15526893}};
  for (const auto& c : colors) EXPECT_EQ(ElementColorFromText(c.text), c.expected) << '"' << c.text << '"';

  // Written form: '$' plus eight upper-case hex digits, zero padded, so 255 becomes "$000000FF".
  EXPECT_EQ(ElementColorToText(Argb(0xFF848484)), "$FF848484");
  EXPECT_EQ(ElementColorToText(255), "$000000FF");
  EXPECT_EQ(ElementColorToText(65535), "$0000FFFF");
  // The round trip must hold for negative values and for values with the top bit set.
  for (TColor c : {0, 255, 65535, -1, Argb(0x80000000), Argb(0xFFFC00FF), 15526893})
    EXPECT_EQ(ElementColorFromText(ElementColorToText(c)), c);
}

// The override file holds three elements and replaces the built-in table instead of merging with
// it, so iron (26) falls back to the default record.
TEST(ElementTable, FileOverridesTheBuiltInTable) {
  TdmData dm(kDataDir + "/chem/elements_override.xml");
  EXPECT_TRUE(dm.LoadMessage().empty()) << dm.LoadMessage();
  EXPECT_FALSE(dm.xmldocAtoms().IsBuiltIn());
  const TAtomsData& t = dm.AtomsData();
  EXPECT_EQ(t.Count(), 3);
  ExpectRecord(t.GetAtomData(6), 6, "C", "carbon", 1.75, 0.76, 255);
  // Unreadable radius and colour give the defaults of the record, not a failure.
  ExpectRecord(t.GetAtomData("h"), 1, "H", "hydrogen", 2.0, 0.31, 15526893);
  // Oxygen is found by its lower-case name.
  EXPECT_EQ(t.GetAtomData("oxygen").Color, 255);
  ExpectDefault(t.GetAtomData(26));
  ExpectDefault(t.GetAtomData("Fe"));
}

// Every kind of bad file must produce a message that names the path, says the built-in table is
// used and contains a case-specific fragment. The document must then still be built-in, with the
// full 112 elements.
TEST(ElementTable, MissingOrDamagedFileFallsBackToTheBuiltInTable) {
  struct Case {
    const char* name;
    std::string path;
    const char* reason;
  };
  const std::string head = "<?xml version=\"1.0\"?>\n";
  // A well-formed record with all seven attributes, so each case below breaks exactly one thing.
  const std::string goodAtom =
      "<Atom Number=\"6\" Name=\"carbon\" Symbol=\"C\" Weight=\"12\" VDWRadius=\"1\" CvlRadius=\"1\" Color=\"0\"/>";
  // TempFile runs while the array is being initialised, so every file exists before the loop opens
  // it.
  const Case cases[] = {
      {"missing", testing::TempDir() + "zt_no_such_elements.xml", "file not found"},
      {"truncated", kDataDir + "/chem/elements_truncated.xml", "at byte"},
      {"empty file", TempFile("empty.xml", ""), "document element"},
      {"wrong root", TempFile("root.xml", head + "<Elements>" + goodAtom + "</Elements>"), "not \"Atoms\""},
      {"no atoms", TempFile("none.xml", head + "<Atoms></Atoms>"), "no \"Atom\""},
      {"foreign child", TempFile("child.xml", head + "<Atoms>" + goodAtom + "<Bond/></Atoms>"), "\"Bond\""},
      {"missing attribute",
       TempFile("attr.xml", head + "<Atoms><Atom Number=\"1\" Name=\"h\" Symbol=\"H\" Weight=\"1\" VDWRadius=\"1\" "
                                   "Color=\"0\"/></Atoms>"),
       "no \"CvlRadius\""},
      {"bad number",
       TempFile("num.xml", head + "<Atoms><Atom Number=\"one\" Name=\"h\" Symbol=\"H\" Weight=\"1\" VDWRadius=\"1\" "
                                  "CvlRadius=\"1\" Color=\"0\"/></Atoms>"),
       "\"one\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TdmData dm(c.path);
    const std::string& msg = dm.LoadMessage();
    EXPECT_NE(msg.find(c.path), std::string::npos) << msg;
    EXPECT_NE(msg.find("built-in element table is used"), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.reason), std::string::npos) << msg;
    EXPECT_TRUE(dm.xmldocAtoms().IsBuiltIn());
    // The failed path is kept as the document's file name even though its content is the built-in
    // table.
    EXPECT_EQ(dm.xmldocAtoms().FileName(), c.path);
    EXPECT_EQ(dm.AtomsData().Count(), 112);
    EXPECT_EQ(dm.AtomsData().GetAtomData("Fe").Number, 26);
  }
}

// SetColor finds the element the same way GetAtomData does, ignoring case for both symbol and
// name. It ignores unknown elements and rewrites the Color attribute as '$' hex text.
TEST(ElementTable, SetColorWritesHexThatReadsBack) {
  TAtomsXmlDocument doc;
  TAtomsData table(doc);
  // A pure red, which the historic writer stored as a colour name that no reader understood.
  table.SetColor("c", 0x000000FF);
  table.SetColor("Iron", Argb(0xFF102030));
  table.SetColor("Xx", 0x123456);  // no such element: nothing happens
  EXPECT_EQ(table.GetAtomData(6).Color, 255);
  EXPECT_EQ(table.GetAtomData(26).Color, Argb(0xFF102030));
  // Matching the whole run of carbon's attributes shows that only Color changed. The other
  // attributes stay as their stored text, including a Weight that is not a plain number.
  EXPECT_NE(doc.ToXml().find("Symbol=\"C\" Weight=\"12.0107(8)\" VDWRadius=\"1.7\" CvlRadius=\"0.77\" Color=\"$000000FF\""),
            std::string::npos);

  // Without a file name there is nowhere to write.
  EXPECT_THROW(table.SaveSettingsToXmlFile(), EInOutError);

  const std::string path = testing::TempDir() + "zt_elements_saved.xml";
  // The built-in document gets somewhere to write, so the save that threw above now succeeds.
  doc.SetFileName(path);
  table.SaveSettingsToXmlFile();
  TAtomsXmlDocument again;
  ASSERT_TRUE(again.LoadFromFile(path)) << again.LoadMessage();
  TAtomsData reread(again);
  EXPECT_EQ(reread.Count(), 112);
  EXPECT_EQ(reread.GetAtomData("C").Color, 255);
  EXPECT_EQ(reread.GetAtomData(26).Color, Argb(0xFF102030));
  // Everything else is untouched, stored faults included.
  EXPECT_DOUBLE_EQ(reread.GetAtomData(4).CovalentRadius, 0.9);
  EXPECT_EQ(reread.GetAtomData(79).Color, 65535);
  // The stored text "0.9 " is written back exactly as stored, not re-formatted from the parsed
  // value.
  EXPECT_NE(ReadFile(path).find("CvlRadius=\"0.9 \""), std::string::npos);

  // SaveToFile signals a directory that does not exist by throwing EInOutError, not by returning a
  // status.
  EXPECT_THROW(doc.SaveToFile(testing::TempDir() + "no/such/dir/elements.xml"), EInOutError);
}

// GetAtomDataOfAtom uses the charge when it is positive. A charge of 0 or -1 means unknown, and
// the symbol is used instead; a charge of 26 wins even over the symbol "X".
TEST(ElementTable, ProgramWideModuleAndAtomLookup) {
  // Before start-up installs a module the built-in table answers.
  EXPECT_EQ(GetAtomsData().Count(), 112);
  EXPECT_EQ(GetAtomDataOfAtom(26, "X").Symbol, "Fe");     // by charge when it is known
  EXPECT_EQ(GetAtomDataOfAtom(0, "Fe").Number, 26);       // else by symbol
  EXPECT_EQ(GetAtomDataOfAtom(-1, "Mn").Number, 25);
  EXPECT_EQ(GetAtomDataOfAtom(-1, "X").Number, -1);

  // InstallDmData takes ownership, and the three-element override table becomes the program-wide
  // one. Failed EXPECTs do not abort the test, so the restore with nullptr below always runs and
  // later tests see the built-in table again.
  InstallDmData(std::make_unique<TdmData>(kDataDir + "/chem/elements_override.xml"));
  EXPECT_EQ(GetAtomsData().Count(), 3);
  EXPECT_EQ(GetAtomDataOfAtom(6, "").Color, 255);
  InstallDmData(nullptr);  // back to the built-in table on next use
  EXPECT_EQ(GetAtomsData().Count(), 112);
  EXPECT_EQ(GetAtomDataOfAtom(6, "").Color, Argb(0xFF848484));
}
