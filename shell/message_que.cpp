// The program's message queue: a ring of entries, each a message with the
// flags that classify it and the key state it was queued with.
#include "shell/message_que.h"

#include "foundation/interface_ids.h"
#include "objects/wrapper_parts.h"
#include "platform/mfc/win_app.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_layout.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/function_keys.h"
#include "script/vm/key_codes.h"
#include "shell/frame_window.h"

namespace {

// Not owned: SetMessageQue only stores the pointer, so whoever made the queue must set null here
// before destroying it.
CMessageQue *theQueue = nullptr;

// A key release is waited for this many steps of this many milliseconds.
constexpr int kKeyUpWaitSteps = 40;
constexpr DWORD kKeyUpWaitStep = 10;
// More key entries than this are refused.
constexpr int kTypeAheadLimit = 100;
// The keys whose state an entry records, in the order of its flag bits'
// bytes: Shift, Ctrl, Alt, Caps Lock.
constexpr int kStateKeys[4] = {VK_SHIFT, VK_CONTROL, VK_MENU, VK_CAPITAL};

bool IsPlainKeyMessage(UINT message) { return message >= WM_KEYDOWN && message <= WM_DEADCHAR; }
bool IsSystemKeyMessage(UINT message) { return message >= WM_SYSKEYDOWN && message <= WM_KEYLAST; }

// The state bits are read now, so this has to run when the message is taken, not when it is
// dispatched. System keys carry both kind bits and therefore pass the kQueueOther mask that
// type-ahead mode uses. Shift+A held as type-ahead gives 0x80 | 0x20 | 0x01 = 0xA1, plus 0x08 if
// Caps Lock is on.
uint8_t Classify(const MSG &msg, bool typeAhead) {
  uint8_t flags = kQueueOther;
  if (IsPlainKeyMessage(msg.message))
    flags = typeAhead ? kQueueKey | kQueueTypeAhead : kQueueKey;
  else if (IsSystemKeyMessage(msg.message))
    flags = kQueueKey | kQueueOther;
  if (GetKeyState(VK_CAPITAL) & 1) flags |= kQueueCapsLock;
  if (GetKeyState(VK_CONTROL) < 0) flags |= kQueueCtrl;
  if (GetKeyState(VK_SHIFT) < 0) flags |= kQueueShift;
  if (GetKeyState(VK_MENU) < 0) flags |= kQueueAlt;
  return flags;
}

// The four state bytes as the flags set them: Caps Lock toggled 0 or 1, the
// down bit of Shift, Ctrl and Alt.
void WriteKeyFlags(BYTE *state, uint8_t flags) {
  // Replaces only the down bit 0x80 and keeps the low toggle bit of the byte.
  auto down = [](BYTE byte, bool on) { return static_cast<BYTE>((byte & 0x7F) | (on ? 0x80 : 0)); };
  state[VK_SHIFT] = down(state[VK_SHIFT], flags & kQueueShift);
  state[VK_CONTROL] = down(state[VK_CONTROL], flags & kQueueCtrl);
  state[VK_MENU] = down(state[VK_MENU], flags & kQueueAlt);
  state[VK_CAPITAL] = (flags & kQueueCapsLock) ? 1 : 0;
}

// The null window is filled in later: by Find from the window asked for or the focus, or by
// PostQueuedMessageTo.
MSG KeyMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return MSG{nullptr, message, wParam, lParam, GetTickCount(), POINT{0, 0}};
}

}  // namespace

// Caps Lock and the remaining keys keep their bytes. ClearTypeAhead calls this after it has
// dropped key entries.
void FlushKeyboardState() {
  BYTE state[256];
  GetKeyboardState(state);
  for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
    const SHORT async = GetAsyncKeyState(key);
    state[key] = static_cast<BYTE>(((async & 0x8000) ? 0x80 : 0) | (async & 1));
  }
  SetKeyboardState(state);
}

// The capacity must be at least 1: slots are computed modulo it, and Grow doubles it.
CMessageQue::CMessageQue(int capacity) : m_capacity(capacity), m_entries(new Entry[capacity]) {}

