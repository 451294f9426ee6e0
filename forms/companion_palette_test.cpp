// The palette entries of data objects over the real database layer: each
// made in the designed form, its icon placed by the designer and its place
// stored in form units, a new query linked to the form's session and
// database and giving the form its rowset; nothing placed without a
// designer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/companion.h"
#include "forms/control_window_test_form.h"
#include "forms/designer_services.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/missing_service.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "objects/control_registry.h"
#include "objects/dispatch_bag.h"
#include "reports/table_script_fixture.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// The form's script object: its members, and its controls through the
// test form.
class PaletteOwner final : public CBDispatchBag {
 public:
  // The pointer is cast to the interface before it becomes a `void *`, because the caller casts it
  // straight back to `IControlContainer`. While `container` is null the palette factories find no
  // container and return null.
  void *GetInterface(int id) override {
    if (id == IID_IControlContainer) return static_cast<IControlContainer *>(container);
    return CBDispatchBag::GetInterface(id);
  }
  // Not owned: the fixture's form, set in SetUp before a factory can ask for it.
  CWindowTestForm *container = nullptr;
};

// A designer that puts the control exactly where it is told and counts how often it is asked.
class PlacingDesigner final : public IControlPlacementServices {
 public:
  // The rectangle is taken as it comes, even 1 by 1 pixel; the factory gives the icon its own size
  // afterwards.
  void PlaceNewControl(COrvikPanelObject &control, const RECT &rect, POINT) override {
    control.SetRect(rect.left, rect.top, rect.right, rect.bottom);
    ++placed;
  }
  int placed = 0;
};

// The owner and the form point at each other: a factory gets from the owner to the form as its
// container, and from there back to the owner through `topObject`.
class CompanionPaletteTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallCompanionIconMaker();
    // A form that is not running, as companions get no window on a running one; at 10 pixels per
    // unit a left of 120 pixels is stored as 12.0.
    form.running = 0;
    form.pixelsPerUnit = 10;
    owner->container = &form;
    form.topObject = owner;
    previous = SetControlPlacementServices(&designer);
  }
  // The earlier designer comes back first, as `designer` dies with the fixture. The controls go
  // while the owner still holds their objects.
  void TearDown() override {
    SetControlPlacementServices(previous);
    form.DropControls();
    owner->Release();
    TableScriptTest::TearDown();
  }
  // Goes through the registry as the palette does. The result is not counted: the factory has
  // released its own reference and the owner's member keeps the object.
  ISupports *Make(const char *entry, RECT rect) {
    ControlFactory factory = ControlFactoryOfClass(entry);
    return factory ? factory(owner, rect, POINT{0, 0}) : nullptr;
  }
  // Looks the member up without creating it. The object must be non-null and offer IBDispatch.
  ISupports *Member(ISupports *object, const char *name) {
    auto *bag = GetInterfaceAs<IBDispatch>(object, IID_IBDispatch);
    uint32_t handle = 0;
    if (!bag->FindMember(InternNameCopy(name), &handle, 0)) return nullptr;
    ScopedCell value;
    bag->GetValue(handle, *value);
    return value->tag == TAG_OBJECT ? CVar::GetObject(*value) : nullptr;
  }
  // Reads a float, as the icons store their place, or an int; -1 stands for a missing member or
  // another type.
  long double Number(ISupports *object, const char *name) {
    auto *bag = GetInterfaceAs<IBDispatch>(object, IID_IBDispatch);
    uint32_t handle = 0;
    if (!bag->FindMember(InternNameCopy(name), &handle, 0)) return -1;
    ScopedCell value;
    bag->GetValue(handle, *value);
    return value->tag == TAG_FLOAT ? CVar::GetFloat(*value) : value->tag == TAG_INT ? value->w0.n : -1;
  }

  CWindowTestForm form;
  // Reference counted, so TearDown releases it instead of deleting it.
  PaletteOwner *owner = new PaletteOwner;
  PlacingDesigner designer;
  IControlPlacementServices *previous = nullptr;
};

// Each expected kind is a sixteenth of the offset registered for the name: 432 / 16 = 27, 592 / 16
// = 37, 448 / 16 = 28, 464 / 16 = 29.
TEST_F(CompanionPaletteTest, TheFourEntriesAreRegisteredWithTheirKindsAndFactories) {
  struct Case {
    const char *name;
    int32_t kind;
  } cases[] = {{"Query", 27}, {"StoredProc", 37}, {"Database", 28}, {"Session", 29}};
  for (const Case &c : cases) {
    // Reset for each case, so that the kind of the case before cannot pass for an answer.
    int32_t kind = 0;
    EXPECT_TRUE(ControlKindOfClass(c.name, kind)) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_NE(ControlFactoryOfClass(c.name), nullptr) << c.name;
  }
}

