/*
 * Walks property bags and wrapped native objects through their member enumerators and checks what
 * each stop reports: name, type, flags, value and whether it is streamed. A `Walk` owns the face
 * that NewEnumerator hands out and drives the enumerator behind it through `cursor`, so a move
 * made through one is seen through the other. The first fixture fills a bare bag with named
 * members and elements; the second wraps a Gadget, whose class members come before its bag
 * members.
 */
#include "objects/dispatch_bag_enum.h"

#include "foundation/resource_library.h"
#include "objects/auto_dispatch.h"
#include "objects/dispatch_bag.h"
#include "objects/dispatch_helpers.h"
#include "objects/gadget_test_class.h"
#include "foundation/interface_ids.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "foundation/frame_window_handles.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "tests/support/objects/value_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// An object's member enumerator, held for a test.
class Walk {
 public:
  // NewEnumerator returns the face with a reference for the caller, which the destructor gives
  // back. `cursor` is set in the body because it is declared before `face_`: in the initializer
  // list it would be filled first, from a face not yet there. It is usable only while `face_` is
  // held.
  explicit Walk(ISupports *object) : face_(GetIBDispatch(object)->NewEnumerator()) {
    cursor = GetInterfaceAs<IEnumProps>(face_, IID_IEnumProps);
  }
  ~Walk() { face_->Release(); }
  ISupports *face() const { return face_; }
  std::string Name() {
    char name[64];
    cursor->GetName(name, sizeof name);
    return name;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // Leaves the cursor at the end, so a test that goes on with one member has to call Find or
    // GoFirst first.
    for (cursor->GoFirst(); !cursor->AtEnd(); cursor->Skip(1)) names.push_back(Name());
    return names;
  }
  // Stands on the member of that name.
  void Find(const std::string &name) {
    // Starts from the first member wherever the cursor stood, so members can be looked up in any
    // order. Names compare with case, and a missing one is recorded without ending the test, the
    // cursor then being at the end.
    for (cursor->GoFirst(); !cursor->AtEnd(); cursor->Skip(1))
      if (Name() == name) return;
    ADD_FAILURE() << name << " not enumerated";
  }

  IEnumProps *cursor;

 private:
  ISupports *face_;
};

class EnumeratorTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    bag = new CBDispatchBagDebug;
  }
  void TearDown() override {
    bag->Release();
    ValueRuntimeTest::TearDown();
  }
  uint32_t Add(const char *name, int32_t value) {
    uint32_t handle;
    bag->FindMember(InternNameCopy(name), &handle, kFindCreate);
    ScopedCell cell;
    CVar::SetInt(*cell, value);
    bag->PutValue(handle, *cell);
    return handle;
  }
  void AddElement(int32_t index) {
    ScopedCell key;
    CVar::SetInt(*key, index);
    uint32_t handle;
    bag->FindElement(1, &*key, &handle, kFindCreate);
  }
  CBDispatchBag *bag = nullptr;
};

TEST_F(EnumeratorTest, AnEmptyBagIsAtEndAtOnce) {
  Walk walk(bag);
  EXPECT_TRUE(walk.cursor->AtEnd());
  EXPECT_EQ(walk.Name(), "");
  ScopedCell cell;
  // The integer goes in first so that the logical tag seen afterwards must come from GetValue
  // clearing the cell.
  CVar::SetInt(*cell, 5);
  walk.cursor->GetValue(*cell);
  EXPECT_EQ(cell->tag, TAG_LOGICAL) << "cleared at the end";
}

TEST_F(EnumeratorTest, BagMembersAndElementsByName) {
  Add("alpha", 1);
  AddElement(0);
  AddElement(1);
  // An element key holds the low sixteen bits of its index, so -1 is the same key as 65535; its
  // name must still read "[-1]".
  AddElement(-1);
  Walk walk(bag);
  std::vector<std::string> names = walk.Names();
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "alpha");
  EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end()),
            (std::vector<std::string>{"[0]", "[1]", "[-1]"}));
  walk.Find("alpha");
  EXPECT_EQ(walk.cursor->GetType(), kPropTypeValue);
  EXPECT_EQ(walk.cursor->GetGroup(), 11);
  EXPECT_STREQ(walk.cursor->GetClassName(), "Object");
}

