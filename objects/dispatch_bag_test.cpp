/*
 * Exercises the property bag through its public calls: finding, making, deleting and protecting
 * members, reading and writing values, closing, and telling subscribers. Members are addressed by
 * handles, which FindMember and FindElement give out and the value calls take; failures are raised
 * as numbered run-time errors, which ErrorOf turns into plain integers. The fixture owns one
 * reference to a fresh bag and a cell for values read from it. The last tests put a native object
 * behind a wrapper and follow who keeps whom alive until the wrapper is released or closed.
 */
#include "objects/auto_dispatch.h"
#include "objects/dispatch_bag.h"
#include "objects/dispatch_helpers.h"
#include "foundation/interface_ids.h"
#include "foundation/notify.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {
// The number of the run-time error that `action` raises, 0 when none.
template <typename Action>
int ErrorOf(Action action) {
  return RaisedError(action);
}

// An integer index value for element lookups (integers hold no references,
// so a few cells in turn serve every call).
const CVar *IndexCell(int32_t n) {
  static CVar cells[4];
  static int next = 0;
  // The fifth call takes the first call's cell again, so a returned pointer is good for the next
  // three calls and must not be kept longer.
  CVar &cell = cells[next++ % 4];
  CVar::Init(cell);
  CVar::SetInt(cell, n);
  return &cell;
}

int32_t CountOf(ISupports *object) {
  // AddRef returns the raised count, so the result is the count before the probe. The object must
  // be alive, held by someone else, or the Release would destroy it.
  int32_t count = object->AddRef();
  object->Release();
  return count - 1;
}

class BagTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    bag = new CBDispatchBagDebug;
  }
  void TearDown() override {
    // The cell may still hold a reference from the last value read, so it is cleared before the
    // bag goes.
    CVar::Clear(cell);
    bag->Release();
    ValueRuntimeTest::TearDown();
  }
  // With the default flags this finds or makes the member; with 0 it expects the member to exist
  // and records a failure otherwise.
  uint32_t Member(const char *name, uint32_t flags = kFindCreate) {
    uint32_t handle = 0;
    EXPECT_EQ(bag->FindMember(InternNameCopy(name), &handle, flags), 1) << name;
    return handle;
  }
  void Put(uint32_t handle, int32_t n) {
    // An integer holds no reference, so this local needs no Clear even when PutValue raises an
    // error.
    CVar value{};
    CVar::SetInt(value, n);
    bag->PutValue(handle, value);
  }
  // Reads the integer part whatever the tag says, so it suits members known to hold integers. The
  // value stays in `cell`, where a test can look at the tag.
  int32_t Get(uint32_t handle) {
    bag->GetValue(handle, cell);
    return cell.w0.n;
  }

  CBDispatchBag *bag = nullptr;
  CVar cell{};
};
}  // namespace

TEST_F(BagTest, AnswersItsInterfacesWithoutCounting) {
  // The casts matter: each interface is a base of the bag and may lie at its own address, and the
  // pointer returned has to be that of the base asked for.
  EXPECT_EQ(bag->GetInterface(IID_IBDispatch), static_cast<IBDispatch *>(bag));
  EXPECT_EQ(bag->GetInterface(IID_IBDispatchBag), static_cast<IBDispatchBag *>(bag));
  EXPECT_EQ(bag->GetInterface(IID_CBDispatchBag), bag);
  EXPECT_NE(bag->GetInterface(IID_INotify), nullptr);
  EXPECT_EQ(bag->GetInterface(IID_IBDispatch), bag->GetInterface(IID_IBDispatch));
  EXPECT_EQ(bag->GetInterface(IID_IDateObject), nullptr);
  // Still 1 after all the queries above, so a caller must not release a pointer it got from
  // GetInterface.
  EXPECT_EQ(CountOf(bag), 1);
  EXPECT_STREQ(bag->GetClassName(), "Object");
}

