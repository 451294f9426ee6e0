// EXTERN declarations of plug-in libraries, from script: the test plug-ins
// (test_plugin.cpp, built beside the tests as testplugin.so and, without
// its init entry, noinit.so) are loaded, their functions called with each
// kind of argument and result, their init answers and exit calls checked
// through the log the plug-ins write, and the extension interface exercised
// through the plug-in's Probe function.
#include "objects/loaded_dll.h"

#include "objects/extern_function.h"
#include "objects/extern_manager.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/registry.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {
// The tests run script text that declares native functions with extern, call those functions from
// script, and compare the printed values or the error text with what is expected. The fixture
// points the plug-ins' log and the registry into a temporary directory through environment
// variables, so a test reads back only what its own libraries wrote. A declaration loads its
// library at once, and UnloadAllDLLs runs the exit entries and removes the declared functions,
// which is why tests read the log around these two steps. This list of declarations ends without a
// semicolon, so tests that append statements begin theirs with one.
const char *const kDeclarations =
    "extern int AddInts(int, int) \"testplugin.so\"; "
    "extern double Average(double, double) \"testplugin.so\"; "
    "extern long double Triple(long double) \"testplugin.so\"; "
    "extern float Halve(float) \"testplugin.so\"; "
    "extern unsigned long Biggest() \"testplugin.so\"; "
    "extern short Negative() \"testplugin.so\"; "
    "extern char* Greet(char*) \"testplugin.so\"; "
    "extern void Shout(char*) \"testplugin.so\"; "
    "extern int Peek(void*) \"testplugin.so\"; "
    "extern void Increment(int*) \"testplugin.so\"; "
    "extern void Shorten(short*) \"testplugin.so\"; "
    "extern void Double(double*) \"testplugin.so\"; "
    "extern void Shrink(float*) \"testplugin.so\"; "
    "extern void Negate(boolean*) \"testplugin.so\"; "
    "extern void Cube(long double*) \"testplugin.so\"; "
    "extern int IsNull(int*) \"testplugin.so\"; "
    "extern int* Counter() \"testplugin.so\"; "
    "extern int Sum(int, ...) \"testplugin.so\"; "
    "extern pascal int AddByOrdinal(int, int) \"testplugin.so\" from 5; "
    "extern char* Probe(char*, ...) \"testplugin.so\"";

