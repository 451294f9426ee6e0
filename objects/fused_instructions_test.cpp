// The in-memory forms the loader puts into a program's code: the listing and
// the statement lines of rewritten code read as the original's, and scripts
// whose runs take the forms behave as their instructions one by one would
// (values of every kind, the comparisons of loop tests, jumps into a run,
// error positions, ignored errors, code blocks copied out of rewritten code).
#include "script/vm/fused_instructions.h"

#include "script/compiler/compile_program.h"
#include "script/compiler/disassembler.h"
#include "script/compiler/opcodes.h"
#include "script/compiler/source_text_stream.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/notify.h"
#include "foundation/stored_cell.h"
#include "foundation/watched_cells.h"
#include "objects/dispatch_bag.h"
#include "script/vm/calls.h"
#include "script/vm/interpreter.h"
#include "script/vm/interpreter_host.h"
#include "script/vm/name_lookup.h"
#include "script/vm/registers.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using FusedInstructions = ScriptRuntimeTest;

// A program with a run of every form, compiled as its object file holds it.
const char *const kEveryForm =
    "a = new Array()\n"
    "a.add(1)\n"
    "o = new Object()\n"
    "o.x = 0\n"
    "s = 0\n"
    "k = 0\n"
    "for (i = 0; i < 3; i++) {\n"
    "   s = s + i % 7\n"
    "   s = s - 1\n"
    "   o.x = o.x + a[k]\n"
    "   o.x = o.x - 3\n"
    "   s = s + a[k]\n"
    "   if (i == 2) s = s * 2\n"
    "   s = o.x + 2 - 1\n"
    "   s = o.x - 2 + 1\n"
    "   k++\n"
    "}\n"
    "a.add(k)\n"
    "? s, o.x\n";

