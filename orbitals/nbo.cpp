/*
 * Reads and shows the orbital sets of an NBO analysis. TXNBOsSet::LoadFromFile attaches the
 * calculation's atoms and basis and calls ReadFile. ReadFile parses the header, decides from the
 * title whether a label section follows, and hands one or two spin blocks to ReadBlock. ReadBlock
 * creates each TXNBO, adds it to the set, fills its coefficients and occupation, and copies its
 * label, further number and atoms from the label section. TXNBO and the set format orbitals
 * through AsString, AsStringAtom and GetAsString, and each class writes and reads its own fields
 * after its base's, in matching order.
 */
#include "orbitals/nbo.h"

#include <algorithm>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "core/linereader.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "orbitals/columbus.h"
#include "orbitals/rasorb.h"

namespace zt {

namespace {

// Every constructor here sets this as both the stored version and the minimum compatible version.
constexpr double kNBOVersion = 1.5;
// Layout of the label section: 3-character fields, at most 20 per line, so each group spans
// ceil(n/20) lines.
constexpr int kFieldWidth = 3;
constexpr int kFieldsPerLine = 20;

// The 3-character fields of a line after `skip` leading characters (trailing blanks ignored).
std::vector<std::string> Fields(const std::string& line, int skip) {
  std::vector<std::string> r;
  if (static_cast<int>(line.size()) <= skip) return r;
  const std::string rest = TrimRight(std::string_view(line).substr(static_cast<size_t>(skip)));
  // Integer division drops a trailing piece shorter than a field; e.g. "  1  2" after the skipped
  // character gives the two fields "  1" and "  2".
  const int count = static_cast<int>(rest.size()) / kFieldWidth;
  for (int j = 0; j < count; ++j) r.push_back(rest.substr(static_cast<size_t>(j) * kFieldWidth, kFieldWidth));
  return r;
}

int FieldInt(const std::string& field) {
  const std::string t = Trim(field);
  // A blank field reads as 0, the value AsString and AsStringAtom treat as no atom.
  return t.empty() ? 0 : StrToInt(t);
}

std::string AtomText(const TAtoms* atoms, int at) {
  // at is 1-based; without atoms, or outside 1..Count, the text is "?" and the number, e.g. "?7",
  // so an out-of-range label still prints.
  if (!atoms || at < 1 || at > atoms->Count()) return "?" + std::to_string(at);
  const TAtom* a = atoms->Get(at - 1);
  // The trimmed name is followed directly by the atom's Number field, with no separator.
  return Trim(a->Name) + std::to_string(a->Number);
}

}  // namespace

// ---- TXNBO --------------------------------------------------------------------------------------

TXNBO::TXNBO() {
  FVersion = kNBOVersion;
  FMinCompatableVersion = kNBOVersion;
}

TXNBO::TXNBO(int n) : TCustomOrbital(n) {
  FVersion = kNBOVersion;
  FMinCompatableVersion = kNBOVersion;
}

std::string TXNBO::AsString(bool /*hasEnergy*/) const {
  // hasEnergy is ignored. Example: occupation 1.98765, label "BD" and atoms 1 and 2 give
  // "occ=1.988  (BD (1-2))", where %-3s pads the label to three characters.
  std::string r = Format("occ=%5.3f", {OccupationNum});
  if (!Characteristic.empty()) {
    // At2 is tested first: a two-atom label shows both numbers, a one-centre label only At1, and
    // with neither the bare label is shown.
    if (At2 != 0)
      r += Format("  (%-3s(%d-%d))", {Characteristic, At1, At2});
    else if (At1 != 0)
      r += Format("  (%-3s(%d))", {Characteristic, At1});
    else
      r += Format("  (%-3s)", {Characteristic});
  }
  const std::string note = GetTextIfHave();
  if (!note.empty()) r += "\"" + note + "\"";
  return r;
}

std::string TXNBO::AsStringAtom(const TAtoms* parentAtoms) const {
  if (!parentAtoms) return AsString(false);
  if (Characteristic.empty()) return {};
  std::string r;
  if (At2 != 0)
    r = Format("%-3s(%s-%s)", {Characteristic, AtomText(parentAtoms, At1), AtomText(parentAtoms, At2)});
  else if (At1 != 0)
    r = Format("%-3s(%s)", {Characteristic, AtomText(parentAtoms, At1)});
  else
    r = Format("%-3s", {Trim(Characteristic)});
  // The occupation is rounded to one decimal, so 1.96 shows as ^2.0; only the label-only form
  // trims the label instead of padding it.
  return r + "^" + Format("%2.1f", {OccupationNum});
}

void TXNBO::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  // This order is the storage layout: the base fields, then the label, then At1, At2 and Ch1 as
  // 32-bit integers. ReadParams must read in exactly this order.
  TCustomOrbital::WriteParams(stream, sw);
  sw.Write(Characteristic);
  sw.Write(static_cast<int32_t>(At1));
  sw.Write(static_cast<int32_t>(At2));
  sw.Write(static_cast<int32_t>(Ch1));
}