// The limit is tested before the entry is counted, and with ">": the key that finds 100 queued
// still enters, the one that finds 101 is dropped silently. System keys count too, since they
// carry kQueueKey.
void CMessageQue::Enqueue(const MSG &msg, uint8_t flags, bool atHead) {
  // The limit has no sound to go with it: the program runs without one.
  if ((flags & kQueueKey) && m_keyCount > kTypeAheadLimit) return;
  // Room has to be made before a slot is chosen, because TakeAt moves the tail and Grow renumbers
  // both ends.
  if (m_count == m_capacity && !DropForRoom()) Grow();
  ++m_count;
  int index;
  if (atHead) {
    // Adding the capacity first keeps the remainder from going negative: with 8 slots, head 0
    // steps back to (0 + 7) % 8 = 7.
    m_head = (m_head + m_capacity - 1) % m_capacity;
    index = m_head;
  } else {
    index = m_tail;
    m_tail = (m_tail + 1) % m_capacity;
  }
  m_entries[index] = Entry{msg, flags, 0};
  if (flags & kQueueKey) ++m_keyCount;
}

bool CMessageQue::DropForRoom() {
  // Keystrokes and mouse moves go first, the oldest of them; then the
  // oldest other entry. A pipe request's message must never go (its worker
  // would wait for ever), nor the quit message.
  auto oldestWhere = [this](auto &&test) {
    // Offsets count from the head, so the first match is the oldest entry, and the result is what
    // TakeAt expects.
    for (int i = 0; i < m_count; ++i)
      if (test(m_entries[(m_head + i) % m_capacity])) return i;
    return -1;
  };
  int victim = oldestWhere([](const Entry &e) { return (e.flags & kQueueKey) || e.msg.message == WM_MOUSEMOVE; });
  if (victim < 0)
    victim = oldestWhere([](const Entry &e) {
      return e.msg.message != kServePipeRequestMessage && e.msg.message != WM_QUIT;
    });
  if (victim < 0) return false;
  TakeAt(victim);
  return true;
}

// Copies in queue order, so the new ring starts at slot 0. With 8 slots and head 7, slots 7, 0,
// ... 6 land in 0 to 7, and the tail becomes 8 of 16. The old capacity is needed for the copy and
// may change only after it.
void CMessageQue::Grow() {
  const int capacity = m_capacity * 2;
  std::unique_ptr<Entry[]> entries(new Entry[capacity]);
  for (int i = 0; i < m_count; ++i) entries[i] = m_entries[(m_head + i) % m_capacity];
  m_entries = std::move(entries);
  m_capacity = capacity;
  m_head = 0;
  m_tail = m_count;
}

void CMessageQue::EnqueueFromWindows(const MSG &msg, bool typeAhead) { Enqueue(msg, Classify(msg, typeAhead), false); }

// Closes the gap by moving each later entry one place towards the head; the head stays and the
// tail steps back. The offset must be below m_count. Callers that remove in a loop must look at
// the same offset again, and a reference to an entry is stale after the call. The key count is
// adjusted first, while the slot still holds the entry being taken.
void CMessageQue::TakeAt(int offset) {
  if (m_entries[(m_head + offset) % m_capacity].flags & kQueueKey) --m_keyCount;
  for (int i = offset; i < m_count - 1; ++i)
    m_entries[(m_head + i) % m_capacity] = m_entries[(m_head + i + 1) % m_capacity];
  m_tail = (m_tail + m_capacity - 1) % m_capacity;
  --m_count;
}

// Scans from the oldest entry for one that passes the range, the mask and the window. A `first` of
// 0 switches the range off. A hit also sets the current flags, even when the entry stays, since
// DispatchMessage takes the key state from them; a miss leaves `msg` and the flags untouched.
bool CMessageQue::Find(MSG *msg, HWND window, UINT first, UINT last, uint8_t mask, bool remove) {
  for (int i = 0; i < m_count; ++i) {
    const Entry &entry = m_entries[(m_head + i) % m_capacity];
    if (first && (entry.msg.message < first || entry.msg.message > last)) continue;
    if (!(entry.flags & mask)) continue;
    // Type-ahead and synthetic entries match whatever window is asked for, because their target is
    // decided only when they are read.
    const bool floating = entry.flags & (kQueueTypeAhead | kQueueSynthetic);
    if (window && !floating && entry.msg.hwnd != window) continue;
    *msg = entry.msg;
    // An entry with no fixed target goes to the window asked for, else to
    // the window the user is typing into.
    if (floating) msg->hwnd = window ? window : GetFocus();
    // Copied before TakeAt, which overwrites the slot that `entry` refers to.
    m_currentFlags = entry.flags;
    m_currentExtra = entry.extra;
    if (remove) TakeAt(i);
    return true;
  }
  return false;
}

