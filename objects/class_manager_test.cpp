/*
 * Checks how class bases are recorded and how a qualified member is found up the chain of bases.
 * Each test registers its own chain before asking about it, since the records sit in one manager
 * shared by the whole process.
 */
#include "objects/class_manager.h"

#include "objects/dispatch_bag.h"
#include "objects/dispatch_helpers.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "tests/support/runtime_error_capture.h"
#include "tests/support/value_runtime.h"

#include <gtest/gtest.h>

namespace {
class ClassManagerTest : public ValueRuntimeTest {
 protected:
  int16_t Id(const char *name) { return InternNameCopy(name); }
};

TEST_F(ClassManagerTest, BasesAsRegistered) {
  RegisterClassBase(Id("A"), -1);
  RegisterClassBase(Id("B"), Id("A"));
  EXPECT_EQ(GetClassBase(Id("A")), -1);
  EXPECT_EQ(GetClassBase(Id("B")), Id("A"));
  EXPECT_EQ(GetClassBase(Id("Unknown")), -1);
  // "Other" has no record of its own: a base is stored as a bare name id.
  RegisterClassBase(Id("B"), Id("Other"));
  EXPECT_EQ(GetClassBase(Id("B")), Id("Other")) << "the second registration replaces the first";
}

TEST_F(ClassManagerTest, QualifiedMembersAreResolvedUpTheChain) {
  RegisterClassBase(Id("A"), -1);
  RegisterClassBase(Id("B"), Id("A"));
  RegisterClassBase(Id("C"), Id("B"));
  // Interned beforehand because resolving only looks names up: "C::draw" and "B::draw" miss, then
  // "A::draw" matches.
  const int16_t draw = Id("A::draw");
  auto *object = new CBDispatchBagDebug;
  ScopedCell cell;
  ResolveClassMember(*cell, object, Id("C"), Id("draw"));
  EXPECT_EQ(cell->tag, TAG_FUNCTION);
  EXPECT_EQ(CVar::GetFunctionIndex(*cell), draw);
  EXPECT_EQ(cell->w12.bound.object, object);
  EXPECT_EQ(LookupName("C::draw"), -1) << "resolving adds no names";
  EXPECT_EQ(RaisedError([&] { ResolveClassMember(*cell, object, Id("C"), Id("fill")); }), 289);
  EXPECT_EQ(GetErrorText(), "fill");
  object->Release();
}

// With just these two records the walk is limited to 3 links: P, Q and P again, then error 289.
TEST_F(ClassManagerTest, BasesInACircleEndWithNotFound) {
  RegisterClassBase(Id("P"), Id("Q"));
  RegisterClassBase(Id("Q"), Id("P"));
  ScopedCell cell;
  EXPECT_EQ(RaisedError([&] { ResolveClassMember(*cell, nullptr, Id("P"), Id("draw")); }), 289);
}
}  // namespace
