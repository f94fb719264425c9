// Driving the real program under X: starting it, finding its windows with xdotool, typing and
// clicking, screenshots into the build tree, a window manager, and a private virtual screen of a
// given size.  Every wait ends as soon as its condition holds and gives up only after a generous
// deadline, so a slow or busy machine (an ASan build beside other test programs) only runs slower.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "import/moUnitRead.h"
#include "mainwindow_test_util.h"
#include "orbitals/calculation.h"

namespace zt::proctest {

#ifdef ZT_PROGRAM
inline const char* const kProgram = ZT_PROGRAM;
#else
inline const char* const kProgram = nullptr;
#endif

// The longest any single wait of a process test may take before the test calls it a fault.
constexpr int kDeadlineMs = 120000;

// Runs a command line tool to its end (or the deadline) and gives its standard output.
inline QString RunTool(const QString& tool, const QStringList& args, int timeoutMs = kDeadlineMs) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(5000);
  }
  return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Polls `condition` until it holds (true) or the deadline passes (false).
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kDeadlineMs, int pollMs = 100) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    if (condition()) return true;
    if (t.elapsed() >= timeoutMs) return false;
    QThread::msleep(pollMs);
  }
}

// The visible windows whose name matches, in the order xdotool lists them.
inline QStringList Windows(const QString& namePattern) {
  const QString ids = RunTool("xdotool", {"search", "--onlyvisible", "--name", namePattern});
  return ids.isEmpty() ? QStringList() : ids.split('\n');
}

inline QString WindowName(const QString& id) { return RunTool("xdotool", {"getwindowname", id}); }

// The window manager the tests started on the current screen (0 when none runs), so that a step
// that did not come can say what it was doing.
inline qint64 gWindowManagerPid = 0;

inline std::string ProcessState(qint64 pid) {
  if (pid <= 0) return "none";
  QFile stat(QString("/proc/%1/stat").arg(pid)), wchan(QString("/proc/%1/wchan").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return "pid " + std::to_string(pid) + " gone";
  std::string text = "pid " + std::to_string(pid) + " stat " + stat.readAll().trimmed().toStdString();
  if (wchan.open(QIODevice::ReadOnly)) text += " wchan " + wchan.readAll().toStdString();
  return text;
}

// The window a root property names ("window id # 0x..."), 0 when it names none.
inline qulonglong NamedWindow(const QString& xpropOutput) {
  const int hash = static_cast<int>(xpropOutput.indexOf('#'));
  return hash < 0 ? 0 : xpropOutput.mid(hash + 1).trimmed().toULongLong(nullptr, 16);
}

// The check window of the window manager that manages the screen now, 0 when none does.  A window
// manager announces itself with a window of its own that it names on the root and on that window
// itself.  One that has ended leaves the root's property behind, naming a window that went with it:
// that name alone says nothing, so the window must exist and name itself.
inline qulonglong WindowManagerCheckWindow() {
  const qulonglong named = NamedWindow(RunTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}));
  if (named == 0) return 0;
  const QString id = "0x" + QString::number(named, 16);
  return NamedWindow(RunTool("xprop", {"-id", id, "_NET_SUPPORTING_WM_CHECK"})) == named ? named : 0;
}

// What the screen holds, for the log of a step that did not come: the window with the keyboard,
// the active one and every visible window with its name.
inline void DescribeScreen(const char* step) {
  std::string text = std::string("[process test] ") + step + ": focus " +
                     RunTool("xdotool", {"getwindowfocus"}).toStdString() + ", active " +
                     RunTool("xdotool", {"getactivewindow"}).toStdString() + "; visible:";
  for (const QString& w : RunTool("xdotool", {"search", "--onlyvisible", "--name", "."}).split('\n', Qt::SkipEmptyParts))
    text += " " + w.toStdString() + " '" + WindowName(w).toStdString() + "'";
  const qulonglong check = WindowManagerCheckWindow();
  text += "; pointer " + RunTool("xdotool", {"getmouselocation"}).toStdString() + "; window manager " +
          (check ? "announced by 0x" + QString::number(check, 16).toStdString() : std::string("not announced")) +
          " (root names " + RunTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).toStdString() + "; " +
          ProcessState(gWindowManagerPid) + "); top level windows:\n" +
          RunTool("xwininfo", {"-root", "-children"}).toStdString();
  std::fprintf(stderr, "%s\n", text.c_str());
}

