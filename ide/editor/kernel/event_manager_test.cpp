// The event manager: delivery order, stopping and restarting, the wildcard
// handlers, changes made during a delivery, re-entry, method handlers, table
// growth and a heap that runs out.
#include "ide/editor/kernel/event_manager.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace edit_kernel {
namespace {

// Exercises the manager only through its factory and virtual interface, with handlers that write
// their names into a log carried by the record. The fixture builds a manager on a counting heap,
// Send dispatches one record and returns the names in call order, and TearDown destroys the
// manager and checks that no block is left. Steps must outlive the dispatches that reach them,
// since the manager is handed their addresses. The id comes first here because the manager reads a
// record's first four bytes as its event id.
struct Record {
  uint32_t id;
  std::vector<std::string> *log;
};

// A handler's context: its name and what it does to the record.
struct Step {
  // The second constructor argument is the id to leave in the record, so Step{"stopper",
  // kEventStop} makes a handler that ends the delivery.
  Step() = default;
  explicit Step(std::string n, uint32_t id = 1) : name(std::move(n)), setId(id) {}
  std::string name;
  uint32_t setId = 1;  // 1: leave the id alone
  std::function<void(Record &)> also;
};

// The hook runs before setId is written, so an id set by the hook lasts only if setId is still 1,
// as in the restart test.
void Logging(void *context, void *record) {
  auto *step = static_cast<Step *>(context);
  auto *r = static_cast<Record *>(record);
  r->log->push_back(step->name);
  if (step->also) step->also(*r);
  if (step->setId != 1) r->id = step->setId;
}

// A heap that counts its live blocks and can be told to refuse.
class CountingHeap final : public IDEHeap {
 public:
  void *Alloc(uint32_t size) override {
    // The counter is the number of requests still granted: with 2, two calls succeed and bring it
    // to 0, and the third and later ones get null until a test resets it. A negative value is
    // never counted down.
    if (refuseAfter == 0) return nullptr;
    if (refuseAfter > 0) --refuseAfter;
    ++live;
    return std::malloc(size);
  }
  void Free(void *block) override {
    if (block) --live;
    std::free(block);
  }
  // Neither reads refuseAfter nor changes live, so a refusal can be staged only on Alloc.
  void *Realloc(uint32_t size, void *block) override { return std::realloc(block, size); }
  uint16_t GetFlags() override { return 0; }
  void SetFlags(uint16_t) override {}
  bool Validate() override { return true; }
  bool ValidateBlock(void *) override { return true; }
  bool ValidatePointer(void *) override { return true; }
  int live = 0;
  int refuseAfter = -1;  // -1 never
};

// Each test gets its own heap and manager, so handlers and refusals do not carry over from one
// test to the next.
class EventManager : public testing::Test {
 protected:
  void SetUp() override {
    factory = EVENTMGRINIT(kEventManagerVersion);
    ASSERT_NE(factory, nullptr);
    manager = factory->CreateEventMgr(GetOSServices(), &heap);
    ASSERT_NE(manager, nullptr);
  }
  void TearDown() override {
    // The pointer goes in by reference and must come back null. The block count is read after
    // that, so it also covers what a test's failed or queued changes allocated.
    EXPECT_TRUE(factory->DestroyEventMgr(manager));
    EXPECT_EQ(manager, nullptr);
    EXPECT_EQ(heap.live, 0) << "every block goes back to the heap";
  }
  // The log lives on this stack frame and handlers reach it through the record, which works
  // because Dispatch calls them before it returns.
  std::vector<std::string> Send(uint32_t id) {
    std::vector<std::string> log;
    Record record{id, &log};
    manager->Dispatch(&record);
    return log;
  }
  CountingHeap heap;
  EventMgrFactory *factory = nullptr;
  EventMgr *manager = nullptr;
};

TEST(EventManagerEntry, AnswersTheFactoryForEveryVersionOneZero) {
  EXPECT_NE(EVENTMGRINIT(0x01000000), nullptr);
  // The low 16 bits are ignored, and every accepted version yields the same factory object.
  EXPECT_EQ(EVENTMGRINIT(0x0100FFFF), EVENTMGRINIT(0x01000000));
  EXPECT_EQ(EVENTMGRINIT(0x02000000), nullptr);
  EXPECT_EQ(EVENTMGRINIT(0x01010000), nullptr);
}

TEST_F(EventManager, CallsHandlersByPriorityKeepingTheOrderOfEqualOnes) {
  Step a{"first 5"}, b{"0"}, c{"second 5"}, d{"top"};
  manager->AddHandler(&a, Logging, 5, 7);
  manager->AddHandler(&b, Logging, 0, 7);
  manager->AddHandler(&c, Logging, 5, 7);
  // Read as signed, this priority would be -1 and would sort ahead of 0.
  manager->AddHandler(&d, Logging, 0xFFFFFFFF, 7);  // unsigned: last
  EXPECT_EQ(Send(7), (std::vector<std::string>{"0", "first 5", "second 5", "top"}));
  EXPECT_TRUE(Send(8).empty()) << "an id nobody handles";
}

TEST_F(EventManager, StopEndsTheDeliveryButTheWildcardStillSeesTheRecord) {
  Step stopper{"stopper", kEventStop}, later{"later"}, wild{"wildcard"};
  manager->AddHandler(&stopper, Logging, 1, 7);
  manager->AddHandler(&later, Logging, 2, 7);
  manager->AddHandler(&wild, Logging, 0, kEventWildcard);
  // The wildcard's priority 0 does not put it before the stopper's 1: wildcard handlers run after
  // the id's own list, not merged into it.
  EXPECT_EQ(Send(7), (std::vector<std::string>{"stopper", "wildcard"}));
  EXPECT_EQ(Send(9), (std::vector<std::string>{"wildcard"})) << "ids without handlers reach the wildcard";
  EXPECT_EQ(Send(kEventWildcard), (std::vector<std::string>{"wildcard"})) << "once, not twice";
}

TEST_F(EventManager, RestartDeliversAgainWithTheIdPutBack) {
  int turns = 0;
  Step again{"again"};
  again.also = [&](Record &r) {
    // Turns 1 and 2 ask for a restart and turn 3 does not, so "after" is reached once, behind
    // three calls of "again".
    if (++turns < 3) r.id = kEventRestart;
  };
  Step after{"after"};
  after.also = [&](Record &r) { EXPECT_EQ(r.id, 7u); };
  manager->AddHandler(&again, Logging, 1, 7);
  manager->AddHandler(&after, Logging, 2, 7);
  EXPECT_EQ(Send(7), (std::vector<std::string>{"again", "again", "again", "after"}));
}

TEST_F(EventManager, ChangesDuringADeliveryActAfterIt) {
  Step added{"added"}, self{"self-removing"}, adder{"adder"};
  // The handler removes itself while its own list is being walked; the manager must hold the
  // removal back until the walk is over.
  self.also = [&](Record &) { manager->RemoveHandler(&self, Logging, 7); };
  adder.also = [&](Record &) { manager->AddHandler(&added, Logging, 0, 7); };
  manager->AddHandler(&self, Logging, 1, 7);
  manager->AddHandler(&adder, Logging, 2, 7);
  EXPECT_EQ(Send(7), (std::vector<std::string>{"self-removing", "adder"}));
  // Without this the second delivery would queue "added" once more.
  adder.also = nullptr;
  // "added" has priority 0 and so goes first, although it was registered last.
  EXPECT_EQ(Send(7), (std::vector<std::string>{"added", "adder"}));
}

TEST_F(EventManager, ADispatchOfTheSameIdFromItsOwnHandlerDoesNothing) {
  Step inner{"inner"}, outer{"outer"}, other{"other id"};
  std::vector<std::string> nested;
  outer.also = [&](Record &) {
    // The inner record has the id now being delivered, so it is dropped; otherwise this hook would
    // call itself without end. Id 8 is not in delivery and goes through.
    Record again{7, &nested};
    manager->Dispatch(&again);
    Record different{8, &nested};
    manager->Dispatch(&different);
  };
  manager->AddHandler(&outer, Logging, 1, 7);
  manager->AddHandler(&other, Logging, 1, 8);
  EXPECT_EQ(Send(7), (std::vector<std::string>{"outer"}));
  EXPECT_EQ(nested, (std::vector<std::string>{"other id"}));
}

TEST_F(EventManager, RemovalMatchesTheHandlerNotItsPriority) {
  Step a{"a"}, b{"b"};
  manager->RemoveHandler(&a, Logging, 7);  // never added
  manager->AddHandler(&a, Logging, 1, 7);
  manager->AddHandler(&b, Logging, 2, 7);
  manager->AddHandler(&a, Logging, 3, 7);
  manager->RemoveHandler(&b, Logging, 99);  // another id
  EXPECT_EQ(Send(7), (std::vector<std::string>{"a", "b", "a"}));
  // RemoveHandler takes no priority, so the first match in list order goes: the one at 1, leaving
  // the one at 3 behind "b".
  manager->RemoveHandler(&a, Logging, 7);
  EXPECT_EQ(Send(7), (std::vector<std::string>{"b", "a"})) << "only the first of two identical handlers";
}

struct Base {
  std::vector<std::string> calls;
};
struct Derived {
  int padding = 0;
  Base *shared;  // a virtual base reached through a stored pointer
  Base own;
};

void CallMethod(void *object, void *record) {
  static_cast<Base *>(object)->calls.push_back(std::to_string(static_cast<Record *>(record)->id));
}

TEST_F(EventManager, MethodHandlersFindTheirObjectThroughIndexAndAdjustment) {
  Base virtualBase;
  Derived object;
  object.shared = &virtualBase;
  int32_t ownOffset = static_cast<int32_t>(offsetof(Derived, own));
  // The index is the offset of the stored pointer plus one, which keeps 0 free to mean no virtual
  // base. With the pointer at offset 8, the index is 9.
  int32_t baseIndex = static_cast<int32_t>(offsetof(Derived, shared)) + 1;
  manager->AddMethodHandler(&object, CallMethod, ownOffset, 0, 1, 5);
  manager->AddMethodHandler(&object, CallMethod, 0, baseIndex, 2, 5);
  Send(5);
  EXPECT_EQ(object.own.calls, std::vector<std::string>{"5"});
  EXPECT_EQ(virtualBase.calls, std::vector<std::string>{"5"});
  manager->RemoveMethodHandler(&object, CallMethod, 0, 0, 5);  // wrong adjustment: not the same handler
  manager->RemoveMethodHandler(&object, CallMethod, ownOffset, 0, 5);
  Send(6);
  Send(5);
  // The own handler was removed after its first call, while the one through the virtual base also
  // saw the second record 5. Record 6 reaches neither.
  EXPECT_EQ(object.own.calls.size(), 1u);
  EXPECT_EQ(virtualBase.calls.size(), 2u);
}

TEST_F(EventManager, ManyIdsAndHandlersGrowTheTablesInUnsignedOrder) {
  // Room for one handler per list and two ids, so the 41 ids and the 40 handlers of id 1000 force
  // repeated growth.
  manager->SetCapacities(1, 2);
  // Sized once before the loop, because the address of each element becomes a handler's context
  // and must not move.
  std::vector<Step> steps(40);
  for (int i = 0; i < 40; ++i) {
    steps[i].name = std::to_string(i);
    // Odd steps get ids with the top bit set, even ones 100 down to 62. Step 3 gets 0x80000003 and
    // step 4 gets 96; a signed comparison would order them the other way round.
    uint32_t id = (i % 2) ? 0x80000000u + i : static_cast<uint32_t>(100 - i);
    manager->AddHandler(&steps[i], Logging, static_cast<uint32_t>(i), id);
    manager->AddHandler(&steps[i], Logging, static_cast<uint32_t>(i), 1000);
  }
  for (int i = 0; i < 40; ++i) {
    uint32_t id = (i % 2) ? 0x80000000u + i : static_cast<uint32_t>(100 - i);
    EXPECT_EQ(Send(id), std::vector<std::string>{std::to_string(i)}) << i;
  }
  EXPECT_EQ(Send(1000).size(), 40u);
  EXPECT_EQ(Send(1000).front(), "0");
}

TEST_F(EventManager, AHeapThatRunsOutLeavesTheTablesAsTheyWere) {
  Step a{"a"}, b{"b"};
  manager->AddHandler(&a, Logging, 1, 7);
  for (int refuse = 0; refuse < 4; ++refuse) {
    // Each round moves the first refusal one allocation later, so the two additions below fail at
    // different points.
    heap.refuseAfter = refuse;
    manager->AddHandler(&b, Logging, 2, 7);    // the list must grow
    manager->AddHandler(&b, Logging, 2, 300);  // a new id
    heap.refuseAfter = -1;
    std::vector<std::string> seven = Send(7);
    ASSERT_FALSE(seven.empty());
    EXPECT_EQ(seven.front(), "a");
  }
  Step late{"late"}, adder{"adder"};
  adder.also = [&](Record &) {
    heap.refuseAfter = 0;  // no room to queue the change
    manager->AddHandler(&late, Logging, 0, 7);
    heap.refuseAfter = -1;
  };
  manager->AddHandler(&adder, Logging, 3, 7);
  // Had the change been kept, one of the two deliveries would have been longer than the other.
  EXPECT_EQ(Send(7).size(), Send(7).size()) << "the dropped change never arrives";
  EXPECT_EQ(Send(7).front(), "a");
}

}  // namespace
}  // namespace edit_kernel
