/*
 * Provides the chemical element table. A built-in list of element texts is turned into XML with an
 * internal DTD, parsed with pugixml and kept in TAtomsXmlDocument, which can instead load a user
 * file after checking every Atom record. TAtomsData reads records from that document on each call
 * by linear scan, by number or by case-insensitive symbol or name, and can rewrite an element's
 * colour in memory. A lazily created global TdmData owns the document and its TAtomsData, reached
 * through dmData and GetAtomsData. Helpers parse radius and colour texts and map an atom's charge
 * and symbol to an element number, allowing for core electrons replaced by a potential.
 */
#include "chem/elements.h"

#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/errors.h"
#include "core/textutil.h"

namespace zt {

namespace {

// The stored texts of the built-in table.  Five covalent radii carry a trailing blank and the
// heavy elements without a measured covalent radius have an empty one (read as 1.0); aluminium
// and caesium keep their lower-case colours and gold its decimal one.  Manganese carries "Mn":
// an older copy of this table had "Mg" there, which hid manganese from every symbol lookup.
const std::vector<TElementTexts> kElements = {
    {1, "H", "hydrogen", "1.00794(7)", "1.2", "0.32", "$FFFFFFFF"},
    {2, "He", "helium", "4.002602(2)", "1.4", "0.93", "$FF003BFF"},
    {3, "Li", "lithium", "6.941(2)", "1.82", "1.23", "$FF0077FF"},
    {4, "Be", "beryllium", "9.012182(3)", "2", "0.9 ", "$FF00FF00"},
    {5, "B", "boron", "10.811(7)", "2", "0.82", "$FF00B3FF"},
    {6, "C", "carbon", "12.0107(8)", "1.7", "0.77", "$FF848484"},
    {7, "N", "nitrogen", "14.0067(2)", "1.55", "0.75", "$FFC88C8C"},
    {8, "O", "oxygen", "15.9994(3)", "1.52", "0.73", "$FF2323E6"},
    {9, "F", "fluorine", "18.9984032(5)", "1.47", "0.72", "$FFA0FFFF"},
    {10, "Ne", "neon", "20.1797(6)", "1.54", "0.71", "$FF003BFF"},
    {11, "Na", "sodium", "22.98976928(2)", "2.27", "1.54", "$FF00FFFC"},
    {12, "Mg", "magnesium", "24.3050(6)", "1.73", "1.36", "$FFFF0047"},
    {13, "Al", "aluminium", "26.9815386(8)", "2", "1.18", "$fffc00ff"},
    {14, "Si", "silicon", "28.0855(3)", "2.1", "1.11", "$FF7D7D7D"},
    {15, "P", "phosphorus", "30.973762(2)", "1.8", "1.06", "$FF00B3FF"},
    {16, "S", "sulfur", "32.065(5)", "1.8", "1.02", "$FF00FFFF"},
    {17, "Cl", "chlorine", "35.453(2)", "1.75", "0.99", "$FF00FF7F"},
    {18, "Ar", "argon", "39.948(1)", "1.88", "0.98", "$FF003BFF"},
    {19, "K", "potassium", "39.0983(1)", "2.75", "2.03", "$FF0000FF"},
    {20, "Ca", "calcium", "40.078(4)", "2", "1.74", "$FF0000FF"},
    {21, "Sc", "scandium", "44.955912(6)", "2", "1.44", "$FF00FF00"},
    {22, "Ti", "titanium", "47.867(1)", "2", "1.32", "$FF00FF00"},
    {23, "V", "vanadium", "50.9415(1)", "2", "1.22", "$FF00FF00"},
    {24, "Cr", "chromium", "51.9961(6)", "2", "1.18", "$FF00FF00"},
    {25, "Mn", "manganese", "54.938045(5)", "2", "1.17", "$FF00FF00"},
    {26, "Fe", "iron", "55.845(2)", "2", "1.17", "$FF00FF00"},
    {27, "Co", "cobalt", "58.933195(5)", "2", "1.16", "$FF00FF00"},
    {28, "Ni", "nickel", "58.6934(4)", "1.63", "1.15", "$FF00FF00"},
    {29, "Cu", "copper", "63.546(3)", "1.4", "1.17", "$FF00FF00"},
    {30, "Zn", "zinc", "65.38(2)", "1.39", "1.25", "$FF00FF00"},
    {31, "Ga", "gallium", "69.723(1)", "1.87", "1.26", "$FF003BFF"},
    {32, "Ge", "germanium", "72.64(1)", "2", "1.22", "$FF969696"},
    {33, "As", "arsenic", "74.92160(2)", "1.85", "1.2 ", "$FF003BFF"},
    {34, "Se", "selenium", "78.96(3)", "1.9", "1.16", "$FF003BFF"},
    {35, "Br", "bromine", "79.904(1)", "1.85", "1.14", "$FF2323C8"},
    {36, "Kr", "krypton", "83.798(2)", "2.02", "1.12", "$FF003BFF"},
    {37, "Rb", "rubidium", "85.4678(3)", "2", "2.16", "$FF0000FF"},
    {38, "Sr", "strontium", "87.62(1)", "2", "1.91", "$FF0000FF"},
    {39, "Y", "yttrium", "88.90585(2)", "2", "1.62", "$FF00FF00"},
    {40, "Zr", "zirconium", "91.224(2)", "2", "1.45", "$FF00FF00"},
    {41, "Nb", "niobium", "92.90638(2)", "2", "1.34", "$FF00FF00"},
    {42, "Mo", "molybdenum", "95.96(2)", "2", "1.3 ", "$FF00FF00"},
    {43, "Tc", "technetium", "98", "2", "1.27", "$FF00FF00"},
    {44, "Ru", "ruthenium", "101.07(2)", "2", "1.25", "$FF00FF00"},
    {45, "Rh", "rhodium", "102.90550(2)", "2", "1.25", "$FF00FF00"},
    {46, "Pd", "palladium", "106.42(1)", "1.63", "1.28", "$FF00FF00"},
    {47, "Ag", "silver", "107.8682(2)", "1.72", "1.34", "$FF848484"},
    {48, "Cd", "cadmium", "112.411(8)", "1.58", "1.48", "$FF00FF00"},
    {49, "In", "indium", "114.818(3)", "1.93", "1.44", "$FF0095FF"},
    {50, "Sn", "tin", "118.710(7)", "2.17", "1.41", "$FFAFAFAF"},
    {51, "Sb", "antimony", "121.760(1)", "2", "1.41", "$FF0095FF"},
    {52, "Te", "tellurium", "127.60(3)", "2.06", "1.36", "$FF0095FF"},
    {53, "I", "iodine", "126.90447(3)", "1.98", "1.33", "$FFE22B8A"},
    {54, "Xe", "xenon", "131.293(6)", "2.16", "1.31", "$FF0095FF"},
    {55, "Cs", "caesium", "132.9054519(2)", "2", "2.35", "$ff0000ff"},
    {56, "Ba", "barium", "137.327(7)", "2", "1.98", "$FF0000FF"},
    {57, "La", "lanthanum", "138.90547(7)", "2", "1.69", "$FF00FF00"},
    {58, "Ce", "cerium", "140.116(1)", "2", "1.65", "$FFFF00B3"},
    {59, "Pr", "praseodymium", "140.90765(2)", "2", "1.65", "$FFFF00B3"},
    {60, "Nd", "neodymium", "144.242(3)", "2", "1.64", "$FFFF00B3"},
    {61, "Pm", "promethium", "145", "2", "1.63", "$FFFF00B3"},
    {62, "Sm", "samarium", "150.36(2)", "2", "1.62", "$FFFF00B3"},
    {63, "Eu", "europium", "151.964(1)", "2", "1.85", "$FFFF00B3"},
    {64, "Gd", "gadolinium", "157.25(3)", "2", "1.61", "$FFFF00B3"},
    {65, "Tb", "terbium", "158.92535(2)", "2", "1.59", "$FFFF00B3"},
    {66, "Dy", "dysprosium", "162.500(1)", "2", "1.59", "$FFFF00B3"},
    {67, "Ho", "holmium", "164.93032(2)", "2", "1.58", "$FFFF00B3"},
    {68, "Er", "erbium", "167.259(3)", "2", "1.57", "$FFFF00B3"},
    {69, "Tm", "thulium", "168.93421(2)", "2", "1.56", "$FFFF00B3"},
    {70, "Yb", "ytterbium", "173.054(5)", "2", "1.74", "$FFFF00B3"},
    {71, "Lu", "lutetium", "174.9668(1)", "2", "1.56", "$FFFF00B3"},
    {72, "Hf", "hafnium", "178.49(2)", "2", "1.44", "$FF00FF00"},
    {73, "Ta", "tantalum", "180.94788(2)", "2", "1.34", "$FF00FF00"},
    {74, "W", "tungsten", "183.84(1)", "2", "1.3 ", "$FF00FF00"},
    {75, "Re", "rhenium", "186.207(1)", "2", "1.28", "$FF00FF00"},
    {76, "Os", "osmium", "190.23(3)", "2", "1.26", "$FF00FF00"},
    {77, "Ir", "iridium", "192.217(3)", "2", "1.27", "$FF00FF00"},
    {78, "Pt", "platinum", "195.084(9)", "1.72", "1.3 ", "$FF00FF00"},
    {79, "Au", "gold", "196.966569(4)", "1.66", "1.34", "65535"},
    {80, "Hg", "mercury", "200.59(2)", "1.55", "1.49", "$FF00FF00"},
    {81, "Tl", "thallium", "204.3833(2)", "1.96", "1.48", "$FFFF0005"},
    {82, "Pb", "lead", "207.2(1)", "2.02", "1.47", "$FFFF0005"},
    {83, "Bi", "bismuth", "208.98040(1)", "2", "1.46", "$FFFF0005"},
    {84, "Po", "polonium", "209", "2", "1.46", "$FFFF0005"},
    {85, "At", "astatine", "210", "2", "1.45", "$FF54C4FF"},
    {86, "Rn", "radon", "222", "2", "", "$FFFF0005"},
    {87, "Fr", "francium", "223", "2", "", "$FFFF0005"},
    {88, "Ra", "radium", "226", "2", "", "$FFFF0005"},
    {89, "Ac", "actinium", "227", "2", "", "$FFFF0005"},
    {90, "Th", "thorium", "232.03806(2)", "2", "1.65", "$FFFF0005"},
    {91, "Pa", "protactinium", "231.03588(2)", "2", "", "$FFFF0005"},
    {92, "U", "uranium", "238.02891(3)", "1.86", "1.42", "$FFFF0005"},
    {93, "Np", "neptunium", "237", "2", "", "$FFFF0005"},
    {94, "Pu", "plutonium", "244", "2", "", "$FFFF0005"},
    {95, "Am", "americium", "243", "2", "", "$FFFF0005"},
    {96, "Cm", "curium", "247", "2", "", "$FFFF0005"},
    {97, "Bk", "berkelium", "247", "2", "", "$FFFF0005"},
    {98, "Cf", "californium", "251", "2", "", "$FFFF0005"},
    {99, "Es", "einsteinium", "252", "2", "", "$FFFF0005"},
    {100, "Fm", "fermium", "257", "2", "", "$FFFF0005"},
    {101, "Md", "mendelevium", "258", "2", "", "$FFFF0005"},
    {102, "No", "nobelium", "259", "2", "", "$FFFF0005"},
    {103, "Lr", "lawrencium", "262", "2", "", "$FFFF0005"},
    {104, "Rf", "rutherfordium", "267", "2", "", "$FFFF0005"},
    {105, "Db", "dubnium", "268", "2", "", "$FFFF0005"},
    {106, "Sg", "seaborgium", "271", "2", "", "$FFFF0005"},
    {107, "Bh", "bohrium", "272", "2", "", "$FFFF0005"},
    {108, "Hs", "hassium", "270", "2", "", "$FFFF0005"},
    {109, "Mt", "meitnerium", "276", "2", "", "$FFFF0005"},
    {110, "Ds", "darmstadtium", "281", "2", "", "$FFFF0005"},
    {111, "Rg", "roentgenium", "280", "2", "", "$FFFF0005"},
    {112, "Cn", "copernicium", "285", "2", "", "$FFFF0005"},
};

// These are the seven attributes every Atom element must carry; LoadFromFile rejects a file in
// which any one is missing.
const char* const kAttributes[] = {"Number", "Name", "Symbol", "Weight", "VDWRadius", "CvlRadius", "Color"};

// Escapes the four characters that would break a double-quoted attribute value; the apostrophe
// needs no escape inside double quotes and is left as is.
std::string XmlEscape(std::string_view s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  }
  return r;
}

// ASCII-only upper-casing that does not depend on the C locale, so look-ups ignore case only for
// the letters a to z.
std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// Declarations and the DOCTYPE are kept as nodes, so a saved document keeps its header and DTD;
// document_element still skips them to reach Atoms.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype;

// Radii fall back to 2.0 (van der Waals) and 1.0 (covalent) when the text is empty or not a
// number. Example: the empty covalent radius of radon gives 1.0, and "0.9 " gives 0.9 after
// trimming.
TAtomData ReadRecord(const pugi::xml_node& atom) {
  TAtomData d;
  d.Number = StrToInt(atom.attribute("Number").value());
  d.Name = atom.attribute("Name").value();
  d.Symbol = atom.attribute("Symbol").value();
  d.VDWRadius = ElementRadiusFromText(atom.attribute("VDWRadius").value(), 2.0);
  d.CovalentRadius = ElementRadiusFromText(atom.attribute("CvlRadius").value(), 1.0);
  d.Color = ElementColorFromText(atom.attribute("Color").value());
  return d;
}

// The node of the first element whose symbol or name matches (symbol first); empty when none.
pugi::xml_node FindBySymbol(const pugi::xml_document& doc, std::string_view text) {
  // The key is not trimmed here; ElementNumberOfAtom trims before calling. Within each Atom the
  // symbol is tried before the name, so "fe" and "IRON" both find iron, and the first matching
  // Atom in document order wins.
  const std::string key = UpperAscii(text);
  for (pugi::xml_node atom : doc.document_element().children()) {
    if (atom.type() != pugi::node_element) continue;
    if (UpperAscii(atom.attribute("Symbol").value()) == key) return atom;
    if (UpperAscii(atom.attribute("Name").value()) == key) return atom;
  }
  return {};
}

}  // namespace

