// Calls and returns: parameters by reference and by value, the arguments
// object, missing and extra arguments, code blocks, native functions and the
// limits of the value stack.
#include "script/vm/calls.h"

#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "script/compiler/save_stack.h"
#include "script/compiler/variable_area.h"
#include "script/vm/call_frames.h"
#include "script/vm/conversions.h"
#include "script/vm/registers.h"
#include "script/vm/name_lookup.h"
#include "script/vm/value_stack.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using Calls = ScriptRuntimeTest;

TEST_F(Calls, AVariablePassedByReferenceIsSharedWithTheParameter) {
  const char *increment = "function inc(a) { a = a + 1 }\n";
  EXPECT_EQ(RunProgram(std::string(increment) + "x = 1\ninc(x)\ninc(x)\n? x\n"), "         3\n");
  // An expression is passed by value.
  EXPECT_EQ(RunProgram(std::string(increment) + "x = 1\ninc(x + 0)\ninc(x * 1)\n? x\n"), "         1\n");
  // The parameter's name is the callee's own: the caller's variable of that
  // name is untouched.
  EXPECT_EQ(RunProgram("function setA(a) { a = 99 }\na = 1\nb = 2\nsetA(b)\n? a, b\n"), "         1         99\n");
  // Inside `with`, a variable that is no member of the object is shared the
  // same way; a member is too.
  EXPECT_EQ(RunProgram(std::string(increment) +
                       "function xOf(p) { return p.x }\n"
                       "o = new Object(); o.m = 1\nother = new Object(); other.x = 42\nx = 1\n"
                       "with (o) { inc(x); inc(m); ? xOf(other) }\n? x, o.m\n"),
            "        42\n         2          2\n");
}

TEST_F(Calls, MissingParametersAreFalseAndExtraArgumentsAreIgnored) {
  const char *show = "function show(a, b, c) { ? a, b, c }\n";
  EXPECT_EQ(RunProgram(std::string(show) + "show(1)\n"), "         1 false false\n");
  EXPECT_EQ(RunProgram(std::string(show) + "show(1, 2, 3, 4, 5)\n"), "         1          2          3\n");
  // The cells of missing parameters go with the frame, and what they were
  // given with them (the fixture's end finds any text block left behind).
  EXPECT_EQ(RunProgram("function fill(a, b) { b = \"given\" + a; return b }\n? fill(1)\n"), "given1\n");
}

// A call binds the parameter statement that opens a function itself when its
// list is short; a longer list is left to the statement's instructions. Both
// must give every parameter its argument, and missing ones their own cells.
TEST_F(Calls, LongAndShortParameterListsBindAlike) {
  for (int count : {2, 85, 86, 120}) {
    // f(p0, ..., pN) called with one argument fewer: pN is missing.
    std::string parameters, arguments;
    for (int i = 0; i < count; ++i) {
      parameters += (i ? ", p" : "p") + std::to_string(i);
      if (i < count - 1) arguments += (i ? ", " : "") + std::to_string(i + 1);
    }
    const std::string program = "function f(" + parameters + ") { p" + std::to_string(count - 1) +
                                " = \"own\"; return p0 + p" + std::to_string(count - 2) + " }\n" +
                                "p0 = \"mine\"\n? f(" + arguments + "), f(" + arguments + "), p0\n";
    const std::string sum = std::to_string(count);
    const std::string cell = std::string(10 - sum.size(), ' ') + sum;
    EXPECT_EQ(RunProgram(program), cell + " " + cell + " mine\n") << count << " parameters";
  }
}

// A function's parameters are saved without looking for an earlier save in
// the frame only when the call cannot have saved one: a parameter named like
// another, like the function (whose `arguments` the call saved first) or like
// `form` must hide and give back its name all the same.
TEST_F(Calls, ParametersNamedLikeEachOtherOrTheFunctionHideTheirNamesOnce) {
  struct Case {
    const char *program;
    const char *output;
    const char *hidden;  // a name the calls hide: it keeps the variable it had
  };
  const Case cases[] = {
      {"a = 9\nfunction g(a, a) { return a }\n? g(1, 2), g(3, 4), a\n", "         1          3          9\n", "g"},
      {"function f(f) { return f }\n? f(5), f(6)\n", "         5          6\n", "f"},
      {"function h(x, form) { return x + form }\n? h(1, 2)\n", "         3\n", "form"},
      {"function r(n, n) {\n if (n > 0) return r(n - 1, n - 1)\n return 7\n}\nn = \"kept\"\n? r(3, 3), n\n",
       "         7 kept\n", "r"},
  };
  for (const Case &c : cases) {
    const int16_t hidden = InternNameCopy(c.hidden);
    const CVar *before = GetNameEntry(hidden).variable;
    EXPECT_EQ(RunProgram(c.program), c.output) << c.program;
    EXPECT_EQ(GetNameEntry(hidden).variable, before) << c.program;
  }
}

