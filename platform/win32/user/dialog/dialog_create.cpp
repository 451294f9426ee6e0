// Dialogs from templates: the font of DS_SETFONT, the base units it gives
// (the average width of the 52 letters, rounded half up, and the font
// height), every rectangle mapped from dialog units, the window and its
// controls made in template order, then WM_INITDIALOG.
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/nls/multi_byte.h"
#include "platform/win32/user/controls/control_base.h"
#include "platform/win32/user/dialog/dialog_state.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/icon.h"
#include "platform/win32/user/non_client.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Turns a dialog template into a live window with its controls. The two creation calls differ in
// where the template comes from, a resource of known size or bare bytes in memory, and meet in
// CreateDialogFromTemplate. That function measures the font first, because the window's size and
// its controls' places are worked out from the base units, and leaves the font and units in the
// dialog's DialogState. MapDialogRect later reads those stored units, so a program's own
// rectangles land on the same pixels as the template's.
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct BaseUnits {
  int x, y;
};

BaseUnits MeasureBaseUnits(HFONT font) {
  SIZE units = DialogBaseUnitsOf(font);
  return {static_cast<int>(units.cx), static_cast<int>(units.cy)};
}

}  // namespace

SIZE DialogBaseUnitsOf(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  // A null font stands for the system font. The previous object is kept because the font has to
  // leave the device context before the caller may delete it.
  HGDIOBJ previous = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, kLetters, 52, &size);
  TEXTMETRICA metrics{};
  GetTextMetrics(dc, &metrics);
  SelectObject(dc, previous);
  DeleteDC(dc);
  // Adding 26, half of 52, makes the whole-number division round half up: an extent of 338 gives
  // 364 / 52 = 7, while 337 gives 363 / 52 = 6.
  return SIZE{(size.cx + 26) / 52, metrics.tmHeight};
}

namespace {

// Dialog units to pixels: a quarter of the base width across, an eighth of
// the base height down, rounded.
LONG Across(long units, const BaseUnits &base) { return static_cast<LONG>(MulDivRound(units, base.x, 4)); }
LONG Down(long units, const BaseUnits &base) { return static_cast<LONG>(MulDivRound(units, base.y, 8)); }

// Maps the edges, not the size, so that two controls sharing an edge in dialog units share it in
// pixels. With a base height of 12, y 5 and cy 13 give edges 7.5, rounded to 8, and 27: a height
// of 19, where 13 units mapped alone would give 20.
RECT ToPixels(const BaseUnits &units, int x, int y, int cx, int cy) {
  return RECT{Across(x, units), Down(y, units), Across(x + cx, units), Down(y + cy, units)};
}

// The result may point into `storage`, so the caller keeps that string alive and unchanged while
// it uses the name. Null means an ordinal outside 0x80 to 0x85.
const char *ClassName(const DialogTemplateName &name, std::string &storage) {
  if (!name.isOrdinal) {
    storage = TemplateText(name.text);
    return storage.c_str();
  }
  switch (name.ordinal) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return nullptr;
  }
}

// The window size that gives a client area of the size, under the styles.
SIZE WindowSizeFor(DWORD style, DWORD exStyle, int clientWidth, int clientHeight) {
  // The frame's thickness is what a large trial window loses to it: if 1000 leaves a client width
  // of 994, a client of 300 needs a window of 306. This counts on the frame not growing with the
  // window.
  constexpr int kProbe = 1000;
  NonClientLayout layout = LayOutNonClient(style, exStyle, kProbe, kProbe);
  return SIZE{clientWidth + kProbe - (layout.client.right - layout.client.left),
              clientHeight + kProbe - (layout.client.bottom - layout.client.top)};
}

// A child's place stays in its parent's client coordinates; other dialogs get screen coordinates.
// DS_CENTER overrides the template's position: a 306 by 176 window over a parent at 0, 0 of 640 by
// 480 goes to 167, 152.
POINT Placement(const DialogTemplate &tmpl, HWND parent, SIZE size, const RECT &pixels, bool child) {
  if (child) return POINT{pixels.left, pixels.top};
  RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (tmpl.style & DS_CENTER) {
    if (parent) GetWindowRect(parent, &around);
    return POINT{around.left + (around.right - around.left - size.cx) / 2,
                 around.top + (around.bottom - around.top - size.cy) / 2};
  }
  POINT origin{0, 0};
  if (parent && !(tmpl.style & DS_ABSALIGN)) ClientToScreen(parent, &origin);
  return POINT{origin.x + pixels.left, origin.y + pixels.top};
}

