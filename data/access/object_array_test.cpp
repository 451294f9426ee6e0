// The object array as native code and scripts' subscripts use it: numbers
// and names, the bounds of every subscript, a database list that closes
// the gap a deleted database leaves, names included, and the member
// enumeration that tools listing properties walk.
#include "data/access/object_array.h"

#include <gtest/gtest.h>

#include <string>

#include "data/access/database_object.h"
#include "data/access/session_object.h"
#include "data/engine/engine_object.h"
#include "data/engine/table_names.h"
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "objects/enum_props.h"
#include "foundation/var.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// A database stand-in: answers the database property interface and its name.
class FakeDatabase : public CSupports, public IName {
 public:
  explicit FakeDatabase(std::string name) : name_(std::move(name)) {}
  void *GetInterface(int id) override {
    if (id == IID_IDatabaseProps) return this;
    if (id == IID_IName) return static_cast<IName *>(this);
    return nullptr;
  }
  const char *GetObjectName() override { return name_.c_str(); }
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }

 private:
  std::string name_;
};

// An element with no name of its own.
class Nameless : public CSupports {
 public:
  // Answering no interface, it forces GetName to fall back on the name the element was filed
  // under.
  void *GetInterface(int) override { return nullptr; }
};

class ObjectArrayTest : public ValueRuntimeTest {
 protected:
  // Looks a name up as a quiet subscript and turns the position back into an element number:
  // position 2 gives 1, and a miss gives -1 without an error.
  int32_t NumberOf(CObjectArray &array, const char *key) {
    CVar cell;
    CVar::Init(cell);
    CVar::SetCString(cell, key);
    uint32_t position = 0;
    const int found = array.LinearIndex(1, &cell, &position, 2);
    CVar::Release(cell);
    return found ? static_cast<int32_t>(position) - 1 : -1;
  }
};

TEST_F(ObjectArrayTest, SubscriptsAreCheckedAgainstTheElementsThereAre) {
  auto *array = new CObjectArray(nullptr, -1, kErrorArray);
  // Five empty slots, more than the two elements added below, so the bounds checked later are
  // those of the slots.
  array->SetSize(5);
  CVar length;
  CVar::Init(length);
  array->Length(length, 0);
  EXPECT_EQ(length.w0.n, 5) << "the length counts slots, not elements added";
  // These live on the stack, which works because AddNamed takes no reference and the array does
  // not release them.
  FakeDatabase a("first"), b("second");
  array->AddNamed("first", &a, 0);
  array->AddNamed("second", &b, 0);
  ISupports *element = nullptr;
  array->ItemAt(1, &element);
  EXPECT_EQ(element, &b) << "named elements fill the slots from 0";
  EXPECT_EQ(NumberOf(*array, "SeCoNd"), 1) << "names are found whatever their case";
  EXPECT_EQ(NumberOf(*array, "third"), -1);
  // Makes both keys alike and passes the count on, so the same helper serves one subscript and
  // two. Flags of 0 let the errors be raised.
  auto raised = [&](int count, void (*make)(CVar &)) {
    CVar keys[2];
    for (CVar &key : keys) CVar::Init(key), make(key);
    uint32_t position = 0;
    return RaisedError([&] { array->LinearIndex(count, keys, &position, 0); });
  };
  // Slot 4 is empty, yet a valid subscript.
  EXPECT_EQ(raised(1, [](CVar &k) { CVar::SetInt(k, 4); }), 0);
  EXPECT_EQ(raised(1, [](CVar &k) { CVar::SetInt(k, 5); }), 193) << "a subscript equal to the length";
  EXPECT_EQ(raised(1, [](CVar &k) { CVar::SetInt(k, -1); }), 193);
  EXPECT_EQ(raised(2, [](CVar &k) { CVar::SetInt(k, 0); }), 193) << "two subscripts";
  // Numbers beyond a 16-bit number never come round to an element again.
  EXPECT_EQ(raised(1, [](CVar &k) { CVar::SetInt(k, 65536); }), 193);
  // Cut to 16 bits this would be 3, which is a slot of this array.
  EXPECT_EQ(raised(1, [](CVar &k) { CVar::SetInt(k, 65539); }), 193);
  EXPECT_EQ(raised(1, [](CVar &k) { CVar::SetFloat(k, 65536.0); }), 193);
  EXPECT_EQ(raised(1, [](CVar &k) { CVar::SetFloat(k, 1e300); }), 193);
  EXPECT_EQ(raised(1, [](CVar &k) { CVar::SetFloat(k, 1.0); }), 0);
  // A logical is neither text nor number, so it fails on its type before a range is looked at.
  EXPECT_EQ(raised(1, [](CVar &k) { CVar::SetLogical(k, 1); }), 163) << "a logical subscript";
  array->RemoveAll();
  array->Release();
}