TEST_F(EnumeratorTest, TheFaceIsOfClassEnumAndKeepsTheBagAlive) {
  Add("alpha", 1);
  Walk walk(bag);
  EXPECT_STREQ(GetIBDispatch(walk.face())->GetClassName(), "ENUM");
  EXPECT_EQ(walk.face()->GetInterface(IID_ITable1), walk.face()->GetInterface(IID_IEnumProps));
  ISupports *enumerator = static_cast<ISupports *>(walk.face()->GetInterface(IID_Self));
  ASSERT_NE(enumerator, nullptr);
  EXPECT_EQ(enumerator->GetInterface(IID_IBDispatch), GetIBDispatch(walk.face()));
  // AddRef returns the raised count, so one less is the count before the call, and the Release
  // below undoes the probe. The face adds no reference of its own to the bag.
  const int32_t count = bag->AddRef() - 1;
  bag->Release();
  EXPECT_EQ(count, 2) << "the creator's and the enumerator's";
}

TEST_F(EnumeratorTest, WritingThroughTheEnumerator) {
  Add("alpha", 1);
  Walk walk(bag);
  ScopedCell cell;
  CVar::SetInt(*cell, 9);
  // No Find is needed: a new enumerator stands on the first member, here the only one. Clearing
  // the cell afterwards makes sure that the 9 is read back from the bag.
  walk.cursor->PutValue(*cell);
  CVar::Clear(*cell);
  walk.cursor->GetValue(*cell);
  EXPECT_EQ(cell->w0.n, 9);
}

TEST_F(EnumeratorTest, BagMembersAreStreamedByTheirFlags) {
  const uint32_t shown = Add("shown", 1);
  Add("hidden", 2);
  // SetSlotFlags replaces the whole flag word, so the old flags are read and passed along with the
  // new one.
  bag->SetSlotFlags(shown, bag->GetSlotFlags(shown) | kSlotWritten);  // sets the dirty flag too
  Walk walk(bag);
  walk.Find("hidden");
  EXPECT_EQ(walk.cursor->MustStream(), 0) << "not shown";
  EXPECT_EQ(walk.cursor->IsInlineChild(), 0);
  walk.Find("shown");
  EXPECT_EQ(walk.cursor->MustStream(), 1) << "dirty bag, changed since load";
  EXPECT_EQ(walk.cursor->IsInlineChild(), 1);
  // The cursor stays on "shown" while its flags change, so MustStream has to read the slot's
  // present flags and not a copy taken on arrival.
  bag->SetSlotFlags(shown, bag->GetSlotFlags(shown) | kSlotUnchanged);
  EXPECT_EQ(walk.cursor->MustStream(), 0) << "unchanged since load";
}

class WrapperEnumeratorTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    previousModule_ = ResourceModule();
    library_ = LoadLibraryA("velm0009");
    SetResourceModule(library_);
    gadget = new Gadget;
    face = gadget->ScriptObject();
  }
  void TearDown() override {
    face->Release();
    gadget->Release();
    // The earlier module goes back before the library is freed, so the resource module never names
    // an unloaded library.
    SetResourceModule(previousModule_);
    FreeLibrary(library_);
    ValueRuntimeTest::TearDown();
  }
  Gadget *gadget = nullptr;
  ISupports *face = nullptr;

 private:
  HMODULE previousModule_ = nullptr;
  HMODULE library_ = nullptr;
};

TEST_F(WrapperEnumeratorTest, EventsThenPropertiesThenMethodsThenBagMembers) {
  uint32_t handle;
  // Gadget's class has no "added", so the look-up makes a bag slot, which the walk has to list
  // after the last method.
  GetIBDispatch(face)->FindMember(InternNameCopy("added"), &handle, kFindCreate);
  Walk walk(face);
  const std::vector<std::string> names = walk.Names();
  const std::vector<std::string> expected = {"onClick", "OnMouseMove", "Valid",   "className", "count",
                                             "visible", "ratio",       "partner", "caption",   "datum",
                                             "align",   "note",        "summary", "serial",    "nothing",
                                             "twice",   "added"};
  EXPECT_EQ(names, expected);
}

TEST_F(WrapperEnumeratorTest, GoLastWithoutBagMembersStandsOnTheLastMethod) {
  Walk walk(face);
  // The bag part is empty here, so going to the last member has to fall back to the end of the
  // class members.
  ASSERT_EQ(walk.cursor->GoLast(), 1);
  EXPECT_EQ(walk.Name(), "twice");
  EXPECT_EQ(walk.cursor->GetType(), kPropTypeMethod);
}