TEST_F(BagTest, SlotsAndValueArrayGrowByDoubling) {
  struct Step { int members; int32_t capacity; };
  // Pairs of member count and expected capacity. `made` runs on from step to step, so {5, 8} adds
  // just the fifth member, the one that no longer fits in four cells, and {9, 16} the ninth.
  const Step steps[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}};
  int made = 0;
  for (const Step &step : steps) {
    while (made < step.members) {
      uint32_t handle = Member(("m" + std::to_string(made)).c_str());
      EXPECT_EQ(handle, kHandleBagSlot | static_cast<uint32_t>(made));
      Put(handle, made * 10);
      ++made;
    }
    EXPECT_EQ(bag->ValueCapacity(), step.capacity) << step.members << " members";
  }
  // Read again after the last growth, so values written when there was room for four must have
  // survived both moves.
  for (int i = 0; i < made; ++i) EXPECT_EQ(Get(kHandleBagSlot | i), i * 10);
}

TEST_F(BagTest, FindWithoutCreateMakesNothing) {
  uint32_t handle = 0;
  EXPECT_EQ(bag->FindMember(InternNameCopy("missing"), &handle, 0), 0);
  EXPECT_EQ(bag->SlotCount(), 0);
  EXPECT_EQ(ErrorOf([&] { FindMemberOrFail(bag, InternNameCopy("missing"), false); }), 167);
  EXPECT_EQ(GetErrorText(), "missing");
  // The failed look-ups took no slot, so the first member made gets slot 0 and its handle is the
  // bare kHandleBagSlot.
  EXPECT_EQ(FindMemberOrFail(bag, InternNameCopy("made"), true), kHandleBagSlot);
  EXPECT_EQ(FindMemberOrFail(bag, InternNameCopy("made"), false), kHandleBagSlot);
}

TEST_F(BagTest, DeletedMemberIsFoundAgainOnlyWhenCreatedAndRevivesItsSlot) {
  uint32_t a = Member("a");
  uint32_t b = Member("b");
  Put(b, 7);
  bag->DeleteMember(b);
  // Deleting keeps the slot and marks it, so the handles of other members stay valid.
  EXPECT_EQ(bag->GetSlotFlags(b), kSlotPresent | kSlotDeleted);
  uint32_t handle = 0;
  EXPECT_EQ(bag->FindMember(InternNameCopy("b"), &handle, 0), 0);
  // Making the name again returns the old handle with the new flags in place of the old ones:
  // kSlotDeleted is gone, and kFindCreate, a request to the look-up, is not stored.
  EXPECT_EQ(Member("b", kFindCreate | kSlotWritten), b);
  EXPECT_EQ(bag->GetSlotFlags(b), kSlotPresent | kSlotWritten);
  bag->GetValue(b, cell);
  // The earlier 7 must not come back: a revived member starts as logical false.
  EXPECT_EQ(cell.tag, TAG_LOGICAL);
  EXPECT_EQ(cell.w0.n, 0);
  EXPECT_EQ(Member("a", 0), a);
  EXPECT_EQ(bag->SlotCount(), 2);
}

TEST_F(BagTest, ElementKeysUseTheLowSixteenBitsOfTheIndex) {
  struct Case { int32_t index; int32_t sameAs; };
  // 70000 - 65536 = 4464, and -1 has the low bits 0xFFFF, which is 65535. Each index makes an
  // element that its partner must then find without creating; 5 is the ordinary case.
  const Case cases[] = {{5, 5}, {70000, 4464}, {-1, 65535}};
  for (const Case &c : cases) {
    uint32_t made = 0, found = 0;
    ASSERT_EQ(bag->FindElement(1, IndexCell(c.index), &made, kFindCreate), 1);
    EXPECT_EQ(bag->FindElement(1, IndexCell(c.sameAs), &found, 0), 1) << c.index;
    EXPECT_EQ(found, made) << c.index;
  }
  EXPECT_EQ(bag->SlotCount(), 3);
  uint32_t handle = 0;
  EXPECT_EQ(bag->FindElement(1, IndexCell(6), &handle, 0), 0);
  EXPECT_EQ(ErrorOf([&] { FindElementOrFail(bag, 1, IndexCell(6), false); }), 193);
}

