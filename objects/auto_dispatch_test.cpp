/*
 * Drives a native Gadget through its script face and checks both ends: what the wrapper hands back
 * in a cell and what arrived in the gadget. A test turns a member name into a handle, then reads
 * or writes by that handle, and the handle's bits choose between class member, bag slot and native
 * element. Errors are raised, not returned, so refusals run inside `RaisedError`, which yields the
 * number, or 0 when none was raised. The fixture's gadget, face and result cell are made anew for
 * each test.
 */
#include "objects/auto_dispatch.h"

#include "foundation/resource_library.h"
#include "objects/dispatch_bag.h"
#include "objects/dispatch_helpers.h"
#include "objects/gadget_test_class.h"
#include "foundation/interface_ids.h"
#include "platform/win32/kernel/module.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "foundation/memory_block.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "script/vm/member_sites.h"
#include "tests/support/objects/value_runtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {
class WrapperTest : public ValueRuntimeTest {
 protected:
  // The test library becomes the resource module before the gadget and its wrapper exist. The
  // fixture then holds two references, one to the gadget and one to its script face; `dispatch` is
  // only another interface of the face and is not released separately.
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    previousModule_ = ResourceModule();
    library_ = LoadLibraryA("OBJTEST.DLL");  // the tests' enumeration list
    ASSERT_NE(library_, nullptr);
    SetResourceModule(library_);
    gadget = new Gadget;
    face = gadget->ScriptObject();
    dispatch = GetIBDispatch(face);
    CVar::Init(cell);
  }
  // The cell goes first because it may still hold a function bound to the face. The former
  // resource module is put back before the library is freed, so the module in use is never an
  // unloaded one.
  void TearDown() override {
    CVar::Release(cell);
    face->Release();
    gadget->Release();
    SetResourceModule(previousModule_);
    FreeLibrary(library_);
    ValueRuntimeTest::TearDown();
  }

  // Looks up without `kFindCreate`, so a misspelt name fails the expectation instead of quietly
  // becoming a bag member.
  uint32_t Handle(const char *name) {
    uint32_t handle = 0;
    EXPECT_TRUE(dispatch->FindMember(InternNameCopy(name), &handle, 0)) << name;
    return handle;
  }
  // Returns the fixture's one shared cell: the next `Read` overwrites what an earlier one
  // returned.
  CVar &Read(const char *name) {
    dispatch->GetValue(Handle(name), cell);
    return cell;
  }
  // `make` fills a temporary cell that lasts only for this call, so whatever the wrapper or the
  // gadget keeps must not depend on it.
  void Write(const char *name, const std::function<void(CVar &)> &make) {
    ScopedCell value;
    make(*value);
    dispatch->PutValue(Handle(name), *value);
  }
  IProperties *Properties() { return GetInterfaceAs<IProperties>(face, IID_IProperties); }

  Gadget *gadget = nullptr;
  ISupports *face = nullptr;
  IBDispatch *dispatch = nullptr;
  CVar cell;

 private:
  HMODULE previousModule_ = nullptr;
  HMODULE library_ = nullptr;
};

TEST_F(WrapperTest, IsABagOfTheClassThatForwardsTheRestToTheNativeObject) {
  EXPECT_STREQ(dispatch->GetClassName(), "Gadget");
  EXPECT_EQ(face->GetInterface(IID_Self), gadget);
  EXPECT_EQ(face->GetInterface(kGadgetPropsId), static_cast<IGadgetProps *>(gadget));
  EXPECT_NE(Properties(), nullptr);
  EXPECT_EQ(Handle("className"), 1u) << "the first property has handle 1";
  // Methods and events share one index that starts at 0x8000, apart from the properties counted
  // from 1. `twice` has index 0, so `onClick` gets 0x8001.
  EXPECT_EQ(Handle("twice"), 0x8000u);
  EXPECT_EQ(Handle("onClick"), 0x8001u) << "events come after the methods";
  uint32_t handle = 0;
  // Without `kFindCreate` an undeclared name is simply not found; the same lookup with the flag
  // makes the bag member.
  EXPECT_EQ(dispatch->FindMember(InternNameCopy("extra"), &handle, 0), 0);
  ASSERT_EQ(dispatch->FindMember(InternNameCopy("extra"), &handle, kFindCreate), 1);
  EXPECT_EQ(handle, kHandleBagSlot) << "a name the class does not declare is a bag member";
}

