// The window classes of the controls that run-time forms and the designer
// make, registered once when the program starts: each through the class
// library's window procedure, without icon, background brush or menu, with
// its own styles and cursor.
#include "server/form_window_classes.h"

#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/win_thread.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window_class.h"

namespace {

// Private DCs, double clicks, repainted whole when resized.
constexpr UINT kFormTextClassStyle = CS_CLASSDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
constexpr UINT kFormSurfaceClassStyle = CS_CLASSDC | CS_DBLCLKS;
constexpr UINT kFormNibClassStyle = CS_SAVEBITS | CS_CLASSDC;

struct FormWindowClass {
  const char *name;
  UINT style;
  LPCSTR cursor;  // null: none
};

const FormWindowClass kFormWindowClasses[] = {
    {"JSEntry", kFormTextClassStyle, IDC_IBEAM},         {"JSSpinBox", kFormTextClassStyle, IDC_IBEAM},
    {"JSEditor", kFormTextClassStyle, IDC_IBEAM},        {"JSText", kFormTextClassStyle, IDC_ARROW},
    {"JSPaintBox", kFormTextClassStyle, IDC_ARROW},      {"JSFormDesigner", kFormSurfaceClassStyle, IDC_ARROW},
    {"JSImage", kFormSurfaceClassStyle, IDC_ARROW},      {"JSGrid", kFormSurfaceClassStyle, IDC_ARROW},
    {"JSNib", kFormNibClassStyle, nullptr},
};

}  // namespace

bool RegisterFormWindowClasses() {
  if (CWnd *frame = AfxGetMainWnd(); frame && frame->m_hWnd) ::SetFocus(frame->m_hWnd);
  bool all = true;
  for (const FormWindowClass &entry : kFormWindowClasses) {
    WNDCLASSA windowClass{};
    windowClass.style = entry.style;
    windowClass.lpfnWndProc = &AfxWndProc;
    windowClass.hCursor = entry.cursor ? ::LoadCursorA(nullptr, entry.cursor) : nullptr;
    windowClass.lpszClassName = entry.name;
    // A control that made its first window before takes its own class.
    WNDCLASSA existing{};
    if (!::RegisterClassA(&windowClass) && !::GetClassInfoA(nullptr, entry.name, &existing)) all = false;
  }
  return all;
}
