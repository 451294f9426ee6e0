// The windows of the form buttons: the glyph push button told its glyphs,
// toggle, speed bar and colours, the system's radio buttons and check boxes
// showing their checked state, the press and its events (a check box's
// press only while its linked value may change), the default look that
// follows the focus, and the arrow keys inside a button group.
#include <string>

#include "controls/glyph_button.h"
#include "forms/check_box.h"
#include "forms/control_container.h"
#include "forms/control_font.h"
#include "forms/control_window_host.h"
#include "forms/form_services.h"
#include "forms/panel_aggregate.h"
#include "forms/push_button.h"
#include "forms/radio_button.h"
#include "forms/scale_units.h"
#include "foundation/html_writer.h"
#include "foundation/scoped_cell.h"
#include "objects/event_firing.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/color_names.h"
#include "script/vm/conversions.h"
#include "script/vm/schedule_koral.h"

namespace {

// Turns the window messages of form buttons into control state, script events and focus moves.
// Push buttons use the CGlyphButton window class and are configured through setting messages;
// radio buttons and check boxes use the system's BUTTON class, so the glyph code tests Kind first.
// A completed click arrives as BN_CLICKED in OnNotification and goes on to OnClicked, which the
// check box overrides to write its linked value. A radio button selects itself when it gains the
// focus, under a flag shared by all radio buttons. Event handlers can end the window, so several
// paths ask Window() again after a call.
constexpr WPARAM kGlyphCodeMode = 0;
constexpr WPARAM kGlyphCodeFace = 3;
constexpr WPARAM kGlyphCodeSpeedBar = 6;
constexpr WPARAM kGlyphCodeUp = 7;
constexpr WPARAM kGlyphCodeDisabled = 8;
constexpr WPARAM kGlyphCodeDown = 9;
constexpr WPARAM kGlyphCodeFocus = 10;
constexpr WPARAM kGlyphCodeTransparent = 15;
constexpr WPARAM kGlyphCodeSpeedBarLook = 16;
constexpr WPARAM kGlyphCodeBackground = 18;
constexpr WPARAM kGlyphCodeForeground = 19;
constexpr WPARAM kGlyphCodeCount = 22;
constexpr WPARAM kGlyphCodeToggle = 23;
constexpr WPARAM kGlyphCodeCreated = 24;
constexpr LPARAM kGlyphCreatedValue = 2048;
constexpr int kCheckCaptionExtra = 30;
// The bits of BS_OWNERDRAW. Several bits are set, so a style matches when all of them are present,
// not when the masked value is merely nonzero.
constexpr uint32_t kOwnerDrawnStyle = 0xB;
constexpr uint32_t kDefaultPushStyle = 0x1;

// Shared by every radio button: while one handles a gained focus, focus messages that its own work
// causes, on it or on another radio button, skip the selection code and get the plain button
// handling.
bool focusOnRadioRunning = false;

// Clears the flag on every way out of the focus handling. It sets false rather than restoring an
// earlier value, so it must not be nested; the test of focusOnRadioRunning before its creation
// keeps to that.
class ScopedRadioFocusFlag {
 public:
  ScopedRadioFocusFlag() { focusOnRadioRunning = true; }
  ~ScopedRadioFocusFlag() { focusOnRadioRunning = false; }
  ScopedRadioFocusFlag(const ScopedRadioFocusFlag &) = delete;
  ScopedRadioFocusFlag &operator=(const ScopedRadioFocusFlag &) = delete;
};

// A null control gets kind -1 and counts as no button, so a result of GetControl can be passed in
// unchecked.
bool IsButtonKind(const COrvikPanelObject *control) {
  const int32_t kind = control ? control->Kind() : -1;
  return kind == kControlButton || kind == kControlRadio || kind == kControlCheckBox;
}

// SendMessageA returns after the window has handled the setting, so settings take effect in the
// order of the calls.
void GlyphMessage(HWND window, WPARAM code, LPARAM value) {
  SendMessageA(window, CGlyphButton::kSettingMessage, code, value);
}

// The high bit of GetKeyState tells that the key is held; the low bit is the toggle state and is
// masked out.
bool ButtonKeyIsDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// The open lists of the container's selects close before a check box
// takes a press.
void CloseDropDownLists(IControlContainer &container) {
  for (int32_t i = 0; i < container.GetControlCount(); ++i) {
    COrvikPanelObject *control = container.GetControl(i);
    if (control && control->Kind() == kControlSelect && control->Window())
      SendMessageA(control->Window(), CB_SHOWDROPDOWN, FALSE, 0);
  }
}

// Called last in the click and radio focus handling, after the events have fired. Without a queue
// it does nothing.
void RunQueuedButtonTasks() {
  if (IKoralSchedule *queue = GetTaskQueue()) queue->RunAll();
}

}  // namespace