TEST_F(BagTest, DeletedElementStillCountsAsFound) {
  uint32_t element = FindElementOrFail(bag, 1, IndexCell(3), true);
  bag->DeleteMember(element);
  // Unlike a deleted member, which a look-up by name without kFindCreate no longer finds, a
  // deleted element keeps answering with its handle.
  EXPECT_EQ(FindElementOrFail(bag, 1, IndexCell(3), false), element);
}

// Users keep the handle a bag gave for a name while the bag's member table
// keeps its version: every change to what FindMember answers gives a version
// no bag had before, and reading or writing values keeps it.
TEST_F(BagTest, EveryChangeToTheMemberTableGivesAVersionNeverSeenBefore) {
  const uint32_t kept = Member("kept");
  const uint32_t gone = Member("gone");
  uint32_t handle = 0;
  struct Case {
    const char *change;
    std::function<void()> run;
    bool newVersion;
  };
  // The cases share one bag and run in this order, which matters: "gone" must be deleted before it
  // is made again, and "kept" is read and written before it is protected, since both would then
  // raise an error.
  const Case cases[] = {
      {"a value written", [&] { Put(kept, 1); }, false},
      {"a value read", [&] { Get(kept); }, false},
      {"a member found", [&] { Member("kept", 0); }, false},
      {"a member found by a look-up that may create", [&] { Member("kept"); }, false},
      {"a missing member looked for", [&] { EXPECT_EQ(bag->FindMember(InternNameCopy("none"), &handle, 0), 0); }, false},
      {"a member protected", [&] { bag->ProtectMember(InternNameCopy("kept")); }, false},
      {"a member made", [&] { Member("made"); }, true},
      {"a member deleted", [&] { bag->DeleteMember(gone); }, true},
      {"a deleted member made again", [&] { Member("gone"); }, true},
      {"slot flags set", [&] { bag->SetSlotFlags(kept, kSlotPresent | kSlotProtected); }, true},
      {"an element made", [&] { FindElementOrFail(bag, 1, IndexCell(2), true); }, true},
  };
  uint64_t newest = bag->MemberTableVersion();
  ASSERT_NE(newest, 0u);
  for (const Case &c : cases) {
    const uint64_t before = bag->MemberTableVersion();
    c.run();
    if (c.newVersion) {
      // Greater than the newest version so far, not merely different, so that no earlier number
      // can turn up again.
      EXPECT_GT(bag->MemberTableVersion(), newest) << c.change;
      newest = bag->MemberTableVersion();
    } else {
      EXPECT_EQ(bag->MemberTableVersion(), before) << c.change;
    }
  }
  // Another bag, then this one closed: a closed bag's answers are errors
  // and are never kept, whatever happens to it later.
  CBDispatchBag *other = new CBDispatchBagDebug;
  // Versions come from one sequence shared by all bags, so one bag's number cannot match
  // another's.
  EXPECT_GT(other->MemberTableVersion(), newest);
  other->Release();
  bag->Close();
  EXPECT_EQ(bag->MemberTableVersion(), 0u);
  // On an open bag this call gives a new version; on a closed one the version has to stay 0, the
  // mark for answers that must not be kept.
  bag->SetSlotFlags(kept, kSlotPresent);
  EXPECT_EQ(bag->MemberTableVersion(), 0u);
}

// A plain object shows the interpreter its slots' cells (read there when
// the member is not protected) as they move with the bag's growth; a bag of
// another class shows none unless its GetValue of a slot is the bag's, and a
// closed bag has none left to show.
TEST_F(BagTest, APlainObjectShowsItsMemberCellsWhileItHasThem) {
  // Asked for once, before there are members. The structure stays in place while the arrays it
  // points to move, so users keep this pointer and read `values` and `flags` afresh after each
  // change.
  const MemberCells *cells = bag->OwnMemberCells();
  ASSERT_NE(cells, nullptr);
  const uint32_t a = Member("a");
  Put(a, 1);
  // Ten members in all take the capacity from 4 to 8 to 16, so the cell of "a" moves twice before
  // it is read.
  for (int i = 0; i < 9; ++i) Member(("m" + std::to_string(i)).c_str());
  // Cells are indexed by slot number, which is the handle without its kHandleBagSlot bit.
  const uint32_t slot = a - kHandleBagSlot;
  EXPECT_EQ(cells->count, bag->SlotCount());
  EXPECT_EQ(cells->values[slot].tag, TAG_INT);
  EXPECT_EQ(cells->values[slot].w0.n, 1);
  EXPECT_EQ(cells->flags[slot], bag->GetSlotFlags(a));
  bag->ProtectMember(InternNameCopy("a"));
  EXPECT_NE(cells->flags[slot] & kSlotProtected, 0u);
  CBDispatchBag *other = new CBDispatchBag;
  EXPECT_EQ(other->OwnMemberCells(), nullptr);
  other->Release();
  bag->Close();
  EXPECT_EQ(cells->count, 0);
}

