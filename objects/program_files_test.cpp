// Program files: DO compiles a program into its object file or runs the
// object file when it is current, a call of a name bound to no function
// runs the program file of that name, unloading drops loaded copies, and a
// failed compile leaves no object file.
#include "script/vm/program_files.h"

#include "script/compiler/code_editor_link.h"
#include "script/compiler/compile_driver.h"
#include "script/compiler/loaded_code_table.h"
#include "foundation/error_dialog.h"
#include "platform/win32/kernel/ansi_text.h"
#include "foundation/name_table.h"
#include "script/vm/calls.h"
#include "script/vm/procedure_files.h"
#include "script/vm/program.h"
#include "script/vm/value_stack.h"
#include "tests/support/objects/program_files_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

using ProgramFiles = ProgramFilesTest;

// A native function of the test, bound while it lives.
struct CNative : INativeFunction {
  CNative(const char *name, std::function<void()> body) : id(InternNameCopy(name)), run(std::move(body)) {
    DefineNativeFunction(id, this);
  }
  ~CNative() override { UndefineNativeFunction(id, this); }
  void Call(int, CVar &, ISupports *) override { run(); }
  int16_t id;
  std::function<void()> run;
};

TEST_F(ProgramFiles, DoRunsAProgramThatCallsAFunctionOfAnotherProgramFile) {
  dir.write("helper.js", "function helper(x) { return x * 2 }\n");
  dir.write("prog.js", "? \"twice\", helper(21)\n");
  EXPECT_EQ(Do(Path("prog.js")), "twice         42\n");
  // Both were compiled into object files beside their sources.
  EXPECT_NE(ObjectFile("prog"), "");
  EXPECT_NE(ObjectFile("helper"), "");
  // The helper is loaded: its function is bound only while its program
  // runs, so a second call loads nothing new and gives the same result.
  EXPECT_EQ(Do(Path("prog.js")), "twice         42\n");
}

