// The entry field's window: the template edit drawing and editing the text
// under the field's colours, typing that moves on when the field is full,
// the arrow keys leaving at its ends, the function keys' macros, the edit
// menu's commands, and the edited text checked and committed when the focus
// moves to another control of the form.
#include <algorithm>
#include <string>

#include "controls/entry_context.h"
#include "controls/template_edit.h"
#include "forms/control_container.h"
#include "forms/control_font.h"
#include "platform/win32/user/message_queue.h"
#include "forms/control_window_host.h"
#include "forms/entry_field.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "foundation/editor_services.h"
#include "foundation/runtime_settings.h"
#include "foundation/scoped_cell.h"
#include "foundation/sound_bell.h"
#include "foundation/var.h"
#include "objects/event_firing.h"
#include "objects/events.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/color_names.h"

namespace {

constexpr char kEntryWindowClass[] = "JSEntry";
constexpr int kEntryEventBlur = 3;
constexpr WPARAM kEntryCharCopy = 3;
constexpr WPARAM kEntryCharPaste = 22;
constexpr WPARAM kEntryCharCut = 24;
constexpr WPARAM kEntryCharLockRequest = 15;
constexpr COLORREF kEntryWhite = 0xFFFFFF;

void EntryBell() {
  if (GetRuntimeSettings().bell) SoundBell();
}

bool EntryKeyIsDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

constexpr UINT kEntryCommandBuilder = 2095;
// Posted to the field's window when its font changed.
constexpr UINT kEntryFontChangedMessage = WM_USER + 0x361;
// The key message's context bit: Alt was held.
constexpr LPARAM kEntryAltContextBit = LPARAM{1} << 29;

bool IsDeletingChar(WPARAM character) {
  return character == VK_BACK || character == 20 || character == 25 || character == 127;
}

}  // namespace

const char *COrvikEntry::WindowClassName() {
  // As the program registers the class when it starts; the edit object is
  // attached once the window is made.
  return RegisterControlWindowClass(kEntryWindowClass, CS_CLASSDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, &AfxWndProc,
                                    IDC_IBEAM);
}

void COrvikEntry::CreateControlWindow() {
  if (Window()) return;
  COrvikPanelObject::CreateControlWindow();
  if (!Window()) return;
  // The edit becomes the window's object behind the control, so that it
  // draws and answers the edit messages the control passes on.
  m_edit.Attach(Window());
  // The edit measures and draws in the field's font; the line height comes
  // from it too.
  m_edit.WindowProc(WM_SETFONT, reinterpret_cast<WPARAM>(m_font->GetFont()), 0);
}

void COrvikEntry::OnEntryFontChanged(void *field, ISupports *, int) {
  auto *self = static_cast<COrvikEntry *>(field);
  if (HWND window = self->Window()) ::PostMessageA(window, kEntryFontChangedMessage, 0, 0);
}

void COrvikEntry::TakeChangedFont() {
  // The edit measures the caret's places and the line in the new font.
  m_edit.WindowProc(WM_SETFONT, reinterpret_cast<WPARAM>(m_font->GetFont()), 0);
  if (!HasFlag(kControlWidthSet)) {
    AutoSize();
    MoveWindowToRect();
  }
  InvalidateRect(Window(), nullptr, TRUE);
}

bool COrvikEntry::IsEntryReadOnly() const { return (m_edit.m_dwFlags & kEntryReadOnly) != 0 || m_edit.m_bBlobField; }

bool COrvikEntry::MayEditNow() {
  if (IsEntryReadOnly() || (IsLinked() && !BeginEditLinked())) {
    EntryBell();
    return false;
  }
  return true;
}

void COrvikEntry::SelectText() {
  m_edit.ClearSelection();
  m_edit.SetCaret(0, false);
  if (IsEntryReadOnly()) return;
  const CVar *value = PeekValueCell();
  if (!value || IsEmptyValue(*value)) return;
  const size_t last = m_edit.m_text.find_last_not_of(' ');
  if (last != std::string::npos) m_edit.SelectRange(0, static_cast<int>(last) + 1);
}

bool COrvikEntry::CheckDateTimeText(std::string &text, const CVar &bound) {
  const uint32_t flags = CVar::Flags(bound);
  if ((flags & TF_DATE) && (flags & TF_TIME)) return m_edit.ValidateDateTime(text, &bound);
  if (flags & TF_DATE) return m_edit.ValidateDate(text, &bound);
  if (flags & TF_TIME) return m_edit.ValidateTime(text);
  return true;
}

bool COrvikEntry::CheckBeforeLeave() {
  if (!m_edit.m_bModified) return true;
  const CVar *bound = PeekValueCell();
  std::string text = m_edit.m_text;
  return !bound || CheckDateTimeText(text, *bound);
}