TEST_F(WrapperEnumeratorTest, KindsTypesAndParameterTexts) {
  Walk walk(face);
  walk.Find("OnMouseMove");
  EXPECT_EQ(walk.cursor->GetType(), kPropTypeEvent);
  char text[64];
  walk.cursor->GetParameterText(text, sizeof text);
  EXPECT_STREQ(text, "flags, column, row");
  walk.Find("ratio");
  EXPECT_EQ(walk.cursor->GetType(), 3);
  // The buffer still holds the event's parameters, so the empty text also shows that a property
  // overwrites it.
  walk.cursor->GetParameterText(text, sizeof text);
  EXPECT_STREQ(text, "");
  walk.Find("caption");
  EXPECT_EQ(walk.cursor->RunBuilder(0), 1);
  EXPECT_EQ(walk.cursor->RunBuilder(1), 1);
  // Mode 0 asks whether the member has a builder and mode 1 runs it: two calls, one run. "count"
  // has none and answers 0.
  EXPECT_EQ(gadget->builderRuns, 1);
  walk.Find("count");
  EXPECT_EQ(walk.cursor->RunBuilder(0), 0);
}

LRESULT CALLBACK Frame(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(WrapperEnumeratorTest, TheMainWindowIsDisabledWhileABuilderRuns) {
  WindowTestSession session;
  TestWindowClass frameClass("BuilderFrame", Frame);
  HWND frame = CreateWindowExA(0, frameClass.name(), "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  SetFrameWindow(frame);
  Walk walk(face);
  walk.Find("caption");
  EXPECT_EQ(walk.cursor->RunBuilder(1), 1);
  // The gadget notes the frame's state while its builder runs, since by the time RunBuilder
  // returns the frame is enabled again.
  EXPECT_FALSE(gadget->frameEnabledDuringBuild);
  EXPECT_TRUE(IsWindowEnabled(frame)) << "enabled again afterwards";
  SetFrameWindow(nullptr);
  DestroyWindow(frame);
}

TEST_F(WrapperEnumeratorTest, APositionTakenWithTheEnumPropertyLeadsBack) {
  Walk walk(face);
  walk.Find("datum");
  IBDispatch *enumFace = GetIBDispatch(walk.face());
  uint32_t position;
  ASSERT_TRUE(enumFace->FindMember(InternNameCopy("Position"), &position, 0));
  ScopedCell mark;
  enumFace->GetValue(position, *mark);
  // Moving away first is what gives the test its meaning: without it the name would be "datum"
  // even if writing Position did nothing.
  walk.cursor->GoFirst();
  enumFace->PutValue(position, *mark);
  EXPECT_EQ(walk.Name(), "datum");
  uint32_t name;
  ASSERT_TRUE(enumFace->FindMember(InternNameCopy("Name"), &name, 0));
  ScopedCell text;
  enumFace->GetValue(name, *text);
  EXPECT_STREQ(CVar::GetText(*text), "datum");
}

TEST_F(WrapperEnumeratorTest, DefaultValuesAreNotStreamedUntilChanged) {
  Walk walk(face);
  walk.Find("ratio");
  EXPECT_EQ(walk.cursor->MustStream(), 0) << "equal to its default";
  ScopedCell value;
  // Any value other than the default will do. "ratio" goes from 0 (default) to 1 (now 4) and,
  // after ResetChanges below, back to 0 although it still holds 4.
  CVar::SetInt(*value, 4);
  walk.cursor->PutValue(*value);
  EXPECT_EQ(walk.cursor->MustStream(), 1);
  walk.Find("caption");
  EXPECT_EQ(walk.cursor->MustStream(), 0);
  // Set on the native object directly, past the enumerator, so MustStream has to compare the
  // caption's current text with the default.
  gadget->caption = "HELLO";
  EXPECT_EQ(walk.cursor->MustStream(), 0) << "texts compare without case";
  walk.Find("onClick");
  EXPECT_EQ(walk.cursor->MustStream(), 0) << "an event without handler";
  walk.Find("twice");
  EXPECT_EQ(walk.cursor->MustStream(), 0) << "methods are never written";
  GetIBDispatch(face)->ResetChanges(0);
  walk.Find("ratio");
  EXPECT_EQ(walk.cursor->MustStream(), 0) << "tracked and not changed since";
}

TEST_F(WrapperEnumeratorTest, ProtectedPropertiesAreReportedAndStillReadable) {
  GetIBDispatch(face)->ProtectMember(InternNameCopy("count"));
  gadget->count = 12;
  Walk walk(face);
  walk.Find("count");
  EXPECT_EQ(walk.cursor->GetFlags() & kPropReportedProtected, kPropReportedProtected);
  ScopedCell value;
  // The walk is not in privileged mode, yet no error is raised: the enumerator enters that mode
  // itself for the read.
  walk.cursor->GetValue(*value);
  EXPECT_EQ(value->w0.n, 12);
  walk.Find("summary");
  // Compared whole, not masked, to show that protecting "count" left the flags of "summary" alone.
  EXPECT_EQ(walk.cursor->GetFlags(), kPropReadOnly);
}
}  // namespace