// A bag made where a freed one lay (the allocator reuses addresses) has a
// version of its own, so what was kept for the freed one cannot pass for it.
TEST_F(BagTest, ABagMadeAtAFreedBagsAddressHasAnotherVersion) {
  // Both bags are built in this storage to force the same address. Their destructors are called by
  // name because the memory is not from the heap and must not be freed.
  alignas(CBDispatchBagDebug) unsigned char place[sizeof(CBDispatchBagDebug)];
  auto *first = new (place) CBDispatchBagDebug;
  const uint64_t freed = first->MemberTableVersion();
  first->~CBDispatchBagDebug();
  auto *second = new (place) CBDispatchBagDebug;
  EXPECT_NE(second->MemberTableVersion(), freed);
  second->~CBDispatchBagDebug();
}

TEST_F(BagTest, ProtectedMemberNeedsPrivilege) {
  uint32_t secret = Member("secret");
  Put(secret, 1);
  bag->ProtectMember(InternNameCopy("secret"));
  EXPECT_EQ(bag->GetSlotFlags(secret) & (kSlotProtected | kSlotReportedProtected),
            kSlotProtected | kSlotReportedProtected);
  EXPECT_EQ(ErrorOf([&] { Get(secret); }), 374);
  EXPECT_EQ(ErrorOf([&] { Put(secret, 2); }), 374);
  // Returns the earlier mode, which is handed back to SetPrivileged below, so a section inside
  // another does not end the outer one's privilege.
  int previous = bag->EnterPrivileged();
  EXPECT_EQ(previous, 0);
  Put(secret, 2);
  EXPECT_EQ(Get(secret), 2);
  bag->SetPrivileged(previous);
  EXPECT_EQ(ErrorOf([&] { Get(secret); }), 374);
  // ProtectMember makes a member that does not exist yet.
  bag->ProtectMember(InternNameCopy("later"));
  // Finding a protected member needs no privilege; the error comes from reading it.
  EXPECT_EQ(ErrorOf([&] { Get(Member("later", 0)); }), 374);
}

TEST_F(BagTest, ReadOnlyMembersRefusePutValueButNotPutValueRaw) {
  uint32_t fixed = Member("fixed", kFindCreate | kSlotReadOnly);
  uint32_t runtime = Member("runtime");
  // The second way to be read-only, kept in a separate flag word. Both must give the same error in
  // PutValue and both must let PutValueRaw through.
  bag->SetSlotFlags2(runtime, kSlot2ReadOnlyAtRunTime);
  EXPECT_FALSE(bag->IsDirty());
  CVar value{};
  CVar::SetInt(value, 5);
  for (uint32_t handle : {fixed, runtime}) {
    EXPECT_EQ(ErrorOf([&] { bag->PutValue(handle, value); }), 282);
    bag->PutValueRaw(handle, value);
    EXPECT_EQ(Get(handle), 5);
  }
  // The flag word is replaced as a whole, so leaving out kSlotReadOnly lifts it and the plain
  // write of 6 succeeds.
  bag->SetSlotFlags(fixed, kSlotPresent);
  EXPECT_TRUE(bag->IsDirty());
  Put(fixed, 6);
  EXPECT_EQ(Get(fixed), 6);
}

