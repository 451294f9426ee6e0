// The Array class as scripts use it: shapes and element access at the edges,
// insertion and deletion that keep the size, growing and resizing, scan and
// sort through the comparison of script values, directory listings over a
// fixture folder, and the field list of a work area.
#include "foundation/dates.h"
#include "foundation/dispatch.h"
#include "objects/fixed_array.h"
#include "foundation/interface_ids.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/path_functions.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "script/vm/operators.h"
#include "script/vm/value_stack.h"
#include "script/vm/visible_fields.h"
#include "script/vm/work_area_names.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
class ArrayScripts : public ScriptRuntimeTest {
 protected:
  // The array a script variable holds.
  CFixedArray *ArrayIn(const char *variable) {
    CVar *cell = GetNameEntry(LookupName(variable)).variable;
    if (!cell || cell->tag != TAG_OBJECT) return nullptr;
    return static_cast<CFixedArray *>(cell->w0.object->GetInterface(IID_Self));
  }
};

TEST_F(ArrayScripts, ShapesAndElementNumbers) {
  RunCases({
      {"a = new Array(); ? a.length, a.dimensions, a.className", "         0          1 Array\n"},
      {"a = new Array(3, 4); ? a.dimensions, a.length", "         2         12\n"},
      {"? a.element(1, 2), a.subscript(6, 1), a.subscript(6, 2)", "         6          1          2\n"},
      {"? a.element(2, 3), a.subscript(11, 1), a.subscript(11, 2)", "        11          2          3\n"},
      {"a = new Array(2, 3, 4); ? a.dimensions, a.length", "         3         24\n"},
      {"a[1, 2, 3] = 9; ? a[1, 2, 3], a[23]", "         9          9\n"},
      {"b = new Array(5); ? b.element(4), b.subscript(4, 1)", "         4          4\n"},
      {"b = new Array(-1)", Error(193)},
      {"b = new Array(3, 0)", Error(193)},
      {"b = new Array(100000, 100000)", Error(193)},
      {"a.dimensions = 1", Error(282, "dimensions")},
  });
}

TEST_F(ArrayScripts, ElementAccessAtTheEdges) {
  Run("a = new Array(3); b = new Array(2, 3)");
  RunCases({
      {"a[2] = \"last\"; ? a[2]", "last\n"},
      {"? a[0]", "false\n"},
      {"? a[3]", Error(193)},
      {"a[3] = 1", Error(193)},
      {"? a[-1]", Error(193)},
      {"b[1, 2] = 6; ? b[1, 2], b[5]", "         6          6\n"},
      {"? b[2, 0]", Error(193)},
      // A negative subscript addresses nothing, even where the sum of
      // subscripts times strides would wrap round to an element.
      {"? b[1, -1]", Error(193)},
      {"? b[0, 0, 0]", "false\n"},
      {"? b[0, 0, 0, 0]", Error(193)},
      {"? b.element(2, 0)", Error(193)},
      {"? b.element(0, 3)", Error(193)},
      {"? a.element(0, 0)", Error(193)},
      {"? a.element(3)", Error(193)},
      {"? b.subscript(6, 1)", Error(193)},
      {"? b.subscript(0, 3)", Error(193)},
      {"? a.fill()", Error(58, "1")},
      {"? a.grow(1, 2)", Error(59, "1")},
      {"? b.subscript(1)", Error(58, "2")},
  });
}

// The wrapper shows the interpreter its array's cells (read there for a
// whole-number index) while it holds the array, and a released wrapper's
// elements answer error 281 as every other member does.
TEST_F(ArrayScripts, TheWrapperShowsItsArraysCellsUntilItLetsGoOfTheArray) {
  Run("a = new Array(); a.add(5); a.add(6)");
  IBDispatch *wrapper = GetNameEntry(LookupName("a")).variable->w12.obj.dispatch;
  const ElementRun *elements = wrapper->Elements();
  ASSERT_NE(elements, nullptr);
  EXPECT_EQ(elements->cells, ArrayIn("a")->GetStorage());
  EXPECT_EQ(elements->count, 2);
  Run("a.add(7)");  // the cells move as the array grows: the run follows
  EXPECT_EQ(elements->cells, ArrayIn("a")->GetStorage());
  EXPECT_EQ(elements->count, 3);
  wrapper->Close();
  EXPECT_EQ(wrapper->Elements(), nullptr);
  EXPECT_EQ(Run("? a[0]"), Error(281));
}

