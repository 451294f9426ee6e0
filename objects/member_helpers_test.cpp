/*
 * Runs the by-name member helpers on real dispatch bags, then builds small trees of bags to check
 * object paths, their collection and the listing of event handlers. The base fixture owns one bag,
 * and the path fixture hangs named children below it by filling both the child's "parent" member
 * and the parent's member for the child. Those two links form a circle, so teardown closes the
 * children before the outer bag is released. Most flag checks read the slot word back through a
 * handle looked up by name.
 */
#include "objects/member_helpers.h"

#include "objects/auto_dispatch.h"
#include "objects/dispatch_bag.h"
#include "objects/dispatch_helpers.h"
#include "objects/gadget_test_class.h"
#include "foundation/interface_ids.h"
#include "objects/object_model.h"
#include "objects/object_path.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
class MemberHelpersTest : public ValueRuntimeTest {
 protected:
  // The base runtime is set up first and torn down last, so the bag lives wholly inside it.
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    bag = new CBDispatchBagDebug;
  }
  void TearDown() override {
    bag->Release();
    ValueRuntimeTest::TearDown();
  }
  void SetText(ISupports *object, const char *name, const char *text) {
    IBDispatch *dispatch = GetIBDispatch(object);
    uint32_t handle;
    // kFindCreate lets the same call fill a new member or overwrite an existing one. No read-only
    // bit is passed, so the ordinary PutValue below accepts the text.
    dispatch->FindMember(InternNameCopy(name), &handle, kFindCreate);
    ScopedCell value;
    CVar::SetCString(*value, text);
    dispatch->PutValue(handle, *value);
  }
  uint32_t HandleOf(ISupports *object, const char *name) {
    // Stays 0 when the member is missing; the failed expectation is reported and the test goes on.
    uint32_t handle = 0;
    EXPECT_TRUE(GetIBDispatch(object)->FindMember(InternNameCopy(name), &handle, 0)) << name;
    return handle;
  }
  CBDispatchBag *bag = nullptr;
};

TEST_F(MemberHelpersTest, FreeNamesAndFlagBits) {
  // Asking only interns the name and makes no slot, so "alpha" stays free until SetText creates
  // it.
  EXPECT_GE(RequireFreeMemberName(bag, "alpha"), 0);
  SetText(bag, "alpha", "x");
  EXPECT_EQ(RaisedError([&] { RequireFreeMemberName(bag, "alpha"); }), 145);
  EXPECT_EQ(GetErrorText(), "alpha");
  SetMemberFlags(bag, InternNameCopy("alpha"), 0x40);
  EXPECT_EQ(bag->GetSlotFlags(HandleOf(bag, "alpha")), kSlotPresent | kSlotWritten);
  const int32_t slots = bag->SlotCount();
  SetMemberFlags(bag, InternNameCopy("missing"), 0x40);
  EXPECT_EQ(bag->SlotCount(), slots) << "a missing member is left alone";
  SetMemberFlags2ByName(bag, "alpha", 0x6, 1);
  SetMemberFlags2ByName(bag, "alpha", 0x2, 0);
  // Setting 0x6 and then clearing 0x2 leaves 0x4, which also shows that the word held no other
  // bits before.
  EXPECT_EQ(bag->GetSlotFlags2(HandleOf(bag, "alpha")), 0x4u);
}

TEST_F(MemberHelpersTest, ChildObjectsAreStoredReadOnly) {
  auto *child = new CBDispatchBagDebug;
  SetMemberObject(bag, child, InternNameCopy("child"));
  const uint32_t handle = HandleOf(bag, "child");
  // The whole word is compared, so an extra bit would fail as surely as a missing one.
  EXPECT_EQ(bag->GetSlotFlags(handle), kSlotPresent | kSlotWritten | kSlotReadOnly);
  ScopedCell value;
  ASSERT_TRUE(GetMemberByName(bag, "child", *value));
  EXPECT_EQ(value->w0.object, child);
  EXPECT_FALSE(PutMemberByName(bag, "missing", *value));
  // SetMemberObject could fill this slot because it stores raw; a write by name goes through
  // PutValue and meets the read-only bit.
  EXPECT_EQ(RaisedError([&] { PutMemberByName(bag, "child", *value); }), 282);
  child->Release();
}

