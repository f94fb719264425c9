// Start-up of the program: the table of the windows created once, in their fixed order, with a
// factory per row; the splash; the main window's first showing; the event loop.  main() calls
// RunZentoralis; tests call it in-process with Exec = false and end the session themselves.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace zt {

class TfrMain;
class TQtProgressHook;
class DialogMessageHook;
struct StartupSession;

// One row of the table.  An empty factory stands for a window not built yet: the row is logged
// as made and nothing else happens.
struct StartupRow {
  int Number = 0;          // 1...38
  std::string ClassName;   // "TfrMain", "TfrAbout", ...
  std::string Caption;     // the window's caption (empty for palettes and modules)
  std::function<void(StartupSession&)> Factory;
};

// What start-up wrote, one entry per row run.
struct CreationLogEntry {
  int Number = 0;
  std::string ClassName;
  bool Built = false;        // the row has a factory
  bool AnyWindowShown = false;  // a window of the program was visible when the row ran
};

// The windows and services of one run of the program.  The factories store what they make here;
// it lives until EndZentoralis (or the end of RunZentoralis with Exec).
struct StartupSession {
  TfrMain* Main = nullptr;                   // owned (deleted at the end)
  std::vector<std::unique_ptr<QObject>> Owned;  // secondary windows and helpers, freed last-first
  std::vector<std::function<void()>> AtEnd;     // run before the windows are freed
  std::unique_ptr<TQtProgressHook> Progress;
  std::unique_ptr<DialogMessageHook> Messages;
  std::vector<CreationLogEntry> Log;
  std::vector<std::string> Arguments;        // after the program name
  // Keeps `object` alive for the session and returns it.
  template <class T>
  T* Keep(std::unique_ptr<T> object) {
    T* raw = object.get();
    Owned.push_back(std::move(object));
    return raw;
  }
};

// The 38 rows in their order; "Analyze MO compositions" is not among them (made per use).
std::vector<StartupRow> StartupTable();

struct StartOptions {
  bool Exec = true;      // run the event loop; false: return after the first show (tests)
  bool Splash = true;
  bool Show = true;      // show the main window
  // Changes the table before it runs (tests add raising or recording rows).
  std::function<void(std::vector<StartupRow>&)> AdjustTable;
};

// The program: initialises the application (made here unless one exists), runs the table, shows
// the main window and, with Exec, the event loop.  Returns the exit status: 0 normally, 1 when a
// factory raised (after the error box).  Without Exec the session stays alive for the caller.
int RunZentoralis(int argc, char** argv, StartOptions options = {});
// The session of the last RunZentoralis without Exec (nullptr when none).
StartupSession* CurrentSession();
// Frees the session of a RunZentoralis without Exec: closes and frees every window.
void EndZentoralis();

}  // namespace zt
