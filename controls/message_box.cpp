// The program's message box: its button sets, icon and layout.
#include "controls/message_box.h"

#include <algorithm>
#include <iterator>

#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "foundation/window_helpers.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/win_help.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// The length limit handed to LoadResourceText for a button's caption.
constexpr int kButtonTextLength = 63;
// The margin right of the text, and below it the room of the button row.
constexpr int kBoxRightMargin = 10;
constexpr int kBoxBottomMargin = 50;
// Kept free between the button row and the client area's lower edge.
constexpr int kRowBottomMargin = 15;
constexpr int kTextLeftWithoutIcon = 10;

// `text` and `glyph` are resource numbers, while `value` is what the box returns when the button
// is pressed.
struct BoxButton {
  UINT text;
  int value;
  UINT glyph;  // 0: none
};

struct ButtonSet {
  BoxButton buttons[3];
  int count;
  int cancelValue;  // -1: Esc and closing are ignored
  // When false, SetUpButtons takes Close out of the system menu.
  bool closeKept;
};

// By style bits 0-3; other values take the first set.
constexpr ButtonSet kButtonSets[] = {
    {{{32080, IDOK, 20}}, 1, IDOK, false},
    {{{32080, IDOK, 20}, {32081, IDCANCEL, 28}}, 2, IDCANCEL, true},
    {{{32082, IDABORT, 0}, {32083, IDRETRY, 0}, {32084, IDIGNORE, 0}}, 3, -1, false},
    {{{32085, IDYES, 36}, {32086, IDNO, 24}, {32081, IDCANCEL, 28}}, 3, IDCANCEL, true},
    {{{32085, IDYES, 36}, {32086, IDNO, 24}}, 2, -1, false},
    {{{32083, IDRETRY, 0}, {32081, IDCANCEL, 28}}, 2, IDCANCEL, true},
};
// Offered as the second button when the set has a single button and a help file is given. Its
// value marks it out in OnCommand, where it does not end the box.
constexpr BoxButton kHelpButton{32087, COrvikMessageBox::kHelpValue, 124};

// By style bits 4-7, from 0x10.
constexpr UINT kIconBitmaps[] = {120, 124, 128, 132};

// Set while a box runs; a second request is turned away meanwhile.
bool messageBoxOpen = false;

// MB_YESNO with MB_DEFBUTTON2 gives IDNO, because Esc has no value in that set. MB_OKCANCEL gives
// IDCANCEL whatever the default button is. A default beyond the set's count falls back to the
// first button.
int NonInteractiveAnswer(UINT style) {
  const UINT kind = style & MB_TYPEMASK;
  const ButtonSet &set = kind < std::size(kButtonSets) ? kButtonSets[kind] : kButtonSets[0];
  if (set.cancelValue != -1) return set.cancelValue;
  const UINT choice = style & MB_DEFMASK;
  if (choice == MB_DEFBUTTON2 && set.count >= 2) return set.buttons[1].value;
  if (choice == MB_DEFBUTTON3 && set.count == 3) return set.buttons[2].value;
  return set.buttons[0].value;
}

// Number 0 gives null without a load. The box keeps each bitmap it gets from here and deletes it
// in its destructor.
HBITMAP LoadBoxBitmap(UINT id) { return id ? LoadBitmapA(ResourceModule(), MAKEINTRESOURCEA(id)) : nullptr; }

// The child's rectangle in the dialog's client coordinates.
RECT ItemRect(HWND dialog, HWND item) {
  // GetWindowRect answers in screen coordinates; the two corners are then mapped as a pair of
  // points.
  RECT rect;
  ::GetWindowRect(item, &rect);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&rect), 2);
  return rect;
}

int Width(const RECT &rect) { return rect.right - rect.left; }
int Height(const RECT &rect) { return rect.bottom - rect.top; }

}  // namespace

