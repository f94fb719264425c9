// The help viewer: HTML pages in a QTextBrowser window.  Pages are looked up in
// <program folder>/../share/zentoralis/help, then <program folder>/../help; "index.html" is the
// table of contents and "ctx-<n>.html" the page of help context n.  A missing page opens the
// contents; a missing folder gives one message naming the folders tried.
#pragma once

#include <QStringList>
#include <QWidget>

#include "app/bridge/dialogservice.h"

class QTextBrowser;

namespace zt {

// The help-context numbers the windows use.
inline constexpr int kHelpContexts[] = {20, 40, 50, 80, 120, 130, 140, 150, 152, 160, 170, 180, 200, 220, 221, 230};

class HelpWindow : public QWidget, public HelpService {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // The folders searched, in order (by default those next to the program).
  static QStringList DefaultFolders();
  void SetFolders(const QStringList& folders) { folders_ = folders; }
  const QStringList& Folders() const { return folders_; }
  // The first folder that exists; empty when none does.
  QString Folder() const;

  void ShowContents() override;
  void ShowContext(int context) override;
  // The page shown (absolute path); empty when none.
  QString CurrentPage() const { return current_; }
  QTextBrowser* Browser() const { return browser_; }

 private:
  bool ShowPage(const QString& name);

  QTextBrowser* browser_ = nullptr;
  QStringList folders_;
  QString current_;
};

}  // namespace zt