TEST_F(ObjectArrayTest, ADeletedDatabaseClosesTheGapAndItsNamesFollow) {
  auto *list = new CObjectArray(nullptr, -1, kDatabaseArray);
  auto *a = new FakeDatabase("A");
  auto *b = new FakeDatabase("B");
  auto *c = new FakeDatabase("C");
  // The list does not count what it is given here, so the reference from creation stands in for
  // the one that Add would have taken. Delete gives it back for B.
  for (FakeDatabase *database : {a, b, c}) list->AddNamed(database->GetObjectName(), database, 0);
  list->CurrentDatabase(b, 1);
  CVar key;
  CVar::Init(key);
  CVar::SetInt(key, 1);
  // Number 1 is B, the current database. A at number 0 becomes current, and C moves from 2 to 1 in
  // both the slots and the names.
  EXPECT_EQ(list->Delete(&key), 1);
  EXPECT_EQ(list->CurrentDatabase(nullptr, 0), a) << "deleting the current one above 0 makes the first current";
  EXPECT_EQ(NumberOf(*list, "C"), 1) << "the name follows its element down";
  EXPECT_EQ(NumberOf(*list, "B"), -1);
  // Two elements remain, so 2 now equals the length.
  CVar::SetInt(key, 2);
  EXPECT_EQ(RaisedError([&] { list->Delete(&key); }), 193) << "the old last number is gone";
  // Only script objects are released by the list itself.
  for (int32_t number : {0, 1}) {
    ISupports *element = nullptr;
    list->ItemAt(number, &element);
    element->Release();
  }
  // The elements just released are still in the slots. The list must forget them before its own
  // release, or Clear would ask destroyed objects for an interface.
  list->RemoveAll();
  list->Release();
}

// The enumeration walks the slots by number: an element's own name, else
// the name it was filed under, else nothing (an empty slot); its value is
// the element; it never steps past the length nor assigns.
TEST_F(ObjectArrayTest, TheEnumerationListsEachSlotByItsName) {
  auto *array = new CObjectArray(nullptr, -1, kFieldArray);
  auto *members = static_cast<IEnumProps *>(array->GetInterface(IID_IEnumProps));
  ASSERT_NE(members, nullptr);
  EXPECT_TRUE(members->AtEnd() && members->AtStart()) << "an empty array is at its end and its start at once";
  // The step would reach 1, past a length of 0.
  EXPECT_EQ(members->Skip(1), 0);

  FakeDatabase named("Orders");
  Nameless plain;
  // A script object: the one kind of element a value can hold.
  ISupports *errors = NewTypedObjectArray(nullptr, InternCString("errors"), kErrorArray);
  // The flag of 1 keeps the key as written, so the enumeration gives back "Filed" and not "FILED".
  // Later additions reset the flag but do not change keys already filed.
  array->AddNamed("Filed", &plain, 1);
  // The object's own name, "Orders", is expected to win over the one it is filed under; likewise
  // "errors" over "list" below.
  array->AddNamed("ignored", &named, 0);
  array->AddNamed("list", errors, 0);
  // Adds a fourth, empty slot behind the three elements.
  array->SetSize(4);
  struct Slot {
    const char *name;
    ISupports *element;  // what the value holds
  } slots[] = {{"Filed", nullptr}, {"Orders", nullptr}, {"errors", errors}, {"", nullptr}};
  ASSERT_EQ(members->GoFirst(), 1);
  for (const Slot &slot : slots) {
    SCOPED_TRACE(slot.name);
    EXPECT_FALSE(members->AtEnd());
    EXPECT_STREQ(members->NameText(), slot.name);
    CVar value;
    CVar::Init(value);
    members->GetValue(value);
    EXPECT_EQ(value.tag == TAG_OBJECT ? CVar::GetObject(value) : nullptr, slot.element);
    CVar::Release(value);
    // Succeeds from the last slot too: 3 to 4 is the step onto the end position.
    EXPECT_EQ(members->Skip(1), 1);
  }
  EXPECT_TRUE(members->AtEnd()) << "one past the last slot";
  EXPECT_EQ(members->Skip(1), 0) << "never past the length";
  EXPECT_EQ(members->Skip(0), 0) << "a step of nothing is refused";
  EXPECT_EQ(members->Skip(-5), 0) << "nor before the first slot";
  // From position 4 this lands exactly on 0, where -5 would have given -1.
  EXPECT_EQ(members->Skip(-4), 1);
  EXPECT_TRUE(members->AtStart());

  int32_t saved = -1;
  ASSERT_EQ(members->PositionSize(), static_cast<int>(sizeof saved));
  ASSERT_EQ(members->GoLast(), 1);
  members->GetPosition(&saved);
  // Four slots, so the last is number 3, the empty one; its name below is therefore "".
  EXPECT_EQ(saved, 3);
  members->GoFirst();
  members->SetPosition(&saved);
  EXPECT_STREQ(members->NameText(), "");
  // From 3 back to 1, the slot of "Orders".
  members->Skip(-2);
  // Room for three letters and the terminating zero.
  char cut[4];
  members->GetName(cut, sizeof cut);
  EXPECT_STREQ(cut, "Ord") << "a name is cut to the buffer";
  CVar value;
  CVar::Init(value);
  CVar::SetInt(value, 1);
  EXPECT_EQ(RaisedError([&] { members->PutValue(value); }), 193);
  EXPECT_EQ(members->GetType(), 6);
  EXPECT_EQ(members->GetGroup(), 12);
  EXPECT_EQ(members->GetFlags(), 1u);
  EXPECT_EQ(members->GetClassId(), -1);
  EXPECT_EQ(members->GetNameId(), -1);
  // Forgetting the elements first keeps the array's Clear from closing `errors` and giving up the
  // test's only reference to it, which is released below.
  array->RemoveAll();
  array->Release();
  errors->Release();
}

