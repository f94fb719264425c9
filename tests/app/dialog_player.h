// Plays the user in Qt's own dialogs during a test: a timer waits for the dialog to be shown and
// acts on it (reads a message and presses its button, or whatever the caller does), and answers
// a command's file dialog through the dialog service.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "app/bridge/dialogservice.h"

#include <functional>
#include <string>

namespace zt_test {

// Plays the user in the next dialog of type T once it is shown; the timer that waits for it
// (the caller stops it when the dialog never came).
template <class T>
QPointer<QTimer> OnDialog(const std::function<void(T&)>& act) {
  QPointer<QTimer> timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = qobject_cast<T*>(w);
      if (!d || !d->isVisible()) continue;
      timer->stop();
      timer->deleteLater();
      act(*d);
      return;
    }
  });
  timer->start();
  return timer;
}

// Reads the text of the next message box and presses its default button.
inline QPointer<QTimer> ReadMessage(QString* text) {
  return OnDialog<QMessageBox>([text](QMessageBox& m) {
    *text = m.text();
    if (QAbstractButton* b = m.button(QMessageBox::Ok))
      b->click();
    else
      m.reject();
  });
}

// Triggers `action` and answers the file dialog it asks for with `file`; the text of the message
// box it showed (empty when none).  `caption` gets the file dialog's title (empty when none was
// asked for).  The answer is given through the program's dialog service, so no timer has to
// find a window in time (on a loaded machine one could miss it and leave the test waiting).
inline QString TriggerWithFile(QAction* action, const std::string& file, QString* caption) {
  zt::ScriptedDialogService script;  // restores the previous service when it goes
  script.PushOpenAnswer(QStringList{QString::fromStdString(file)});
  QString direct;
  const QPointer<QTimer> reader = ReadMessage(&direct);  // a box shown without the service
  action->trigger();
  if (reader) delete reader.data();
  for (const auto& call : script.Calls())
    if (call.kind == zt::ScriptedDialogService::Kind::Open) {
      if (caption) *caption = call.Caption;
      break;
    }
  const QStringList texts = script.MessageTexts();
  return texts.isEmpty() ? direct : texts.first();
}

}  // namespace zt_test
