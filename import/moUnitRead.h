// Reading a file into a calculation object (TMoUnit::ReadFile).
//
// A free function here rather than a member of TMoUnit, so that the calculation object does not
// depend on the import: the import links the orbitals library, not the reverse.
//
// Typical use, by the main window or a tool:
//   auto unit = zt::TMoUnit::CreateEmpty(container);
//   const int code = zt::GetFileType(path);                  // may ask the Molden selector
//   if (code < 0) { ... tell the user the file is unknown ... }
//   if (!zt::ReadFile(*unit, path, bar, code)) {             // failures already reported
//     zt::TMoUnit::ClearAndFree(std::move(unit));            // also frees a twin it holds
//     ...
//   }
//   std::unique_ptr<zt::TMoUnit> beta = unit->ReleaseOwnedTwin();  // unrestricted: the beta half
#pragma once

#include <string>

#include "import/readfile.h"

namespace zt {

class TMoUnit;

// What the dispatch does to the calculation besides running the loader: the file name is stored
// before the loader runs; the line counter of the messages is the unit's LineNum; after a
// successful load an unrestricted unit (IsUHF) becomes the alpha half (kind 1) with a beta twin
// (kind 2) linked both ways and held by the unit until ReleaseOwnedTwin, and then
// BuildAfterKindSet runs; the elapsed milliseconds go to ReadingTime.
TReadFileSteps MoUnitReadFileSteps(TMoUnit& unit);

// Fills `unit` (an empty calculation from TMoUnit::CreateEmpty) from the file `flName` of the
// file-type code `fileType` through the program's loader table (Loaders()).  The progress window
// shows "Loading file..." while the loader runs and is closed however it ends.  True when the
// calculation holds the imported data.  False after a failure, which has been reported in one
// message box ("Cannot read file '...'" and the line where reading stopped), unless the loader
// reported it itself; codes without a loader (3 the document, 6, 19) answer false without a
// message.  No exception escapes.  The caller frees the unit after a false answer; ReadFile never
// does.  An output that holds several runs of its program is read as one run (import/runs.h).
bool ReadFile(TMoUnit& unit, const std::string& flName, IProgressBar* progrBar, int fileType);

// The same through another loader table (tests; tools with loaders of their own).
bool ReadFile(const TLoaderTable& table, TMoUnit& unit, const std::string& flName, IProgressBar* progrBar,
              int fileType);

}  // namespace zt
