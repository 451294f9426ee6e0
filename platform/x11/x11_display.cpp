// The X11 back end's windows, presentation and events.
#include "platform/x11/x11_display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_text.h"
#include "platform/x11/x11_entries.h"

namespace {

// Handle has a case for what these masks select; the structure mask brings the ConfigureNotify
// events that TakeConfigure follows.
constexpr uint32_t kXEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                              XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                              XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                              XCB_EVENT_MASK_FOCUS_CHANGE;

// _MOTIF_WM_HINTS with MWM_HINTS_DECORATIONS and none of them: the window
// draws its own caption and frame.
constexpr uint32_t kNoDecorations[5] = {2, 0, 0, 0, 0};

// WM_SIZE_HINTS flags: the program chose the position and size.
constexpr uint32_t kUserPosition = 1, kUserSize = 2, kProgramPosition = 4, kProgramSize = 8;

// The screen names its root visual only by id, while cairo needs the full description, so the
// visuals of every depth are searched. Open gives up on a null result.
xcb_visualtype_t *RootVisual(xcb_screen_t *screen) {
  for (xcb_depth_iterator_t depth = x11lib::xcb_screen_allowed_depths_iterator(screen); depth.rem;
       x11lib::xcb_depth_next(&depth))
    for (xcb_visualtype_iterator_t visual = x11lib::xcb_depth_visuals_iterator(depth.data); visual.rem;
         x11lib::xcb_visualtype_next(&visual))
      if (visual.data->visual_id == screen->root_visual) return visual.data;
  return nullptr;
}

int Width(const RECT &rect) { return rect.right - rect.left; }
int Height(const RECT &rect) { return rect.bottom - rect.top; }

bool SameRect(const RECT &a, const RECT &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A window that shows no caption and pops up over others (a menu, a drop
// list, a tip) goes past the window manager.
bool PassesWindowManager(HWND hwnd) {
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so it is compared whole: a popup
  // with just a border has no caption and still passes the manager.
  const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
  return (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION;
}

// X counts the middle button as 2 and the right one as 3. Other buttons, such as the wheel's 4 and
// 5, give 0, which Handle ignores.
uint8_t ButtonKey(xcb_button_t button) {
  switch (button) {
    case 1: return VK_LBUTTON;
    case 2: return VK_MBUTTON;
    case 3: return VK_RBUTTON;
    default: return 0;
  }
}

}  // namespace

// Gives a display ready for use, or null with the reason in error if the caller passed one. The
// libraries are loaded before the first call through x11lib.
std::unique_ptr<X11Display> X11Display::Open(const char *name, std::string *error) {
  if (!x11lib::LoadDisplayLibraries(error)) return nullptr;
  int screenNumber = 0;
  xcb_connection_t *connection = x11lib::xcb_connect(name, &screenNumber);
  if (x11lib::xcb_connection_has_error(connection)) {
    x11lib::xcb_disconnect(connection);
    if (error) *error = "cannot connect to the display";
    return nullptr;
  }
  xcb_screen_iterator_t screens = x11lib::xcb_setup_roots_iterator(x11lib::xcb_get_setup(connection));
  // The screen number comes from the display name: ":0.1" gives 1, so one step is taken. If the
  // list ends first, rem is 0 and opening fails.
  for (int i = 0; i < screenNumber && screens.rem; ++i) x11lib::xcb_screen_next(&screens);
  if (!screens.rem) {
    x11lib::xcb_disconnect(connection);
    if (error) *error = "the display has no such screen";
    return nullptr;
  }
  // The display owns the connection from here, so the failures below just return and leave the
  // disconnecting to its destructor; those above had to do it themselves.
  std::unique_ptr<X11Display> display(new X11Display(connection, screens.data));
  if (!display->visual_) {
    if (error) *error = "the display's root visual is not described";
    return nullptr;
  }
  if (!display->keyboard_.Load(connection)) {
    if (error) *error = "the display has no keyboard extension (XKB)";
    return nullptr;
  }
  return display;
}

// Makes a small input-only window that is never mapped: it owns the CLIPBOARD selection and
// receives the property other programs' text arrives in. visual_ may come out null here, which
// Open checks.
X11Display::X11Display(xcb_connection_t *connection, xcb_screen_t *screen)
    : connection_(connection), screen_(screen), visual_(RootVisual(screen)) {
  selectionWindow_ = x11lib::xcb_generate_id(connection_);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  x11lib::xcb_create_window(connection_, XCB_COPY_FROM_PARENT, selectionWindow_, screen_->root, -1, -1, 1, 1, 0,
                            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  x11lib::xcb_flush(connection_);
}

// The order matters: surfaces go before the cairo device they draw through, and all that lives on
// the connection goes before the disconnect.
X11Display::~X11Display() {
  for (auto &[hwnd, shown] : shown_) Forget(shown);
  for (auto &[handle, cursor] : cursors_) x11lib::xcb_free_cursor(connection_, cursor);
  for (xcb_generic_event_t *event : held_) std::free(event);
  if (device_) {
    x11lib::cairo_device_finish(device_);
    x11lib::cairo_device_destroy(device_);
  }
  x11lib::xcb_destroy_window(connection_, selectionWindow_);
  x11lib::xcb_flush(connection_);
  x11lib::xcb_disconnect(connection_);
}

// Asks the server the first time and answers from atoms_ later, which spares a round trip. The
// atom is created if the server does not know the name yet.
xcb_atom_t X11Display::Atom(const char *name) {
  auto found = atoms_.find(name);
  if (found != atoms_.end()) return found->second;
  xcb_intern_atom_reply_t *reply = x11lib::xcb_intern_atom_reply(
      connection_, x11lib::xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
  std::free(reply);
  atoms_[name] = atom;
  return atom;
}

// After a loss the result is -1, a descriptor that poll passes over.
int X11Display::EventDescriptor() const { return lost_ ? -1 : x11lib::xcb_get_file_descriptor(connection_); }

// A window that is hidden or was never shown gives 0, even if its X window still exists.
xcb_window_t X11Display::XWindowOf(HWND topLevel) const {
  auto found = shown_.find(topLevel);
  return found != shown_.end() && found->second.mapped ? found->second.window : 0;
}

HWND X11Display::WindowOfX(xcb_window_t window) const {
  for (const auto &[hwnd, shown] : shown_)
    if (shown.window == window) return hwnd;
  return nullptr;
}

// ---- Present ----

void X11Display::Present() {
  // Each presentation forgets destroyed windows, brings the rest up to date, then settles stacking
  // and focus before it flushes.
  if (lost_) return;
  // Entries of destroyed windows go first, so that their X windows leave the screen; erase returns
  // the next entry, which keeps the iteration valid.
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (IsWindow(it->first)) {
      ++it;
      continue;
    }
    Forget(it->second);
    it = shown_.erase(it);
  }
  // Bottom first, so that each window newly shown lands above those below it.
  std::vector<HWND> tops;
  // The window layer lists its top-level windows from the top down, so the list is walked
  // backwards below.
  for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT)) tops.push_back(top);
  std::vector<HWND> bottomFirst;
  for (auto top = tops.rbegin(); top != tops.rend(); ++top) {
    auto found = shown_.find(*top);
    if (IsWindowVisible(*top)) {
      // The first visit creates the entry. Show leaves it unmapped while the window has no area,
      // and such a window takes no part in the stacking.
      Show(*top, shown_[*top]);
      if (shown_[*top].mapped) bottomFirst.push_back(*top);
    } else if (found != shown_.end() && found->second.mapped) {
      // Hiding keeps the X window and its surface, so showing the window again needs no new one.
      x11lib::xcb_unmap_window(connection_, found->second.window);
      found->second.mapped = false;
    }
  }
  // Both steps come after the mapping: the server refuses the input focus to a window that is not
  // viewable.
  FollowStacking(bottomFirst);
  FollowActivation();
  x11lib::xcb_flush(connection_);
  // Checked after the flush, since writing to the server is one way a broken connection comes to
  // light.
  NoticeLoss();
}

// A server that went away (or closed the program's connection) shows
// nothing more: the run goes on without a display, as one started without
// it would, and its loop is woken to see that.
void X11Display::NoticeLoss() {
  // lost_ lets the steps below run once, however often Present and Dispatch come here.
  if (lost_ || !x11lib::xcb_connection_has_error(connection_)) return;
  lost_ = true;
  LogNonInteractive("The display's connection was lost: no window is shown and nobody is asked anything.");
  SetNonInteractiveMode(true);
  // Another back end may have been attached meanwhile; that one is left in place.
  if (AttachedDisplayBackEnd() == this) AttachDisplayBackEnd(nullptr);
  PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

// Brings the X window in line with the window layer's: created if needed, then placed, titled,
// mapped and filled, with requests sent only for what changed.
void X11Display::Show(HWND hwnd, Shown &shown) {
  RECT rect;
  GetWindowRect(hwnd, &rect);
  // X has no windows without area: a width or height of 0 is an error there.
  if (Width(rect) <= 0 || Height(rect) <= 0) return;
  if (!shown.window) CreateXWindow(hwnd, shown);
  // CreateXWindow and TakeConfigure have already recorded the rectangle they dealt with, so
  // neither a new window nor a move by the window manager causes a request here.
  if (!SameRect(rect, shown.rect)) PlaceXWindow(shown, rect);
  char title[256] = {0};
  GetWindowTextA(hwnd, title, sizeof title);
  if (shown.title != title) SetTitle(shown, title);
  // Mapped after the hints and title are set, because a window manager reads them when it takes
  // the window.
  if (!shown.mapped) {
    x11lib::xcb_map_window(connection_, shown.window);
    shown.mapped = true;
  }
  CopyChangedPixels(hwnd, shown);
}

// Creates the X window, its properties and its cairo surface but does not map it; Show does that.
// shown.rect must be filled first, as the requests and hints below are built from it.
void X11Display::CreateXWindow(HWND hwnd, Shown &shown) {
  GetWindowRect(hwnd, &shown.rect);
  shown.window = x11lib::xcb_generate_id(connection_);
  // The server reads the values in the order of the mask's bits, lowest first: background,
  // override-redirect, events, cursor. A new attribute must be put in at its bit's place.
  const uint32_t values[] = {screen_->black_pixel, PassesWindowManager(hwnd) ? 1u : 0u, kXEvents,
                             cursor_ ? cursor_ : uint32_t{XCB_NONE}};
  x11lib::xcb_create_window(connection_, XCB_COPY_FROM_PARENT, shown.window, screen_->root,
                            static_cast<int16_t>(shown.rect.left), static_cast<int16_t>(shown.rect.top),
                            static_cast<uint16_t>(Width(shown.rect)), static_cast<uint16_t>(Height(shown.rect)), 0,
                            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
  // With this protocol announced, a window manager asks for the close by a message, which
  // TakeClientMessage handles, instead of cutting the connection.
  const xcb_atom_t deleteWindow = Atom("WM_DELETE_WINDOW");
  x11lib::xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, shown.window, Atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32,
                              1, &deleteWindow);
  const xcb_atom_t motif = Atom("_MOTIF_WM_HINTS");
  x11lib::xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, shown.window, motif, motif, 32, 5, kNoDecorations);
  // WM_NORMAL_HINTS: the place is the program's, not one to choose.
  uint32_t hints[18] = {kUserPosition | kUserSize | kProgramPosition | kProgramSize,
                        static_cast<uint32_t>(shown.rect.left), static_cast<uint32_t>(shown.rect.top),
                        static_cast<uint32_t>(Width(shown.rect)), static_cast<uint32_t>(Height(shown.rect))};
  // The property has 18 words: flags, x, y, width and height, then zeros for the fields whose
  // flags are not set.
  x11lib::xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, shown.window, XCB_ATOM_WM_NORMAL_HINTS,
                              XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  // Two strings in one property, the instance name and the class name, each ended by a zero;
  // sizeof counts both zeros, 16 bytes in all.
  static constexpr char kClass[] = "velmora\0Velmora";
  x11lib::xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, shown.window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                              sizeof kClass, kClass);
  // Tells the window manager which window this one belongs to. The owner may be a child window, so
  // its top-level ancestor is looked up, and the hint is left out if that has no X window yet.
  if (HWND owner = GetWindow(hwnd, GW_OWNER)) {
    auto found = shown_.find(GetAncestor(owner, GA_ROOT));
    if (found != shown_.end() && found->second.window)
      x11lib::xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, shown.window, XCB_ATOM_WM_TRANSIENT_FOR,
                                  XCB_ATOM_WINDOW, 32, 1, &found->second.window);
  }
  shown.target =
      x11lib::cairo_xcb_surface_create(connection_, shown.window, visual_, Width(shown.rect), Height(shown.rect));
  // The surfaces of one connection share a device. The display takes a reference of its own, so
  // that the destructor can finish the device after the surfaces are gone.
  if (!device_ && cairo::cairo_surface_status(shown.target) == CAIRO_STATUS_SUCCESS)
    device_ = x11lib::cairo_device_reference(x11lib::cairo_surface_get_device(shown.target));
}

