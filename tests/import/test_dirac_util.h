// Helpers of the DIRAC tests: loading an output through the loader table with its messages
// recorded, folders holding an output with its companion files, and hand-made outputs in
// DIRAC's layout.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "import/dirac.h"
#include "import/moUnitRead.h"
#include "import_test_util.h"
#include "orbitals/calculation.h"

namespace zt_test {

inline std::string DiracFixture(const std::string& name) { return std::string(ZT_FIXTURES_DIR) + "/dirac/" + name; }
inline std::string DiracData(const std::string& name) { return ImportDataPath("dirac/" + name); }

inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TDiracMessages : public zt::IMessageHook {
 public:
  TDiracMessages() { prev_ = zt::SetMessageHook(this); }
  ~TDiracMessages() override { zt::SetMessageHook(prev_); }
  void ShowMessageBox(const std::string& text, const std::string& caption, zt::TMessageKind kind) override {
    (kind == zt::TMessageKind::Warning ? warnings : errors).push_back(caption + ": " + text);
  }
  std::vector<std::string> errors, warnings;

 private:
  zt::IMessageHook* prev_ = nullptr;
};

// One load through a loader table holding the DIRAC row, as the program runs it.
struct TDiracLoad {
  std::unique_ptr<zt::TMoUnit> Unit;
  bool Ok = false;
  std::vector<std::string> Errors, Warnings;
  ~TDiracLoad() { zt::TMoUnit::ClearAndFree(std::move(Unit)); }
};

inline std::unique_ptr<TDiracLoad> LoadDirac(const std::string& path) {
  auto r = std::make_unique<TDiracLoad>();
  TDiracMessages messages;
  zt::TLoaderTable table;
  table.Register(15, &zt::ReadDiracFile);
  r->Unit = zt::TMoUnit::CreateEmpty();
  r->Ok = zt::ReadFile(table, *r->Unit, path, nullptr, 15);
  r->Errors = messages.errors;
  r->Warnings = messages.warnings;
  return r;
}

// ---- hand-made outputs --------------------------------------------------------------------------

struct TSynthAtom {
  std::string Label;
  double X = 0, Y = 0, Z = 0;
};

inline std::string SynthGeometry(const std::vector<TSynthAtom>& atoms) {
  using zt::Format;
  std::string t = "  Cartesian Coordinates (bohr)\n  ----------------------------\n\n  Total number of coordinates: " +
                  std::to_string(3 * atoms.size()) + "\n\n\n";
  int k = 1;
  for (const TSynthAtom& a : atoms) {
    t += zt::PadLeft(std::to_string(k++), 4) + "   " + zt::PadRight(a.Label, 3) + "      x" +
         Format("%18.10f", {a.X}) + "\n";
    t += zt::PadLeft(std::to_string(k++), 4) + "            y" + Format("%18.10f", {a.Y}) + "\n";
    t += zt::PadLeft(std::to_string(k++), 4) + "            z" + Format("%18.10f", {a.Z}) + "\n\n";
  }
  return t + "\n\n";
}

inline std::string SynthHeader(int n, double energy, const char* kind = "Electronic") {
  return std::string("* ") + kind + " eigenvalue no." + zt::PadLeft(std::to_string(n), 3) + ": " +
         zt::Format("%.13f", {energy}) + "\n====================================================\n";
}

inline std::string SynthCoef(int num, char comp, double a, double b, double c, double d) {
  using zt::Format;
  return zt::PadLeft(std::to_string(num), 8) + "  " + std::string(1, comp) + " A  X  s     " +
         Format("%14.10f", {a}) + Format("%14.10f", {b}) + Format("%14.10f", {c}) + Format("%14.10f", {d}) + "\n";
}

// The spinor listing of the hand-made two-atom outputs: four spinors, each six large- and
// sixteen small-component lines.
inline std::string SynthTwoAtomSpinors() {
  std::string t;
  for (int k = 1; k <= 4; ++k) {
    t += SynthHeader(k, -2.0 + k);
    for (int f = 1; f <= 6; ++f) t += SynthCoef(f, 'L', 0.1 * f, -0.05 * k, 0.0, 0.01 * f);
    for (int f = 7; f <= 22; ++f) t += SynthCoef(f, 'S', 0.001 * f, 0.0, 0.0, -0.001);
    t += "\n";
  }
  return t;
}

// What DIRAC prints after the last section of a run (here right after the spinor listing, as
// when nothing else was asked for): a hand-made output ends with it, since a listing that runs
// into the file's end is what a cut file leaves.
inline const char* SynthRunEnd() {
  return "*****************************************************\n"
         "********** E N D   of   D I R A C  output  **********\n"
         "*****************************************************\n"
         "\n\n \n"
         "     Date and time (Linux)  : Fri Mar  1 23:54:20 2024\n"
         "     Host name              : relqc01                                 \n";
}

inline const char* SynthBasisTable() {
  return "  label    atoms   charge   prim    cont     basis   \n"
         "  ----------------------------------------------------------------------\n\n";
}

}  // namespace zt_test
