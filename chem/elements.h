// The element table: symbol, name, radii and display colour of the elements 1 to 112.
//
// The table is an XML document (root "Atoms", one empty "Atom" element per element with the
// attributes "Number", "Name", "Symbol", "Weight", "VDWRadius", "CvlRadius" and "Color").  The
// same data is compiled into the program, so the program always has elements: a file named at
// start-up overrides the built-in table, and a missing or damaged file falls back to it with a
// message.  Lookups read the document itself, element by element in document order.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace zt {

// One element record, returned by value.
struct TAtomData {
  int Number = -1;              // nuclear charge; -1 when the element was not found
  std::string Name = "?";       // lower case in the table ("hydrogen")
  std::string Symbol = "?";     // "H", "He", ...
  double VDWRadius = 2.0;       // van der Waals radius, Angstrom
  double CovalentRadius = 1.0;  // covalent radius, Angstrom
  // 32-bit colour, low three bytes BB GG RR; the top byte is the stored one (FF for most).
  TColor Color = 15526893;  // $00ECEBED, a light grey
};

// The record given for anything the table does not hold.
TAtomData DefaultAtomData();

// The texts of one element exactly as the built-in table stores them.
struct TElementTexts {
  int Number;
  const char* Symbol;
  const char* Name;
  const char* Weight;
  const char* VDWRadius;
  const char* CvlRadius;
  const char* Color;
};

// The 112 built-in elements, in order of Number.
const std::vector<TElementTexts>& BuiltInElementTexts();

// The built-in table as XML text (declaration, internal document type, the 112 elements).
std::string BuiltInElementTableXml();

// Conversions of the stored attribute texts.
// A radius: a decimal number with "." (blanks around it allowed); `def` when it does not parse.
double ElementRadiusFromText(std::string_view text, double def);
// A colour: hexadecimal after "$", decimal otherwise (32 bits, the top byte kept);
// 15526893 when it does not convert.
TColor ElementColorFromText(std::string_view text);
// The stored form of a colour: "$" + eight upper-case hexadecimal digits.
std::string ElementColorToText(TColor color);

// The XML document of the element table (opaque; pugixml stays inside the library).
class TAtomsXmlDocument {
 public:
  // The built-in table; FileName() empty.
  TAtomsXmlDocument();
  ~TAtomsXmlDocument();
  TAtomsXmlDocument(const TAtomsXmlDocument&) = delete;
  TAtomsXmlDocument& operator=(const TAtomsXmlDocument&) = delete;

  // Reads the table from a file.  When the file is missing or damaged (not well-formed XML,
  // root not "Atoms", no "Atom" element, an "Atom" without one of the seven attributes or with
  // a "Number" that is not an integer) the document holds the built-in table instead, keeps
  // `fileName` as its file name, and returns false with the reason in LoadMessage().
  bool LoadFromFile(const std::string& fileName);
  // Replaces the content by the built-in table (the file name stays).
  void LoadBuiltIn();

  // The file the document was read from (or should be written to); empty for the built-in one.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName) { fileName_ = fileName; }
  // True when the content is the built-in table (no file, or a file that could not be used).
  bool IsBuiltIn() const { return builtIn_; }
  // Why the last LoadFromFile fell back to the built-in table; empty after a good read.
  const std::string& LoadMessage() const { return message_; }

  // Writes the document to `fileName` (to FileName() when empty); raises EInOutError when it
  // cannot be written or no file name is known.
  void SaveToFile(const std::string& fileName = {}) const;
  // The document as XML text.
  std::string ToXml() const;

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
  std::string fileName_;
  std::string message_;
  bool builtIn_ = true;
};

// Lookups over an element-table document, which it does not own.
class TAtomsData {
 public:
  explicit TAtomsData(TAtomsXmlDocument& document) : FXMLDocument(&document) {}

  // The number of children of the document element (112 for the built-in table).
  int Count() const;
  // The first "Atom" whose "Number" equals `number`; the default record when none does.
  // An "Atom" whose "Number" is not an integer raises EConvertError.
  TAtomData GetAtomData(int number) const;
  // The first "Atom" whose "Symbol" or "Name" equals the text, both upper-cased (ASCII);
  // the symbol of each element is compared before its name.  The default record when none does.
  TAtomData GetAtomData(std::string_view symbolOrName) const;
  // Sets the colour of the element found as GetAtomData(text) finds it; nothing when none
  // matches.  The colour is written as "$" + 8 hex digits so that it always reads back.
  void SetColor(std::string_view symbolOrName, TColor color);
  // Writes the document back to the file name it carries.
  void SaveSettingsToXmlFile() const { FXMLDocument->SaveToFile(); }

  TAtomsXmlDocument& Document() const { return *FXMLDocument; }

 private:
  TAtomsXmlDocument* FXMLDocument;
};

// The data module: the element-table document and the lookups over it, alive from start-up to
// the end of the program.
class TdmData {
 public:
  // The built-in table.
  TdmData();
  // The table of an XML file; falls back to the built-in table (see LoadMessage()).
  explicit TdmData(const std::string& fileName);

  TAtomsXmlDocument& xmldocAtoms() { return *xmldocAtoms_; }
  TAtomsData& AtomsData() { return *AtomsData_; }
  const TAtomsData& AtomsData() const { return *AtomsData_; }
  // Empty when the file was read; otherwise why the built-in table is used.
  const std::string& LoadMessage() const { return xmldocAtoms_->LoadMessage(); }

 private:
  std::unique_ptr<TAtomsXmlDocument> xmldocAtoms_;
  std::unique_ptr<TAtomsData> AtomsData_;
};

// The program-wide data module.  Start-up installs one (read from the installed XML file);
// code that runs before that, tests and batch tools get the built-in table on first use.
TdmData& dmData();
void InstallDmData(std::unique_ptr<TdmData> module);
// Shortcut: dmData().AtomsData().
TAtomsData& GetAtomsData();

// Whether an effective core potential of element `z` can replace `core` electrons: one of the
// closed cores that potentials replace (2, 10, 18, 28, 36, 46, 54, 60, 68, 78, 86, 92) and smaller
// than z, or for a lanthanide (actinide) a core holding part of the 4f (5f) shell: 46..60 (78..92).
bool IsEcpCoreSize(int z, int core);

// The element number of an atom.  Atoms of a calculation with effective core potentials carry
// the charge their valence electrons see (the element's less the replaced core), so a charge
// that is the element of `symbol` less such a core (IsEcpCoreSize) names that element; any
// other charge of at least 1 is the element's own; below 1 the element is looked up by
// `symbol`.  -1 when neither names an element.  Labels such as "CA" for a carbon keep their
// charge's element: 20 - 6 is no core size.
int ElementNumberOfAtom(int charge, std::string_view symbol, const TAtomsData* table = nullptr);

// The element record of an atom (ElementNumberOfAtom; by `symbol` when that gives none), from
// `table` or the program-wide table.
TAtomData GetAtomDataOfAtom(int charge, std::string_view symbol, const TAtomsData* table = nullptr);

}  // namespace zt