// Every word the load-time translation changed is the opcode word of an
// instruction, and the listing and the line of every statement read the
// rewritten code as they read the original.
TEST_F(FusedInstructions, RewrittenCodeListsAndReportsLinesAsTheOriginal) {
  CSourceTextStream source(kEveryForm);
  CCompiledBlocks blocks;
  CompileProgramSource(source, "TEST", &blocks);
  // The script declares no function and no class, and the test expects its code as a single block.
  // The check is an ASSERT because the next line reads element 0.
  ASSERT_EQ(blocks.Blocks().size(), 1u);
  const CCompiledBlocks::Block &block = blocks.Blocks()[0];
  // The block holds its code as bytes, while instructions are 16-bit words, so the bytes are
  // copied into word vectors, half as many entries as bytes. Two copies are kept: `original` stays
  // as compiled, and `rewritten` is translated in place.
  std::vector<uint16_t> original(block.code.size() / 2);
  std::memcpy(original.data(), block.code.data(), block.code.size());
  std::vector<uint16_t> rewritten = original;
  // The translation works in place and takes the code's length in bytes, not words. Its last
  // argument is the address just past the pool's last byte, not the pool's start.
  FuseInstructions(reinterpret_cast<uint8_t *>(rewritten.data()), block.code.size(),
                   block.pool.data() + block.pool.size());

  // One flag for each in-memory form, indexed by the form's opcode less kOpcodeCount, since the
  // forms are numbered from there on.
  std::vector<bool> formsSeen(kFusedOpcodeCount);
  // The step comes from the untranslated opcode, whose length covers its operands. The loop
  // therefore stops at the first word of each instruction and never takes an operand for an
  // opcode, whatever the translation wrote there.
  for (size_t at = 0; at < original.size(); at += OpcodeLength(original[at])) {
    if (rewritten[at] == original[at]) continue;
    // These two are ASSERTs because the opcode becomes an index into formsSeen below; a word
    // outside the range of the forms would write outside the vector.
    ASSERT_GE(rewritten[at], kOpcodeCount) << "at word " << at;
    ASSERT_LT(rewritten[at], OP_FUSED_END) << "at word " << at;
    // A form has to lead back to the exact instruction it replaced: the listing and the statement
    // walks rely on that to know what stood there and how long it was.
    EXPECT_EQ(OriginalOpcode(rewritten[at]), original[at]) << "at word " << at;
    formsSeen[rewritten[at] - kOpcodeCount] = true;
    // StatementLine looks ahead from an instruction to the line number stored at the end of its
    // statement. Asking at every rewritten instruction, and not just at statement starts, also
    // covers forms that begin in the middle of a statement.
    EXPECT_EQ(StatementLine(&rewritten[at]), StatementLine(&original[at])) << "at word " << at;
  }
  // Without this list the loop above would also pass if nothing had been rewritten. A form named
  // here must come out of at least one run in kEveryForm, so a new form needs both its name here
  // and a statement in that script that produces it.
  for (int form : {OP_VAR_CONST_MOD, OP_VAR_CONST_SUB, OP_VAR_CONST_MUL, OP_VAR_CONST_JUMP_LT, OP_VAR_CONST_JUMP_NE,
                   OP_INCDEC_STATEMENT, OP_ADD_THEN_ASSIGN, OP_SUB_THEN_ASSIGN, OP_VAR_REF_VAR_COPY,
                   OP_VAR_MEMBER_VALUE, OP_VAR_MEMBER_REF, OP_VAR_ELEMENT_BY_VAR, OP_CONST_ADD, OP_CONST_SUB,
                   OP_CONST_ADD_THEN_ASSIGN, OP_CONST_SUB_THEN_ASSIGN, OP_STEP_THEN_JUMP_LT, OP_VAR_METHOD,
                   OP_ADD_ELEMENT_TO_VAR, OP_COUNT_THEN_CALL, OP_VAR_CONST_RESULT_TO_VAR, OP_MEMBER_CONST_TO_MEMBER,
                   OP_VAR_METHOD_CALL})
    EXPECT_TRUE(formsSeen[form - kOpcodeCount]) << "form " << form;

  const uint8_t *poolEnd = block.pool.data() + block.pool.size();
  // Both vectors have the block's byte length, as the translation replaces words without adding or
  // removing any, so one length serves for either. The pool is again handed over by its end, with
  // its size beside it.
  const auto listing = [&](const std::vector<uint16_t> &code) {
    return Disassemble({reinterpret_cast<const uint8_t *>(code.data()), block.code.size(), poolEnd, block.pool.size()});
  };
  EXPECT_EQ(listing(rewritten), listing(original));

  // A second pass finds the same runs and changes nothing.
  std::vector<uint16_t> again = rewritten;
  // The second pass starts from code that already contains forms. It must neither take a form for
  // the start of another run nor translate it again, so the words have to come out identical.
  FuseInstructions(reinterpret_cast<uint8_t *>(again.data()), block.code.size(), poolEnd);
  EXPECT_EQ(again, rewritten);
}

// Code that walks statements at run time (the line an error reports, the
// statement an ignored error skips to) steps over a rewritten instruction by
// its original length: here the operand after the rewritten word, a name id,
// would read as a statement's opcode.
TEST_F(FusedInstructions, StatementWalksStepOverRewrittenInstructionsWhole) {
  const uint8_t pool[kStoredCellSize] = {};
  uint16_t code[] = {OP_PUSH_VAR_REF, OP_EXPR_STMT, OP_PUSH_VAR_COPY, OP_JUMP, OP_ASSIGN, 0, 9,  // line 9: a = b
                     OP_RETURN_AT_END, 10};
  FuseInstructions(reinterpret_cast<uint8_t *>(code), sizeof code, pool + sizeof pool);
  // The rest of the test means something only if the two pushes really were joined into one form,
  // so it stops here otherwise.
  ASSERT_EQ(code[0], OP_VAR_REF_VAR_COPY);
  EXPECT_EQ(StatementLine(code), 9);
  // The registers belong to the interpreter and outlive this test, while `code` is a local array.
  // The two pointers the skip touches are saved here and put back at the end, or they would be
  // left pointing into a dead stack frame.
  InterpreterRegisters &r = Registers();
  const uint16_t *ip = r.ip, *statement = r.statementPointer;
  r.ip = code;
  SkipToNextStatement();
  // The first statement takes 2 + 2 + 3 = 7 words, so the next one starts at word 7,
  // OP_RETURN_AT_END. Both the instruction pointer and the statement pointer have to arrive there;
  // the second was not set beforehand, so the skip itself must move it.
  EXPECT_EQ(r.ip, code + 7);
  EXPECT_EQ(r.statementPointer, code + 7);
  r.ip = ip;
  r.statementPointer = statement;
}