// Esc needs three steps. The dialog manager would take the key for itself, so the button claims it
// through WM_GETDLGCODE, passes the key press to the box, and swallows the character that follows.
LRESULT CMessageBoxButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: {
      LRESULT code = CGlyphButton::WindowProc(message, wParam, lParam);
      // lParam is null when the dialog manager asks in general, without a key at hand. The claim
      // is made for Esc alone, so Tab, Enter and the arrow keys still move and press as in other
      // dialogs.
      const MSG *msg = reinterpret_cast<const MSG *>(lParam);
      if (msg && ((msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) ||
                  (msg->message == WM_CHAR && msg->wParam == 27)))
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        m_box.OnEscape();
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == 27) return 0;
      break;
    default: break;
  }
  return CGlyphButton::WindowProc(message, wParam, lParam);
}

// An empty text becomes one blank, so that LayOut has a line to measure. The fourth button is the
// icon.
COrvikMessageBox::COrvikMessageBox(CWnd *owner, const std::string &text, const std::string &caption, UINT style,
                                   const std::string &helpFile, DWORD helpId)
    : CSavePositionDialog(kTemplate, nullptr, owner),
      m_buttons{{*this}, {*this}, {*this}, {*this}},
      m_text(text.empty() ? " " : text),
      m_caption(caption),
      m_style(style),
      m_helpFile(helpFile),
      m_helpId(helpId) {}

// The buttons are handed these handles to draw, but the box owns them; entries that were not
// loaded are null and skipped.
COrvikMessageBox::~COrvikMessageBox() {
  for (HBITMAP bitmap : m_bitmaps)
    if (bitmap) DeleteObject(bitmap);
}

// The order matters: LayOut needs the button count and whether an icon is shown, which the two
// calls before it set.
BOOL COrvikMessageBox::OnInitDialog() {
  CSavePositionDialog::OnInitDialog();
  SetWindowText(m_caption.c_str());
  ::SetDlgItemTextA(m_hWnd, kTextItem, m_text.c_str());
  SetUpButtons();
  SetUpIcon();
  LayOut();
  // Posted, not called: after TRUE is returned the dialog manager sets the focus itself, and the
  // default button has to be chosen after that.
  PostMessage(kApplyDefaultMessage);
  return TRUE;
}

