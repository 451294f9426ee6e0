// MessageBoxA: a dialog laid out from its text in dialog units of the
// 8-point dialog font, run modally like any dialog.
#include <algorithm>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/dialog/dialog_state.h"
#include "platform/win32/user/dialog/modal_run.h"
#include "platform/win32/user/icon.h"
#include "platform/win32/user/message_box.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Layout works in dialog units, so these sizes scale with the dialog font; kIconPixels alone is in
// pixels and is converted before use.
constexpr int kMessageBoxButtonWidth = 50;  // dialog units
constexpr int kButtonHeight = 14;
constexpr int kGap = 6;
constexpr int kMessageBoxMargin = 8;
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;  // the icon's item
constexpr int kIconPixels = 32;
constexpr char kFace[] = "MS Sans Serif";

struct Button {
  int id;
  const char *caption;
};

// The order here is both the left-to-right order on screen and the index DefaultOf picks by. The
// list is never empty, since unknown types fall back to OK; DefaultOf and Layout both subtract one
// from its size and rely on that.
std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

int DefaultOf(UINT type, const std::vector<Button> &buttons) {
  // The default-button field counts from zero once shifted: MB_DEFBUTTON2 is 0x100 and gives 1.
  // The clamp keeps a too-large index on the last button, so MB_DEFBUTTON3 with MB_YESNO goes from
  // 2 to 1 and picks No.
  size_t index = ((type & MB_DEFMASK) >> 8);
  return buttons[std::min(index, buttons.size() - 1)].id;
}

bool HasCancel(const std::vector<Button> &buttons) {
  return std::any_of(buttons.begin(), buttons.end(), [](const Button &b) { return b.id == IDCANCEL; });
}

std::u16string Wide(const std::string &text) { return std::u16string(text.begin(), text.end()); }

// Lives on MessageBoxA's stack while the dialog holds only a pointer to it, so it must outlast the
// modal run.
struct BoxParams {
  std::vector<Button> buttons;
  int defaultId;
  HICON icon;
};

// The system icon the style names beside the text, or null.
HICON IconOf(UINT type) {
  // The icon styles are values of one field, not separate flags: MB_ICONEXCLAMATION (0x30)
  // contains the bits of both MB_ICONHAND (0x10) and MB_ICONQUESTION (0x20), so the masked value
  // is compared whole.
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return LoadIconA(nullptr, IDI_HAND);
    case MB_ICONQUESTION: return LoadIconA(nullptr, IDI_QUESTION);
    case MB_ICONEXCLAMATION: return LoadIconA(nullptr, IDI_EXCLAMATION);
    case MB_ICONASTERISK: return LoadIconA(nullptr, IDI_ASTERISK);
    default: return nullptr;
  }
}

INT_PTR CALLBACK MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto *params = reinterpret_cast<const BoxParams *>(lParam);
    // Only WM_INITDIALOG carries the pointer in lParam; the WM_COMMAND branch reads it back from
    // this slot.
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    if (params->icon) SendDlgItemMessageA(dialog, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(params->icon), 0);
    SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(params->defaultId), 0);
    SetDialogFocus(dialog, GetDlgItem(dialog, params->defaultId));
    // RunModalDialog sets the focus again from savedFocus once the window is shown, so the default
    // button is recorded here too.
    DialogStateOf(dialog)->savedFocus = GetDlgItem(dialog, params->defaultId);
    // FALSE tells the dialog manager that the focus is already placed; TRUE would let it move to
    // the first tab stop, which need not be the default button.
    return FALSE;
  }
  // BN_CLICKED is 0, so the IDCANCEL command that Escape or the close box produces passes this
  // test as a button click does.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    auto *params = reinterpret_cast<const BoxParams *>(GetWindowLongPtrA(dialog, DWLP_USER));
    int id = LOWORD(wParam);
    // A cancel without a Cancel button counts only when there is a single button to stand for it:
    // an OK box answers IDOK, while a Yes/No box swallows the command and stays open.
    if (id == IDCANCEL && !HasCancel(params->buttons)) {
      if (params->buttons.size() != 1) return TRUE;
      id = params->buttons.front().id;
    }
    bool known = std::any_of(params->buttons.begin(), params->buttons.end(), [&](const Button &b) { return b.id == id; });
    // EndDialog only marks the dialog ended and hides it; RunModalDialog notices the mark, reads
    // the result and then destroys the window.
    if (known) EndDialog(dialog, id);
    return TRUE;
  }
  return FALSE;
}

