// The text area's window: the memo editor's own character-cell window made
// as the control's, of the class "JSEditor", its scroll bars set by the
// scroll-bar mode, Enter and Backspace reaching the editor rather than
// moving the focus, and the edited text written back when the focus moves
// to another control of the form.
#include <string>

#include "controls/memo_edit.h"
#include "forms/control_container.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "forms/text_area.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "script/vm/conversions.h"

namespace {

constexpr WPARAM kTextAreaCharCopy = 3, kTextAreaCharPaste = 22, kTextAreaCharCut = 24;
constexpr WPARAM kTextAreaCharSave = 23;
constexpr WPARAM kTextAreaCharDelete = 127;

constexpr char kTextAreaWindowClass[] = "JSEditor";
constexpr int kTextAreaScrollRange = 100;

bool TextAreaKeyIsDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

void RegisterTextAreaWindowClass() {
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.style = CS_DBLCLKS;
    // The editor object is attached while the window is made.
    windowClass.lpfnWndProc = &AfxWndProc;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    windowClass.lpszClassName = kTextAreaWindowClass;
    return RegisterClassA(&windowClass) != 0;
  }();
  (void)registered;
}

}  // namespace

const char *COrvikModiComm::WindowClassName() {
  RegisterTextAreaWindowClass();
  return kTextAreaWindowClass;
}

HWND COrvikModiComm::MakeControlWindow(DWORD style, const RECT &rect, HWND owner) {
  style |= WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL;
  if (!m_editor.CreateChild(style, CWnd::FromHandle(owner), rect, static_cast<UINT>(WindowId()), WindowClassName()))
    return nullptr;
  return m_editor.m_hWnd;
}

void COrvikModiComm::CreateControlWindow() {
  if (Window()) return;
  COrvikPanelObject::CreateControlWindow();
  if (!Window()) return;
  LoadText();
  m_editor.ResetView();
  // The editor keeps the bars of modes 1 and 2 itself as the text grows.
  const uint32_t mode = m_editor.ScrollBarMode();
  if (mode == 0 || mode == 3) ApplyScrollBarMode();
  InvalidateRect(Window(), nullptr, TRUE);
}

int32_t COrvikModiComm::ScrollBar(const CVar &value, int set) {
  if (set) {
    m_editor.SetScrollBarMode(static_cast<uint32_t>(ValueToInt32(value)));
    ApplyScrollBarMode();
  }
  return static_cast<int32_t>(m_editor.ScrollBarMode());
}

void COrvikModiComm::ApplyScrollBarMode() {
  HWND window = Window();
  if (!window) return;
  const int wrapped = m_editor.IsWordWrap() ? 0 : kTextAreaScrollRange;
  switch (m_editor.ScrollBarMode()) {
    case 0:
      EnableScrollBar(window, SB_BOTH, ESB_ENABLE_BOTH);
      SetScrollRange(window, SB_VERT, 0, 0, TRUE);
      SetScrollRange(window, SB_HORZ, 0, 0, TRUE);
      break;
    case 1:
      SetScrollRange(window, SB_VERT, 0, kTextAreaScrollRange, TRUE);
      SetScrollRange(window, SB_HORZ, 0, wrapped, TRUE);
      break;
    case 2:
      SetScrollRange(window, SB_VERT, 0, 0, TRUE);
      SetScrollRange(window, SB_HORZ, 0, wrapped, TRUE);
      break;
    case 3:
      SetScrollRange(window, SB_VERT, 0, kTextAreaScrollRange, TRUE);
      SetScrollRange(window, SB_HORZ, 0, kTextAreaScrollRange, TRUE);
      EnableScrollBar(window, SB_BOTH, ESB_DISABLE_BOTH);
      break;
    default: break;
  }
}

bool COrvikModiComm::OnChar(WPARAM character) {
  if (!FireKey(character)) return true;
  switch (character) {
    case VK_BACK:
    case VK_RETURN:
    case kTextAreaCharCopy:
    case kTextAreaCharPaste:
    case kTextAreaCharCut: return false;
    case VK_TAB: return Aggregate().CUATab(0, 0) != 0;
    case kTextAreaCharSave: m_editor.Save(false); return true;
    case kTextAreaCharDelete: return true;
    default: return character < 0x20;
  }
}

int32_t COrvikModiComm::CanCut() { return m_editor.HasSelection() ? 1 : 0; }
int32_t COrvikModiComm::CanCopy() { return m_editor.HasSelection() ? 1 : 0; }
int32_t COrvikModiComm::CanPaste() { return IsClipboardFormatAvailable(CF_TEXT) ? 1 : 0; }

bool COrvikModiComm::OnKeyDown(WPARAM key) {
  switch (key) {
    case VK_F1: ShowHelp(); return true;
    // Enter breaks the line; with Ctrl it does nothing.
    case VK_RETURN: return TextAreaKeyIsDown(VK_CONTROL);
    case VK_TAB:
      if (!Aggregate().CUATab(0, 0)) return false;
      return COrvikPanelObject::OnKeyDown(key);
    case VK_ESCAPE:
    case VK_DELETE: return COrvikPanelObject::OnKeyDown(key);
    default: return false;
  }
}

LRESULT COrvikModiComm::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KILLFOCUS) {
    // Only a move inside the form writes the text back: a text area left
    // for another window keeps its edit for when it comes back.
    const COrvikPanelObject *next = FromWindow(reinterpret_cast<HWND>(wParam));
    if (next && next != this && next->Container() == Container()) CommitValue();
  }
  return COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
}