// Walks from the focus window up through its parents; the first one that answers to IID_CDefWind
// decides. With no focus, or no such window on the way up, keys are not held.
bool CMessageQue::TypeAheadMode() const {
  if (m_hold) return true;
  for (HWND window = GetFocus(); window; window = GetParent(window)) {
    CWnd *object = CWnd::FromHandlePermanent(window);
    if (!object || !object->GetInterface(IID_CDefWind)) continue;
    if (object->GetInterface(IID_ITool)) return false;  // image viewers and report designers take keys at once
    // A form that is ready (open, its load events run, not minimised) takes
    // its keys from the main loop or its modal read; until then they wait.
    auto *form = static_cast<IGetFormObj *>(object->GetInterface(IID_IGetFormObj));
    // A window without the form interface counts as not ready, as does state 0.
    return !form || form->GetFormState() == 0;
  }
  return false;
}

// The mode is settled once, before a wait that can block. A message from the window layer is first
// queued and then looked up, so that it gets its flags and passes the same mask as entries already
// waiting.
BOOL CMessageQue::GetMessage(MSG *msg) {
  const bool typeAhead = TypeAheadMode();
  if (m_count == 0) {
    MSG taken{};
    if (::GetMessageA(&taken, nullptr, 0, 0) <= 0) {
      *msg = taken;  // the quit message, with its exit code
      return FALSE;
    }
    EnqueueFromWindows(taken, typeAhead);
  }
  if (m_count == 0) return FALSE;
  // In type-ahead mode the mask leaves out plain keys; otherwise 0xFF accepts both kinds.
  if (Find(msg, nullptr, 0, 0, typeAhead ? kQueueOther : 0xFF, true)) return TRUE;
  *msg = MSG{};
  m_currentFlags = 0;
  m_currentExtra = 0;
  // Only keys are queued: wait for something else. The quit is never
  // queued; it ends the loop now, or the program would never end.
  MSG taken{};
  if (::GetMessageA(&taken, nullptr, 0, 0) <= 0) {
    *msg = taken;
    return FALSE;
  }
  // The fetched message is only queued: this call returns TRUE with the blank message set above,
  // and a later call finds the entry.
  EnqueueFromWindows(taken, typeAhead);
  return TRUE;
}

BOOL CMessageQue::PeekMessage(MSG *msg, HWND window, UINT first, UINT last, UINT remove) {
  const bool removing = remove & PM_REMOVE;
  if (m_count > 0 && Find(msg, window, first, last, TypeAheadMode() ? kQueueOther : kQueueKey | kQueueOther, removing))
    return TRUE;
  if (TypeAheadMode()) {
    // Looks without removing first, since a plain key has to remain in the window layer; only
    // another kind of message is then taken out.
    if (!::PeekMessageA(msg, window, first, last, PM_NOREMOVE)) return FALSE;
    if (IsPlainKeyMessage(msg->message)) return FALSE;  // it waits for the program's readers
    if (removing) ::PeekMessageA(msg, window, first, last, PM_REMOVE);
  } else if (!::PeekMessageA(msg, window, first, last, removing ? PM_REMOVE : PM_NOREMOVE)) {
    return FALSE;
  }
  // This message never entered the ring, so its flags are worked out here for the DispatchMessage
  // that may follow.
  m_currentFlags = Classify(*msg, false);
  m_currentExtra = 0;
  return TRUE;
}

// Keeps both the real bytes and the bytes written over them; RestoreKeyState needs the two to tell
// a handler's own change from the applied state. There is room for one such pair only.
void CMessageQue::ApplyKeyFlags(uint8_t flags) {
  BYTE state[256];
  GetKeyboardState(state);
  for (int i = 0; i < 4; ++i) m_savedKeys[i] = state[kStateKeys[i]];
  WriteKeyFlags(state, flags);
  for (int i = 0; i < 4; ++i) m_appliedKeys[i] = state[kStateKeys[i]];
  SetKeyboardState(state);
  m_applied = true;
}