// Keeps the pugixml document out of the header; TAtomsData reaches it through impl().
struct TAtomsXmlDocument::Impl {
  pugi::xml_document doc;
};

TAtomData DefaultAtomData() { return TAtomData{}; }

const std::vector<TElementTexts>& BuiltInElementTexts() { return kElements; }

// Builds the XML text from kElements with a DTD that marks all seven attributes as required. Each
// value is escaped but otherwise goes out as stored, trailing blanks and colour forms included.
std::string BuiltInElementTableXml() {
  std::string x =
      "<?xml version=\"1.0\" standalone=\"no\"?>\n"
      "<!DOCTYPE Atoms [\n"
      "<!ELEMENT Atoms (Atom*)>\n"
      "<!ELEMENT Atom EMPTY>\n"
      "<!ATTLIST Atom\n"
      "  Number CDATA #REQUIRED\n"
      "  Name CDATA #REQUIRED\n"
      "  Symbol CDATA #REQUIRED\n"
      "  Weight CDATA #REQUIRED\n"
      "  VDWRadius CDATA #REQUIRED\n"
      "  CvlRadius CDATA #REQUIRED\n"
      "  Color CDATA #REQUIRED>\n"
      "]>\n"
      "<Atoms>\n";
  // One self-closing Atom per entry, in kElements order, which is the order every later scan of
  // the built-in document follows.
  for (const auto& e : kElements) {
    x += "  <Atom Number=\"" + std::to_string(e.Number) + "\" Name=\"" + XmlEscape(e.Name) + "\" Symbol=\"" +
         XmlEscape(e.Symbol) + "\" Weight=\"" + XmlEscape(e.Weight) + "\" VDWRadius=\"" + XmlEscape(e.VDWRadius) +
         "\" CvlRadius=\"" + XmlEscape(e.CvlRadius) + "\" Color=\"" + XmlEscape(e.Color) + "\"/>\n";
  }
  x += "</Atoms>\n";
  return x;
}