const char *COrvikButton::WindowClassName() {
  return Kind() == kControlButton ? CGlyphButton::kClassName : "BUTTON";
}

// The blanks are part of the text the window gets: "OK" becomes "  OK  ". Width measurement in
// CreateControlWindow uses Caption() without them, as it concerns radio buttons and check boxes.
std::string COrvikButton::WindowCaption() {
  if (Kind() != kControlButton) return Caption();
  return std::string("  ") + Caption() + "  ";
}

// The base class makes the window first; everything after it is sent to that window and is skipped
// when none was made. Radio buttons and check boxes need their width and check state and return
// early, push buttons get the glyph settings.
void COrvikButton::CreateControlWindow() {
  if (Kind() != kControlButton) {
    // Read once while there is no window: a linked value gives the state.
    ScopedCell value;
    Value(*value, 0);
  }
  COrvikPanelObject::CreateControlWindow();
  HWND window = Window();
  if (!window) return;
  if (Kind() != kControlButton) {
    IControlContainer *container = Container();
    if (!HasFlag(kControlWidthSet) && container && container->GetCharWidth() > 0) {
      // Pixels become the container's character units: a caption 70 pixels wide gives 100 with the
      // extra, and at a character width of 8 the control becomes 12.5 units wide.
      const int32_t pixels = GetFontTextWidth(m_font->GetFont(), Caption()) + kCheckCaptionExtra;
      Width(static_cast<long double>(pixels) / container->GetCharWidth(), 1);
      // The measured width must not count as one that was set: with the flag clear, the next
      // window creation measures the caption again, for instance after a change of text or font.
      SetFlag(kControlWidthSet, false);
      MoveWindowToRect();
    }
    SendMessageA(window, BM_SETCHECK, IsChecked() ? BST_CHECKED : 0, 0);
    return;
  }
  if (IsSpeedBar()) {
    GlyphMessage(window, kGlyphCodeSpeedBarLook, 2);
    GlyphMessage(window, kGlyphCodeSpeedBar, 1);
  }
  GlyphMessage(window, kGlyphCodeCreated, kGlyphCreatedValue);
  GlyphMessage(window, kGlyphCodeToggle, (m_state & kStateToggle) ? 1 : 0);
  GlyphMessage(window, kGlyphCodeMode, 1);
  OnColorChanged();
  // Indexed by glyph slot. ApplyGlyph holds the same table, so a new slot or another slot order
  // must be entered in both.
  static constexpr WPARAM kSlotCodes[kGlyphSlots] = {kGlyphCodeUp, kGlyphCodeDown, kGlyphCodeDisabled, kGlyphCodeFocus};
  bool anyGlyph = false;
  for (int slot = 0; slot < kGlyphSlots; ++slot) {
    // A new window has no glyph to remove, so empty slots are skipped; ApplyGlyph, which may be
    // clearing a slot, sends the null as well.
    if (!m_glyphs[slot]) continue;
    GlyphMessage(window, kSlotCodes[slot], reinterpret_cast<LPARAM>(m_glyphs[slot]));
    anyGlyph = true;
  }
  if (anyGlyph) {
    GlyphMessage(window, kGlyphCodeMode, 1);
    GlyphMessage(window, kGlyphCodeTransparent, static_cast<LPARAM>(CGlyphButton::kTransparent));
    GlyphMessage(window, kGlyphCodeFace, 1);
  }
  GlyphMessage(window, kGlyphCodeCount, m_glyphCount);
  SetDefaultLook((Style() & kButtonStyleDefault) != 0);
}

