#include "app/docwindow/eigenvectorwindow.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/chart/chartfonts.h"
#include "core/records.h"

namespace zt {

TfrDecomposition::TfrDecomposition(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("Eigenvectors"));
  resize(420, 360);
  FMemo = new QPlainTextEdit(this);
  FMemo->setReadOnly(true);
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The listing is in columns: a fixed-pitch face, 11 pixels high.
  TFont font;
  font.Name = "Lucida Console";
  font.Pitch = fpFixed;
  font.SetHeight(-11);
  QFont qf = ChartFont(font);
  qf.setFixedPitch(true);
  qf.setStyleHint(QFont::Monospace);
  FMemo->setFont(qf);
  FOk = new QPushButton(QStringLiteral("OK"), this);
  connect(FOk, &QPushButton::clicked, this, &QWidget::close);
  // As in a dialog with an OK button: Return, Enter and Escape close it wherever the focus is.
  for (QKeySequence key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, FOk, &QPushButton::click);
  }

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(4, 4, 4, 4);
  box->addWidget(FMemo, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(FOk);
  row->addStretch(1);
  box->addLayout(row);
}

void TfrDecomposition::SetText(const QString& text) { FMemo->setPlainText(text); }

QString TfrDecomposition::Text() const { return FMemo->toPlainText(); }

void TfrDecomposition::showEvent(QShowEvent* event) {
  if (!FPlaced && parentWidget()) {
    // The first time: centred on the window that owns it (the main window).
    const QRect owner = parentWidget()->window()->frameGeometry();
    move(owner.center() - QPoint(width() / 2, height() / 2));
    FPlaced = true;
  }
  QWidget::showEvent(event);
  FOk->setFocus(Qt::OtherFocusReason);
}

}  // namespace zt