TEST_F(MemberHelpersTest, StringMembersAreMarkedAsSuch) {
  SetStringMemberByName(bag, "title", "Hi");
  ScopedCell value;
  ASSERT_TRUE(GetMemberByName(bag, "title", *value));
  EXPECT_STREQ(CVar::GetText(*value), "Hi");
  // Equality rather than a mask: it also proves that the present bit was taken away.
  EXPECT_EQ(bag->GetSlotFlags(HandleOf(bag, "title")), kSlotStringMember);
}

TEST_F(MemberHelpersTest, AWriteByNameMarksTheChildChangedInItsParent) {
  auto *child = new CBDispatchBagDebug;
  SetText(child, "name", "button1");
  {
    // The inner block ends the cell's life as soon as the link is stored.
    ScopedCell parent;
    CVar::SetObject(*parent, bag);
    uint32_t handle;
    child->FindMember(InternNameCopy("parent"), &handle, kFindCreate);
    child->PutValue(handle, *parent);
  }
  SetMemberObject(bag, child, InternNameCopy("BUTTON1"));
  const uint32_t slot = HandleOf(bag, "BUTTON1");
  // A slot made by SetMemberObject lacks this bit, and without it MarkChangedInParent would return
  // early and leave no mark.
  bag->SetSlotFlags(slot, bag->GetSlotFlags(slot) | kSlotUnchanged);
  ScopedCell value;
  // The text equals the current name, so the marks checked below come from the write itself, not
  // from a difference in value. The name leads to BUTTON1 in the parent.
  CVar::SetCString(*value, "button1");
  ASSERT_TRUE(PutMemberByName(child, "name", *value));
  EXPECT_EQ(bag->GetSlotFlags(slot) & kSlotUnchanged, 0u);
  EXPECT_EQ(bag->GetSlotFlags2(slot) & kSlot2ContainedChanged, kSlot2ContainedChanged);
  // The child holds its parent and the parent its child: break the circle.
  GetIBDispatch(child)->Close();
  child->Release();
}

TEST_F(MemberHelpersTest, SessionsSwitchByNumber) {
  SetCurrentSession(3);
  EXPECT_EQ(databaseLayer.currentSession, 3);
}

TEST_F(MemberHelpersTest, ReleaseClosesAndRefcountCounts) {
  bag->AddRef();
  EXPECT_EQ(ObjectRefcount(bag), 2);
  // One of two references is given up, yet the object is already closed: IsReleased turns true
  // while the last reference still keeps the memory alive.
  EXPECT_EQ(ReleaseObject(bag), 1);
  EXPECT_TRUE(bag->IsReleased());
  bag->Release();
}

// ---- Object paths ----
class PathTest : public MemberHelpersTest {
 protected:
  // A child bag named `name` inside `parent`.
  CBDispatchBag *Child(ISupports *parent, const char *name) {
    // The reference from new is kept in the children list and given up in TearDown.
    auto *child = new CBDispatchBagDebug;
    SetText(child, "name", name);
    ScopedCell link;
    CVar::SetObject(*link, parent);
    uint32_t handle;
    child->FindMember(InternNameCopy("parent"), &handle, kFindCreate);
    child->PutValue(handle, *link);
    SetMemberObject(parent, child, InternNameCopy(name));
    children.push_back(child);
    return child;
  }
  void TearDown() override {
    for (CBDispatchBag *child : children) {
      // Closing breaks the circle between child and parent; Release alone would leave each holding
      // the other.
      child->Close();
      child->Release();
    }
    MemberHelpersTest::TearDown();
  }
  std::vector<CBDispatchBag *> children;
};

