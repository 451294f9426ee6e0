// The scan of a keyboard-stuffing text.
#include "script/vm/keyboard_stuff.h"

#include <cctype>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/win32/user/keyboard_state.h"
#include "script/vm/application_queue.h"
#include "script/vm/key_codes.h"
#include "script/vm/key_names.h"
#include "foundation/missing_service.h"

namespace {

// The longest name the parser knows, SHIFT-RIGHTARROW, has exactly 16 characters.
constexpr size_t kMaxKeyName = 16;

// The key value a brace's content names, or 0.
uint32_t KeyOfName(const std::string &content) {
  if (content.empty() || content.size() > kMaxKeyName) return 0;
  const size_t digits = content[0] == '-' ? 1 : 0;
  // A lone "-" is not a number. A number is a key code, so {5} presses the up arrow and not the
  // digit 5.
  if (content.size() > digits &&
      content.find_first_not_of("0123456789", digits) == std::string::npos)
    return KeyValueFromCode(std::atoi(content.c_str()));
  if (!std::isalpha(static_cast<unsigned char>(content[0])) || content.find(' ') != std::string::npos) return 0;
  return ParseKeyName(content.c_str(), true, true);
}

void Press(uint32_t key, HWND window) {
  IApplicationQueue *queue = ApplicationQueue();
  // The cast drops the alternate key in the high word; only the primary key is pressed.
  const auto code = static_cast<uint16_t>(key);
  if (window) {
    if (!queue) FailMissingService(kErrorServiceMissing);
    queue->SendKeystrokeTo(code, window);
  } else if (queue) {
    queue->QueueKeystroke(code);
  }
}

void Type(const std::string &text, HWND window) {
  // Without the unsigned cast a character such as 0xE9 would become -23, and negative codes stand
  // for other keys.
  for (char c : text) Press(KeyValueFromCode(static_cast<unsigned char>(c)), window);
}

// Puts the keyboard state back when an error leaves the stuffing.
class KeyStateGuard {
 public:
  explicit KeyStateGuard(bool active) : m_active(active) {
    if (m_active) GetKeyboardState(m_state);
  }
  ~KeyStateGuard() {
    // The state is restored only if an exception began after the guard was made; a normal return
    // leaves the keyboard state as the keystrokes left it.
    if (m_active && std::uncaught_exceptions() > m_exceptions) SetKeyboardState(m_state);
  }
  KeyStateGuard(const KeyStateGuard &) = delete;
  KeyStateGuard &operator=(const KeyStateGuard &) = delete;

 private:
  bool m_active;
  int m_exceptions = std::uncaught_exceptions();
  BYTE m_state[256] = {};
};

}  // namespace

void KeyboardStuff(const char *text, HWND window) {
  KeyStateGuard guard(window != nullptr);
  const std::string all = text ? text : "";
  size_t at = 0;
  while (at < all.size()) {
    const size_t open = all.find('{', at);
    if (open == std::string::npos) {
      Type(all.substr(at), window);
      return;
    }
    Type(all.substr(at, open - at), window);
    const size_t close = all.find('}', open + 1);
    // An opening brace that is never closed is typed as plain text, with all that follows it.
    if (close == std::string::npos) {
      Type(all.substr(open), window);
      return;
    }
    const uint32_t key = KeyOfName(all.substr(open + 1, close - open - 1));
    // Only the low word is tested, because an unknown key code gives 0xFFFF0000, which is not 0.
    // Such a group is typed with its braces.
    if (key & 0xFFFF)
      Press(key, window);
    else
      Type(all.substr(open, close - open + 1), window);
    at = close + 1;
  }
}