// The X window id of the first visible window whose name matches, empty when none came in time.
inline QString WaitForWindow(const QString& namePattern, int timeoutMs = kDeadlineMs) {
  QString id;
  WaitUntil(
      [&] {
        const QStringList ids = Windows(namePattern);
        if (!ids.isEmpty()) id = ids.first();
        return !id.isEmpty();
      },
      timeoutMs, 200);
  // (A short wait looks for a window that should not come: its absence is no news.)
  if (id.isEmpty() && timeoutMs >= kDeadlineMs) DescribeScreen(("no window named " + namePattern.toStdString()).c_str());
  return id;
}

// True once no visible window's name matches.
inline bool WaitForNoWindow(const QString& namePattern, int timeoutMs = kDeadlineMs) {
  return WaitUntil([&] { return Windows(namePattern).isEmpty(); }, timeoutMs, 200);
}

inline void Keys(const QStringList& keys) {
  for (const QString& k : keys) RunTool("xdotool", {"key", k});
}

// Types text into the focused window.
inline void TypeText(const QString& text) { RunTool("xdotool", {"type", "--delay", "5", text}); }

inline void Focus(const QString& id) { RunTool("xdotool", {"windowfocus", "--sync", id}); }

// Gives a window the keyboard and waits until the X server says it has it, so that the keys sent
// next reach it (true), or the deadline passes (false).  The request is made again while another
// window has the keyboard: one of the program's windows shown meanwhile (a tool window coming up
// late on a busy machine) may take it, as it would from a user, who would click again.
inline bool FocusAndWait(const QString& id, int timeoutMs = kDeadlineMs) {
  QElapsedTimer sinceRequest;
  Focus(id);
  sinceRequest.start();
  const bool got = WaitUntil(
      [&] {
        if (RunTool("xdotool", {"getwindowfocus"}) == id) return true;
        if (sinceRequest.elapsed() > 2000) {
          Focus(id);
          sinceRequest.restart();
        }
        return false;
      },
      timeoutMs, 100);
  if (!got) DescribeScreen(("no keyboard for window " + id.toStdString()).c_str());
  return got;
}

// Waits until a window has the keyboard without asking for it (a window the program shows is
// given it by the window manager, at once or a moment later); false when the deadline passes.
inline bool WaitForKeyboard(const QString& id, int timeoutMs = kDeadlineMs) {
  const bool got = WaitUntil([&] { return RunTool("xdotool", {"getwindowfocus"}) == id; }, timeoutMs, 100);
  if (!got) DescribeScreen(("the keyboard never came to window " + id.toStdString()).c_str());
  return got;
}

// The first visible window whose name matches and that is not `except` (a question named like the
// main window), empty when none came in time.
inline QString WaitForOtherWindow(const QString& namePattern, const QString& except, int timeoutMs = kDeadlineMs) {
  QString id;
  WaitUntil(
      [&] {
        for (const QString& w : Windows(namePattern))
          if (w != except) id = w;
        return !id.isEmpty();
      },
      timeoutMs, 200);
  return id;
}

// The window that has the keyboard, as the window manager says (decimal id, as xdotool gives ids).
inline QString ActiveWindow() { return RunTool("xdotool", {"getactivewindow"}); }

// A window's rectangle on the screen (its client area), empty when it is not known.
inline QRect GeometryOf(const QString& id) {
  // xwininfo gives the client area where the X server has it; xdotool's geometry of a framed
  // window puts it lower by the window manager's title bar.
  int x = 0, y = 0, w = 0, h = 0;
  for (const QString& line : RunTool("xwininfo", {"-id", id}).split('\n')) {
    const QStringList kv = line.trimmed().split(':');
    if (kv.size() != 2) continue;
    const int v = kv[1].trimmed().toInt();
    if (kv[0] == "Absolute upper-left X") x = v;
    if (kv[0] == "Absolute upper-left Y") y = v;
    if (kv[0] == "Width") w = v;
    if (kv[0] == "Height") h = v;
  }
  return QRect(x, y, w, h);
}

