// The object model as scripts see it: a native class read, written and
// called from script, for-in over bags and wrappers, classes with bases,
// the arguments object of named calls, and object paths of objects that
// scripts built.
#include "objects/arguments_holder.h"
#include "objects/auto_dispatch.h"
#include "objects/dispatch_helpers.h"
#include "objects/gadget_test_class.h"
#include "foundation/interface_ids.h"
#include "objects/object_path.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "script/vm/name_lookup.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Runs short script programs against the object model and compares the printed text or the error
// line with what is expected. Run and RunProgram give back the output, or "! " and the error's
// text when a statement fails; Value gives one expression as it is shown. Where the printed text
// is not enough, a test takes the native object out of a script variable with ObjectIn, or
// straight from the variable's cell, and asks its interfaces. Statement order matters within a
// test, since later runs use the variables that earlier ones left.
class ObjectScripts : public ScriptRuntimeTest {
 protected:
  // The object a script variable holds.
  ISupports *ObjectIn(const char *variable) {
    // A name without a variable has a null cell, and a variable may hold something other than an
    // object; both give nullptr. The pointer is borrowed from the cell, so it is good only while
    // something still holds the object.
    CVar *cell = GetNameEntry(LookupName(variable)).variable;
    return cell && cell->tag == TAG_OBJECT ? cell->w0.object : nullptr;
  }
};

TEST_F(ObjectScripts, ANativeClassIsReadWrittenAndCalledFromScript) {
  ASSERT_EQ(Run("g = new Gadget()"), "");
  // Each case runs its statement, then shows its expression. An empty statement marks a member
  // that is only read or called. All cases share the one object g, so a value written by one case
  // is still there for the next.
  struct Case {
    const char *statement;
    const char *expression;
    const char *shown;
  } cases[] = {
      {"g.count = 5", "g.count", "5"},
      {"g.visible = true", "g.visible", "true"},
      {"g.ratio = 2.5", "g.ratio", "2.50"},
      {"g.caption = \"Hi\"", "g.caption", "Hi"},
      {"g.datum = 7", "g.datum", "7"},
      {"g.note = \"noted\"", "g.note", "noted"},
      {"g[1] = \"one\"", "g[1]", "one"},
      {"g.extra = 3", "g.extra", "3"},
      {"", "g.summary", "a gadget"},
      {"", "g.className", "Gadget"},
      {"", "g.twice(21)", "42"},
  };
  for (const Case &c : cases) {
    if (*c.statement) {
      EXPECT_EQ(Run(c.statement), "") << c.statement;
    }
    EXPECT_EQ(Value(c.expression), c.shown) << c.expression;
  }
}

TEST_F(ObjectScripts, RefusedWritesReportTheirErrors) {
  Run("g = new Gadget()");
  EXPECT_EQ(Run("g.summary = \"x\""), "! " + FormatErrorText(282, "summary"));
  EXPECT_EQ(Run("g.onClick = true"), "! " + FormatErrorText(192, nullptr));
  EXPECT_EQ(Run("g[9] = 1"), "! " + FormatErrorText(193, nullptr));
}

TEST_F(ObjectScripts, ChangeAndProtectionMarksFollowScriptWrites) {
  Run("g = new Gadget()");
  ISupports *face = ObjectIn("g");
  ASSERT_NE(face, nullptr);
  auto *properties = GetInterfaceAs<IProperties>(face, IID_IProperties);
  GetIBDispatch(face)->ResetChanges(0);  // as the designer starts tracking
  // Member 1000 is count: it turns from 0 to 1 with the write to g.count below, while its
  // neighbour 1001 stays 0.
  EXPECT_EQ(properties->IsChanged(1000), 0);
  Run("g.count = 1");
  EXPECT_EQ(properties->IsChanged(1000), 1);
  EXPECT_EQ(properties->IsChanged(1001), 0);
  // Protection comes after the successful write, so the same member that was just written now
  // refuses both reading and writing with error 374.
  GetIBDispatch(face)->ProtectMember(InternNameCopy("count"));
  EXPECT_EQ(Run("? g.count"), "! " + FormatErrorText(374, "count"));
  EXPECT_EQ(Run("g.count = 2"), "! " + FormatErrorText(374, "count"));
  EXPECT_EQ(Value("g.visible"), "false") << "other members stay open";
}

TEST_F(ObjectScripts, ForInWalksWrapperMembersInClassOrderThenBagMembers) {
  Run("g = new Gadget(); g.added = 1");
  // The member added by script is listed last, after those of the class, although it was set
  // before the walk began.
  EXPECT_EQ(Run("for (p in g) ? p"),
            "onClick\nOnMouseMove\nValid\nclassName\ncount\nvisible\nratio\npartner\ncaption\ndatum\nalign\nnote\n"
            "summary\nserial\nnothing\ntwice\nadded\n");
}