// `add` of numbers and logicals runs from its call site apart from the rest
// of the native calls: it stores copies (a variable passed by name gives its
// value, not itself), answers the new count where an expression uses it,
// leaves a refused add without an element, and lets go of the hold its call
// took on the array once per call. Values of other kinds take the whole call.
TEST_F(ArrayScripts, AddOfPlainValuesStoresCopiesAndHoldsNothingAfterwards) {
  RunCases({
      {"a = new Array(); x = 5; a.add(x); x = 6; ? a[0], x, a.length", "         5          6          1\n"},
      {"a = new Array(); a.add(2.5); a.add(true); a.add(3 * 4); ? a[0], a[1], a[2]", "         2.50 true         12\n"},
      {"a = new Array(); ? a.add(7) + a.add(8), a.add(9), a.length", "         3          3          3\n"},
      {"a = new Array(); s = \"t\"; o = new Object(); a.add(s); a.add(o); a.add(1); ? a[0], a.length",
       "t          3\n"},
      {"b = new Array(2, 2); try { b.add(1) } catch (Exception e) { ? e.code, b.length }", "       315          4\n"},
      {"a = new Array(); for (i = 0; i < 1000; i++) a.add(i % 10)\ns = 0\nfor (i = 0; i < 1000; i++) s = s + a[i]\n"
       "? a.length, s",
       "      1000       4500\n"},
  });
  Run("a = new Array()");
  ISupports *object = GetNameEntry(LookupName("a")).variable->w0.object;
  const auto references = [&] {
    object->AddRef();
    return object->Release();
  };
  const auto before = references();
  Run("for (i = 0; i < 100; i++) a.add(i)\nx = 1\nfor (i = 0; i < 100; i++) a.add(x)");
  EXPECT_EQ(references(), before);
  EXPECT_EQ(ArrayIn("a")->GetCount(), 200);
}

// A method call is given the part of the array its object holds now: two
// arrays' methods called in turn each reach their own array, and a method
// kept in a variable past its object's release reaches no released array.
TEST_F(ArrayScripts, EachMethodCallReachesItsOwnObjectsArray) {
  RunCases({
      {"a = new Array(); b = new Array()\n"
       "for (i = 0; i < 3; i++) { a.add(i); b.add(i * 10); b.add(i) }\n? a.length, b.length, a[2], b[4]",
       "         3          6          2         20\n"},
      {"a = new Array(); a.add(1); f = a.add; ? f(2); Release(a); ? f(3)", "         2\n" + Error(258)},
      {"a = new Array(); a.add(1); f = a.add; a = new Array(); ? f(2), a.length", "         2          0\n"},
  });
}

TEST_F(ArrayScripts, InsertAndDeleteKeepTheShape) {
  const char *rows = "b = {1, 2, 3, 4, 5, 6}; b.resize(3, 2); ";
  RunCases({
      {"a = {\"x\", \"y\", \"z\"}; ? a.insert(0); ? a[0], a[1], a[2], a.length", "         1\nfalse x y          3\n"},
      {"a = {\"x\", \"y\", \"z\"}; a.delete(0); ? a[0], a[1], a[2]", "y z false\n"},
      {"a = {\"x\", \"y\", \"z\"}; a.insert(2); ? a[0], a[1], a[2]", "x y false\n"},
      {"a = {\"x\", \"y\", \"z\"}; a.delete(2); ? a[0], a[1], a[2]", "x y false\n"},
      {(std::string(rows) + "b.insert(1); ? b[0,0], b[0,1], b[1,0], b[1,1], b[2,0], b[2,1]").c_str(),
       "         1          2 false false          3          4\n"},
      {(std::string(rows) + "b.delete(0); ? b[0,0], b[0,1], b[1,0], b[1,1], b[2,0], b[2,1]").c_str(),
       "         3          4          5          6 false false\n"},
      {(std::string(rows) + "b.insert(0, 2); ? b[0,0], b[0,1], b[1,0], b[1,1], b[2,0], b[2,1]").c_str(),
       "false          1 false          3 false          5\n"},
      {(std::string(rows) + "b.delete(0, 2); ? b[0,0], b[0,1], b[1,0], b[1,1], b[2,0], b[2,1]").c_str(),
       "         2 false          4 false          6 false\n"},
      {"a = {1, 2}; a.insert(2)", Error(193)},
      {"a = {1, 2}; a.delete(-1)", Error(193)},
      {"a = {1, 2}; a.insert(0, 2)", Error(193)},
      {"a = {1, 2}; a.insert(0, 3)", Error(193)},
      {"a = new Array(); a.delete(0)", Error(193)},
  });
}