// Records the new rectangle at once, so that the ConfigureNotify this request brings back matches
// it and TakeConfigure has nothing to do.
void X11Display::PlaceXWindow(Shown &shown, const RECT &rect) {
  const uint32_t values[] = {static_cast<uint32_t>(rect.left), static_cast<uint32_t>(rect.top),
                             static_cast<uint32_t>(Width(rect)), static_cast<uint32_t>(Height(rect))};
  x11lib::xcb_configure_window(
      connection_, shown.window,
      XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  // cairo does not learn of a window's new size by itself. Clearing the cached pixels makes the
  // next copy a whole one; a mere move keeps them.
  if (Width(rect) != Width(shown.rect) || Height(rect) != Height(shown.rect)) {
    x11lib::cairo_xcb_surface_set_size(shown.target, Width(rect), Height(rect));
    shown.presented.clear();
  }
  shown.rect = rect;
}

void X11Display::SetTitle(Shown &shown, const std::string &title) {
  // Window texts are in the ANSI set, whose printable part beyond ASCII is
  // Latin-1 for all but a few signs: WM_NAME is Latin-1 by definition.
  x11lib::xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, shown.window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                              static_cast<uint32_t>(title.size()), title.data());
  shown.title = title;
}

// Copies the box around the pixels that differ from those last copied.
void X11Display::CopyChangedPixels(HWND hwnd, Shown &shown) {
  std::shared_ptr<Surface> surface = PresentedSurface(hwnd, hwnd == keyboardFocus_);
  // The copy needs 32-bit pixels and the X window's exact size, as presented has one word for each
  // pixel; any other surface is passed over this time.
  if (!surface || surface->mono() || surface->width() != Width(shown.rect) || surface->height() != Height(shown.rect))
    return;
  const int width = surface->width(), height = surface->height();
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  int top = height, bottom = -1, left = width, right = -1;
  // An empty or wrongly sized cache means the whole window is copied. The flag is needed besides
  // the zeros, since a black pixel may equal a zero and would pass for unchanged.
  const bool all = shown.presented.size() != static_cast<size_t>(width) * static_cast<size_t>(height);
  if (all) shown.presented.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    const uint32_t *now = reinterpret_cast<const uint32_t *>(surface->row(y));
    uint32_t *before = shown.presented.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    if (!all && std::memcmp(now, before, rowBytes) == 0) continue;
    int first = 0, last = width - 1;
    // These loops need no bounds: memcmp found a difference in this row, so both stop at a
    // differing pixel.
    if (!all) {
      while (now[first] == before[first]) ++first;
      while (now[last] == before[last]) --last;
    }
    top = std::min(top, y), bottom = y;
    left = std::min(left, first), right = std::max(right, last);
    // The cache takes the row now, so the next presentation compares with what this one draws.
    std::memcpy(before, now, rowBytes);
  }
  // bottom is still -1 when no row differed, and nothing is drawn.
  if (bottom < 0) return;
  // The image surface borrows the pixels without copying them; the shared pointer above keeps them
  // alive until it is destroyed.
  cairo_surface_t *source =
      cairo::cairo_image_surface_create_for_data(surface->row(0), CAIRO_FORMAT_RGB24, width, height, surface->stride());
  cairo_t *cr = cairo::cairo_create(shown.target);
  // Source replaces the window's pixels instead of blending with them.
  x11lib::cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo::cairo_set_source_surface(cr, source, 0, 0);
  // The edges are inclusive, hence the + 1: changes at (10, 3) and (40, 7) give a box at 10, 3
  // that is 31 wide and 5 high.
  cairo::cairo_rectangle(cr, left, top, right - left + 1, bottom - top + 1);
  cairo::cairo_fill(cr);
  cairo::cairo_destroy(cr);
  // Hands cairo's pending drawing to the connection; the flush at the end of Present sends it on.
  cairo::cairo_surface_flush(shown.target);
  cairo::cairo_surface_destroy(source);
}

