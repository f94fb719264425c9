#include "import/nwchemload.h"

#include <cmath>
#include <vector>

#include "core/format.h"
#include "core/messages.h"
#include "import/gamesstext.h"
#include "import/loadercommon.h"
#include "import/nwchem.h"
#include "import/nwchemparse.h"
#include "import/runs.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"

namespace zt {

namespace {

constexpr const char* kCR = "\r";

void ReportSpectrumError(int lineNum) {
  ShowMessageBox(std::string("Error reading spectrum.") + kCR + "Check line #" + IntToStr(lineNum) + " or next.",
                 "Error", TMessageKind::Error);
}

// The integer after the ':' or '=' of the last line before `before` holding `key`; -1 when none.
int StatedCount(const TNWChemText& t, std::string_view key, int before) {
  const int line = t.FindLast(key, before);
  if (line <= 0) return -1;
  const std::string_view s = t.Line(line);
  size_t at = s.find_first_of(":=", s.find(key) + key.size());
  if (at == std::string_view::npos) return -1;
  int v = -1;
  return gamesstext::TryParseInt(s.substr(at + 1), v) ? v : -1;
}

// What the output states about the electrons of the orbitals the vectors list: the DFT module's
// counts, or the SCF module's closed and open shells.
void StateCounts(const TNWChemText& t, int vectors, int vectorsEnd, TListingFacts& facts) {
  // The final analysis prints the orbitals around the frontier unless asked for all.
  facts.WindowOnPurpose = true;
  facts.EndLine = vectorsEnd;
  facts.StatedElectrons = StatedCount(t, "No. of electrons", vectors);
  facts.StatedAlphaElectrons = StatedCount(t, "Alpha electrons", vectors);
  facts.StatedBetaElectrons = StatedCount(t, "Beta electrons", vectors);
  if (facts.StatedElectrons < 0) {
    const int closed = StatedCount(t, "closed shells", vectors);
    const int open = StatedCount(t, "open shells", vectors);
    if (closed >= 0 && open >= 0) {
      facts.StatedElectrons = 2 * closed + open;
      facts.StatedAlphaElectrons = closed + open;
      facts.StatedBetaElectrons = closed;
    }
  }
  // The charge of the molecule: the DFT module's "Charge           :     0", the SCF module's
  // "charge          =   0.00"; and the DFT module's multiplicity.  Where core potentials make
  // the counts valence counts, the atoms take the valence charges of the potentials listed before
  // the check: an atom the listing leaves without the potential the program gave it shows as a
  // difference there.
  for (const std::string_view key : {std::string_view("Charge           :"), std::string_view("charge          =")}) {
    const int line = t.FindLast(key, vectors);
    if (line <= 0) continue;
    const std::string_view s = t.Line(line);
    double charge = 0;
    if (gamesstext::TryParseNumber(s.substr(s.find(key) + key.size()), charge) && std::fabs(charge) < 1e6 &&
        charge == std::nearbyint(charge)) {
      facts.StatedCharge = static_cast<int>(charge);
      facts.StatedChargeLine = line;
    }
    break;
  }
  const int multiplicity = StatedCount(t, "Spin multiplicity", vectors);
  if (multiplicity > 0) facts.StatedMultiplicity = multiplicity;
  // The SCF module states the counts of an unrestricted run as "alpha electrons =" and
  // "beta  electrons =".
  if (facts.StatedElectrons < 0 && facts.StatedBetaElectrons < 0) {
    facts.StatedBetaElectrons = StatedCount(t, "beta  electrons", vectors);
    if (facts.StatedAlphaElectrons >= 0 && facts.StatedBetaElectrons >= 0)
      facts.StatedElectrons = facts.StatedAlphaElectrons + facts.StatedBetaElectrons;
  }
}

// ---- the tasks of a job ----------------------------------------------------------------------
// One NWChem job runs the tasks of its input one after another ("task dft", "task scf property",
// "task scf optimize", ...); each prints its own electron counts, charge, energy and orbitals
// (with module-specific spellings) and ends with its "Task  times" line, while the geometry and
// the basis are printed once for all of them where the input gives them.  Each task that prints
// orbitals is one run of the file: a load reads the last finished one whole - its counts, charge,
// multiplicity, energy and states from its own lines, the geometry and basis from the last
// prints before its orbitals - and says once that the file holds several.

constexpr const char* kTaskEnd = "Task  times  cpu:";
constexpr const char* kJobEnd = "Total times  cpu:";
constexpr const char* kVectors = "Final MO vectors";

struct TTaskRuns {
  std::vector<TRunSlice> runs;  // lines of each run; Begin and End unused
  size_t chosen = 0;
};

TTaskRuns FindTaskRuns(const TNWChemText& t) {
  TTaskRuns found;
  const auto add = [&](int first, int last, bool complete) {
    TRunSlice r;
    r.FirstLine = first;
    r.LastLine = last;
    r.Complete = complete;
    found.runs.push_back(r);
  };
  const auto holds = [&](std::string_view pattern, int first, int last) {
    return last >= first && t.FindFrom(first, pattern, last) != 0;
  };
  int first = 1;
  // In a run of a file of several jobs the lines before the job read are blank.
  if (t.IsRunView())
    while (first < t.LineCount() && nwchemparse::IsBlank(t.Line(first))) ++first;
  for (const int end : t.FindAll(kTaskEnd)) {
    if (holds(kVectors, first, end)) add(first, end, true);
    first = end + 1;
  }
  // The lines after the last finished task: a job that was cut in a task (its module started,
  // no end of the job), or the job's closing summary.
  const int last = t.LineCount();
  if (first <= last && !holds(kJobEnd, first, last)) {
    bool started = holds(kVectors, first, last);
    for (int k = t.FindFrom(first, "NWChem "); k > 0 && !started; k = t.FindFrom(k + 1, "NWChem ")) {
      const std::string_view s = t.Line(k);
      started = s.find(" Module") != std::string_view::npos && s.find("Input Module") == std::string_view::npos;
    }
    if (started) add(first, last, false);
  }
  found.chosen = ChosenRun(found.runs);
  return found;
}

// The nuclear repulsion of the atoms with the charges their valence electrons see (the charge
// column less the cores of the potentials, as the SCF and DFT modules count it).
double NuclearRepulsion(const TAtoms& atoms, const std::vector<int>& cores) {
  double e = 0;
  for (int i = 0; i < atoms.Count(); ++i)
    for (int j = 0; j < i; ++j) {
      const TAtom& a = *atoms.Get(i);
      const TAtom& b = *atoms.Get(j);
      const double r = std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z));
      if (r <= 0) continue;
      const double za = a.Charge - (static_cast<size_t>(i) < cores.size() ? cores[static_cast<size_t>(i)] : 0);
      const double zb = b.Charge - (static_cast<size_t>(j) < cores.size() ? cores[static_cast<size_t>(j)] : 0);
      e += za * zb / r;
    }
  return e;
}