TEST_F(CompanionPaletteTest, ADroppedQueryJoinsTheFormsDatabaseAndGivesTheFormItsRowset) {
  // The form has a rowset property, still empty.
  uint32_t handle = 0;
  // The member has to exist: a query hands over its rowset just to an owner that has a `rowset`
  // member holding no object.
  ASSERT_TRUE(owner->FindMember(InternNameCopy("rowset"), &handle, kFindCreate));
  // Made before the query, which would otherwise turn to the application's default database.
  ISupports *database = Make("Database", RECT{40, 20, 41, 21});
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(Member(owner, "database1"), database);
  ISupports *query = Make("Query", RECT{120, 60, 500, 500});
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(Member(owner, "query1"), query);
  EXPECT_EQ(Member(query, "database"), database) << "linked to the form's database";
  EXPECT_EQ(Member(owner, "rowset"), Member(query, "rowset")) << "the form's first query gives its rowset";
  // One placement for each entry used; a third would mean that the query had made a database of
  // its own.
  EXPECT_EQ(designer.placed, 2);
  // Each icon stands where the designer put it, in its own size, and its
  // object knows the place in form units.
  ASSERT_EQ(form.GetControlCount(), 2);
  const RECT &icon = form.At(1).PixelRect();
  EXPECT_EQ(icon.left, 120);
  EXPECT_EQ(icon.right - icon.left, 28);
  // 120 and 60 pixels at 10 pixels per unit.
  EXPECT_DOUBLE_EQ(static_cast<double>(Number(query, "left")), 12.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(Number(query, "top")), 6.0);
  // A stored procedure takes the database too, and leaves the rowset.
  ISupports *procedure = Make("StoredProc", RECT{200, 60, 201, 61});
  ASSERT_NE(procedure, nullptr);
  EXPECT_EQ(Member(owner, "storedProc1"), procedure);
  EXPECT_EQ(Member(procedure, "database"), database);
  EXPECT_EQ(Member(owner, "rowset"), Member(query, "rowset"));
}

// The order matters: links are set when an object is made, so the session must be there before the
// database, and both before the query.
TEST_F(CompanionPaletteTest, ANewDatabaseOrQueryTakesTheFormsSession) {
  ISupports *session = Make("Session", RECT{10, 10, 11, 11});
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(Member(owner, "session1"), session);
  ISupports *database = Make("Database", RECT{50, 10, 51, 11});
  EXPECT_EQ(Member(database, "session"), session);
  // The query takes the session first and then passes over databases with a different one; this
  // database has the same session and is taken.
  ISupports *query = Make("Query", RECT{90, 10, 91, 11});
  EXPECT_EQ(Member(query, "session"), session);
  EXPECT_EQ(Member(query, "database"), database) << "the database of the form's session";
}

TEST_F(CompanionPaletteTest, WithoutADesignerNothingIsPlaced) {
  // The session and its icon are already made when the factory asks for the designer, and that
  // request raises the error.
  SetControlPlacementServices(nullptr);
  EXPECT_EQ(RaisedError([&] { Make("Session", RECT{10, 10, 11, 11}); }), kErrorServiceMissing);
  EXPECT_EQ(designer.placed, 0);
}

TEST_F(CompanionPaletteTest, AnIconOnAnotherIsMovedOffItBySteps) {
  Make("Session", RECT{10, 10, 11, 11});
  Make("Session", RECT{20, 20, 21, 21});
  Make("Session", RECT{10, 10, 11, 11});
  ASSERT_EQ(form.GetControlCount(), 3);
  // The third icon lies exactly on the first, and a stop at 20, 20 would put it exactly on the
  // second.
  OffsetOverlappingControl(form.At(2));
  EXPECT_EQ(form.At(2).PixelRect().left, 30) << "past both icons it met";
  EXPECT_EQ(form.At(2).PixelRect().top, 30);
  // The object is told of the move as well: 30 pixels are 3.0 units.
  EXPECT_DOUBLE_EQ(static_cast<double>(Number(Member(owner, "session3"), "left")), 3.0);
}

}  // namespace
