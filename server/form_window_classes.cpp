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
constexpr UINT kTextClassStyle = CS_CLASSDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
constexpr UINT kSurfaceClassStyle = CS_CLASSDC | CS_DBLCLKS;
constexpr UINT kNibClassStyle = CS_SAVEBITS | CS_CLASSDC;

struct FormWindowClass {
  const char *name;
  UINT style;
  LPCSTR cursor;  // null: none
};

const FormWindowClass kFormWindowClasses[] = {
    {"JSEntry", kTextClassStyle, IDC_IBEAM},         {"JSSpinBox", kTextClassStyle, IDC_IBEAM},
    {"JSEditor", kTextClassStyle, IDC_IBEAM},        {"JSText", kTextClassStyle, IDC_ARROW},
    {"JSPaintBox", kTextClassStyle, IDC_ARROW},      {"JSFormDesigner", kSurfaceClassStyle, IDC_ARROW},
    {"JSImage", kSurfaceClassStyle, IDC_ARROW},      {"JSGrid", kSurfaceClassStyle, IDC_ARROW},
    {"JSNib", kNibClassStyle, nullptr},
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
