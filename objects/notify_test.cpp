/*
 * Checks how a notifier delivers notices to its subscribers. Each test subscribes the Record
 * callback, or one that calls it, with the address of a fixture integer as target, then compares
 * the deliveries list with the expected calls in order. The list is shared by all tests, so the
 * fixture empties it before each one.
 */
#include "foundation/interface_ids.h"
#include "foundation/notify.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
struct Delivery {
  void *target;
  ISupports *owner;
  int code;
  bool operator==(const Delivery &) const = default;
};
std::vector<Delivery> deliveries;
void Record(void *target, ISupports *owner, int code) { deliveries.push_back({target, owner, code}); }

class NotifyTest : public ::testing::Test {
 protected:
  void SetUp() override { deliveries.clear(); }
  // The notifier is given up through Release, not delete.
  void TearDown() override { notifier->Release(); }
  // The owner is declared before the notifier, whose initializer takes its address.
  CSupports owner;
  CNotify *notifier = new CNotify(&owner);
  int a = 0, b = 0, c = 0;
};
}  // namespace

TEST_F(NotifyTest, AnswersOnlyItsOwnInterface) {
  EXPECT_EQ(notifier->GetInterface(IID_INotify), static_cast<INotify *>(notifier));
  EXPECT_EQ(notifier->GetInterface(IID_IBDispatch), nullptr);
}

// A change code arrives with bit 0 set: 0 becomes 1 and 8 becomes 9. The end of the owner arrives
// as 2, and a subscriber to both kinds gets both.
TEST_F(NotifyTest, ChangeNoticesCarryBitZeroAndReachOnlyChangeSubscribers) {
  notifier->Advise(kNotifyChanges, Record, &a);
  notifier->Advise(kNotifyOwnerGone, Record, &b);
  notifier->Advise(kNotifyChanges | kNotifyOwnerGone, Record, &c);
  notifier->Notify(0);
  notifier->Notify(8);
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{&a, &owner, 1}, {&c, &owner, 1}, {&a, &owner, 9}, {&c, &owner, 9}}));
  deliveries.clear();
  notifier->NotifyOwnerGone();
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{&b, &owner, 2}, {&c, &owner, 2}}));
}

// Advise answers the slot number, and the freed slot 1 is given out again before a new slot 3
// would be.
TEST_F(NotifyTest, FreedSubscriptionIsReusedAndEmptinessFollows) {
  EXPECT_EQ(notifier->IsEmpty(), 1);
  EXPECT_EQ(notifier->Advise(kNotifyChanges, Record, &a), 0);
  EXPECT_EQ(notifier->Advise(kNotifyChanges, Record, &b), 1);
  EXPECT_EQ(notifier->Advise(kNotifyChanges, Record, &c), 2);
  notifier->Unadvise(1);
  notifier->Unadvise(1);  // an empty slot is left alone
  EXPECT_EQ(notifier->Advise(kNotifyChanges, Record, &b), 1);
  notifier->Unadvise(0);
  notifier->Unadvise(1);
  EXPECT_EQ(notifier->IsEmpty(), 0);
  notifier->Unadvise(2);
  EXPECT_EQ(notifier->IsEmpty(), 1);
}

TEST_F(NotifyTest, SuspendedMarkDoesNotStopDelivery) {
  notifier->Advise(kNotifyChanges, Record, &a);
  notifier->Suspend(0, 0);
  notifier->Notify(0);
  EXPECT_EQ(deliveries.size(), 1u);
}

namespace {
// The callback gets no notifier argument, so the test must set this before the first notice.
CNotify *unsubscribing = nullptr;
void UnadviseSelf(void *target, ISupports *owner, int code) {
  Record(target, owner, code);
  // Slot 0 is right only while this callback is the first one subscribed.
  unsubscribing->Unadvise(0);
}
}  // namespace

TEST_F(NotifyTest, SubscriberMayUnsubscribeWhileANoticeIsDelivered) {
  unsubscribing = notifier;
  notifier->Advise(kNotifyChanges, UnadviseSelf, &a);
  notifier->Advise(kNotifyChanges, Record, &b);
  notifier->Notify(0);
  notifier->Notify(0);
  // The first notice still reaches b after a has left; the second reaches b alone.
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{&a, &owner, 1}, {&b, &owner, 1}, {&b, &owner, 1}}));
}
