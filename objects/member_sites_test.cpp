// The member handles kept per instruction: a kept handle is handed out only
// for the object and member-table state it was found in, so no change to an
// object, its members or the name table lets an instruction use a stale one.
#include "script/vm/member_sites.h"

#include "objects/dispatch_bag.h"
#include "foundation/name_table.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

namespace {

using MemberSites = ValueRuntimeTest;

uint32_t Made(CBDispatchBag &bag, const char *name) {
  uint32_t handle = 0;
  EXPECT_EQ(bag.FindMember(InternNameCopy(name), &handle, kFindCreate), 1) << name;
  return handle;
}

TEST_F(MemberSites, AKeptHandleServesOnlyTheObjectAndMembersItWasFoundIn) {
  const int16_t x = InternNameCopy("x");
  // The object the site is filled from lives here, so that it can be freed
  // and another made at the same address.
  alignas(CBDispatchBagDebug) unsigned char place[sizeof(CBDispatchBagDebug)];
  CBDispatchBag *found = nullptr;
  CBDispatchBag *other = nullptr;
  struct Case {
    const char *what;
    // Changes the object found, or the world around it, and gives the
    // object the instruction meets next.
    std::function<CBDispatchBag *()> change;
    bool kept;  // whether the site still serves the member
  };
  const Case cases[] = {
      {"nothing", [&] { return found; }, true},
      {"a value written",
       [&] {
         CVar value{};
         CVar::SetInt(value, 7);
         found->PutValue(Made(*found, "x"), value);
         return found;
       },
       true},
      {"the member deleted",
       [&] {
         found->DeleteMember(Made(*found, "x"));
         return found;
       },
       false},
      {"another member made", [&] { return Made(*found, "y"), found; }, false},
      {"an object of another shape",
       [&] {
         other = new CBDispatchBagDebug;
         Made(*other, "pad");
         Made(*other, "x");
         return other;
       },
       false},
      {"the name table replaced",
       [&] {
         ++CFixedName::tablesMade;
         return found;
       },
       false},
      {"the object freed and another made at its address",
       [&] {
         found->~CBDispatchBag();
         found = new (place) CBDispatchBagDebug;
         Made(*found, "pad");
         Made(*found, "x");
         return found;
       },
       false},
  };
  for (const Case &c : cases) {
    found = new (place) CBDispatchBagDebug;
    MemberSite site;
    ASSERT_EQ(FindMemberAt(site, found, x, kFindCreate), Made(*found, "x")) << c.what;
    CBDispatchBag *next = c.change();
    const uint32_t kept = SiteMember(site, next, x);
    // What the object itself answers now: the site gives that or nothing.
    uint32_t answer = 0;
    if (!next->FindMember(x, &answer, 0)) answer = 0;
    if (c.kept) {
      EXPECT_NE(kept, 0u) << c.what;
      EXPECT_EQ(kept, answer) << c.what;
    } else {
      EXPECT_EQ(kept, 0u) << c.what;
    }
    EXPECT_EQ(FindMemberAt(site, next, x, 0), answer) << c.what;
    found->~CBDispatchBag();
    if (other) other->Release();
    other = nullptr;
  }
}

// A closed object answers with error 281; no kept handle answers for it.
TEST_F(MemberSites, AClosedObjectsMemberIsAnErrorNotAKeptHandle) {
  CBDispatchBag *bag = new CBDispatchBagDebug;
  const int16_t x = InternNameCopy("x");
  MemberSite site;
  ASSERT_NE(FindMemberAt(site, bag, x, kFindCreate), 0u);
  bag->Close();
  EXPECT_EQ(SiteMember(site, bag, x), 0u);
  EXPECT_EQ(RaisedError([&] { FindMemberAt(site, bag, x, 0); }), 281);
  bag->Release();
}

}  // namespace
