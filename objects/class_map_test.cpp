/*
 * Builds dispatch maps with ClassMapOf and checks what they hold: the member order, the handles a
 * name is looked up to, the interface list and the native functions declared for methods. The
 * fixture makes the Gadget map before each test and keeps it in `slot`, and the tests read it
 * through `map`. The last two tests build their own small descriptors instead, to reach a name
 * clash and a class with no events.
 */
#include "objects/class_map.h"

#include "objects/class_manager.h"
#include "objects/event_table.h"
#include "objects/extern_function.h"
#include "objects/gadget_test_class.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "tests/support/objects/value_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
class ClassMapTest : public ValueRuntimeTest {
 protected:
  CDispatchMap *map = nullptr;
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    map = ClassMapOf(GadgetClass(), slot);
  }
  std::vector<std::string> MemberNames() const {
    std::vector<std::string> names;
    // The map holds name ids as 32-bit values while NameText takes 16 bits, hence the narrowing
    // here and in the tests below.
    for (int32_t id : map->memberNameIds) names.push_back(NameText(static_cast<int16_t>(id)));
    return names;
  }
  CDispatchMap *slot = nullptr;
};

TEST_F(ClassMapTest, MembersAreEventsThenPropertiesThenMethods) {
  EXPECT_EQ(map->eventCount, 3);
  EXPECT_EQ(map->propertyCount, 12);
  EXPECT_EQ(map->methodCount, 1);
  const std::vector<std::string> names = MemberNames();
  // 3 events, 12 properties and 1 method make 16 names: the events at 0 to 2, className at 3 as
  // the first property, and twice last.
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(names.front(), "onClick");
  EXPECT_EQ(names[1], "OnMouseMove");
  EXPECT_EQ(names[2], "Valid");
  EXPECT_EQ(names[3], "className");
  EXPECT_EQ(names.back(), "twice");
  EXPECT_STREQ(NameText(map->classId), "Gadget");
}

// Handles do not follow the list order. Properties count up from 1, so the twelfth, "nothing", has
// 12. Methods count from 0x8000 and the events go on after them: with one method, the first event
// gets 0x8001.
TEST_F(ClassMapTest, HandlesByKind) {
  struct Case {
    const char *name;
    uint32_t handle;
  } cases[] = {{"className", 1}, {"count", 2}, {"nothing", 12}, {"twice", 0x8000}, {"onClick", 0x8001},
               {"OnMouseMove", 0x8002}, {"Valid", 0x8003}};
  for (const Case &c : cases) {
    uint32_t handle = 0;
    EXPECT_EQ(LookupClassMember(*map, InternNameCopy(c.name), &handle), 1) << c.name;
    EXPECT_EQ(handle, c.handle) << c.name;
  }
  uint32_t handle = 0;
  EXPECT_EQ(LookupClassMember(*map, InternNameCopy("missing"), &handle), 0);
}

TEST_F(ClassMapTest, InterfacesAreListedOnceInOrderOfFirstUse) {
  EXPECT_EQ(map->interfaces, (std::vector<int16_t>{IID_IBDispatch, kGadgetPropsId, kGadgetSerialId}));
  const PropertyDescriptor *descriptor = nullptr;
  int16_t index = -1;
  // The 2 is the handle of "count", and the index that comes back is a position in the interface
  // list above: 1 is kGadgetPropsId, while "serial" gets 2, kGadgetSerialId.
  DescribeProperty(*map, 2, &descriptor, &index);
  EXPECT_STREQ(descriptor->name, "count");
  EXPECT_EQ(index, 1);
  DescribeProperty(*map, 11, &descriptor, &index);
  EXPECT_STREQ(descriptor->name, "serial");
  EXPECT_EQ(index, 2);
}

TEST_F(ClassMapTest, PropertiesFoundByIdentifier) {
  EXPECT_EQ(FindPropertyById(*map, 1000), 2);
  EXPECT_EQ(FindPropertyById(*map, 999), -1);
}

TEST_F(ClassMapTest, MethodsAreDeclaredAsQualifiedNativeFunctions) {
  ASSERT_EQ(map->methodFunctionIds.size(), 1u);
  EXPECT_STREQ(NameText(static_cast<int16_t>(map->methodFunctionIds[0])), "Gadget::twice");
  // The same id serves as the name's id and as the key under which the native function is found.
  CExternFunction *twice = FindNativeFunction(static_cast<int16_t>(map->methodFunctionIds[0]));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->ThisInterface(), kGadgetPropsId);
  EXPECT_EQ(twice->ResultType(), kTypeInt32);
  EXPECT_EQ(twice->ArgumentTypes(), (std::vector<int32_t>{kTypeInt32}));
  EXPECT_EQ(twice->Convention(), kCallLeftToRight);
  EXPECT_EQ(GetClassBase(map->classId), -1) << "registered without base";
}

TEST_F(ClassMapTest, MadeOnceAndMadeAgainAfterTheMapsAreFreed) {
  EXPECT_EQ(ClassMapOf(GadgetClass(), slot), map);
  FreeClassMaps();
  // Freeing the maps also clears the caller's slot, so a slot must stay alive until then. `map` is
  // not to be read after this.
  EXPECT_EQ(slot, nullptr);
  // Compared with null and not with `map`, because a new map may be given the address of the old
  // one.
  EXPECT_NE(ClassMapOf(GadgetClass(), slot), nullptr);
}

TEST_F(ClassMapTest, ANameUsedTwiceKeepsTheHandleAssignedLast) {
  // A copy is renamed, so the Gadget descriptor shared by the other tests stays as it is.
  PropertyDescriptor clash = *GadgetClass().properties[1];
  clash.name = "onClick";
  clash.nameLength = -1;
  PropertyDescriptor *const properties[] = {&clash, nullptr};
  // The zeroed entry ends the list, so this class has no methods and its first event gets 0x8000;
  // the property of the same name would have had 1.
  MethodDescriptor methods[] = {{0, nullptr, 0, nullptr, nullptr}};
  const int32_t events[] = {29, kEndOfEvents};
  const ClassDescriptor clashing = {"Clash", properties, methods, events};
  static CDispatchMap *clashSlot = nullptr;  // outlives the test: the teardown clears it
  CDispatchMap *clashMap = ClassMapOf(clashing, clashSlot);
  uint32_t handle = 0;
  ASSERT_TRUE(LookupClassMember(*clashMap, InternNameCopy("onClick"), &handle));
  EXPECT_EQ(handle, 0x8000u) << "the event, mapped after the property";
}

TEST_F(ClassMapTest, AClassWithoutEventsStartsItsMembersWithItsProperties) {
  PropertyDescriptor *const properties[] = {GadgetClass().properties[1], nullptr};
  MethodDescriptor methods[] = {{0, nullptr, 0, nullptr, nullptr}};
  const int32_t events[] = {kEndOfEvents};
  const ClassDescriptor plain = {"Plain", properties, methods, events};
  static CDispatchMap *plainSlot = nullptr;  // outlives the test: the teardown clears it
  CDispatchMap *plainMap = ClassMapOf(plain, plainSlot);
  EXPECT_EQ(plainMap->eventCount, 0);
  ASSERT_EQ(plainMap->memberNameIds.size(), 1u);
  EXPECT_STREQ(NameText(static_cast<int16_t>(plainMap->memberNameIds[0])), "count");
}
}  // namespace