void CMessageQue::RestoreKeyState() {
  m_applied = false;
  BYTE state[256];
  GetKeyboardState(state);
  // A key the handler changed itself stays as it left it.
  for (int i = 0; i < 4; ++i)
    if (state[kStateKeys[i]] == m_appliedKeys[i]) state[kStateKeys[i]] = m_savedKeys[i];
  SetKeyboardState(state);
}

LRESULT CMessageQue::DispatchMessage(const MSG *msg) {
  // A handler that runs its own loop gets here while the outer message's state is still applied.
  // The real state goes back first, or the applied bytes would be saved as the real ones.
  if (m_applied) RestoreKeyState();
  // A local copy, because handlers may take further messages and change m_currentFlags.
  const uint8_t flags = m_currentFlags;
  ApplyKeyFlags(flags);
  // Puts the real state back on the early return below and when a handler throws.
  struct Restore {
    CMessageQue &queue;
    ~Restore() {
      if (queue.m_applied) queue.RestoreKeyState();
    }
  } restore{*this};
  CWinApp *app = AfxGetApp();
  if (app && app->PreTranslateMessage(const_cast<MSG *>(msg))) return 0;
  if (TranslateMessage(msg) && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) {
    MSG character;
    // The range from WM_CHAR to WM_SYSCHAR also holds dead characters and system key messages, so
    // the find is checked before it is removed.
    if (::PeekMessageA(&character, msg->hwnd, WM_CHAR, WM_SYSCHAR, PM_NOREMOVE) &&
        (character.message == WM_CHAR || character.message == WM_SYSCHAR)) {
      ::PeekMessageA(&character, msg->hwnd, character.message, character.message, PM_REMOVE);
      // At the head, so the character is read before anything queued behind its key, and with the
      // same flags.
      Enqueue(character, flags, true);
    }
  }
  const LRESULT result = ::DispatchMessageA(msg);
  RestoreKeyState();
  if (msg->message == WM_SYSKEYUP && (flags & kQueueSynthetic)) {
    // After a synthetic system key release, keys are held until the message posted here has gone
    // through the window layer to the frame.
    m_hold = 1;
    PostMessageA(GetFrameWindow(), kClearTypeAheadHoldMessage, 0, 0);
  }
  return result;
}

void CMessageQue::ClearTypeAhead() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_DEADCHAR, PM_REMOVE)) {
  }
  while (::PeekMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
  }
  // Taken before the loop, since TakeAt counts the keys down to zero.
  const int keys = m_keyCount;
  // The offset advances only past entries that stay: after TakeAt the next entry sits at the same
  // offset.
  for (int i = 0; i < m_count;) {
    const Entry &entry = m_entries[(m_head + i) % m_capacity];
    if ((entry.flags & kQueueKey) || entry.msg.message == WM_MOUSEMOVE)
      TakeAt(i);
    else
      ++i;
  }
  if (keys) FlushKeyboardState();
  m_keyCount = 0;
}

// The range reaches WM_KEYLAST, so system keys come along, but Classify gives the type-ahead bit
// to plain keys only.
void CMessageQue::PullPendingKeys() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYLAST, PM_REMOVE)) EnqueueFromWindows(msg, true);
}

// Looks in the ring alone; an Esc still in the window layer shows up only after PullPendingKeys.
bool CMessageQue::HasUnreadEscape() const {
  for (int i = 0; i < m_count; ++i) {
    const Entry &entry = m_entries[(m_head + i) % m_capacity];
    if (entry.msg.message == WM_KEYDOWN && entry.msg.wParam == VK_ESCAPE && !(entry.flags & kQueueSynthetic))
      return true;
  }
  return false;
}