// Programs run from loaded code, so their runs take the forms; each prints
// what its instructions one by one print (the outputs were taken from a
// build without the forms). An error's dialog is answered Ignore: the
// program goes on after the failed statement, and the dialog names the
// statement's line.
TEST_F(FusedInstructions, ProgramsRunAsTheirInstructionsOneByOne) {
  presenter.answer = IDIGNORE;
  // Many scripts build a number digit by digit, so that one printed value shows which passes ran
  // and in what order. With `ne = ne * 10 + n + 1` for n from 0 to 5 except 3, the digits 1, 2, 3,
  // 5 and 6 give 12356; a wrong jump would drop, add or reorder a digit.
  const struct {
    const char *what;
    const char *source;
    // The exact text, column padding included. The format also tells the kind of the value:
    // 2147483646 raised twice prints as 2147483648.00, the decimals showing that the result left
    // the 32-bit integers and became a float.
    const char *printed;
    // Counted from 1 in the script's source: for `i = 0`, `i++`, `? missing` it is 3. A loop may
    // fail at that line more than once, as the index case does for i = 1 and i = 2, where the sum
    // stays at 1 + 3 = 4.
    int errorLine;  // 0: no error
  } cases[] = {
      {"each comparison of a loop test that jumps when it holds",
       "a = 0\nfor (i = 1; i < 4; i++) a = a * 10 + i\n"
       "b = 0\nfor (i = 3; i > 0; i--) b = b * 10 + i\n"
       "c = 0\nfor (i = 1; i <= 3; i++) c = c * 10 + i\n"
       "d = 0\nfor (i = 3; i >= 1; i--) d = d * 10 + i\n"
       "e = 0\nfor (i = 1; i != 4; i++) e = e * 10 + i\n"
       "f = 0\nfor (i = 1; i == 1; i++) f = f * 10 + i\n"
       "? a, b, c, d, e, f\n",
       "       123        321        123        321        123          1\n", 0},
      {"each comparison of a test that jumps when it fails",
       "lt = 0; gt = 0; le = 0; ge = 0; eq = 0; ne = 0\n"
       "for (n = 0; n < 6; n++) {\n"
       "   if (n < 2) lt = lt * 10 + n + 1\n"
       "   if (n > 3) gt = gt * 10 + n + 1\n"
       "   if (n <= 1) le = le * 10 + n + 1\n"
       "   if (n >= 5) ge = ge * 10 + n + 1\n"
       "   if (n == 3) eq = eq * 10 + n + 1\n"
       "   if (n != 3) ne = ne * 10 + n + 1\n"
       "}\n"
       "? lt, gt, le, ge, eq, ne\n",
       "        12         56         12          6          4      12356\n", 0},
      {"values that are not integers, and results past the integers",
       "s = \"\"\nfor (i = 0; i < 2; i = i + 0.5) s = s + str(i, 3, 1)\n? s\n"
       "i = 2147483646\ni++\ni++\n? i\n"
       "j = 2147483647\n? j + 1, j - -1, j * 2\n"
       "m = -7\n? m % 3, m % -3, m - 1\n"
       "t = \"n\"\n? t + 1\n"
       "u = 1.5\n? u < 2, u + 1\n"
       "h = 0\nfor (i = 0.5; i < 3; i++) h = h + i\n? h\n",
       "0.00.51.01.5\n2147483648.00\n2147483648.00 2147483648.00 4294967294.00\n"
       "        -1         -1         -8\nn1\ntrue          2.50\n         4.50\n", 0},
      {"a constant added to and taken from a member's value",
       "o = new Object()\no.x = 5\n? o.x + 2 - 1, o.x - 2 + 1\n", "         6          4\n", 0},
      {"a sum with a constant assigned to a member, an element and a variable",
       "o = new Object()\no.x = 1\nfor (i = 0; i < 3; i++) o.x = o.x + 1\n? o.x\n"
       "a = new Array()\na.add(1)\na[0] = a[0] + 1\n? a[0]\nn = 1\nn = n - 3\n? n\n",
       "         4\n         2\n        -2\n", 0},
      {"a constant added to or taken from a member in place: a sum past the integers, a float, a text, objects "
       "that take turns in the variable, a member the class declares",
       "o = new Object()\no.x = 2147483646\nfor (i = 0; i < 3; i++) o.x = o.x + 1\n"
       "o.y = 1.5\no.s = \"a\"\no.n = -5\n"
       "for (i = 0; i < 3; i++) {\n   o.y = o.y + 1\n   o.s = o.s + 1\n   o.n = o.n - 2\n}\n? o.x, o.y, o.s, o.n\n"
       "p = new Object()\np.n = 100\nq = o\n"
       "for (i = 0; i < 4; i++) {\n   o.n = o.n + 1\n   o = i % 2 == 0 ? p : q\n}\n? o.n, p.n, q.n\n"
       "a = new Array()\nfor (i = 0; i < 3; i++) a.length = a.length + 2\n? a.length\n",
       "2147483649.00          4.50 a111        -11\n        -9        102         -9\n         6\n", 0},
      {"elements added to a variable: integers, other values, a sum past the integers, other variables",
       "n = 50000000 * 40\na = new Array()\na.add(n)\na.add(n)\na.add(2.5)\na.add(\"x\")\na.add(true)\n"
       "s = 0\nfor (i = 0; i < 3; i++) s = s + a[i]\n? s\n"
       "t = \"y\"\nfor (i = 3; i < 5; i++) t = t + a[i]\n? t\n"
       "k = 0\nu = 1\nu = u + a[k]\n? u\nv = 1\nw = 0\nv = w + a[k]\n? v\n"
       "b = 7\nx = 1\nx = x + b[k]\n? x\n",
       "4000000002.50\nyxtrue\n2000000001\n2000000000\n         1\n", 24},
      {"an element added to a variable, its index past the last",
       "a = new Array()\na.add(3)\ns = 1\nfor (i = 0; i < 3; i++) s = s + a[i]\n? s\n", "         4\n", 4},
      {"a loop long enough for the break check to run at each of its statement ends and tests",
       "s = 0\nfor (i = 0; i < 1000; i++) s = s + i\n? s\n", "    499500\n", 0},
      {"a jump into the middle of a run",
       "j = 5\nc = true\nx = (c ? 10 : j) + 1\n? x\nc = false\nx = (c ? 10 : j) + 1\n? x\n",
       "        11\n         6\n", 0},
      {"a code block copied out of rewritten code", "f = {|n| n + 1}\n? f(4), f(f(1))\n",
       "         5          3\n", 0},
      {"the statement after an increment statement", "i = 0\ni++\n? missing\n? i\n", "         1\n", 3},
      {"the statement after an assignment of a sum", "s = 1\ns = s + 1\n? missing\n? s\n", "         2\n", 3},
      {"the statement after a loop test that falls through",
       "for (i = 0; i < 2; i++) s = i\n? missing\n? i\n", "         2\n", 2},
      {"a loop body entered by the loop test's jump", "for (i = 0; i < 2; i++)\n   s = missing\n? i\n",
       "         2\n", 2},
      {"calls of a script function, a native function and a method, a variable its callee changes, a missing callee",
       "function add1(n) { return n + 1 }\nfunction bump(x) { x = x + 1 }\n"
       "class C {\n   function twice(i) { return i * 2 }\n}\n"
       "o = new C()\ns = 1\nbump(s)\n? add1(2), upper(\"abc\"), o.twice(s), s\n? missing(1)\n? add1(add1(0))\n",
       "         3 ABC          4          2\n         2\n", 10},
      {"a method called with one name: shared with its parameter, the method's object itself, a name without a "
       "variable",
       "class C {\n   function inc(x) { x = x + 1; return x }\n   function me(p) { return p == this }\n}\n"
       "o = new C()\ns = 1\nfor (i = 0; i < 3; i++) ? o.inc(s), s, o.me(o)\n? o.inc(nothere)\n? s\n",
       "         2          2 true\n         3          3 true\n         4          4 true\n         4\n", 8},
      {"a method's object passed to its own method by `this`, and a method's recursion until the stack is full",
       "class R {\n   this.k = 5\n   function kOf(p) { return p.k }\n   function mine() { return this.kOf(this) }\n"
       "   function down(n) { var m = n + 1; return this.down(m) }\n}\n"
       "r = new R()\nfor (i = 0; i < 2; i++) ? r.mine()\nt = 0\ntry { r.down(t) } catch (Exception e) { ? e.code }\n",
       "         5\n         5\n       221\n", 0},
      {"a method called with one name from a site whose variable takes turns between two classes, its "
       "`arguments`, a code block put in the member the site found, an object whose variable its method clears",
       "class A {\n   this.k = 1\n"
       "   function f(x) { return x + this.k + f.arguments.length * 1000 + f.arguments[0] * 100 }\n}\n"
       "class B {\n   this.k = 10\n   function f(x) { x = x * 2; return x + this.k }\n}\n"
       "a = new A()\nb = new B()\ns = 1\no = a\n"
       "for (i = 0; i < 4; i++) {\n   ? o.f(s), s\n   o = i % 2 == 0 ? b : a\n}\n"
       "a.f = {|x| x + 100}\nfor (i = 0; i < 2; i++) ? a.f(s), s\n"
       "class D {\n   this.k = 7\n   function drop(x) { d = 0; return this.k + x }\n}\n"
       "d = new D()\nt = 1\n? d.drop(t), d\n",
       "      1102          1\n        12          2\n      1203          2\n        14          4\n"
       "       104          4\n       104          4\n         8          0\n", 0},
      {"a variable's value and a constant worked out and added to or taken from a variable",
       "s = 0\nfor (i = 0; i < 5; i++) s = s + i % 3\nt = 100\nfor (i = 0; i < 4; i++) t = t - i * 2\n"
       "u = 1\nfor (i = 0; i < 3; i++) u = u + (i - 1)\nv = 10\nfor (i = 0; i < 3; i++) v = v - (i + 4)\n"
       "w = 0\nfor (i = 0; i < 3; i++) w = w - i % 2\n? s, t, u, v, w\n",
       "         4         88          1         -5         -1\n", 0},
      {"the same with results past the integers, a divisor below 0, a number and a text",
       "m = 2147483647\ni = 1\nm = m + i * 1\nb = 2147483647\nn = 0\nn = n + b * 2\nq = -7\np = 0\n"
       "p = p + q % -3\nf = 1.5\ng = 0\ng = g + f * 2\nh = \"x\"\nh = h + i * 2\n? m, n, p, g, h\n",
       "2147483648.00 4294967294.00         -1          3.00 x2\n", 0},
      {"the same with an undefined variable", "e = 0\ne = e + missing % 2\n? e\n", "         0\n", 2},
      {"texts joined into variables: a label and a counter into the label's text, the variable's own text on "
       "either side and on both, a text another variable shares, a StringEx, a number first, a float, an empty "
       "text and a join too long to be made in place",
       "for (i = 8; i < 11; i++) t = \"n\" + i\nu = t\nt = t + \"!\"\nt = \"<\" + t\nt = t + t\n? t, u, t.length\n"
       "x = new StringEx(\"ab\")\nx = x + 1\n? x, x.className\n"
       "y = \"a\" + 1\ny = 5 + \"b\"\n? y\ny = y + 2.5\n? y\n"
       "e = \"\"\nz = \"z\" + 1\nz = e + \"\"\n? z.length\nz = z + \"q\"\n? z\n"
       "l = \"\" + 0\nfor (i = 0; i < 30; i++) l = l + \"xxxxxxxxxx\"\n? l.length, l.substring(296, 301)\n",
       "<n10!<n10! n10         10\nab1 String\n5b\n5b2.50\n         0\nq\n       301 xxxxx\n", 0},
      {"a text joined into a variable whose text has a member of its own: the variable gets a new text, "
       "without the member",
       "s = \"a\" + 1\ns.tag = 5\n? s.tag\ns = \"b\" + 2\n? s\n? s.tag\n", "         5\nb2\n", 6},
      {"an ignored error skips the rest of a statement of runs",
       "i = 1\nx = missing + (i + 1) - 2\n? 2, x\n", "         2 false\n", 2},
  };
  for (const auto &c : cases) {
    // The presenter is shared by all the cases and would still hold the line of an earlier dialog,
    // so a case that expects no error would be compared with that line.
    presenter.dialogLine = 0;
    // EXPECT and not ASSERT, so that one failing program does not hide the results of those after
    // it; `what` tells them apart in the output.
    EXPECT_EQ(RunProgram(c.source), c.printed) << c.what;
    EXPECT_EQ(presenter.dialogLine, c.errorLine) << c.what;
  }
}