// The geometry print the orbitals in line `vectors` were computed at, among the prints up to
// line `last` (the end of their task); what the load says of it in `note`.  An optimisation
// prints the geometry of a line-search step only after that step's SCF, and the converged
// geometry again after "Optimization converged": the print is the one whose nuclear repulsion is
// the one the SCF of the orbitals printed (the last such print: the converged geometry).  Where
// no print has it (a job cut after a line-search SCF), the last print before the orbitals is
// taken and the note says that the orbitals' geometry is not in the file.  0 when the file
// prints no more than one geometry: the reader's own rule then holds.
int OrbitalsGeometry(const TNWChemText& t, int first, int vectors, int last, std::string& note) {
  note.clear();
  // A print that cannot be read is passed over here: it is refused with its line only where it
  // is the one the atoms take.
  std::vector<int> titles;
  std::vector<std::unique_ptr<TAtoms>> prints;
  std::vector<std::vector<double>> coordinates;
  for (const int title : t.FindAll("Output coordinates in", last)) {
    auto atoms = std::make_unique<TAtoms>();
    try {
      int ln = 0;
      if (!TNWChemReader::ReadAtoms(t, *atoms, ln, title) || atoms->Count() == 0) continue;
    } catch (const std::exception&) {
      continue;
    }
    titles.push_back(title);
    coordinates.push_back(FlatCoordinates(*atoms));
    prints.push_back(std::move(atoms));
  }
  const int distinct = DistinctGeometries(coordinates);
  if (distinct < 2) return 0;
  int beforeVectors = 0;
  for (size_t i = 0; i < titles.size(); ++i)
    if (titles[i] < vectors) beforeVectors = static_cast<int>(i);

  // The cores of the potentials, when there are any, per atom (the same tags in every print).
  std::vector<int> cores;
  {
    int ln = 0;
    const TAtoms& atoms = *prints[static_cast<size_t>(beforeVectors)];
    try {
      if (auto ecp = TNWChemReader::ReadPseudoPotentials(t, atoms, ln, vectors))
        for (int i = 0; i < atoms.Count(); ++i) cores.push_back(CoreElectronsOfAtom(*ecp->RLPseudoPetentials, atoms, i));
    } catch (const std::exception&) {
      return 0;  // the load refuses the listing with its line
    }
  }
  const std::string_view key = "Nuclear repulsion energy =";
  const int repulsionLine = t.FindLast(key, vectors);
  double stated = 0;
  const bool known = repulsionLine >= first &&
                     gamesstext::TryParseNumber(t.Line(repulsionLine).substr(t.Line(repulsionLine).find(key) + key.size()), stated);
  // The repulsion as NWChem computes it: coordinates in angstroms scaled by the program's own
  // factor, which its title names ("scale by  1.889725989"), 7e-8 of itself from ours.  The
  // coordinates are printed to 1e-8 angstrom, so the repulsion they give is good to about 1e-8 of
  // itself, while the steps of an optimisation change it by 1e-6 of itself and more.
  const auto repulsion = [&](size_t i) {
    const std::string_view title = t.Line(titles[i]);
    double scale = 0;
    const size_t by = title.find("scale by");
    if (gamesstext::FindCI(title, "angstroms") != std::string_view::npos && by != std::string_view::npos &&
        gamesstext::TryParseNumber(gamesstext::FirstToken(title.substr(by + 8)), scale) && scale > 1.8 && scale < 1.9)
      return NuclearRepulsion(*prints[i], cores) * kAngstromToBohr / scale;
    return NuclearRepulsion(*prints[i], cores);
  };
  const auto same = [&](size_t i) { return std::fabs(repulsion(i) - stated) <= 3e-8 * std::max(1.0, std::fabs(stated)); };
  int taken = -1;
  for (size_t i = titles.size(); known && i-- > 0;)
    if (same(i)) {
      taken = static_cast<int>(i);
      break;
    }
  const size_t final = titles.size() - 1;
  const std::string prints_ = "The file prints " + IntToStr(distinct) + " different geometries";
  if (taken < 0) {
    taken = beforeVectors;
    if (known)
      note = prints_ + ", none of them the one the orbitals (line " + IntToStr(vectors) +
             ") were computed at (nuclear repulsion " + FloatToStrFixed(stated, 6) + " in line " + IntToStr(repulsionLine) +
             "): the last one before the orbitals (line " + IntToStr(titles[static_cast<size_t>(taken)]) +
             ", nuclear repulsion " + FloatToStrFixed(repulsion(static_cast<size_t>(taken)), 6) +
             ") was taken.";
  } else if (DistinctGeometries({coordinates[static_cast<size_t>(taken)], coordinates[final]}) > 1) {
    note = prints_ + ": the orbitals (line " + IntToStr(vectors) + ") were computed at the one in line " +
           IntToStr(titles[static_cast<size_t>(taken)]) + ", which was taken; the last one (line " +
           IntToStr(titles[final]) + ") is another.";
  }
  return titles[static_cast<size_t>(taken)];
}

}  // namespace

