/*
 * Shows the lower libraries' messages as modal Qt boxes over the active modal widget or window.
 * The hook installs itself on construction and restores the previous hook on destruction, unless a
 * newer one was installed since.
 */
#include "app/bridge/messagebox.h"

#include <QApplication>
#include <QMessageBox>

namespace zt {

TQtMessageHook::TQtMessageHook() { previous_ = SetMessageHook(this); }

TQtMessageHook::~TQtMessageHook() {
  IMessageHook* current = SetMessageHook(previous_);
  if (current != this) SetMessageHook(current);  // someone else installed a hook since: keep it
}

QWidget* MessageBoxParent() {
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  return QApplication::activeWindow();
}

void TQtMessageHook::ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind) {
  // Every kind other than Warning and Information is shown with the Critical icon.
  QMessageBox::Icon icon = QMessageBox::Critical;
  if (kind == TMessageKind::Warning) icon = QMessageBox::Warning;
  if (kind == TMessageKind::Information) icon = QMessageBox::Information;
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                  MessageBoxParent());
  box.setObjectName("zt_message_box");
  box.exec();
}

}  // namespace zt
