// The help viewer: HTML pages in a QTextBrowser window.  Pages are looked up in
// <program folder>/../share/zentoralis/help, then <program folder>/../help; "index.html" is the
// table of contents and "ctx-<n>.html" the page of help context n.  A missing page opens the
// contents; a missing folder gives one message naming the folders tried.
//
// Asked for, the window comes in front of the window it was asked from, active:
// - opened anew, it stands centred on that window, inside the screen's available area;
// - asked for from a modal window (the density window), it belongs to that window while it is up,
//   so that the modal window does not block it and the window manager keeps it above it (and in
//   its layer); once that window closes it belongs to its owner (the main window) again;
// - while it is active it stands above the tool windows that stay on top (the docked spectrum
//   window, the palettes), and goes back among the ordinary windows when the user turns to
//   another window.
#pragma once

#include <QPointer>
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

  // The window the help window belongs to while no modal window is up (the main window).
  void SetOwner(QWidget* owner) { owner_ = owner; }
  // The window the window manager keeps it above now (its owner, or the modal window it was
  // asked from while that is up); null before it is first shown.
  QWidget* StandsAbove() const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool ShowPage(const QString& name);
  // Shows the window in front of the window it is asked from, active.
  void Present();
  // Makes `window` the one the window manager keeps this window above (null: none).
  void BelongTo(QWidget* window);
  // Puts the window into the layer of the windows that stay on top, or takes it out.
  void KeepAbove(bool above);

  QTextBrowser* browser_ = nullptr;
  QStringList folders_;
  QString current_;
  QPointer<QWidget> owner_;
  // The modal window it was last asked from, watched until it closes.
  QPointer<QWidget> modalAsker_;
};

}  // namespace zt
