#include "app/mainwindow/helpwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace zt {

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
  show();
  raise();
  return true;
}

void HelpWindow::ShowContents() { ShowPage(QStringLiteral("index.html")); }

void HelpWindow::ShowContext(int context) { ShowPage(QStringLiteral("ctx-%1.html").arg(context)); }

}  // namespace zt