TEST_F(ArrayScripts, GrowResizeAndLength) {
  RunCases({
      {"a = {\"x\", \"y\", \"z\"}; ? a.grow(1), a.length, a[3]", "         1          4 false\n"},
      {"a = {\"x\", \"y\", \"z\"}; ? a.grow(2), a.dimensions, a.length; ? a[0,0], a[1,0], a[2,0], a[2,1]",
       "         3          2          6\nx y z false\n"},
      {"a = new Array(); ? a.grow(2), a.length", "         0          2\n"},
      {"b = new Array(2, 3); b[1, 2] = 7; ? b.grow(1), b.length, b[1, 2], b[2, 2]", "         3          9          7 false\n"},
      {"b = new Array(2, 3); b[1, 2] = 7; ? b.grow(2), b.length, b[1, 2], b[1, 3]", "         2          8          7 false\n"},
      {"b = new Array(2, 3); b.grow(3)", Error(193)},
      // A 3 x 2 array resized to 2 x 3: with retain the cells keep their
      // places, without they keep their linear order.
      {"b = {1, 2, 3, 4, 5, 6}; b.resize(3, 2); ? b.resize(2, 3, 1); ? b[0,0], b[0,1], b[0,2], b[1,0], b[1,1], b[1,2]",
       "         6\n         1          2 false          3          4 false\n"},
      {"b = {1, 2, 3, 4, 5, 6}; b.resize(3, 2); b.resize(2, 3); ? b[0,0], b[0,1], b[0,2], b[1,0], b[1,1], b[1,2]",
       "         1          2          3          4          5          6\n"},
      {"b = new Array(3, 2); ? b.resize(2), b.length", "         4          4\n"},
      {"b = {1, 2, 3, 4, 5, 6}; b.resize(3, 2); ? b.resize(2, 0), b.dimensions, b[0], b[1]",
       "         2          1          1          2\n"},
      {"a = {1, 2, 3}; ? a.resize(5), a[2], a[4]", "         5          3 false\n"},
      {"a = {1, 2, 3}; ? a.resize(2, 2, 1), a[0,0], a[1,0], a[0,1]", "         4          1          2 false\n"},
      {"a = {1, 2, 3}; a.resize(0)", Error(193)},
      {"a = {1, 2, 3}; a.resize(1, -1)", Error(193)},
      // A shorter length keeps the cells beyond it; a longer one within the
      // capacity shows them again, beyond it the new cells are false.
      {"a = {1, 2, 3}; a.length = 1; ? a.length; a.length = 3; ? a[2]", "         1\n         3\n"},
      {"a = {1, 2, 3}; a.length = 20; ? a.length, a[2], a[19]", "        20          3 false\n"},
      {"a = new Array(); ? a.add(\"one\"), a[0]", "         1 one\n"},
      // Five adds leave room for a sixth element that is not a cell yet: a
      // length that reaches it makes it false, and growing or resizing lets
      // go of the cells a shorter length left behind, and of no others.
      {"a = new Array(); for (i = 0; i < 5; i++) a.add(i); a.length = 6; ? a[4], a[5]", "         4 false\n"},
      {"a = new Array(); for (i = 0; i < 5; i++) a.add(new Object()); a.length = 2; ? a.grow(1), a.length, a[2]",
       "         1          3 false\n"},
      {"a = new Array(); for (i = 0; i < 5; i++) a.add(new Object()); a.length = 2; ? a.resize(4), a[2], a[3]",
       "         4 false false\n"},
      {"a = {1}; a.length = -1", Error(193)},
      {"b = new Array(2, 2); b.length = 5", Error(315)},
      {"b = new Array(2, 2); b.add(1)", Error(315)},
  });
}