class PluginTest : public ScriptRuntimeTest {
 protected:
  // The init answer is cleared here so that a test starts with plug-ins that accept the load
  // unless it asks for another answer.
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    SetInitAnswer(nullptr);
  }

  // Libraries go first, while the script run time, the log variable and the temporary directory
  // still exist: exit entries write to the log and may raise errors that the run time has to show.
  void TearDown() override {
    UnloadAllDLLs();
    ScriptRuntimeTest::TearDown();
  }

  // What the plug-ins' entry points wrote, taken.
  std::string TakeLog() {
    // Reading also deletes the file, so the next call returns just what was written in between.
    // With no file the answer is an empty string, and removing a missing file is no error.
    std::string text;
    if (std::filesystem::exists(dir / "log")) text = TempDir::read(dir / "log");
    std::filesystem::remove(dir / "log");
    return text;
  }

  // Null removes the variable altogether, which a plug-in can tell apart from an empty answer.
  void SetInitAnswer(const char *answer) {
    if (answer)
      setenv("VELMORA_TEST_PLUGIN_INIT", answer, 1);
    else
      unsetenv("VELMORA_TEST_PLUGIN_INIT");
  }

  // Stores the directory list that the search for bare library names reads. The failed assertions
  // return from this helper alone, so the calling test would still go on.
  void SetLibraryPath(const std::string &path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tessaly\\Velmora\\1.0", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value counts the terminating zero, hence the 1 added to the length.
    ASSERT_EQ(RegSetValueExA(key, "LibraryPath", 0, REG_SZ, reinterpret_cast<const BYTE *>(path.c_str()),
                             static_cast<DWORD>(path.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // GetModuleHandleA takes no reference on the module, so asking does not itself keep a library
  // loaded.
  static bool IsLoaded(const char *name) { return GetModuleHandleA(name) != nullptr; }

  // The directory must stay the first member: the variables below build their paths from it, and
  // members are destroyed in reverse, so it outlives them.
  TempDir dir;
  ScopedEnv log{"VELMORA_TEST_PLUGIN_LOG", (dir / "log").c_str()};
  ScopedEnv registry{"VELMORA_REGISTRY", (dir / "registry.reg").c_str()};
  ScopedEnv init{"VELMORA_TEST_PLUGIN_INIT", nullptr};
};

TEST_F(PluginTest, ArgumentsAndResultsByType) {
  ASSERT_EQ(Run(kDeclarations), "");
  // AddInts(2.9, 1) gives 3 because 2.9 is cut to 2 for an int parameter; rounding would give 4.
  // Biggest returns more than a signed 32-bit integer holds, so its value is shown as a float with
  // two decimals. The two Counter rows depend on their order, the second call seeing the count
  // left by the first.
  ExpectValues({
      {"AddInts(2, 3)", "5"},
      {"AddInts(2.9, 1)", "3"},
      {"AddByOrdinal(40, 2)", "42"},  // looked up by ordinal, declared pascal
      {"Average(1, 2)", "1.50"},
      {"Triple(1.5)", "4.50"},
      {"Halve(5)", "2.50"},
      {"Biggest()", "4000000000.00"},
      {"Negative()", "-2"},
      {"Greet(\"Ann\")", "Hello, Ann"},
      {"Peek(\"A\")", "65"},
      {"Counter()", "1"},  // read through the returned pointer
      {"Counter()", "2"},
  });
  // For a function declared by number the export name is the ordinal as decimal text, not the name
  // the script uses.
  EXPECT_EQ(FindNativeFunction(LookupName("AddByOrdinal"))->ExportName(), "5");
  EXPECT_EQ(FindNativeFunction(LookupName("AddInts"))->ExportName(), "AddInts");
}

// Each case passes a plain variable where the declaration has a pointer, then prints the variable
// to show that the written value was converted back to a script value. In the last case t was
// assigned from s before the call, and it must keep "abc" when Shout changes the text of s.
TEST_F(PluginTest, VariablesPassedByPointerTakeWhatTheFunctionWrote) {
  ASSERT_EQ(Run(kDeclarations), "");
  struct Case {
    const char *statements;
    const char *shown;
  } cases[] = {
      {"n = 5; Increment(n); ? n", "6"},
      {"n = -30000; Shorten(n); ? n", "-4464"},  // 16 bits, wrapped
      {"x = 1.25; Double(x); ? x", "2.50"},
      {"x = 10; Shrink(x); ? x", "2.50"},
      {"b = true; Negate(b); ? b", "false"},
      {"x = 3; Cube(x); ? x", "27.00"},
      {"n = null; ? IsNull(n)", "1"},  // a null value passes a null pointer
      {"s = \"abc\"; t = s; Shout(s); ? s, t", "ABC abc"},
  };
  for (const Case &c : cases) {
    std::string shown = Run(c.statements);
    // Printed numbers are padded on the left, so leading blanks are dropped before comparing. If
    // the output were all blanks, find_first_not_of would give npos and the whole string would be
    // erased.
    shown.erase(0, shown.find_first_not_of(' '));
    EXPECT_EQ(shown, std::string(c.shown) + "\n") << c.statements;
  }
}

TEST_F(PluginTest, VariableArgumentsArriveAsCountAndCells) {
  ASSERT_EQ(Run(kDeclarations), "");
  // With nothing after the declared int the variable part is empty, and the sum is that int alone.
  // The next call adds two cells to it: 1 + 2 + 3 = 6.
  EXPECT_EQ(Value("Sum(1)"), "1");
  EXPECT_EQ(Value("Sum(1, 2, 3)"), "6");
}

TEST_F(PluginTest, DeclarationErrors) {
  struct Case {
    const char *statement;
    int error;
    const char *text;
  } cases[] = {
      {"extern int Missing() \"testplugin.so\"", 182, "Missing"},
      {"extern int F() \"testplugin.so\" from \"Absent\"", 182, "Absent"},
      {"extern int F() \"testplugin.so\" from 12", 182, "12"},
      {"extern int F() \"nosuch.so\"", 305, "nosuch.so"},
      {"extern int F() \"VELM0009.DLL\" from 70000", 182, "70000"},
  };
  // Error 305 means the library was not found, 182 that it was found but lacks the entry. The text
  // names what was looked up, so F declared from "Absent" reports Absent and not F. The ordinal
  // 70000 does not fit in 16 bits, and the message must show it whole rather than the 4464 left
  // after cutting.
  for (const Case &c : cases) EXPECT_EQ(Run(c.statement), Error(c.error, c.text)) << c.statement;
  // Here the declaration succeeds and the call fails, because one argument is given for two
  // parameters.
  EXPECT_EQ(Run("extern int AddInts(int, int) \"testplugin.so\"; ? AddInts(1)"), Error(58, " 2"));
}

TEST_F(PluginTest, InitAnswersDecideTheLoad) {
  struct Case {
    const char *answer;
    std::string ending;  // of the declaration
    // Tells both whether the library stays in memory and whether the function becomes known; a
    // refused load must leave neither.
    bool loaded;
  } cases[] = {
      {"0", "", true},
      {"1", Error(304, "testplugin.so"), false},
      {"2", Error(305, "testplugin.so"), false},  // the declaration has no library left to look in
      {"3", Error(305, "testplugin.so"), false},
      {"raise", Error(306, "refused by the plug-in"), false},
  };
  for (const Case &c : cases) {
    // The answer has to be in the environment before the declaration runs, since declaring is what
    // loads the library and calls its init entry.
    SetInitAnswer(c.answer);
    EXPECT_EQ(Run("extern int AddInts(int, int) \"testplugin.so\""), c.ending) << c.answer;
    EXPECT_EQ(IsLoaded("testplugin.so"), c.loaded) << c.answer;
    EXPECT_EQ(FindNativeFunction(LookupName("AddInts")) != nullptr, c.loaded) << c.answer;
    // Unloading inside the loop makes the next case load the library afresh, so its init entry
    // runs again with the new answer. It must also come before the log is read, or the exit line
    // would be missing.
    UnloadAllDLLs();
    // The exit entry runs only after an init that succeeded.
    EXPECT_EQ(TakeLog(), c.loaded ? "init testplugin\nexit testplugin\n" : "init testplugin\n") << c.answer;
    EXPECT_FALSE(IsLoaded("testplugin.so")) << c.answer;
  }
}

TEST_F(PluginTest, ALibraryIsLoadedOnceAndUnloadedLastFirst) {
  ASSERT_EQ(Run("extern int AddInts(int, int) \"testplugin.so\"; "
                "extern int NoInitAdd(int, int) \"noinit.so\" from \"AddInts\"; "
                "extern double Average(double, double) \"testplugin.so\""),
            "");
  // Two declarations name testplugin.so, yet there is one init line. Taking the log here also
  // leaves just the exit lines for the check after the unload.
  EXPECT_EQ(TakeLog(), "init testplugin\n");
  EXPECT_EQ(Value("NoInitAdd(1, 2)"), "3");
  UnloadAllDLLs();
  // Without an init entry the library counts as initialised: its exit runs.
  EXPECT_EQ(TakeLog(), "exit noinit\nexit testplugin\n");
  EXPECT_EQ(FindNativeFunction(LookupName("AddInts")), nullptr) << "its functions go with the library";
  EXPECT_EQ(FindNativeFunction(LookupName("NoInitAdd")), nullptr);
}

TEST_F(PluginTest, ARedeclarationReplacesTheFunction) {
  ASSERT_EQ(Run("extern int F(int, int) \"testplugin.so\" from \"AddInts\"; "
                "extern int F(int, int) \"noinit.so\" from \"AddInts\""),
            "");
  CExternFunction *function = FindNativeFunction(LookupName("F"));
  ASSERT_NE(function, nullptr);
  // The second declaration wins although both name the same export, so the function's library is
  // what tells them apart.
  EXPECT_EQ(function->Library()->FileName(), "noinit.so");
  UnloadAllDLLs();
  // Replacing F does not unload the library it came from. Had testplugin gone at the
  // redeclaration, its exit line would stand before that of noinit.
  EXPECT_EQ(TakeLog(), "init testplugin\nexit noinit\nexit testplugin\n");
}

TEST_F(PluginTest, EachLibraryKeepsItsUserValue) {
  ASSERT_EQ(Run("extern int UserValue() \"testplugin.so\"; "
                "extern int NoInitUserValue() \"noinit.so\" from \"UserValue\"; "
                "extern int Version() \"testplugin.so\""),
            "");
  // The user value belongs to the library whose function is running: testplugin reads back its own
  // 7, while noinit, which has no init entry to set one, reads 0.
  EXPECT_EQ(Value("UserValue()"), "7");  // set by its init entry
  EXPECT_EQ(Value("NoInitUserValue()"), "0");
  EXPECT_EQ(Value("Version()"), "1");
  // The current library is set just for the time of a call, so after the calls above there is
  // none, and the manager answers 0 instead of the last library's value.
  EXPECT_EQ(CurrentDLL(), nullptr);
  EXPECT_EQ(GetKoralExternManager().GetUserValue(), 0) << "no library's code runs";
}

TEST_F(PluginTest, BareNamesAreFoundInTheConfiguredDirectoriesOnly) {
  std::filesystem::create_directories(dir / "lib");
  // The source is found through the running executable and not the current directory, which this
  // test changes. The new name makes sure that no library of that name already stands beside the
  // tests.
  std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "noinit.so",
                             dir / "lib/elsewhere.so");
  const char *declaration = "extern int Elsewhere(int, int) \"elsewhere.so\" from \"AddInts\"";
  EXPECT_EQ(Run(declaration), Error(305, "elsewhere.so"));

  // Never from the current directory.
  const std::filesystem::path cwd = std::filesystem::current_path();
  // The current directory belongs to the whole process. It is put back right after the check, and
  // the check is an EXPECT so that a failure cannot skip that.
  std::filesystem::current_path(dir / "lib");
  EXPECT_EQ(Run(declaration), Error(305, "elsewhere.so"));
  std::filesystem::current_path(cwd);

  // The list is separated by semicolons and searched in order; its first directory does not exist,
  // which must not end the search. The same declaration failed twice above, so a failure must not
  // be remembered either.
  SetLibraryPath(WindowsName(dir / "none") + ";" + WindowsName(dir / "lib"));
  EXPECT_EQ(Run(declaration), "");
  EXPECT_EQ(Value("Elsewhere(1, 2)"), "3");
}

TEST_F(PluginTest, APathGivenByTheScriptIsLoadedFromThere) {
  std::filesystem::create_directories(dir / "lib");
  std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "noinit.so",
                             dir / "lib/elsewhere.so");
  // No LibraryPath is set in this test, so the library can come just from the path in the
  // declaration. The division operator binds tighter than the plus signs, so the path is joined
  // before the text around it.
  EXPECT_EQ(Run("extern int Elsewhere(int, int) \"" + dir / "lib/elsewhere.so" + "\" from \"AddInts\""), "");
  EXPECT_EQ(Value("Elsewhere(2, 2)"), "4");
}

// The extension interface, operation by operation, through Probe(operation,
// cells...).
TEST_F(PluginTest, ExtensionOperations) {
  // The object gets one named property and one numbered element, so that the cases below can ask
  // for a member that exists and for one that does not.
  ASSERT_EQ(Run(kDeclarations + std::string("; o = new Object(); o.name = \"Ann\"; o[3] = \"three\"; "
                                            "f = {|x| x * 2}; g = {|x| x.nothing}")),
            "");
  struct Case {
    const char *expression;
    std::string shown;
  } cases[] = {
      {"Probe(\"type\", 1)", "I"},
      {"Probe(\"type\", 1.5)", "N"},
      {"Probe(\"type\", true)", "L"},
      {"Probe(\"type\", \"x\")", "C"},
      {"Probe(\"type\", o)", "O"},
      {"Probe(\"type\", f)", "F"},
      {"Probe(\"type\", null)", "U"},
      {"Probe(\"show\", \"abc\")", "abc"},
      {"Probe(\"show\", 2.25)", "2.25"},
      {"Probe(\"length\", \"abcd\")", "4"},
      {"Probe(\"length\", 5)", "error 163: " + FormatErrorText(163, LoadResString(20131))},
      {"Probe(\"get\", o, \"name\")", "Ann"},
      {"Probe(\"get\", o, \"age\")", "error 285: " + FormatErrorText(285, "age")},
      {"Probe(\"get\", 5, \"name\")", "error 163: " + FormatErrorText(163, LoadResString(20136))},
      {"Probe(\"element\", o, 3)", "three"},
      {"Probe(\"element\", o, 4)", "error 193: " + FormatErrorText(193, nullptr)},
      {"Probe(\"call\", f, 21)", "42"},
      {"Probe(\"call\", 5)", "error 163: " + FormatErrorText(163, LoadResString(20137))},
      {"Probe(\"eval\", \"1 + 2\")", "3"},
      {"Probe(\"this\")", "none"},
      {"Probe(\"app\")", "none"},
  };
  // A failed operation comes back as an ordinary string, "error" with number and text, so Value
  // can compare failures and results alike. These cases must run before the writes below, which
  // give o the age property that one of them expects to be missing.
  for (const Case &c : cases) EXPECT_EQ(Value(c.expression), c.shown) << c.expression;
  EXPECT_EQ(GetErrorWord(), 0) << "a failed guarded operation raises nothing of itself";

  // Setting a property the object lacks creates it; the same name gave error 285 when it was read
  // above.
  EXPECT_EQ(Value("Probe(\"set\", o, \"age\", 30)"), "set");
  EXPECT_EQ(Value("o.age"), "30");
  EXPECT_EQ(Value("Probe(\"setelement\", o, 3, \"drei\")"), "set");
  EXPECT_EQ(Value("o[3]"), "drei");
  // The six variables start as the integer 0 and end with other kinds of value, so the plug-in
  // replaces the type of a cell as well as its content. The first output line is the result of
  // Probe itself.
  EXPECT_EQ(Run("a = 0; b = 0; c = 0; d = 0; e = 0; f2 = 0; ? Probe(\"setall\", a, b, c, d, e, f2); "
                "? a, b, c, d, e, f2"),
            "abcde\n        42 true          2.50 plug abcde plug\n");
  // A method's `this` is readable while the function runs.
  EXPECT_EQ(Run("o.probe = Probe; ? o.probe(\"this\")"), "O\n");

  // A reference to another cell is no value of its own.
  CVar target, reference;
  CVar::Init(target);
  CVar::Init(reference);
  // The cell is turned into a reference by hand. It must get the same letter as null.
  reference.tag = TAG_REFERENCE;
  reference.w0.cell = &target;
  EXPECT_EQ(GetKoralExternManager().TypeLetter(&reference), 'U');
}

TEST_F(PluginTest, FailuresInsideTheExtension) {
  // Calling g with the number 1 asks a number for a property, which is what makes it fail inside
  // the call.
  ASSERT_EQ(Run(kDeclarations + std::string("; o = new Object(); g = {|x| x.nothing}")), "");
  // A function called through the extension fails as a task does: its error
  // is reported where it is raised (at the prompt, in a box), and its number
  // is the answer.
  presenter.boxes = 0;
  EXPECT_EQ(Value("Probe(\"call\", g, 1)"), "error 163: " + FormatErrorText(163, LoadResString(20136)));
  EXPECT_EQ(presenter.boxes, 1);
  // An expression that does not evaluate is shown in a box and leaves the
  // result as it was.
  EXPECT_EQ(Value("Probe(\"eval\", \"1 +\")"), "unchanged");
  // The count runs on from the failure above, so the expression has added one box.
  EXPECT_EQ(presenter.boxes, 2);
}

TEST_F(PluginTest, APluginFunctionFailsWithTheErrorItReported) {
  ASSERT_EQ(Run(kDeclarations + std::string("; o = new Object()")), "");
  // The three calls cover an error with the plug-in's own text, one passed on from a failed
  // property read with its number 285 kept, and one that a script catch block handles like an
  // error of the script.
  EXPECT_EQ(Run("Probe(\"raise\", \"bad thing\")"), Error(306, "bad thing"));
  EXPECT_EQ(Run("Probe(\"raiseget\", o, \"zzz\")"), Error(285, "zzz"));
  EXPECT_EQ(Run("try { Probe(\"raise\", \"bad thing\") } catch (Exception e) { ? \"caught\" }"), "caught\n");
  // A raise with no error set still fails the call.
  SetErrorWord(0);
  // The text is cleared along with the number, so that no message from the raises above can turn
  // up where an empty one is expected.
  SetErrorText("");
  EXPECT_EQ(Run("Probe(\"raisebare\")"), Error(306, ""));
}

TEST_F(PluginTest, AnExitEntryThatRaisesIsShownAndTheLibraryStillGoes) {
  // The variable lasts until the end of the test body, so the unload has to happen in the body;
  // TearDown would come too late for the exit entry to see it.
  ScopedEnv raises("VELMORA_TEST_PLUGIN_EXIT_RAISES", "1");
  ASSERT_EQ(Run("extern int AddInts(int, int) \"testplugin.so\""), "");
  // Cleared after the load, so the text compared below can come just from the unload.
  presenter.boxText.clear();
  UnloadAllDLLs();
  EXPECT_EQ(presenter.boxText, FormatErrorText(306, "exit refused"));
  EXPECT_FALSE(IsLoaded("testplugin.so"));
  EXPECT_EQ(FindNativeFunction(LookupName("AddInts")), nullptr);
}
}  // namespace