// Measures the text in pixels with the dialog's own font, converts to dialog units, then places
// label, icon and buttons from those sizes. The font must match the face and point size put in the
// template, or the text would wrap differently from its measurement.
DialogTemplate Layout(const std::string &text, const std::string &caption, const std::vector<Button> &buttons,
                      int defaultId, bool withIcon) {
  // 8 points at 96 dpi is 8 * 96 / 72, about 10.67 pixels; the negative sign asks for character
  // height rather than cell height.
  HFONT font = CreateFont(-MulDivRound(8, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, kFace);
  SIZE units = DialogBaseUnitsOf(font);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  // The width is the wrapping limit, two thirds of the screen (682 of 1024 pixels). DT_CALCRECT
  // draws nothing and replaces the rectangle with the extent the text needs.
  RECT measured{0, 0, GetSystemMetrics(SM_CXSCREEN) * 2 / 3, 0};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  // The font has to leave the device context before it can be deleted.
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(font);
  // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
  // height. Both round up so the label is not narrower than its text: with a base width of 6, 100
  // pixels give 405 / 6 = 67 units, where truncating would give 66, only 99 pixels.
  auto toX = [&](long px) { return static_cast<short>((px * 4 + units.cx - 1) / units.cx); };
  auto toY = [&](long px) { return static_cast<short>((px * 8 + units.cy - 1) / units.cy); };
  short textWidth = toX(measured.right - measured.left), textHeight = toY(measured.bottom - measured.top);
  // The icon stands left of the text, which starts after it.
  const short iconWidth = withIcon ? toX(kIconPixels) : 0, iconHeight = withIcon ? toY(kIconPixels) : 0;
  const short textX = static_cast<short>(withIcon ? kMessageBoxMargin + iconWidth + kMessageBoxMargin : kMessageBoxMargin);
  const short bodyHeight = std::max(textHeight, iconHeight);
  // Three buttons take 3 * 50 + 2 * 6 = 162 units.
  short buttonsWidth = static_cast<short>(buttons.size() * kMessageBoxButtonWidth + (buttons.size() - 1) * kGap);
  // The wider of body and button row decides: with three buttons and a short text the box is 162 +
  // 16 = 178 units wide.
  short width = static_cast<short>(std::max<int>(textX - kMessageBoxMargin + textWidth, buttonsWidth) + 2 * kMessageBoxMargin);

  DialogTemplate tmpl;
  // WS_VISIBLE is left out because RunModalDialog shows the box after WM_INITDIALOG has set the
  // icon and focus.
  tmpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  tmpl.cx = width;
  tmpl.cy = static_cast<short>(kMessageBoxMargin + bodyHeight + kMessageBoxMargin + kButtonHeight + kMessageBoxMargin);
  tmpl.title = Wide(caption);
  tmpl.pointSize = 8;
  tmpl.face = Wide(kFace);
  DialogTemplateItem label;
  // SS_NOPREFIX pairs with DT_NOPREFIX in the measurement, so an ampersand in the text is shown
  // and measured as itself.
  label.style = WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
  label.x = textX;
  label.y = kMessageBoxMargin;
  label.cx = textWidth;
  label.cy = textHeight;
  label.id = kTextId;
  // Ordinal 0x82 is the predefined static control class; 0x80 below is the button class.
  label.windowClass = {true, 0x82, {}};
  label.title = {false, 0, Wide(text)};
  tmpl.items.push_back(label);
  if (withIcon) {
    DialogTemplateItem icon;
    icon.style = WS_VISIBLE | SS_ICON;
    icon.x = kMessageBoxMargin;
    icon.y = kMessageBoxMargin;
    icon.cx = iconWidth;
    icon.cy = iconHeight;
    // MessageBoxProc finds the control by this id to give it its image; the template itself names
    // none.
    icon.id = kIconId;
    icon.windowClass = {true, 0x82, {}};
    tmpl.items.push_back(icon);
  }
  short x = static_cast<short>((width - buttonsWidth) / 2);
  for (size_t i = 0; i < buttons.size(); ++i) {
    DialogTemplateItem item;
    // WS_GROUP on the first button alone makes the row one group, so the arrow keys move among the
    // buttons.
    item.style = WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                 (buttons[i].id == defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    item.x = x;
    item.y = static_cast<short>(kMessageBoxMargin + bodyHeight + kMessageBoxMargin);
    item.cx = kMessageBoxButtonWidth;
    item.cy = kButtonHeight;
    item.id = static_cast<WORD>(buttons[i].id);
    item.windowClass = {true, 0x80, {}};
    item.title = {false, 0, Wide(buttons[i].caption)};
    tmpl.items.push_back(item);
    x = static_cast<short>(x + kMessageBoxButtonWidth + kGap);
  }
  return tmpl;
}

// Every top-level window of the thread but the box, for the system- and
// task-modal kinds.
std::vector<HWND> ThreadTopLevels() {
  // Windows already disabled are left out, so the caller does not enable them afterwards.
  std::vector<HWND> windows;
  for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT))
    if (IsWindowEnabled(top)) windows.push_back(top);
  return windows;
}

}  // namespace