HWND FirstTabStop(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

bool MakeItems(HWND dialog, const DialogTemplate &tmpl, HINSTANCE instance, const BaseUnits &units, HFONT font) {
  for (const DialogTemplateItem &item : tmpl.items) {
    std::string classStorage, titleStorage;
    const char *className = ClassName(item.windowClass, classStorage);
    if (!className) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return false;
    }
    const char *title = "";
    if (!item.title.isOrdinal) {
      titleStorage = TemplateText(item.title.text);
      title = titleStorage.c_str();
    }
    RECT r = ToPixels(units, item.x, item.y, item.cx, item.cy);
    void *creationData = item.creationData.empty() ? nullptr : const_cast<BYTE *>(item.creationData.data());
    DWORD style = item.style | WS_CHILD, exStyle = item.exStyle | WS_EX_NOPARENTNOTIFY;
    if ((tmpl.style & DS_3DLOOK) && (style & WS_BORDER)) {
      // In the three-dimensional look a bordered control sinks into the dialog.
      style &= ~WS_BORDER;
      exStyle |= WS_EX_CLIENTEDGE;
    }
    HWND control = CreateWindowExA(exStyle, className, title, style, r.left,
                                   r.top, r.right - r.left, r.bottom - r.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, creationData);
    if (!control) {
      // DS_NOFAILCREATE skips a control whose window cannot be made; an unknown class ordinal has
      // already failed the dialog above.
      if (tmpl.style & DS_NOFAILCREATE) continue;
      return false;
    }
    if (font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (item.title.isOrdinal)
      if (HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(item.title.ordinal)))
        SendMessageA(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  }
  return true;
}

}  // namespace

std::string TemplateText(const std::u16string &text) {
  std::string out;
  for (char16_t unit : text) {
    char c = '?';
    WCHAR wide = static_cast<WCHAR>(unit);
    WideCharToMultiByte(CP_ACP, 0, &wide, 1, &c, 1, nullptr, nullptr);
    out += c;
  }
  return out;
}

DialogState *DialogStateOf(HWND dialog) {
  // The class is checked first because the slot holds a DialogState pointer only in a dialog
  // window.
  return IsDialogWindow(dialog) ? reinterpret_cast<DialogState *>(GetWindowLongPtrA(dialog, kDialogStateSlot)) : nullptr;
}

void SetDialogFocus(HWND dialog, HWND control) {
  (void)dialog;
  if (!control) return;
  if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
  SetFocus(control);
}

