// The interpreter core: the order in which a name is looked up, what an
// ignored error skips, where an error reports its statement, and what the
// statements that need the object model or the print devices do without
// them.
#include "script/vm/interpreter.h"

#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/notify.h"
#include "foundation/watched_cells.h"
#include "objects/dispatch_bag.h"
#include "platform/mfc/supports.h"
#include "script/vm/call_frames.h"
#include "script/vm/calls.h"
#include "script/vm/name_lookup.h"
#include "script/vm/object_model_access.h"
#include "script/vm/print_devices.h"
#include "script/vm/registers.h"
#include "script/vm/value_stack.h"
#include "script/vm/work_area_names.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Interpreter = ScriptRuntimeTest;

// A table layer with one open table in area A, alias T, whose field
// "amount" reads 250.
class COneFieldTable : public IWorkAreaNames {
 public:
  // `openTables`: the layer's count of open tables (none given: names may
  // always be fields).
  explicit COneFieldTable(const int32_t *openTables = nullptr)
      : m_previous(SetWorkAreaNames(this, openTables)), m_field(InternNameCopy("amount")) {}
  ~COneFieldTable() override { SetWorkAreaNames(m_previous); }
  bool FindField(int16_t name, CVar &out, bool) override {
    if (name != m_field) return false;
    CVar::SetInt(out, 250);
    return true;
  }
  bool FindAreaField(int16_t name, uint16_t area, CVar &out) override { return area == 0 && FindField(name, out, false); }
  uint16_t FindAreaByAlias(const std::string &alias) override { return alias == "T" ? 0 : kNoAliasArea; }
  int16_t GetAreaSlot(uint16_t area) override { return area == 0 ? 0 : -1; }
  uint16_t CurrentWorkArea() override { return 0; }
  void SelectWorkArea(uint16_t) override {}
  void FindAliasField(const std::string &alias, int16_t name, CVar &out) override {
    if (alias != "T" && alias != "t" && alias != "a") throw std::runtime_error("alias " + alias);
    if (!FindField(name, out, true)) throw std::runtime_error(std::string("field ") + NameText(name));
  }

 private:
  IWorkAreaNames *m_previous;
  int16_t m_field;
};

// The loop keeps what it knows of names from one instruction to the next;
// a call made inside the loop may open a table (a name becomes a field) or
// add names (the name table grows and its entries move).
TEST_F(Interpreter, ALoopSeesTheNameChangesOfTheCallsItMakes) {
  int32_t openTables = 0;
  COneFieldTable table(&openTables);
  struct CChangeNames : INativeFunction {
    int16_t name = InternNameCopy("changeNames");
    int32_t &openTables;
    bool moved = false;
    explicit CChangeNames(int32_t &open) : openTables(open) { DefineNativeFunction(name, this); }
    ~CChangeNames() override { UndefineNativeFunction(name, this); }
    void Call(int, CVar &result, ISupports *) override {
      openTables = 1 - openTables;
      const NameEntry *entries = GetNameTable().Entries();
      for (int i = 0; i < 2000 && GetNameTable().Entries() == entries; ++i)
        InternCString("added" + std::to_string(i));
      moved = moved || GetNameTable().Entries() != entries;
      CVar::SetLogical(result, 0);
    }
  } changeNames(openTables);
  EXPECT_EQ(Run("amount = 1; for (i = 0; i < 3; i++) { ? amount; changeNames() }"),
            "         1\n       250\n         1\n");
  EXPECT_TRUE(changeNames.moved);
  // The same in a program, whose runs of a variable and a constant are
  // in-memory forms of the loaded code.
  openTables = 0;
  EXPECT_EQ(RunProgram("amount = 1\nfor (i = 0; i < 3; i++) { ? amount + 1; if (amount > 100) ? \"field\"; changeNames() }\n"),
            "         2\n       251\nfield\n         2\n");
  // A name passed by reference is the field's while the table is open.
  openTables = 0;
  EXPECT_EQ(RunProgram("function show(v) { ? v }\namount = 1\nfor (i = 0; i < 3; i++) { show(amount); changeNames() }\n"),
            "         1\n       250\n         1\n");
  // The same passed to a method.
  openTables = 0;
  EXPECT_EQ(RunProgram("class S {\n   function show(v) { ? v }\n}\ns = new S()\namount = 1\n"
                       "for (i = 0; i < 3; i++) { s.show(amount); changeNames() }\n"),
            "         1\n       250\n         1\n");
}

