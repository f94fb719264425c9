// zt-dump: loads a quantum-chemistry output the way the program does (file-type detection, then
// the loader of that type) and prints the calculation as JSON, for scripts and for the readers'
// tests.
//
//   zt-dump [options] FILE
//     --molden-writer N     answer the Molden-writer question with item N (0 Molpro,
//                           1 Turbomole, 2 ORCA, 3 CFOUR); without it the question counts as
//                           closed, as a headless run does
//     --orca-output PATH    with --molden-writer 2: the ORCA main output to read as well
//     --spartan-companions  answer the Spartan question with OK (read "voutput" and "archive");
//                           without it the question is cancelled
//     --type N              skip detection and read the file as file-type code N
//     --coefficients        add the coefficient matrices
//     --populations         add Mulliken gross populations and charges per atom, Mayer bond orders
//                           of the atom pairs above 0.05 and the atoms' valences
//     --transitions         add per excited state the transition dipole (x, y, z, atomic units)
//                           and the oscillator strength recomputed from the amplitudes and the
//                           dipole integrals, and the weights of its natural transition orbitals
//     -h, --help            this text
//
// Exit status 0 with the JSON on standard output; 1 when the file cannot be read (the reader's
// message on standard error, its lines separated by line feeds) or when standard output cannot
// be written; 2 for a wrong command line.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "import/readfile.h"

namespace zt {

class TMoUnit;
struct TAtomPopulationReport;

// What --transitions writes for one excited state; Ok false writes nulls (no MO set or basis).
struct TStateTransitions {
  bool Ok = false;
  std::array<double, 3> Mu{0, 0, 0};  // atomic units
  double F = 0;                       // recomputed oscillator strength
  std::vector<double> NTOWeights;     // pair weights, largest first
};
// Per calculated spectrum, per state.
using TTransitionReport = std::vector<std::vector<TStateTransitions>>;
TTransitionReport MakeTransitionReport(TMoUnit& unit);

struct TDumpOptions {
  bool Coefficients = false;
  // Written as "populations" when set (null when the calculation has no usable overlap matrix).
  bool Populations = false;
  // The numbers written for Populations; RunZtDump computes them (nullptr: null is written).
  const TAtomPopulationReport* PopulationReport = nullptr;
  // Adds "transitionDipole", "fRecomputed" and "ntoWeights" to every state.
  bool Transitions = false;
  const TTransitionReport* TransitionReport = nullptr;  // RunZtDump computes it
};

// The JSON text of a loaded calculation (and its beta twin, when unrestricted), ending with a
// line feed.  Numbers are written in the shortest form that reads back to the same double, with
// "." whatever the locale; a number that is not finite is written as null.
std::string CalculationToJson(const TMoUnit& unit, const TMoUnit* beta, int fileType, const TDumpOptions& options);

// The whole program: args without the program name.  `table` replaces the program's loader table
// (tests); nullptr uses Loaders().  Returns the exit status.
int RunZtDump(const std::vector<std::string>& args, std::string& out, std::string& err,
              const TLoaderTable* table = nullptr);

// The end of a command-line tool: writes `out` to `outFile` and `err` to `errFile`, then flushes
// and closes `outFile`.  A script that checks the status must not take a cut or empty text for a
// whole one, so a failed write, flush or close (a full disk, /dev/full) adds
// "PROGRAM: cannot write standard output: REASON" with the system's reason to `errFile` and turns
// a status of 0 into 1.  Returns the status to exit with.
int FinishToolOutput(const std::string& out, const std::string& err, int status, std::FILE* outFile,
                     std::FILE* errFile, const char* program);

// The usage text printed for --help and after a wrong command line.
std::string ZtDumpUsage();

// A double as JSON: shortest round-trip form, null when not finite.
std::string JsonNumber(double v);
// A text as a JSON string literal (with the quotes).  The text is taken as UTF-8; a byte that
// does not belong to a valid UTF-8 sequence is read as Windows-1252.
std::string JsonString(const std::string& text);

}  // namespace zt
