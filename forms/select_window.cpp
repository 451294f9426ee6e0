// The select's window: a drop-down list of the system's combo box filled
// with the options, the chosen item as the control's text, and a change of
// the selection written to the link and announced through onChange by a
// message the control posts itself, so the list has closed when the
// handler runs. Its edit and list are drawn in the colours the form gives
// the select.
#include <string>

#include "forms/control_container.h"
#include "forms/edit_control_values.h"
#include "forms/panel_object.h"
#include "forms/select_control.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "objects/event_firing.h"
#include "objects/events.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

constexpr UINT kSelectCommitMessage = 1124;
constexpr UINT kSelectBlurMessage = 1051;
constexpr int kSelectEventBlur = 3;
constexpr int kErrorSelectDropDownHeight = 192;
constexpr int32_t kSelectDefaultDropDownHeight = 6;
constexpr UINT kSelectCommandCopy = 57634;
constexpr UINT kSelectCommandCut = 57635;
constexpr UINT kSelectCommandPaste = 57637;
constexpr UINT kSelectCommandSelectAll = 57642;
constexpr UINT kSelectCommandUndo = 57643;
// The command the list's own menu sends that the select leaves alone.
constexpr UINT kSelectCommandIgnored = 7;

}  // namespace

HWND COrvikComboBox::MakeControlWindow(DWORD style, const RECT &rect, HWND owner) {
  return COrvikPanelObject::MakeControlWindow(style | WS_CLIPSIBLINGS | WS_VSCROLL, rect, owner);
}

uint32_t COrvikComboBox::ComboKind() const { return Style() & (CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST); }

int32_t COrvikComboBox::Style(int32_t value, int set) {
  static constexpr uint32_t kKinds[] = {CBS_SIMPLE, CBS_DROPDOWN, CBS_DROPDOWNLIST};
  if (set && value >= 0 && value <= 2 && kKinds[value] != ComboKind()) {
    if (ComboKind() == CBS_SIMPLE) m_dropDownHeight = kSelectDefaultDropDownHeight;
    SetStyle((Style() & ~(CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST)) | kKinds[value]);
    if (HWND window = Window()) {
      SendMessageA(window, CB_SHOWDROPDOWN, FALSE, 0);
      RecreateWindow();
    }
  }
  const uint32_t kind = ComboKind();
  return kind == CBS_DROPDOWNLIST ? 2 : kind == CBS_DROPDOWN ? 1 : 0;
}

bool COrvikComboBox::OnEditCommand(UINT command) {
  HWND window = Window();
  switch (command) {
    case kSelectCommandPaste: SendMessageA(window, WM_PASTE, 0, 0); return true;
    case kSelectCommandCopy: SendMessageA(window, WM_COPY, 0, 0); return true;
    case kSelectCommandCut: SendMessageA(window, WM_CUT, 0, 0); return true;
    case kSelectCommandUndo: SendMessageA(window, EM_UNDO, 0, 0); return true;
    case kSelectCommandSelectAll: SendMessageA(window, CB_SETEDITSEL, 0, MAKELPARAM(0, -1)); return true;
    case kSelectCommandIgnored: return true;
    default: return false;
  }
}

