/*
 * Checks the handle table with a small object whose destructor bumps a counter, which shows when
 * the last reference goes. One test follows handle values through slot reuse, the other how
 * closing depends on the kind and on references still held. The counter is a local of each test,
 * so every object must be gone before the test returns.
 */
#include "platform/win32/kernel/handle_table.h"

#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/wait.h"

namespace {

class Probe : public KernelObject {
 public:
  explicit Probe(int *destroyed, KernelObjectKind kind = KernelObjectKind::File)
      : KernelObject(kind), destroyed_(destroyed) {}
  ~Probe() override { ++*destroyed_; }

 private:
  int *destroyed_;
};

TEST(HandleTable, HandlesAreSmallUniqueAndNeverReusedAtOnce) {
  int destroyed = 0;
  std::set<HANDLE> seen;
  std::vector<HANDLE> handles;
  for (int i = 0; i < 300; ++i) {
    HANDLE h = InsertKernelObject(std::make_shared<Probe>(&destroyed));
    ASSERT_NE(h, nullptr);
    auto value = reinterpret_cast<uintptr_t>(h);
    // Generations end at bit 29, so every value is below bit 30, which is 0x40000000.
    EXPECT_LT(value, 0x40000000u) << "fits a signed 32-bit field, below the pipe handle ranges";
    EXPECT_EQ(value % 4, 0u);
    EXPECT_TRUE(seen.insert(h).second);
    handles.push_back(h);
  }
  for (HANDLE h : handles) EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(destroyed, 300);
  // The first round's slots are free again by now, while seen still holds their old handle values.
  for (int i = 0; i < 300; ++i) {
    HANDLE h = InsertKernelObject(std::make_shared<Probe>(&destroyed));
    EXPECT_EQ(seen.count(h), 0u) << "a reused slot has a new generation";
    CloseHandle(h);
  }
}

TEST(HandleTable, CloseHandleDispatchesByKind) {
  int destroyed = 0;
  HANDLE search = InsertKernelObject(std::make_shared<Probe>(&destroyed, KernelObjectKind::FindSearch));
  EXPECT_FALSE(CloseHandle(search));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(FindKernelObjectOf<Probe>(search, KernelObjectKind::File), nullptr) << "asked for the wrong kind";
  // The returned pointer is a temporary that dies with this statement, so the count is already 1
  // on the next line.
  EXPECT_NE(RemoveKernelObject(search, KernelObjectKind::FindSearch), nullptr);
  EXPECT_EQ(destroyed, 1);

  HANDLE file = InsertKernelObject(std::make_shared<Probe>(&destroyed));
  EXPECT_EQ(WaitForSingleObject(file, 0), WAIT_FAILED) << "a file cannot be waited on";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // This second reference keeps the object alive after the table drops its own.
  std::shared_ptr<KernelObject> inUse = FindKernelObject(file);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(destroyed, 1) << "an object in use outlives its handle";
  inUse.reset();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(FindKernelObject(reinterpret_cast<HANDLE>(0x77000001)), nullptr);
}

}  // namespace
