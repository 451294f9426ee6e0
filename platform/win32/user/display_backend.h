// The display back end: what shows the top-level windows to a person and
// brings that person's input back. The window manager works without one (the
// headless screen); a back end attached at start-up is kept in step by the
// message wait, which lets it show what changed before each sleep, adds its
// file descriptor to the poll and lets it take the events that arrived.
// Everything here runs on the window thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/user_types.h"

class DisplayBackEnd {
 public:
  virtual ~DisplayBackEnd() = default;

  // Brings the display in line with the top-level windows: those shown,
  // hidden, moved, resized, retitled or destroyed since the last call, and
  // the pixels of their backing surfaces that changed.
  virtual void Present() = 0;
  // Takes the events waiting on the display without blocking and turns them
  // into the window layer's input and window changes. Answers whether any
  // was taken.
  virtual bool Dispatch() = 0;
  // The descriptor that becomes readable when the display has events.
  virtual int EventDescriptor() const = 0;

  // The pointer's shape over the program's windows (null: none).
  virtual void ShowCursor(HCURSOR cursor) = 0;
  // A capture keeps the pointer's input while it leaves the windows: the
  // display grabs the pointer for the window's top-level window, and lets it
  // go with null.
  virtual void GrabPointer(HWND capture) = 0;

  // The process's clipboard now holds text (CF_TEXT) for other programs.
  virtual void OfferClipboardText() = 0;
  // The text another program holds on the display's clipboard, in UTF-8;
  // nothing when none offers text, or when the program itself owns it.
  virtual std::optional<std::string> FetchClipboardText() = 0;
  // Whether another program owns the display's clipboard now (one question
  // to the display, no transfer): what it holds is taken when the clipboard
  // is opened.
  virtual bool OthersOwnClipboard() = 0;
};

// Attaches a back end (null detaches it). Attaching also tells the modal
// state that a display shows the windows (IsDisplayAttached).
void AttachDisplayBackEnd(DisplayBackEnd *backEnd);
DisplayBackEnd *AttachedDisplayBackEnd();

// The pixels a back end shows for a visible top-level window: its backing
// surface, with its tree painted first when it waited to be exposed (paint
// on demand), and, while the display's keyboard focus is on the window
// (`focused`), a copy of it with the caret drawn over it when the caret is
// lit (caret.h). Null for any other window.
std::shared_ptr<Surface> PresentedSurface(HWND topLevel, bool focused);

// For the back end: the text of the process's clipboard in UTF-8, nothing
// when it holds none.
std::optional<std::string> ClipboardTextAsUtf8();