// std::from_chars accepts no leading '+', so one '+' is stripped by hand. An empty text, a second
// '+', trailing characters, or a NaN or infinite value all give def. Examples: " +1.55 " gives
// 1.55, while "", "2x" and "++2" give def.
double ElementRadiusFromText(std::string_view text, double def) {
  std::string t = Trim(text);
  std::string_view b = t;
  if (!b.empty() && b[0] == '+') b.remove_prefix(1);
  if (b.empty() || b[0] == '+') return def;
  double v = 0;
  auto r = std::from_chars(b.data(), b.data() + b.size(), v);
  if (r.ec != std::errc() || r.ptr != b.data() + b.size() || !std::isfinite(v)) return def;
  return v;
}

// A leading '$' means hexadecimal of at most 32 bits ("$FF00FF00", "$fffc00ff"); anything else is
// read as a decimal integer ("65535"). Empty text, a bare '$', a non-hex character or a value
// above 0xFFFFFFFF gives the default colour. The bound is checked after each digit, so a long text
// fails long before v could overflow 64 bits.
TColor ElementColorFromText(std::string_view text) {
  constexpr TColor kDefault = 15526893;
  std::string t = Trim(text);
  if (t.empty()) return kDefault;
  if (t[0] == '$') {
    std::string_view h = std::string_view(t).substr(1);
    if (h.empty()) return kDefault;
    uint64_t v = 0;
    for (char c : h) {
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return kDefault;
      v = v * 16 + static_cast<uint64_t>(d);
      if (v > 0xFFFFFFFFull) return kDefault;
    }
    return static_cast<TColor>(static_cast<uint32_t>(v));
  }
  int v = 0;
  if (!TryStrToInt(t, v)) return kDefault;
  return v;
}

