// "Eigenvectors": a small window that stays on top and shows the coefficient listing of the
// active orbital in a read-only fixed-pitch memo; the main window fills it.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace zt {

class TfrDecomposition : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 130;

  explicit TfrDecomposition(QWidget* parent = nullptr);

  // Replaces the listing.
  void SetText(const QString& text);
  QString Text() const;

  QPlainTextEdit* Memo1() const { return FMemo; }
  QPushButton* btnOK() const { return FOk; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPlainTextEdit* FMemo = nullptr;
  QPushButton* FOk = nullptr;
  bool FPlaced = false;
};

}  // namespace zt