// The surface goes before the window it draws on. The zeroed id makes a second call do nothing;
// removing the map entry is left to the caller.
void X11Display::Forget(Shown &shown) {
  if (!shown.window) return;
  cairo::cairo_surface_destroy(shown.target);
  x11lib::xcb_destroy_window(connection_, shown.window);
  shown.window = 0;
}

// The display stacks the windows as the window layer does: when the order
// changed, each window from the first that moved up is raised in turn (a
// window manager takes the request for the windows it manages).
void X11Display::FollowStacking(const std::vector<HWND> &bottomFirst) {
  if (bottomFirst == stacked_) return;
  // Windows that closed or were hidden are taken out of the old order first: with A B C before and
  // A C now, the rest agrees and nothing is raised.
  std::vector<HWND> before;
  for (HWND hwnd : stacked_)
    if (std::find(bottomFirst.begin(), bottomFirst.end(), hwnd) != bottomFirst.end()) before.push_back(hwnd);
  // Windows at the bottom that kept their order stay put. From A B C to A C B, same is 1: C is
  // raised, then B, which ends on top.
  size_t same = 0;
  while (same < before.size() && same < bottomFirst.size() && before[same] == bottomFirst[same]) ++same;
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  for (size_t i = same; i < bottomFirst.size(); ++i)
    x11lib::xcb_configure_window(connection_, shown_[bottomFirst[i]].window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  stacked_ = bottomFirst;
}

// The display's focus follows the program's active window, so that the keys
// a person types come to the program.
void X11Display::FollowActivation() {
  HWND active = GetActiveWindow();
  // focused_ is the window last given the focus, so a request goes out only when the active window
  // changes.
  if (active == focused_) return;
  auto found = shown_.find(active);
  // focused_ is left as it was, so a window not yet mapped is tried again at the next
  // presentation.
  if (found == shown_.end() || !found->second.mapped) return;
  x11lib::xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, found->second.window, XCB_CURRENT_TIME);
  focused_ = active;
}