// Always writes '$' and eight upper-case hex digits, most significant first. Example: 65535
// becomes "$0000FFFF", and "$fffc00ff" once read becomes "$FFFC00FF"; ElementColorFromText reads
// this form back as hexadecimal.
std::string ElementColorToText(TColor color) {
  static const char kHex[] = "0123456789ABCDEF";
  const auto u = static_cast<uint32_t>(color);
  std::string s = "$";
  for (int shift = 28; shift >= 0; shift -= 4) s += kHex[(u >> shift) & 0xF];
  return s;
}

// ---- TAtomsXmlDocument ------------------------------------------------------------------------

TAtomsXmlDocument::TAtomsXmlDocument() : impl_(std::make_unique<Impl>()) { LoadBuiltIn(); }

TAtomsXmlDocument::~TAtomsXmlDocument() = default;

// Replaces whatever document was loaded, which also makes it the fallback of LoadFromFile;
// builtIn_ records which source is in use.
void TAtomsXmlDocument::LoadBuiltIn() {
  const std::string xml = BuiltInElementTableXml();
  impl_->doc.reset();
  auto res = impl_->doc.load_buffer(xml.data(), xml.size(), kParseOptions);
  if (!res) throw Exception("The built-in element table cannot be parsed");  // never: the text is ours
  builtIn_ = true;
}

