// The procedure-call path: a stack of the calls in progress (for the depth
// guard's report) and the shared reference that keeps each called window's
// record allocated while its procedure runs.
#include "platform/win32/user/window_procedure.h"

#include "platform/win32/user/controls/control_base.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/hit_test.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/nc_tracking.h"
#include "platform/win32/user/non_client.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_text.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

// One call in progress, kept for the report of the depth guard.
struct CallFrame {
  HWND hwnd;
  UINT message;
};

// The calls into procedures now on the window thread's stack, outermost first.
std::vector<CallFrame> &CallStack() {
  // Created on first use and shared by all calls without a lock, which relies on procedures
  // running on the window thread alone.
  static std::vector<CallFrame> stack;
  return stack;
}

// Ties one stack entry to a C++ scope, so it is removed on every way out, exceptions included.
// Copying is deleted because a copy would pop a second entry.
class CallFrameScope {
 public:
  CallFrameScope(HWND hwnd, UINT message) { CallStack().push_back({hwnd, message}); }
  ~CallFrameScope() { CallStack().pop_back(); }
  CallFrameScope(const CallFrameScope &) = delete;
  CallFrameScope &operator=(const CallFrameScope &) = delete;
};

// Lists the innermost 12 calls and sums up the rest. With 1000 calls, indexes 999 down to 988 are
// printed; at index 987 the distance is 13, so the text ends with "... 988 outer calls".
std::string DescribeCallChain() {
  const std::vector<CallFrame> &stack = CallStack();
  std::string text;
  constexpr size_t kShown = 12;
  // The index is unsigned, so it is tested before the decrement takes effect in the body; an empty
  // stack never enters the loop.
  for (size_t i = stack.size(); i-- > 0;) {
    if (stack.size() - i > kShown) {
      text += "\n  ... " + std::to_string(i + 1) + " outer calls";
      break;
    }
    char line[80];
    std::snprintf(line, sizeof line, "\n  window %#zx message %#x", reinterpret_cast<size_t>(stack[i].hwnd),
                  stack[i].message);
    text += line;
  }
  return text;
}

}  // namespace

// The guard runs before the new entry is pushed: with 999 calls in progress one more is allowed,
// with 1000 the program aborts with the chain.
LRESULT CallProcedure(WNDPROC procedure, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!procedure) return 0;
  if (CallStack().size() >= static_cast<size_t>(kMaxSendDepth))
    AbortWindowManager("window procedures nested more than " + std::to_string(kMaxSendDepth) +
                       " deep, innermost first:" + DescribeCallChain());
  // Never read, but it holds the record until the procedure returns. It is declared before the
  // frame, so the stack entry is popped first and the record released after that. The procedure is
  // called whether or not a record was found.
  std::shared_ptr<Window> keepAlive = FindWindowRecord(hWnd);
  CallFrameScope frame(hWnd, Msg);
  return procedure(hWnd, Msg, wParam, lParam);
}

// ---- SendMessageA ----
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  RequireWindowThread("SendMessageA");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window) return 0;
  // The procedure is read at the moment of the call, so one that replaces itself during a message
  // still finishes that message.
  return CallProcedure(window->procedure, hWnd, Msg, wParam, lParam);
}

// ---- CallWindowProcA ----
LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  RequireWindowThread("CallWindowProcA");
  // The handle is not checked here, unlike in SendMessageA. Each link of a subclass chain adds a
  // level to the nesting count.
  return CallProcedure(lpPrevWndFunc, hWnd, Msg, wParam, lParam);
}

// ---- InSendMessage ----
BOOL InSendMessage() {
  RequireWindowThread("InSendMessage");
  return FALSE;
}

// ---- DefWindowProcA ----
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  RequireWindowThread("DefWindowProcA");
  switch (Msg) {
    case WM_NCCREATE: {
      auto *create = reinterpret_cast<const CREATESTRUCTA *>(lParam);
      // The name may be a resource ordinal in place of a pointer, which must not be read as a
      // string.
      if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName)) DefaultSetText(hWnd, create->lpszName);
      return TRUE;
    }
    case WM_SETTEXT: return DefaultSetText(hWnd, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT: return DefaultGetText(hWnd, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH: return DefaultGetTextLength(hWnd);
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    // A window with nothing of its own to save lets the session end.
    case WM_QUERYENDSESSION: return TRUE;
    // A list's owner that does not answer its keys leaves them to the list.
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: return -1;
    case WM_NCACTIVATE: return DefaultNcActivate(hWnd, static_cast<BOOL>(wParam));
    case WM_PAINT: return DefaultPaint(hWnd);
    case WM_ERASEBKGND: return DefaultEraseBackground(hWnd, reinterpret_cast<HDC>(wParam));
    case WM_SETREDRAW: return DefaultSetRedraw(hWnd, static_cast<BOOL>(wParam));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return DefaultControlColor(Msg, reinterpret_cast<HDC>(wParam));
    // The coordinates are signed screen positions: an x of -5 must not be read as 65531.
    case WM_NCHITTEST: return DefaultNcHitTest(hWnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCCALCSIZE: return DefaultNcCalcSize(hWnd, static_cast<BOOL>(wParam), lParam);
    case WM_NCPAINT: return DefaultNcPaint(hWnd);
    case WM_NCLBUTTONDOWN: return DefaultNcLButtonDown(hWnd, wParam, lParam);
    case WM_NCLBUTTONDBLCLK: return DefaultNcLButtonDblClk(hWnd, wParam);
    case WM_SYSCOMMAND: return DefaultSysCommand(hWnd, wParam, lParam);
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: return DefaultMenuKey(hWnd, Msg, wParam, lParam);
    case WM_WINDOWPOSCHANGING:
      // Passed as a mutable reference, so changes made by the default handling reach the sender's
      // WINDOWPOS.
      DefaultWindowPosChanging(hWnd, *reinterpret_cast<WINDOWPOS *>(lParam));
      return 0;
    case WM_WINDOWPOSCHANGED:
      DefaultWindowPosChanged(hWnd, *reinterpret_cast<const WINDOWPOS *>(lParam));
      return 0;
    case WM_MOUSEACTIVATE: {
      // The parent decides first, for all its children.
      HWND parent = (GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
      // A nonzero answer from the parent is final. When the parent also uses DefWindowProcA, the
      // question climbs on to its own parent while that is a child too.
      if (parent)
        if (LRESULT answer = SendMessageA(parent, Msg, wParam, lParam)) return answer;
      return MA_ACTIVATE;
    }
    case WM_SETCURSOR: {
      HWND parent = (GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
      if (parent && SendMessageA(parent, Msg, wParam, lParam)) return TRUE;
      // HTERROR is negative, so without the signed cast the word would read as 65534 and the
      // comparison below would fail.
      const int hitTest = static_cast<SHORT>(LOWORD(lParam));
      const UINT mouse = HIWORD(lParam);
      if (hitTest == HTERROR) {
        // Beeps for a button press alone; mere mouse movement over the window stays silent.
        if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(0);
        return FALSE;
      }
      if (hitTest == HTCLIENT) {
        HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(hWnd, GCLP_HCURSOR));
        // Without a class cursor the current one is left as it is, and FALSE reports that none was
        // set.
        if (!cursor) return FALSE;
        SetCursor(cursor);
        return TRUE;
      }
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return TRUE;
    }
  }
  return 0;
}
