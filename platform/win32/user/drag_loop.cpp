// The drag loop: a modal loop over the thread's queue that keeps the pointer
// and key input for itself and dispatches everything else (paints, timers,
// posts), so windows go on drawing the feedback targets give.
#include "platform/win32/user/drag_loop.h"

#include <map>
#include <string>

#include "platform/win32/kernel/clock.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/hit_test.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_thread.h"

namespace {

std::map<HWND, DropTargetSink *> &DropTargetTable() {
  static std::map<HWND, DropTargetSink *> table;
  return table;
}

// How often a target under a resting pointer is asked again.
constexpr UINT kDragOverRepeat = 50;

bool DragLoopUnderManualClock() { return dynamic_cast<const ManualClock *>(&CurrentClock()) != nullptr; }

bool DragKeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// The registered window at or above the one under the point.
HWND DropTargetWindowAt(POINT screen) {
  for (HWND hwnd = WindowFromPoint(screen); hwnd; hwnd = GetParent(hwnd))
    if (FindDropTarget(hwnd)) return hwnd;
  return nullptr;
}

class DragLoopRun {
 public:
  DragLoopRun(const DragData &data, DragSourceSink &source, DROPEFFECT allowed)
      : data_(data), source_(source), allowed_(allowed) {}

  SCODE Run(DROPEFFECT *effect) {
    ModalLoopScope scope("drag loop");
    GetCursorPos(&point_);
    HWND capture = WindowFromPoint(point_);
    if (capture) SetCapture(capture);
    // The target is asked again while the pointer rests, so it can scroll
    // itself under a pointer held at its edge.
    ticker_ = SetTimer(nullptr, 0, kDragOverRepeat, nullptr);
    Track(DragKeyState());
    SCODE answer = DRAG_LOOP_CONTINUE;
    while (answer == DRAG_LOOP_CONTINUE) {
      MSG msg;
      if (DragLoopUnderManualClock() && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && RunNextModalDriver(target_))
        continue;
      if (!GetMessageA(&msg, nullptr, 0, 0)) {
        PostQuitMessage(int(msg.wParam));
        answer = DRAGDROP_S_CANCEL;
        break;
      }
      answer = Handle(msg);
    }
    KillTimer(nullptr, ticker_);
    if (GetCapture() && GetCapture() == capture) ReleaseCapture();
    DROPEFFECT result = DROPEFFECT_NONE;
    if (answer == DRAGDROP_S_DROP && target_ && effect_ != DROPEFFECT_NONE) {
      DropTargetSink *sink = FindDropTarget(target_);
      result = sink ? sink->Drop(target_, data_, keys_, point_, effect_, allowed_) & allowed_ : DROPEFFECT_NONE;
    } else {
      Leave();
    }
    if (effect) *effect = result;
    return answer;
  }

 private:
  SCODE Handle(const MSG &msg) {
    bool escape = false;
    if (msg.message == WM_TIMER && !msg.hwnd && msg.wParam == ticker_) {
      if (target_) Track(keys_);
      return DRAG_LOOP_CONTINUE;
    }
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
      point_ = msg.pt;
    } else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
      escape = msg.wParam == VK_ESCAPE;
    } else if (msg.message != WM_KEYUP && msg.message != WM_SYSKEYUP && msg.message != WM_CHAR) {
      DispatchMessageA(&msg);
      return DRAG_LOOP_CONTINUE;
    }
    const DWORD keys = DragKeyState();
    const SCODE answer = source_.QueryContinueDrag(escape ? TRUE : FALSE, keys);
    if (answer == DRAG_LOOP_CONTINUE) Track(keys);
    else keys_ = keys;
    return answer;
  }

  // Follows the pointer: leaves the old target, enters the new one, or moves
  // over the same one, then lets the source show the effect.
  void Track(DWORD keys) {
    keys_ = keys;
    HWND under = DropTargetWindowAt(point_);
    if (under != target_) {
      Leave();
      target_ = under;
      if (DropTargetSink *sink = target_ ? FindDropTarget(target_) : nullptr)
        effect_ = sink->DragEnter(target_, data_, keys, point_, allowed_) & allowed_;
    } else if (DropTargetSink *sink = target_ ? FindDropTarget(target_) : nullptr) {
      effect_ = sink->DragOver(target_, keys, point_, allowed_) & allowed_;
    }
    if (source_.GiveFeedback(effect_) == DRAGDROP_S_USEDEFAULTCURSORS)
      SetCursor(LoadCursorA(nullptr, effect_ == DROPEFFECT_NONE ? IDC_NO : IDC_ARROW));
  }

  void Leave() {
    if (target_)
      if (DropTargetSink *sink = FindDropTarget(target_)) sink->DragLeave(target_);
    target_ = nullptr;
    effect_ = DROPEFFECT_NONE;
  }

  const DragData &data_;
  DragSourceSink &source_;
  DROPEFFECT allowed_;
  POINT point_{0, 0};
  HWND target_ = nullptr;
  DROPEFFECT effect_ = DROPEFFECT_NONE;
  DWORD keys_ = 0;
  UINT_PTR ticker_ = 0;
};

}  // namespace

BOOL RegisterDropTarget(HWND hwnd, DropTargetSink *sink) {
  RequireWindowThread("RegisterDropTarget");
  if (!IsWindow(hwnd) || !sink || FindDropTarget(hwnd)) return FALSE;
  DropTargetTable()[hwnd] = sink;
  return TRUE;
}

BOOL RevokeDropTarget(HWND hwnd) {
  RequireWindowThread("RevokeDropTarget");
  return DropTargetTable().erase(hwnd) ? TRUE : FALSE;
}

DropTargetSink *FindDropTarget(HWND hwnd) {
  auto &table = DropTargetTable();
  auto it = table.find(hwnd);
  if (it == table.end()) return nullptr;
  if (!IsWindow(hwnd)) {  // the window went without revoking: its sink is gone too
    table.erase(it);
    return nullptr;
  }
  return it->second;
}

DWORD DragKeyState() {
  DWORD keys = 0;
  if (DragKeyDown(VK_LBUTTON)) keys |= MK_LBUTTON;
  if (DragKeyDown(VK_RBUTTON)) keys |= MK_RBUTTON;
  if (DragKeyDown(VK_MBUTTON)) keys |= MK_MBUTTON;
  if (DragKeyDown(VK_SHIFT)) keys |= MK_SHIFT;
  if (DragKeyDown(VK_CONTROL)) keys |= MK_CONTROL;
  if (DragKeyDown(VK_MENU)) keys |= MK_ALT;
  return keys;
}

SCODE RunDragLoop(const DragData &data, DragSourceSink &source, DROPEFFECT allowed, DROPEFFECT *effect) {
  RequireWindowThread("RunDragLoop");
  if (effect) *effect = DROPEFFECT_NONE;
  if (IsNonInteractiveMode()) {
    LogNonInteractive("drag and drop cancelled: no user to drag");
    return DRAGDROP_S_CANCEL;
  }
  return DragLoopRun(data, source, allowed).Run(effect);
}