TLoadResult ReadNWChemFile(TMoUnit& unit, const std::string& fileName, IProgressBar* /*progrBar*/) {
  unit.SoftWareName = "NWChem";
  int& lineNum = unit.LineNum;
  const auto text = TNWChemText::FromFile(fileName);
  TNWChemText& t = *text;
  TAtoms& atoms = *unit.LstOfAtoms();

  // The task whose orbitals are read: its own lines give the counts, the charge, the energy and
  // the states; the prints up to its end the geometry and the basis.
  const TTaskRuns tasks = FindTaskRuns(t);
  const TRunSlice* run = tasks.runs.empty() ? nullptr : &tasks.runs[tasks.chosen];
  if (run) t.SetSearchLines(run->FirstLine, run->LastLine);
  const int vectors = TNWChemReader::FindVectorsLine(t);
  if (run) t.SetSearchLines(1, run->LastLine);
  // A run that cannot be read is refused with the runs said, as a load of several jobs is.
  const auto failure = [&](const std::string& cause) {
    if (tasks.runs.size() < 2 || t.IsRunView()) return TLoadResult::Failure(cause);
    return TLoadResult::Failure(cause + kMessageLineBreak + RunsNote(tasks.runs, tasks.chosen));
  };
  TBasis* basisPtr = nullptr;
  int vectorsEnd = 0, listedVectors = 0;
  std::unique_ptr<TMOsSet> set;
  std::string geometryNote;
  try {
    const int geometry = run && vectors > 0 ? OrbitalsGeometry(t, run->FirstLine, vectors, run->LastLine, geometryNote) : 0;
    if (!TNWChemReader::ReadAtoms(t, atoms, lineNum, geometry > 0 ? geometry : vectors) || atoms.Count() == 0)
      return failure("No geometry (\"Output coordinates\") was found.");
    std::unique_ptr<TBasis> basis = TNWChemReader::ReadBasis(t, atoms, lineNum, vectors);
    if (!basis || basis->Size() == 0)
      return failure("No basis set listing (Basis \"ao basis\") was found: the orbitals cannot be placed.");
    basisPtr = basis.get();
    unit.SetBasis(std::move(basis));
    // The potentials go with the calculation (exports write them; the atoms take their valence
    // charges when the load finishes).  A listing that cannot be read ends the load: without it
    // every charge of the calculation would be wrong by the cores.
    unit.SetECP(TNWChemReader::ReadPseudoPotentials(t, atoms, lineNum, vectors));
    if (run) t.SetSearchLines(run->FirstLine, run->LastLine);
    set = TNWChemReader::ReadMOs(t, atoms, basisPtr, lineNum, vectors, &vectorsEnd, &listedVectors);
  } catch (const ENWChemReadError& e) {
    // The reader names what it found in the line the message gives and what it expected there.
    return failure(e.what());
  }
  // The rows of the vectors are most of a large output; the searches for the energy and the
  // spectra need not read them again.
  t.SetNumericLines(vectors + 1, vectorsEnd);

  int energyLine = 0;
  try {
    unit.MolEnergy = TNWChemReader::GetScfEnergy(t, &energyLine);
  } catch (const std::exception&) {
    // The energy stays as it was; a damaged line is said once, the orbitals are sound.
    ShowMessageBox("The energy of the calculation in line " + IntToStr(energyLine) +
                       " cannot be read; the calculation is loaded without it.",
                   "Warning", TMessageKind::Warning);
  }

  // The set's lists become the calculation's.
  const bool uhf = set->IsUHF;
  TCustomOrbitals* alpha = set->FAlphaOrbitals;
  TCustomOrbitals* beta = uhf ? set->OwnBetaList() : nullptr;
  set->ReleaseLists();
  set.reset();
  std::unique_ptr<TCustomOrbitals> alphaOwned(alpha), betaOwned(beta);
  if (!alphaOwned) alphaOwned = std::make_unique<TMOs>(true);
  if (uhf && !betaOwned) betaOwned = std::make_unique<TMOs>(true);
  alphaOwned->ParentOrbitalsSet = nullptr;
  if (betaOwned) betaOwned->ParentOrbitalsSet = nullptr;
  const int alphaCount = alphaOwned->Count();
  const int betaCount = betaOwned ? betaOwned->Count() : alphaCount;

  try {
    auto spectrum = TNWChemReader::ReadCISSpectrum(t, lineNum);
    if (spectrum) {
      CheckAmplitudeOrbitals<ENWChemReadError>(*spectrum, alphaCount, betaCount);
      spectrum->RefEnergy = unit.MolEnergy * kEVPerHartree;
      unit.WorkExS()->CalculatedSpectrs->Add(spectrum.release());
    }
  } catch (const std::exception&) {
    ReportSpectrumError(lineNum);
  }

  TMOList& mo = *unit.MoList();
  unit.IsUHF = uhf;
  SetCalculationOrbitals(mo, std::move(alphaOwned), std::move(betaOwned), uhf);
  mo.NumberOfBasisFunctions = basisPtr->Size();
  unit.AtomsGroups()->SetListOfAllAtoms(&atoms);
  StateCounts(t, vectors, vectorsEnd, unit.ListingFacts);
  // The vectors whose energies the output does not give are not loaded (NWChem's SCF module lists
  // the occupied and the first ten virtual orbitals of an unrestricted result, in the eigenvalues
  // and in the analysis alike): the file's numbers are kept, and the load says so once.
  unit.ListingFacts.AnnouncedOrbitals = listedVectors;
  unit.ListingFacts.LeftOutReason =
      "the output gives the energies of only these (the occupied and the first virtual orbitals), and the vectors "
      "without an energy were left out";

  try {
    auto spectrum = TNWChemReader::ReadEOMSpectrum(t, lineNum);
    if (spectrum) {
      CheckAmplitudeOrbitals<ENWChemReadError>(*spectrum, alphaCount, betaCount);
      unit.WorkExS()->CalculatedSpectrs->Add(spectrum.release());
    }
  } catch (const std::exception&) {
    ReportSpectrumError(lineNum);
  }
  if (!geometryNote.empty()) unit.ListingFacts.ReadNotes.push_back(geometryNote);
  // A job of a file of several jobs is read as one run of those (the dispatch says so): its
  // tasks are not counted again.
  if (tasks.runs.size() > 1 && !t.IsRunView())
    unit.ListingFacts.ReadNotes.push_back(RunsNote(tasks.runs, tasks.chosen));
  return TLoadResult::Ok();
}

void RegisterNWChemLoader() { Loaders().Register(TNWChemReader::GetFileType(), &ReadNWChemFile); }

}  // namespace zt
