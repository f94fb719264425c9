// Files that hold several runs of one program.
//
// Outputs are joined in ways the programs allow and users do: a job with follow-up steps in one
// output, a restarted run appended to its first attempt, outputs put together by a script.  A
// calculation is one run whole - its atoms, counts, charge and multiplicity, orbitals, states and
// energy - so a file of several runs is read as its last complete run only (the run a chemist
// means), and the load says so once.  Each program's run opens with a line the program always
// prints at its start and, when it finished, holds a line it prints at its end; the dispatch of a
// load (ReadFile) runs the reader of such outputs so that it sees only the chosen run
// (TFileRunView), with the file's own line numbers: the readers themselves know of no runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "import/readfile.h"

namespace zt {
class TAtoms;
}

namespace zt {

// The lines that tell the runs of one program's outputs apart.
struct TRunMarks {
  // Texts of the lines a run opens with (letter case ignored).  A line holding one of them opens
  // a new run when the run before has ended (the new run then starts on the line after the end
  // line), or already holds a line with the same text or one of its kind (the new run starts on
  // it); the lines before the first such line belong to the first run.
  std::vector<std::string> Begins;
  // Text of the line a finished run holds ("" when the program prints none: every run counts as
  // finished).
  std::string End;
  // The kind of each text of Begins, from 0 (missing entries: each text a kind of its own).
  // Related programs that share one reader (GAMESS and Firefly) open their runs in their own
  // words at the same place: a run holds one of those lines, never both.
  std::vector<int> Kinds = {};
};

// One run of a file: its bytes [Begin, End) and its lines FirstLine..LastLine (from 1; counted
// only when the file holds several runs, LastLine is 0 for a file of one).
struct TRunSlice {
  int64_t Begin = 0, End = 0;
  int FirstLine = 1, LastLine = 0;
  bool Complete = false;
};

// The runs of the file, in file order; one run (the whole file) when it holds one or none of the
// opening lines, none when the file cannot be read.
std::vector<TRunSlice> FindRuns(const std::string& fileName, const TRunMarks& marks);

// The run a load takes: the last complete one, else (no run finished) the last one.
size_t ChosenRun(const std::vector<TRunSlice>& runs);

// What a load of run `chosen` of `runs` says of it, in words for the user.
std::string RunsNote(const std::vector<TRunSlice>& runs, size_t chosen);

// ---- the geometry of the orbitals ----------------------------------------------------------------
// An output can print the geometry several times (each step of an optimisation, a job of
// follow-up steps, a module that prints it again).  A reader takes the print the loaded orbitals
// follow - the last one before them - and, when the prints hold different geometries, says so.

// The coordinates of the atoms, x1 y1 z1 x2 ..., one geometry print as the readers compare them.
std::vector<double> FlatCoordinates(const TAtoms& atoms);

// How many different geometries the prints hold (coordinates within 1e-6 bohr are the same).
int DistinctGeometries(const std::vector<std::vector<double>>& prints);

// What a load says of the geometry it took when the file prints `distinct` different ones: the
// print in line `taken`, the last before the orbitals in line `orbitalsLine`.  "" for fewer than
// two.
std::string GeometryNote(int distinct, int taken, int orbitalsLine);

// The lines that tell the runs of a file type's outputs apart; nullptr for a type whose files are
// read whole.
const TRunMarks* RunMarksOf(int fileType);

// Runs `load` (the loader of a file type with these marks, on `unit` and the file) so that a file
// of several runs is read as the run ChosenRun picks: the note of RunsNote joins the warnings of
// the load (TListingFacts::ReadNotes), or the message of a load that fails.  A file of one run is
// simply loaded.
TLoadResult LoadOneRun(const TRunMarks& marks, TMoUnit& unit, const std::string& fileName,
                       const std::function<TLoadResult()>& load);

}  // namespace zt