TEST_F(BagTest, CloseReleasesValuesAndGuardsEveryLaterOperation) {
  uint32_t text = Member("text");
  uint32_t secret = Member("secret");
  CVar value{};
  CVar::SetCString(value, "kept alive by the bag");
  bag->PutValue(text, value);
  // Borrowed from `value`, not counted. Of the two references found, one is the cell's and one the
  // bag's; Close gives up the bag's.
  ISupports *string = value.w0.object;
  EXPECT_EQ(CountOf(string), 2);
  bag->ProtectMember(InternNameCopy("secret"));
  bag->Close();
  EXPECT_EQ(CountOf(string), 1);
  // Only after the count has been read: this drops the last reference, and `string` is not to be
  // used from here on.
  CVar::Clear(value);
  EXPECT_EQ(bag->IsReleased(), 1);
  EXPECT_EQ(ErrorOf([&] { bag->GetValue(secret, cell); }), 374);  // protection is tested first
  EXPECT_EQ(ErrorOf([&] { bag->GetValue(text, cell); }), 281);
  uint32_t handle;
  const std::vector<std::pair<const char *, std::function<void()>>> guarded = {
      {"FindMember", [&] { bag->FindMember(InternNameCopy("text"), &handle, 0); }},
      {"FindElement", [&] { bag->FindElement(1, IndexCell(0), &handle, kFindCreate); }},
      {"PutValue", [&] { Put(text, 1); }},
      {"PutValueRaw", [&] { bag->PutValueRaw(text, cell); }},
      {"ProtectMember", [&] { bag->ProtectMember(InternNameCopy("text")); }},
      {"DeleteMember", [&] { bag->DeleteMember(text); }},
  };
  for (const auto &[name, action] : guarded) EXPECT_EQ(ErrorOf(action), 281) << name;
}

TEST_F(BagTest, HandleOfNoSlotIsMemberNotFound) {
  // The bag has no slots, so slot 3 is out of range; it raises the same 167 as an unknown name.
  EXPECT_EQ(ErrorOf([&] { bag->GetValue(kHandleBagSlot | 3, cell); }), 167);
}

TEST_F(BagTest, RefusesASlotBeyondWhatAHandleCanAddress) {
  // Runs up to and including the mask, filling 0x8000 slots, numbered 0 to 0x7FFF. Index 0x8000 is
  // still a key of its own in sixteen bits, so it asks for one more slot and must fail without
  // adding it.
  for (int32_t i = 0; i <= static_cast<int32_t>(kHandleSlotMask); ++i) FindElementOrFail(bag, 1, IndexCell(i), true);
  EXPECT_EQ(bag->SlotCount(), 0x8000);
  EXPECT_EQ(ErrorOf([&] { FindElementOrFail(bag, 1, IndexCell(0x8000), true); }), 192);
  EXPECT_EQ(bag->SlotCount(), 0x8000);
}

namespace {
// At namespace scope because the callback is a plain function and the test passes it no context.
// The test empties it before subscribing.
std::vector<int> codes;
void RecordCode(void *, ISupports *, int code) { codes.push_back(code); }
}  // namespace

TEST_F(BagTest, ChangesAndTheOwnersEndReachSubscribers) {
  codes.clear();
  auto *notify = GetInterfaceAs<INotify>(bag, IID_INotify);
  notify->Advise(kNotifyChanges | kNotifyOwnerGone, RecordCode, nullptr);
  uint32_t a = Member("a");
  Put(a, 1);
  FindElementOrFail(bag, 1, IndexCell(4), true);
  bag->NotifyChanged();
  // The whole sequence is compared, so an extra, missing or misplaced code fails. Close then adds
  // 2 through the same subscription.
  EXPECT_EQ(codes, (std::vector<int>{1, 9, 1}));
  bag->Close();
  EXPECT_EQ(codes, (std::vector<int>{1, 9, 1, 2}));
}

TEST_F(BagTest, ClassIdAndFileAreKept) {
  EXPECT_EQ(bag->GetClassFile(), nullptr);
  bag->SetClassFile("C:\\APP\\CUSTOMER.JCF");
  EXPECT_STREQ(bag->GetClassFile(), "C:\\APP\\CUSTOMER.JCF");
  // Takes the place of "Object", the name a bag has when no class was set.
  bag->SetClassId(InternNameCopy("Customer"));
  EXPECT_STREQ(bag->GetClassName(), "Customer");
  EXPECT_EQ(bag->GetFormObject(), nullptr);
  // A plain bag belongs to no form, has no context to activate and handles no events, hence null,
  // -1 and 0.
  EXPECT_EQ(bag->ActivateContext(), -1);
  EXPECT_EQ(bag->HasEventHandler(3), 0);
}

