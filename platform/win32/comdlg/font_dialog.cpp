// The font dialog as a modal dialog of the window layer, over the drawing
// layer's font enumeration.
#include "platform/win32/comdlg/font_dialog.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/comdlg/dialog_layout.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Runs a modal font picker over a caller's CHOOSEFONTA block. ChooseFontA checks the block,
// obtains a template, collects the faces and starts the dialog with a FontRun, which
// FontDialogProc keeps in DWLP_USER. The controls themselves hold the current choice: ShownFont
// and ShownColor read them afresh, both to paint the sample and to answer OK. The sample control
// is subclassed, with its former procedure kept under this property name. TakeFont writes the
// results after its checks pass, so a cancelled dialog leaves the caller's font as it was.
constexpr char kFontSampleProp[] = "VelmoraFontSampleProc";
constexpr int kScreenDpi = 96;

// State of one ChooseFontA call. It lives on that function's stack, which is long enough because
// the modal call returns after the dialog has ended. cf is the caller's block and is not owned.
struct FontRun {
  CHOOSEFONTA *cf = nullptr;
  std::vector<std::string> faces;
};

// Null until WM_INITDIALOG has stored the pointer, so callers test it before use.
FontRun *FontRunOf(HWND dialog) { return reinterpret_cast<FontRun *>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// The position is 1 for italic plus 2 for bold, so bold italic is 3. ShownFont looks for the words
// Bold and Italic in the text, so the spellings matter too.
const char *const kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
struct NamedColor {
  const char *name;
  COLORREF color;
};
const NamedColor kFontColors[] = {
    {"Black", RGB(0, 0, 0)},       {"Maroon", RGB(128, 0, 0)},    {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},   {"Navy", RGB(0, 0, 128)},      {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},    {"Gray", RGB(128, 128, 128)},  {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},       {"Lime", RGB(0, 255, 0)},      {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},      {"Fuchsia", RGB(255, 0, 255)}, {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};

// Gathers names through the LPARAM and keeps a face that is reported twice a single time.
// Returning 1 lets the enumeration go on.
int CALLBACK CollectFace(const LOGFONTA *font, const TEXTMETRICA *, DWORD, LPARAM data) {
  auto *faces = reinterpret_cast<std::vector<std::string> *>(data);
  if (std::find(faces->begin(), faces->end(), font->lfFaceName) == faces->end()) faces->push_back(font->lfFaceName);
  return 1;
}

std::vector<std::string> EnumeratedFaces() {
  std::vector<std::string> faces;
  HDC dc = GetDC(nullptr);
  EnumFontFamilies(dc, nullptr, CollectFace, reinterpret_cast<LPARAM>(&faces));
  ReleaseDC(nullptr, dc);
  std::sort(faces.begin(), faces.end(), [](const std::string &a, const std::string &b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  return faces;
}

// The buffer is twice LF_FACESIZE, so an overlong face is cut at 63 characters yet still measures
// too long for a LOGFONT and is refused rather than shortened to fit.
std::string ItemText(HWND dialog, int id) {
  char text[LF_FACESIZE * 2] = {0};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// A size as typed, in tenths of a point: "10", "10.5"; nothing for anything else.
std::optional<int> TenthsOf(const std::string &text) {
  if (text.empty()) return std::nullopt;
  char *end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  while (end && *end == ' ') ++end;
  // Written as !(value > 0), the test also refuses NaN, which a plain value <= 0 would let
  // through.
  if (!end || *end || !(value > 0) || value > 1638) return std::nullopt;
  return static_cast<int>(std::lround(value * 10));
}

// The font the dialog shows now; nothing while its face or size is not one.
std::optional<LOGFONTA> ShownFont(HWND dialog) {
  const std::string face = ItemText(dialog, kFontFaceBox);
  std::optional<int> tenths = TenthsOf(ItemText(dialog, kFontSizeBox));
  if (face.empty() || face.size() >= LF_FACESIZE || !tenths) return std::nullopt;
  LOGFONTA font{};
  // Tenths of a point times 96 / 720 gives pixels: 105 * 96 / 720 = 14, stored as -14. The
  // negative sign asks for character height rather than cell height.
  font.lfHeight = -MulDivRound(*tenths, kScreenDpi, 720);
  const std::string style = ItemText(dialog, kFontStyleBox);
  font.lfWeight = style.find("Bold") != std::string::npos ? FW_BOLD : FW_NORMAL;
  font.lfItalic = style.find("Italic") != std::string::npos;
  font.lfUnderline = IsDlgButtonChecked(dialog, kFontUnderline) == BST_CHECKED;
  font.lfStrikeOut = IsDlgButtonChecked(dialog, kFontStrikeOut) == BST_CHECKED;
  font.lfCharSet = ANSI_CHARSET;
  std::memcpy(font.lfFaceName, face.c_str(), face.size() + 1);
  return font;
}

// The caller's colour stands when the template has no colour combo or nothing is selected in it.
// RGB(1, 2, 3), for one, matches no entry of kFontColors and comes back unchanged until the user
// picks a name.
COLORREF ShownColor(HWND dialog, const FontRun &run) {
  const LRESULT at = SendDlgItemMessageA(dialog, kFontColorBox, CB_GETCURSEL, 0, 0);
  if (!GetDlgItem(dialog, kFontColorBox) || at < 0) return run.cf->rgbColors;
  return static_cast<COLORREF>(SendDlgItemMessageA(dialog, kFontColorBox, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// Subclass procedure of the sample control: it paints WM_PAINT itself and passes other messages to
// the former procedure. The font is read from the parent's controls at paint time, so no copy of
// the choice has to be kept in step.
LRESULT CALLBACK FontSampleProc(HWND sample, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropA(sample, kFontSampleProp));
  if (!previous) return 0;
  HWND dialog = GetParent(sample);
  FontRun *run = FontRunOf(dialog);
  if (message == WM_NCDESTROY) {
    // The window is going away: the former procedure is put back and the property dropped before
    // forwarding. previous was read at the top, so it outlives the removal.
    SetWindowLongPtrA(sample, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemovePropA(sample, kFontSampleProp);
    return CallWindowProcA(previous, sample, message, wParam, lParam);
  }
  if (message != WM_PAINT || !run) return CallWindowProcA(previous, sample, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(sample, &ps);
  RECT r;
  GetClientRect(sample, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  // BF_ADJUST shrinks r to the inside of the edge, so the text below is centred within the frame.
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (std::optional<LOGFONTA> shown = ShownFont(dialog)) {
    HFONT font = CreateFontIndirect(&*shown);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ShownColor(dialog, *run));
    DrawText(dc, "AaBbYyZz", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    DeleteObject(font);
  }
  EndPaint(sample, &ps);
  return 0;
}

void RedrawSample(HWND dialog) {
  if (HWND sample = GetDlgItem(dialog, kFontSample)) InvalidateRect(sample, nullptr, TRUE);
}

// CB_SELECTSTRING searches from the top for an item that begins with the text; kStyles lists Bold
// ahead of Bold Italic, so Bold finds itself. With no match the text goes into the edit, as a size
// of 10.5 does.
void Choose(HWND dialog, int id, const std::string &text) {
  HWND box = GetDlgItem(dialog, id);
  if (!box) return;
  if (SendMessageA(box, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())) < 0)
    SetWindowTextA(box, text.c_str());
}

void InitFontDialog(HWND dialog, FontRun &run) {
  const CHOOSEFONTA &cf = *run.cf;
  for (const std::string &face : run.faces)
    SendDlgItemMessageA(dialog, kFontFaceBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
  for (const char *style : kStyles)
    SendDlgItemMessageA(dialog, kFontStyleBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(style));
  for (int size : kSizes) {
    if ((cf.Flags & CF_LIMITSIZE) && (size < cf.nSizeMin || size > cf.nSizeMax)) continue;
    SendDlgItemMessageA(dialog, kFontSizeBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(size).c_str()));
  }
  for (const NamedColor &color : kFontColors) {
    // The combo answers where the item landed, which in a sorted combo can differ from the
    // position in kFontColors, so colour and selection use that index.
    const LRESULT at = SendDlgItemMessageA(dialog, kFontColorBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(color.name));
    SendDlgItemMessageA(dialog, kFontColorBox, CB_SETITEMDATA, static_cast<WPARAM>(at), color.color);
    if (color.color == cf.rgbColors) SendDlgItemMessageA(dialog, kFontColorBox, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
  // Hidden controls still exist: the underline and strike-out set below are read back by ShownFont
  // even without CF_EFFECTS.
  if (!(cf.Flags & CF_EFFECTS))
    for (int id : {kFontStrikeOut, kFontUnderline, kFontColorBox, kFontColorLabel})
      if (HWND control = GetDlgItem(dialog, id)) ShowWindow(control, SW_HIDE);
  if (!(cf.Flags & CF_SHOWHELP))
    if (HWND help = GetDlgItem(dialog, 0x040E)) ShowWindow(help, SW_HIDE);
  int tenths = cf.iPointSize > 0 ? cf.iPointSize : 100;
  if ((cf.Flags & CF_INITTOLOGFONTSTRUCT) && cf.lpLogFont) {
    const LOGFONTA &font = *cf.lpLogFont;
    Choose(dialog, kFontFaceBox, font.lfFaceName);
    const int style = (font.lfItalic ? 1 : 0) + (font.lfWeight >= FW_SEMIBOLD ? 2 : 0);
    Choose(dialog, kFontStyleBox, kStyles[style]);
    // The inverse of ShownFont's conversion: 16 * 720 / 96 = 120 tenths. The sign is dropped, so
    // 16 and -16 give the same size.
    if (font.lfHeight) tenths = MulDivRound(std::abs(font.lfHeight), 720, kScreenDpi);
    CheckDlgButton(dialog, kFontUnderline, font.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kFontStrikeOut, font.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
  } else {
    Choose(dialog, kFontStyleBox, kStyles[0]);
  }
  const std::string size = tenths % 10 ? std::to_string(tenths / 10) + "." + std::to_string(tenths % 10)
                                       : std::to_string(tenths / 10);
  Choose(dialog, kFontSizeBox, size);
  if (HWND sample = GetDlgItem(dialog, kFontSample)) {
    // The property comes first, so FontSampleProc finds its predecessor from its first message on.
    // Reading GWLP_WNDPROC after the swap would store FontSampleProc as its own predecessor.
    SetPropA(sample, kFontSampleProp, reinterpret_cast<HANDLE>(GetWindowLongPtrA(sample, GWLP_WNDPROC)));
    SetWindowLongPtrA(sample, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FontSampleProc));
  }
}

int TellFont(HWND dialog, const std::string &text) {
  char title[128] = {0};
  GetWindowTextA(dialog, title, sizeof title);
  return MessageBoxA(dialog, text.c_str(), title, MB_OK | MB_ICONEXCLAMATION);
}

// The choice into the caller's block; false (told, the focus on the field)
// when the face or size cannot be taken.
bool TakeFont(HWND dialog, FontRun &run) {
  CHOOSEFONTA &cf = *run.cf;
  const std::string face = ItemText(dialog, kFontFaceBox);
  // Case is ignored. Without CF_FORCEFONTEXIST an unknown name is accepted as long as it fits
  // lfFaceName.
  const bool known = std::any_of(run.faces.begin(), run.faces.end(), [&](const std::string &f) {
    return strcasecmp(f.c_str(), face.c_str()) == 0;
  });
  if (face.empty() || face.size() >= LF_FACESIZE || ((cf.Flags & CF_FORCEFONTEXIST) && !known)) {
    TellFont(dialog, "There is no font with that name.\nChoose a font from the list of fonts.");
    SetFocus(GetDlgItem(dialog, kFontFaceBox));
    return false;
  }
  std::optional<int> tenths = TenthsOf(ItemText(dialog, kFontSizeBox));
  if (!tenths) {
    TellFont(dialog, "Size must be a number.");
    SetFocus(GetDlgItem(dialog, kFontSizeBox));
    return false;
  }
  // Compared in tenths: limits of 8 and 12 become 80 and 120, so 12.5 is refused at 125.
  if ((cf.Flags & CF_LIMITSIZE) && (*tenths < cf.nSizeMin * 10 || *tenths > cf.nSizeMax * 10)) {
    TellFont(dialog, "Size must be between " + std::to_string(cf.nSizeMin) + " and " + std::to_string(cf.nSizeMax) +
                         " points.");
    SetFocus(GetDlgItem(dialog, kFontSizeBox));
    return false;
  }
  std::optional<LOGFONTA> font = ShownFont(dialog);
  if (!font) return false;
  // Typing "courier new" returns "Courier New". A match has the same length as face, which was
  // checked above, so the copy fits.
  for (const std::string &f : run.faces)  // the face as the list spells it
    if (strcasecmp(f.c_str(), face.c_str()) == 0) std::memcpy(font->lfFaceName, f.c_str(), f.size() + 1);
  *cf.lpLogFont = *font;
  cf.iPointSize = *tenths;
  if (cf.Flags & CF_EFFECTS) cf.rgbColors = ShownColor(dialog, run);
  // Bold and regular exclude each other; bold italic gives 0x0100 | 0x0200 | 0x2000 = 0x2300.
  cf.nFontType = static_cast<WORD>((font->lfWeight >= FW_BOLD ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                                   (font->lfItalic ? ITALIC_FONTTYPE : 0) | SCREEN_FONTTYPE);
  return true;
}

// After set-up, a nonzero answer from the hook ends the message here, so a hook can take over even
// OK and Cancel.
INT_PTR CALLBACK FontDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto *run = reinterpret_cast<FontRun *>(lParam);
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
    InitFontDialog(dialog, *run);
    // The hook is given the CHOOSEFONTA block, not the FontRun, and its answer decides whether the
    // dialog manager sets the default focus.
    if ((run->cf->Flags & CF_ENABLEHOOK) && run->cf->lpfnHook)
      return static_cast<INT_PTR>(run->cf->lpfnHook(dialog, message, wParam, reinterpret_cast<LPARAM>(run->cf)));
    return TRUE;
  }
  FontRun *run = FontRunOf(dialog);
  // Messages can arrive before WM_INITDIALOG, when no run is stored yet.
  if (!run) return FALSE;
  if ((run->cf->Flags & CF_ENABLEHOOK) && run->cf->lpfnHook && run->cf->lpfnHook(dialog, message, wParam, lParam))
    return TRUE;
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      if (TakeFont(dialog, *run)) EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case kFontFaceBox:
    case kFontStyleBox:
    case kFontSizeBox:
    case kFontColorBox:
    case kFontStrikeOut:
    case kFontUnderline: RedrawSample(dialog); return TRUE;
    default: return FALSE;
  }
}

DialogTemplate StandardFontTemplate() {
  DialogTemplate t = LayoutDialog("Font", 264, 160);
  const DWORD v = WS_VISIBLE;
  // CBS_SIMPLE shows the list together with an edit, so faces and sizes can be typed. The colour
  // combo is a drop-down list instead, since ShownColor works from a selected index.
  const DWORD simple = v | CBS_SIMPLE | CBS_AUTOHSCROLL | CBS_DISABLENOSCROLL | WS_VSCROLL | WS_TABSTOP | WS_GROUP;
  // The order matters: a label's mnemonic moves the focus to the control after it, so each label
  // stands right before its box.
  t.items = {
      LayoutItem(kLayoutStatic, 0x0440, "&Font:", v, 6, 3, 94, 9),
      LayoutItem(kLayoutComboBox, kFontFaceBox, "", simple | CBS_SORT, 6, 13, 94, 76),
      LayoutItem(kLayoutStatic, 0x0441, "Font st&yle:", v, 108, 3, 60, 9),
      LayoutItem(kLayoutComboBox, kFontStyleBox, "", simple, 108, 13, 60, 76),
      LayoutItem(kLayoutStatic, 0x0442, "&Size:", v, 176, 3, 30, 9),
      LayoutItem(kLayoutComboBox, kFontSizeBox, "", simple, 176, 13, 30, 76),
      LayoutItem(kLayoutButton, IDOK, "OK", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 212, 13, 46, 14),
      LayoutItem(kLayoutButton, IDCANCEL, "Cancel", v | WS_TABSTOP, 212, 30, 46, 14),
      LayoutItem(kLayoutButton, 0x040E, "&Help", v | WS_TABSTOP, 212, 64, 46, 14),
      LayoutItem(kLayoutButton, 0xFFFF, "Effects", v | BS_GROUPBOX, 6, 94, 84, 60),
      LayoutItem(kLayoutButton, kFontStrikeOut, "Stri&keout", v | BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 12, 106, 60, 10),
      LayoutItem(kLayoutButton, kFontUnderline, "&Underline", v | BS_AUTOCHECKBOX, 12, 118, 60, 10),
      LayoutItem(kLayoutStatic, kFontColorLabel, "&Color:", v, 12, 130, 30, 9),
      LayoutItem(kLayoutComboBox, kFontColorBox, "", v | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 12, 140, 70, 100),
      LayoutItem(kLayoutButton, 0xFFFF, "Sample", v | BS_GROUPBOX, 98, 94, 160, 60),
      LayoutItem(kLayoutStatic, kFontSample, "", v | SS_NOPREFIX, 104, 106, 148, 42),
  };
  return t;
}

}  // namespace

// ---- ChooseFontA ----
BOOL ChooseFontA(LPCHOOSEFONTA cf) {
  // Cleared first so that Cancel ends with no error, which is how a caller tells it from a
  // failure.
  ClearCommonDialogError();
  if (!cf || cf->lStructSize != sizeof(CHOOSEFONTA)) return CommonDialogFails(CDERR_STRUCTSIZE);
  if (!cf->lpLogFont) return CommonDialogFails(CDERR_INITIALIZATION);
  if ((cf->Flags & CF_ENABLEHOOK) && !cf->lpfnHook) return CommonDialogFails(CDERR_NOHOOK);
  if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) return CommonDialogFails(CFERR_MAXLESSTHANMIN);
  // Comes after the checks above, so a bad block still reports its error in non-interactive mode.
  if (IsNonInteractiveMode()) {
    LogNonInteractive("Font: the font dialog answered Cancel");
    return FALSE;
  }
  std::optional<DialogTemplate> tmpl;
  DWORD error = 0;
  // The handle form is tested first and wins when both flags are set. hInstance is then a memory
  // block, kept locked while it is parsed, with GlobalSize as the bound.
  if (cf->Flags & CF_ENABLETEMPLATEHANDLE) {
    HGLOBAL block = reinterpret_cast<HGLOBAL>(cf->hInstance);
    const void *bytes = block ? GlobalLock(block) : nullptr;
    if (!bytes) return CommonDialogFails(CDERR_NOTEMPLATE);
    tmpl = CallerTemplate(nullptr, nullptr, bytes, GlobalSize(block), error);
    GlobalUnlock(block);
  } else if (cf->Flags & CF_ENABLETEMPLATE) {
    tmpl = CallerTemplate(cf->hInstance, cf->lpTemplateName, nullptr, 0, error);
  } else {
    tmpl = StandardFontTemplate();
  }
  if (!tmpl) return CommonDialogFails(error);
  FontRun run;
  run.cf = cf;
  run.faces = EnumeratedFaces();
  if (run.faces.empty()) return CommonDialogFails(CFERR_NOFONTS);
  const std::vector<BYTE> bytes = WriteDialogTemplate(*tmpl);
  const INT_PTR result =
      DialogBoxIndirectParamA((cf->Flags & CF_ENABLETEMPLATE) ? cf->hInstance : nullptr, bytes.data(), cf->hwndOwner,
                              FontDialogProc, reinterpret_cast<LPARAM>(&run));
  // -1 means the dialog could not be created. Cancel falls through to FALSE with no error set.
  if (result == -1) return CommonDialogFails(CDERR_DIALOGFAILURE);
  return result == IDOK;
}
