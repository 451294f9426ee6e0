// The X11 display back end: one X window per shown top-level window (popups
// without a caption are override-redirect, owned windows are transient for
// their owner's), decorations left to our own non-client area, the backing
// surfaces copied to the X windows where their pixels changed, the server's
// pointer and key events fed into the window layer's input, the window
// manager's moves, sizes, focus and close requests taken as the window
// layer's own, the CLIPBOARD selection bridged to CF_TEXT, X cursors and
// pointer grabs. All of it runs on the window thread.
#pragma once

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/user/display_backend.h"
#include "platform/x11/x11_keyboard.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_device cairo_device_t;

class X11Display final : public DisplayBackEnd {
 public:
  // Connects to the named display (null: $DISPLAY). Null with the reason in
  // `error` when the X libraries cannot be loaded or the server cannot be
  // reached or lacks what we need.
  static std::unique_ptr<X11Display> Open(const char *name, std::string *error);
  ~X11Display() override;

  void Present() override;
  bool Dispatch() override;
  int EventDescriptor() const override;
  void ShowCursor(HCURSOR cursor) override;
  void GrabPointer(HWND capture) override;
  void OfferClipboardText() override;
  std::optional<std::string> FetchClipboardText() override;
  bool OthersOwnClipboard() override;

  // The X window that shows a top-level window, 0 while none does.
  xcb_window_t XWindowOf(HWND topLevel) const;
  xcb_connection_t *Connection() const { return connection_; }

 private:
  struct Shown {
    xcb_window_t window = 0;
    RECT rect{};        // where the display has it, in screen coordinates
    std::string title;  // as last given to the display
    bool mapped = false;
    cairo_surface_t *target = nullptr;
    // The pixels last copied to the display (empty: copy all next time).
    std::vector<uint32_t> presented;
  };

  X11Display(xcb_connection_t *connection, xcb_screen_t *screen);
  xcb_atom_t Atom(const char *name);
  xcb_window_t ClipboardOwner();
  void Show(HWND hwnd, Shown &shown);
  void CreateXWindow(HWND hwnd, Shown &shown);
  void PlaceXWindow(Shown &shown, const RECT &rect);
  void SetTitle(Shown &shown, const std::string &title);
  void CopyChangedPixels(HWND hwnd, Shown &shown);
  void Forget(Shown &shown);
  HWND WindowOfX(xcb_window_t window) const;
  void Handle(xcb_generic_event_t *event);
  void TakeConfigure(const xcb_configure_notify_event_t &event);
  void TakeClientMessage(const xcb_client_message_event_t &event);
  void AnswerSelectionRequest(const xcb_selection_request_event_t &request);
  xcb_generic_event_t *NextEvent();
  xcb_cursor_t XCursorOf(HCURSOR cursor);
  void FollowStacking(const std::vector<HWND> &bottomFirst);
  void FollowActivation();
  void NoticeLoss();

  xcb_connection_t *connection_;
  xcb_screen_t *screen_;
  xcb_visualtype_t *visual_ = nullptr;
  // The drawing library's state for this connection, which it keeps in a
  // list by the connection's address: finished before the connection ends,
  // or a later connection at the same address would inherit it (graphics
  // contexts of a client gone, so its drawing is lost).
  cairo_device_t *device_ = nullptr;
  xcb_window_t selectionWindow_ = 0;  // owns CLIPBOARD for the program
  X11Keyboard keyboard_;
  std::map<HWND, Shown> shown_;
  std::vector<HWND> stacked_;  // the shown windows in the order last given to the display, bottom first
  std::map<std::string, xcb_atom_t> atoms_;
  std::vector<xcb_generic_event_t *> held_;  // events taken while waiting for a selection
  std::map<HCURSOR, xcb_cursor_t> cursors_;
  xcb_cursor_t cursor_ = 0;
  HWND focused_ = nullptr;  // the top-level window the display's focus was last given to
  // The top-level window that holds the display's keyboard focus as the
  // server last said (null: another program's window, or none): the caret
  // shows only there.
  HWND keyboardFocus_ = nullptr;
  bool ownsClipboard_ = false;
  bool lost_ = false;
};