// The file is parsed and checked in a local document and copied in only when every check passes,
// so a bad file never leaves a half-read table. Any failure sets message_ and reloads the built-in
// table, even when another file was loaded before. fileName_ keeps the requested name in both
// cases, so a later SaveToFile without a name writes there.
bool TAtomsXmlDocument::LoadFromFile(const std::string& fileName) {
  fileName_ = fileName;
  message_.clear();
  auto fail = [&](const std::string& why) {
    message_ = "Element table \"" + fileName + "\" cannot be used (" + why + "); the built-in element table is used";
    LoadBuiltIn();
    return false;
  };
  pugi::xml_document doc;
  auto res = doc.load_file(fileName.c_str(), kParseOptions);
  if (res.status == pugi::status_file_not_found) return fail("file not found");
  if (res.status == pugi::status_io_error || res.status == pugi::status_out_of_memory)
    return fail("file cannot be read");
  if (!res) return fail(std::string(res.description()) + " at byte " + std::to_string(res.offset));
  pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "Atoms") return fail("root element is not \"Atoms\"");
  // k counts element children only, so comments and whitespace are skipped, and the positions in
  // messages count elements from 1.
  int k = 0;
  for (pugi::xml_node atom : root.children()) {
    if (atom.type() != pugi::node_element) continue;
    ++k;
    if (std::string_view(atom.name()) != "Atom")
      return fail("element " + std::to_string(k) + " is \"" + atom.name() + "\", not \"Atom\"");
    for (const char* a : kAttributes)
      if (!atom.attribute(a)) return fail("element " + std::to_string(k) + " has no \"" + a + "\"");
    // Only Number is checked as an integer, because GetAtomData converts it with StrToInt on every
    // look-up; bad radius or colour texts fall back to defaults when read.
    int n = 0;
    if (!TryStrToInt(atom.attribute("Number").value(), n))
      return fail("element " + std::to_string(k) + " has the Number \"" + atom.attribute("Number").value() + "\"");
  }
  if (k == 0) return fail("no \"Atom\" element");
  // pugixml's reset with a prototype copies the checked tree into the kept document.
  impl_->doc.reset(doc);
  builtIn_ = false;
  return true;
}

