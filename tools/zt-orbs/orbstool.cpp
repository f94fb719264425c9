#include "tools/zt-orbs/orbstool.h"

#include <exception>
#include <memory>

#include "core/messages.h"
#include "density3d/densjob.h"
#include "document/document.h"
#include "document/orbsfile.h"
#include "import/filetype.h"
#include "import/moUnitRead.h"
#include "orbitals/calculation.h"
#include "orbitals/workmo.h"
#include "tools/zt-dump/dump.h"

namespace zt {

namespace {

// Boxes the import and the document would show go to standard error.
class TErrMessages : public IMessageHook {
 public:
  // The constructor installs this hook and keeps the one it replaces, and the destructor puts that
  // one back, so hooks nest. Copies are deleted because two of them would restore the previous
  // hook twice.
  explicit TErrMessages(std::string& err) : err_(err), previous_(SetMessageHook(this)) {}
  ~TErrMessages() override { SetMessageHook(previous_); }
  TErrMessages(const TErrMessages&) = delete;
  TErrMessages& operator=(const TErrMessages&) = delete;
  void ShowMessageBox(const std::string& text, const std::string&, TMessageKind kind) override {
    std::string t = text;
    // Carriage returns become line feeds, so a CR-separated text reads line by line on standard
    // error. A CR LF pair becomes two line feeds.
    for (char& c : t)
      if (c == '\r') c = '\n';
    if (kind == TMessageKind::Warning) err_ += "Warning: ";
    err_ += t;
    // Each message ends with a line feed. An empty text still adds one, after "Warning: " for a
    // warning.
    if (t.empty() || t.back() != '\n') err_ += '\n';
  }

 private:
  std::string& err_;
  IMessageHook* previous_;
};

std::string CannotRead(const std::string& path) { return "Cannot read file '" + path + "'\n"; }

// The same for a document, with the reason the load gives (a refused size or version) on the
// next line, as the program shows it.
std::string CannotReadDocument(const TDocument& doc, const std::string& path) {
  // An empty LoadFailure gives only the "Cannot read file" line.
  return CannotRead(path) + (doc.LoadFailure.empty() ? std::string() : doc.LoadFailure + "\n");
}

// An exception from saving becomes one line in `err` and a false result, so the command ends with
// status 1 instead of ending the process.
bool Save(TDocument& doc, const std::string& path, std::string& err) {
  try {
    doc.SaveToOrbsFile(path);
    return true;
  } catch (const std::exception& e) {
    err += std::string(e.what()) + "\n";
    return false;
  }
}

const char* KindName(const TMoUnit* u) {
  // 1 is alpha, 2 is beta, and any other value counts as restricted.
  switch (u->KindActiveOrb()) {
    case 1: return "alpha";
    case 2: return "beta";
    default: return "restricted";
  }
}

}  // namespace

std::string ZtOrbsUsage() {
  return "usage: zt-orbs make OUT.orbs OUTPUT...\n"
         "       zt-orbs resave IN.orbs OUT.orbs\n"
         "       zt-orbs info FILE.orbs\n";
}

std::string DocumentSummaryJson(TDocument& doc, const std::vector<unsigned char>& fileBytes) {
  std::string j = "{\n";
  TOrbsLayout layout;
  // If unpacking or scanning throws, "payloadBytes" is left out and `layout` keeps its default
  // values. The rest of the summary is still written.
  try {
    std::unique_ptr<TMemoryStream> payload = UnpackOrbs(fileBytes);
    layout = ScanOrbsPayload(*payload);
    j += "  \"payloadBytes\": " + std::to_string(payload->Size()) + ",\n";
  } catch (...) {
  }
  j += "  \"fileBytes\": " + std::to_string(fileBytes.size()) + ",\n";
  j += "  \"version\": " + JsonNumber(layout.Version) + ",\n";
  j += "  \"minCompatibleVersion\": " + JsonNumber(layout.MinCompatibleVersion) + ",\n";
  j += "  \"rows\": [";
  for (size_t i = 0; i < layout.Rows.size(); ++i)
    j += (i ? ", " : "") + std::string("{\"row\": ") + std::to_string(layout.Rows[i].Number) +
         ", \"bytes\": " + std::to_string(layout.Rows[i].Size) + "}";
  j += "],\n";
  j += "  \"trailingBytes\": " + std::to_string(layout.TrailingBytes) + ",\n";
  j += "  \"calculations\": [";
  const TListOfMoUnit& list = *doc.WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) {
    const TMoUnit* u = list.Get(i);
    j += std::string(i ? "," : "") + "\n    {\"name\": " + JsonString(u->Name()) + ", \"kind\": \"" + KindName(u) +
         "\", \"visible\": " + (u->GetVisible() ? "true" : "false") +
         ", \"orbitals\": " + std::to_string(u->MoList() ? u->MoList()->Count() : 0) +
         ", \"levels\": " + std::to_string(u->OptMoLst() ? u->OptMoLst()->Count() : 0) + "}";
  }
  // An empty list closes as "[]" on the same line; otherwise the bracket goes on a line of its own
  // after the last entry.
  j += list.Count() ? "\n  ],\n" : "],\n";
  j += "  \"annotations\": {\"marks\": " + std::to_string(doc.MoMarks->Count()) +
       ", \"pictures\": " + std::to_string(doc.MoImages->Count()) +
       ", \"electrons\": " + std::to_string(doc.MoElectrs->Count()) +
       ", \"connectors\": " + std::to_string(doc.MoConnectors->Count()) +
       ", \"spectrumMarks\": " + std::to_string(doc.SpectrMarks->Count()) +
       ", \"spectrumConnectors\": " + std::to_string(doc.SpectrConnectors->Count()) + "},\n";
  j += "  \"densityJobs\": " + std::to_string(doc.DensJobs->Count()) + ",\n";
  j += "  \"minE\": " + JsonNumber(doc.MinE) + ",\n";
  j += "  \"maxE\": " + JsonNumber(doc.MaxE) + ",\n";
  j += "  \"description\": " + JsonString(doc.DocumentDescription.Description) + ",\n";
  j += std::string("  \"damaged\": ") + (doc.LoadWasDamaged() ? "true" : "false") + "\n";
  j += "}\n";
  return j;
}