// A watched variable's observer hears of every change a statement of runs
// makes to it: the forms that would change it in place leave a watched
// variable to the instructions, which tell the observer.
TEST_F(FusedInstructions, AWatchedVariableHearsOfEachChangeTheFormsWouldMake) {
  // Static because neither the captureless callback nor the member functions of a local class can
  // use an automatic variable of the test. It keeps its contents between cases, so each case
  // clears it first.
  static std::vector<int> notices;
  // A native function the script calls as `watchW()` to have its own variable `w` watched from
  // that point on. The object registers itself under the name for as long as it lives and notes
  // the watched cell, so that the watch can be ended from outside the script.
  struct CWatchW : INativeFunction {
    int16_t name = InternNameCopy("watchW");
    // Carries the notifications from the watched cell to the callback. The reference made here is
    // the one the destructor gives back.
    ISupports *observer = new CBDispatchBag;
    // Null whenever no cell is being watched; the destructor and the loop over the cases both
    // depend on this to end each watch once.
    CVar *watched = nullptr;
    CWatchW() {
      // The callback gets no context, hence the null last argument and the static vector. It
      // stores the code of each notice, so the test can check what kind of notice came as well as
      // how many.
      GetInterfaceAs<INotify>(observer, IID_INotify)
          ->Advise(kNotifyChanges, [](void *, ISupports *, int code) { notices.push_back(code); }, nullptr);
      DefineNativeFunction(name, this);
    }
    // The order matters: first the name goes, so that no script can reach this object any more,
    // then the watch ends while the observer is still held, and the observer's reference is
    // released last.
    ~CWatchW() override {
      UndefineNativeFunction(name, this);
      if (watched) UnwatchCell(watched);
      observer->Release();
    }
    void Call(int, CVar &result, ISupports *) override {
      // The variable is looked up when the script makes the call and not in the constructor,
      // because the script creates it. It must have assigned `w` before calling, as the programs
      // below do.
      watched = GetNameEntry(InternNameCopy("w")).variable;
      WatchCell(watched, observer);
      CVar::SetLogical(result, 0);
    }
  } watchW;
  const struct {
    const char *what;
    const char *statement;  // run 3 times on w, from 0, with a[k] 2
    // Notices follow assignments, not differences in value: `w = w + i * 2` adds 0 on the first
    // pass and still counts. The loop case has 4 in each run, one for `w = 0` and three for `w++`,
    // which makes 3 * 4 = 12 notices in all.
    int changes;            // each run
    const char *printed;
  } cases[] = {
      {"an increment statement", "w++", 1, "         3\n"},
      {"an increment statement followed by a loop test of the variable",
       "for (w = 0; w < 3; w++) x = 0", 4, "         3\n"},
      {"a sum with a constant assigned", "w = w + 2", 1, "         6\n"},
      {"a constant added to a sum and assigned", "w = w * 1 + 2", 1, "         6\n"},
      {"a difference assigned", "w = 1 - w", 1, "         1\n"},
      {"an element added", "w = w + a[k]", 1, "         6\n"},
      {"a variable's value and a constant worked out and added", "w = w + i * 2", 1, "         6\n"},
      {"a text joined", "w = \"n\" + i", 1, "n2\n"},
  };
  for (const auto &c : cases) {
    notices.clear();
    // The element a[k] is 2 and `w` gets its 0 before watchW() is called, so that this first
    // assignment is not among the notices. Inside the loop `i` takes 0, 1 and 2: `w = 1 - w` goes
    // 1, 0, 1, and `w = w + i * 2` goes 0, 2, 6.
    const std::string source =
        std::string("a = new Array()\na.add(2)\nk = 0\nw = 0\nwatchW()\nfor (i = 0; i < 3; i++) ") + c.statement + "\n? w\n";
    EXPECT_EQ(RunProgram(source), c.printed) << c.what;
    // The expected vector has 3 * changes entries, each of them 1, so a missing notice, a doubled
    // one and one with another code all fail the comparison.
    EXPECT_EQ(notices, std::vector<int>(static_cast<size_t>(3 * c.changes), 1)) << c.what;
    // The watch ends before the next program runs, as its call to watchW() overwrites `watched`
    // and the old cell could then no longer be released from its observer. Setting the pointer to
    // null keeps the destructor from ending the same watch again.
    UnwatchCell(watchW.watched);
    watchW.watched = nullptr;
  }
}