// ---- Events ----

xcb_generic_event_t *X11Display::NextEvent() {
  // Held events arrived before anything still in the connection's queue, so they go first. The
  // caller frees what it gets.
  if (!held_.empty()) {
    xcb_generic_event_t *event = held_.front();
    held_.erase(held_.begin());
    return event;
  }
  return x11lib::xcb_poll_for_event(connection_);
}

// Handles events until none is left, including those FetchClipboardText put aside, and tells
// whether there were any.
bool X11Display::Dispatch() {
  if (lost_) return false;
  bool taken = false;
  while (xcb_generic_event_t *event = NextEvent()) {
    Handle(event);
    std::free(event);
    taken = true;
  }
  // Polling gives null for an empty queue and for a broken connection alike, so the loss is looked
  // for here.
  NoticeLoss();
  return taken;
}

void X11Display::Handle(xcb_generic_event_t *event) {
  // The top bit marks an event sent by another client, and is masked off so that such events reach
  // the same cases.
  switch (event->response_type & 0x7F) {
    case XCB_EXPOSE: {
      auto *expose = reinterpret_cast<xcb_expose_event_t *>(event);
      // The server lost what the window showed: it is copied whole from the
      // backing surface, with no WM_PAINT, at the next presentation.
      if (HWND hwnd = WindowOfX(expose->window)) shown_[hwnd].presented.clear();
      break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      auto *button = reinterpret_cast<xcb_button_press_event_t *>(event);
      // Root coordinates serve as the window layer's screen coordinates, so it does not matter
      // which X window reported the button.
      if (uint8_t key = ButtonKey(button->detail))
        InjectMouseButton(key, (event->response_type & 0x7F) == XCB_BUTTON_PRESS,
                          POINT{button->root_x, button->root_y});
      break;
    }
    case XCB_MOTION_NOTIFY: {
      auto *motion = reinterpret_cast<xcb_motion_notify_event_t *>(event);
      InjectMouseMove(POINT{motion->root_x, motion->root_y});
      break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
      auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
      // Keys without a virtual key give 0 and are dropped.
      if (uint8_t virtualKey = keyboard_.VirtualKeyOf(key->detail))
        InjectKey(virtualKey, (event->response_type & 0x7F) == XCB_KEY_PRESS);
      break;
    }
    case XCB_CONFIGURE_NOTIFY:
      TakeConfigure(*reinterpret_cast<xcb_configure_notify_event_t *>(event));
      break;
    case XCB_FOCUS_IN: {
      auto *focus = reinterpret_cast<xcb_focus_in_event_t *>(event);
      HWND hwnd = WindowOfX(focus->event);
      // Noted for every mode, as it says where the keyboard is; activation below is narrower.
      if (hwnd) keyboardFocus_ = hwnd;
      // Focus changes caused by a keyboard grab have another mode and activate nothing, nor does a
      // disabled window, such as one behind a modal dialog.
      if (hwnd && focus->mode == XCB_NOTIFY_MODE_NORMAL && IsWindowEnabled(hwnd) && GetActiveWindow() != hwnd) {
        // Set before the activation, so that FollowActivation does not ask the server for the
        // focus it has just reported.
        focused_ = hwnd;
        SetActiveWindow(hwnd);
      }
      break;
    }
    case XCB_FOCUS_OUT: {
      auto *focus = reinterpret_cast<xcb_focus_out_event_t *>(event);
      // Focus that moved into a window inside this one stays with it.
      if (focus->detail != XCB_NOTIFY_DETAIL_INFERIOR && WindowOfX(focus->event) == keyboardFocus_)
        keyboardFocus_ = nullptr;
      break;
    }
    case XCB_CLIENT_MESSAGE:
      TakeClientMessage(*reinterpret_cast<xcb_client_message_event_t *>(event));
      break;
    case XCB_SELECTION_REQUEST:
      AnswerSelectionRequest(*reinterpret_cast<xcb_selection_request_event_t *>(event));
      break;
    case XCB_SELECTION_CLEAR:
      // Another client has taken the selection; from now on OthersOwnClipboard asks the server who
      // owns it.
      ownsClipboard_ = false;
      break;
    case XCB_MAPPING_NOTIFY:
      // The keyboard mapping changed, so the table behind VirtualKeyOf is loaded again.
      keyboard_.Load(connection_);
      break;
    default:
      break;
  }
}

