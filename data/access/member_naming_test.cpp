// The default names of the data objects made for an owner: the first
// number the owner has no member for, or the name the maker was given.
#include "data/access/member_naming.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/name_table.h"
#include "objects/dispatch_bag.h"
#include "tests/support/objects/value_runtime.h"

namespace {

class MemberNamingTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    owner_ = new CBDispatchBag;
  }
  void TearDown() override {
    owner_->Release();
    ValueRuntimeTest::TearDown();
  }
  void Hold(const char *name) {
    uint32_t handle = 0;
    ASSERT_TRUE(owner_->FindMember(InternNameCopy(name), &handle, kFindCreate));
  }
  CBDispatchBag *owner_ = nullptr;
};

TEST_F(MemberNamingTest, TheFirstFreeNumberFollowsTheBaseName) {
  std::string name = "query";
  MakeUniqueMemberName(*owner_, name);
  EXPECT_EQ(name, "query1") << "an owner without members";
  Hold("query1");
  Hold("query2");
  Hold("query4");
  name = "query";
  MakeUniqueMemberName(*owner_, name);
  EXPECT_EQ(name, "query3");
  // A gap is filled; the names of other words do not count.
  Hold("query3");
  Hold("database5");
  name = "database";
  MakeUniqueMemberName(*owner_, name);
  EXPECT_EQ(name, "database1");
}

TEST_F(MemberNamingTest, ANewObjectTakesItsGivenNameUnlessAskedForADefault) {
  Hold("session1");
  struct Case {
    bool unique;
    const char *given;
    const char *expected;
  } cases[] = {
      {false, "mine", "mine"},
      {true, "mine", "session2"},
      {false, "", "session2"},
      {false, nullptr, "session2"},
  };
  for (const Case &c : cases) {
    const int16_t id = NameNewObject(c.unique, *owner_, c.given, "session");
    EXPECT_STREQ(NameText(id), c.expected) << (c.given ? c.given : "(none)");
  }
}

}  // namespace