// An empty fileName means the name from the last LoadFromFile, and with neither name set this
// raises EInOutError. The tree is written in UTF-8 and indented by two spaces, declaration and DTD
// included.
void TAtomsXmlDocument::SaveToFile(const std::string& fileName) const {
  const std::string& name = fileName.empty() ? fileName_ : fileName;
  if (name.empty()) throw EInOutError("The element table has no file name to be written to");
  if (!impl_->doc.save_file(name.c_str(), "  ", pugi::format_default, pugi::encoding_utf8))
    throw EInOutError("Cannot write the element table to \"" + name + "\"");
}

// Gives the same text as SaveToFile, collected in memory by a pugi::xml_writer that appends each
// chunk.
std::string TAtomsXmlDocument::ToXml() const {
  struct Writer : pugi::xml_writer {
    std::string s;
    void write(const void* data, size_t size) override { s.append(static_cast<const char*>(data), size); }
  } w;
  impl_->doc.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
  return w.s;
}

// ---- TAtomsData -------------------------------------------------------------------------------

int TAtomsData::Count() const {
  // Counts the element children of the root on every call; no count is cached.
  int k = 0;
  for (pugi::xml_node n : FXMLDocument->impl().doc.document_element().children())
    if (n.type() == pugi::node_element) ++k;
  return k;
}

// Linear scan comparing the Number attribute, in which the first record with that number wins; an
// unknown number gives DefaultAtomData, a default-constructed TAtomData.
TAtomData TAtomsData::GetAtomData(int number) const {
  for (pugi::xml_node atom : FXMLDocument->impl().doc.document_element().children()) {
    if (atom.type() != pugi::node_element) continue;
    if (StrToInt(atom.attribute("Number").value()) == number) return ReadRecord(atom);
  }
  return DefaultAtomData();
}

TAtomData TAtomsData::GetAtomData(std::string_view symbolOrName) const {
  pugi::xml_node atom = FindBySymbol(FXMLDocument->impl().doc, symbolOrName);
  return atom ? ReadRecord(atom) : DefaultAtomData();
}