HWND CreateDialogFromTemplate(const DialogTemplate &tmpl, HINSTANCE instance, HWND parent, DLGPROC procedure,
                              LPARAM initParam) {
  HFONT font = nullptr;
  if (tmpl.style & DS_SETFONT) {
    std::string face = TemplateText(tmpl.face);
    // 96 pixels and 72 points to the inch: 8 points give 10.67, rounded to 11. The minus sign asks
    // for a character height, without internal leading, rather than a cell height.
    font = CreateFont(-MulDivRound(tmpl.pointSize, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
  }
  BaseUnits units = MeasureBaseUnits(font);
  bool child = (tmpl.style & WS_CHILD) || (tmpl.style & DS_CONTROL);
  // Held back until the controls exist and WM_INITDIALOG has run, so the window does not appear
  // half filled.
  DWORD style = tmpl.style & ~static_cast<DWORD>(WS_VISIBLE);
  DWORD exStyle = tmpl.exStyle;
  if (tmpl.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (tmpl.style & DS_CONTROL) {
    // A dialog used as a control must sit inside its parent, so the frame parts of a top-level
    // window give way to WS_CHILD.
    style = (style & ~static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_POPUP)) | WS_CHILD;
    exStyle |= 0x00010000L;  // WS_EX_CONTROLPARENT
  }
  RECT pixels = ToPixels(units, tmpl.x, tmpl.y, tmpl.cx, tmpl.cy);
  SIZE size = WindowSizeFor(style, exStyle, pixels.right - pixels.left, pixels.bottom - pixels.top);
  POINT at = Placement(tmpl, parent, size, pixels, child);
  std::string classStorage;
  const char *className = tmpl.windowClass.isOrdinal || tmpl.windowClass.text.empty()
                              ? "#32770"
                              : (classStorage = TemplateText(tmpl.windowClass.text)).c_str();
  std::string title = TemplateText(tmpl.title);
  HWND dialog = CreateWindowExA(exStyle, className, title.c_str(), style, at.x, at.y, size.cx, size.cy, parent,
                                nullptr, instance, nullptr);
  if (!dialog) {
    if (font) DeleteObject(font);
    return nullptr;
  }
  DialogState *state = DialogStateOf(dialog);
  if (!state) {
    // A class of the program's own must be a dialog class (DLGWINDOWEXTRA
    // slots over DefDlgProcA); anything else cannot hold a dialog.
    DestroyWindow(dialog);
    if (font) DeleteObject(font);
    // Set last, so that the clean-up calls cannot replace it.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // From here the font belongs to the dialog and is deleted with it, which is why the failure path
  // below does not delete it.
  state->font = font;
  state->baseX = units.x;
  state->baseY = units.y;
  // Set before WM_SETFONT and the controls, so the procedure already receives what they send;
  // messages from inside CreateWindowExA came too early for it.
  SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
  if (font) SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (!MakeItems(dialog, tmpl, instance, units, font)) {
    DestroyWindow(dialog);
    return nullptr;
  }
  HWND first = FirstTabStop(dialog);
  // The procedure may destroy the dialog here, and `state` must not be touched after that. FALSE
  // means the procedure has chosen the focus itself, so `first` is not recorded.
  if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) && IsWindow(dialog))
    state->savedFocus = first;
  if (!IsWindow(dialog)) return nullptr;
  if (tmpl.style & WS_VISIBLE) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    // The focus waits until the window is shown; IsWindow guards against a control the procedure
    // destroyed during WM_INITDIALOG.
    if (state->savedFocus && IsWindow(state->savedFocus)) SetDialogFocus(dialog, state->savedFocus);
    UpdateWindow(dialog);
  }
  return dialog;
}

std::optional<DialogTemplate> LoadDialogTemplate(HINSTANCE instance, LPCSTR name) {
  HRSRC resource = FindResourceA(static_cast<HMODULE>(instance), name, RT_DIALOG);
  if (!resource) return std::nullopt;
  HGLOBAL data = LoadResource(static_cast<HMODULE>(instance), resource);
  const void *bytes = data ? LockResource(data) : nullptr;
  if (!bytes) return std::nullopt;
  std::optional<DialogTemplate> parsed =
      ParseDialogTemplate(bytes, SizeofResource(static_cast<HMODULE>(instance), resource));
  if (!parsed) SetLastError(ERROR_INVALID_PARAMETER);
  return parsed;
}

// ---- CreateDialogIndirectParamA ----
HWND CreateDialogIndirectParamA(HINSTANCE hInstance, const void *lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc,
                                LPARAM dwInitParam) {
  // The size is not passed: the reader stops at the last item, so allow the
  // largest template a 16-bit count of items can describe.
  constexpr size_t kLargestTemplate = 1u << 24;
  std::optional<DialogTemplate> parsed = lpTemplate ? ParseDialogTemplate(lpTemplate, kLargestTemplate) : std::nullopt;
  if (!parsed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateDialogFromTemplate(*parsed, hInstance, hWndParent, lpDialogFunc, dwInitParam);
}

// ---- CreateDialogParamA ----
HWND CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  std::optional<DialogTemplate> parsed = LoadDialogTemplate(hInstance, lpTemplateName);
  return parsed ? CreateDialogFromTemplate(*parsed, hInstance, hWndParent, lpDialogFunc, dwInitParam) : nullptr;
}

// ---- GetDialogBaseUnits ----
LONG GetDialogBaseUnits() {
  BaseUnits units = MeasureBaseUnits(nullptr);
  // The width goes in the low word, the height in the high word: 8 by 16 gives 0x00100008.
  return MAKELONG(static_cast<WORD>(units.x), static_cast<WORD>(units.y));
}

// ---- MapDialogRect ----
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
  DialogState *state = DialogStateOf(hDlg);
  if (!state || !lpRect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  BaseUnits units{state->baseX, state->baseY};
  *lpRect = RECT{Across(lpRect->left, units), Down(lpRect->top, units), Across(lpRect->right, units),
                 Down(lpRect->bottom, units)};
  return TRUE;
}