void TXNBO::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TCustomOrbital::ReadParams(stream, sw);
  sw.Read(Characteristic);
  At1 = sw.ReadInt();
  At2 = sw.ReadInt();
  Ch1 = sw.ReadInt();
}

TXNBOs::TXNBOs(bool ownsItems) : TCustomOrbitals(ownsItems) {
  FVersion = kNBOVersion;
  FMinCompatableVersion = kNBOVersion;
}

std::unique_ptr<TCustomOrbitals> TXNBOs::CreateSameList(bool ownsItems) const { return std::make_unique<TXNBOs>(ownsItems); }

std::unique_ptr<TCustomOrbital> TXNBOs::CreateChildOrb(int n) const { return std::make_unique<TXNBO>(n); }

TXNBO* TXNBOs::Get(int i) const {
  // A null item, or an item of another orbital class, raises EConvertError instead of giving
  // nullptr.
  auto* o = dynamic_cast<TXNBO*>(TCustomOrbitals::Get(i));
  if (!o) throw EConvertError("Invalid class typecast");
  return o;
}

// ---- TXNBOsSet ----------------------------------------------------------------------------------

TXNBOsSet::TXNBOsSet() {
  FVersion = kNBOVersion;
  FMinCompatableVersion = kNBOVersion;
}

std::unique_ptr<TCustomOrbitals> TXNBOsSet::NewOrbitals() const { return std::make_unique<TXNBOs>(); }

std::unique_ptr<TCustomOrbital> TXNBOsSet::NewOrbital(int n) const { return std::make_unique<TXNBO>(n); }

namespace {

// One block: n orbitals of n coefficients, then (with labels) occupations and the label section.
void ReadBlock(TTextFile& f, int& lineNo, std::string& s, int n, bool withLabels, const TAtoms* atoms,
               TCustomOrbitalsSet& set, int spin) {
  TFreeNumberReader r(f, lineNo, s);
  // Numbers start on the line after the current one, so the caller must leave the title rule or
  // the ALPHA/BETA line in s.
  r.StartAfterCurrentLine();
  std::vector<TXNBO*> orbs;
  for (int i = 0; i < n; ++i) {
    auto o = std::make_unique<TXNBO>(n);
    // Orbital i takes the next n numbers as its coefficients, stored in OccList in file order. The
    // set takes ownership under the given spin; only a raw pointer is kept here for the label
    // pass.
    for (int k = 0; k < n; ++k) o->OccList[static_cast<size_t>(k)] = r.NextFloat();
    orbs.push_back(static_cast<TXNBO*>(set.AddOrb(std::move(o), spin)));
  }
  // Without a label section, the block ends after the coefficients.
  if (!withLabels) return;
  for (TXNBO* o : orbs) o->OccupationNum = r.NextFloat();

  // Lines per group: n = 45 gives (45 + 19) / 20 = 3.
  const int k = (n + kFieldsPerLine - 1) / kFieldsPerLine;
  auto group = [&]() {
    std::vector<std::string> lines;
    for (int j = 0; j < k; ++j) {
      // Groups are read as whole lines through ReadLine, not through the number reader.
      ReadLine(lineNo, f, s);
      lines.push_back(s);
    }
    return lines;
  };
  auto ints = [&](const std::vector<std::string>& lines) {
    std::vector<int> v;
    for (const std::string& line : lines)
      for (const std::string& field : Fields(line, 1)) v.push_back(FieldInt(field));
    return v;
  };
  group();  // 1
  group();  // 2
  std::vector<std::string> labels;
  // Group 3 takes its fields from column 0, while the integer groups skip one leading character
  // before their fields.
  for (const std::string& line : group())  // 3
    for (const std::string& field : Fields(line, 0)) labels.push_back(Trim(field));
  {
    const std::vector<std::string> lines = group();  // 4
    for (size_t row = 0; row < lines.size(); ++row) {
      const std::string& line = lines[row];
      // Group 4 appends one more trimmed character to each label. Field j of row r goes to label
      // r*20 + j, e.g. field 2 of the second line goes to label 22. Fields past the last label are
      // ignored.
      for (size_t j = 0; j * kFieldWidth < line.size(); ++j) {
        const size_t u = row * kFieldsPerLine + j;
        if (u >= labels.size()) break;
        labels[u] += Trim(std::string_view(line).substr(j * kFieldWidth, kFieldWidth));
      }
    }
  }
  const std::vector<int> ch1 = ints(group());  // 5
  const std::vector<int> at1 = ints(group());  // 6
  const std::vector<int> at2 = ints(group());  // 7
  // Group 8 is read and skipped.
  group();                                     // 8
  // In group 9, entry i is the 1-based label number u whose label, Ch1 and atoms orbital i takes.
  const std::vector<int> entry = ints(group());  // 9
  // -1 turns off the atom range check when the set has no atoms.
  const int atomCount = atoms ? atoms->Count() : -1;
  for (size_t i = 0; i < orbs.size(); ++i) {
    if (i >= entry.size()) throw EErrorReading("no label entry for orbital " + std::to_string(i + 1));
    const int u = entry[i];
    // Every per-label vector must reach u, since Fields can give fewer entries than there are
    // labels.
    if (u < 1 || u > static_cast<int>(labels.size()) || u > static_cast<int>(ch1.size()) ||
        u > static_cast<int>(at1.size()) || u > static_cast<int>(at2.size()))
      throw EErrorReading("label entry " + std::to_string(u) + " of orbital " + std::to_string(i + 1) + " is missing");
    const size_t ui = static_cast<size_t>(u - 1);
    // Atom 0 is accepted as no atom; a negative number or one above the atom count is rejected.
    if (atomCount >= 0 && (at1[ui] < 0 || at1[ui] > atomCount || at2[ui] < 0 || at2[ui] > atomCount))
      throw EErrorReading("an atom number of label " + std::to_string(u) + " is outside the molecule");
    orbs[i]->Characteristic = labels[ui];
    orbs[i]->Ch1 = ch1[ui];
    orbs[i]->At1 = at1[ui];
    orbs[i]->At2 = at2[ui];
  }
  r.SkipRestOfLine();
}

}  // namespace