int RunZtOrbs(const std::vector<std::string>& args, std::string& out, std::string& err) {
  // With no arguments the usage goes to `err` with status 2. For -h or --help it goes to `out`
  // with status 0.
  if (args.empty() || args[0] == "-h" || args[0] == "--help") {
    (args.empty() ? err : out) += ZtOrbsUsage();
    return args.empty() ? 2 : 0;
  }
  // Installed only after the usage check, it stays in place until RunZtOrbs returns, for every
  // command.
  TErrMessages messages(err);
  const std::string& command = args[0];

  // "make OUT" with no outputs runs the loop zero times and saves an empty document.
  if (command == "make" && args.size() >= 2) {
    TDocument doc;
    for (size_t i = 2; i < args.size(); ++i) {
      const std::string& path = args[i];
      int type = -1;
      try {
        // A detection exception leaves its message in `err` and `type` at -1, which is then
        // refused as unread.
        type = GetFileType(path);
      } catch (const std::exception& e) {
        err += std::string(e.what()) + "\n";
      }
      // Code 3, the document type in the dump's own message, is refused like an undetected file.
      if (type < 0 || type == 3) {
        err += CannotRead(path);
        return 1;
      }
      std::unique_ptr<TMoUnit> unit = TMoUnit::CreateEmpty();
      if (!ReadFile(*unit, path, nullptr, type)) {
        // The twin is taken out before ClearAndFree so both units are freed together. "Cannot read
        // file" is added only when `err` is still empty, that is, when no message reached the
        // hook.
        std::unique_ptr<TMoUnit> twin = unit->ReleaseOwnedTwin();
        TMoUnit::ClearAndFree(std::move(unit), std::move(twin));
        if (err.empty()) err += CannotRead(path);
        return 1;
      }
      doc.AddCalculation(std::move(unit));
    }
    doc.ApplyOptions();
    doc.ShowAll(false);
    return Save(doc, args[1], err) ? 0 : 1;
  }

  if (command == "resave" && args.size() == 3) {
    TDocument doc;
    if (!doc.LoadFromOrbsFile(args[1])) {
      err += CannotReadDocument(doc, args[1]);
      return 1;
    }
    return Save(doc, args[2], err) ? 0 : 1;
  }

  if (command == "info" && args.size() == 2) {
    TDocument doc;
    if (!doc.LoadFromOrbsFile(args[1])) {
      err += CannotReadDocument(doc, args[1]);
      return 1;
    }
    std::vector<unsigned char> bytes;
    try {
      // If the file cannot be read again, `bytes` stays empty. The summary then shows "fileBytes":
      // 0 and the default layout, because unpacking fails inside it.
      bytes = ReadWholeFile(args[1]);
    } catch (...) {
    }
    out += DocumentSummaryJson(doc, bytes);
    return 0;
  }

  // Any other command, or a known one with the wrong number of arguments.
  err += ZtOrbsUsage();
  return 2;
}

}  // namespace zt