// Samples a value every 100 ms until it has kept one value for `quietMs` and `usable` holds of it
// (true), or the deadline passes (false); `last` is the value sampled last, `changes` counts how
// often it changed.
template <class T, class Sample, class Usable>
bool WaitUntilSteady(Sample sample, Usable usable, T& last, int& changes, int quietMs = 600,
                     int timeoutMs = kDeadlineMs) {
  last = sample();
  QElapsedTimer still;
  still.start();
  return WaitUntil(
      [&] {
        T now = sample();
        if (!(now == last)) {
          last = std::move(now);
          ++changes;
          still.restart();
        }
        return usable(last) && still.elapsed() >= quietMs;
      },
      timeoutMs, 100);
}

// Waits until a window's rectangle has stayed the same for `quietMs` (the window manager and the
// program have placed it); the rectangle then.
inline QRect SettledGeometry(const QString& id, int quietMs = 600, int timeoutMs = kDeadlineMs) {
  QRect last;
  int changes = 0;
  const bool settled = WaitUntilSteady([&] { return GeometryOf(id); }, [](const QRect&) { return true; }, last,
                                       changes, quietMs, timeoutMs);
  if (!settled)
    std::fprintf(stderr, "[process test] window %s never kept its place for %d ms (%d changes, last %d,%d %dx%d)\n",
                 id.toStdString().c_str(), quietMs, changes, last.x(), last.y(), last.width(), last.height());
  return last;
}

// The managed windows from the bottom of the stack to its top, as the window manager keeps them.
inline std::vector<qulonglong> Stacking() {
  std::vector<qulonglong> ids;
  const QString out = RunTool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
  const int hash = static_cast<int>(out.indexOf('#'));
  if (hash < 0) return ids;
  for (const QString& id : out.mid(hash + 1).split(',', Qt::SkipEmptyParts))
    ids.push_back(id.trimmed().toULongLong(nullptr, 16));
  return ids;
}

// The visible windows of a process.
inline QStringList WindowsOf(qint64 pid) {
  return RunTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)})
      .split('\n', Qt::SkipEmptyParts);
}

// A screenshot of the whole screen into the build tree's picture folder; its path.
inline QString Shot(const std::string& name) {
  const QString path = QString::fromStdString(mwtest::OutputDir() + "/" + name);
  RunTool("import", {"-window", "root", path});
  return path;
}

// Types `path` into the file dialog named `caption` (Qt's own: the name field has the keyboard)
// once it has the keyboard, and accepts it; true once the dialog has gone.  The path is typed in
// quotes, as the dialog takes one or more names: the field's completer then has no name to offer.
// Unquoted, its list could come up at any moment (once the folder has been read in the
// background) and take the Return that should accept the dialog.
// `place`, when given, receives where the dialog stood, its frame's margin included: without a
// compositor the screen keeps showing the dialog there until the program paints that part again,
// which on a busy machine may be after the load the dialog started, so a picture of the screen
// tells nothing of the program there until then.
inline bool ChooseInFileDialog(const QString& caption, const QString& path, QRect* place = nullptr) {
  const QString pattern = "^" + caption + "( |$)";
  const QString dialog = WaitForWindow(pattern);
  if (dialog.isEmpty() || !FocusAndWait(dialog)) return false;
  if (place) *place = GeometryOf(dialog).adjusted(-12, -40, 12, 12);
  Keys({"ctrl+a"});
  TypeText('"' + path + '"');
  Keys({"Return"});
  if (WaitForNoWindow(pattern)) return true;
  DescribeScreen(("file dialog " + caption.toStdString() + " stayed").c_str());
  Shot("file_dialog_stayed.png");
  return false;
}

// File > Open from the keyboard on the main window, and `path` chosen in its dialog (`place` as
// for ChooseInFileDialog).
inline bool OpenThroughTheFileDialog(const QString& main, const QString& path, QRect* place = nullptr) {
  if (!FocusAndWait(main)) return false;
  Keys({"ctrl+o"});
  return ChooseInFileDialog("Open", path, place);
}

