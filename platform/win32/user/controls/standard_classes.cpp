// The system's window classes: the standard controls, the combo box's drop
// list, the dialog class and the glyph button. They are global classes of
// the program, made the first time any class is looked up, so a program
// class of the same name for its own instance is found first.
#include "platform/win32/user/controls/control_base.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_procedure.h"

namespace {

void Register(const char *name, WNDPROC procedure, UINT style, int extra, LPCSTR cursor) {
  WNDCLASSA cls{};
  cls.style = style | CS_GLOBALCLASS;
  cls.lpfnWndProc = procedure;
  cls.cbWndExtra = extra;
  cls.hCursor = LoadCursorA(nullptr, cursor);
  cls.lpszClassName = name;
  RegisterClassA(&cls);
}

}  // namespace

void RegisterStandardControlClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  constexpr int kSlot = sizeof(LONG_PTR);
  Register("Button", &ButtonWndProc, CS_DBLCLKS | CS_PARENTDC, kSlot, IDC_ARROW);
  Register("Static", &StaticWndProc, CS_DBLCLKS | CS_PARENTDC, kSlot, IDC_ARROW);
  Register("Edit", &EditWndProc, CS_DBLCLKS | CS_PARENTDC, kSlot, IDC_IBEAM);
  Register("ListBox", &ListBoxWndProc, CS_DBLCLKS | CS_PARENTDC, kSlot, IDC_ARROW);
  Register("ComboBox", &ComboBoxWndProc, CS_DBLCLKS | CS_PARENTDC, kSlot, IDC_ARROW);
  Register("ComboLBox", &ListBoxWndProc, CS_DBLCLKS | CS_SAVEBITS, kSlot, IDC_ARROW);
  Register("#32770", &DialogClassProc, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, IDC_ARROW);
  Register("JSTesBtnIIa", &GlyphButtonWndProc, CS_DBLCLKS | CS_PARENTDC, kSlot, IDC_ARROW);
}
