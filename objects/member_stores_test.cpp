// Numbers stored into an object's member by the loop's own store: whatever
// guards the member (read-only and protected slots, a released object, a
// notifier to tell, a value that holds a reference) leaves the store to the
// object, so the outcome is the object's own store's.
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/notify.h"
#include "foundation/var.h"
#include "objects/dispatch_bag.h"
#include "platform/mfc/supports.h"
#include "script/vm/calls.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using MemberStores = ScriptRuntimeTest;

int memberStoreNotices = 0;

// guard(): hands the object in variable `o` to the case's change and keeps
// a hold on it for the test to read member x afterwards.
struct CGuardMember : INativeFunction {
  int16_t name = InternNameCopy("guard");
  std::function<void(CBDispatchBag &, uint32_t)> change;
  CBDispatchBag *object = nullptr;
  CGuardMember() { DefineNativeFunction(name, this); }
  ~CGuardMember() override {
    UndefineNativeFunction(name, this);
    if (object) object->Release();
  }
  void Call(int, CVar &result, ISupports *) override {
    ISupports *held = GetNameEntry(InternNameCopy("o")).variable->w0.object;
    object = GetInterfaceAs<CBDispatchBag>(held, IID_CBDispatchBag);
    object->AddRef();
    uint32_t handle = 0;
    object->FindMember(InternNameCopy("x"), &handle, 0);
    change(*object, handle);
    CVar::SetLogical(result, 0);
  }
  // Member x's value as the object reads it (a protected one too).
  std::string X() {
    CVar value{};
    uint32_t handle = 0;
    object->FindMember(InternNameCopy("x"), &handle, 0);
    const int privileged = object->EnterPrivileged();
    object->GetValue(handle, value);
    object->SetPrivileged(privileged);
    std::string text = value.tag == TAG_INT ? std::to_string(value.w0.n) : "not a whole number";
    CVar::Clear(value);
    return text;
  }
};

TEST_F(MemberStores, AGuardedMemberIsStoredByItsObject) {
  const struct {
    const char *what;
    const char *before;  // x's value, then guard(), then the store run three times
    std::function<void(CBDispatchBag &, uint32_t)> change;
    const char *ending;  // "" or the error that ends the run
    const char *sumX;    // x after `o.x = o.x + 1`; null: that store is not tried
    int notices;         // the notifier's notices for each store
  } cases[] = {
      {"a plain member", "1", [](CBDispatchBag &, uint32_t) {}, "", "4", 0},
      {"a member holding a text", "\"a\"", [](CBDispatchBag &, uint32_t) {}, "", nullptr, 0},
      {"a member holding an object", "new Object()", [](CBDispatchBag &, uint32_t) {}, "", nullptr, 0},
      {"a read-only member", "1",
       [](CBDispatchBag &bag, uint32_t handle) { bag.SetSlotFlags(handle, bag.GetSlotFlags(handle) | kSlotReadOnly); },
       "282", "1", 0},
      {"a member read-only while the program runs", "1",
       [](CBDispatchBag &bag, uint32_t handle) {
         bag.SetSlotFlags2(handle, bag.GetSlotFlags2(handle) | kSlot2ReadOnlyAtRunTime);
       },
       "282", "1", 0},
      {"a protected member", "1",
       [](CBDispatchBag &bag, uint32_t handle) { bag.SetSlotFlags(handle, bag.GetSlotFlags(handle) | kSlotProtected); },
       "374", "1", 0},
      {"a protected member of a privileged object", "1",
       [](CBDispatchBag &bag, uint32_t handle) {
         bag.SetSlotFlags(handle, bag.GetSlotFlags(handle) | kSlotProtected);
         bag.EnterPrivileged();
       },
       "", "4", 0},
      {"an object whose changes are told", "1",
       [](CBDispatchBag &bag, uint32_t) {
         GetInterfaceAs<INotify>(&bag, IID_INotify)
             ->Advise(kNotifyChanges, [](void *, ISupports *, int) { ++memberStoreNotices; }, nullptr);
       },
       "", "4", 1},
      {"a released object", "1", [](CBDispatchBag &bag, uint32_t) { bag.Close(); }, "281", "", 0},
  };
  for (const auto &c : cases) {
    for (const char *store : {"o.x = o.x + 1", "o.x = 7"}) {
      const bool sum = std::string(store) == "o.x = o.x + 1";
      if (sum && !c.sumX) continue;
      const std::string what = std::string(c.what) + ", " + store;
      CGuardMember guard;
      guard.change = c.change;
      memberStoreNotices = 0;
      const std::string source = std::string("o = new Object()\no.x = ") + c.before +
                                 "\nguard()\nfor (i = 0; i < 3; i++) " + store + "\n? \"done\"\n";
      const bool stores = !*c.ending;
      EXPECT_EQ(RunProgram(source), stores ? "done\n" : Error(std::stoi(c.ending))) << what;
      EXPECT_EQ(memberStoreNotices, stores ? 3 * c.notices : 0) << what;
      if (guard.object->IsReleased()) continue;
      EXPECT_EQ(guard.X(), sum ? c.sumX : stores ? "7" : c.before) << what;
    }
  }
}

}  // namespace
