// The draw tools: a narrow tool window (64 pixels, no caption buttons, no roll-up) whose eight
// grouped buttons set the main window's drawing-tool mode.  Two of them open drop-down palettes
// when held: "Standart Text Tool" the Greek symbols, "Electron Tool" the electron direction.
//
// Pressing such a button selects its tool at once and starts a 100 ms timer; when it fires while
// the button is still held, the palette appears.  Until the release the button keeps the mouse:
// moves are passed to the palette's MouseMoving, the release to its MouseClicking, which makes
// the choice, and the palette closes.  A short click therefore only selects the tool.
#pragma once

#include <QPointer>
#include <QTimer>

#include <memory>

#include "app/docwindow/modiagrampainter.h"
#include "app/toolwnd/palettes.h"
#include "app/toolwnd/toolwindow.h"

class QToolButton;
class QButtonGroup;

namespace zt {

// What the electron tools do to the active document window (when there is one): close its mark
// editor and forget the objects picked for a half-made connector or arrow.
class IDrawToolsHost {
 public:
  virtual ~IDrawToolsHost() = default;
  virtual void StopAddingMoMark() {}
  virtual void ForgetConnectorEnds() {}
};

class TfrDrawTools : public TfrTToolWnd {
  Q_OBJECT
 public:
  static constexpr int kWidth = 64;
  static constexpr int kButtonSize = 28;

  // `tools`: the main window's tool mode (nullptr: one of the window's own).  Palettes not given
  // are made by the window.  None of the pointers is owned.
  explicit TfrDrawTools(ToolState* tools = nullptr, TfrSymbols* symbols = nullptr,
                        TfrFTUpDownEl* electrons = nullptr, IDrawToolsHost* host = nullptr,
                        QWidget* mainFrame = nullptr, QWidget* parent = nullptr);
  ~TfrDrawTools() override;

  ToolState& Tools() const { return *tools_; }
  TfrSymbols* Symbols() const { return symbols_; }
  TfrFTUpDownEl* Electrons() const { return electrons_; }
  void SetHost(IDrawToolsHost* host) { host_ = host; }

  // Buttons 1 to 8 ("Orbital/Peak Selection Tool" ... "Electron Tool").
  QToolButton* Button(int number) const;
  // Presses the button of the current tool mode (after the mode was set elsewhere).
  void SyncWithAct();

  // The palette hold machinery.
  QTimer& Timer1() { return timer_; }
  // What the timer does when it fires (tests call it in place of waiting 100 ms).
  void Timer1Timer();
  bool MouseDown() const { return mouseDown_; }
  TfrFallToolForm* FTToShow() const { return ftToShow_; }
  QToolButton* FTBtn() const { return ftBtn_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ButtonClicked(int number);
  void DropDownPressed(QToolButton* button, TfrFallToolForm* palette, const QPoint& local,
                       const QPoint& global);
  void StopEditingForElectrons();
  void UpdateSymbolButton();
  void UpdateElectronButton();

  std::unique_ptr<ToolState> ownTools_;
  ToolState* tools_ = nullptr;
  QPointer<TfrSymbols> symbols_;
  QPointer<TfrFTUpDownEl> electrons_;
  IDrawToolsHost* host_ = nullptr;
  QButtonGroup* group_ = nullptr;
  QToolButton* buttons_[8] = {};
  QTimer timer_;
  bool mouseDown_ = false;
  QPointer<TfrFallToolForm> ftToShow_;
  QPointer<QToolButton> ftBtn_;
};

}  // namespace zt