// The same for a watched member: the form that would change it in place
// leaves it to the instructions.
TEST_F(FusedInstructions, AWatchedMemberHearsOfEachChangeTheFormWouldMake) {
  // Static for the same reason as the vector in the test before; here a plain count is enough.
  static int notices;
  // The counterpart of CWatchW for a member: `watchMember()` watches the cell of member `w` in the
  // object that the script's variable `o` holds at the time of the call.
  struct CWatchMember : INativeFunction {
    int16_t name = InternNameCopy("watchMember");
    ISupports *observer = new CBDispatchBag;
    CVar *watched = nullptr;
    ISupports *owner = nullptr;  // held while its member is watched
    CWatchMember() {
      GetInterfaceAs<INotify>(observer, IID_INotify)
          ->Advise(kNotifyChanges, [](void *, ISupports *, int) { ++notices; }, nullptr);
      DefineNativeFunction(name, this);
    }
    // The watched cell lies in the owner's member table, so the watch has to end before the owner
    // is released: that release may destroy the object together with the cell. The observer goes
    // last, after nothing refers to it any more through the watch.
    ~CWatchMember() override {
      UndefineNativeFunction(name, this);
      if (watched) UnwatchCell(watched);
      if (owner) owner->Release();
      observer->Release();
    }
    // Expects `o` to hold an object that already has a member `w` of its own; the cell's fields
    // are read as an object's without a look at its tag. The program therefore runs `o = new
    // Object()` and `o.w = 0` before the call.
    void Call(int, CVar &result, ISupports *) override {
      const CVar &variable = *GetNameEntry(InternNameCopy("o")).variable;
      owner = variable.w0.object;
      // A reference of this object's own, so that the member's cell outlives the script's variable
      // and can still be unwatched in the destructor, after the program has ended.
      owner->AddRef();
      IBDispatch *object = variable.w12.obj.dispatch;
      uint32_t handle = 0;
      object->FindMember(InternNameCopy("w"), &handle, 0);
      // The handles of an object's own members start at kHandleBagSlot, so the difference is the
      // member's index in the table of values. The address of that cell is what gets watched, not
      // a copy of its value.
      watched = &object->OwnMemberCells()->values[handle - kHandleBagSlot];
      WatchCell(watched, observer);
      CVar::SetLogical(result, 0);
    }
  } watchMember;
  // A static keeps its count if the test is run again in the same process, so it is reset before
  // the program starts.
  notices = 0;
  // The member goes 0, 2, 4, 6. Its first assignment comes before the watch begins, which leaves
  // exactly three changes for the observer to hear of.
  EXPECT_EQ(RunProgram("o = new Object()\no.w = 0\nwatchMember()\nfor (i = 0; i < 3; i++) o.w = o.w + 2\n? o.w\n"),
            "         6\n");
  EXPECT_EQ(notices, 3);
}

}  // namespace