void COrvikComboBox::CreateControlWindow() {
  if (Window()) return;
  COrvikPanelObject::CreateControlWindow();
  HWND window = Window();
  if (!window) return;
  FillWindowList();
  HDC dc = GetDC(window);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA metrics{};
  GetTextMetrics(dc, &metrics);
  if (previous) SelectObject(dc, previous);
  ReleaseDC(window, dc);
  RECT placed{};
  GetWindowRect(window, &placed);
  const int wanted = static_cast<int>(metrics.tmHeight * (m_dropDownHeight + 0.5));
  // A simple combo box shows its list in its own rectangle.
  if (ComboKind() != CBS_SIMPLE && placed.bottom - placed.top < wanted)
    SetWindowPos(window, nullptr, 0, 0, placed.right - placed.left, wanted,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void COrvikComboBox::FillWindowList() {
  HWND window = Window();
  if (!window) return;
  SendMessageA(window, CB_RESETCONTENT, 0, 0);
  for (const std::string &option : m_options)
    SendMessageA(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(option.c_str()));
  const LRESULT found =
      m_text.empty() ? CB_ERR : SendMessageA(window, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(m_text.c_str()));
  SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  // An edit shows a text that is none of the items as it is.
  if (found == CB_ERR && ComboKind() != CBS_DROPDOWNLIST) SetWindowTextA(window, m_text.c_str());
  m_lastSelection = static_cast<int32_t>(found);
}

std::string COrvikComboBox::ChosenText() {
  HWND window = Window();
  if (!window) return m_text;
  if (ComboKind() != CBS_DROPDOWNLIST) {
    std::string shown(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    shown.resize(static_cast<size_t>(GetWindowTextA(window, shown.data(), static_cast<int>(shown.size()))));
    if (!shown.empty() || ComboKind() == CBS_SIMPLE) return shown;
  }
  const LRESULT index = SendMessageA(window, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return {};
  std::string text(static_cast<size_t>(SendMessageA(window, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0)) + 1, '\0');
  const LRESULT length =
      SendMessageA(window, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return text;
}

void COrvikComboBox::OnNotification(UINT code) {
  if (code != CBN_SELCHANGE) return;
  SetFlag(kControlValueChanged, true);
  const auto index = static_cast<int32_t>(SendMessageA(Window(), CB_GETCURSEL, 0, 0));
  if (index != m_lastSelection) PostMessageA(Window(), kSelectCommitMessage, 0, 0);
}

bool COrvikComboBox::CommitValue() {
  if (!HasFlag(kControlValueChanged)) return true;
  try {
    m_text = ChosenText();
    if (IsLinked()) {
      if (!CanEditBoundField()) return false;
      ScopedCell typed;
      EditControlTypedValue(m_text, *typed, GetValueCell());
      if (!StoreValue(*typed)) return false;
    }
    FireChangeEvents();
  } catch (const CRuntimeException &) {
    // The store or the handler raised: its error ends the commit without
    // a word, and the selection counts as changed still.
    return false;
  }
  m_lastSelection = static_cast<int32_t>(SendMessageA(Window(), CB_GETCURSEL, 0, 0));
  SetFlag(kControlValueChanged, false);
  return true;
}

int32_t COrvikComboBox::DropDownHeight(int32_t value, int set) {
  if (!set) return m_dropDownHeight;
  if (value <= 1) RaiseError(kErrorSelectDropDownHeight);
  m_dropDownHeight = value;
  if (Window()) RecreateWindow();
  return m_dropDownHeight;
}

LRESULT COrvikComboBox::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (lParam == 0 && OnEditCommand(LOWORD(wParam))) return 0;
      break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      // The edit and list inside the select take the select's colours,
      // which the form answers for the select's own window.
      if (HWND form = GetParent(Window())) {
        if (const LRESULT brush = SendMessageA(form, message, wParam, reinterpret_cast<LPARAM>(Window())))
          return brush;
      }
      break;
    case kSelectCommitMessage: CommitValue(); return 0;
    case kSelectBlurMessage:
      if (ISupports *face = ScriptFace(); face && HasEventHandler(face, kSelectEventBlur)) FireOnBlur(face);
      return 0;
    case WM_KILLFOCUS: {
      HWND next = reinterpret_cast<HWND>(wParam);
      if (!next || (next != Window() && !IsChild(Window(), next))) {
        CommitValue();
        SendMessageA(Window(), CB_SHOWDROPDOWN, FALSE, 0);
        PostMessageA(Window(), kSelectBlurMessage, 0, 0);
      }
      break;
    }
    default: break;
  }
  return COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
}