void COrvikMessageBox::SetUpButtons() {
  const UINT kind = m_style & MB_TYPEMASK;
  const ButtonSet &set = kind < std::size(kButtonSets) ? kButtonSets[kind] : kButtonSets[0];
  // A copy, because Help may be put into the second place and the table is constant.
  BoxButton buttons[3] = {set.buttons[0], set.buttons[1], set.buttons[2]};
  m_buttonCount = set.count;
  if (set.count == 1 && !m_helpFile.empty()) {
    buttons[1] = kHelpButton;
    m_buttonCount = 2;
  }
  m_cancelValue = set.cancelValue;
  for (int i = 0; i < 3; ++i) {
    CMessageBoxButton &button = m_buttons[i];
    // All three template buttons are attached, also those that are then hidden.
    button.SubclassDlgItem(kFirstButton + i, this);
    if (i >= m_buttonCount) {
      button.ShowWindow(SW_HIDE);
      continue;
    }
    m_values[i] = buttons[i].value;
    button.SetWindowText(LoadResourceText(buttons[i].text, kButtonTextLength).c_str());
    // A bitmap number of 0 or a failed load leaves the button with its caption alone.
    if ((m_bitmaps[i] = LoadBoxBitmap(buttons[i].glyph))) button.SetGlyph(m_bitmaps[i]);
  }
  // Where Close goes, Esc may still answer: the set with OK alone returns IDOK for it.
  if (!set.closeKept) ::DeleteMenu(::GetSystemMenu(m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND);
}

void COrvikMessageBox::SetUpIcon() {
  CMessageBoxButton &icon = m_buttons[3];
  icon.SubclassDlgItem(kIconItem, this);
  // MB_ICONWARNING, 0x30, gives 3 and so the third bitmap; 0 means that no icon was asked for, and
  // values above 4 show none either.
  const UINT kind = (m_style & MB_ICONMASK) >> 4;
  m_iconShown = kind >= 1 && kind <= std::size(kIconBitmaps);
  if (!m_iconShown) {
    icon.ShowWindow(SW_HIDE);
    return;
  }
  if ((m_bitmaps[3] = LoadBoxBitmap(kIconBitmaps[kind - 1]))) icon.SetGlyph(m_bitmaps[3]);
  icon.SendMessage(CGlyphButton::kSettingMessage, CGlyphButton::kPictureOnly, 1);
  // Disabled, as the picture is a button too and must not take the focus or a click.
  icon.EnableWindow(FALSE);
}

// Sizes the box from the inside out: the text decides the box, the box the button row. The
// template supplies the button size, the gap and the icon's place, which are read before anything
// moves.
void COrvikMessageBox::LayOut() {
  HWND textItem = ::GetDlgItem(m_hWnd, kTextItem);
  HWND first = ::GetDlgItem(m_hWnd, kFirstButton);
  const RECT firstRect = ItemRect(m_hWnd, first);
  const RECT secondRect = ItemRect(m_hWnd, ::GetDlgItem(m_hWnd, kFirstButton + 1));
  const int buttonWidth = Width(firstRect);
  const int gap = secondRect.left - firstRect.right;
  // Two buttons of 80 with a gap of 10 make 170.
  const int rowWidth = buttonWidth * m_buttonCount + gap * (m_buttonCount - 1);
  const int iconRight = m_iconShown ? ItemRect(m_hWnd, ::GetDlgItem(m_hWnd, kIconItem)).right : 0;

  // 1. The text, wrapped at half the screen's width.
  RECT text = ItemRect(m_hWnd, textItem);
  if (!m_iconShown) OffsetRect(&text, kTextLeftWithoutIcon - text.left, 0);
  RECT measured{0, 0, GetSystemMetrics(SM_CXSCREEN) / 2, 0};
  HDC dc = ::GetDC(textItem);
  // A DC fresh from GetDC does not hold the control's font, so it is selected for measuring and
  // taken out again before the release.
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(textItem, WM_GETFONT, 0, 0)));
  // DT_CALCRECT draws nothing and sets `measured` to the size needed. DT_NOPREFIX counts an
  // ampersand as a plain character.
  DrawText(dc, m_text.c_str(), static_cast<int>(m_text.size()), &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  ::ReleaseDC(textItem, dc);
  // Kept apart from the control's width, which may be stretched to the button row; the last step
  // centres by this one.
  m_textWidth = Width(measured);
  text.right = text.left + std::max(m_textWidth, std::max(rowWidth, kLeastRowWidth));
  text.bottom = text.top + Height(measured);
  ::MoveWindow(textItem, text.left, text.top, Width(text), Height(text), FALSE);

  // 2. The box round the text, centred.
  RECT textOnScreen = text;
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT *>(&textOnScreen), 2);
  RECT box;
  GetWindowRect(&box);
  // Left and top stay those of the window, so the frame and caption on those sides are part of the
  // size.
  box.right = textOnScreen.right + kBoxRightMargin;
  box.bottom = textOnScreen.bottom + kBoxBottomMargin;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, Width(box), Height(box), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindowOnFrame(m_hWnd);

  // 3. The button row, centred, clear of the icon.
  RECT client;
  GetClientRect(&client);
  int rowLeft = (client.right - rowWidth) / 2;
  if (m_iconShown && rowLeft < iconRight) {
    // A centred row moves by half of what the box gains, hence twice the shortfall. With a client
    // width of 200, a row of 170 and an icon ending at 45, rowLeft is 15; 60 more pixels bring it
    // to 45.
    const int widening = iconRight - rowLeft;
    GetWindowRect(&box);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, Width(box) + 2 * widening, Height(box),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindowOnFrame(m_hWnd);
    // The client area has changed with the box, so it is read again before the row is placed.
    GetClientRect(&client);
    rowLeft = (client.right - rowWidth) / 2;
  }
  const int rowTop = client.bottom - kRowBottomMargin - Height(firstRect);
  for (int i = 0; i < m_buttonCount; ++i)
    ::MoveWindow(::GetDlgItem(m_hWnd, kFirstButton + i), rowLeft + i * (buttonWidth + gap), rowTop, buttonWidth,
                 Height(firstRect), FALSE);

  // 4. The text centred on what it needs, not over the icon.
  int textLeft = (client.right - m_textWidth) / 2;
  if (m_iconShown) textLeft = std::max(textLeft, iconRight);
  ::MoveWindow(textItem, textLeft, text.top, Width(text), Height(text), FALSE);
}

