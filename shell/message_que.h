// The program's own message queue in front of the window layer's. Every
// message the main loop handles passes through it. It holds key messages
// with the Shift, Ctrl, Alt and Caps Lock state of the moment they were
// queued, so that keys typed while a program runs (type-ahead) and keys the
// program puts in itself (KEYBOARD, function-key macros) reach their reader
// with that state; and it answers the break check, which looks at most
// every 300 ms for an Esc the user typed. One instance exists while the
// application runs.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win32/user/user_types.h"
#include "script/vm/application_queue.h"

// Entry flags: a key message (WM_KEYDOWN to WM_DEADCHAR), any other message
// (system keys carry both), a key held as type-ahead, a synthetic entry,
// and the key state: Caps Lock on, Alt, Ctrl, Shift down.
constexpr uint8_t kQueueKey = 0x80;
constexpr uint8_t kQueueOther = 0x40;
constexpr uint8_t kQueueTypeAhead = 0x20;
constexpr uint8_t kQueueSynthetic = 0x10;
constexpr uint8_t kQueueCapsLock = 0x08;
constexpr uint8_t kQueueAlt = 0x04;
constexpr uint8_t kQueueCtrl = 0x02;
constexpr uint8_t kQueueShift = 0x01;

// The main frame's message that ends the type-ahead hold.
constexpr UINT kClearTypeAheadHoldMessage = 4026;

class CMessageQue final : public IApplicationQueue {
 public:
  explicit CMessageQue(int capacity);
  CMessageQue(const CMessageQue &) = delete;
  CMessageQue &operator=(const CMessageQue &) = delete;

  // The queue's GetMessage, without window filter or range: the oldest entry
  // (in type-ahead mode the oldest that is no plain key), fetching from the
  // window layer when the queue is empty. 0 only for the quit message.
  BOOL GetMessage(MSG *msg);
  // The queue's PeekMessage: queued entries first, then the window layer's
  // messages (in type-ahead mode a plain key stays there).
  BOOL PeekMessage(MSG *msg, HWND window, UINT first, UINT last, UINT remove) override;
  // Dispatches with the key state recorded with the message applied, and
  // the real state put back afterwards. A character the translation made is
  // queued at the head with the same state.
  LRESULT DispatchMessage(const MSG *msg) override;
  // Puts a message in with the flags. A key entry beyond the type-ahead
  // limit (100 keys) is refused. A full queue drops its oldest keystroke or
  // mouse move, else its oldest entry other than a pipe request (4033) or
  // the quit message; with only those left it grows.
  void Enqueue(const MSG &msg, uint8_t flags, bool atHead);

  // Drops the queued key messages and mouse moves, and the window layer's,
  // keeping the rest in order.
  void ClearTypeAhead() override;
  // Moves the window layer's pending key messages into the queue as
  // type-ahead.
  void PullPendingKeys() override;
  // Whether an Esc key-down that the user typed (not a synthetic one) waits.
  bool HasUnreadEscape() const override;
  // Queues a 16-bit key code (low byte a virtual key, or a character when
  // 0x20 is set in the high byte; the high byte's low bits the key state)
  // as the down and up messages, or the character message, a keystroke
  // makes.
  void QueueKeystroke(uint16_t code) override;
  // Sends the keystroke of the code to the window at once, with its key
  // state written into the keyboard state while it is handled; no queue is
  // involved.
  static void SendKeystroke(uint16_t code, HWND window);
  void SendKeystrokeTo(uint16_t code, HWND window) override { SendKeystroke(code, window); }

  // Drops every entry addressed to the window (it is going).
  void RemoveWindowMessages(HWND window) override;
  // Hands the oldest entry to a window that runs its own loop (a menu or a
  // dialog): an entry without a target goes to `window`. A keystroke the
  // program queued or the user typed ahead is posted with its key state
  // written in; the real state follows it to the main frame in message
  // 4028, which puts it back.
  void PostQueuedMessageTo(HWND window);
  // Sends the key releases at the head of the queue at once (one without a
  // target to the focus window, with its key state); with none there and
  // `wait`, waits up to 400 ms for a WM_KEYUP and dispatches it.
  void DispatchHeadKeyUps(bool wait);
  // Dispatches up to `count` messages (all that wait when negative): queued
  // entries other than keys first, then the window layer's; a key from the
  // window layer is kept as type-ahead and ends the run.
  void DispatchPendingMessages(int count);

  int Count() const { return m_count; }
  int KeyCount() const override { return m_keyCount; }
  // The flags of the message most recently taken.
  uint8_t CurrentFlags() const { return m_currentFlags; }
  void ClearHold() { m_hold = 0; }

 private:
  struct Entry {
    MSG msg{};
    uint8_t flags = 0;
    uint8_t extra = 0;
  };

  // While the hold flag is set, or while the keyboard focus is in a
  // run-time form window that is no tool window and not ready for keys
  // (opening, closing, minimised): the keys wait until it is.
  bool TypeAheadMode() const;
  // Makes room in a full queue; false when nothing may go.
  bool DropForRoom();
  void Grow();
  bool Find(MSG *msg, HWND window, UINT first, UINT last, uint8_t mask, bool remove);
  void TakeAt(int index);
  void EnqueueFromWindows(const MSG &msg, bool typeAhead);
  void ApplyKeyFlags(uint8_t flags);
  void RestoreKeyState();

  int m_head = 0;
  int m_tail = 0;
  int m_count = 0;
  int m_keyCount = 0;
  int m_capacity;
  uint32_t m_hold = 0;
  std::unique_ptr<Entry[]> m_entries;
  uint8_t m_currentFlags = 0;
  uint8_t m_currentExtra = 0;
  // The key state applied for a dispatch: the real bytes of Shift, Ctrl,
  // Alt and Caps Lock, and the bytes written over them.
  bool m_applied = false;
  BYTE m_savedKeys[4] = {};
  BYTE m_appliedKeys[4] = {};
};

// Shift, Ctrl and Alt as the input source reports them.
void FlushKeyboardState();

// The application's queue, null while none exists. Setting it names it to
// the interpreter as well.
CMessageQue *GetMessageQue();
void SetMessageQue(CMessageQue *queue);

// A key value (script/vm/key_codes.h) into the program's queue (nothing while
// there is none, before start-up made it).
void QueueKey(uint32_t keyValue);
// Each character of the text as its keystroke through the key table: into
// the program's queue, or sent at once to the window.
void TypeKeys(const char *text, int length);
void SendKeys(const char *text, int length, HWND window);
// Types the text of a function key: `number` is the key's number minus one,
// the slot n + 10 with Ctrl or n + 20 with Shift among `flags`; ";" types
// Enter.
void PlayFunctionKeyMacro(int number, uint8_t flags);