// Screenshots of the whole screen (kept under `name`) until one shows what `ready` looks for (the
// program has painted it) or the deadline passes; the last one.
inline QImage ShotWhen(const std::string& name, const std::function<bool(const QImage&)>& ready,
                       int timeoutMs = kDeadlineMs) {
  QImage img;
  WaitUntil(
      [&] {
        img = QImage(Shot(name));
        return !img.isNull() && ready(img);
      },
      timeoutMs, 300);
  return img;
}

inline bool HaveTools(std::string& missing) {
  for (const char* t : {"xdotool", "import"})
    if (QStandardPaths::findExecutable(t).isEmpty()) missing += std::string(t) + " ";
  return missing.empty();
}

inline bool HaveWindowManager() {
  return !QStandardPaths::findExecutable("openbox").isEmpty() && !QStandardPaths::findExecutable("xprop").isEmpty();
}

// The program, started with `args` on the current display; killed when this goes.
class ProgramRun {
 public:
  explicit ProgramRun(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(kProgram), args);
    process.waitForStarted(kDeadlineMs);
  }
  ~ProgramRun() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(kDeadlineMs);
    }
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // The program's end within the deadline; its exit status, -1 when it did not end or crashed.
  int WaitForExit(int timeoutMs = kDeadlineMs) {
    if (!process.waitForFinished(timeoutMs)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }
  // Focuses the main window and types Alt+F4; the exit status (-1 when it did not end).
  int CloseWithAltF4(const QString& mainId) {
    if (!FocusAndWait(mainId)) return -1;
    Keys({"alt+F4"});
    return WaitForExit();
  }
  QString Output() { return QString::fromLocal8Bit(process.readAll()); }

  QProcess process;
};

// openbox on the current display while this lives, when it is installed: the faults of focus and
// of stacking show under a real window manager, not on a bare X server.
class WindowManagerRun {
 public:
  WindowManagerRun() {
    const QString wm = QStandardPaths::findExecutable("openbox");
    if (wm.isEmpty()) return;
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Running once it has announced itself with a check window of its own (the active window is
    // named only once some window is active).  A window manager that ended before (the previous
    // test's) leaves its announcement on the root: it goes first, so that only this one's can
    // count.  The window manager is a tool of the tests, not the program under test: one that
    // ended before it announced itself is started again, and what it said goes to the log.
    ForgetEndedWindowManager();
    bool started = false;
    ok_ = WaitUntil([&] {
      if (!started || process_.state() == QProcess::NotRunning || process_.waitForFinished(0)) {
        if (started)
          std::fprintf(stderr, "[process test] openbox ended before it ran (status %d): %s\n", process_.exitCode(),
                       process_.readAll().constData());
        process_.start(wm, {});
        started = process_.waitForStarted(kDeadlineMs);
        return false;
      }
      return WindowManagerCheckWindow() != 0;
    });
    if (!ok_)
      std::fprintf(stderr, "[process test] openbox did not announce itself on %s\n", qgetenv("DISPLAY").constData());
    previousPid_ = gWindowManagerPid;
    gWindowManagerPid = process_.processId();
  }
  ~WindowManagerRun() {
    gWindowManagerPid = previousPid_;
    if (process_.state() == QProcess::NotRunning || process_.waitForFinished(0)) {
      // Gone before the test ended: whatever the test saw after that was seen without it.
      if (ok_)
        std::fprintf(stderr, "[process test] openbox had ended during the test (status %d, %s): %s\n",
                     process_.exitCode(), process_.exitStatus() == QProcess::CrashExit ? "crashed" : "exited",
                     process_.readAll().constData());
    } else {
      process_.terminate();
      if (!process_.waitForFinished(kDeadlineMs)) {
        process_.kill();
        process_.waitForFinished(kDeadlineMs);
      }
    }
    // The next test on this screen, with a window manager of its own or without one, finds none
    // announced (programs started later read the root's properties to learn what it offers).
    ForgetEndedWindowManager();
  }
  WindowManagerRun(const WindowManagerRun&) = delete;
  WindowManagerRun& operator=(const WindowManagerRun&) = delete;

  // Whether the window manager runs and manages the screen.
  bool Ok() const { return ok_; }

 private:
  // Takes off the root what a window manager that has ended left there: its announcement and the
  // list of what it offered (a program started later would send its requests to no one).  The X
  // server takes the check window away once it has seen the window manager's connection close,
  // which may come a moment after its process has ended.
  static void ForgetEndedWindowManager() {
    if (!WaitUntil([] { return WindowManagerCheckWindow() == 0; })) {
      std::fprintf(stderr, "[process test] a window manager still runs on %s\n", qgetenv("DISPLAY").constData());
      return;
    }
    RunTool("xprop", {"-root", "-remove", "_NET_SUPPORTING_WM_CHECK"});
    RunTool("xprop", {"-root", "-remove", "_NET_SUPPORTED"});
  }

  QProcess process_;
  bool ok_ = false;
  qint64 previousPid_ = 0;
};

// A private virtual X screen of the given size with openbox on it, for as long as this lives: the
// program and every tool started meanwhile (xdotool, import, xprop) use it, so tests at different
// screen sizes never share a screen.  The test program's own windows stay on its display.
class VirtualScreen {
 public:
  VirtualScreen(int width, int height) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) return;
    // -noreset: a server resets whenever its last client goes, and before the window manager has
    // connected every probe of the tests is the last one; a reset while it connects could drop it.
    server_.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0",
                         QString("%1x%2x24").arg(width).arg(height)});
    if (!server_.waitForStarted(kDeadlineMs)) return;
    QByteArray number;
    WaitUntil([&] {
      server_.waitForReadyRead(200);
      number += server_.readAllStandardOutput();
      return number.contains('\n') || server_.state() == QProcess::NotRunning;
    });
    if (!number.contains('\n')) return;
    previous_ = qgetenv("DISPLAY");
    display_ = ":" + QString::fromLatin1(number.trimmed());
    qputenv("DISPLAY", display_.toLatin1());
    wm_ = std::make_unique<WindowManagerRun>();
  }
  ~VirtualScreen() {
    wm_.reset();
    if (!display_.isEmpty()) qputenv("DISPLAY", previous_);
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      if (!server_.waitForFinished(kDeadlineMs)) {
        server_.kill();
        server_.waitForFinished(kDeadlineMs);
      }
    }
  }
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  bool Ok() const { return !display_.isEmpty() && wm_ && wm_->Ok(); }
  QString Display() const { return display_; }

 private:
  QProcess server_;
  QByteArray previous_;
  QString display_;
  std::unique_ptr<WindowManagerRun> wm_;
};

