// zt-dump: the JSON it prints (in-process, through a loader table of the test) and the built
// program run on hand-made files through the program's own detection and loaders.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "chem/atoms.h"
#include "core/codepage.h"
#include "import/filetype.h"
#include "import/readfile.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#include "tools/zt-dump/dump.h"

namespace {

using namespace zt;

// A scratch directory for one test under the system temporary directory. Its name joins the
// process id and a counter, so parallel test processes and several instances in one process never
// share it. It is deleted with its contents on destruction.
class TTempDir {
 public:
  TTempDir() {
    // Static and atomic, so each construction in the process gets a new number, across tests too.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("zt_dump_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Clears a directory left behind by an earlier process that had the same id, so stale files
    // cannot leak into this test.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TTempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
    std::filesystem::remove_all(path_, ec);
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }
  std::string Write(const std::string& name, const std::string& content) const {
    // Binary mode writes the bytes unchanged, and trunc leaves only the latest content when a name
    // is written twice. The full path is returned so it can be passed straight to the program.
    std::ofstream f(path_ / name, std::ios::binary | std::ios::trunc);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    return Path(name);
  }
  std::string Read(const std::string& name) const {
    // A file that cannot be opened reads as an empty string, since the failed stream makes both
    // iterators equal at once.
    std::ifstream f(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

// ---- numbers and texts ------------------------------------------------------------------------

TEST(ZtDumpJson, NumbersAreShortestAndReadBack) {
  // Shortest round-trip form: 0.1 stays "0.1" instead of its full binary expansion, whole values
  // have no fraction, and a tiny value takes exponent form.
  EXPECT_EQ(JsonNumber(0.1), "0.1");
  EXPECT_EQ(JsonNumber(-20.5), "-20.5");
  EXPECT_EQ(JsonNumber(100), "100");
  EXPECT_EQ(JsonNumber(1e-20), "1e-20");
  EXPECT_EQ(JsonNumber(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(JsonNumber(-std::numeric_limits<double>::infinity()), "null");
  // The fixed seed keeps the 2000 samples the same on every run. ldexp of a mantissa in (-1, 1)
  // with a power of two between -300 and 300 covers both signs from tiny to huge magnitudes.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mant(-1, 1);
  std::uniform_int_distribution<int> expo(-300, 300);
  for (int i = 0; i < 2000; ++i) {
    const double v = std::ldexp(mant(rng), expo(rng));
    const std::string s = JsonNumber(v);
    double back = 0;
    // from_chars does not depend on the locale, and `ptr` must reach the end, so the whole text
    // has to be a plain number with nothing after it.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), back);
    ASSERT_TRUE(r.ec == std::errc() && r.ptr == s.data() + s.size()) << s;
    // Exact equality, not a tolerance: the text must read back to the very same double.
    ASSERT_EQ(back, v) << s;
    // A decimal comma from the locale would break the JSON.
    ASSERT_EQ(s.find(','), std::string::npos);
  }
}

TEST(ZtDumpJson, TextsAreEscapedAndValidUtf8) {
  EXPECT_EQ(JsonString("C1"), "\"C1\"");
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonString("l1\rl2\n\t"), "\"l1\\rl2\\n\\t\"");
  EXPECT_EQ(JsonString(std::string("x\0y", 3)), "\"x\\u0000y\"");
  EXPECT_EQ(JsonString("\x01\x1f"), "\"\\u0001\\u001f\"");
  // A valid multi-byte UTF-8 sequence passes through unchanged.
  EXPECT_EQ(JsonString("\xce\xb1-A\xe2\x80\xb2"), "\"\xce\xb1-A\xe2\x80\xb2\"");  // UTF-8 kept
  // stray single bytes are read as Windows-1252
  EXPECT_EQ(JsonString("caf\xe9"), "\"caf\xc3\xa9\"");
  // A lone continuation byte is not valid UTF-8. It is mapped through Windows-1252 and written as
  // a three-byte UTF-8 sequence.
  EXPECT_EQ(JsonString("\x80"), "\"\xe2\x82\xac\"");
  // A lead byte with nothing after it is taken alone as one Windows-1252 character, giving two
  // UTF-8 bytes.
  EXPECT_EQ(JsonString("\xc3"), "\"\xc3\x83\"");          // a cut sequence
  // Three bytes that encode a surrogate are rejected as UTF-8. Each byte is converted on its own,
  // giving 2 + 2 + 3 output bytes.
  EXPECT_EQ(JsonString("\xed\xa0\x80"), "\"\xc3\xad\xc2\xa0\xe2\x82\xac\"");  // a surrogate
}

// ---- the whole JSON, in-process, over a calculation made by a loader of the test ---------------

// An unrestricted calculation with one spectrum: H at the origin and Li on z, one AO each.
TLoadResult FillUhf(TMoUnit& u, const std::string&, IProgressBar*) {
  // Has the signature of a loader in TLoaderTable. The path and the progress bar are ignored and
  // the unit is filled by hand.
  const char* names[] = {"H", "Li"};
  for (int i = 0; i < 2; ++i) {
    // Atom i sits at z = 3i, which the expected JSON shows under "bohr" as [0, 0, 0] and [0, 0,
    // 3].
    auto atom = std::make_unique<TAtom>(0.0, 0.0, 3.0 * i, names[i]);
    atom->Charge = i == 0 ? 1 : 3;
    // These entries appear in the expected "aoLabels" as atom 1 "1s"/"S" and atom 2 "2pz"/"PZ".
    atom->AOs.Add(i + 1, 0, i == 0 ? "S" : "PZ");
    atom->FirstPosInOccLst = atom->LastPosInOccLst = i;
    u.LstOfAtoms()->Add(std::move(atom));
  }
  u.SoftWareName = "Gamess";
  u.MolEnergy = -7.5;
  // With IsUHF set, the output has "unrestricted": true and an alpha and a beta entry under
  // "orbitals".
  u.IsUHF = true;
  TMOList& mo = *u.MoList();
  mo.NumberOfBasisFunctions = 2;
  // Two alpha and one beta occupied orbitals give "homo" 2 and 1, and the occupations [1, 1] and
  // [1, 0] in the expected text.
  mo.NumberOfAlphaOccOrbitals = 2;
  mo.NumberOfBetaOccOrbitals = 1;
  mo.TotalNumberOfElectrons = 3;
  for (int spin = 0; spin < 2; ++spin) {
    auto list = std::make_unique<TMOs>();
    for (int k = 0; k < 2; ++k) {
      auto o = std::make_unique<TMO>(2);
      // The beta energy 2.0 checks that a whole value is written as "2".
      o->Energy = spin == 0 ? (k == 0 ? -66.25 : 0.1) : (k == 0 ? -65.5 : 2.0);
      // The symmetry holds a double quote. The expected text has it lowercased and escaped as
      // "e\"".
      o->SetSymmetry(k == 0 ? "A1" : "E\"");
      // These pairs come out as the rows of "coefficients". The -1e-7 checks that a small negative
      // value keeps exponent form ("-1e-07").
      o->OccList = {k == 0 ? 1.0 : 0.25, k == 0 ? 0.0 : -1e-7};
      list->AddOrb(std::move(o));
    }
    if (spin == 0)
      mo.SetAlphaOrbitals(std::move(list));
    else
      mo.SetBetaOrbitals(std::move(list));
  }
  auto spectrum = std::make_unique<TCISCalculatedSpectr>();
  spectrum->Title = u"TD-DFT";
  // -204.0 is written as "-204". The UTF-16 title comes out as the UTF-8 "TD-DFT".
  spectrum->RefEnergy = -204.0;
  auto state = std::make_unique<TCISExcitedState>();
  state->Number = 1;
  state->SetEnergy(3.25);
  state->OscillForce = 0.125;
  state->SetSpinSymm("Doublet");
  state->SetSymm("B2");
  TExAmplitudesVector* v = state->ExAmplitudesVectors()->Add(1);
  // Two amplitude entries; the dump writes only their count, "amplitudes": 2.
  v->Add({1}, {2}, {1}, {1}, 0.9);
  v->Add({1}, {2}, {2}, {2}, -0.1);
  // release() passes the raw pointer on to the list that now holds it, both here and for the
  // spectrum below.
  spectrum->ExcitedStates()->Add(state.release());
  u.WorkExS()->CalculatedSpectrs->Add(spectrum.release());
  return TLoadResult::Ok();
}

// The exact text expected with --coefficients: two-space indentation, short arrays on one line, a
// final line feed. The "@" is replaced by the file path in Expected.
const char* kExpectedUhf = R"({
  "file": "@",
  "fileType": 1,
  "fileTypeName": "GAMESS",
  "program": "Gamess",
  "aoOrdering": 1,
  "unrestricted": true,
  "molEnergy": -7.5,
  "atoms": [
    {
      "symbol": "H",
      "charge": 1,
      "bohr": [0, 0, 0]
    },
    {
      "symbol": "Li",
      "charge": 3,
      "bohr": [0, 0, 3]
    }
  ],
  "basis": {
    "functions": 2,
    "aoLabels": [
      {
        "atom": 1,
        "label": "1s",
        "name": "S"
      },
      {
        "atom": 2,
        "label": "2pz",
        "name": "PZ"
      }
    ]
  },
  "electrons": {
    "total": 3,
    "alphaOccupied": 2,
    "betaOccupied": 1
  },
  "orbitals": [
    {
      "spin": "alpha",
      "count": 2,
      "energies": [-66.25, 0.1],
      "occupations": [1, 1],
      "symmetries": ["a1", "e\""],
      "numbers": [1, 2],
      "homo": 2,
      "partial": false,
      "coefficients": [
        [1, 0],
        [0.25, -1e-07]
      ]
    },
    {
      "spin": "beta",
      "count": 2,
      "energies": [-65.5, 2],
      "occupations": [1, 0],
      "symmetries": ["a1", "e\""],
      "numbers": [1, 2],
      "homo": 1,
      "partial": false,
      "coefficients": [
        [1, 0],
        [0.25, -1e-07]
      ]
    }
  ],
  "spectra": [
    {
      "kind": "CIS",
      "title": "TD-DFT",
      "refEnergy": -204,
      "states": [
        {
          "number": 1,
          "energy": 3.25,
          "f": 0.125,
          "spin": "Doublet",
          "symmetry": "B2",
          "amplitudes": 2
        }
      ]
    }
  ]
}
)";

std::string Expected(const char* text, const std::string& file) {
  std::string s = text;
  // Only the first '@' is replaced. The template holds exactly one, and a path that contains '@'
  // is inserted whole because the search runs before the replace.
  s.replace(s.find('@'), 1, file);
  return s;
}

TEST(ZtDump, PrintsTheWholeCalculation) {
  TTempDir dir;
  // No --type is given, so the program's detection must map this content to the code under which
  // FillUhf is registered. The loader itself never reads it.
  const std::string path = dir.Write("uhf.out", " GAMESS\n");
  TLoaderTable table;
  // The table has only this loader, so the run depends on FillUhf alone and not on the program's
  // own readers.
  table.Register(kFileTypeGamess, &FillUhf);
  std::string out, err;
  ASSERT_EQ(RunZtDump({"--coefficients", path}, out, err, &table), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, Expected(kExpectedUhf, path));

  // without --coefficients the matrices are left out, nothing else changes
  std::string out2, err2;
  ASSERT_EQ(RunZtDump({path}, out2, err2, &table), 0);
  EXPECT_EQ(out2.find("coefficients"), std::string::npos);
  std::string full = Expected(kExpectedUhf, path);
  // Each pass removes one ",\n      \"coefficients\": [...]" block. It finds the close of the last
  // row followed by the outer close, then the next ']' (the outer one), and erases from the comma
  // through it. The loop ends when neither spin has a block left.
  for (size_t p; (p = full.find(",\n      \"coefficients\"")) != std::string::npos;)
    full.erase(p, full.find(']', full.find("]\n      ]", p) + 1) + 1 - p);
  EXPECT_EQ(out2, full);
}

TEST(ZtDump, CommandLine) {
  TTempDir dir;
  const std::string path = dir.Write("a.out", "GAMESS\n");
  TLoaderTable table;
  table.Register(kFileTypeGamess, &FillUhf);
  struct TCase {
    std::vector<std::string> args;
    int status;
    std::string errStart;
  };
  // Command-line mistakes give status 2 and only the start of `err` is compared. "--molden-writer
  // 4" is outside 0 to 3, and a trailing "--molden-writer" has no value. "--type 1" skips
  // detection and uses the registered loader.
  const std::vector<TCase> cases = {
      {{}, 2, "zt-dump: no file given\nusage:"},
      {{"--bogus", path}, 2, "zt-dump: unknown option --bogus\n"},
      {{path, path}, 2, "zt-dump: only one file can be read\n"},
      {{"--molden-writer", "4", path}, 2, "zt-dump: --molden-writer needs"},
      {{"--molden-writer"}, 2, "zt-dump: --molden-writer needs"},
      {{"--type", "x", path}, 2, "zt-dump: --type needs"},
      // a code without a loader: said on stderr, as the import itself stays silent
      {{"--type", "3", path}, 1, "Cannot read file '" + path + "'\nFiles of type 3 (Zentoralis document) are not read"},
      {{"--type", "1", path}, 0, ""},
  };
  for (const auto& c : cases) {
    std::string out, err;
    EXPECT_EQ(RunZtDump(c.args, out, err, &table), c.status) << err;
    // Compares only a prefix of the length of `errStart`; an empty `errStart` accepts any text.
    EXPECT_EQ(err.substr(0, c.errStart.size()), c.errStart);
  }
  std::string out, err;
  // --help writes the usage to standard output with status 0.
  EXPECT_EQ(RunZtDump({"--help"}, out, err, &table), 0);
  EXPECT_EQ(out, ZtDumpUsage());
}

// ---- the built program --------------------------------------------------------------------------

struct TRun {
  // Stays -1 when the child did not exit normally.
  int status = -1;
  std::string out, err;
};

// POSIX shell single quoting. An embedded ' becomes '\'' (close, escaped quote, reopen), so paths
// with spaces or quotes reach the program unchanged.
std::string Quote(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// Standard output goes to `stdoutPath` when given (what r.out then reads is empty).
TRun RunProgram(const TTempDir& dir, const std::vector<std::string>& args, const std::string& stdoutPath = "") {
  // ZT_DUMP_PATH is the built program, given to the test as a macro.
  std::string cmd = Quote(ZT_DUMP_PATH);
  for (const auto& a : args) cmd += " " + Quote(a);
  // Both streams go to files in the scratch directory and are read back after the shell returns.
  cmd += " > " + Quote(stdoutPath.empty() ? dir.Path("stdout") : stdoutPath) + " 2> " + Quote(dir.Path("stderr"));
  const int raw = std::system(cmd.c_str());
  TRun r;
  // system() returns a wait status. Only a normal exit yields the program's status; a death by
  // signal gives -1.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = dir.Read("stdout");
  r.err = dir.Read("stderr");
  return r;
}

// A closed-shell listing printed symmetry by symmetry (file type 4): five orbitals over five
// functions, two occupied.
const char* kListing =
    " hand-made listing\n"
    " CLOSED SHELL SCF PROGRAM: TEST\n"
    " Number of symmetries       4\n"
    " MOs per symmetry ...........    2    1    1    1\n"
    " (this line is passed over)\n"
    " Basis functions per symmetry..    2    1    1    1\n"
    " Occupied orbitals per symmetry    1    1    0    0\n"
    "\n"
    " SYMMETRY 1\n"
    " ----------\n"
    "\n"
    "          ORBITAL\n"
    "   Energy        -20.5000    -1.2500\n"
    "   Occ. No.\n"
    "\n"
    "     1O   S      0.990000   0.100000\n"
    "     2H   S      0.100000  -0.990000\n"
    "\n"
    " SYMMETRY 2\n"
    " ----------\n"
    "\n"
    "          ORBITAL\n"
    "   Energy         -0.5000\n"
    "   Occ. No.\n"
    "\n"
    "     3H   S      1.000000\n"
    "\n"
    " SYMMETRY 3\n"
    " ----------\n"
    "\n"
    "          ORBITAL\n"
    "   Energy          0.2500\n"
    "   Occ. No.\n"
    "\n"
    "     4O   X      1.000000\n"
    "\n"
    " SYMMETRY 4\n"
    " ----------\n"
    "\n"
    "          ORBITAL\n"
    "   Energy          0.7500\n"
    "   Occ. No.\n"
    "\n"
    "     5O   Y      1.000000\n";

// Hartree times the hartree-to-electronvolt factor, printed through JsonNumber, so the expected
// text matches what the dump prints for the listing's energies byte for byte.
std::string Ev(double hartree) { return JsonNumber(hartree * 27.211386245988); }

TEST(ZtDumpProgram, ReadsAFileThroughDetectionAndTheProgramsLoader) {
  TTempDir dir;
  const std::string path = dir.Write("scf.out", kListing);
  const TRun r = RunProgram(dir, {path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\"fileType\": 4,"), std::string::npos) << r.out;
  // The listing names no program, so "program" is the empty string.
  EXPECT_NE(r.out.find("\"program\": \"\","), std::string::npos);
  EXPECT_NE(r.out.find("\"functions\": 5,"), std::string::npos);
  const std::string energies = "\"energies\": [" + Ev(-20.5) + ", " + Ev(-1.25) + ", " + Ev(-0.5) + ", " +
                               Ev(0.25) + ", " + Ev(0.75) + "]";
  EXPECT_NE(r.out.find(energies), std::string::npos) << r.out;
  // One occupied orbital in each of the first two symmetries makes two occupied orbitals. They are
  // written as the first two entries, each with 2 in a closed shell.
  EXPECT_NE(r.out.find("\"occupations\": [2, 2, 0, 0, 0]"), std::string::npos) << r.out;
  // The symmetry labels are the symmetry numbers as text.
  EXPECT_NE(r.out.find("\"symmetries\": [\"1\", \"1\", \"2\", \"3\", \"4\"]"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("coefficients"), std::string::npos);
  // three atoms from the row labels: O, then H (going on into symmetry 2), then O
  size_t n = 0;
  // Counts the "symbol" keys, one per atom. The ++p continues the search just past each match.
  for (size_t p = 0; (p = r.out.find("\"symbol\"", p)) != std::string::npos; ++p) ++n;
  EXPECT_EQ(n, 3u);

  const TRun c = RunProgram(dir, {"--coefficients", path});
  ASSERT_EQ(c.status, 0) << c.err;
  // The first orbital's row covers all five functions, with zeros for those outside symmetry 1.
  EXPECT_NE(c.out.find("[0.99, 0.1, 0, 0, 0]"), std::string::npos) << c.out;
}

TEST(ZtDumpProgram, AFileItCannotReadGivesTheMessageAndStatus1) {
  TTempDir dir;
  struct TCase {
    const char* name;
    std::string file;
    std::vector<std::string> extra;
    std::string errStart;
  };
  const std::string missing = dir.Path("missing.out");
  const std::string unknown = dir.Write("notes.txt", "nothing to see here\n");
  const std::string gamess = dir.Write("cut.out", " GAMESS VERSION = 1 MAY 2013 (R1)\n");
  const std::string molden = dir.Write("plain.molden", "[Molden Format]\n[Atoms] AU\n");
  // Each entry lists the file, the extra arguments before it, and the expected start of the
  // message. The missing file's empty start only requires some message. The one-line banner has a
  // detectable type but no orbitals. The Molden header names no writer, so without --molden-writer
  // the message points to that option.
  const std::vector<TCase> cases = {
      {"missing file", missing, {}, ""},
      {"unknown content", unknown, {}, "Cannot read file '" + unknown + "'\nThe file type is not recognised\n"},
      {"a GAMESS output without orbitals", gamess, {}, "Cannot read file '" + gamess + "'"},
      // no --molden-writer: the type is known, its writer is not, and the message names the option
      {"undecided Molden file", molden, {}, "Cannot read file '" + molden + "'\nThe file is a Molden file that does not name the program that wrote it: give the writer with --molden-writer N (0 Molpro, 1 Turbomole, 2 ORCA, 3 CFOUR)\n"},
      {"document code", unknown, {"--type", "3"}, "Cannot read file '" + unknown + "'\nFiles of type 3"},
  };
  // Every case must give status 1, nothing on standard output, a non-empty message, and line feeds
  // only.
  for (const auto& c : cases) {
    std::vector<std::string> args = c.extra;
    args.push_back(c.file);
    const TRun r = RunProgram(dir, args);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_FALSE(r.err.empty()) << c.name;
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << c.name << "\n" << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << c.name;
  }
}

// A standard output that cannot take the text (a full disk; /dev/full says so on every write) is
// a failure with the system's reason, whatever the run itself answered; a good one keeps the
// run's status and text.
TEST(ZtDumpOutput, AFailedWriteOfStandardOutputIsReported) {
  TTempDir dir;
  struct TCase {
    const char* name;
    std::string out;
    int status;
    int expected;
  };
  // Only status 0 is turned into 1: the third case keeps 2. A mebibyte exceeds any stdio buffer,
  // so the failure already shows during the write, not only at flush or close.
  const std::vector<TCase> cases = {
      {"a whole JSON", "{\"atoms\": []}\n", 0, 1},
      {"more than a buffer", std::string(1 << 20, 'x'), 0, 1},
      {"an error status stays", "partial\n", 2, 2},
  };
  for (const auto& c : cases) {
    // Every write to /dev/full fails with ENOSPC, whose system text is "No space left on device".
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::FILE* err = std::fopen(dir.Path("err").c_str(), "w");
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(FinishToolOutput(c.out, "its own message\n", c.status, full, err, "zt-dump"), c.expected) << c.name;
    // FinishToolOutput closes the output file but not the error file, so the test closes `err`
    // itself before reading it.
    std::fclose(err);
    // The run's own message comes first, then the single line added for the failed write.
    EXPECT_EQ(dir.Read("err"), "its own message\nzt-dump: cannot write standard output: No space left on device\n")
        << c.name;
  }
  std::FILE* out = std::fopen(dir.Path("out").c_str(), "w");
  std::FILE* err = std::fopen(dir.Path("err").c_str(), "w");
  ASSERT_TRUE(out && err);
  // A writable file keeps the status, receives the text, and gets nothing added to the error side.
  EXPECT_EQ(FinishToolOutput("{}\n", "", 0, out, err, "zt-dump"), 0);
  std::fclose(err);
  EXPECT_EQ(dir.Read("out"), "{}\n");
  EXPECT_EQ(dir.Read("err"), "");
}

TEST(ZtDumpProgram, StandardOutputOnAFullDevice) {
  // Skipped where /dev/full does not exist.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TTempDir dir;
  const std::string path = dir.Write("scf.out", kListing);
  // Even --help, whose own status is 0, must end with 1 once standard output cannot take the text.
  for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {path}, {"--coefficients", path}}) {
    const TRun r = RunProgram(dir, args, "/dev/full");
    EXPECT_EQ(r.status, 1) << args.back() << "\n" << r.err;
    EXPECT_NE(r.err.find("zt-dump: cannot write standard output: No space left on device"), std::string::npos)
        << args.back() << "\n" << r.err;
  }
}

// The answer to the Molden question is taken from the command line.
TEST(ZtDumpProgram, MoldenWriterFromTheCommandLine) {
  TTempDir dir;
  const std::string molden = dir.Write("plain.molden", "[Molden Format]\n[Atoms] AU\n");
  const TRun r = RunProgram(dir, {"--molden-writer", "3", molden});
  // CFOUR (8): read by the CFOUR loader when it is built in, else said to be unread
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("The file type is not recognised"), std::string::npos) << r.err;
  const std::string head = "Cannot read file '" + molden + "'";
  EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
}

// A real output of each program whose reader is built in, when the fixtures are there.
TEST(ZtDumpProgram, RealOutputs) {
  // Skipped unless ZT_FIXTURES_DIR is a directory.
  if (!std::filesystem::is_directory(ZT_FIXTURES_DIR)) GTEST_SKIP() << "no fixtures";
  TTempDir dir;
  struct TCase {
    std::string file;
    int code;
    int atoms;
  };
  const std::string fx = ZT_FIXTURES_DIR;
  // The expected file-type codes are 1, 2 and 9. Each output has 20 atoms and 60 basis functions.
  for (const TCase& c : {TCase{fx + "/gamess/dvb_sp.out", 1, 20}, TCase{fx + "/gaussian/dvb_sp.out", 2, 20},
                         TCase{fx + "/nwchem/dvb_sp_hf.out", 9, 20}}) {
    // A case is checked only when its file exists and Loaders() has a loader for its code.
    if (!std::filesystem::exists(c.file)) continue;
    if (!Loaders().Find(c.code)) continue;  // that reader is not built in
    const TRun r = RunProgram(dir, {c.file});
    ASSERT_EQ(r.status, 0) << c.file << "\n" << r.err;
    EXPECT_NE(r.out.find("\"fileType\": " + std::to_string(c.code) + ","), std::string::npos) << c.file;
    size_t n = 0;
    for (size_t p = 0; (p = r.out.find("\"symbol\"", p)) != std::string::npos; ++p) ++n;
    EXPECT_EQ(n, static_cast<size_t>(c.atoms)) << c.file;
    EXPECT_NE(r.out.find("\"functions\": 60,"), std::string::npos) << c.file;
  }
}

}  // namespace

namespace {

// The first number after `key` in the JSON text (NaN when absent).
double NumberAfter(const std::string& json, const std::string& key, size_t from = 0) {
  // Skips spaces, '[' and ':' after the key, so with "\"charges\"" it lands on the first element
  // of the array. If nothing parses there, from_chars leaves `v` at NaN.
  const size_t p = json.find(key, from);
  if (p == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
  size_t q = p + key.size();
  while (q < json.size() && (json[q] == ' ' || json[q] == '[' || json[q] == ':')) ++q;
  double v = std::numeric_limits<double>::quiet_NaN();
  std::from_chars(json.data() + q, json.data() + json.size(), v);
  return v;
}

// NWChem's unrestricted SCF output lists 22 vectors per spin but the energies of only 18: the
// dump marks both sets partial and says once, on standard error, how many were loaded and why.
// Its output with an effective core potential on I gives the charges NWChem prints (+0.08838 for
// I, from 7 valence electrons, not 53).
TEST(ZtDumpProgram, NWChemPartialSetsAndPotentials) {
  TTempDir dir;
  const std::string data = std::string(ZT_TEST_DATA_DIR) + "/import/nwchem/";
  const TRun r = RunProgram(dir, {data + "h2co_uhf_cation.out"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The exact text, including the "Warning: " prefix and one final line feed, so the warning
  // appears exactly once.
  EXPECT_EQ(r.err,
            "Warning: The file lists 22 orbitals per spin, 18 alpha and 18 beta were loaded: the output gives the "
            "energies of only these (the occupied and the first virtual orbitals), and the vectors without an energy "
            "were left out.\n");
  size_t partial = 0;
  // One partial set per spin, alpha and beta.
  for (size_t p = 0; (p = r.out.find("\"partial\": true", p)) != std::string::npos; ++p) ++partial;
  EXPECT_EQ(partial, 2u) << r.out;
  EXPECT_NE(r.out.find("\"count\": 18,"), std::string::npos);

  // A restricted output with every energy given: no warning and no partial set.
  const TRun full = RunProgram(dir, {data + "h2co_rhf_car.out"});
  ASSERT_EQ(full.status, 0) << full.err;
  EXPECT_EQ(full.err, "");
  EXPECT_EQ(full.out.find("\"partial\": true"), std::string::npos);

  const TRun ecp = RunProgram(dir, {"--populations", data + "ch3i_ecp.out"});
  ASSERT_EQ(ecp.status, 0) << ecp.err;
  const size_t pop = ecp.out.find("\"populations\": {");
  ASSERT_NE(pop, std::string::npos);
  const size_t charges = ecp.out.find("\"charges\"", pop);
  ASSERT_NE(charges, std::string::npos);
  // The first number of "charges" in the population block is carbon's. The number after the next
  // comma is iodine's.
  EXPECT_NEAR(NumberAfter(ecp.out, "\"charges\"", pop), -0.81096, 2e-4);  // C
  EXPECT_NEAR(NumberAfter(ecp.out, ",", charges), 0.08838, 2e-4);          // I
}

// Populations of GAMESS's divinylbenzene against the numbers GAMESS printed.
TEST(ZtDumpProgram, PopulationsOfARealOutput) {
  const std::string path = std::string(ZT_FIXTURES_DIR) + "/gamess/dvb_sp.out";
  if (!std::filesystem::exists(path) || !Loaders().Find(1)) GTEST_SKIP() << "no fixture or no GAMESS reader";
  std::string out, err;
  // Runs in-process with the default table, Loaders().
  ASSERT_EQ(RunZtDump({"--populations", path}, out, err), 0) << err;
  const size_t pop = out.find("\"populations\": {");
  ASSERT_NE(pop, std::string::npos);
  // Gross population plus charge equals the nuclear charge: 6 - 6.004349 = -0.004349 for the first
  // atom.
  EXPECT_NEAR(NumberAfter(out, "\"grossPerAtom\"", pop), 6.004349, 1e-4);
  EXPECT_NEAR(NumberAfter(out, "\"charges\"", pop), -0.004349, 1e-4);
  // The first pair above 0.05: atoms 1 and 2 (0.099 in GAMESS's table).
  EXPECT_NE(out.find("\"atoms\": [1, 2]", pop), std::string::npos);
  EXPECT_NEAR(NumberAfter(out, "\"order\"", pop), 0.099, 0.002);
  // The first number of "total" after "valences" in the population block.
  EXPECT_NEAR(NumberAfter(out, "\"total\"", out.find("\"valences\"", pop)), 3.973, 0.002);
  EXPECT_EQ(out.find("\"spinPerAtom\""), std::string::npos);  // closed shell
  // Without the option nothing of it is written.
  std::string plain, err2;
  ASSERT_EQ(RunZtDump({path}, plain, err2), 0);
  EXPECT_EQ(plain.find("\"populations\""), std::string::npos);
}

}  // namespace
