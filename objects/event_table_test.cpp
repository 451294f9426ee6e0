/*
 * Checks the event table from outside, through its two accessors. One test walks all the rows and
 * compares each stored length and interned id with the row's name; the other compares selected
 * rows, column by column, with values written out by hand.
 */
#include "objects/event_table.h"

#include "foundation/name_table.h"
#include "tests/support/value_runtime.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Neither test calls `InitEventTable`, so both depend on the lengths and ids being filled in
// before their bodies run.
class EventTableTest : public ValueRuntimeTest {};

TEST_F(EventTableTest, NamesAreInternedAndEventsOfOneNameShareTheirId) {
  for (int n = 0; n < kEventCount; ++n) {
    const EventRecord &event = EventRecordOf(n);
    EXPECT_EQ(event.nameLength, static_cast<int32_t>(std::strlen(event.name))) << n;
    // Turning the id back into text proves that it belongs to this row's name, which a comparison
    // of ids alone could not show.
    EXPECT_STREQ(NameText(EventNameId(n)), event.name) << n;
  }
  // 34 and 76 are both "onChange", with the same spelling and case, so interning must answer one
  // id.
  EXPECT_EQ(EventNameId(34), EventNameId(76));
  EXPECT_EQ(EventNameId(54), EventNameId(63));
  EXPECT_NE(EventNameId(51), EventNameId(69)) << "OnAppend and onAppend differ in case";
}

TEST_F(EventTableTest, SignaturesAndModes) {
  struct Case {
    int event;
    const char *name;
    uint32_t flags;
    std::vector<int32_t> types;
    uint16_t help;
  } cases[] = {
      {5, "OnLeftMouseDown", kEventQueue, {kEventArgInt16, kEventArgInt16, kEventArgNumber, kEventArgNumber}, 31386},
      {15, "OnMouseMove", kEventQueueReplacing, {kEventArgInt16, kEventArgInt16, kEventArgNumber, kEventArgNumber},
       31386},
      {23, "Valid", kEventCallAtOnce, {kEventArgInt16}, 0},
      {27, "Key", kEventCallAtOnce, {2, 2, 2, 7, 7}, 31384},
      {39, "onInitiate", kEventCallAtOnce, {kEventArgObject, kEventArgText}, 0},
      {75, "canChange", kEventCallAtOnce, {kEventArgInt16, kEventArgValue}, 31391},
      {85, "onLoad", kEventQueue, {kEventArgInt16}, 0},
  };
  for (const Case &c : cases) {
    const EventRecord &event = EventRecordOf(c.event);
    EXPECT_STREQ(event.name, c.name);
    EXPECT_EQ(event.flags, c.flags) << c.name;
    // The copied range is as long as the signature's count, so a wrong count fails here as well as
    // a wrong type; for "Key" the five entries must be 2, 2, 2, 7, 7.
    EXPECT_EQ(std::vector<int32_t>(event.signature->types, event.signature->types + event.signature->count), c.types)
        << c.name;
    EXPECT_EQ(event.helpText, c.help) << c.name;
  }
}
}  // namespace