// A database list's current database becomes the current session's, so
// that the tables opened next come from it; a database of another session
// is only remembered (this session holds no reference to it).
class DatabaseListTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    // The configuration and the table must be on disk before the database layer starts, as it is
    // to know STOCK from the outset.
    temp_.write("velmora-engine.cfg",
                "[DATABASES\\STOCK\\INFO]\nTYPE=STANDARD\nPATH=" + WindowsName(temp_.path()) + "\\stock\n");
    temp_.write("stock/items.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Axe"}}));
    ValueRuntimeTest::SetUp();
    previous_ = StartTestDatabaseLayer();
    ASSERT_TRUE(IsEngineInitialised());
  }
  void TearDown() override {
    // The layer stops before the value runtime it was started on, the reverse of SetUp.
    StopTestDatabaseLayer(previous_);
    ValueRuntimeTest::TearDown();
  }
  // Must be declared before settings_, whose initialiser reads its path: members are initialised
  // in the order of their declaration.
  TempDir temp_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
  IDatabaseLayerServices *previous_ = nullptr;
};

TEST_F(DatabaseListTest, TheCurrentDatabaseIsTheSessionsCurrentDatabase) {
  ISupports *session = NewSessionObject();
  // Back to session 0, so that `elsewhere`, tied to the new session by hand below, does not belong
  // to the current one.
  SwitchSession(0);
  ISupports *elsewhere = NewDatabaseObject("");
  GetInterfaceAs<IDatabaseProps>(elsewhere, IID_IDatabaseProps)->Session(session, 1);
  ISupports *stock = NewDatabaseObject("STOCK");
  ISupports *face = NewDatabaseList(nullptr);
  auto *list = GetInterfaceAs<IObjectArray>(face, IID_IObjectArray);
  SessionDatabase *standard = CurrentContext().databases[0].get();
  ASSERT_EQ(CurrentContext().currentDatabase, standard);

  // The list answers the database it was given even though the session does not take it over; the
  // next line checks that half.
  EXPECT_EQ(list->CurrentDatabase(elsewhere, 1), elsewhere);
  EXPECT_EQ(CurrentContext().currentDatabase, standard) << "a database of another session";
  EXPECT_EQ(list->CurrentDatabase(stock, 1), stock);
  EXPECT_EQ(CurrentContext().currentDatabase, DatabaseOf(stock)->Record().get());
  TableRequest request;
  // The name says nothing of a database, so the table can be found only through the current one,
  // whose folder holds items.dbf.
  ASSERT_TRUE(ParseTableOpenName("items", request, kKoralFileType, 0, kChooseTableTitle));
  EXPECT_EQ(OpenTableInArea(request, 0, 0, -1, false), 0) << "the table is the current database's";
  CloseWorkArea(0);

  // The list's own script object serves as an object that is no database.
  EXPECT_EQ(RaisedError([&] { list->CurrentDatabase(face, 1); }), 38);
  EXPECT_EQ(list->CurrentDatabase(nullptr, 0), stock) << "nothing changed";
  // The list goes first because it remembers `stock` without a reference of its own.
  face->Release();
  stock->Release();
  EXPECT_EQ(CurrentContext().currentDatabase, standard) << "its close hands the session back its standard database";
  elsewhere->Release();
  session->Release();
}

}  // namespace