TEST_F(ArrayScripts, FillWritesARangeInLinearOrder) {
  RunCases({
      {"a = new Array(4); ? a.fill(7); ? a[0], a[3]", "         4\n         7          7\n"},
      {"a = new Array(4); ? a.fill(\"x\", 1, 2), a[0], a[1], a[2], a[3]", "         2 false x x false\n"},
      {"b = new Array(2, 2); b.fill(1, 1); ? b[0,0], b[0,1], b[1,0], b[1,1]", "false          1          1          1\n"},
      {"a = new Array(); a.fill(1)", Error(193)},
      {"a = new Array(4); a.fill(1, 4)", Error(193)},
      {"a = new Array(4); a.fill(1, 2, 3)", Error(193)},
      {"a = new Array(4); a.fill(1, 0, 0)", Error(193)},
  });
}

TEST_F(ArrayScripts, ThreeDimensionsAreRefusedByTheMethods) {
  Run("c = new Array(2, 2, 2)");
  for (const char *call : {"c.fill(1)", "c.insert(0)", "c.delete(0)", "c.grow(1)", "c.element(0)", "c.subscript(0, 1)",
                           "c.resize(2)", "c.scan(1)", "c.sort()", "c.dir()"})
    EXPECT_EQ(Run(call), Error(283)) << call;
}

TEST_F(ArrayScripts, ScanFindsTheFirstEqualElement) {
  Run("a = {1, \"two\", 3.0, true, \"two\", null}");
  RunCases({
      {"? a.scan(3)", "         2\n"},
      {"? a.scan(\"two\"), a.scan(\"two\", 2), a.scan(\"two\", 2, 2)", "         1          4         -1\n"},
      {"? a.scan(true), a.scan(false), a.scan(\"none\")", "         3         -1         -1\n"},
      {"? a.scan(1, 5, 0)", "        -1\n"},
      {"e = new Array(); ? e.scan(1)", "        -1\n"},
      {"? a.scan(1, 6)", Error(193)},
      {"? a.scan(1, 0, 7)", Error(193)},
      {"? a.scan(1, 0, -1)", Error(193)},
      {"e = new Array(); ? e.scan(1, 0)", Error(193)},
      // Objects are equal only to themselves.
      {"o = new Object(); b = {new Object(), o}; ? b.scan(o)", "         1\n"},
  });
}