bool COrvikEntry::CommitValue() {
  if (!m_edit.m_bModified) return true;
  const CVar *bound = PeekValueCell();
  if (bound && !(CVar::Flags(*bound) & TF_MEMO) && CanEditBoundField()) {
    std::string text = m_edit.m_text;
    if (!CheckDateTimeText(text, *bound)) return false;
    ScopedCell typed;
    EditedValue(text, *bound, *typed);
    const bool stored = StoreValue(*typed);
    m_edit.m_bModified = 0;
    Refresh(false);
    if (Window()) InvalidateRect(Window(), nullptr, FALSE);
    // A refused store was reported where it was refused; the field shows
    // the data again.
    if (!stored) return false;
  }
  m_edit.m_bModified = 0;
  SetFlag(kControlValueChanged, false);
  FireChangeEvents();
  return true;
}

void COrvikEntry::LeaveTo(int direction) {
  HWND window = Window();
  if (m_edit.m_bModified && !ValidateOnLeave()) return;
  m_edit.m_bModified = 0;
  if (window && GetFocus() == window) TabToNextControl(direction < 0);
}

bool COrvikEntry::OnChar(WPARAM character) {
  if (!FireKey(character)) return true;
  switch (character) {
    case VK_TAB:
    case VK_RETURN:
    case 21:
    case VK_ESCAPE: return true;
    case kEntryCharCopy: m_edit.OnCharCommand(static_cast<char>(character)); return true;
    case kEntryCharLockRequest:
      if (IsLinked()) BeginEditLinked();
      return true;
    case kEntryCharPaste:
    case kEntryCharCut:
      if (!MayEditNow()) return true;
      m_edit.OnCharCommand(static_cast<char>(character));
      m_edit.m_bModified = 1;
      SetFlag(kControlValueChanged, true);
      return true;
    default: break;
  }
  if (!MayEditNow()) return true;
  if (!IsDeletingChar(character)) m_edit.m_nLastEntered = std::max(m_edit.m_nLastEntered, m_edit.m_nCaret);
  m_edit.OnCharCommand(static_cast<char>(character));
  SetFlag(kControlValueChanged, true);
  if (IsDeletingChar(character) || GetRuntimeSettings().confirm) return true;
  // A full field moves on by itself: at its maximum length, or at the end
  // of a template the user gave.
  const int32_t end =
      m_edit.m_bDefaultTemplate ? m_edit.m_nMaxLength : static_cast<int32_t>(m_edit.m_template.size());
  if (m_edit.m_nCaret >= std::min(end, m_edit.m_nMaxLength)) LeaveTo(1);
  return true;
}

bool COrvikEntry::OnKeyDown(WPARAM key) {
  const bool shift = EntryKeyIsDown(VK_SHIFT), ctrl = EntryKeyIsDown(VK_CONTROL);
  if (key == VK_TAB || (key >= VK_LEFT && key <= VK_DOWN))
    m_edit.m_nLastEntered = std::max<int32_t>(static_cast<int32_t>(m_edit.m_text.size()) - 1, 0);
  switch (key) {
    case VK_TAB:
    case VK_RETURN:
      // An impossible date keeps the focus before the walk moves it.
      if (!CheckBeforeLeave()) return true;
      return COrvikPanelObject::OnKeyDown(key);
    case VK_ESCAPE:
    case VK_F1:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: return COrvikPanelObject::OnKeyDown(key);
    case VK_LEFT:
      if (m_edit.m_nCaret == 0 && m_edit.m_nScrollWidth == 0 && !shift) {
        LeaveTo(-1);
        return true;
      }
      break;
    case VK_RIGHT:
      if (m_edit.m_nCaret >= m_edit.m_nMaxLength - 1 && m_edit.m_nScrollWidth == 0 && !shift) {
        LeaveTo(1);
        return true;
      }
      break;
    case VK_DELETE:
      if (COrvikPanelObject::OnKeyDown(key)) return true;
      if (!MayEditNow()) return true;
      m_edit.OnNavigationKey(VK_DELETE, shift, ctrl);
      SetFlag(kControlValueChanged, true);
      return true;
    case VK_F9:
      // A BLOB field has no editor of its own here; leaving it still
      // fires onChange.
      if (m_edit.m_bBlobField) m_edit.m_bModified = 1;
      return true;
    case VK_F2:
    case VK_F3:
    case VK_F4:
    case VK_F5:
    case VK_F6:
    case VK_F7:
    case VK_F8:
    case VK_F10:
      // The key's macro types into the field through the program's queue,
      // over no selection.
      m_edit.ClearSelection();
      InvalidateRect(Window(), nullptr, FALSE);
      EditorCommands().PlayFunctionKey(static_cast<int>(key - VK_F1), shift, ctrl);
      return true;
    default: break;
  }
  return m_edit.OnNavigationKey(static_cast<UINT>(key), shift, ctrl);
}

