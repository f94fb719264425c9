#include "app/mainwindow/helpwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace zt {

namespace {

// Whether a visible window of the program other than `except` stays on top (the tool windows).
bool OthersStayOnTop(const QWidget* except) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != except && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint)) return true;
  return false;
}

// `frame` moved so that its centre is `centre`, then moved (and shrunk where larger) into `area`.
QRect CentredInside(QRect frame, const QPoint& centre, const QRect& area) {
  frame.moveCenter(centre);
  if (area.isEmpty()) return frame;
  frame.setSize(frame.size().boundedTo(area.size()));
  frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
  frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
  return frame;
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("zt_help_window"));
  setWindowTitle(QStringLiteral("Zentoralis Help"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_ = new QTextBrowser(this);
  browser_->setOpenExternalLinks(false);
  browser_->setOpenLinks(true);
  layout->addWidget(browser_);
  resize(640, 520);
  folders_ = DefaultFolders();
}

QStringList HelpWindow::DefaultFolders() {
  const QString exe = QCoreApplication::applicationDirPath();
  return {QDir::cleanPath(exe + QStringLiteral("/../share/zentoralis/help")),
          QDir::cleanPath(exe + QStringLiteral("/../help"))};
}

QString HelpWindow::Folder() const {
  for (const QString& f : folders_)
    if (QFileInfo(f).isDir()) return f;
  return {};
}

bool HelpWindow::ShowPage(const QString& name) {
  const QString folder = Folder();
  if (folder.isEmpty()) {
    Dialogs().Error(
        nullptr, QStringLiteral("Zentoralis"),
        QStringLiteral("The help pages were not found. Folders tried:\n") + folders_.join(QLatin1Char('\n')));
    return false;
  }
  QString path = QDir(folder).filePath(name);
  if (!QFileInfo(path).isFile()) path = QDir(folder).filePath(QStringLiteral("index.html"));
  if (!QFileInfo(path).isFile()) {
    Dialogs().Error(nullptr, QStringLiteral("Zentoralis"),
                    QStringLiteral("The help contents page is missing in ") + folder);
    return false;
  }
  browser_->setSearchPaths({folder});
  browser_->setSource(QUrl::fromLocalFile(path));
  current_ = QFileInfo(path).absoluteFilePath();
  Present();
  return true;
}

void HelpWindow::Present() {
  // The window it is asked from: the modal window that is up (the only one the user can reach
  // then), else the active one, else its owner.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == this) modal = nullptr;
  QWidget* asker = modal ? modal : QApplication::activeWindow();
  if (asker == this || !asker || !asker->isVisible()) asker = owner_;
  if (modal && modal != modalAsker_) {
    if (modalAsker_) modalAsker_->removeEventFilter(this);
    modalAsker_ = modal;
    modal->installEventFilter(this);
  }
  // A modal window blocks every window but its own: belonging to it, the help window takes the
  // user's keys and clicks while it is up, and the window manager stacks it above it.
  BelongTo(modal ? modal : owner_.data());
  if (!isVisible() && asker && asker->isVisible()) {
    // Opened anew: centred on the window it is asked from, whole on that window's screen.
    const QRect over = asker->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(over.center());
    if (!screen) screen = asker->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect frame = frameGeometry();
    const QRect placed = CentredInside(frame, over.center(), area);
    if (placed.size() != frame.size()) resize(size() - (frame.size() - placed.size()));
    move(placed.topLeft());
  }
  KeepAbove(OthersStayOnTop(this));
  show();
  raise();
  activateWindow();
}

void HelpWindow::BelongTo(QWidget* window) {
  if (!windowHandle()) winId();  // the native window, so that it can be given an owner before it is shown
  QWindow* handle = windowHandle();
  if (!handle) return;
  QWindow* target = window && window != this ? window->windowHandle() : nullptr;
  if (handle->transientParent() != target) handle->setTransientParent(target);
}

QWidget* HelpWindow::StandsAbove() const {
  const QWindow* parent = windowHandle() ? windowHandle()->transientParent() : nullptr;
  if (!parent) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowHandle() == parent) return w;
  return nullptr;
}

void HelpWindow::KeepAbove(bool above) {
  QWindow* handle = windowHandle();
  if (!handle || handle->flags().testFlag(Qt::WindowStaysOnTopHint) == above) return;
  handle->setFlag(Qt::WindowStaysOnTopHint, above);
}

bool HelpWindow::event(QEvent* event) {
  // In front of the tool windows while the user reads it; behind them, among the ordinary windows,
  // once the user turns to another window.
  if (event->type() == QEvent::WindowActivate) KeepAbove(OthersStayOnTop(this));
  if (event->type() == QEvent::WindowDeactivate) KeepAbove(false);
  return QWidget::event(event);
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == modalAsker_ && event->type() == QEvent::Hide) {
    // The modal window it was asked from has closed: it belongs to the modal window that is up
    // now (the one that window was asked from), else to its owner again, once the closing is done.
    modalAsker_->removeEventFilter(this);
    modalAsker_ = nullptr;
    QTimer::singleShot(0, this, [this] {
      if (modalAsker_) return;  // asked again meanwhile
      QWidget* modal = QApplication::activeModalWidget();
      if (modal && modal != this) {
        modalAsker_ = modal;
        modal->installEventFilter(this);
      }
      BelongTo(modal && modal != this ? modal : owner_.data());
    });
  }
  return QWidget::eventFilter(watched, event);
}

void HelpWindow::ShowContents() { ShowPage(QStringLiteral("index.html")); }

void HelpWindow::ShowContext(int context) { ShowPage(QStringLiteral("ctx-%1.html").arg(context)); }

}  // namespace zt
