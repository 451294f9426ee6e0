// GetWindowLongPtrA and SetWindowLongPtrA over the window record.
#include "platform/win32/user/window_long.h"

#include <memory>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

// ---- GetWindowLongPtrA ----
LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex) {
  RequireWindowThread("GetWindowLongPtrA");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window) return 0;
  switch (nIndex) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window->procedure);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(window->instance);
    // A child answers with its parent; a window without one answers with its owner, which may be
    // null.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(window->parent ? window->parent : window->owner);
    case GWLP_ID: return window->id;
    case GWL_STYLE: return window->style;
    case GWL_EXSTYLE: return window->exStyle;
    case GWLP_USERDATA: return window->userData;
  }
  // Negative indexes not listed above also arrive here, and a failed read answers 0.
  LONG_PTR value = 0;
  return ReadExtraBytes(window->extraBytes, nIndex, &value) ? value : 0;
}

// ---- SetWindowLongPtrA ----
LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  RequireWindowThread("SetWindowLongPtrA");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window) return 0;
  // Read before the switch changes anything, so a handler that edits the STYLESTRUCT cannot alter
  // the value returned.
  LONG_PTR previous = GetWindowLongPtrA(hWnd, nIndex);
  switch (nIndex) {
    case GWLP_WNDPROC: window->procedure = reinterpret_cast<WNDPROC>(dwNewLong); break;
    case GWLP_HINSTANCE: window->instance = reinterpret_cast<HINSTANCE>(dwNewLong); break;
    case GWLP_HWNDPARENT: {
      HWND named = reinterpret_cast<HWND>(dwNewLong);
      if (window->parent) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      // A null handle skips the existence check. Otherwise the named window must exist, or the
      // owner stays as it was.
      if (named && !WindowOrError(named)) return 0;
      window->owner = TopLevelWindow(named);
      break;
    }
    case GWLP_ID: window->id = dwNewLong; break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      // This reference points into the record. The shared pointer above keeps the record allocated
      // even if a handler destroys the window during the sends.
      DWORD &field = nIndex == GWL_STYLE ? window->style : window->exStyle;
      STYLESTRUCT change{field, static_cast<DWORD>(dwNewLong)};
      SendMessageA(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&change));
      // The WM_STYLECHANGING handler may have destroyed the window; then nothing is stored and
      // WM_STYLECHANGED is not sent.
      if (!IsWindow(hWnd)) return 0;
      // Stores what the handler left in styleNew, before WM_STYLECHANGED, so that its handler
      // already reads the new style.
      field = change.styleNew;
      SendMessageA(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&change));
      break;
    }
    case GWLP_USERDATA: window->userData = dwNewLong; break;
    default:
      // On success the exchange supplies the previous value itself.
      if (!ExchangeExtraBytes(window->extraBytes, nIndex, dwNewLong, &previous)) return 0;
  }
  return previous;
}
