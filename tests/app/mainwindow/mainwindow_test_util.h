// Helpers of the main-window tests: the program started in-process (no event loop), scripted
// dialogs, recording tool windows and the fixtures.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <ostream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/bridge/dialogservice.h"
#include "app/mainwindow/mainwindow.h"
#include "app/mainwindow/startup.h"
#include "document/diagramcontroller.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zt::mwtest {

inline std::string Fixture(const std::string& relative) {
  return std::string(ZT_FIXTURES_DIR) + "/" + relative;
}
inline bool HaveFixture(const std::string& relative) { return std::filesystem::exists(Fixture(relative)); }

inline std::string OutputDir() {
  const std::string dir = ZT_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(dir);
  return dir;
}

// The program started in-process: scripted dialogs installed first, the table run, the main
// window shown (first-show steps done), no event loop.  Ends the session when it goes.
class AppSession {
 public:
  explicit AppSession(std::vector<std::string> args = {},
                      std::function<void(std::vector<StartupRow>&)> adjust = nullptr, bool splash = false) {
    args.insert(args.begin(), "zentoralis");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    StartOptions o;
    o.Exec = false;
    o.Splash = splash;
    o.AdjustTable = std::move(adjust);
    Status = RunZentoralis(static_cast<int>(args.size()), argv.data(), o);
  }
  ~AppSession() { EndZentoralis(); }
  AppSession(const AppSession&) = delete;
  AppSession& operator=(const AppSession&) = delete;

  TfrMain& Main() { return *frMain(); }
  int Status = -1;
  ScriptedDialogService Dialogs;  // installed before the session's windows exist
};

// A click with the text tool in the middle of the window's diagram: on the plot area, it opens the
// mark editor there.
inline void ClickWithTextTool(TfrMain& m, TfrChild* c) {
  m.SetAct(DRAW_TEXT);
  const int x = c->MoChart()->width() / 2, y = c->MoChart()->height() / 2;
  c->Controller().MouseDown(TMouseButton::Left, 0, x, y);
  c->Controller().MouseUp(TMouseButton::Left, 0, x, y);
}

// A window that records the hub's calls into a shared log.
class RecordingWindow : public IToolWindow {
 public:
  RecordingWindow(std::string name, std::vector<std::string>* log, bool visible = true)
      : name_(std::move(name)), log_(log), widget_(std::make_unique<QWidget>()) {
    widget_->setWindowTitle(QString::fromStdString(name_));
    widget_->setVisible(visible);
  }
  QWidget* Widget() override { return widget_.get(); }
  void Refresh(TDocument* document, bool structureChanged) override {
    log_->push_back(name_);
    LastDocument = document;
    if (Raise) throw std::runtime_error(name_ + " failed");
  }
  TDocument* LastDocument = nullptr;
  bool Raise = false;

 private:
  std::string name_;
  std::vector<std::string>* log_;
  std::unique_ptr<QWidget> widget_;
};

// Waits until a shown window's frame has stayed the same while every placing step the program
// schedules after a show has had its turn (the main window is fitted again up to a second after
// it is shown, a dialog is placed again once framed), as before a person's click; the frame then.
// Each step runs as soon as it is due while the events are processed here, so a slow machine
// only waits longer.
inline QRect SettledFrame(QWidget& w, int quietMs = 1200, int timeoutMs = 120000) {
  QRect last = w.frameGeometry();
  QElapsedTimer still;
  still.start();
  const bool settled = QTest::qWaitFor(
      [&] {
        const qint64 quiet = still.elapsed();  // taken before the events below are processed
        QApplication::processEvents();
        const QRect now = w.frameGeometry();
        if (now != last) {
          last = now;
          still.restart();
          return false;
        }
        return quiet >= quietMs;
      },
      timeoutMs);
  if (!settled) ADD_FAILURE() << "the window kept moving";
  return last;
}

}  // namespace zt::mwtest