TEST_F(ProgramFiles, AnObjectFileIsUsedWhileItIsCurrent) {
  struct Case {
    const char *name;
    bool compileOnChange;
    bool sourceNewer;
    const char *printed;
  } cases[] = {
      {"the source is older", true, false, "compiled\n"},
      {"the source is newer", true, true, "edited\n"},
      {"dates are not compared", false, true, "compiled\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GetRuntimeSettings().compileOnChange = true;
    const std::string source = dir.write("prog.js", "? \"compiled\"\n");
    ASSERT_EQ(Do(source), "compiled\n");
    const std::string object = ObjectFile("prog");
    FreeUnusedPrograms();  // as in a new run: nothing loaded
    dir.write("prog.js", "? \"edited\"\n");
    SetAge(object, 100);
    SetAge(source, c.sourceNewer ? 50 : 200);
    GetRuntimeSettings().compileOnChange = c.compileOnChange;
    const ino_t before = Inode(object);
    EXPECT_EQ(Do(source), c.printed);
    // An object file that was used is the same file; a compile writes a new
    // one.
    EXPECT_EQ(Inode(ObjectFile("prog")) == before, std::string(c.printed) == "compiled\n");
    FreeUnusedPrograms();
  }
}

TEST_F(ProgramFiles, TheNamesOfOneProgramFindItsLoadedCopy) {
  dir.write("prog.js", "? \"ran\"\n");
  EXPECT_EQ(Do(Path("prog")), "ran\n");
  const ino_t object = Inode(ObjectFile("prog"));
  for (const char *name : {"prog.js", "prog.jo"}) EXPECT_EQ(Do(Path(name)), "ran\n") << name;
  EXPECT_EQ(Inode(ObjectFile("prog")), object) << "compiled once";
  EXPECT_EQ(LoadedPrograms().size(), 1u);
}

TEST_F(ProgramFiles, AProgramRunsFromItsObjectFileAlone) {
  const std::string source = dir.write("prog.js", "? \"from the object file\"\n");
  ASSERT_EQ(Do(source), "from the object file\n");
  FreeUnusedPrograms();
  std::remove(source.c_str());
  EXPECT_EQ(Do(source), "from the object file\n");
}

TEST_F(ProgramFiles, DoPassesItsArgumentsAndCallsALoadedFunctionDirectly) {
  dir.write("prog.js", "? prog.arguments.length, prog.arguments[0] + prog.arguments[1]\n");
  EXPECT_EQ(Do(Path("prog.js"), {20, 22}), "         2         42\n");
  // A name bound to a function (here by a procedure file) is called with
  // the arguments, without looking for a file.
  dir.write("lib.js", "function show(a, b) { ? \"show\", a, b }\n");
  ASSERT_EQ(SetProcedure(Path("lib.js"), false), "");
  EXPECT_EQ(Do("show", {1, 2}), "show          1          2\n");
  EXPECT_EQ(Do("show", std::vector<int>(0)), "show false false\n");
}

TEST_F(ProgramFiles, MissingProgramsAndTooManyArgumentsAreErrors) {
  EXPECT_EQ(Do(Path("none.js")), "! Velmora: File not found:  " + Path("none.js"));
  EXPECT_EQ(Run("? none(1)"), "! Velmora: File not found:  none");
  EXPECT_EQ(Collect([&] {
              return RunAtCommandLevel([&](CCodeEmitter &emitter) {
                emitter.SetBlockMode(false, nullptr);
                emitter.AllocStartupBuffer();
                emitter.ResetCodeBuffer(emitter.BufferCapacity());
                emitter.EmitOp(OP_PUSH_INT16, {256});
                emitter.EmitOp(OP_PUSH_CONST, {emitter.AddStringConstant("prog", 4)});
                emitter.EmitOp(OP_DO_FILE, {1});
                emitter.EmitOpUnchecked(OP_RETURN_TO_HOST);
              });
            }),
            "! Velmora: Too many arguments in a call");
}

TEST_F(ProgramFiles, ACompileErrorLeavesNoObjectFileAndIsShownAtItsLine) {
  const std::string source = dir.write("prog.js", "? \"first\"\n");
  ASSERT_EQ(Do(source), "first\n");
  FreeUnusedPrograms();
  dir.write("prog.js", "? \"first\"\nx = 1\ny = (2 +\n");
  SetAge(ObjectFile("prog"), 100);
  EXPECT_EQ(Do(source), "! Velmora: Expression expected");
  EXPECT_EQ(presenter.dialogLine, 3);
  EXPECT_NE(presenter.dialogSource.find("prog.js"), std::string::npos) << presenter.dialogSource;
  EXPECT_EQ(presenter.dialogProcedure, "prog");
  // The out-of-date object file went with the failed compile.
  EXPECT_EQ(ObjectFile("prog"), "");
}

TEST_F(ProgramFiles, ADamagedObjectFileIsCompiledAgain) {
  const std::string source = dir.write("prog.js", "? \"sound\"\n");
  ASSERT_EQ(Do(source), "sound\n");
  const std::string object = ObjectFile("prog");
  FreeUnusedPrograms();
  // The right signature and nothing after it.
  dir.write(object.substr(object.find_last_of('/') + 1), std::string("\x39\x16\x93\x00", 4));
  SetAge(source, 100);
  const std::string printed = Do(source);
  // The warning (talk is on), then the program compiled again.
  EXPECT_NE(printed.find("Object file is out of date or damaged; it is compiled again"), std::string::npos)
      << printed;
  EXPECT_EQ(printed.substr(printed.size() - 6), "sound\n");
  FreeUnusedPrograms();
  EXPECT_EQ(Do(source), "sound\n");
}

TEST_F(ProgramFiles, SetProcedureBindsAFilesFunctionsBehindThoseBoundBefore) {
  dir.write("lib.js", "function greet() { return \"lib\" }\nfunction only() { return \"only lib\" }\n");
  dir.write("other.js", "function greet() { return \"other\" }\n");
  dir.write("prog.js", "function greet() { return \"own\" }\n? greet(), only()\n");
  EXPECT_EQ(Run("? greet()"), "! Velmora: File not found:  greet");
  ASSERT_EQ(SetProcedure(Path("lib.js"), false), "");
  EXPECT_EQ(Run("? greet()"), "lib\n");
  // A program's own functions win while it runs, and leave when it ends.
  EXPECT_EQ(Do(Path("prog.js")), "own only lib\n");
  EXPECT_EQ(Run("? greet()"), "lib\n");
  // A second procedure file does not replace a function bound already; a
  // file named again is counted, not loaded twice.
  ASSERT_EQ(SetProcedure(Path("other.js"), true), "");
  ASSERT_EQ(SetProcedure(Path("lib.js"), true), "");
  EXPECT_EQ(Run("? greet()"), "lib\n");
  ASSERT_EQ(ProcedureFiles().size(), 2u);
  EXPECT_EQ(ProcedureFiles()[0].useCount, 2);
  EXPECT_EQ(ProcedureFiles()[1].useCount, 1);
  // Released once of two uses, lib stays; released again, other's greet is
  // the one left.
  EXPECT_EQ(ReleaseProcedureFile(Path("lib.js").c_str(), nullptr, kReleaseByName), 2);
  EXPECT_EQ(Run("? greet()"), "lib\n");
  EXPECT_EQ(ReleaseProcedureFile(Path("lib.js").c_str(), nullptr, kReleaseByName), 1);
  EXPECT_EQ(Run("? greet()"), "other\n");
  // Not additive with no name: the list is emptied.
  ASSERT_EQ(SetProcedure("", false), "");
  EXPECT_TRUE(ProcedureFiles().empty());
  EXPECT_EQ(Run("? only()"), "! Velmora: File not found:  only");
}

TEST_F(ProgramFiles, UnloadingFreesAnIdleCopyAndMarksOneThatRuns) {
  const std::string source = dir.write("prog.js", "? \"ran\"\nunload()\n? \"still running\"\n");
  bool unloaded = false;
  CNative unload("unload", [&] {
    UnloadProgramFile(source.c_str());
    // The copy runs: it stays, marked, until its run ends.
    unloaded = LoadedPrograms().size() == 1 && LoadedPrograms()[0]->releasePending;
  });
  EXPECT_EQ(Do(source), "ran\nstill running\n");
  EXPECT_TRUE(unloaded);
  // The marked copy is never used again: the next DO loads the program anew.
  dir.write("prog.js", "? \"new copy\"\n");
  EXPECT_EQ(Do(source), "new copy\n");
  ASSERT_EQ(LoadedPrograms().size(), 1u);
  EXPECT_FALSE(LoadedPrograms()[0]->releasePending);
  // An idle copy goes at once, and so does a procedure file's at the command
  // level.
  UnloadProgramFile(source.c_str());
  EXPECT_TRUE(LoadedPrograms().empty());
  dir.write("lib.js", "function f() { return 1 }\n");
  ASSERT_EQ(SetProcedure(Path("lib.js"), false), "");
  ASSERT_EQ(LoadedPrograms().size(), 1u);
  UnloadProgramFile(Path("lib.js").c_str());
  EXPECT_TRUE(ProcedureFiles().empty());
  EXPECT_TRUE(LoadedPrograms().empty());
}

TEST_F(ProgramFiles, AProgramRecompiledWhileItRunsFinishesItsOwnCode) {
  // Enough statements for several code blocks, read as they are entered.
  std::string source = "recompile()\nx = 0\n";
  for (int i = 0; i < 1500; ++i) source += "x = x + 1\n";
  source += "? \"old\", x\n";
  const std::string path = dir.write("prog.js", source);
  CNative recompile("recompile", [&] {
    dir.write("prog.js", "? \"new\"\n");
    UnloadProgramFile(path.c_str());
    ASSERT_TRUE(CompileProgramFileTo(path, ObjectFile("prog"), "prog", 0, nullptr, false));
  });
  EXPECT_EQ(Do(path), "old       1500\n");
  EXPECT_EQ(Do(path), "new\n");
}

TEST_F(ProgramFiles, OnlyTheCompileCommandAsksBeforeAnObjectFileIsReplaced) {
  GetRuntimeSettings().talk = true;
  GetRuntimeSettings().safety = true;
  presenter.boxAnswer = IDNO;
  const std::string source = dir.write("prog.js", "? \"compiled\"\n");
  ASSERT_EQ(Do(source), "compiled\n");
  FreeUnusedPrograms();
  dir.write("prog.js", "? \"edited\"\n");
  SetAge(ObjectFile("prog"), 100);
  presenter.boxes = 0;
  // Loading an out-of-date program replaces its object file without asking.
  EXPECT_EQ(Do(source), "edited\n");
  EXPECT_EQ(presenter.boxes, 0);
  // Compiling it now asks; No leaves the object file as it is.
  const ino_t object = Inode(ObjectFile("prog"));
  SetCurrentProgramFile(source);
  try {
    LoadOrCompileProgram(kLoadCompileNow, nullptr);
    ADD_FAILURE() << "the compile went on";
  } catch (const CEndIntExecException &e) {
    EXPECT_EQ(e.m_code, kEndExecSkipStatement);
  }
  EXPECT_EQ(presenter.boxes, 1);
  EXPECT_EQ(Inode(ObjectFile("prog")), object);
}

// Another agent compiles the program's edited source over its object file
// while this one runs the old version with its blocks evicted: the block it
// returns into is its own code, never a block of the other version's file.
TEST_F(ProgramFiles, AProgramKeepsItsOwnCodeWhenItsObjectFileIsReplaced) {
  std::string source = "? \"before\", f(), \"after\"\n";
  for (int i = 0; i < 400; ++i) source += "x = " + std::to_string(i) + "\n";
  const std::string prog = dir.write("prog.js", source + "function f() { replaced(); return 7 }\n");
  std::string other = "? \"other\"\n";
  for (int i = 0; i < 400; ++i) other += "y = " + std::to_string(i) + "\n";
  const std::string edited = dir.write("edited.js", other + "function f() { return 8 }\n");
  CNative replaced("replaced", [&] {
    // As another process would: the edited program's object file renamed
    // over this one's, then every block of this run out of memory.
    ASSERT_TRUE(CompileProgramFileTo(edited, ObjectFile("prog"), "prog", 0, nullptr, false));
    EvictAll(0);
  });
  EXPECT_EQ(Do(prog), "before          7 after\n");
}

// Two agents serving one folder run a program neither has compiled yet: both
// compile it at once and put equal object files in place. Neither run may
// fail for the other having been first, nor find the object file gone.
TEST_F(ProgramFiles, TwoProcessesCompilingOneProgramAtOnceBothRunIt) {
  constexpr int kRounds = 150;
  for (int round = 0; round < kRounds; ++round) dir.write("r" + std::to_string(round) + ".js", "? \"ran\"\n");
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  auto runAll = [&](int send, int receive, std::string *firstFault) {
    int faults = 0;
    for (int round = 0; round < kRounds; ++round) {
      char byte = 0;
      if (write(send, &byte, 1) != 1 || read(receive, &byte, 1) != 1) return -1;
      const std::string printed = Do(Path("r" + std::to_string(round) + ".js"));
      if (printed == "ran\n") continue;
      if (faults++ == 0 && firstFault) *firstFault = printed;
    }
    return faults;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(toChild[1]);
    close(toParent[0]);
    _exit(runAll(toParent[1], toChild[0], nullptr) == 0 ? 0 : 1);
  }
  close(toChild[0]);
  close(toParent[1]);
  std::string firstFault;
  const int faults = runAll(toChild[1], toParent[0], &firstFault);
  close(toChild[1]);
  close(toParent[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(faults, 0) << firstFault;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a run of the other process failed";
  for (int round = 0; round < kRounds; ++round) EXPECT_NE(ObjectFile("r" + std::to_string(round)), "") << round;
}

TEST_F(ProgramFiles, TheCurrentProgramIsTheInnermostFrameThatRunsOne) {
  const std::string source = dir.write("prog.js", "function inner() { where() }\nwhere()\ninner()\n");
  std::vector<std::string> seen;
  CNative where("where", [&] { seen.push_back(CurrentProgramName(false)); });
  ASSERT_EQ(Do(source), "");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find("prog.js"), std::string::npos) << seen[0];
  EXPECT_EQ(seen[1], seen[0]) << "a function of the program";
  EXPECT_EQ(CurrentProgramName(false), "") << "the command level";
}

// The code editor of the tests: records where it was opened, then "edits"
// the file as the test says and answers as the test says.
struct CEditor : ICodeEditorLink {
  CEditor() : previous(SetCodeEditorLink(this)) {}
  ~CEditor() override { SetCodeEditorLink(previous); }
  int OpenEditorWindow(const char *fileName, int, int kind, int32_t position) override {
    opened.push_back(std::string(fileName) + ":" + std::to_string(position) + ":" + std::to_string(kind));
    if (edit) edit();
    return answer;
  }
  ICodeEditorLink *previous;
  std::vector<std::string> opened;
  std::function<void()> edit;
  int answer = 1;
};

TEST_F(ProgramFiles, FixOpensTheProgramAtItsErrorAndTheNextRunTakesTheFixedCode) {
  const std::string source = dir.write("prog.js", "? \"before\"\n? missing\n");
  presenter.answer = kExitPanelFix;
  {
    // No code editor: the error is shown again and the run ends.
    EXPECT_EQ(Do(source), "before\n! Velmora: Variable undefined:  missing");
    EXPECT_EQ(presenter.boxText, "Velmora: Variable undefined:  missing");
  }
  CEditor editor;
  editor.edit = [&] { dir.write("prog.js", "? \"before\"\n? \"fixed\"\n"); };
  EXPECT_EQ(Do(source), "before\n! Velmora: Variable undefined:  missing");
  ASSERT_EQ(editor.opened.size(), 1u);
  EXPECT_NE(editor.opened[0].find("prog.js:2:4096"), std::string::npos) << editor.opened[0];
  presenter.answer = IDCANCEL;
  EXPECT_EQ(Do(source), "before\nfixed\n");
  // Cancelled in the editor, the failing statement is skipped.
  dir.write("prog.js", "? missing\n? \"after\"\n");
  presenter.answer = kExitPanelFix;
  editor.edit = nullptr;
  editor.answer = kEditorCancelled;
  EXPECT_EQ(Do(source), "after\n");
}

TEST_F(ProgramFiles, FixOfACompileErrorCompilesTheFixedSourceAndRunsIt) {
  const std::string source = dir.write("prog.js", "? \"a\"\nx = 1 + * 2\n");
  presenter.answer = kExitPanelFix;
  CEditor editor;
  editor.edit = [&] { dir.write("prog.js", "? \"a\"\nx = 1 + 2\n? x\n"); };
  EXPECT_EQ(Do(source), "a\n         3\n");
  ASSERT_EQ(editor.opened.size(), 1u);
  EXPECT_NE(editor.opened[0].find("prog.js:2:"), std::string::npos) << editor.opened[0];
}

TEST_F(ProgramFiles, OpeningASourceInAnEditor) {
  const std::string source = dir.write("prog.js", "? 1\n");
  GetRuntimeSettings().allowEditing = false;
  EXPECT_EQ(RaisedError([&] { OpenSourceInEditor(0, source.c_str(), 1); }), 197);
  GetRuntimeSettings().allowEditing = true;
  {
    CEditor editor;
    OpenSourceInEditor(0, source.c_str(), 7);
    OpenSourceInEditor(0x20, Path("notes.txt").c_str(), 1);
    ASSERT_EQ(editor.opened.size(), 2u);
    EXPECT_NE(editor.opened[0].find("prog.js:7:4096"), std::string::npos) << editor.opened[0];
    EXPECT_NE(AnsiUpper(editor.opened[1]).find("NOTES.TXT:1:8192"), std::string::npos) << editor.opened[1];
  }
  // An external editor runs on the file (an argument of its own, not through
  // a shell), and the loaded copy goes.
  ASSERT_EQ(Do(source), "         1\n");
  std::strcpy(GetRuntimeSettings().editorCommand, "touch");
  const std::string odd = dir.write("x;y.js", "? 2\n");
  SetAge(odd, 1000);
  OpenSourceInEditor(0, source.c_str(), 1);
  OpenSourceInEditor(0, odd.c_str(), 1);
  struct stat info {};
  ASSERT_EQ(stat(odd.c_str(), &info), 0);
  EXPECT_GT(info.st_mtime, std::time(nullptr) - 100) << "touched by the editor";
  EXPECT_TRUE(LoadedPrograms().empty());
}

TEST_F(ProgramFiles, ACommandTextCompilesWithItsErrorPending) {
  CCodeEmitter emitter;
  EXPECT_EQ(CompileCommandText("x = 1; ? x", emitter), 0);
  EXPECT_EQ(emitter.LastOpcode(), OP_RETURN_TO_HOST);
  EXPECT_EQ(CompileCommandText("x = (1 +", emitter), 56);
  EXPECT_EQ(GetErrorWord(), 56);
  // Nothing was reported: the error only waits for the caller.
  EXPECT_EQ(presenter.dialogs + presenter.boxes, 0);
}

TEST_F(ProgramFiles, MaxidOffCutsNamesToTenCharactersForTheCompile) {
  dir.write("short.js", "#pragma maxid(off)\nabcdefghij1 = 1\nabcdefghij2 = 2\n? abcdefghij1\n");
  EXPECT_EQ(Do(Path("short.js")), "         2\n");
  dir.write("long.js", "abcdefghij1 = 1\nabcdefghij2 = 2\n? abcdefghij1\n");
  EXPECT_EQ(Do(Path("long.js")), "         1\n");
}

TEST_F(ProgramFiles, AFileOfFunctionsRunsTheOneNamedLikeTheFileInAnyCase) {
  dir.write("hello.js", "function helper() { ? \"helper\" }\nfunction Hello() { ? \"hello ran\" }\n");
  EXPECT_EQ(Do(Path("hello.js")), "hello ran\n");
  EXPECT_NE(ObjectFile("hello"), "");
  EXPECT_EQ(Do(Path("hello.js")), "hello ran\n") << "from the object file";
  dir.write("other.js", "function helper() { ? \"helper\" }\n");
  EXPECT_EQ(Do(Path("other.js")), "") << "no function of its name: nothing runs";
}

}  // namespace

namespace {

using ProgramFiles = ProgramFilesTest;

// The coverage count at offset 18 of an object file's header.
int HeaderCoverageCount(const std::string &objectFile) {
  std::FILE *file = std::fopen(objectFile.c_str(), "rb");
  if (!file) return -1;
  unsigned char header[20] = {};
  const size_t read = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  return read == sizeof header ? static_cast<int16_t>(header[18] | header[19] << 8) : -1;
}

// The coverage table of the loaded program of that name, as "line:count"
// items.
std::string CoverageOf(const std::string &name) {
  std::string shown;
  for (LoadedProgram *program : LoadedPrograms()) {
    if (strcasecmp(NameText(program->Name()), name.c_str()) != 0) continue;
    for (const CoverageRecord &record : program->Coverage())
      shown += std::to_string(record.line) + ":" + std::to_string(record.count) + " ";
  }
  return shown;
}

TEST_F(ProgramFiles, CoverageOnCountsTheRunsOfEveryLineThatStartsAStatement) {
  dir.write("counted.js",
            "#pragma coverage(on)\n"
            "function twice(n) {\n"
            "  return n * 2\n"
            "}\n"
            "for (i = 0; i < 3; i++)\n"
            "  x = twice(i); y = x\n"
            "? y\n");
  EXPECT_EQ(Do(Path("counted.js")), "         4\n");
  const std::string object = ObjectFile("counted");
  // Four lines with statements and the closing record, which counts the
  // runs that reached the end of the main code at its last line.
  EXPECT_EQ(HeaderCoverageCount(object), 5);
  EXPECT_EQ(CoverageOf("counted"), "3:3 5:1 6:3 7:1 7:1 ");

  dir.write("plain.js", "x = 1\n? x\n");
  EXPECT_EQ(Do(Path("plain.js")), "         1\n");
  EXPECT_EQ(HeaderCoverageCount(ObjectFile("plain")), 0) << "the pragma held for its own compile only";
  EXPECT_EQ(CoverageOf("plain"), "");

  // The closing record is no code of the program's own: a file of
  // functions still runs the one named like the file.
  dir.write("named.js", "#pragma coverage(on)\nfunction named() { ? \"named ran\" }\n");
  EXPECT_EQ(Do(Path("named.js")), "named ran\n");
  EXPECT_EQ(HeaderCoverageCount(ObjectFile("named")), 2);
}

}  // namespace