// A document of gaussian/dvb_sp.out written by the document layer under `name` in the build tree,
// after `adjust` has had its say (titles shown and the like); its path, empty when the fixture
// could not be read.
inline std::string WriteDvbDocument(const std::string& name, const std::function<void(TDocument&)>& adjust = {}) {
  std::unique_ptr<TMoUnit> unit = TMoUnit::CreateEmpty();
  if (!ReadFile(*unit, mwtest::Fixture("gaussian/dvb_sp.out"), nullptr, kFileTypeGaussian)) return {};
  TDocument doc;
  doc.AddCalculation(std::move(unit));
  doc.ApplyOptions();
  doc.ShowAll(false);
  if (adjust) adjust(doc);
  const std::string path = mwtest::OutputDir() + "/" + name;
  doc.SaveToOrbsFile(path);
  return path;
}

}  // namespace zt::proctest

// Skips a process test where the program, an X display or the X tools are missing.
#define REQUIRE_PROCESS_TOOLS()                                                                  \
  do {                                                                                           \
    if (!zt::proctest::kProgram) GTEST_SKIP() << "the program is not built";                     \
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "needs xvfb-run";        \
    std::string missing_;                                                                        \
    if (!zt::proctest::HaveTools(missing_)) GTEST_SKIP() << "missing tools: " << missing_;       \
  } while (0)

// A test that starts the program on screens of its own, each with a window manager.
#define REQUIRE_FRESH_SCREENS()                                                                   \
  do {                                                                                           \
    REQUIRE_PROCESS_TOOLS();                                                                     \
    if (!zt::proctest::HaveWindowManager() || QStandardPaths::findExecutable("xwininfo").isEmpty() || \
        QStandardPaths::findExecutable("Xvfb").isEmpty())                                        \
      GTEST_SKIP() << "needs Xvfb, openbox, xprop and xwininfo";                                 \
  } while (0)
