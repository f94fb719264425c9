// Helpers of the opening, saving and export tests of the main window.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <QTimer>

#include <string>
#include <vector>

#include "app/mainwindow/importdialogs.h"
#include "app/mainwindow/mainwindow.h"
#include "import/dialogs.h"
#include "mainwindow_test_util.h"
#include "orbitals/workmo.h"

namespace zt::mwtest {

// Plays the user at the program's real "Select MOLDEN generator" dialog while it lives: each time
// the dialog is up, picks Item and, for ORCA, names Output (an empty Output unchecks the box), then
// presses OK; with Cancel it closes the window instead.  Shows counts the times it answered.
class MoldenSelectorUser : public QObject {
 public:
  int Item = kMoldenMolpro;
  bool Cancel = false;
  QString Output;
  int Shows = 0;
  MoldenSelectorUser() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }

 private:
  void Poll() {
    auto* d = qobject_cast<TfrMOLDENselector*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    ++Shows;
    if (Shows > 100) {  // the dialog keeps refusing the answer: end it rather than hang the test
      d->close();
      return;
    }
    if (Cancel) {
      d->close();
      return;
    }
    d->Item(Item)->click();
    if (Item == kMoldenORCA) {
      d->OutputBox()->setChecked(!Output.isEmpty());
      d->OutputField()->SetText(Output);
    }
    d->OkButton()->click();
  }
  QTimer timer_;
};

// The same for the Spartan companion question: OK with the names given (an empty name unchecks
// its box), or Cancel.
class SpartanQuestionUser : public QObject {
 public:
  bool Cancel = false;
  QString Voutput, Archive;
  int Shows = 0;
  SpartanQuestionUser() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }

 private:
  void Poll() {
    auto* d = qobject_cast<TfrSpartanVerboseLoad*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    if (++Shows > 100 || Cancel) {
      d->CancelButton()->click();
      return;
    }
    d->VoutputBox()->setChecked(!Voutput.isEmpty());
    d->VoutputField()->SetText(Voutput);
    d->ArchiveBox()->setChecked(!Archive.isEmpty());
    d->ArchiveField()->SetText(Archive);
    d->OkButton()->click();
  }
  QTimer timer_;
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
