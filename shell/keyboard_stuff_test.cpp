// KEYBOARD's stuffing into the program's message queue: the keys named in
// braces and the characters around them, read back from the queue through
// the key codes.
#include "script/vm/keyboard_stuff.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "script/vm/key_codes.h"
#include "shell/message_que.h"

namespace {

std::vector<int32_t> QueuedKeyCodes(CMessageQue &queue) {
  std::vector<int32_t> codes;
  MSG msg;
  while (queue.PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    const uint32_t state = (queue.CurrentFlags() & 0x0F) << 8;
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
      codes.push_back(KeyValueToKeyCode(static_cast<uint32_t>(msg.wParam) | state));
    else if (msg.message == WM_CHAR)
      codes.push_back(static_cast<int32_t>(msg.wParam));
  }
  return codes;
}

TEST(KeyboardStuff, KeysNamedInBracesAreReadBackAsTheirKeyCodes) {
  CMessageQue queue(200);
  SetMessageQue(&queue);
  struct Case {
    const char *text;
    std::vector<int32_t> codes;
  } cases[] = {
      {"ab", {'a', 'b'}},
      {"x{F2}y", {'x', -1, 'y'}},
      {"{CTRL-S}{13}{-1}", {19, 13, -1}},
      {"{}{ x}{nokey}", {'{', '}', '{', ' ', 'x', '}', '{', 'n', 'o', 'k', 'e', 'y', '}'}},
      {"{seventeen letters}", {'{', 's', 'e', 'v', 'e', 'n', 't', 'e', 'e', 'n', ' ', 'l', 'e', 't', 't', 'e', 'r',
                               's', '}'}},
      {"A{open", {'A', '{', 'o', 'p', 'e', 'n'}},
  };
  for (const Case &c : cases) {
    KeyboardStuff(c.text, nullptr);
    EXPECT_EQ(QueuedKeyCodes(queue), c.codes) << c.text;
  }
  SetMessageQue(nullptr);
}

}  // namespace
