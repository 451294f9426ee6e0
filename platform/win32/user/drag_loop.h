// Drag and drop inside the process. A window registers a drop target; a
// drag source runs the drag loop, a modal loop that follows the pointer,
// tells the target under it that the drag entered, moved over or left it,
// asks the source whether to go on (Esc cancels, releasing the button drops)
// and, on a drop, hands the target the dragged data. Nothing crosses to other
// programs. The class library's drop-target and data-source classes sit on
// this; the Parts call only those.
#pragma once

#include <vector>

#include "platform/win32/user/user_types.h"

typedef LONG SCODE;
typedef DWORD DROPEFFECT;

#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000

// The answers of a source asked whether the drag goes on.
#define DRAGDROP_S_DROP ((SCODE)0x00040100L)
#define DRAGDROP_S_CANCEL ((SCODE)0x00040101L)
#define DRAGDROP_S_USEDEFAULTCURSORS ((SCODE)0x00040102L)
#define DRAG_LOOP_CONTINUE ((SCODE)0L)

// Key state of a drag besides MK_LBUTTON, MK_RBUTTON, MK_SHIFT, MK_CONTROL
// and MK_MBUTTON: the Alt key.
#define MK_ALT 0x0020

// What is dragged: the formats offered and, on demand, a block for one of
// them. Render answers a new global block the caller frees, or null.
class DragData {
 public:
  virtual ~DragData() = default;
  virtual std::vector<UINT> Formats() const = 0;
  virtual HGLOBAL Render(UINT format) const = 0;
};

// A registered window's part in a drag. Points are in screen coordinates;
// the effects answered are masked with the effects the source allows.
class DropTargetSink {
 public:
  virtual ~DropTargetSink() = default;
  virtual DROPEFFECT DragEnter(HWND hwnd, const DragData &data, DWORD keyState, POINT screen, DROPEFFECT allowed) = 0;
  virtual DROPEFFECT DragOver(HWND hwnd, DWORD keyState, POINT screen, DROPEFFECT allowed) = 0;
  virtual void DragLeave(HWND hwnd) = 0;
  // `effect` is the last DragOver answer; the drop's effect is answered.
  virtual DROPEFFECT Drop(HWND hwnd, const DragData &data, DWORD keyState, POINT screen, DROPEFFECT effect,
                          DROPEFFECT allowed) = 0;
};

// The source's part: whether to go on, and the pointer's look for an effect.
class DragSourceSink {
 public:
  virtual ~DragSourceSink() = default;
  // DRAG_LOOP_CONTINUE, DRAGDROP_S_DROP or DRAGDROP_S_CANCEL.
  virtual SCODE QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
  // DRAGDROP_S_USEDEFAULTCURSORS asks the loop for the standard pointers.
  virtual SCODE GiveFeedback(DROPEFFECT effect) = 0;
};

// ---- RegisterDropTarget ----
// The window takes drops through the sink (which outlives the registration).
// FALSE for a window that is not live or already has one.
BOOL RegisterDropTarget(HWND hwnd, DropTargetSink *sink);
// ---- RevokeDropTarget ----
BOOL RevokeDropTarget(HWND hwnd);
// The sink registered for the window, or null.
DropTargetSink *FindDropTarget(HWND hwnd);

// ---- RunDragLoop ----
// Runs a drag from where the pointer is, with the buttons held now, until the
// source answers drop or cancel. Answers DRAGDROP_S_DROP with the effect the
// target gave (DROPEFFECT_NONE when it refused or no target was under the
// pointer), or DRAGDROP_S_CANCEL. In non-interactive mode the drag is
// cancelled at once.
SCODE RunDragLoop(const DragData &data, DragSourceSink &source, DROPEFFECT allowed, DROPEFFECT *effect);

// The key state of a drag now: the mouse buttons and Shift, Ctrl and Alt, as
// MK_ flags.
DWORD DragKeyState();
