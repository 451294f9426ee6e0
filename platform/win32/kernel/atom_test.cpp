/*
 * Tests the global atom calls through their public functions: string atoms with their case folding
 * and reference counts, integer atoms with their limits, and the view from a second process. The
 * steps of the first test build on each other, since each add and delete changes the count the
 * next check relies on.
 */
#include "platform/win32/kernel/atom.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"

namespace {

class AtomTest : public ::testing::Test, public RunDirFixture {};

// Builds the text from the returned length. A size above 256 would let the call write past the
// buffer.
std::string NameOf(ATOM atom, int size = 256) {
  char buffer[256] = "?";
  UINT length = GlobalGetAtomNameA(atom, buffer, size);
  return std::string(buffer, length);
}

TEST_F(AtomTest, NamesAreFoundWithoutCaseAndCountedByAddsAndDeletes) {
  ATOM atom = GlobalAddAtomA("\\\\.\\pipe\\VELMO");
  ASSERT_GE(atom, MAXINTATOM);
  EXPECT_EQ(GlobalAddAtomA("\\\\.\\PIPE\\velmo"), atom);
  EXPECT_EQ(GlobalFindAtomA("\\\\.\\Pipe\\Velmo"), atom);
  EXPECT_EQ(NameOf(atom), "\\\\.\\pipe\\VELMO");  // as first added
  // Five bytes hold four characters and the terminator.
  EXPECT_EQ(NameOf(atom, 5), "\\\\.\\");
  EXPECT_NE(GlobalAddAtomA("other"), atom);
  EXPECT_EQ(GlobalDeleteAtom(atom), 0);
  EXPECT_EQ(GlobalFindAtomA("\\\\.\\pipe\\velmo"), atom);  // one add is left
  EXPECT_EQ(GlobalDeleteAtom(atom), 0);
  EXPECT_EQ(GlobalFindAtomA("\\\\.\\pipe\\velmo"), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The count is already zero, so the call fails and hands the atom back.
  EXPECT_EQ(GlobalDeleteAtom(atom), atom);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A freed number is given to the next new name.
  EXPECT_EQ(GlobalAddAtomA("reused"), atom);
}

TEST_F(AtomTest, IntegerAtomsStandForTheirNumber) {
  EXPECT_EQ(GlobalAddAtomA(MAKEINTATOM(42)), 42);
  EXPECT_EQ(GlobalAddAtomA("#1234"), 1234);
  EXPECT_EQ(NameOf(1234), "#1234");
  EXPECT_EQ(GlobalDeleteAtom(42), 0);
  // The string "#49152" is 0xC000 in decimal, the first number past the integer atoms.
  for (LPCSTR bad : {MAKEINTATOM(0), MAKEINTATOM(0xC000), "", "#49152"}) {
    EXPECT_EQ(GlobalAddAtomA(bad), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(GlobalAddAtomA(std::string(256, 'a').c_str()), 0);
  EXPECT_NE(GlobalAddAtomA(std::string(255, 'a').c_str()), 0);
}

TEST_F(AtomTest, TheTableIsSharedWithOtherProcesses) {
  ATOM atom = GlobalAddAtomA("shared atom");
  ASSERT_NE(atom, 0);
  EXPECT_EQ(RunHelper({"kernel_test_peer", "find-atom", "SHARED ATOM", std::to_string(atom)}), 0u);
  EXPECT_EQ(RunHelper({"kernel_test_peer", "find-atom", "missing", std::to_string(atom)}), 1u);
}

}  // namespace
