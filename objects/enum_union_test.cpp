// The union of several selected objects as the property inspector sees it,
// over three gadgets that agree on every property but one: one list of
// plain properties, common values, writes that reach every object, and a
// builder whose changes are copied to the other objects.
#include "objects/enum_union.h"

#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "objects/gadget_test_class.h"
#include "platform/mfc/exception.h"
#include "foundation/interface_ids.h"
#include "platform/win32/kernel/module.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "tests/support/objects/value_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A gadget whose caption builder writes a new caption.
class BuildingGadget : public Gadget {
 public:
  // The caption is set after the base call, so nothing done there can overwrite it. The answer 1
  // is what makes the union copy the changes to the other objects.
  int32_t CaptionBuilder(ISupports *wrapper) override {
    Gadget::CaptionBuilder(wrapper);
    caption = "Built";
    return 1;
  }
};

// A gadget whose note cannot be read.
class UnreadableGadget : public Gadget {
 public:
  // Only reading fails; a write still reaches the plain gadget.
  void Note(PropertyValue &value, int set) override {
    if (!set) AfxThrowNotSupportedException();
    Gadget::Note(value, set);
  }
};

// Builds the gadgets and their script faces for each test. Faces 0 to 2 match the gadgets by
// index, and tests name the objects of a union by face index.
class EnumUnionTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    // Kept before the module is replaced, so that TearDown can put it back.
    previousModule_ = ResourceModule();
    library_ = LoadLibraryA("velm0009");
    SetResourceModule(library_);
    // The building gadget stands at index 0 because the union runs the builder of the front node
    // only.
    gadgets = {new BuildingGadget, new Gadget, new Gadget};
    for (Gadget *gadget : gadgets) faces.push_back(gadget->ScriptObject());
    faces.push_back(unreadable->ScriptObject());
    gadgets[2]->count = 3;  // the one value on which they differ
  }
  void TearDown() override {
    for (ISupports *face : faces) face->Release();
    for (Gadget *gadget : gadgets) gadget->Release();
    unreadable->Release();
    // The earlier module is put back before the library is freed, so the resource module does not
    // refer to an unloaded library.
    SetResourceModule(previousModule_);
    FreeLibrary(library_);
    ValueRuntimeTest::TearDown();
  }

  // A union of the faces at these indexes, with a reference for the test.
  CEnumUnion *UnionOf(std::initializer_list<int> indexes) {
    auto *made = new CEnumUnion;
    // Objects are added in the order of the list, which decides whose node is at the front and
    // what SameObjects compares.
    for (int i : indexes) made->AddObject(faces[static_cast<size_t>(i)]);
    return made;
  }
  static std::vector<std::string> Names(CEnumUnion &u) {
    std::vector<std::string> names;
    for (u.GoFirst(); !u.AtEnd(); u.Skip(1)) names.push_back(u.NameText());
    return names;
  }
  static void Find(CEnumUnion &u, const std::string &name) {
    for (u.GoFirst(); !u.AtEnd(); u.Skip(1))
      if (name == u.NameText()) return;
    // FAIL leaves only this helper; the calling test goes on with the union at its end, where
    // values read as empty text.
    FAIL() << name << " is not listed";
  }
  static std::string ValueText(CEnumUnion &u) {
    CVar cell{};
    CVar::Init(cell);
    u.GetValue(cell);
    // A tag that is neither text nor integer appears as its number, so a value of an unexpected
    // kind shows up in the failure message.
    std::string text = cell.tag == TAG_STRING ? CVar::GetText(cell) : "tag " + std::to_string(cell.tag);
    if (cell.tag == TAG_INT) text = std::to_string(cell.w0.n);
    CVar::Clear(cell);
    return text;
  }
  static void Put(CEnumUnion &u, const char *text) {
    CVar cell{};
    CVar::Init(cell);
    // The value is sent as text, so writing to a member of another type has to go through the
    // union's conversion.
    CVar::SetCString(cell, text);
    u.PutValue(cell);
    CVar::Clear(cell);
  }

  std::vector<Gadget *> gadgets;
  Gadget *unreadable = new UnreadableGadget;  // face 3
  std::vector<ISupports *> faces;

 private:
  HMODULE previousModule_ = nullptr;
  HMODULE library_ = nullptr;
};

TEST_F(EnumUnionTest, OneObjectListsItsPlainPropertiesInItsOrder) {
  CEnumUnion *u = UnionOf({0});
  // No events, methods, object-valued or read-only members.
  EXPECT_EQ(Names(*u),
            (std::vector<std::string>{"count", "visible", "ratio", "caption", "datum", "align", "note", "nothing"}));
  u->Release();
}

TEST_F(EnumUnionTest, TheCommonValueShowsOnlyWhereAllObjectsAgree) {
  CEnumUnion *u = UnionOf({0, 1, 2});
  Find(*u, "caption");
  EXPECT_EQ(ValueText(*u), "Hello");
  EXPECT_EQ(u->GetType(), 5);
  Find(*u, "count");
  EXPECT_EQ(ValueText(*u), "") << "3 against 0";
  EXPECT_EQ(u->GetType(), 5) << "a disagreement shows as text";
  Find(*u, "visible");
  EXPECT_EQ(u->GetType(), 2);
  u->Release();

  // A value that cannot be read, of any object, shows as empty.
  for (const auto order : {std::initializer_list<int>{3, 1}, std::initializer_list<int>{1, 3}}) {
    // With {3, 1} the first read in CommonValue fails; with {1, 3} the first succeeds and the
    // comparison loop meets the failure. The two orders cover both handlers.
    CEnumUnion *unreadable = UnionOf(order);
    Find(*unreadable, "note");
    EXPECT_EQ(ValueText(*unreadable), "");
    EXPECT_EQ(unreadable->GetType(), 5);
    unreadable->Release();
  }

  CEnumUnion *agreeing = UnionOf({0, 1});
  Find(*agreeing, "count");
  EXPECT_EQ(ValueText(*agreeing), "0");
  // Gadgets 0 and 1 both hold 0, so the member's own type 1 comes through instead of the 5 seen
  // with gadget 2.
  EXPECT_EQ(agreeing->GetType(), 1);
  agreeing->Release();
}