TEST_F(Calls, ANamedFunctionSeesItsArguments) {
  EXPECT_EQ(RunProgram("function f(a, b, c) { ? f.arguments.length, f.arguments[0], f.arguments[2] }\n"
                       "f(\"first\", 2, 3)\n"),
            "         3 first          3\n");
}

TEST_F(Calls, TheArgumentsObjectHoldsTheValuesAsTheyWerePassed) {
  struct Case {
    const char *program;
    const char *output;
  };
  const Case cases[] = {
      // Parameters changed before the object is read.
      {"function f(a, b) { a = 10; b = b + 1; return f.arguments[0] + f.arguments[1] }\n? f(1, 2)\n",
       "         3\n"},
      {"function s(t) { t += \"x\"; return s.arguments[0] }\n? s(\"a\")\n", "a\n"},
      // A variable passed by reference, changed through the parameter.
      {"function g(a) { a = 7; return g.arguments[0] }\nx = 1\n? g(x), x\n", "         1          7\n"},
      // More arguments than parameters, and more than a few.
      {"function m(a) { return m.arguments.length * 100 + m.arguments[5] }\n? m(1, 2, 3, 4, 5, 6, 7)\n",
       "       706\n"},
      // The name holds the object of the last call made under it.
      {"function h(n) { if (n > 0) h(n - 1); return h.arguments[0] }\n? h(2)\n", "         0\n"},
      // An object kept from an earlier call keeps that call's arguments.
      {"function k(a) { return k }\no = k(1)\np = k(2)\n? o.arguments[0], p.arguments[0], o == p\n",
       "         1          2 false\n"},
      // Its members can be walked, added and deleted like any object's.
      {"function e(a, b) { n = 0; for (m in e.arguments) n++; e.extra = 5; return n + e.extra }\n? e(1, 2)\n",
       "         8\n"},
      // The object holds one reference of an object it was passed.
      {"o = new Object()\nfunction r(x) { return Refcount(x) }\n? r(o), Refcount(o)\n", "         2          1\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(RunProgram(c.program), c.output) << c.program;
}

// The name's variable holds the object of the last call entered under the
// name until the frame that gave the name its variable ends, whoever reads
// it and however: the body, a callee, an evaluated string or code block, an
// outer call after its inner calls returned or failed, a binder taking the
// name by reference, a declaration hiding it.
TEST_F(Calls, TheFunctionsNameHoldsItsLastCallWhereverItIsRead) {
  struct Case {
    const char *program;
    const char *output;
  };
  const Case cases[] = {
      {"function f(a, b) { return f.arguments[0] * 10 + f.arguments.length }\n? f(4, 2)\n", "        42\n"},
      {"function show() { return f.arguments[0] }\nfunction f(a) { return show() }\n? f(7)\n", "         7\n"},
      {"function f(a) { return eval(\"f.arguments[0]\") }\n? f(8)\n", "         8\n"},
      {"function f(a) { c = {|| f.arguments[0] * 2}; return c() }\n? f(9)\n", "        18\n"},
      {"function f(a) { o = new Object(); with (o) { x = f.arguments[0] }; return x }\n? f(4)\n", "         4\n"},
      // After an inner call returns, the name shows the last call entered.
      {"function t(n) { if (n > 1) { t(n - 1); ? n, t.arguments[0]; t(n - 2) }; return t.arguments[0] }\n? t(4)\n",
       "         2          1\n         3          0\n         4          1\n         2          1\n         0\n"},
      {"function k(n) { if (n > 0) return k(n - 1); return k }\no = k(2)\n? o.arguments[0]\n", "         0\n"},
      // The outermost call's variable goes with its frame; a variable the
      // name had before the call keeps the last call's object.
      {"function f(a) { return 1 }\nf(3)\n? f.arguments[0]\n", "! Velmora: Types do not match:  object"},
      {"f = 0\nfunction f(a) { return 1 }\nf(3)\n? f.arguments[0]\n", "         3\n"},
      // An inner call that fails leaves its object to the outer calls.
      {"function e(n) { if (n == 0) return nothere; try { e(n - 1) } catch (Exception x) { ? n, e.arguments[0] }; "
       "return n }\n? e(3)\n",
       "         1          0\n         3\n"},
      // A private of the name hides the call's object from the calls made
      // under it, and gives it back.
      {"function g() { var f; f(5) }\nfunction f(a) { if (a == 1) g(); return f.arguments[0] }\n? f(1)\n",
       "         1\n"},
      // A parameter of another function named like the function.
      {"function g(f) { return f + 1 }\nfunction f(a) { b = g(a * 10); return b + f.arguments[0] }\n? f(2)\n",
       "        23\n"},
      // The name passed by reference shares the variable later calls fill.
      {"function g(x) { f(6); return x.arguments[0] }\nfunction f(a) { if (a == 1) return g(f); return 0 }\n? f(1)\n",
       "         6\n"},
      // The name assigned in the body, then called again.
      {"function f(a) { if (a > 0) { f = 5; ? f; f(0); return f.arguments[0] }; return 9 }\n? f(1)\n",
       "         5\n         0\n"},
      // Calls of numbers and of other values under one name, both orders,
      // and more arguments than a few.
      {"function m(a, b) { if (a > 0) m(0, \"two\"); return m.arguments[1] }\n? m(1, 1)\n", "two\n"},
      {"function m(a, b) { if (a > 0) m(0, 2); return m.arguments[1] }\n? m(1, \"one\")\n", "         2\n"},
      {"function f(a) { if (a > 0) f(0, 2, 3, 4, 5, 6); return f.arguments.length }\n? f(1)\n", "         6\n"},
      // A method's name, beside its `this`.
      {"class C {\n  function bar(i) { return bar.arguments[0] + this.k }\n}\no = new C()\no.k = 100\n? o.bar(5)\n",
       "       105\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(RunProgram(c.program), c.output) << c.program;
}

// Under a fresh name table, a name whose first call passes a text (so it
// gets no record then) and whose later calls from the dispatch loop pass
// numbers, after a name interned after it was made pending by a call.
TEST_F(Calls, AHolderMadeFromALoopCallsRecordHasItsMemberNames) {
  EXPECT_EQ(RunProgram("function g(a) { return g.arguments[0] + g.arguments.length }\n"
                       "function f(a) { return 1 }\n"
                       "function h() { f(1); ? g(\"s\"); for (i = 0; i < 3; i++) { ? g(i) } }\nh()\n"),
            "s1\n         1\n         2\n         3\n");
}

TEST_F(Calls, ThisPassedFromAMethodIsTheCallersObject) {
  // Names that begin like `super` are plain variables.
  EXPECT_EQ(RunProgram("function xOf(p) { return p.x }\n"
                       "s = new Object(); s.x = 1\nsupe = new Object(); supe.x = 2\nSuperb = new Object(); Superb.x = 3\n"
                       "class P {\n  this.x = 7\n"
                       "  function run() { ? xOf(this), xOf(s), xOf(supe), xOf(Superb) }\n"
                       "}\no = new P()\no.run()\n"),
            "         7          1          2          3\n");
}

// Whether a name passed from a method spells `super` is read from its text
// once and then kept with the name: `super` in any case (the compiler makes
// each the keyword's name) and `this`, passed on every round of a loop (the
// first reads the name, the others find it kept), are the caller's object
// every time, and names that only begin or end like it their own variables.
TEST_F(Calls, EachSpellingOfSuperPassedOnEveryCallIsTheCallersObject) {
  const struct {
    const char *name;
    const char *x;  // printed for the name's `x`
  } cases[] = {
      {"super", "7"}, {"Super", "7"}, {"SUPER", "7"}, {"sUpEr", "7"}, {"this", "7"},
      {"s", "1"},     {"supe", "2"},  {"Superb", "3"}, {"superX", "4"}, {"xsuper", "5"},
  };
  std::string program = "function xOf(p) { return p.x }\n"
                        "s = new Object(); s.x = 1\nsupe = new Object(); supe.x = 2\n"
                        "Superb = new Object(); Superb.x = 3\nsuperX = new Object(); superX.x = 4\n"
                        "xsuper = new Object(); xsuper.x = 5\n"
                        "class P {\n  this.x = 7\n  function run() {\n";
  std::string printed;
  for (const auto &c : cases) {
    program += std::string("    ? xOf(") + c.name + ")\n";
    printed += std::string(10 - std::strlen(c.x), ' ') + c.x + "\n";
  }
  program += "  }\n}\no = new P()\nfor (i = 0; i < 3; i++) o.run()\n";
  EXPECT_EQ(RunProgram(program), printed + printed + printed);
}

// `this` and `super` name the frame's object: where there is none that is
// the missing object (163 with message 136), not an undefined variable;
// `super` as a value or an argument is the object `this` holds.
TEST_F(Calls, ThisAndSuperAreTheFramesObjectOrError163) {
  const std::string noObject = Error(163, "object");
  for (const char *program : {"? this\n", "x = this\n", "? super\n", "? Len(this)\n", "? this.k\n",
                              "function show(p) { ? p }\nshow(this)\n", "function show(p) { ? p }\nshow(super)\n"})
    EXPECT_EQ(RunProgram(program), noObject) << program;
  EXPECT_EQ(RunProgram("function xOf(p) { return p.x }\n"
                       "class B {\n  this.x = 1\n}\n"
                       "class D extends B {\n  this.x = 2\n"
                       "  function run() { var s = super; ? s.x, xOf(super), s == this }\n"
                       "}\no = new D()\no.run()\n"),
            "         2          2 true\n");
}

// A function that leaves by a bare `return` gives no value: its call's
// cell is the raw integer, which no operator takes; a statement call drops
// it.
TEST_F(Calls, ABareReturnGivesNoValue) {
  const char *noValue = "function noValue(x) {\n  if (x == 1) return\n  return 5\n}\n";
  EXPECT_EQ(RunProgram(std::string(noValue) + "? noValue(0) - 1\n"), "         4\n");
  EXPECT_EQ(RunProgram(std::string(noValue) + "? noValue(1) - 1\n"), Error(163, "numeric"));
  EXPECT_EQ(RunProgram(std::string(noValue) + "noValue(1)\n? \"dropped\"\n"), "dropped\n");
  EXPECT_EQ(RunProgram("function t() {\n  try {\n    return\n  } finally {\n    ? \"finally\"\n  }\n}\nt()\n"),
            "finally\n");
}

TEST_F(Calls, TheNextCallUnderTheNameLetsThePreviousCallsValuesGo) {
  // Once the program has ended the name is no function: the command level
  // reads the object the last call left in the name's variable.
  EnsureVariable(InternNameCopy("q"));
  ASSERT_EQ(RunProgram("o = new Object()\nfunction q(x) { return 0 }\nz = q(o, \"text\")\nz = q(\"a\", 2, 3, 4, 5, 6)\n"
                       "? Refcount(o)\n"),
            "         1\n");
  EXPECT_EQ(Run("? q.arguments.length, q.arguments[0], q.arguments[5]"), "         6 a          6\n");
  ASSERT_EQ(RunProgram("function q(x) { return 0 }\nz = q(\"a\", 2, 3, 4, 5, 6)\nz = q(7, \"b\")\n"), "");
  EXPECT_EQ(Run("? q.arguments.length, q.arguments[0], q.arguments[1]"), "         2          7 b\n");
}

TEST_F(Calls, ACallThatReturnsNoValueLeavesAValueNoOperatorTakes) {
  // A statement block returns without a value; so does a program.
  EXPECT_EQ(Run("x = 0; c = {; x = 1}; c(); ? \"dropped\", x"), "dropped          1\n");
  EXPECT_EQ(Run("c = {; x = 1}; ? c() - 1"), "! Velmora: Types do not match:  numeric");
  // A function without a return statement returns null.
  EXPECT_EQ(RunProgram("function nothing() { x = 1 }\n? nothing() == null\n"), "true\n");
}

// However a callee leaves its `with` blocks (a return, a return through a
// finally block, an error that unwinds it), the caller's `with` object is
// the one it had before the call.
TEST_F(Calls, TheCallersWithObjectOutlivesTheCalleesWithBlocks) {
  Run("o1 = new Object(); o1.x = \"o1\"; o2 = new Object(); o2.x = \"o2\"; o3 = new Object(); o3.x = \"o3\"");
  const struct {
    const char *program;
    const char *output;
  } cases[] = {
      {"function f(p) { with (p) { return 1 } }\nwith (o1) { f(o2); ? x }\n", "o1\n"},
      {"function f() { with (o2) { with (o3) { return x } } }\nwith (o1) { ? f(), x }\n", "o3 o1\n"},
      {"function f() { with (o2) { try { return x } finally { ? x } } }\nwith (o1) { ? f(); ? x }\n",
       "o2\no2\no1\n"},
      // Frames left for a handler, a code block's nested activation among
      // them: the handler has the object its try began with.
      {"function f() { with (o2) { return 1 + missing } }\n"
       "function g() { with (o3) { try { f() } catch (Exception e) { ? x } }; return 1 }\n"
       "with (o1) { g(); ? x }\n",
       "o3\no1\n"},
      {"c = {; with (o2) { y = missing } }\n"
       "function g() { with (o3) { try { c() } catch (Exception e) { ? x } }; return 1 }\n"
       "with (o1) { g(); ? x }\n",
       "o3\no1\n"},
      // A statement block that ends inside its `with` block.
      {"c = {; with (o2) { return } }\nwith (o1) { c(); ? x }\n", "o1\n"},
      {"c = {; with (o2) { } }\nwith (o1) { c(); ? x }\n", "o1\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(RunProgram(c.program), c.output) << c.program;
}

// A caller outside every `with` block keeps no object in the `with` cell
// after a callee left its own `with` block early: the object is let go.
TEST_F(Calls, ACallerOutsideEveryWithBlockGetsNoWithObjectBack) {
  Run("o2 = new Object(); o2.x = \"o2\"");
  const struct {
    const char *program;
    const char *output;
  } cases[] = {
      {"function f() { with (o2) { return x } }\n? f(), f()\n", "o2 o2\n"},
      {"function f() { with (o2) { try { return 1 } finally { ? x } } }\nf()\n", "o2\n"},
      {"function f() { with (o2) { return 1 + missing } }\ntry { f() } catch (Exception e) { ? \"caught\" }\n",
       "caught\n"},
      {"class T { function m() { with (o2) { return x } } }\nt = new T()\n? t.m(), t.m()\n", "o2 o2\n"},
      {"c = {; with (o2) { return } }\nc()\n? \"done\"\n", "done\n"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(RunProgram(c.program), c.output) << c.program;
    EXPECT_FALSE(CVar::HoldsReference(WithCell())) << c.program;
  }
}

TEST_F(Calls, ACallTakesAtMost255Arguments) {
  auto call = [](int count) {
    std::string text = "function many() { return many.arguments.length }\nmany(";
    for (int i = 0; i < count; ++i) text += i ? ",1" : "1";
    return text + ")\n? \"called\"\n";
  };
  EXPECT_EQ(RunProgram(call(255)), "called\n");
  EXPECT_EQ(RunProgram(call(256)), "! Velmora: Too many arguments in a call");
}

TEST_F(Calls, ReturnsCarryStringsAndNullOutOfTheCallee) {
  EXPECT_EQ(RunProgram("function name() { return \"text\" }\nfunction none() { return null }\n"
                       "s = name()\n? s, none() == null\n"),
            "text true\n");
}

TEST_F(Calls, AFunctionsNamesLeaveWithTheProgramsLastActivation) {
  EXPECT_EQ(RunProgram("function inner() { return 5 }\n? inner()\n"), "         5\n");
  // The program has ended: its function is no longer bound, and the name is
  // taken for a program file.
  EXPECT_EQ(Run("? inner()"), "! Velmora: File not found:  inner");
  // Calling the program's name runs it again.
  EXPECT_EQ(Run("TEST()"), "         5\n");
}

TEST_F(Calls, CodeBlocksRunWithParametersAndAValue) {
  EXPECT_EQ(Run("twice = {|n| n * 2}; ? twice(21), twice(twice(1))"), "        42          4\n");
  EXPECT_EQ(Run("add = {|a, b| a + b}; ? add(\"x\", \"y\")"), "xy\n");
  // A code block calling itself through its variable.
  EXPECT_EQ(Run("fact = {|n| n < 2 ? 1 : n * fact(n - 1)}; ? fact(10)"), "   3628800\n");
  EXPECT_EQ(Run("? (5)()"), "! Velmora: Types do not match:  function");
  // A name bound to no function and holding none names a program file.
  EXPECT_EQ(Run("n = 5; ? n()"), "! Velmora: File not found:  n");
}

// Calls between script functions in one block are made and returned inside
// the dispatch loop; what they meet must come out as the general path has it:
// an error's position is the callee's line and an ignored error goes on in
// the callee, a callee sees its caller's privates, recursion crosses
// save-stack blocks, returns pass through finally blocks and exceptions
// through frames, a method binds `this` and takes a variable by reference,
// a method reference keeps its object as `this`, and the object of a method
// called on a temporary lives exactly as long as the call.
// Every name the calls hid has its variable back afterwards.
TEST_F(Calls, CallsBetweenScriptFunctionsKeepTheGeneralPathsRules) {
  struct Case {
    const char *program;
    const char *output;
    int answer;                    // the error dialog's answer
    const char *procedure = "";  // where the dialog shows the error, when one shows
    int line = 0;
  };
  const Case cases[] = {
      {"function inner(n) {\n  x = n\n  return n + missing\n}\n"
       "function outer(n) {\n  return inner(n) + 1\n}\n? outer(1)\n",
       "! Velmora: Variable undefined:  missing", IDCANCEL, "inner", 3},
      {"function inner(n) {\n  y = missing\n  return n + 1\n}\n? inner(1), inner(2)\n",
       "         2          3\n", IDIGNORE, "inner", 2},
      {"function reader() { return p }\nfunction outer(n) { var p = n * 10; return reader() }\n"
       "p = 2\n? outer(3), p\n",
       "        30          2\n", IDCANCEL},
      // 150 frames of a mark and a parameter: 300 entries over four blocks.
      {"function r(n) { if (n > 0) return r(n - 1) + 1; return 0 }\nn = \"kept\"\n? r(150), n\n",
       "       150 kept\n", IDCANCEL},
      // Frames of a mark and two to four parameters: whether a frame's
      // entries fit in the top block or cross to the next, each parameter is
      // given back (the sanitizer build reports an entry written past its block).
      {"function r2(n, a) { if (n > 0) return r2(n - 1, a + 1) + 1; return a }\n"
       "function r3(n, a, b) { if (n > 0) return r3(n - 1, a + 1, b + 0) + 1; return a + b }\n"
       "function r4(n, a, b, c) { if (n > 0) return r4(n - 1, a + 1, b + 0, c + 0) + 1; return a + b + c }\n"
       "n = \"kept\"\n? r2(60, 0), r3(60, 0, 5), r4(60, 0, 5, 1), r2(61, 0), r3(61, 0, 5), r4(61, 0, 5, 1), n\n",
       "       120        125        126        122        127        128 kept\n", IDCANCEL},
      // A parameter named like a function whose `arguments` wait to be made:
      // the holder is made before the name is saved, and read after.
      {"function h(g) { return g * 10 }\nfunction g(n) { return h(n) + g.arguments[0] }\n? g(2), g(3)\n",
       "        22         33\n", IDCANCEL},
      {"function f(n) { try { return n * 2 } finally { ? \"finally\", n } }\n"
       "function g(n) { return f(n) + 1 }\n? g(4)\n",
       "finally          4\n         9\n", IDCANCEL},
      {"function thrower(n) { return n + missing }\n"
       "function catcher(n) {\n  try { return thrower(n) } catch (Exception e) { return -n }\n}\n"
       "? catcher(1), catcher(2)\n",
       "        -1         -2\n", IDCANCEL},
      {"function setter(o) { o.v = 5 }\nfunction outer() { var t = new Object(); setter(t); return t.v }\n"
       "? outer(), outer() + 1\n",
       "         5          6\n", IDCANCEL},
      {"class Counter {\n  this.x = 10\n  function bar(i) { i = i + 1; return this.x + i }\n}\n"
       "o = new Counter()\ns = 1\n? o.bar(s), s, o.bar(5)\n",
       "        12          2         16\n", IDCANCEL},
      // A method kept as a function reference outlives the object's own
      // name, and `this` comes back to each method after a method of
      // another object returns.
      {"class A {\n  this.x = 1\n  function get(i) { return this.x + i }\n}\n"
       "class B {\n  this.x = 100\n  function call(a) { v = a.get(1); return v + this.x }\n}\n"
       "a = new A()\nf = a.get\na = null\nb = new B()\n? f(2), b.call(new A()), f(3)\n",
       "         3        102          4\n", IDCANCEL},
      // A method of an object no name holds: its `this` holds the only
      // reference while it runs, and lets it go when it returns or an error
      // leaves it.
      {"class T {\n  this.v = 7\n  function get(i) { return this.v + i }\n"
       "  function bad(i) { return this.v + missing }\n}\n"
       "function tryBad() {\n  try { return new T().bad(1) } catch (Exception e) { return -1 }\n}\n"
       "? new T().get(1), new T().get(2), tryBad(), tryBad()\n",
       "         8          9         -1         -1\n", IDCANCEL},
  };
  const int16_t hidden[] = {InternNameCopy("n"), InternNameCopy("p"), ThisNameId()};
  const int32_t saved = SaveStackCount();
  for (const Case &c : cases) {
    const CVar *before[std::size(hidden)];
    for (size_t i = 0; i < std::size(hidden); ++i) before[i] = GetNameEntry(hidden[i]).variable;
    presenter.AwaitDialog(c.answer);
    EXPECT_EQ(RunProgram(c.program), c.output) << c.program;
    EXPECT_EQ(presenter.dialogProcedure, c.procedure) << c.program;
    EXPECT_EQ(presenter.dialogLine, c.line) << c.program;
    for (size_t i = 0; i < std::size(hidden); ++i)
      EXPECT_EQ(GetNameEntry(hidden[i]).variable, before[i]) << c.program << " " << NameText(hidden[i]);
    EXPECT_EQ(SaveStackCount(), saved) << c.program;
    EXPECT_FALSE(IsCallActive()) << c.program;
  }
}

// Variables passed by name are shared with their parameters inside the
// dispatch loop too: each case calls its function at least twice (the first
// call plans it, the next ones take the loop's way), with names passed next
// to values, twice to one call, on to another callee, to a parameter of the
// same name in a recursion, between two parameters that swap, from a
// caller's private, to a parameter beside the callee's namesake, from a
// callee an error leaves, and `this` (a copy of the caller's object).
// Whatever the way, a name passed by reference has its flag byte back after
// the call: one left marked as passed has lost the mark that it owns its
// cell, and keeps the cell when the program's variables go.
TEST_F(Calls, VariablesPassedByNameAreSharedAndGivenBackAlike) {
  struct Case {
    const char *program;
    const char *output;
  };
  const Case cases[] = {
      {"function swap(a, b) { t = a; a = b; b = t }\nx = 1\ny = 2\nswap(x, y)\nswap(x, y)\nswap(x, y)\n? x, y\n",
       "         2          1\n"},
      {"function add2(a, b) { a = a + 1; b = b + 10; return a + b }\nx = 1\n? add2(x, x), add2(x, x), x\n",
       "        24         46         23\n"},
      {"function down(n) { if (n > 0) { n = n - 1; return down(n) + 1 } return 0 }\nn = 3\n? down(n), down(n), n\n",
       "         3          0          0\n"},
      {"function rot(a, b) { if (a > 0) { a = a - 1; return rot(b, a) } return b }\nx = 3\ny = 10\n? rot(x, y), x, y\n",
       "         0          0         10\n"},
      {"function take(o) { return o.v }\nclass C {\n  this.v = 3\n  function m() { return take(this) + 1 }\n}\n"
       "o = new C()\n? o.m(), o.m()\n",
       "         4          4\n"},
      {"function mix(a, b, c) { b = b + a + c; return b }\nx = 1\n? mix(10, x, 100), mix(10, x, 100), x\n",
       "       111        221        221\n"},
      {"function inner(q) { q = q * 2 }\nfunction outer(p) { inner(p); inner(p) }\nx = 3\nouter(x)\nouter(x)\n? x\n",
       "        48\n"},
      {"function g(a) { a = a + 1 }\nfunction h() { var loc = 1; g(loc); g(loc); return loc }\n? h(), h()\n",
       "         3          3\n"},
      // `a` shares the caller's `x`, whatever the callee's `x` holds.
      {"function f(a, x) { a = a + 100; return x }\nx = 1\n? f(x, 5), f(x, 5), x\n",
       "         5          5        201\n"},
      // A method's one parameter shares the caller's variable, also where
      // the parameter is named like it.
      {"class C {\n  function bump(i) { i = i + 1; return i }\n  function same(s) { s = s * 2; return s }\n}\n"
       "o = new C()\ns = 1\n? o.bump(s), o.same(s), s\n",
       "         2          4          4\n"},
      {"function inc(s) { s = s + 1 }\ns = 1\ninc(s)\ninc(s)\n? s\n", "         3\n"},
      // An element and a member are shared as a variable is; a constant and
      // an expression are values.
      {"function inc(v) { v = v + 1; return v }\na = new Array()\na.add(1)\no = new Object()\no.x = 10\nx = 100\n"
       "? inc(a[0]), inc(a[0]), a[0]\n? inc(o.x), inc(o.x), o.x\n? inc(5), inc(x + 1), inc(x), x\n",
       "         2          3          3\n        11         12         12\n"
       "         6        102        101        101\n"},
      // An error leaves the callee while it shares the caller's variable.
      {"function bad(a) { a = a + 1; return a + missing }\n"
       "function t() { try { return bad(x) } catch (Exception e) { return -x } }\nx = 1\n? t(), t(), x\n",
       "        -2         -3          3\n"},
  };
  const int32_t saved = SaveStackCount();
  for (const Case &c : cases) {
    const int32_t cells = VarCellsInUse();
    EXPECT_EQ(RunProgram(c.program), c.output) << c.program;
    // The program's variables went with it: a name left marked as passed
    // would have kept its cell.
    EXPECT_EQ(VarCellsInUse(), cells) << c.program;
    EXPECT_EQ(SaveStackCount(), saved) << c.program;
    EXPECT_FALSE(IsCallActive()) << c.program;
  }
}

// A native function defined for the duration of a test.
class CTestNative : public INativeFunction {
 public:
  CTestNative(const char *name, std::function<void(int, CVar &)> body)
      : m_name(InternNameCopy(name)), m_body(std::move(body)) {
    DefineNativeFunction(m_name, this);
  }
  ~CTestNative() override { UndefineNativeFunction(m_name, this); }
  void Call(int argc, CVar &result, ISupports *) override { m_body(argc, result); }

 private:
  int16_t m_name;
  std::function<void(int, CVar &)> m_body;
};

// A call from the dispatch loop keeps the saves of a lone parameter, of
// `this` and of the holder of its `arguments` in its frame: each name must
// come back to each caller however the frames end and whatever the callee
// did with it. A `var` of the parameter's name after its use keeps the
// argument (one that hid it would leave it undefined), a variable passed by
// name to a recursion is shared down and given back up, an error leaves
// several frames of one function for a try block in one of them, which
// reads its own parameter, a code block naming the parameter runs in a
// deeper function, recursion meets the stack's limit (twice), an error ends
// the run inside the frames, a public declaration of the parameter's name,
// made by a deeper function, meets the name hidden by a frame below (error
// 190), `this` passed from a method to another object's method is the
// caller's object, and a method declares its holder's name or reads its
// holder. Afterwards every name has the variable it had.
TEST_F(Calls, NamesWhoseSavesAFrameKeepsComeBackToEveryCaller) {
  CTestNative declarePublic("declarePublicP", [](int, CVar &result) {
    DeclarePublic(InternNameCopy("p$pf"));
    CVar::SetInt(result, 0);
  });
  struct Case {
    const char *program;
    const char *output;
  };
  const Case cases[] = {
      {"function f(n) { n = n + 1; var n; if (n < 4) return f(n) + n; return n }\n? f(1), f(1)\n",
       "        12         12\n"},
      {"function d(n) {\n  if (n == 0) return missing\n"
       "  if (n % 3 == 0) { try { return d(n - 1) } catch (Exception x) { return n * 10 + n } }\n"
       "  return d(n - 1)\n}\n? d(7), d(8), d(10)\n",
       "        33         33         33\n"},
      {"function viaBlock(b) { return b() }\nfunction r(n) { if (n > 0) return r(n - 1) + viaBlock({|| n}); return 0 }\n"
       "? r(5), r(6)\n",
       "        15         21\n"},
      {"function rr(n) { return rr(n + 1) }\ntry { rr(1) } catch (Exception e) { ? \"deep\" }\n"
       "try { rr(1) } catch (Exception e) { ? \"deep\" }\n",
       "deep\ndeep\n"},
      {"function deep(n) { if (n > 0) return deep(n - 1) + n; return n + missing }\n? deep(3)\n? deep(4)\n",
       "! Velmora: Variable undefined:  missing"},
      {"function g() { return declarePublicP() }\n"
       "function pf(p) { if (p > 0) return pf(p - 1); if (p == 0) return g(); return p }\n? pf(-1)\n? pf(2)\n",
       "        -1\n! Velmora: Variable is hidden by a local declaration:  p"},
      {"class P {\n  this.v = 1\n  function give(q) { return q.take(this) }\n}\n"
       "class Q {\n  this.v = 2\n  function take(p) { return p.v * 10 + this.v }\n}\n"
       "p = new P()\nq = new Q()\n? p.give(q), p.give(q), p.give(q)\n",
       "        12         12         12\n"},
      {"class C {\n  function bar(i) { var bar; bar = i; return i + 1 }\n"
       "  function baz(i) { return baz.arguments[0] + i }\n}\n"
       "o = new C()\n? o.bar(1), o.bar(2), o.baz(3), o.baz(4)\n",
       "         2          3          6          8\n"},
  };
  std::vector<int16_t> names{ThisNameId()};
  for (const char *name : {"n$f", "n$d", "n$r", "n$rr", "n$deep", "p$pf", "bar", "baz"})
    names.push_back(InternNameCopy(name));
  const int32_t saved = SaveStackCount();
  for (const Case &c : cases) {
    const int32_t cells = VarCellsInUse();
    std::vector<CVar *> before;
    for (int16_t name : names) before.push_back(GetNameEntry(name).variable);
    EXPECT_EQ(RunProgram(c.program), c.output) << c.program;
    for (size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(GetNameEntry(names[i]).variable, before[i]) << c.program << NameText(names[i]);
    EXPECT_EQ(VarCellsInUse(), cells) << c.program;
    EXPECT_EQ(SaveStackCount(), saved) << c.program;
    EXPECT_FALSE(IsCallActive()) << c.program;
  }
}

TEST_F(Calls, NativeFunctionsReadTheirArgumentsAndLeaveAResult) {
  CTestNative sum("nativeSum", [](int argc, CVar &result) {
    int32_t total = 0;
    for (int i = 0; i < argc; ++i) total += ArgInt32();
    CVar::SetInt(result, total);
  });
  EXPECT_EQ(Run("? nativeSum(1, 2, 3) * 2"), "        12\n");
  EXPECT_EQ(Run("? nativeSum(1, \"x\")"), "! Velmora: Types do not match:  numeric");
  EXPECT_EQ(FrameValueCount(), 0);
}

TEST_F(Calls, DeepRecursionStopsWhereThe16KBStackRunsOut) {
  // Each level of r(n + 1) holds the call marker and the argument (20 bytes
  // each) and a frame of 53 bytes and the name "r"; at the call that fails,
  // the command's frame, the marker, the argument and the count are on the
  // stack too. Error 221 comes when less than 1362 bytes would remain.
  const uint32_t perLevel = 2 * kCellBytes + kFrameBytes + 1;
  // The stub's frame, the call marker of "TEST" and the program's frame.
  const uint32_t program = kFrameBytes + kCellBytes + kFrameBytes + 4;
  const uint32_t pending = 3 * kCellBytes;
  uint32_t levels = 0;
  while (kValueStackBytes - (program + levels * perLevel + pending) >= kCallStackReserve) ++levels;
  EXPECT_EQ(RunProgram("function r(n) { depth = n; return r(n + 1) }\n"
                       "depth = 0\n"
                       "try { r(1) } catch (Exception e) { ? depth, e == null }\n"),
            std::to_string(levels).insert(0, 10 - std::to_string(levels).size(), ' ') + " false\n");
}

// A frame's size is 53 bytes and its name's length, so calls through names
// of 1 to 20 letters leave every remainder beside the frames' whole cells.
// Inside each frame, whichever way its call took (the first call of each
// function plans it, the next ones take the loop's way), a push is refused
// exactly where 20 bytes or less would be left.
TEST_F(Calls, ThePushLimitOfEveryFrameLeavesTheSameRoomWhateverItsNameLength) {
  int checks = 0, loopFrames = 0, wrong = 0;
  CTestNative check("limitCheck", [&](int, CVar &result) {
    const InterpreterRegisters &r = Registers();
    const int64_t room = int64_t{kValueStackBytes} - kCellBytes - r.frameBytes;
    const int64_t cells = room > 0 ? (room + kCellBytes - 1) / kCellBytes : 0;
    ++checks;
    if (r.fp->loopCall) ++loopFrames;
    if (r.pushLimit != r.stackBase + cells) ++wrong;
    CVar::SetInt(result, 0);
  });
  auto name = [](int length) { return std::string(static_cast<size_t>(length), 'q'); };
  std::string program;
  for (int length = 1; length <= 20; ++length)
    program += "function " + name(length) + "(n) { limitCheck()\n  if (n > 0) { " + name(length % 20 + 1) +
               "(n - 1)\n    limitCheck() }\n  return n }\n";
  program += "? q(60), q(45), qqqqqqqqqqqqqqqqqqq(33)\n";
  EXPECT_EQ(RunProgram(program), "        60         45         33\n");
  EXPECT_EQ(wrong, 0) << "of " << checks;
  EXPECT_GT(loopFrames, 100);
  EXPECT_EQ(checks, 2 * (60 + 45 + 33) + 3);
}

}  // namespace
