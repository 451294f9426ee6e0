// The BUTTON class: push and default push buttons, check boxes (two and
// three states, plain and automatic), radio buttons (plain and automatic),
// group boxes and owner-drawn buttons. A press is taken by the mouse (with
// the capture, released inside) or by the space bar; a completed press of an
// automatic kind changes the check first, then BN_CLICKED goes to the parent.
// The glyph button is a push button that also shows a bitmap glyph left of
// its caption: one for each of its up, disabled, pressed and focused looks,
// and may take a face and a caption colour of its owner's.
#include <algorithm>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/control_base.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

constexpr int kCheckBoxSize = 13;

// The glyph button's settings message: a code in wParam, its value in
// lParam. The codes this button uses; every other code is accepted and
// changes nothing.
constexpr UINT kGlyphSetting = WM_USER + 6;
constexpr WPARAM kGlyphMode = 0;
constexpr WPARAM kGlyphUp = 7;
constexpr WPARAM kGlyphDisabled = 8;
constexpr WPARAM kGlyphDown = 9;
constexpr WPARAM kGlyphFocus = 10;
constexpr WPARAM kGlyphTransparent = 15;  // the colour that shows the face
constexpr WPARAM kGlyphFaceColour = 18;
constexpr WPARAM kGlyphTextColour = 19;
constexpr int kGlyphGap = 4;              // pixels between the glyph and the caption

struct Glyphs {
  bool on = false;
  HBITMAP up = nullptr, disabled = nullptr, down = nullptr, focus = nullptr;
  COLORREF transparent = CLR_INVALID;
  // The face and caption colours the owner set; CLR_INVALID: the system's.
  COLORREF face = CLR_INVALID;
  COLORREF text = CLR_INVALID;
};

struct ButtonState : ControlBase {
  int check = BST_UNCHECKED;
  bool pushed = false;     // drawn pressed (BM_SETSTATE, or a press in progress)
  bool tracking = false;   // a mouse press holds the capture
  bool spaceDown = false;  // a space-bar press is in progress
  bool focused = false;
  HANDLE image = nullptr;
  Glyphs glyphs;  // a glyph button's
};