// A window manager that moved or sized a window: the window layer moves it
// too, with WM_WINDOWPOSCHANGING, WM_MOVE and WM_SIZE as for any move.
void X11Display::TakeConfigure(const xcb_configure_notify_event_t &event) {
  HWND hwnd = WindowOfX(event.window);
  if (!hwnd) return;
  Shown &shown = shown_[hwnd];
  int x = event.x, y = event.y;
  // A real event inside a window manager's frame is relative to the frame;
  // the synthetic one the manager sends is in root coordinates.
  if (!(event.response_type & 0x80)) {
    // Asks where the window's own corner (0, 0) lies on the root window, which costs a round trip.
    xcb_translate_coordinates_reply_t *root = x11lib::xcb_translate_coordinates_reply(
        connection_, x11lib::xcb_translate_coordinates(connection_, event.window, screen_->root, 0, 0), nullptr);
    if (!root) return;
    x = root->dst_x, y = root->dst_y;
    std::free(root);
  }
  const RECT now{x, y, x + event.width, y + event.height};
  // The echo of the program's own PlaceXWindow ends here, as does a repeated report.
  if (SameRect(now, shown.rect)) return;
  if (Width(now) != Width(shown.rect) || Height(now) != Height(shown.rect)) {
    x11lib::cairo_xcb_surface_set_size(shown.target, Width(now), Height(now));
    shown.presented.clear();
  }
  // Recorded before SetWindowPos, so that a presentation sees the rectangle as already in place
  // and does not send it back to the window manager.
  shown.rect = now;
  SetWindowPos(hwnd, nullptr, x, y, Width(now), Height(now), SWP_NOZORDER | SWP_NOACTIVATE);
}

void X11Display::TakeClientMessage(const xcb_client_message_event_t &event) {
  HWND hwnd = WindowOfX(event.window);
  if (!hwnd || event.type != Atom("WM_PROTOCOLS") || event.format != 32) return;
  // Posted as the system menu's Close would be, so the window's own procedure decides what
  // happens, and it runs from the message loop rather than inside Dispatch.
  if (event.data.data32[0] == Atom("WM_DELETE_WINDOW")) PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}
