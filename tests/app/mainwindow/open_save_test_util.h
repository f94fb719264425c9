// Helpers of the opening, saving and export tests of the main window.
#pragma once

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>

#include <string>
#include <vector>

#include "app/mainwindow/mainwindow.h"
#include "import/dialogs.h"
#include "mainwindow_test_util.h"
#include "orbitals/workmo.h"

namespace zt::mwtest {

// The Molden-writer question answered with a fixed program (OK, no ORCA main output).
class FixedMoldenSelector : public IMoldenSelector {
 public:
  int Item = kMoldenMolpro;
  int Shows = 0;
  int Show(const std::string&) override {
    ++Shows;
    return kModalOk;
  }
  int ItemIndex() const override { return Item; }
  bool LoadOutput() const override { return false; }
  std::string OutputFileName() const override { return {}; }
};

inline QByteArray FileBytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write test file");
  f.write(bytes);
}

inline int CalculationCount(TfrChild* c) {
  return c && c->Document() ? c->Document()->WorkMo->ListOfMoUnit()->Count() : -1;
}

// Closes every document window without questions and lets the closed ones go.
inline void CloseAllWindows(TfrMain& m) {
  for (TfrChild* c : m.Children()) {
    c->DoDotShowSaveDialog = true;
    if (QMdiSubWindow* s = m.SubWindowOf(c)) s->close();
  }
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the events queued so far (drops are handled after the drop event has returned), and the
// deferred deletions of closed windows.
inline void Settle() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

}  // namespace zt::mwtest
