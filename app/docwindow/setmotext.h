// The tool window "Set MO text": a one-line rich-text editor for the note attached to the orbital
// of the diagram's active level.
//
// Entry points:
//  - TfrToolMOData::Instance(): the window the program made (the last one constructed; nullptr
//    when there is none).
//  - OpenFor(document): what the "." key of a document window does: shows the window, refreshes
//    it for the document and gives its editor the focus.  WantsOpen() tells whether "." should
//    open it (it is hidden, or its editor does not have the focus).  TakeKeyboard(): the same
//    activation and focus for a window the Window menu has just shown.
//  - SetDocument(document): the main window's refresh whenever the document or its active level
//    changes.  ForgetDocument(document): a document about to be freed lets go of the window
//    (the window keeps plain pointers to the document and its orbital).
//
// Loading a note never writes the orbital (its RTF bytes stay as they were).  A change the user
// makes writes the orbital's TextData (RTF) and Text, asks the main window to refresh the
// spectrum window (UpdateSpectr) and marks the document unsaved.  Enter is refused: a note is
// one line.
#pragma once

#include <QPointer>
#include <QString>

#include "app/toolwnd/toolwindow.h"

class QAction;
class QTextEdit;
class QToolBar;

namespace zt {

class TChildAppHooks;
class TCustomOrbital;
class TDocument;

class TfrToolMOData : public TfrTToolWnd {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "Set MO Text";
  static constexpr const char* kNoOrbital = "Please select orbital";

  explicit TfrToolMOData(TChildAppHooks* hooks = nullptr, QWidget* mainFrame = nullptr,
                         QWidget* parent = nullptr);
  ~TfrToolMOData() override;

  static TfrToolMOData* Instance();

  void SetHooks(TChildAppHooks* hooks) { hooks_ = hooks; }
  void SetDocument(TDocument* document);
  void ForgetDocument(TDocument* document);
  bool WantsOpen() const;
  void OpenFor(TDocument* document);
  // Raises and activates the window and gives its editor the focus.
  void TakeKeyboard();

  TDocument* Document() const { return document_; }
  TCustomOrbital* MO() const { return mo_; }

  QTextEdit* reMOText() const { return editor_; }
  QToolBar* ToolBar() const { return toolBar_; }
  QAction* actBold() const { return bold_; }
  QAction* actItalic() const { return italic_; }
  QAction* actUnderline() const { return underline_; }
  QAction* actStrikeout() const { return strikeout_; }
  QAction* actSaveChanges() const { return save_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void SaveChanges();
  void UpdateFormatActions();
  void ApplyFormat(QAction* action);
  void LoadQuietly(const QString& plain);

  TChildAppHooks* hooks_ = nullptr;
  TDocument* document_ = nullptr;
  TCustomOrbital* mo_ = nullptr;
  QTextEdit* editor_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QAction* bold_ = nullptr;
  QAction* italic_ = nullptr;
  QAction* underline_ = nullptr;
  QAction* strikeout_ = nullptr;
  QAction* save_ = nullptr;
  bool loading_ = false;
};

}  // namespace zt