// ---- MessageBoxA ----
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  std::string text = lpText ? lpText : "";
  std::string caption = lpCaption ? lpCaption : "Error";
  std::vector<Button> buttons = ButtonsOf(uType);
  int defaultId = DefaultOf(uType, buttons);
  if (ModalRunRefused()) {
    LogNonInteractive("message box \"" + caption + "\" refused while a request is served: " + text);
    return -1;
  }
  if (IsNonInteractiveMode()) {
    // With nobody to answer, Cancel is preferred when offered, otherwise the default: MB_YESNO
    // with MB_DEFBUTTON2 answers IDNO.
    int answer = HasCancel(buttons) ? IDCANCEL : defaultId;
    LogNonInteractive("message box \"" + caption + "\": " + text);
    return answer;
  }
  MessageBeep(uType & MB_ICONMASK);
  BoxParams params{buttons, defaultId, IconOf(uType)};
  HWND box = CreateDialogFromTemplate(Layout(text, caption, buttons, defaultId, params.icon != nullptr), nullptr, hWnd, &MessageBoxProc,
                                      reinterpret_cast<LPARAM>(&params));
  // Nothing has been disabled yet, so a failed creation needs no undoing.
  if (!box) return 0;
  std::vector<HWND> disabled;
  // The box already exists and can appear in the list, hence the skip. An owner disabled here is
  // found disabled by RunModalDialog, which then leaves enabling it to the loop below.
  if (uType & (MB_SYSTEMMODAL | MB_TASKMODAL))
    for (HWND top : ThreadTopLevels())
      if (top != box) {
        EnableWindow(top, FALSE);
        disabled.push_back(top);
      }
  // Comes back as -1 if the box was destroyed during the run instead of being ended.
  INT_PTR answer = RunModalDialog(box, hWnd);
  // A window may have been destroyed while the box ran, so each is checked first.
  for (HWND top : disabled)
    if (IsWindow(top)) EnableWindow(top, TRUE);
  return static_cast<int>(answer);
}