TEST_F(ArrayScripts, SortOrdersRowsByTheComparisonOfValues) {
  RunCases({
      {"a = {3, 1.5, 2, -7}; ? a.sort(); ? a[0], a[1], a[2], a[3]", "         1\n        -7          1.50          2          3\n"},
      {"a = {3, 1.5, 2, -7}; a.sort(0, 4, 1); ? a[0], a[1], a[2], a[3]", "         3          2          1.50         -7\n"},
      {"a = {\"pear\", \"apple\", \"fig\"}; a.sort(); ? a[0], a[1], a[2]", "apple fig pear\n"},
      {"a = {true, false, true}; a.sort(); ? a[0], a[1], a[2]", "false true true\n"},
      {"a = {5, 4, 3, 2, 1}; a.sort(1, 2); ? a[0], a[1], a[2], a[3], a[4]",
       "         5          3          4          2          1\n"},
      // Integers and floats of either sign and zero, in both directions; keys
      // equal on 15 digits keep their rows' order (0.1 + 0.2 before 0.3).
      {"a = {0, -2.5, 100000000, -100000000, 3, 0.5, -0.25, 3}; a.sort()\n"
       "? a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]",
       "-100000000.00         -2.50         -0.25          0          0.50          3          3  100000000.00\n"},
      {"a = {0, -2.5, 100000000, -100000000, 3, 0.5, -0.25, 3}; a.sort(0, 8, 1)\n"
       "? a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]",
       " 100000000.00          3          3          0.50          0         -0.25         -2.50 -100000000.00\n"},
      {"b = {1, \"p\", 0.1 + 0.2, \"q\", 0.3, \"r\", 0.1, \"s\"}; b.resize(4, 2); b.sort(); ? b[0,1], b[1,1], b[2,1], b[3,1]",
       "s q r p\n"},
      {"b = {1, \"p\", 0.1 + 0.2, \"q\", 0.3, \"r\", 0.1, \"s\"}; b.resize(4, 2); b.sort(0, 4, 1)\n"
       "? b[0,1], b[1,1], b[2,1], b[3,1]",
       "p q r s\n"},
      {"b = {-1, \"p\", -0.1 - 0.2, \"q\", -0.3, \"r\", 0, \"s\"}; b.resize(4, 2); b.sort(); ? b[0,1], b[1,1], b[2,1], b[3,1]",
       "p q r s\n"},
      // A 3 x 2 array sorted from element 1: all rows on column 2.
      {"b = {\"c\", 1, \"a\", 3, \"b\", 2}; b.resize(3, 2); b.sort(1); ? b[0,0], b[1,0], b[2,0]", "c b a\n"},
      {"b = {\"c\", 1, \"a\", 3, \"b\", 2}; b.resize(3, 2); b.sort(1, 3, 1); ? b[0,0], b[1,0], b[2,0]", "a b c\n"},
      {"b = {\"c\", 1, \"a\", 3, \"b\", 2}; b.resize(3, 2); b.sort(); ? b[0,1], b[1,1], b[2,1]",
       "         3          2          1\n"},
      // Blank and null keys go after every value, in either direction.
      {"a = {2, null, 1}; a.sort(); ? a[0], a[1]", "         1          2\n"},
      {"a = {2, null, 1}; a.sort(0, 3, 1); ? a[0], a[1]", "         2          1\n"},
      {"a = {2, \"x\", 1}; a.sort()", Error(163, "numeric")},
      {"a = {\"x\", 2}; a.sort()", Error(163, "string")},
      {"a = {1, 2}; a.sort(0, 2, 2)", Error(192)},
      {"a = {1, 2}; a.sort(0, 3)", Error(193)},
      {"a = {1, 2}; a.sort(2)", Error(193)},
      {"a = {2, 1}; ? a.sort(0, 0), a[0]", "         0          2\n"},
      {"e = new Array(); ? e.sort()", "         0\n"},
      // Objects have no order: the rows stay as they are.
      {"o = new Object(); p = new Object(); a = {o, p}; ? a.sort(), a[0] == o", "         1 true\n"},
  });
}

TEST_F(ArrayScripts, SortingKeepsEveryValueOnce) {
  // Strings hold references; sorting swaps whole rows, so each value is
  // still held exactly once (the fixture checks that no block is left).
  ASSERT_EQ(Run("a = new Array(200, 2); for (i = 0; i < 200; i++) { a[i, 0] = \"k\" + ((i * 37) % 200); a[i, 1] = i }"),
            "");
  EXPECT_EQ(Run("a.sort(0, 200, 1)"), "");
  CFixedArray *array = ArrayIn("a");
  ASSERT_NE(array, nullptr);
  std::vector<bool> seen(200, false);
  for (int row = 0; row < 200; ++row) {
    CVar *key = array->ElementAt(row * 2 + 1);
    CVar *index = array->ElementAt(row * 2 + 2);
    const int32_t i = index->w0.n;
    EXPECT_EQ(std::string(CVar::GetText(*key)), "k" + std::to_string((i * 37) % 200));
    seen[static_cast<size_t>(i)] = true;
    if (row > 0) {
      PushCopy(*array->ElementAt(row * 2 - 1));
      PushCopy(*key);
      EXPECT_EQ(CompareTopValues(0), 1) << "row " << row;
    }
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 200);
}

// ---- Listings ----

class ArrayListings : public ArrayScripts {
 protected:
  void SetUp() override {
    ArrayScripts::SetUp();
    tmp.write("b.txt", "12345");
    tmp.write("a.txt", "1");
    tmp.write("c.dat", "");
    tmp.write("sub/inner.txt", "x");
    folder = WindowsName(tmp.path());
    // In a script's string literal each backslash is written twice.
    for (char c : folder) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  }