// Does nothing without a window, a push button or a colour text, so it can be called at any time;
// CreateControlWindow calls it to colour a new window.
void COrvikButton::OnColorChanged() {
  HWND window = Window();
  const char *colors = Color(nullptr, 0);
  if (!window || Kind() != kControlButton || !colors || !*colors) return;
  COLORREF foreground = 0;
  COLORREF background = 0;
  ParseColorText(colors, &foreground, &background);
  GlyphMessage(window, kGlyphCodeForeground, static_cast<LPARAM>(foreground));
  // Equal colours would make the caption unreadable, so the background is then left as it was.
  // This also covers a text that leaves both values at their starting 0.
  if (background != foreground) GlyphMessage(window, kGlyphCodeBackground, static_cast<LPARAM>(background));
  InvalidateRect(window, nullptr, TRUE);
}

// Brings one slot of an existing window up to date. Without a window nothing is lost, because
// CreateControlWindow sends the stored glyphs later.
void COrvikButton::ApplyGlyph(GlyphSlot slot) {
  HWND window = Window();
  if (!window || Kind() != kControlButton) return;
  static constexpr WPARAM kCodes[kGlyphSlots] = {kGlyphCodeUp, kGlyphCodeDown, kGlyphCodeDisabled, kGlyphCodeFocus};
  GlyphMessage(window, kCodes[slot], reinterpret_cast<LPARAM>(m_glyphs[slot]));
  if (m_glyphs[slot]) {
    GlyphMessage(window, kGlyphCodeMode, 1);
    GlyphMessage(window, kGlyphCodeTransparent, static_cast<LPARAM>(CGlyphButton::kTransparent));
    GlyphMessage(window, kGlyphCodeFace, 1);
  }
  // The count of images is sent along with the up glyph alone; a change of another slot leaves it
  // as it is.
  if (slot == kGlyphUp) GlyphMessage(window, kGlyphCodeCount, m_glyphCount);
  InvalidateRect(window, nullptr, TRUE);
}

// Changes the low style bit and keeps the rest of the low byte: 0x00 becomes 0x01 when on, and
// 0x01 goes back to 0x00 when off. The TRUE in BM_SETSTYLE redraws the button.
void COrvikButton::SetDefaultLook(bool on) {
  HWND window = Window();
  if (!window || Kind() != kControlButton) return;
  const auto style = static_cast<uint32_t>(GetWindowLongPtrA(window, GWL_STYLE));
  // In an owner-drawn style the low bit is part of the type 0xB; clearing it would give 0xA,
  // another button type.
  if ((style & kOwnerDrawnStyle) == kOwnerDrawnStyle) return;
  const uint32_t low = style & 0xFF;
  SendMessageA(window, BM_SETSTYLE, on ? (low | kDefaultPushStyle) : (low & ~kDefaultPushStyle), TRUE);
}

// Arrow keys are consumed even when the group offers no other button to go to, so they do not
// reach the base class.
bool COrvikButton::OnKeyDown(WPARAM key) {
  switch (key) {
    case VK_LEFT:
    case VK_UP: MoveFocusInButtonGroup(true); return true;
    case VK_RIGHT:
    case VK_DOWN: MoveFocusInButtonGroup(false); return true;
    default: break;
  }
  // Writes a change that an earlier flush could not store. Space is left out because it toggles
  // the box itself, and the click that follows does its own write.
  if (Kind() == kControlCheckBox && key != VK_SPACE && HasFlag(kControlValueChanged)) FlushValue();
  return COrvikPanelObject::OnKeyDown(key);
}

bool COrvikButton::OnChar(WPARAM character) {
  IControlContainer *container = Container();
  // A report page shows buttons without taking their keys.
  if (container && container->IsReportContainer()) return true;
  return COrvikPanelObject::OnChar(character);
}