// A member the class declares is the same handle on every wrapper of the
// class, so one instruction's site serves them all (a string's or date's
// wrapper is made for each value); a wrapper's own bag member serves only
// that wrapper, and no other class's object shares the class's entry.
TEST_F(WrapperTest, AClassMemberKeptAtASiteServesEveryWrapperOfTheClass) {
  Gadget *second = new Gadget;
  ISupports *secondFace = second->ScriptObject();
  IBDispatch *other = GetIBDispatch(secondFace);
  const int16_t twice = InternNameCopy("twice"), extra = InternNameCopy("extra");
  MemberSite classSite, ownSite;
  // `FindMemberAt` looks the member up and keeps the answer at the site. `SiteMember` below only
  // asks whether the kept answer holds for another object, and gives 0 when it does not.
  ASSERT_EQ(FindMemberAt(classSite, dispatch, twice, 0), 0x8000u);
  ASSERT_EQ(FindMemberAt(ownSite, dispatch, extra, kFindCreate), kHandleBagSlot);
  EXPECT_EQ(SiteMember(classSite, other, twice), 0x8000u);
  EXPECT_EQ(SiteMember(ownSite, other, extra), 0u);
  CBDispatchBag *bag = new CBDispatchBagDebug;
  EXPECT_EQ(SiteMember(classSite, bag, twice), 0u);
  bag->Release();
  secondFace->Release();
  second->Release();
}

