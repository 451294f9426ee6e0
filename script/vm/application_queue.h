// What the interpreter asks of the program's message queue, which the
// application shell makes when it starts: the break check's look at the
// keys the user typed and the type-ahead it drops, the messages a RUN
// command serves while it waits, the keystrokes KEYBOARD stuffs, and the
// messages of a window that goes.
#pragma once

#include <cstdint>

#include "platform/win32/user/user_types.h"

class IApplicationQueue {
 public:
  // The queue's PeekMessage: queued entries first, then the window layer's
  // messages.
  virtual BOOL PeekMessage(MSG *msg, HWND window, UINT first, UINT last, UINT remove) = 0;
  // Dispatches with the key state recorded with the message applied.
  virtual LRESULT DispatchMessage(const MSG *msg) = 0;
  // Drops the queued key messages and mouse moves, and the window layer's.
  virtual void ClearTypeAhead() = 0;
  // Moves the window layer's pending key messages into the queue as
  // type-ahead.
  virtual void PullPendingKeys() = 0;
  // Whether an Esc key-down that the user typed (not a synthetic one) waits.
  virtual bool HasUnreadEscape() const = 0;
  virtual int KeyCount() const = 0;
  // Queues a 16-bit key code (a virtual key, or a character when 0x20 is set
  // in the high byte; the high byte's low bits the key state) as the
  // messages a keystroke makes.
  virtual void QueueKeystroke(uint16_t code) = 0;
  // Sends the keystroke of the code to the window at once.
  virtual void SendKeystrokeTo(uint16_t code, HWND window) = 0;
  // Drops every queued message addressed to the window (it is going).
  virtual void RemoveWindowMessages(HWND window) = 0;

 protected:
  ~IApplicationQueue() = default;
};

// The program's queue, null while the shell has made none: then no key the
// user typed can wait, the break check finds nothing, keys stuffed for the
// queue go nowhere, and a keystroke for a window fails with error 16.
IApplicationQueue *ApplicationQueue();
// The shell names its queue when it makes it, and null when it goes.
void SetApplicationQueue(IApplicationQueue *queue);