// The high byte becomes the flags, with the key and synthetic bits added: 0x0341 queues a
// WM_KEYDOWN of 'A' with 0x03 | 0x90 = 0x93, then a WM_KEYUP with 0x90, as releases carry no key
// state. Unlike keys from Classify, system keys get no kQueueOther here.
void CMessageQue::QueueKeystroke(uint16_t code) {
  const uint8_t flags = static_cast<uint8_t>((code >> 8) | kQueueKey | kQueueSynthetic);
  const uint8_t upFlags = kQueueKey | kQueueSynthetic;
  const WPARAM key = code & 0xFF;
  if (code & 0x2000) {
    Enqueue(KeyMessage((flags & kQueueAlt) ? WM_SYSCHAR : WM_CHAR, key, 1), flags, false);
  } else if (flags & kQueueAlt) {
    // The low word of lParam is the repeat count 1; bit 29 says Alt is down and bit 31 marks a
    // release.
    Enqueue(KeyMessage(WM_SYSKEYDOWN, key, 0x20000001), flags, false);
    Enqueue(KeyMessage(WM_SYSKEYUP, key, static_cast<LPARAM>(0xA0000001u)), upFlags, false);
  } else if (key == VK_F10) {
    Enqueue(KeyMessage(WM_SYSKEYDOWN, key, 1), flags, false);
    Enqueue(KeyMessage(WM_SYSKEYUP, key, static_cast<LPARAM>(0x80000001u)), upFlags, false);
  } else {
    Enqueue(KeyMessage(WM_KEYDOWN, key, 1), flags, false);
    Enqueue(KeyMessage(WM_KEYUP, key, static_cast<LPARAM>(0x80000001u)), upFlags, false);
  }
}

void CMessageQue::SendKeystroke(uint16_t code, HWND window) {
  const uint8_t flags = static_cast<uint8_t>(code >> 8);
  const WPARAM key = code & 0xFF;
  BYTE state[256];
  GetKeyboardState(state);
  BYTE saved[4];
  for (int i = 0; i < 4; ++i) saved[i] = state[kStateKeys[i]];
  WriteKeyFlags(state, flags);
  SetKeyboardState(state);
  // Runs even when the window's handler throws. The state is read afresh, so only the four bytes
  // go back and changes to other keys survive.
  struct PutBack {
    const BYTE *saved;
    ~PutBack() {
      BYTE now[256];
      GetKeyboardState(now);
      for (int i = 0; i < 4; ++i) now[kStateKeys[i]] = saved[i];
      SetKeyboardState(now);
    }
  } putBack{saved};
  // The character the layout gives for the key under the state written.
  auto send = [&](UINT message, LPARAM lParam) { SendMessageA(window, message, key, lParam); };
  // Sent messages pass no TranslateMessage, so the character is made here and sent between down
  // and up. Keys that give none, or a dead key, send nothing.
  auto sendCharacter = [&](UINT message) {
    WORD character = 0;
    if (ToAscii(static_cast<UINT>(key), 0, state, &character, 0) == 1)
      SendMessageA(window, message, character & 0xFF, 1);
  };
  if ((code & 0x3000) == 0x3000) {
    send((flags & kQueueAlt) ? WM_SYSCHAR : WM_CHAR, 1);
  } else if (flags & kQueueAlt) {
    send(WM_SYSKEYDOWN, 0x20000001);
    sendCharacter(WM_SYSCHAR);
    send(WM_SYSKEYUP, static_cast<LPARAM>(0xA0000001u));
  } else if (key == VK_F10) {
    send(WM_SYSKEYDOWN, 1);
    send(WM_SYSKEYUP, static_cast<LPARAM>(0x80000001u));
  } else {
    send(WM_KEYDOWN, 1);
    sendCharacter(WM_CHAR);
    send(WM_KEYUP, static_cast<LPARAM>(0x80000001u));
  }
}

void CMessageQue::RemoveWindowMessages(HWND window) {
  for (int i = 0; i < m_count;) {
    if (m_entries[(m_head + i) % m_capacity].msg.hwnd == window)
      TakeAt(i);
    else
      ++i;
  }
}

void CMessageQue::PostQueuedMessageTo(HWND window) {
  if (m_count == 0) return;
  Entry entry = m_entries[m_head];
  TakeAt(0);
  if (!entry.msg.hwnd) entry.msg.hwnd = window;
  // A real message is posted as it is; only held or synthetic entries need their key state written
  // in.
  if (!(entry.flags & (kQueueSynthetic | kQueueTypeAhead))) {
    PostMessageA(entry.msg.hwnd, entry.msg.message, entry.msg.wParam, entry.msg.lParam);
    return;
  }
  BYTE state[256];
  GetKeyboardState(state);
  // Packs one byte per key, Shift lowest and Caps Lock highest: Shift down and Caps Lock on give
  // 0x01000080.
  uint32_t real = 0;
  for (int i = 0; i < 4; ++i) real |= static_cast<uint32_t>(state[kStateKeys[i]]) << (8 * i);
  WriteKeyFlags(state, entry.flags);
  SetKeyboardState(state);
  PostMessageA(entry.msg.hwnd, entry.msg.message, entry.msg.wParam, entry.msg.lParam);
  // Posted after the key, so that the key is taken while its state is still in place.
  PostMessageA(GetFrameWindow(), kRestoreKeyStateMessage, 0, static_cast<LPARAM>(real));
}