TEST_F(WrapperTest, EveryValueTypeTravelsBetweenCellAndAccessor) {
  ISupports *other = new CBDispatchBagDebug;
  struct Case {
    const char *name;
    std::function<void(CVar &)> make;
    std::function<void(const CVar &)> check;
  } cases[] = {
      {"count", [](CVar &v) { CVar::SetInt(v, 42); },
       [&](const CVar &v) {
         EXPECT_EQ(v.tag, TAG_INT);
         EXPECT_EQ(v.w0.n, 42);
         // Looking into the gadget itself shows that the value went through the native accessor
         // and was not merely kept in the wrapper's bag.
         EXPECT_EQ(gadget->count, 42);
       }},
      {"visible", [](CVar &v) { CVar::SetLogical(v, 1); },
       [&](const CVar &v) {
         EXPECT_EQ(v.tag, TAG_LOGICAL);
         EXPECT_EQ(v.w0.n, 1);
       }},
      {"ratio", [](CVar &v) { CVar::SetInt(v, 3); },
       [&](const CVar &v) {
         // The integer 3 was written, yet a float comes back: the property's declared type decides
         // the tag, not the cell that was assigned. The exact comparison is sound because 3 has an
         // exact floating-point form.
         EXPECT_EQ(v.tag, TAG_FLOAT);
         EXPECT_EQ(CVar::GetFloat(v), 3.0L);
       }},
      {"partner", [&](CVar &v) { CVar::SetObject(v, other); },
       [&](const CVar &v) {
         EXPECT_EQ(v.tag, TAG_OBJECT);
         EXPECT_EQ(v.w0.object, other);
       }},
      {"caption", [](CVar &v) { CVar::SetCString(v, "Go"); },
       [&](const CVar &v) {
         EXPECT_EQ(v.tag, TAG_STRING);
         EXPECT_STREQ(CVar::GetText(v), "Go");
       }},
      {"datum", [](CVar &v) { CVar::SetCString(v, "any value"); },
       [&](const CVar &v) { EXPECT_STREQ(CVar::GetText(v), "any value"); }},
      {"align", [](CVar &v) { CVar::SetInt(v, 2); },
       [&](const CVar &v) {
         EXPECT_EQ(v.tag, TAG_INT);
         EXPECT_EQ(v.w0.n, 2);
       }},
      {"note", [](CVar &v) { CVar::SetCString(v, "written as text"); },
       [&](const CVar &v) { EXPECT_STREQ(CVar::GetText(v), "written as text"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.make);
    c.check(Read(c.name));
  }
  other->Release();
}

TEST_F(WrapperTest, ReadOnlyAndValuelessTypes) {
  EXPECT_STREQ(CVar::GetText(Read("summary")), "a gadget") << "type 14 reads as text";
  EXPECT_EQ(Read("serial").w0.n, 7) << "a property of the second interface";
  // The 5 is a marker: a read that stored anything, even a blank, would replace it.
  CVar::SetInt(cell, 5);
  dispatch->GetValue(Handle("nothing"), cell);
  EXPECT_EQ(cell.w0.n, 5) << "a type without value leaves the cell untouched";
  Write("nothing", [](CVar &v) { CVar::SetInt(v, 1); });
  // The refusal leaves the property's name as the error text, which is what the next line checks.
  EXPECT_EQ(RaisedError([&] { Write("summary", [](CVar &v) { CVar::SetCString(v, "x"); }); }), 282);
  EXPECT_EQ(GetErrorText(), "summary");
}

TEST_F(WrapperTest, NullObjectsReadAsTypelessBlankAndFalseWritesNull) {
  Read("partner");
  EXPECT_EQ(cell.tag, TAG_BLANK);
  ISupports *other = new CBDispatchBagDebug;
  Write("partner", [&](CVar &v) { CVar::SetObject(v, other); });
  // False is the one non-object value accepted here, and it stands for null. The integer 1 below
  // is refused as a type mismatch, 163.
  Write("partner", [](CVar &v) { CVar::SetLogical(v, 0); });
  EXPECT_EQ(gadget->partner, nullptr);
  EXPECT_EQ(RaisedError([&] { Write("partner", [](CVar &v) { CVar::SetInt(v, 1); }); }), 163);
  other->Release();
}

TEST_F(WrapperTest, EnumerationAcceptsOnlyItsChoices) {
  struct Case {
    int32_t value;
    int error;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 192}, {-1, 192}};
  for (const Case &c : cases) {
    EXPECT_EQ(RaisedError([&] { Write("align", [&](CVar &v) { CVar::SetInt(v, c.value); }); }), c.error) << c.value;
  }
  // The cases run in order and 2 was the last accepted value, so finding it here shows that
  // neither 3 nor -1 reached the gadget.
  EXPECT_EQ(gadget->align, 2);
}

TEST_F(WrapperTest, ChangeMarksByHandleAndByIdentifier) {
  IProperties *properties = Properties();
  const uint32_t countId = 1000;
  EXPECT_EQ(properties->IsChanged(countId), 0) << "tracking is off until ResetChanges";
  // The result is the mark as it was before the call. While tracking is off it is 0 and nothing is
  // recorded.
  EXPECT_EQ(properties->SetChanged(countId, 1), 0);
  dispatch->ResetChanges(1);
  // `ResetChanges(1)` switches tracking on with every mark set, so the eleven identifiers 1000 to
  // 1010 all report changed without a write.
  for (uint32_t id = 1000; id <= 1010; ++id) EXPECT_EQ(properties->IsChanged(id), 1) << id;
  EXPECT_EQ(properties->IsChanged(4242), 0) << "no such property";
  dispatch->ResetChanges(0);
  // After the reset to 0 the first call finds the mark clear and returns 0; the second finds the
  // mark just set and returns 1, leaving it clear again for the write below.
  EXPECT_EQ(properties->SetChanged(countId, 1), 0);
  EXPECT_EQ(properties->SetChanged(countId, 0), 1);
  EXPECT_EQ(RaisedError([&] { Write("summary", [](CVar &v) { CVar::SetCString(v, "x"); }); }), 282);
  EXPECT_EQ(properties->IsChanged(1008), 1) << "a refused write still marks the property changed";
}

TEST_F(WrapperTest, ProtectedMembersNeedPrivilegeToReadAndSetTheReadFlag) {
  dispatch->ProtectMember(InternNameCopy("count"));
  dispatch->ProtectMember(InternNameCopy("twice"));
  ProtectedReadFlag() = 0;
  EXPECT_EQ(RaisedError([&] { Read("count"); }), 374);
  EXPECT_EQ(GetErrorText(), "count");
  // The flag is set although the read was refused, so it tells that a protected member was
  // touched, not that its value was delivered.
  EXPECT_EQ(ProtectedReadFlag(), 1);
  EXPECT_EQ(RaisedError([&] { Read("twice"); }), 374);
  EXPECT_EQ(RaisedError([&] { Write("count", [](CVar &v) { CVar::SetInt(v, 1); }); }), 374);
  {
    PrivilegedScope privileged(dispatch);
    ProtectedReadFlag() = 0;
    Read("count");
    EXPECT_EQ(ProtectedReadFlag(), 1) << "set in privileged mode too";
  }
  Write("twice", [](CVar &v) { CVar::SetLogical(v, 0); });  // assigning a method is not checked
}

TEST_F(WrapperTest, MethodsReadAsFunctionsBoundToTheWrapper) {
  Read("twice");
  EXPECT_EQ(cell.tag, TAG_FUNCTION);
  EXPECT_STREQ(NameText(CVar::GetFunctionIndex(cell)), "Gadget::twice");
  // The function is bound to the script face, not to the gadget.
  EXPECT_EQ(cell.w12.bound.object, face);
  Read("onClick");
  // The type is blank but still marks a function, so an empty event can be told from an empty
  // property.
  EXPECT_EQ(cell.tag, TAG_BLANK_FUNCTION) << "an event without handler";
}

TEST_F(WrapperTest, EventHandlersComeAndGo) {
  const uint32_t onClick = Handle("onClick");
  Write("onClick", [](CVar &v) { CVar::SetFunctionRef(v, InternNameCopy("Clicked"), nullptr); });
  EXPECT_EQ(dispatch->HasEventHandler(29), 1);
  EXPECT_EQ(dispatch->HasEventHandler(15), 0);
  Read("onClick");
  EXPECT_STREQ(NameText(CVar::GetFunctionIndex(cell)), "Clicked");
  struct Case {
    const char *what;
    std::function<void(CVar &)> make;
  } clears[] = {
      {"null", [](CVar &v) { CVar::SetBlank(v, TAG_NULL, 0); }},
      {"false", [](CVar &v) { CVar::SetLogical(v, 0); }},
  };
  for (const Case &c : clears) {
    Write("onClick", [](CVar &v) { CVar::SetFunctionRef(v, InternNameCopy("Clicked"), nullptr); });
    Write("onClick", c.make);
    EXPECT_EQ(dispatch->HasEventHandler(29), 0) << c.what;
  }
  EXPECT_EQ(RaisedError([&] { Write("onClick", [](CVar &v) { CVar::SetLogical(v, 1); }); }), 192);
  // The gadget is told of each accepted assignment, 1 for a handler set and 0 for one cleared. The
  // five entries are the first assignment and then a set and a clear for each of the two cases;
  // the refused `true` adds none.
  EXPECT_EQ(gadget->notices, (std::vector<std::pair<uint32_t, int>>{
                                 {onClick, 1}, {onClick, 1}, {onClick, 0}, {onClick, 1}, {onClick, 0}}));
}

TEST_F(WrapperTest, CodeBlockHandlersKeepTheirReferencesBalanced) {
  void *block = GetMemoryBlockRegistry()->Alloc(32, kBlockCode);
  const uint32_t handle = GetMemoryBlockRegistry()->HandleOf(block);
  ScopedCell code;
  CVar::SetCodeBlock(*code, handle, nullptr);
  // The allocation's own reference is dropped, so the count of 1 is the cell's alone and each
  // later change can be put down to the wrapper.
  GetMemoryBlockRegistry()->Release(block);  // the cell holds it now
  EXPECT_EQ(GetMemoryBlockRegistry()->RefCount(block), 1);
  dispatch->PutValue(Handle("onClick"), *code);
  EXPECT_EQ(GetMemoryBlockRegistry()->RefCount(block), 2);
  dispatch->PutValue(Handle("onClick"), *code);
  EXPECT_EQ(GetMemoryBlockRegistry()->RefCount(block), 2) << "one added, one dropped";
  Read("onClick");
  EXPECT_EQ(cell.tag, TAG_CODEBLOCK);
  // The cell read back holds the block too, so it must let go before the final count can show the
  // wrapper's release.
  CVar::Clear(cell);
  Write("onClick", [](CVar &v) { CVar::SetLogical(v, 0); });
  EXPECT_EQ(GetMemoryBlockRegistry()->RefCount(block), 1);
}

TEST_F(WrapperTest, HandlersAreNotReportedWhileTheFormSaysSo) {
  auto *formed = new Gadget;
  // A gadget of its own is needed, because the fixture's does not answer the form interfaces. The
  // flag is set before the wrapper is made.
  formed->answersFormParts = true;
  ISupports *formedFace = formed->ScriptObject();
  IBDispatch *formedDispatch = GetIBDispatch(formedFace);
  uint32_t handle;
  ASSERT_TRUE(formedDispatch->FindMember(InternNameCopy("onClick"), &handle, 0));
  ScopedCell handler;
  CVar::SetFunctionRef(*handler, InternNameCopy("Clicked"), nullptr);
  formedDispatch->PutValue(handle, *handler);
  EXPECT_EQ(formedDispatch->HasEventHandler(29), 1);
  // Only the form's state changes: the handler stays assigned, but `HasEventHandler` stops
  // reporting it.
  formed->formState = 0;
  EXPECT_EQ(formedDispatch->HasEventHandler(29), 0);
  formedFace->Release();
  formed->Release();
}

TEST_F(WrapperTest, ElementsGoToTheNativeIndex) {
  ScopedCell index;
  CVar::SetInt(*index, 2);
  uint32_t handle = 0;
  ASSERT_EQ(dispatch->FindElement(1, &*index, &handle, 0), 1);
  EXPECT_EQ(handle, ElementHandle(2));
  ScopedCell value;
  CVar::SetInt(*value, 99);
  dispatch->PutValue(handle, *value);
  EXPECT_EQ(gadget->elements[2].w0.n, 99);
  dispatch->GetValue(handle, cell);
  EXPECT_EQ(cell.w0.n, 99);
  // Position 9 is refused by the native index, and even `kFindCreate` does not make a bag element
  // in its place.
  CVar::SetInt(*index, 9);
  EXPECT_EQ(dispatch->FindElement(1, &*index, &handle, kFindCreate), 0) << "the index decides";
}

TEST_F(WrapperTest, ElementHandlesKeepPositionsBeyondSixteenBits) {
  for (uint32_t position : {0u, 0xFFFFu, 0x10000u, 0x1234567u})
    EXPECT_EQ(ElementPosition(ElementHandle(position)), position) << position;
  // Bits 16 to 18 hold the kind, so the position's upper part is moved to bit 19 and above. For
  // 0x1234567 the low half 0x4567 stays, 0x123 becomes 0x9180000, and with the kind bit the handle
  // is 0x91C4567, whose kind is still 4.
  EXPECT_EQ(HandleKind(ElementHandle(0x1234567u)), kHandleKindElement);
}

TEST_F(WrapperTest, ClosedWrapperRefusesEveryMemberOperation) {
  // `Close` releases the wrapper's hold on the gadget. This extra reference spans the test and is
  // given back at its end.
  gadget->AddRef();
  dispatch->Close();
  EXPECT_EQ(face->GetInterface(IID_Self), nullptr);
  EXPECT_EQ(RaisedError([&] { Read("count"); }), 281);
  // Handle 1 is passed directly, without a lookup by name, so the error comes from `PutValue`
  // itself.
  EXPECT_EQ(RaisedError([&] { dispatch->PutValue(1, cell); }), 281);
  EXPECT_EQ(RaisedError([&] { GetInterfaceAs<IBDispatchBag>(face, IID_IBDispatchBag)->GetSlotFlags(1); }), 281);
  // Asking for a handler raises nothing on a closed wrapper; it just answers 0.
  EXPECT_EQ(dispatch->HasEventHandler(29), 0);
  gadget->Release();
}
}  // namespace