TEST_F(PathTest, NamesJoinedWithDotsUpTheParents) {
  SetText(bag, "name", "outer");
  CBDispatchBag *middle = Child(bag, "middle");
  CBDispatchBag *inner = Child(middle, "inner");
  EXPECT_EQ(BuildObjectPath(inner), "outer.middle.inner");
  EXPECT_EQ(BuildObjectPath(bag), "outer");
}

// A native class whose name is a class property.
class INamedProps {
 public:
  virtual const char *Name(const char *value, int set) = 0;

 protected:
  // Protected and not virtual, so an object cannot be deleted through this interface.
  ~INamedProps() = default;
};

class Named : public CSupports, public INamedProps {
 public:
  // The cast matters: INamedProps is the second base, so its address may differ from the object's
  // own. The id 24 must match the one in namedNameRow.
  void *GetInterface(int id) override { return id == 24 ? static_cast<INamedProps *>(this) : nullptr; }
  // Both arguments are ignored, so a write changes nothing and the name stays "secret".
  const char *Name(const char *, int) override { return "secret"; }
};

PropertyDescriptor namedNameRow = PlainPropertyRow(1000, "name", kPropTypeText, 0, 24, Accessor<&INamedProps::Name>);
PropertyDescriptor *const namedProperties[] = {&namedNameRow, nullptr};
// The row of nulls ends the table, so the class has no methods.
MethodDescriptor namedMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
const int32_t namedEvents[] = {kEndOfEvents};
const ClassDescriptor namedClass = {"Named", namedProperties, namedMethods, namedEvents};

TEST_F(PathTest, AProtectedNameIsNotShown) {
  static CDispatchMap *slot = nullptr;  // outlives the test: the teardown clears it
  auto *named = new Named;
  CAutoDispatch *face = NewClassWrapper(named, namedClass, slot);
  // From here the wrapper alone keeps the native object alive.
  named->Release();
  EXPECT_EQ(BuildObjectPath(face), "secret");
  face->ProtectMember(InternNameCopy("name"));
  EXPECT_EQ(BuildObjectPath(face), "(name protected)");
  face->Release();
}

TEST_F(PathTest, ContainedObjectsAreCollectedWithTheirPaths) {
  SetText(bag, "name", "outer");
  CBDispatchBag *middle = Child(bag, "middle");
  Child(middle, "inner");
  std::vector<std::string> texts;
  std::vector<ISupports *> objects;
  CollectObjectPaths(bag, texts, objects);
  // A parent comes before the objects it contains.
  EXPECT_EQ(texts, (std::vector<std::string>{"outer", "outer.middle", "outer.middle.inner"}));
  EXPECT_EQ(objects.size(), 3u);
}

TEST_F(PathTest, EventHandlersAreListedWithTheirKinds) {
  auto *gadget = new Gadget;
  ISupports *face = gadget->ScriptObject();
  IBDispatch *dispatch = GetIBDispatch(face);
  uint32_t handle;
  dispatch->FindMember(InternNameCopy("OnMouseMove"), &handle, 0);
  ScopedCell handler;
  // The reference carries just a name; this test defines no function Moved, and the handler is
  // still listed as a function.
  CVar::SetFunctionRef(*handler, InternNameCopy("Moved"), nullptr);
  dispatch->PutValue(handle, *handler);
  std::vector<std::string> names;
  std::vector<int16_t> kinds;
  ListEventHandlers(face, names, &kinds);
  // Names and kinds run in parallel, and events without a handler are listed too, as kHandlerNone.
  EXPECT_EQ(names, (std::vector<std::string>{"onClick", "OnMouseMove", "Valid"}));
  EXPECT_EQ(kinds, (std::vector<int16_t>{kHandlerNone, kHandlerFunction, kHandlerNone}));
  face->Release();
  gadget->Release();
}
}  // namespace