TEST_F(ObjectScripts, ForInWalksBagMembersAndElements) {
  // Bag members come in the order of their names' ids, which is the order
  // these two names are first seen in (no class of the run time uses them).
  EXPECT_EQ(Run("o = new Object(); o.apple = 1; o.pear = 2; o[3] = 3; for (p in o) ? p"), "apple\npear\n[3]\n");
  // An object without members gives the loop no rounds, so n stays 0; numbers print right-aligned
  // in ten columns.
  EXPECT_EQ(Run("e = new Object(); n = 0; for (p in e) n = n + 1; ? n"), "         0\n");
}

TEST_F(ObjectScripts, ClassesExtendOverThreeLevelsAndCallUpTheirBases) {
  const char *source =
      "class A {\n"
      "  function draw() { return \"A\" }\n"
      "  function name() { return \"a\" }\n"
      "}\n"
      "class B extends A {\n"
      "  function draw() { return \"B\" + super::draw() }\n"
      "}\n"
      "class C extends B {\n"
      "  function draw() { return \"C\" + super::draw() }\n"
      "  function first() { return A::draw() }\n"
      "  function inherited() { return super::name() }\n"
      "}\n"
      "c = new C()\n"
      "? c.draw()\n"
      "? c.first()\n"
      "? c.inherited()\n";
  // draw climbs one base at a time, "C" + ("B" + "A"). first names A directly and skips B.
  // inherited finds name in A, because B does not define it.
  EXPECT_EQ(RunProgram(source), "CBA\nA\na\n");
}

TEST_F(ObjectScripts, AMemberNoBaseDefinesIsReported) {
  const char *source =
      "class A {\n"
      "  function draw() { return super::fill() }\n"
      "}\n"
      "a = new A()\n"
      "? a.draw()\n";
  // The class itself compiles; the missing function is reported when draw runs and looks for fill
  // above A, which has no base.
  EXPECT_EQ(RunProgram(source), "! " + FormatErrorText(289, "fill"));
}

TEST_F(ObjectScripts, ReleaseClosesAnObjectAndRefcountCountsItsHolders) {
  // The two holders are the variables o and p. Release closes the object while both still refer to
  // it, so the later write through o meets error 281.
  EXPECT_EQ(Run("o = new Object(); p = o; ? Refcount(o)"), "         2\n");
  EXPECT_EQ(Run("? Release(o)"), "true\n");
  EXPECT_EQ(Run("o.x = 1"), "! " + FormatErrorText(281, nullptr));
}

TEST_F(ObjectScripts, TheArgumentsObjectMakesItsMembersWhenFirstAskedForThem) {
  const int16_t held = InternNameCopy("held");
  // The variable exists before the program is run, so its cell can be read here afterwards.
  EnsureVariable(held);
  // Inside the function, its own name f gives the arguments object of the running call, which the
  // return hands to held.
  ASSERT_EQ(RunProgram("function f(a, b) { return f }\nheld = f(\"x\", 2)\n"), "");
  const CVar &cell = *GetNameEntry(held).variable;
  ASSERT_EQ(cell.tag, TAG_OBJECT);
  auto *holder = static_cast<CArgumentsHolder *>(cell.w12.obj.dispatch);
  // Handing out its interfaces is no question about members.
  EXPECT_EQ(cell.w0.object->GetInterface(IID_IBDispatch), static_cast<IBDispatch *>(holder));
  // This must be checked before the bag is asked for, as that request fills the holder.
  EXPECT_FALSE(holder->IsFilled());
  // The bag itself reads its slots directly: it is filled first.
  auto *bag = GetInterfaceAs<CBDispatchBag>(cell.w0.object, IID_CBDispatchBag);
  EXPECT_TRUE(holder->IsFilled());
  ASSERT_EQ(bag->SlotCount(), 1);
  EXPECT_EQ(bag->Members().begin()->first, InternNameCopy("arguments"));
  // The qualified name calls the bag's own version rather than an override in a derived class, so
  // the stored slot itself is checked.
  EXPECT_EQ(bag->CBDispatchBag::GetSlotFlags(kHandleBagSlot), kSlotPresent | kSlotReportedProtected);
  EXPECT_TRUE(bag->IsDirty());
  EXPECT_EQ(Run("? held.arguments.length, held.arguments[0], held.arguments[1]"), "         2 x          2\n");
}

TEST_F(ObjectScripts, ObjectPathsFollowTheParentsScriptsSet) {
  Run("form = new Object(); form.name = \"form1\"; b = new Object(); b.name = \"button1\"; b.parent = form; "
      "form.button1 = b");
  EXPECT_EQ(BuildObjectPath(ObjectIn("b")), "form1.button1");
  Run("b.parent = null; form = null; b = null");  // the two held each other
}
}  // namespace