// Finds the run of neighbouring buttons around this one in the container's order, then tries the
// others in turn, wrapping at the ends, until one can take the focus. If none can, the focus
// stays.
void COrvikButton::MoveFocusInButtonGroup(bool backwards) {
  IControlContainer *container = Container();
  if (!container) return;
  const int32_t count = container->GetControlCount();
  const int32_t self = container->FindControlIndex(this);
  if (self < 0) return;
  // The walk starts at this button and steps back only onto entries IsButtonKind accepted, so
  // GetControl(first) is not null inside the loop.
  int32_t first = self;
  // The group starts at a button with the group style or after a control
  // that is no button.
  while (first > 0 && !container->GetControl(first)->Aggregate().Group(0, 0) &&
         IsButtonKind(container->GetControl(first - 1)))
    --first;
  int32_t last = self;
  while (last + 1 < count) {
    COrvikPanelObject *next = container->GetControl(last + 1);
    // A button with the group style opens the next group, so it ends this one and is not part of
    // it.
    if (!IsButtonKind(next) || next->Aggregate().Group(0, 0)) break;
    ++last;
  }
  const int32_t size = last - first + 1;
  if (size <= 1) return;
  for (int32_t step = 1; step < size; ++step) {
    // Adding size keeps the sum positive, as % of a negative step is negative in C++. In a group
    // of 3 with this button at offset 0, going backwards at step 1 gives (0 - 1 + 3) % 3 = 2, the
    // last button.
    const int32_t offset = ((self - first) + (backwards ? -step : step) % size + size) % size;
    COrvikPanelObject *candidate = container->GetControl(first + offset);
    if (!candidate || candidate->IsDisplayOnly() || !candidate->Aggregate().Enabled(0, 0)) continue;
    // A refusal to enter does not end the search; the next button of the group is tried.
    if (!candidate->CanEnter()) continue;
    if (candidate->Kind() == kControlRadio) {
      ScopedCell checked;
      CVar::SetLogical(*checked, 1);
      candidate->Value(*checked, 1);
    }
    if (HWND window = candidate->Window()) ::SetFocus(window);
    if (IFormServices *form = container->GetFormServices()) form->SetPendingFocus(candidate);
    return;
  }
}

// A speed bar button fires its click events from WM_LBUTTONUP in HandleWindowMessage; handling
// BN_CLICKED too would fire them twice.
void COrvikButton::OnNotification(UINT code) {
  if (code == BN_CLICKED && !IsSpeedBar()) OnClicked();
}

void COrvikButton::OnClicked() {
  // A handler may release this button. The hold keeps the object alive until the local destructor
  // gives it back, on every way out, after the queued tasks have run.
  HoldControl();
  struct ReleaseClicked {
    COrvikButton *button;
    ~ReleaseClicked() { button->ReleaseHeldControl(); }
  } release{this};
  ISupports *face = ScriptFace();
  // While a web request is being served, onClick is skipped and onServerClick alone is fired for
  // the click.
  if (!GetHtmlWriter().IsServingRequest()) FireOnClick(face);
  FireOnServerClick(face);
  IControlContainer *container = Container();
  if (ISupports *form = container ? container->GetTopObject() : nullptr)
    FireOnSelection(form, static_cast<int16_t>(WindowId()));
  RunQueuedButtonTasks();
}

// The press reaches the button only if the window is enabled and the control that has the focus
// lets it go; speed bar buttons skip the second test. The mouse event is fired in either case.
LRESULT COrvikButton::ButtonMouseDown(WPARAM keys, LPARAM position) {
  HWND window = Window();
  LRESULT result = 0;
  if (IsWindowEnabled(window) && (IsSpeedBar() || CanLeaveForControl())) {
    result = CallPreviousProcedure(WM_LBUTTONDOWN, keys, position);
    // A release that came before the window took the mouse would leave
    // the press hanging: it is made up for so that the click completes.
    if (Window() && GetCapture() == window && !ButtonKeyIsDown(VK_LBUTTON) &&
        !PostMessageA(window, WM_LBUTTONUP, 0, position))
      SendMessageA(window, WM_LBUTTONUP, 0, position);
  }
  FireMouseEvent(WM_LBUTTONDOWN, keys, position);
  return result;
}

LRESULT COrvikButton::ButtonDoubleClick(WPARAM keys, LPARAM position) {
  const LRESULT result = CanLeaveForControl() ? CallPreviousProcedure(WM_LBUTTONDBLCLK, keys, position) : 0;
  FireMouseEvent(WM_LBUTTONDBLCLK, keys, position);
  return result;
}