// A built-in for scripts that deletes or protects (which leaves its handle
// as it was) one member of the object in one variable, as the object's
// owner may between two uses of a member.
struct CMemberChange : INativeFunction {
  int16_t name;
  const char *holder;
  const char *member;
  bool drop;
  CMemberChange(const char *function, const char *holderName, const char *memberName, bool dropIt)
      : name(InternNameCopy(function)), holder(holderName), member(memberName), drop(dropIt) {
    DefineNativeFunction(name, this);
  }
  ~CMemberChange() override { UndefineNativeFunction(name, this); }
  void Call(int, CVar &result, ISupports *) override {
    const CVar &o = *GetNameEntry(InternNameCopy(holder)).variable;
    uint32_t handle = 0;
    if (!drop)
      o.w12.obj.dispatch->ProtectMember(InternNameCopy(member));
    else if (o.w12.obj.dispatch->FindMember(InternNameCopy(member), &handle, 0))
      GetInterfaceAs<IBDispatchBag>(o.w0.object, IID_IBDispatchBag)->DeleteMember(handle);
    CVar::SetLogical(result, 0);
  }
};

// An instruction that finds a member by name keeps the handle it found; the
// objects it meets next may be others, of other shapes, freed and made
// again, or have lost the member, and it must find each one's member as it
// is now. `dropX()` deletes the member x of the object in `o`, and
// `protectX()` protects it.
TEST_F(Interpreter, AMemberInstructionMeetsEachObjectAsItIsNow) {
  CMemberChange dropX("dropX", "o", "x", true), protectX("protectX", "o", "x", false);
  const char *const shapes =
      "class A { this.x = \"A\" }\n"
      "class B { this.y = 0; this.x = \"B\" }\n"
      "a = new A()\n"
      "b = new B()\n";
  const struct {
    const char *what;
    std::string source;
    std::string printed;
  } cases[] = {
      {"objects of other classes and shapes at one site",
       std::string(shapes) +
           "o = new Object()\no.z = 0\no.w = 0\no.x = \"O\"\n"
           "function get(p) { return p.x }\n"
           "? get(a), get(b), get(o), get(a)\n",
       "A B O A\n"},
      {"a member replaced by a method at its call site",
       "function twice() { return this.v * 2 }\n"
       "o = new Object()\no.v = 4\no.go = 1\n"
       "for (i = 0; i < 2; i++) { try { ? o.go() } catch (Exception e) { ? e.code }; o.go = twice }\n",
       "       163\n         8\n"},
      {"each object freed and another made, of another shape every other time",
       "for (i = 0; i < 4; i++) { p = new Object(); if (i % 2 == 1) p.pad = 0; p.x = i; ? p.x }\n",
       "         0\n         1\n         2\n         3\n"},
      {"a member deleted between two reads at one site",
       "o = new Object()\no.x = 1\n"
       "for (i = 0; i < 2; i++) { try { ? o.x } catch (Exception e) { ? e.code }; dropX() }\n",
       "         1\n       167\n"},
      {"a member deleted between two assignments at one site",
       "o = new Object()\nfor (i = 0; i < 3; i++) { dropX(); o.x = i }\n? o.x\n",
       "         2\n"},
      {"a member protected between two reads at one site",
       "o = new Object()\no.x = 1\n"
       "for (i = 0; i < 2; i++) { try { ? o.x } catch (Exception e) { ? e.code }; protectX() }\n",
       "         1\n       374\n"},
      {"a member whose value changes kind between reads at one site",
       "o = new Object()\nv = new Array()\nv.add(3)\nv.add(1.5)\nv.add(\"s\")\nv.add(false)\n"
       "for (i = 0; i < 4; i++) { o.x = v[i]; ? o.x }\n",
       "         3\n         1.50\ns\nfalse\n"},
      {"the object's last reference on the stack the second time",
       "function pick(n) { var t = q; if (n == 1) q = 0; return t }\n"
       "q = new Object()\nq.x = 3\nfor (i = 0; i < 2; i++) ? pick(i).x + 1\n",
       "         4\n         4\n"},
      {"members of each value's class, of another class and an object's own, of one name at one site",
       "o = new Object()\no.length = 7\na = new Array()\na.add(1)\n"
       "v = new Array()\nv.add(\"ab\")\nv.add(o)\nv.add(a)\nv.add(\"xyz\")\n"
       "for (i = 0; i < 4; i++) { p = v[i]; ? p.length }\n",
       "         2\n         7\n         1\n         3\n"},
      {"a member that refuses assignment, at one site",
       "a = new Array()\n"
       "for (i = 0; i < 2; i++) { try { a.dimensions = i } catch (Exception e) { ? e.code } }\n? a.dimensions\n",
       "       282\n       282\n         1\n"},
      {"a `with` block over objects of other shapes",
       std::string(shapes) +
           "for (i = 0; i < 4; i++) { if (i % 2 == 0) q = a; else q = b; with (q) { ? x } }\n",
       "A\nB\nA\nB\n"},
      {"a `with` name that is a member of one object and a variable for the other",
       std::string(shapes) +
           "y = \"var\"\n"
           "for (i = 0; i < 4; i++) { if (i % 2 == 0) q = a; else q = b; with (q) { ? y } }\n",
       "var\n         0\nvar\n         0\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(RunProgram(c.source), c.printed) << c.what;
}

// A method's `this` and its object's privilege hold from its first statement
// to its return, through calls of other objects' methods and of its own, and
// end with it; the object's references come out even whatever the method
// does to `this` or to the caller's variable. `protectK()` protects the
// member k of the object in `o`, `protectPK()` that of the object in `p`.
TEST_F(Interpreter, AMethodsThisAndPrivilegeHoldUntilItReturns) {
  CMemberChange protectK("protectK", "o", "k", false), protectPK("protectPK", "p", "k", false);
  const char *const classes =
      "class A {\n  this.k = \"a\"\n"
      "  function get() { return this.k }\n"
      "  function nest(q) { ? this.k; ? q.get(); ? this.k }\n"
      "  function down(n) { if (n > 0) this.down(n - 1); ? n, this.k }\n"
      "  function peek(q) { try { ? q.k } catch (Exception e) { ? e.code }; ? q.get(); ? this.k }\n"
      "  function drop() { o = 0; return this.k }\n"
      "  function gone() { Release(this); try { return this.k } catch (Exception e) { return e.code } }\n"
      "  function fails() { return this.nothere }\n"
      "  function assign() { setTo(this); return this }\n"
      "  function formIn() { try { ? form } catch (Exception e) { ? e.code } }\n"
      "}\n"
      "class B {\n  this.k = \"b\"\n  function get() { return this.k }\n}\n"
      "function setTo(v) { v = 5 }\n"
      "o = new A()\np = new B()\n";
  const struct {
    const char *what;
    std::string source;
    std::string printed;
  } cases[] = {
      // No object there: error 163, not an undefined variable.
      {"`this` before and after a method at the command level",
       std::string(classes) + "try { ? this.k } catch (Exception e) { ? e.code }\n? o.get()\n"
           "try { ? this.k } catch (Exception e) { ? e.code }\n",
       "       163\na\n       163\n"},
      {"a method of another object called from a method",
       std::string(classes) + "o.nest(p)\n", "a\nb\na\n"},
      {"a method of the same object called from its method",
       std::string(classes) + "o.down(2)\n", "         0 a\n         1 a\n         2 a\n"},
      {"the references of the object after calls",
       std::string(classes) + "for (i = 0; i < 3; i++) o.get()\no.nest(p)\n? Refcount(o), Refcount(p)\n",
       "a\nb\na\n         1          1\n"},
      {"the caller's variable of the object cleared by the method",
       std::string(classes) + "? o.drop()\n? o\n", "a\n         0\n"},
      {"the method's `this` passed to a callee that assigns its parameter",
       std::string(classes) + "? o.assign()\n? o.get(), Refcount(o)\n", "[Object]\na          1\n"},
      {"`form` of the caller hidden inside a method of an object of no form, and back after",
       std::string(classes) + "o.formIn()\nform = 7\no.formIn()\n? form\n", "       167\n       167\n         7\n"},
      {"the object released by its own method",
       std::string(classes) + "? o.gone()\n", "       281\n"},
      {"a protected member read inside and outside the object's methods",
       std::string(classes) + "protectK()\n? o.get()\ntry { ? o.k } catch (Exception e) { ? e.code }\n",
       "a\n       374\n"},
      {"privilege of each object through nested methods",
       std::string(classes) + "protectK()\nprotectPK()\no.peek(p)\no.down(1)\n"
           "try { ? p.k } catch (Exception e) { ? e.code }\n",
       "       374\nb\na\n         0 a\n         1 a\n       374\n"},
      {"an error inside a method: its text, and `this` and privilege ended by it",
       std::string(classes) + "protectK()\ntry { o.fails() } catch (Exception e) { ? e.code, e.message }\n"
           "try { ? o.k } catch (Exception e) { ? e.code }\ntry { ? this.k } catch (Exception e) { ? e.code }\n"
           "? o.get()\n? o.fails()\n",
       "       167 Velmora: Variable undefined:  nothere\n       374\n       163\na\n"
       "! Velmora: Variable undefined:  nothere"},
  };
  for (const auto &c : cases) EXPECT_EQ(RunProgram(c.source), c.printed) << c.what;
}

// A method's `this` holds a reference of its object only while the method
// runs, however the frame ends (a return, an error caught outside, a
// recursion's inner frames), and whatever the method did with `this`:
// stored where it outlives the call, the object's other holders let go.
// Each call runs at least twice, so the loop's own call makes the later
// ones; a reference the frame kept would show in every count after it.
TEST_F(Interpreter, AMethodsThisLetsItsObjectGoWhenTheFrameEnds) {
  const char *const classes =
      "class A {\n  this.k = \"a\"\n"
      "  function get(i) { return this.k + i }\n"
      "  function keep() { kept = this; return 1 }\n"
      "  function keepIn(h) { h.x = this; return 2 }\n"
      "  function down(n) { if (n > 0) return this.down(n - 1) + 1; return Refcount(this) }\n"
      "  function fails(n) { return this.k + missing }\n"
      "  function pair(q) { return q.get(1) + this.k }\n"
      "  function made() { var m = new A(); m.k = \"m\"; return m.get(0) + this.k }\n"
      "  function dropsAll() { o = 0; kept = 0; return this.k }\n"
      "}\n"
      "kept = 0\no = new A()\n";
  const struct {
    const char *what;
    std::string source;
    std::string printed;
  } cases[] = {
      {"a loop of calls",
       std::string(classes) + "for (i = 0; i < 3; i++) ? o.get(i), Refcount(o)\n",
       "a0          1\na1          1\na2          1\n"},
      {"`this` stored in a variable that outlives the call",
       std::string(classes) + "for (i = 0; i < 3; i++) ? o.keep(), Refcount(o)\n? kept.k\nkept = 0\n? Refcount(o)\n",
       "         1          2\n         1          2\n         1          2\na\n         1\n"},
      {"`this` stored in a member of another object",
       std::string(classes) + "h = new Object()\nfor (i = 0; i < 3; i++) ? o.keepIn(h), Refcount(o)\no = 0\n? h.x.k\n",
       "         2          2\n         2          2\n         2          2\na\n"},
      {"the object's other holders let go while `this` holds it",
       std::string(classes) + "for (i = 0; i < 2; i++) { o = new A(); kept = o; ? o.dropsAll() }\n? o, kept\n",
       "a\na\n         0          0\n"},
      {"a recursion: each frame's `this` holds its own reference",
       std::string(classes) + "for (i = 0; i < 3; i++) ? o.down(i), Refcount(o)\n",
       "         2          1\n         4          1\n         6          1\n"},
      {"errors leaving the method, caught outside it",
       std::string(classes) +
           "for (i = 0; i < 3; i++) { try { o.fails(i) } catch (Exception e) { ? e.code }; ? Refcount(o) }\n",
       "       167\n         1\n       167\n         1\n       167\n         1\n"},
      {"methods of two objects, one calling the other",
       std::string(classes) + "p = new A()\np.k = \"p\"\n"
           "for (i = 0; i < 2; i++) ? o.pair(p), p.pair(o), Refcount(o), Refcount(p)\n",
       "p1a a1p          1          1\np1a a1p          1          1\n"},
      {"an object made and called inside a method",
       std::string(classes) + "for (i = 0; i < 2; i++) ? o.made(), Refcount(o)\n", "m0a          1\nm0a          1\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(RunProgram(c.source), c.printed) << c.what;
}

// A method's `this` watched while it runs (a data link may watch any
// variable) tells its observer that it is gone when the frame ends, as a
// freed variable does, on the loop's calls as on the first.
TEST_F(Interpreter, AWatchedThisHearsThatItIsGoneWhenItsMethodReturns) {
  static std::vector<int> notices;
  notices.clear();
  auto *observer = new CBDispatchBag;
  GetInterfaceAs<INotify>(observer, IID_INotify)
      ->Advise(kNotifyChanges | kNotifyOwnerGone, [](void *, ISupports *, int code) { notices.push_back(code); },
               nullptr);
  struct CWatchThis : INativeFunction {
    int16_t name = InternNameCopy("watchThis");
    ISupports *observer;
    explicit CWatchThis(ISupports *watcher) : observer(watcher) { DefineNativeFunction(name, this); }
    ~CWatchThis() override { UndefineNativeFunction(name, this); }
    void Call(int, CVar &result, ISupports *) override {
      WatchCell(NameVariable(ThisNameId()), observer);
      CVar::SetLogical(result, 0);
    }
  } watchThis(observer);
  EXPECT_EQ(RunProgram("class W {\n  this.k = 1\n  function m(i) { watchThis(); return this.k + i }\n}\n"
                       "w = new W()\nfor (i = 0; i < 3; i++) ? w.m(i)\n"),
            "         1\n         2\n         3\n");
  EXPECT_EQ(notices, (std::vector<int>{2, 2, 2}));
  observer->Release();
}

// A call of an object's method found at its site makes the function the
// member holds now, bound to the object the call met, whatever changed
// between two calls or while the arguments were worked out; errors are the
// member fetch's and the call's, at the call's line. Each call runs at least
// twice, so its site knows the member.
TEST_F(Interpreter, AMethodCalledAtItsSiteIsTheMemberEachCallFinds) {
  CMemberChange dropF("dropF", "o", "f", true), protectF("protectF", "o", "f", false),
      protectAdd("protectAdd", "a", "add", false);
  const char *const counter =
      "class C { function f(x) { return this.n + x } }\n"
      "function g(x) { return 100 + x }\n"
      "o = new C()\no.n = 1\np = new C()\np.n = 2\n";
  const struct {
    const char *what;
    std::string source;
    std::string printed;
    int errorLine;  // of the error that ended the program; 0: none
  } cases[] = {
      {"a method replaced by another function between calls",
       std::string(counter) + "for (i = 0; i < 3; i++) { ? o.f(i); if (i == 0) o.f = g }\n",
       "         1\n       101\n       102\n", 0},
      {"`this` the object each call meets",
       std::string(counter) + "for (i = 0; i < 4; i++) { if (i % 2 == 0) q = o; else q = p; ? q.f(0) }\n",
       "         1\n         2\n         1\n         2\n", 0},
      {"a member holding a function bound to another object, and one holding a code block",
       std::string(counter) + "h = new Object()\nh.m = p.f\nh.k = {|x| x * 3}\n"
           "for (i = 0; i < 2; i++) ? h.m(i), h.k(i)\n",
       "         2          0\n         3          3\n", 0},
      {"a method that replaces itself while it runs",
       "class D { function f() { this.f = g; return 1 } }\nfunction g() { return 2 }\n"
       "o = new D()\nfor (i = 0; i < 3; i++) ? o.f()\n", "         1\n         2\n         2\n", 0},
      {"the object's variable changed while the arguments are worked out",
       std::string(counter) + "function swap() { t = o; o = p; p = t; return 0 }\n"
           "for (i = 0; i < 3; i++) ? o.f(swap())\n", "         1\n         2\n         1\n", 0},
      {"the object's last reference the call's own",
       std::string(counter) + "function drop() { o = 0; return 5 }\n"
           "for (i = 0; i < 2; i++) ? o.f(i == 1 ? drop() : 0)\n? o\n", "         1\n         6\n         0\n", 0},
      {"a built-in object's last reference the call's own",
       "function drop() { a = 0; return 5 }\n"
       "for (i = 0; i < 3; i++) { a = new Array(); a.add(1); ? a.add(drop()) }\n",
       "         2\n         2\n         2\n", 0},
      {"a built-in's method replaced by a script function",
       "function g(x) { n = n + x }\nn = 0\na = new Array()\n"
       "for (i = 1; i < 4; i++) { a.add(i); if (i == 1) a.add = g }\n? n, a.length\n", "         5          1\n", 0},
      {"a member that becomes no function, protected, and deleted between calls",
       std::string(counter) +
           "for (i = 0; i < 5; i++) {\n"
           "   try { ? o.f(i) } catch (Exception e) { ? e.code }\n"
           "   if (i == 1) o.f = 5\n   if (i == 2) { o.f = g; protectF() }\n   if (i == 3) dropF()\n}\n",
       "         1\n         2\n       163\n       374\n       167\n", 0},
      {"a built-in's method protected, and its object released, between calls",
       "a = new Array()\n"
       "for (i = 0; i < 3; i++) {\n"
       "   try { ? a.add(i) } catch (Exception e) { ? e.code }\n"
       "   if (i == 0) protectAdd()\n   if (i == 1) { a = new Array(); a.add(0); Release(a) }\n}\n",
       "         1\n       374\n       281\n", 0},
      {"a call of a member that is no function ends at its line",
       std::string(counter) + "for (i = 0; i < 2; i++) {\n   ? o.f(i)\n   o.f = 5\n}\n",
       "         1\n" + Error(163, "function"), 8},
      {"a call of a deleted member ends at its line",
       std::string(counter) + "for (i = 0; i < 2; i++) {\n   ? o.f(i)\n   dropF()\n}\n",
       "         1\n" + Error(167, "f"), 8},
  };
  for (const auto &c : cases) {
    presenter.dialogLine = 0;
    EXPECT_EQ(RunProgram(c.source), c.printed) << c.what;
    EXPECT_EQ(presenter.dialogLine, c.errorLine) << c.what;
  }
}

// `a[i]` of an array with one whole-number index is read inside the loop
// when the element is a number or logical; every other element, index or
// object takes the look-up, and both read alike.
TEST_F(Interpreter, AnElementReadsAlikeInsideTheLoopAndThroughTheLookUp) {
  const char *const filled =
      "a = new Array()\na.add(7)\na.add(2.5)\na.add(true)\na.add(\"text\")\n";
  const struct {
    const char *what;
    std::string source;
    std::string printed;
  } cases[] = {
      {"numbers, a logical and a string", std::string(filled) + "? a[0], a[1], a[2], a[3]\n",
       "         7          2.50 true text\n"},
      {"an index before the first or past the last",
       std::string(filled) +
           "for (i = -1; i < 6; i += 5) { try { ? a[i] } catch (Exception e) { ? e.code } }\n",
       "       193\n       193\n"},
      {"an index that is not a whole number", std::string(filled) + "? a[1.7]\n", "         2.50\n"},
      {"the array's last reference on the stack",
       "function fresh() { b = new Array(); b.add(41); return b }\n? fresh()[0] + 1\n", "        42\n"},
      {"an array that grows between reads",
       "g = new Array()\nfor (i = 0; i < 3; i++) { g.add(i * 10); ? g[i] }\n",
       "         0\n        10\n        20\n"},
      {"one index into two dimensions", "m = new Array(2, 3)\nm[1, 2] = 9\n? m[1, 2], m[5], m[0]\n",
       "         9          9 false\n"},
      {"an element of an object without a run", "o = new Object()\no[1] = 5\n? o[1]\n", "         5\n"},
      {"an element that is a function, bound to the array",
       "function twice(n) { return n * 2 }\na = new Array()\na.add(twice)\n? a[0](4)\n", "         8\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(RunProgram(c.source), c.printed) << c.what;
}

TEST_F(Interpreter, ANameIsAFieldFirstThenAVariableThenAFunction) {
  Run("amount = 1");
  {
    COneFieldTable table;
    EXPECT_EQ(Run("? amount"), "       250\n");
  }
  // The table is closed: the variable again.
  EXPECT_EQ(Run("? amount"), "         1\n");
  EXPECT_EQ(RunProgram("function f() { return \"function\" }\n"
                       "? f()\n"
                       "f = \"variable\"\n"
                       "? f, f()\n"),
            "function\nvariable function\n");
}

// alias->name: M reads and assigns the memory variable past a field of the
// same name; any other alias reads that area's field and is no target.
TEST_F(Interpreter, AnAliasPrefixNamesTheMemoryVariableOrAnAreasField) {
  Run("amount = 1");
  COneFieldTable table;
  const struct {
    const char *statement;
    std::string printed;
  } cases[] = {
      {"? amount, m->amount, M -> amount, t->amount, a->amount", "       250          1          1        250        250\n"},
      {"m->amount = 7; ? m->amount + 1", "         8\n"},
      {"m->amount++; m->amount *= 2; ? m->amount", "        16\n"},
      {"? amount-1, amount - -1", "       249        251\n"},
      {"? m->missing", Error(167, "missing")},
      {"t->amount = 3", Error(63)},
  };
  for (const auto &c : cases) EXPECT_EQ(Run(c.statement), c.printed) << c.statement;
}

TEST_F(Interpreter, AnIgnoredErrorSkipsItsStatementAndDropsItsValues) {
  presenter.answer = IDIGNORE;
  // The assignment's target was made before the error; it keeps its first
  // value.
  EXPECT_EQ(RunProgram("? 1\n"
                       "x = 1 + (2 * missing) + 3\n"
                       "? 2, x\n"),
            "         1\n         2 false\n");
  // In a program the error dialog shows where the statement failed.
  EXPECT_EQ(presenter.dialogProcedure, "TEST");
  EXPECT_EQ(presenter.dialogLine, 2);
  EXPECT_EQ(FrameValueCount(), 0);
  EXPECT_FALSE(IsCallActive());
}

TEST_F(Interpreter, CancelInTheErrorDialogEndsTheProgram) {
  presenter.answer = IDCANCEL;
  EXPECT_EQ(RunProgram("function inner() { return missing }\n"
                       "? 1\n"
                       "inner()\n"
                       "? 2\n"),
            "         1\n! Velmora: Variable undefined:  missing");
  EXPECT_EQ(presenter.dialogProcedure, "inner");
  EXPECT_EQ(presenter.dialogLine, 1);
  EXPECT_FALSE(IsCallActive());
}

// A run started without the object model fails where it needs one, with the
// system's own error, instead of going on as if it had been answered.
TEST_F(Interpreter, WithoutTheObjectModelItsStatementsFailWithError16) {
  IObjectModelAccess *objectModel = SetObjectModelAccess(nullptr);
  const ShownCase cases[] = {
      {"class Plain { }\nx = new Plain()\n", Error(16)},
      // A named call's `arguments` is made when it is first read.
      {"function named() { return 1 }\n? named()\n", "         1\n"},
      {"function named() { return named.arguments.length }\n? named()\n", Error(16)},
      {"x = {1, 2}\n", Error(16)},
      {"try { x = missing } catch (Exception e) { }\n", Error(16)},
  };
  std::vector<std::string> shown;
  for (const ShownCase &c : cases) shown.push_back(RunProgram(c.script));
  SetObjectModelAccess(objectModel);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(shown[i], cases[i].shown) << cases[i].script;
}

// Without the print devices, output fails with the system's own error, and
// the report of that error, which would go to the same devices, ends the run
// instead of failing again.
TEST_F(Interpreter, WithoutThePrintDevicesOutputFailsWithError16) {
  IPrintDevices *devices = SetPrintDevices(nullptr);
  const std::string atThePrompt = Run("? 1");
  const std::string inAProgram = RunProgram("x = 1\n? x\n");
  SetPrintDevices(devices);
  EXPECT_EQ(atThePrompt, Error(16));
  EXPECT_EQ(inAProgram, Error(16));
  EXPECT_EQ(presenter.dialogLine, 2);
}

// A chain of objects each holding the next goes when its head does, and
// also when the program's variables go, however long it is: one object is
// let go after another, not each inside the release of the one before.
TEST_F(Interpreter, ALongChainOfObjectsIsReleased) {
  const std::string chain =
      "a = new Object()\nfor (i = 0; i < 100000; i++) {\n  b = new Object()\n  b.next = a\n  a = b\n}\nb = null\n";
  EXPECT_EQ(RunProgram(chain + "a = null\n? \"released\"\n"), "released\n");
  EXPECT_EQ(RunProgram(chain + "? \"kept\"\n"), "kept\n");
  EXPECT_EQ(Run("a = null"), "");
}

}  // namespace