  // The last-write time of a fixture file, in UTC.
  void SetWriteTime(const char *name, SYSTEMTIME time) {
    FILETIME fileTime;
    ASSERT_TRUE(SystemTimeToFileTime(&time, &fileTime));
    HANDLE file = CreateFileA((folder + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &fileTime));
    CloseHandle(file);
  }

  std::string Dir(const std::string &call) { return Run("n = a." + call + "; ? n"); }

  TempDir tmp;
  std::string folder;
  std::string quoted;  // the folder as a script writes it in a string
};

TEST_F(ArrayListings, DirListsTheEntriesOfAFolder) {
  ScopedEnv zone("TZ", "JST-9");  // nine hours ahead of UTC
  SetWriteTime("b.txt", {2001, 2, 0, 3, 20, 5, 6, 0});
  Run("a = new Array()");
  EXPECT_EQ(Dir("dir(\"  " + quoted + "\\\\*.txt\")"), "         2\n");
  EXPECT_EQ(Value("a.dimensions"), "2");
  EXPECT_EQ(Value("a.length"), "10");
  EXPECT_EQ(Run("r = a.scan(\"b.txt\") / 5; ? a[r, 1], a[r, 3], a[r, 4]"), "         5 05:05:06 .A...\n");
  CFixedArray *array = ArrayIn("a");
  ASSERT_NE(array, nullptr);
  const int32_t row = std::string(CVar::GetText(*array->ElementAt(1))) == "b.txt" ? 0 : 1;
  const CVar &date = *array->ElementAt(row * 5 + 3);
  ASSERT_EQ(date.tag, TAG_DATE);
  EXPECT_EQ(CVar::DatePairOf(date)->day, DayNumberFromParts(2001, 2, 4, false)) << "the local date, past midnight";

  EXPECT_EQ(Dir("dir(\"" + quoted + "\\\\*.none\")"), "         0\n");
  EXPECT_EQ(Value("a.length"), "10") << "nothing found leaves the array as it was";
  // With directories: ".", ".." and "sub" too.
  EXPECT_EQ(Dir("dir(\"" + quoted + "\\\\*\", \"D\")"), "         6\n");
  EXPECT_EQ(Run("? a[a.scan(\"sub\") / 5, 4]"), "....D\n");
  // Without a pattern, attribute letters keep only the entries that have
  // one of the attributes asked for.
  char previous[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
  EXPECT_EQ(Dir("dir(\"\", \"D\")"), "         3\n");
  EXPECT_EQ(Dir("dir()"), "         3\n") << "a.txt, b.txt and c.dat";
  SetCurrentDirectoryA(previous);
}

TEST_F(ArrayListings, DirExtAddsShortNamesAndCreationAndAccessDates) {
  tmp.write("a long name.text", "");
  Run("a = new Array()");
  EXPECT_EQ(Dir("dirExt(\"" + quoted + "\\\\a long*\")"), "         1\n");
  EXPECT_EQ(Value("a.length"), "9");
  EXPECT_EQ(Value("a[0, 0]"), "a long name.text");
  EXPECT_EQ(Value("a[0, 5]"), "ALONGN~1.TEX");
  CFixedArray *array = ArrayIn("a");
  ASSERT_NE(array, nullptr);
  // Creation and access dates are dates (blank where the file system keeps
  // no creation time); the creation time is a text of 8 characters or none.
  EXPECT_EQ(array->ElementAt(7)->tag, TAG_DATE);
  EXPECT_EQ(array->ElementAt(9)->tag, TAG_DATE);
  const std::string createTime = CVar::GetText(*array->ElementAt(8));
  EXPECT_TRUE(createTime.empty() || createTime.size() == 8) << createTime;
}

TEST_F(ArrayListings, DirReusesALargeEnoughTwoDimensionalArray) {
  Run("a = new Array(5, 6); a[4, 5] = \"kept\"; a[0, 0] = \"replaced\"");
  EXPECT_EQ(Dir("dir(\"" + quoted + "\\\\*.dat\")"), "         1\n");
  EXPECT_EQ(Value("a.length"), "30");
  EXPECT_EQ(Value("a[0, 0]"), "c.dat");
  EXPECT_EQ(Value("a[4, 5]"), "kept");
  // Too few columns: the array is made anew.
  Run("a = new Array(5, 4)");
  EXPECT_EQ(Dir("dir(\"" + quoted + "\\\\*.dat\")"), "         1\n");
  EXPECT_EQ(Value("a.length"), "5");
}

TEST_F(ArrayListings, TheVolumeLabelGoesIntoTheFirstElement) {
  Run("a = {1, 2}");
  EXPECT_EQ(Dir("dir(\"\", \"v\")"), "         1\n");
  EXPECT_EQ(Run("? a[0] == \"\", a[1]"), "true          2\n");  // volumes here keep no label
  Run("a = new Array()");
  EXPECT_EQ(Dir("dir(\"C\", \"V\")"), "         1\n");
  EXPECT_EQ(Value("a.length"), "1");
}

TEST_F(ArrayListings, TheFillingSearchNeverWritesPastTheRowsSized) {
  // The first search sized two rows; by the second there are three files.
  Run("a = new Array(2, 5)");
  CFixedArray *array = ArrayIn("a");
  ASSERT_NE(array, nullptr);
  const std::string pattern = folder + "\\*.txt";
  EXPECT_EQ(array->FillDirectoryRows(pattern.c_str(), 0x80, false, false, 2), 2);
  tmp.write("d.txt", "");
  EXPECT_EQ(array->FillDirectoryRows(pattern.c_str(), 0x80, false, false, 2), 2);
  EXPECT_EQ(array->GetCount(), 10);
  // A listing sized for the rows it found fills exactly those.
  EXPECT_EQ(Dir("dir(\"" + quoted + "\\\\*.txt\")"), "         3\n");
}

// A table of two fields in the selected work area.
class TwoFieldTable : public IVisibleFields {
 public:
  TwoFieldTable() : previous_(SetVisibleFields(this)) {
    CVar::Init(fields_[0]);
    CVar::Init(fields_[1]);
    CVar::SetFieldRef(fields_[0], TAG_FIELD_CHAR, 0, 20, 0);
    CVar::SetFieldRef(fields_[1], TAG_FIELD_LOGICAL, 1, 1, 0);
  }
  ~TwoFieldTable() override { SetVisibleFields(previous_); }

  bool IsAreaInUse(uint16_t workArea) override { return workArea == WorkAreaNames().CurrentWorkArea(); }
  const CVar *FirstVisibleField() override {
    next_ = 0;
    return NextVisibleField();
  }
  const CVar *NextVisibleField() override { return next_ < 2 ? &fields_[next_++] : nullptr; }
  std::string GetFieldRefName(const CVar &field) override { return &field == &fields_[0] ? "NAME" : "PAID"; }

 private:
  CVar fields_[2];
  int next_ = 0;
  IVisibleFields *previous_;
};

TEST_F(ArrayScripts, TheFieldListFillsARowPerField) {
  Run("a = {1, 2}");
  CFixedArray *array = ArrayIn("a");
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->LoadFieldList(), 0) << "no table is open";
  EXPECT_EQ(array->GetCount(), 2);
  TwoFieldTable table;
  EXPECT_EQ(array->LoadFieldList(), 2);
  EXPECT_EQ(Run("? a.length; ? a[0,0], a[0,1], a[0,2], a[0,3]; ? a[1,0], a[1,1], a[1,2]"),
            "         8\nNAME C         20          0\nPAID L          1\n");
}

TEST_F(ArrayScripts, CopyToAssignsARangeIntoAnotherArray) {
  Run("a = {1, 2, 3, 4}; b = new Array(3)");
  CFixedArray *a = ArrayIn("a");
  CFixedArray *b = ArrayIn("b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->CopyTo(b, 2, 2, 2), 2);
  EXPECT_EQ(Run("? b[0], b[1], b[2]"), "false          2          3\n");
  EXPECT_EQ(a->CopyTo(a, 1, 3, 2), 3) << "into itself, further on";
  EXPECT_EQ(Run("? a[0], a[1], a[2], a[3]"), "         1          1          2          3\n");
  EXPECT_EQ(RaisedError([&] { a->CopyTo(b, 2, 3, 2); }), 193);
  EXPECT_EQ(RaisedError([&] { a->CopyTo(b, 0, 1, 1); }), 193);
}

}  // namespace