LRESULT COrvikButton::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = Window();
  IControlContainer *container = Container();
  switch (message) {
    case WM_LBUTTONDOWN:
      if (Kind() != kControlCheckBox) break;
      if (!IsWindowEnabled(window)) return 0;
      if (container) CloseDropDownLists(*container);
      // A box whose linked value may not be edited swallows the press, so it never toggles and no
      // mouse event is fired.
      return CanEditLinkedValue() ? ButtonMouseDown(wParam, lParam) : 0;
    case WM_LBUTTONDBLCLK:
      if (Kind() == kControlButton) break;
      return CanEditLinkedValue() ? ButtonDoubleClick(wParam, lParam) : 0;
    case WM_SETFOCUS:
      if (Kind() == kControlButton && container) {
        // The look is taken off the default button before this one gets it, so that two buttons do
        // not show it at once.
        if (COrvikButton *current = FindDefaultButton(*container); current && current != this)
          current->SetDefaultLook(false);
        if (!IsSpeedBar()) SetDefaultLook(true);
      }
      break;
    case WM_KILLFOCUS: {
      // The base class handles the loss first, then onBlur runs. Either may destroy the window, so
      // the code stops there if it is gone.
      const LRESULT result = COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
      FireOnBlur(ScriptFace());
      if (!Window()) return result;
      if (HasFlag(kControlValueChanged) && IsLinked()) FlushValue();
      // For WM_KILLFOCUS, wParam is the window gaining the focus. When that is a control other
      // than a push button, the form's default button shows its look again; a push button gaining
      // the focus takes the look itself.
      COrvikPanelObject *receiver = FromWindow(reinterpret_cast<HWND>(wParam));
      if (container && receiver && receiver->Kind() != kControlButton)
        if (COrvikButton *standing = FindDefaultButton(*container)) standing->SetDefaultLook(true);
      if (Kind() == kControlButton) {
        // Cancels a press still in progress, so the button does not stay pushed in or keep the
        // mouse after losing the focus.
        SendMessageA(window, WM_CANCELMODE, 0, 0);
        SetDefaultLook(false);
      }
      InvalidateRect(window, nullptr, TRUE);
      return result;
    }
    case WM_LBUTTONUP:
      // The capture is tested before the base class handles the release, because the button gives
      // up the mouse while handling it.
      if (IsSpeedBar() && IsWindowEnabled(window) && GetCapture() == window) {
        RECT rect{};
        GetClientRect(window, &rect);
        // The coordinates are signed: with the mouse captured, a release left of the button can
        // arrive as 0xFFFB, which must be read as -5.
        const POINT at{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
        const LRESULT result = COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
        if (PtInRect(&rect, at)) {
          FireOnClick(ScriptFace());
          FireOnServerClick(ScriptFace());
        }
        return result;
      }
      break;
    default: break;
  }
  return COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
}

LRESULT COrvikRadioButton::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = Window();
  if (message == WM_SETFOCUS && window && !focusOnRadioRunning) {
    ScopedRadioFocusFlag running;
    // Read before the group is cleared and the window checked, so that change events fire only for
    // a real change: focus returning to a button already selected fires none.
    const bool before = IsChecked();
    ClearOthersInGroup();
    if (IControlContainer *container = Container())
      if (COrvikButton *standing = FindDefaultButton(*container)) standing->SetDefaultLook(true);
    SendMessageA(window, BM_SETCHECK, BST_CHECKED, 0);
    TakeCheckFromWindow();
    if (IsChecked() != before) {
      SetFlag(kControlValueChanged, true);
      FireChangeEvents();
    }
    RunQueuedButtonTasks();
  }
  if (message == WM_KILLFOCUS && !focusOnRadioRunning) {
    const LRESULT result = COrvikButton::HandleWindowMessage(message, wParam, lParam);
    if (!Window()) return result;
    // The window's state is taken over before WriteSelection, which then writes what the user
    // sees. The window is tested first, as onBlur may have ended it.
    TakeCheckFromWindow();
    WriteSelection();
    InvalidateRect(Window(), nullptr, TRUE);
    return result;
  }
  return COrvikButton::HandleWindowMessage(message, wParam, lParam);
}

// Does the same write as the loss of focus, for a caller that needs the linked value current
// beforehand. Unlinked buttons and those without a window have nothing to write.
void COrvikRadioButton::WriteSelectionBeforeLeaving() {
  if (!IsLinked() || !Window()) return;
  TakeCheckFromWindow();
  WriteSelection();
}

// Replaces the base class's click handling, so its onClick and selection events are not fired from
// here.
void COrvikCheckBox::OnClicked() {
  if (IsLinked() && !CanEditBoundField()) return;
  TakeCheckFromWindow();
  // The flag must be set before FlushValue, which returns at once without it. If the write is
  // refused the flag stays set, and a later key or the loss of focus tries again.
  SetFlag(kControlValueChanged, true);
  FlushValue();
  FireChangeEvents();
}