void COrvikEntry::PaintEntry() {
  COLORREF text = 0, background = kEntryWhite;
  const bool focused = (m_edit.m_dwFlags & kEntryHasFocus) != 0;
  const std::string color = focused ? m_highlight : Color(nullptr, 0);
  ParseColorText(color.empty() ? "WindowText/Window" : color.c_str(), &text, &background);
  // A colour alone (no "/") is the text on the window's background.
  if (color.find('/') == std::string::npos && !color.empty()) {
    COLORREF unused = 0;
    ParseColorText("WindowText/Window", &unused, &background);
  }
  if (text == background) background = kEntryWhite;
  if (!Aggregate().Enabled(0, 0) || IsEntryReadOnly()) {
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    if (grey != background) text = grey;
  }
  m_edit.SetColors(text, background);
}

bool COrvikEntry::MayChangeByCommand() {
  return !IsEntryReadOnly() && CanEditLinkedValue();
}

bool COrvikEntry::OnEditCommand(UINT command) {
  switch (command) {
    case kEditCommandCut:
      if (!m_edit.HasSelection() || !MayChangeByCommand()) break;
      m_edit.OnCharCommand(static_cast<char>(kEntryCharCut));
      m_edit.m_bModified = 1;
      SetFlag(kControlValueChanged, true);
      InvalidateRect(Window(), nullptr, FALSE);
      return true;
    case kEditCommandCopy:
      if (m_edit.HasSelection()) m_edit.OnCharCommand(static_cast<char>(kEntryCharCopy));
      return true;
    case kEditCommandClear:
      if (!MayChangeByCommand()) return true;
      m_edit.OnNavigationKey(VK_DELETE, false, false);
      SetFlag(kControlValueChanged, true);
      InvalidateRect(Window(), nullptr, FALSE);
      return true;
    case kEditCommandPaste:
      if (!IsClipboardFormatAvailable(CF_TEXT) || !MayChangeByCommand()) break;
      m_edit.Paste(nullptr);
      m_edit.m_bModified = 1;
      SetFlag(kControlValueChanged, true);
      InvalidateRect(Window(), nullptr, FALSE);
      return true;
    case kEntryCommandBuilder: {
      // The builder gives nothing back: the field keeps its text.
      std::string selected;
      m_edit.CopySelection(&selected);
      EditorTools().BuildExpression(selected);
      return true;
    }
    default: return false;
  }
  MessageBeep(0);
  return true;
}

LRESULT COrvikEntry::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = Window();
  switch (message) {
    case WM_COMMAND:
      if (lParam == 0 && OnEditCommand(LOWORD(wParam))) return 0;
      break;
    case WM_SETFONT: return 0;
    case kEntryFontChangedMessage: TakeChangedFont(); return 0;
    // F10 comes as a system key, which would open the menu: in the field it
    // plays its macro as F2 to F8 do. With Alt it is the system's.
    case WM_SYSKEYDOWN:
      if (wParam == VK_F10 && !(lParam & kEntryAltContextBit)) {
        OnKeyDown(wParam);
        return 0;
      }
      break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PaintEntry();
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window, &paint);
      HGDIOBJ previousFont = SelectObject(dc, m_font->GetFont());
      RECT client{};
      GetClientRect(window, &client);
      if (m_edit.m_text.empty() && !m_edit.m_bBlobField)
        m_edit.FillBackground(dc, client);
      else
        m_edit.Paint(dc, client);
      SelectObject(dc, previousFont);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_SETFOCUS: {
      m_edit.m_dwFlags |= kEntryHasFocus;
      // An edit kept while another window had the focus is not thrown away
      // by reading the data again.
      if (!m_edit.m_bModified) Refresh(true);
      m_edit.OnFocusIn();
      if (!EntryKeyIsDown(VK_LBUTTON)) {
        if (m_selectAll)
          SelectText();
        else
          m_edit.CaretHome(false);
      }
      InvalidateRect(window, nullptr, FALSE);
      return COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
    }
    case WM_KILLFOCUS: {
      m_edit.OnFocusOut();
      const COrvikPanelObject *next = FromWindow(reinterpret_cast<HWND>(wParam));
      // Only a move inside the form commits: a field left for another
      // window keeps its edit for when it comes back.
      if (next && next->Container() == Container() && next != this) {
        if (m_edit.m_bModified)
          CommitValue();
        else
          Refresh(false);
        const bool leadingBlank = !m_edit.m_text.empty() && m_edit.m_text[0] == ' ';
        m_edit.SetCaret(leadingBlank ? static_cast<int>(m_edit.m_text.size()) : 0, false);
      }
      if (Window()) InvalidateRect(Window(), nullptr, FALSE);
      if (ISupports *face = ScriptFace(); face && HasEventHandler(face, kEntryEventBlur)) FireOnBlur(face);
      return COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
    }
    default: break;
  }
  return COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
}