DWORD Kind(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsPushKind(DWORD kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_USERBUTTON; }
bool IsRadioKind(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool IsCheckKind(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

void SetPushed(HWND hwnd, ButtonState &state, bool pushed) {
  if (state.pushed == pushed) return;
  state.pushed = pushed;
  Redraw(hwnd);
}

// The other automatic radio buttons of the button's group lose their check.
void UncheckGroupSiblings(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  HWND first = hwnd;
  while (!(StyleOf(first) & WS_GROUP)) {
    HWND previous = GetWindow(first, GW_HWNDPREV);
    if (!previous) break;
    first = previous;
  }
  for (HWND sibling = first; sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    if (sibling != first && (StyleOf(sibling) & WS_GROUP)) break;
    if (sibling != hwnd && Kind(sibling) == BS_AUTORADIOBUTTON) SendMessageA(sibling, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// A completed press: automatic kinds change their check, then the parent
// hears of the click.
void Clicked(HWND hwnd) {
  ButtonState *state = StateOf<ButtonState>(hwnd);
  switch (Kind(hwnd)) {
    case BS_AUTOCHECKBOX:
      SendMessageA(hwnd, BM_SETCHECK, state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE: SendMessageA(hwnd, BM_SETCHECK, (state->check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
      UncheckGroupSiblings(hwnd);
      SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      break;
    default: break;
  }
  NotifyParent(hwnd, BN_CLICKED);
}

UINT DrawState(HWND hwnd, const ButtonState &state) {
  UINT flags = 0;
  if (state.pushed) flags |= ODS_SELECTED;
  if (state.focused) flags |= ODS_FOCUS;
  if (!IsWindowEnabled(hwnd)) flags |= ODS_DISABLED;
  if (state.check == BST_CHECKED) flags |= ODS_CHECKED;
  if (Kind(hwnd) == BS_DEFPUSHBUTTON) flags |= ODS_DEFAULT;
  return flags;
}

void DrawCaption(HWND hwnd, HDC dc, RECT area, UINT format) {
  DrawControlText(hwnd, dc, WindowTextOf(hwnd), area, format);
}

// The glyph for the button's look: the disabled, pressed or focused one
// when it has one, else the up glyph; null outside glyph mode.
HBITMAP GlyphFor(HWND hwnd, const ButtonState &state) {
  const Glyphs &glyphs = state.glyphs;
  if (!glyphs.on || !glyphs.up) return nullptr;
  if (!IsWindowEnabled(hwnd) && glyphs.disabled) return glyphs.disabled;
  if (state.pushed && glyphs.down) return glyphs.down;
  if (state.focused && glyphs.focus) return glyphs.focus;
  return glyphs.up;
}

// Copies the glyph, leaving its pixels of the transparent colour unpainted.
void DrawGlyph(HDC dc, HBITMAP glyph, COLORREF transparent, int x, int y, SIZE size) {
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, glyph);
  if (transparent == CLR_INVALID) {
    BitBlt(dc, x, y, size.cx, size.cy, source, 0, 0, SRCCOPY);
  } else {
    for (int row = 0; row < size.cy; ++row)
      for (int column = 0; column < size.cx; ++column)
        if (COLORREF pixel = GetPixel(source, column, row); pixel != transparent)
          SetPixel(dc, x + column, y + row, pixel);
  }
  SelectObject(source, old);
  DeleteDC(source);
}

// The glyph and the caption side by side, centred on the face together.
void DrawGlyphAndCaption(HWND hwnd, HDC dc, HBITMAP glyph, COLORREF transparent, RECT area) {
  BITMAP picture{};
  GetObject(glyph, sizeof picture, &picture);
  const SIZE glyphSize{picture.bmWidth, picture.bmHeight};
  const std::string text = WindowTextOf(hwnd);
  SIZE textSize{0, 0};
  if (!text.empty()) GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &textSize);
  const int width = glyphSize.cx + (text.empty() ? 0 : kGlyphGap + textSize.cx);
  const int x = area.left + (area.right - area.left - width) / 2;
  DrawGlyph(dc, glyph, transparent, x, area.top + (area.bottom - area.top - glyphSize.cy) / 2, glyphSize);
  if (text.empty()) return;
  RECT caption{x + glyphSize.cx + kGlyphGap, area.top, area.right, area.bottom};
  DrawCaption(hwnd, dc, caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void PaintPush(HWND hwnd, HDC dc, const ButtonState &state, RECT client) {
  RECT face = client;
  if (Kind(hwnd) == BS_DEFPUSHBUTTON) {
    FrameRect(dc, &face, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&face, -1, -1);
  }
  DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (state.pushed ? DFCS_PUSHED : 0));
  if (state.glyphs.face != CLR_INVALID) {
    // Inside the two-pixel edge the face takes the owner's colour.
    RECT inner = face;
    InflateRect(&inner, -2, -2);
    HBRUSH brush = CreateSolidBrush(state.glyphs.face);
    FillRect(dc, &inner, brush);
    DeleteObject(brush);
  }
  if (state.glyphs.text != CLR_INVALID) SetTextColor(dc, state.glyphs.text);
  RECT text = face;
  if (state.pushed) OffsetRect(&text, 1, 1);
  if (HBITMAP glyph = GlyphFor(hwnd, state))
    DrawGlyphAndCaption(hwnd, dc, glyph, state.glyphs.transparent, text);
  else
    DrawCaption(hwnd, dc, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (state.focused) {
    // Inside the two-pixel edge with one pixel to spare, clear of the
    // caption's mnemonic underline.
    RECT focus = face;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}

void PaintCheck(HWND hwnd, HDC dc, const ButtonState &state, RECT client) {
  bool leftText = (StyleOf(hwnd) & BS_LEFTTEXT) != 0;
  int top = (client.bottom - client.top - kCheckBoxSize) / 2;
  RECT box{leftText ? client.right - kCheckBoxSize : client.left, top, 0, top + kCheckBoxSize};
  box.right = box.left + kCheckBoxSize;
  UINT look = IsRadioKind(Kind(hwnd)) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  if (state.check != BST_UNCHECKED) look |= DFCS_CHECKED;
  if (state.pushed || state.check == BST_INDETERMINATE || !IsWindowEnabled(hwnd)) look |= DFCS_INACTIVE;
  DrawFrameControl(dc, &box, DFC_BUTTON, look);
  RECT text = client;
  if (leftText)
    text.right = box.left - 4;
  else
    text.left = box.right + 4;
  UINT format = DT_VCENTER | DT_SINGLELINE;
  if (StyleOf(hwnd) & BS_MULTILINE) format = DT_WORDBREAK;
  DrawCaption(hwnd, dc, text, format);
  if (state.focused) {
    RECT measure = text;
    std::string caption = WindowTextOf(hwnd);
    DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &measure, DT_SINGLELINE | DT_CALCRECT);
    int height = measure.bottom - measure.top;
    RECT focus{text.left - 1, (client.bottom - height) / 2 - 1, measure.right + 1, (client.bottom + height) / 2 + 1};
    DrawFocusRect(dc, &focus);
  }
}

void PaintGroupBox(HWND hwnd, HDC dc, RECT client) {
  TEXTMETRICA metrics{};
  GetTextMetrics(dc, &metrics);
  RECT frame = client;
  frame.top += metrics.tmHeight / 2;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  std::string caption = WindowTextOf(hwnd);
  if (caption.empty()) return;
  RECT text{client.left + 8, client.top, client.right - 8, client.top + metrics.tmHeight};
  DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE | DT_CALCRECT);
  InflateRect(&text, 2, 0);
  FillRect(dc, &text, reinterpret_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
  InflateRect(&text, -2, 0);
  DrawCaption(hwnd, dc, text, DT_SINGLELINE);
}

void PaintOwnerDrawn(HWND hwnd, HDC dc, const ButtonState &state, RECT client) {
  DRAWITEMSTRUCT item{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE, DrawState(hwnd, state),
                      hwnd, dc, client, 0};
  if (HWND parent = GetParent(hwnd))
    SendMessageA(parent, WM_DRAWITEM, static_cast<WPARAM>(item.CtlID), reinterpret_cast<LPARAM>(&item));
}

void Paint(HWND hwnd, HDC dc) {
  ButtonState &state = *StateOf<ButtonState>(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  DWORD kind = Kind(hwnd);
  if (kind == BS_OWNERDRAW) return PaintOwnerDrawn(hwnd, dc, state, client);
  ControlFontScope font(hwnd, dc);
  HBRUSH background = ControlColors(hwnd, dc, IsPushKind(kind) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
  HGDIOBJ oldBrush = SelectObject(dc, background);
  if (kind != BS_GROUPBOX) FillRect(dc, &client, background);
  if (IsPushKind(kind) || (StyleOf(hwnd) & BS_PUSHLIKE))
    PaintPush(hwnd, dc, state, client);
  else if (kind == BS_GROUPBOX)
    PaintGroupBox(hwnd, dc, client);
  else
    PaintCheck(hwnd, dc, state, client);
  SelectObject(dc, oldBrush);
}

LRESULT DialogCode(HWND hwnd) {
  DWORD kind = Kind(hwnd);
  if (kind == BS_GROUPBOX) return DLGC_STATIC;
  if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  if (IsPushKind(kind)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  if (IsRadioKind(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  return DLGC_BUTTON;
}

// Keeps a glyph setting; the button is drawn again with it.
void SetGlyph(HWND hwnd, Glyphs &glyphs, WPARAM code, LPARAM value) {
  switch (code) {
    case kGlyphMode: glyphs.on = value != 0; break;
    case kGlyphUp: glyphs.up = reinterpret_cast<HBITMAP>(value); break;
    case kGlyphDisabled: glyphs.disabled = reinterpret_cast<HBITMAP>(value); break;
    case kGlyphDown: glyphs.down = reinterpret_cast<HBITMAP>(value); break;
    case kGlyphFocus: glyphs.focus = reinterpret_cast<HBITMAP>(value); break;
    case kGlyphTransparent: glyphs.transparent = static_cast<COLORREF>(value); break;
    case kGlyphFaceColour: glyphs.face = static_cast<COLORREF>(value); break;
    case kGlyphTextColour: glyphs.text = static_cast<COLORREF>(value); break;
    default: return;
  }
  Redraw(hwnd);
}

}  // namespace

LRESULT CALLBACK GlyphButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kGlyphSetting) {
    if (ButtonState *state = StateOf<ButtonState>(hwnd)) SetGlyph(hwnd, state->glyphs, wParam, lParam);
    return 0;
  }
  return ButtonWndProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK ButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleControlLife<ButtonState>(hwnd, message, wParam, lParam, &result)) return result;
  ButtonState *state = StateOf<ButtonState>(hwnd);
  if (!state) return DefWindowProcA(hwnd, message, wParam, lParam);
  DWORD kind = Kind(hwnd);
  switch (message) {
    case WM_GETDLGCODE: return DialogCode(hwnd);
    case BM_GETCHECK: return IsCheckKind(kind) || IsRadioKind(kind) ? state->check : 0;
    case BM_SETCHECK: {
      int check = static_cast<int>(wParam);
      if (kind != BS_3STATE && kind != BS_AUTO3STATE && check == BST_INDETERMINATE) check = BST_CHECKED;
      if (!IsCheckKind(kind) && !IsRadioKind(kind)) return 0;
      if (state->check != check) {
        state->check = check;
        Redraw(hwnd);
      }
      return 0;
    }
    case BM_GETSTATE:
      return state->check | (state->pushed ? BST_PUSHED : 0) | (state->focused ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(hwnd, *state, wParam != 0); return 0;
    case BM_SETSTYLE: {
      DWORD style = (StyleOf(hwnd) & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      SetWindowLongPtrA(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    }
    case BM_CLICK:
      if (IsWindowEnabled(hwnd)) Clicked(hwnd);
      return 0;
    case BM_SETIMAGE: {
      HANDLE previous = state->image;
      state->image = reinterpret_cast<HANDLE>(lParam);
      Redraw(hwnd);
      return reinterpret_cast<LRESULT>(previous);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(state->image);
    case WM_NCHITTEST:
      // A group box lies over the controls it frames: the mouse goes through it.
      if (kind == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (kind == BS_GROUPBOX) return 0;
      SetFocus(hwnd);
      SetCapture(hwnd);
      state->tracking = true;
      SetPushed(hwnd, *state, true);
      if (message == WM_LBUTTONDBLCLK && (IsRadioKind(kind) || kind == BS_OWNERDRAW || (StyleOf(hwnd) & BS_NOTIFY)))
        NotifyParent(hwnd, BN_DOUBLECLICKED);
      return 0;
    case WM_MOUSEMOVE:
      if (state->tracking) {
        RECT client;
        GetClientRect(hwnd, &client);
        SetPushed(hwnd, *state, PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != 0);
      }
      return 0;
    case WM_LBUTTONUP:
      if (state->tracking) {
        bool inside = state->pushed;
        state->tracking = false;
        SetPushed(hwnd, *state, false);
        ReleaseCapture();
        if (inside) Clicked(hwnd);
      }
      return 0;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      if (state->tracking) {
        state->tracking = false;
        SetPushed(hwnd, *state, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && kind != BS_GROUPBOX) {
        state->spaceDown = true;
        SetPushed(hwnd, *state, true);
        return 0;
      }
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE && state->spaceDown) {
        state->spaceDown = false;
        SetPushed(hwnd, *state, false);
        Clicked(hwnd);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      state->focused = true;
      Redraw(hwnd);
      NoteDialogFocus(hwnd, hwnd);
      if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      state->focused = false;
      state->spaceDown = false;
      if (state->pushed && !state->tracking) state->pushed = false;
      Redraw(hwnd);
      NoteDialogFocus(hwnd, reinterpret_cast<HWND>(wParam));
      if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_SETTEXT: {
      LRESULT done = DefWindowProcA(hwnd, message, wParam, lParam);
      Redraw(hwnd);
      return done;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      Paint(hwnd, dc);
      EndPaint(hwnd, &paint);
      return 0;
    }
    default: break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