// Moves the default from the first button to the one the style names. A choice beyond the buttons
// shown leaves the first in place; Help counts as a shown button here.
void COrvikMessageBox::ApplyDefaultButton() {
  const UINT choice = m_style & MB_DEFMASK;
  int index = 0;
  if (choice == MB_DEFBUTTON2 && m_buttonCount >= 2) index = 1;
  if (choice == MB_DEFBUTTON3 && m_buttonCount == 3) index = 2;
  if (index == 0) return;
  m_buttons[0].SetButtonStyle(BS_PUSHBUTTON);
  m_buttons[index].SetButtonStyle(BS_DEFPUSHBUTTON);
  // Enter follows the dialog's default id, so it has to change together with the button styles.
  SetDefID(kFirstButton + index);
  m_buttons[index].SetFocus();
}

LRESULT COrvikMessageBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kApplyDefaultMessage) {
    ApplyDefaultButton();
    return 0;
  }
  return CSavePositionDialog::WindowProc(message, wParam, lParam);
}

BOOL COrvikMessageBox::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // Commands other than clicks on the shown buttons go to the base class.
  if (HIWORD(wParam) != BN_CLICKED || id < kFirstButton || id >= kFirstButton + m_buttonCount)
    return CSavePositionDialog::OnCommand(wParam, lParam);
  const int value = m_values[id - kFirstButton];
  // Help opens the help file and leaves the box standing. Without a topic number the file's
  // contents are shown.
  if (id == kFirstButton + 1 && value == kHelpValue) {
    WinHelpA(m_hWnd, m_helpFile.c_str(), m_helpId ? HELP_CONTEXT : HELP_CONTENTS, m_helpId);
    return TRUE;
  }
  EndDialog(value);
  return TRUE;
}

// With -1 nothing happens and the box waits for a button; the base class is not called, as it
// would close the dialog.
void COrvikMessageBox::OnCancel() {
  if (m_cancelValue != -1) EndDialog(m_cancelValue);
}

void COrvikMessageBox::OnEscape() { OnCancel(); }

// Returns the value of the pressed button, or 0 when another box is already open; callers have to
// reckon with that 0, as it is no button's value.
int RunOrvikMessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style,
                       const std::string &helpFile, DWORD helpId) {
  if (messageBoxOpen) return 0;
  if (IsNonInteractiveMode()) {
    // Nobody answers: the box says what it would have asked and takes what
    // Esc would, or its default button where Esc does nothing.
    LogNonInteractive("message box \"" + caption + "\": " + text);
    return NonInteractiveAnswer(style);
  }
  // Without an owner the focused form control's window takes its place; if there is none, the box
  // runs unowned.
  if (!owner)
    if (CWnd *control = GetFocusedFormControl()) owner = control->GetSafeHwnd();
  messageBoxOpen = true;
  int result = 0;
  try {
    COrvikMessageBox box(owner ? CWnd::FromHandle(owner) : nullptr, text, caption, style, helpFile, helpId);
    result = static_cast<int>(box.DoModal());
  } catch (...) {
    // Cleared on this way out too, otherwise later boxes would be refused.
    messageBoxOpen = false;
    throw;
  }
  messageBoxOpen = false;
  return result;
}

bool IsOrvikMessageBoxOpen() { return messageBoxOpen; }

int MessageBoxPresenter::MessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style,
                                    const std::string &helpFile, DWORD helpContext) {
  return RunOrvikMessageBox(owner, text, caption, style, helpFile, helpContext);
}