void TXNBOsSet::ReadFile(const std::string& fileXName, int n) {
  // A zero or negative function count is rejected before the file is opened.
  if (n <= 0) throw EErrorReading("the calculation has no basis functions");
  TTextFile f(fileXName);
  int lineNo = 0;
  std::string s;
  ResetAndReadLine(lineNo, f, s);
  ReadLine(lineNo, f, s);
  OriName = Trim(s);
  Name = OriName;
  const size_t cut = Name.find("in the AO basis:");
  // Example: "NBOs in the AO basis:" gives Name "NBOs".
  if (cut != std::string::npos) Name = Trim(Name.substr(0, cut));
  ReadLine(lineNo, f, s);
  // A PNBO title also contains NBO, hence the exclusion. NLMO files carry labels but leave IsNBO
  // false; PNLMO, PNBO and other titles read no labels.
  IsNBO = ContainsText(Name, "NBO") && !ContainsText(Name, "PNBO");
  const bool withLabels = IsNBO || (ContainsText(Name, "NLMOs") && !ContainsText(Name, "PNLMOs"));

  ReadLine(lineNo, f, s);
  if (ContainsText(s, "ALPHA")) {
    IsUHF = true;
    ReadBlock(f, lineNo, s, n, withLabels, Atoms, *this, kSpinAlpha);
    // The beta block starts after the first following line containing BETA; if there is none, the
    // read ends with EFileEnded.
    if (!FindLine(lineNo, f, s, "BETA")) throw EFileEnded();
    ReadBlock(f, lineNo, s, n, withLabels, Atoms, *this, kSpinBeta);
  } else {
    IsUHF = false;
    ResetAndReadLine(lineNo, f, s);
    ReadLine(lineNo, f, s);
    ReadLine(lineNo, f, s);
    ReadBlock(f, lineNo, s, n, withLabels, Atoms, *this, kSpinRestricted);
    // A restricted set holds its one list in both slots.
    if (FAlphaOrbitals && !FBetaOrbitals) FBetaOrbitals = FAlphaOrbitals;
  }
  SetInitialNamesToOrbs();
}

bool TXNBOsSet::LoadFromFile(const std::string& fileXName, int numberOfBF, TAtoms* aAtoms, TBasis* aBasis,
                             int aqcSoftware) {
  // Atoms and basis owned from an earlier load are freed first; the new ones are only referred to.
  if (OwnAtoms) delete Atoms;
  if (OwnBasis) delete Basis;
  Atoms = aAtoms;
  OwnAtoms = false;
  Basis = aBasis;
  OwnBasis = false;
  AOsOrdering = aqcSoftware;
  SetAOs(nullptr);
  // Every std::exception from reading becomes the message box and a false result; other exception
  // types pass through.
  try {
    ReadFile(fileXName, numberOfBF);
    return true;
  } catch (const std::exception&) {
    ShowMessageBox("Cannot read NBO file", "Error", TMessageKind::Error);
    return false;
  }
}

std::string TXNBOsSet::GetAsString(int ind, const TCustomOrbital& orb, int orbSpin) const {
  const auto* nbo = dynamic_cast<const TXNBO*>(&orb);
  // Falls back to the base line when the set has no atoms or the orbital is not a TXNBO.
  if (!Atoms || !nbo) return TCustomOrbitalsSet::GetAsString(ind, orb, orbSpin);
  // Example: ind 0, alpha spin, orbital number 7 gives "   1a BD (C1-C2)^2.0  7".
  const char* fmt = orbSpin == kSpinAlpha ? "%4da %s  %d" : (orbSpin == kSpinBeta ? "%4db %s  %d" : "%4d %s  %d");
  return Format(fmt, {ind + 1, nbo->AsStringAtom(Atoms), orb.OrbitalID});
}

void TXNBOsSet::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  // Base fields first, then OriName and IsNBO; ReadParams reads them in the same order.
  TCustomOrbitalsSet::WriteParams(stream, sw);
  sw.Write(OriName);
  sw.Write(IsNBO);
}

void TXNBOsSet::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TCustomOrbitalsSet::ReadParams(stream, sw);
  sw.Read(OriName);
  sw.Read(IsNBO);
}

}  // namespace zt