// Changes only the in-memory document; nothing reaches a file until SaveToFile. An unknown symbol
// or name is ignored, and the colour is stored in the '$' form of ElementColorToText.
void TAtomsData::SetColor(std::string_view symbolOrName, TColor color) {
  pugi::xml_node atom = FindBySymbol(FXMLDocument->impl().doc, symbolOrName);
  if (!atom) return;
  pugi::xml_attribute a = atom.attribute("Color");
  if (!a) a = atom.append_attribute("Color");
  a.set_value(ElementColorToText(color).c_str());
}

// ---- TdmData ----------------------------------------------------------------------------------

TdmData::TdmData()
    : xmldocAtoms_(std::make_unique<TAtomsXmlDocument>()),
      AtomsData_(std::make_unique<TAtomsData>(*xmldocAtoms_)) {}

// A file that cannot be used leaves the built-in table in place, because LoadFromFile falls back
// to it; its result and message are not examined here.
TdmData::TdmData(const std::string& fileName) : TdmData() { xmldocAtoms_->LoadFromFile(fileName); }

namespace {
// A function-local static that holds the program-wide module; it starts empty and is filled on the
// first dmData call or by InstallDmData.
std::unique_ptr<TdmData>& GlobalModule() {
  static std::unique_ptr<TdmData> module;
  return module;
}
}  // namespace

TdmData& dmData() {
  auto& m = GlobalModule();
  // Creates the module with the built-in table on first use.
  if (!m) m = std::make_unique<TdmData>();
  return *m;
}

// Replacing the module destroys the previous one along with its TAtomsData, so references taken
// from GetAtomsData before the call must not be used after it. Passing nullptr makes the next
// dmData build a fresh built-in module.
void InstallDmData(std::unique_ptr<TdmData> module) { GlobalModule() = std::move(module); }

TAtomsData& GetAtomsData() { return dmData().AtomsData(); }

// Accepts a core count for element z when it is at least 2 and below z, and also either z is in
// 57..71 with core in 46..60, z is in 89..103 with core in 78..92, or core is one of the listed
// counts. Examples: z 79 with core 60 is accepted (listed), z 60 with core 50 is accepted by the
// range rule, and z 26 with core 12 is not.
bool IsEcpCoreSize(int z, int core) {
  if (core < 2 || core >= z) return false;
  if (z >= 57 && z <= 71 && core >= 46 && core <= 60) return true;
  if (z >= 89 && z <= 103 && core >= 78 && core <= 92) return true;
  static constexpr int kCores[] = {2, 10, 18, 28, 36, 46, 54, 60, 68, 78, 86, 92};
  for (int c : kCores)
    if (c == core) return true;
  return false;
}

// The symbol is trimmed and looked up, and its Number is the named element. With no positive
// charge the named element is returned, or -1 when the look-up gives no number of 1 or more.
// Otherwise a charge below the named element counts as a valence charge only when the difference
// is an accepted core size. Examples: "Au" with charge 19 gives 79, "Fe" with charge 20 gives 20
// (core 6 not accepted), and "C" with charge 8 gives 8.
int ElementNumberOfAtom(int charge, std::string_view symbol, const TAtomsData* table) {
  const TAtomsData& t = table ? *table : GetAtomsData();
  const int named = t.GetAtomData(Trim(std::string(symbol))).Number;
  if (charge < 1) return named >= 1 ? named : -1;
  if (named > charge && IsEcpCoreSize(named, named - charge)) return named;
  return charge;
}

// Returns the record for the answer of ElementNumberOfAtom, so a charge beyond the table gives the
// default record. Only a result below 1 falls back to a look-up by the untrimmed symbol.
TAtomData GetAtomDataOfAtom(int charge, std::string_view symbol, const TAtomsData* table) {
  const TAtomsData& t = table ? *table : GetAtomsData();
  const int z = ElementNumberOfAtom(charge, symbol, &t);
  return z >= 1 ? t.GetAtomData(z) : t.GetAtomData(symbol);
}

}  // namespace zt
