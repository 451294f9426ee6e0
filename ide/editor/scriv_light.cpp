// The preview window: a child window whose size, paint and scroll messages
// go to the edit window.
#include "ide/editor/scriv_light.h"

#include "ide/editor/editor_host.h"
#include "ide/editor/kernel/command_string.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace editor {
namespace {

// Hosts an edit window inside a plain child window. The constructor creates the window, ties it to
// the object through GWLP_USERDATA and swaps in WindowProc, which reads that pointer back and
// passes size, paint and scroll messages to the inherited edit code. While the pointer is null,
// messages get the default handling. If the class or the window can't be made, the constructor
// stops early and attaches no window.
constexpr char kPreviewClass[] = "VelmoraEditorPreview";
constexpr uint8_t kScriptSyntax = 4;

// The static atom stays 0 after a failed registration, so the next preview tries again; once it is
// set, later calls return at once.
bool RegisterPreviewClass() {
  static ATOM atom = 0;
  if (atom) return true;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = kPreviewClass;
  atom = RegisterClassA(&windowClass);
  return atom != 0;
}

}  // namespace

CScrivLight::CScrivLight(HWND parent, int left, int top, int right, int bottom, edit_kernel::EditorSettings *settings)
    : CScrivEditWindow(settings, CScrivGlobal::GetClipboardFormatName().c_str(), LocaleKeepsWindowsText()) {
  if (CScrivGlobal *host = EditorHost()) host->ApplyHostSettingsToWindow(*this);
  if (!RegisterPreviewClass()) return;
  HWND window = CreateWindowExA(0, kPreviewClass, "", WS_CHILD | WS_VISIBLE, left, top, right - left, bottom - top,
                                parent, nullptr, nullptr, nullptr);
  if (!window) return;
  // The pointer goes in before the procedure, so WindowProc has its object from its first message
  // on.
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CScrivLight::WindowProc));
  AttachWindow(window);
  ApplyTabStopsAndUndoLimit(nullptr, nullptr);
  // The WM_SIZE sent during creation went to DefWindowProcA, so the first size is passed on by
  // hand.
  RECT client{};
  GetClientRect(window, &client);
  OnResize(client.right, client.bottom);
  edit_kernel::CommandString syntax;
  syntax.Op(edit_kernel::kOpSetSyntax).Byte(kScriptSyntax).Return();
  Run(syntax);
  RefreshSyntaxFont();
  InvalidateRect(window, nullptr, TRUE);
}

CScrivLight::~CScrivLight() {
  if (HWND window = Window()) {
    // DestroyWindow sends messages before it returns; with the pointer cleared they no longer
    // reach an object being torn down.
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
}

LRESULT CALLBACK CScrivLight::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *light = reinterpret_cast<CScrivLight *>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!light) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_SIZE:
      light->OnResize(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      light->RepaintArea(paint.rcPaint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_VSCROLL: {
      int kind = edit_kernel::VertScrollKind(LOWORD(wParam));
      // A negative kind means there is nothing to scroll. The position is the high word taken as
      // signed, so 0xFFFF arrives as -1.
      if (kind >= 0) light->ScrollVert(kind, static_cast<int16_t>(HIWORD(wParam)));
      return 0;
    }
    case WM_HSCROLL: {
      int kind = edit_kernel::HorzScrollKind(LOWORD(wParam));
      if (kind >= 0) light->ScrollHorz(kind, static_cast<int16_t>(HIWORD(wParam)));
      return 0;
    }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace editor
