#include "import/moUnitRead.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "chem/atoms.h"
#include "chem/ecp.h"
#include "core/messages.h"
#include "import/loadcheck.h"
#include "import/runs.h"
#include "orbitals/calculation.h"

namespace zt {

TReadFileSteps MoUnitReadFileSteps(TMoUnit& unit) {
  TReadFileSteps steps;
  steps.SetFileName = [&unit](const std::string& name) { unit.FileName = name; };
  steps.LineNum = [&unit]() { return unit.LineNum; };
  steps.FinishLoad = [&unit]() {
    // Every reader that attaches effective core potentials gets the atoms' valence charges here,
    // before the analyses and the beta twin see the atoms.
    if (unit.LstOfAtoms()) ApplyCoreElectronsToCharges(unit.ECP(), *unit.LstOfAtoms());
    // Every loader ends here: a calculation that differs from what its file states is no load.
    CheckLoadComplete(unit);
    // What the file does not state but lets one expect is said once; the data is kept.
    {
      std::string doubt = FindLoadDoubt(unit);
      if (const std::string results = FindResultsDoubt(unit); !results.empty())
        doubt += (doubt.empty() ? "" : kMessageLineBreak) + results;
      if (!doubt.empty()) ShowMessageBox(doubt, "Warning", TMessageKind::Warning);
    }
    if (unit.IsUHF) {
      unit.SetKindActiveOrb(1);
      unit.MakeBetaTwin();
    }
    unit.BuildAfterKindSet();
  };
  steps.SetReadingTime = [&unit](int64_t ms) {
    // A load of more than 49 days keeps the largest figure rather than wrapping round.
    const int64_t clamped = std::clamp<int64_t>(ms, 0, std::numeric_limits<uint32_t>::max());
    unit.ReadingTime = static_cast<uint32_t>(clamped);
  };
  return steps;
}

bool ReadFile(const TLoaderTable& table, TMoUnit& unit, const std::string& flName, IProgressBar* progrBar,
              int fileType) {
  // Outputs that can hold several runs are read one run at a time (import/runs.h).
  const TLoaderTable::TLoader* loader = table.Find(fileType);
  const TRunMarks* marks = RunMarksOf(fileType);
  if (!loader || !marks) return ReadFileThrough(table, unit, flName, progrBar, fileType, MoUnitReadFileSteps(unit));
  const std::function<TLoadResult()> load = [&]() {
    return LoadOneRun(*marks, unit, flName, [&]() { return (*loader)(unit, flName, progrBar); });
  };
  return RunReadFile(flName, &load, MoUnitReadFileSteps(unit));
}

bool ReadFile(TMoUnit& unit, const std::string& flName, IProgressBar* progrBar, int fileType) {
  return ReadFile(Loaders(), unit, flName, progrBar, fileType);
}

}  // namespace zt
