// The thread's key table as handlers read it and the message queue writes
// it, and the input source's table behind GetAsyncKeyState.
#include "platform/win32/user/keyboard_state.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/virtual_keys.h"

namespace {

// Drives both key tables through their public calls and checks that writing one leaves the other
// alone. The tables outlive a test, so the fixture saves and empties the thread's table first and
// restores it afterwards. The physical table is cleaned by releasing the keys named in the
// destructor; a test that presses another one has to add it there.
class KeyboardStateTest : public testing::Test {
 protected:
  // Each test starts from an empty table: keys other tests pressed leave
  // their toggle bits behind.
  KeyboardStateTest() {
    GetKeyboardState(saved_.data());
    std::array<BYTE, 256> empty{};
    SetKeyboardState(empty.data());
  }
  ~KeyboardStateTest() override {
    SetKeyboardState(saved_.data());
    // Releasing both Shift sides also brings the generic VK_SHIFT back up.
    for (BYTE vk : {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_ESCAPE}) RecordPhysicalKey(vk, false);
  }
  std::array<BYTE, 256> saved_{};
};

TEST_F(KeyboardStateTest, KeyStateReadsTheDownAndToggleBitsOfTheThreadTable) {
  std::array<BYTE, 256> state{};
  state[VK_SHIFT] = 0x80;
  state[VK_CAPITAL] = 0x01;
  state[VK_CONTROL] = 0x81;
  state[VK_MENU] = 0x7E;  // bits other than down and toggled are not reported
  ASSERT_TRUE(SetKeyboardState(state.data()));
  struct Case {
    int vk;
    // The byte read as a signed number: 0x80 is -128 and 0x81 is -127. The codes -1 and 256 lie
    // just outside the table.
    SHORT result;
  } cases[] = {{VK_SHIFT, -128}, {VK_CAPITAL, 1}, {VK_CONTROL, -127}, {VK_MENU, 0}, {'A', 0}, {-1, 0}, {256, 0}};
  for (const Case &c : cases) EXPECT_EQ(GetKeyState(c.vk), c.result) << c.vk;

  std::array<BYTE, 256> back{};
  ASSERT_TRUE(GetKeyboardState(back.data()));
  // The copy is exact: even 0x7E, which GetKeyState reports as 0, comes back whole.
  EXPECT_EQ(back, state);
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0) << "writing the thread's state presses no physical key";
}

TEST_F(KeyboardStateTest, PhysicalKeysMoveTheGenericKeyWhileEitherSideIsDown) {
  RecordPhysicalKey(VK_LSHIFT, true);
  EXPECT_EQ(GetAsyncKeyState(VK_LSHIFT), SHORT(0x8000));
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), SHORT(0x8000));
  RecordPhysicalKey(VK_RSHIFT, true);
  RecordPhysicalKey(VK_LSHIFT, false);
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), SHORT(0x8000)) << "the right Shift still holds it";
  RecordPhysicalKey(VK_RSHIFT, false);
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);

  RecordPhysicalKey(VK_ESCAPE, true);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), SHORT(0x8000));
  EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
  EXPECT_EQ(GetKeyState(VK_ESCAPE), 0) << "the thread's table changes only when it is written";
  EXPECT_EQ(GetAsyncKeyState(300), 0);
}

TEST_F(KeyboardStateTest, NullTablesFailWithNoAccess) {
  SetLastError(0);
  EXPECT_FALSE(GetKeyboardState(nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOACCESS));
  // Cleared again so that the error left by the first call cannot satisfy the second check.
  SetLastError(0);
  EXPECT_FALSE(SetKeyboardState(nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOACCESS));
}

}  // namespace