TEST_F(EnumUnionTest, WritesReachEveryObjectConvertedToTheMembersType) {
  CEnumUnion *u = UnionOf({0, 1, 2});
  struct Case {
    const char *member;
    const char *text;
    int32_t Gadget::*field;
    int32_t expected;
  } cases[] = {
      {"visible", "True", &Gadget::visible, 1},
      {"visible", "x", &Gadget::visible, 1},  // neither t nor f: nothing written
      {"visible", "false", &Gadget::visible, 0},
      {"count", "  12abc", &Gadget::count, 12},
      {"count", "none", &Gadget::count, 0},
  };
  // The order of the cases matters, as each starts from what the last one left: "x" expects 1 only
  // because "True" was written before it.
  for (const Case &c : cases) {
    Find(*u, c.member);
    Put(*u, c.text);
    for (Gadget *gadget : gadgets) EXPECT_EQ(gadget->*c.field, c.expected) << c.member << " = " << c.text;
  }
  // A number is read as decimal digits only.
  const struct {
    const char *text;
    long double expected;
  } numbers[] = {{"2.5x", 2.5L}, {" -1.5e2x", -150.0L}, {"3e", 3.0L}, {"0x10", 0.0L},
                 {"inf", 0.0L},  {"nan", 0.0L},       {".", 0.0L}};
  // In " -1.5e2x" the blank is skipped, the sign, digits and exponent are taken and the scan stops
  // at the "x", which gives -150.
  for (const auto &n : numbers) {
    Find(*u, "ratio");
    Put(*u, n.text);
    for (Gadget *gadget : gadgets) EXPECT_EQ(gadget->ratio, n.expected) << n.text;
  }
  u->Release();
}

TEST_F(EnumUnionTest, UnionsAreTheSameOnlyForTheSameObjectsInTheSameOrder) {
  CEnumUnion *a = UnionOf({0, 1, 2});
  CEnumUnion *same = UnionOf({0, 1, 2});
  CEnumUnion *reordered = UnionOf({1, 0, 2});
  CEnumUnion *fewer = UnionOf({0, 1});
  EXPECT_EQ(a->SameObjects(same), 1);
  EXPECT_EQ(a->SameObjects(reordered), 0);
  // Here the loop finds the difference, since the shorter union returns null at index 2.
  EXPECT_EQ(a->SameObjects(fewer), 0);
  // Here the loop matches both objects, and only the final check for a further object gives 0.
  EXPECT_EQ(fewer->SameObjects(a), 0);
  EXPECT_EQ(a->SameObjects(faces[0]), 0) << "not a union";
  EXPECT_EQ(a->GetObject(2), faces[2]);
  EXPECT_EQ(a->GetObject(3), nullptr);
  for (CEnumUnion *u : {a, same, reordered, fewer}) u->Release();
}

TEST_F(EnumUnionTest, ABuildersChangesAreCopiedToTheOtherObjectsOnly) {
  CEnumUnion *u = UnionOf({0, 1, 2});
  Find(*u, "caption");
  EXPECT_EQ(u->RunBuilder(0), 1) << "every gadget has a caption builder";
  // Runs the front builder and copies what it changed, so the caption must be current from the
  // Find above.
  EXPECT_EQ(u->RunBuilder(1), 1);
  EXPECT_EQ(gadgets[0]->builderRuns, 1);
  EXPECT_EQ(gadgets[1]->builderRuns, 0) << "only the first object's builder runs";
  for (Gadget *gadget : gadgets) EXPECT_EQ(gadget->caption, "Built");
  // Properties the builder left alone keep each object's own value.
  EXPECT_EQ(gadgets[2]->count, 3);
  // Together with the 3 above this shows that only changed members are copied: had every value
  // been copied from gadget 0, gadget 2 would now hold 0.
  EXPECT_EQ(gadgets[1]->count, 0);
  Find(*u, "count");
  EXPECT_EQ(u->RunBuilder(0), 0) << "count has no builder";
  u->Release();
}

TEST_F(EnumUnionTest, ScriptsReachNoMembersThroughTheUnion) {
  CEnumUnion *u = UnionOf({0});
  IBDispatch *dispatch = GetInterfaceAs<IBDispatch>(u, IID_IBDispatch);
  uint32_t handle = 0;
  // Even with the create flag the lookup answers 0, so no member can be added through this face.
  EXPECT_EQ(dispatch->FindMember(LookupName("count"), &handle, kFindCreate), 0);
  ISupports *enumerator = dispatch->NewEnumerator();
  EXPECT_EQ(enumerator, u);
  ASSERT_NE(dispatch->GetClassName(), nullptr);
  EXPECT_STREQ(dispatch->GetClassName(), NameText(0));
  // Gives back the reference that NewEnumerator took; the union lives on until the release of the
  // test's own reference below.
  enumerator->Release();
  u->Release();
}

}  // namespace