TEST_F(BagTest, ObjectsHeldInMembersKeepTheirReferencesBalanced) {
  auto *inner = new CBDispatchBag;
  CVar value{};
  CVar::SetObject(value, inner);
  // The cell now holds the only reference. PutValue raises the count to 2 and clearing the cell
  // brings it back to 1, the bag's.
  inner->Release();
  uint32_t child = Member("child");
  bag->PutValue(child, value);
  CVar::Clear(value);
  EXPECT_EQ(CountOf(inner), 1);
  bag->GetValue(child, cell);
  EXPECT_EQ(cell.w0.object, inner);
  EXPECT_EQ(CountOf(inner), 2);
  // The count drops from 2 to 1: the bag's reference goes at once with the member, and the one in
  // `cell` keeps `inner` alive until TearDown.
  bag->DeleteMember(child);
  EXPECT_EQ(CountOf(inner), 1);
}

namespace {
// Reports its own end through a flag of the test's, which must outlive it, so tests can see when
// the last reference went.
class Native : public CSupports {
 public:
  explicit Native(bool &destroyed) : destroyed_(destroyed) {}
  ~Native() override { destroyed_ = true; }
  void *GetInterface(int id) override { return id == IID_Self ? this : nullptr; }

 private:
  bool &destroyed_;
};

// A wrapper of a class without members.
ISupports *PlainWrapperOf(Native *native, CAutoDispatch *&link) {
  // Each table holds just its end mark (a null pointer, a zero entry, kEndOfEvents), so a walk
  // over it stops at once. They are static because they are used after this function returns.
  static PropertyDescriptor *const noProperties[] = {nullptr};
  static MethodDescriptor noMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
  static const int32_t noEvents[] = {kEndOfEvents};
  static const ClassDescriptor plainClass = {"Object", noProperties, noMethods, noEvents};
  static CDispatchMap *plainClassMap = nullptr;
  return WrapperOf(native, link, plainClass, plainClassMap);
}
}  // namespace

TEST_F(BagTest, WrapperHoldsItsNativeObjectAndForwardsQueries) {
  bool destroyed = false;
  auto *native = new Native(destroyed);
  CAutoDispatch *link = nullptr;
  ISupports *wrapper = PlainWrapperOf(native, link);
  // While `link` names a wrapper, a second request gives the same one with another reference,
  // which the next line returns.
  EXPECT_EQ(PlainWrapperOf(native, link), wrapper);
  wrapper->Release();
  // Gives up the creator's reference; the wrapper's own keeps the native object alive until the
  // wrapper's last Release.
  native->Release();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(wrapper->GetInterface(IID_Self), native);
  EXPECT_EQ(wrapper->GetInterface(IID_IBDispatch), static_cast<IBDispatch *>(link));
  wrapper->Release();
  EXPECT_TRUE(destroyed);
}

TEST_F(BagTest, ClosedWrapperLetsGoOfItsNativeObject) {
  bool destroyed = false;
  auto *native = new Native(destroyed);
  CAutoDispatch *link = nullptr;
  ISupports *wrapper = PlainWrapperOf(native, link);
  native->AddRef();
  native->Release();
  // The pair above changes nothing; this Release drops the creator's reference and leaves the
  // wrapper as the only owner.
  native->Release();
  GetIBDispatch(wrapper)->Close();
  EXPECT_TRUE(destroyed);
  // Closing also resets the caller's link, so that variable has to live as long as the open
  // wrapper. `native` is gone by now, but the wrapper itself still answers for IBDispatch until it
  // is released.
  EXPECT_EQ(link, nullptr);
  EXPECT_EQ(wrapper->GetInterface(IID_Self), nullptr);
  EXPECT_EQ(wrapper->GetInterface(IID_IBDispatch), GetIBDispatch(wrapper));
  wrapper->Release();
}