void CMessageQue::DispatchHeadKeyUps(bool wait) {
  bool sent = false;
  while (m_count > 0) {
    // A copy, because TakeAt reuses the slot and the handler may change the queue.
    const Entry entry = m_entries[m_head];
    if (entry.msg.message != WM_KEYUP && entry.msg.message != WM_SYSKEYUP) break;
    TakeAt(0);
    sent = true;
    if (entry.msg.hwnd) {
      SendMessageA(entry.msg.hwnd, entry.msg.message, entry.msg.wParam, entry.msg.lParam);
      continue;
    }
    ApplyKeyFlags(entry.flags);
    SendMessageA(GetFocus(), entry.msg.message, entry.msg.wParam, entry.msg.lParam);
    RestoreKeyState();
  }
  if (sent || !wait) return;
  // Looks 41 times with 40 sleeps of 10 ms between. PeekMessage searches the ring and the window
  // layer and sets the flags DispatchMessage uses.
  for (int step = 0;; ++step) {
    MSG msg;
    if (PeekMessage(&msg, nullptr, WM_KEYUP, WM_KEYUP, PM_REMOVE)) {
      DispatchMessage(&msg);
      return;
    }
    if (step == kKeyUpWaitSteps) return;
    Sleep(kKeyUpWaitStep);
  }
}

void CMessageQue::DispatchPendingMessages(int count) {
  for (int n = 0; count < 0 || n < count; ++n) {
    MSG msg;
    int index = 0;
    while (index < m_count && (m_entries[(m_head + index) % m_capacity].flags & kQueueKey)) ++index;
    if (index < m_count) {
      const Entry &entry = m_entries[(m_head + index) % m_capacity];
      msg = entry.msg;
      // Set by hand since Find is not used here, and before TakeAt overwrites the slot.
      m_currentFlags = entry.flags;
      m_currentExtra = entry.extra;
      TakeAt(index);
    } else if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));  // the main loop's to take
        return;
      }
      if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
        EnqueueFromWindows(msg, true);
        return;
      }
      m_currentFlags = Classify(msg, false);
      m_currentExtra = 0;
    } else {
      return;
    }
    DispatchMessage(&msg);
  }
}

CMessageQue *GetMessageQue() { return theQueue; }

// The interpreter's pointer is changed together with this one, so both name the same queue or
// none.
void SetMessageQue(CMessageQue *queue) {
  theQueue = queue;
  SetApplicationQueue(queue);
}

void QueueKey(uint32_t keyValue) {
  if (theQueue) theQueue->QueueKeystroke(static_cast<uint16_t>(keyValue));
}

// The cast to unsigned char keeps characters from 0x80 up from becoming negative codes.
void TypeKeys(const char *text, int length) {
  for (int i = 0; i < length; ++i) QueueKey(KeyValueFromCode(static_cast<unsigned char>(text[i])));
}

void SendKeys(const char *text, int length, HWND window) {
  for (int i = 0; i < length; ++i)
    CMessageQue::SendKeystroke(static_cast<uint16_t>(KeyValueFromCode(static_cast<unsigned char>(text[i]))), window);
}

void PlayFunctionKeyMacro(int number, uint8_t flags) {
  // Ctrl wins when both are set. Number 2 with Shift reads slot 22, with Ctrl slot 12, with
  // neither slot 2.
  const int slot = number + ((flags & kQueueCtrl) ? 10 : (flags & kQueueShift) ? 20 : 0);
  const std::string text = FunctionKeyText(slot);
  for (char c : text) QueueKey(c == ';' ? VK_RETURN : KeyValueFromCode(static_cast<unsigned char>(c)));
}
