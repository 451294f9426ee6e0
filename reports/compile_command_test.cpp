// The COMPILE command: every error of a file is collected with its line and
// the file leaves no object file, the status counts files, lines,
// statements and functions, the log is written, references are followed to
// the program files named after them, and the arguments come off the value
// stack. They run the compiled programs with the virtual machine and its
// output devices.
#include "script/compiler/compile_command.h"

#include "script/compiler/compile_file_list.h"
#include "script/compiler/compile_status.h"
#include "platform/win32/kernel/ansi_text.h"
#include "script/vm/compile_command_arguments.h"
#include "script/vm/value_stack.h"
#include "tests/support/objects/program_files_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps what the status shows.
class CRecordingDisplay : public ICompileStatusDisplay {
 public:
  // The display puts itself in place for as long as it lives and hands the place back to the one
  // before it, so displays must end in the reverse order of their making.
  CRecordingDisplay() : m_previous(SetCompileStatusDisplay(this)) {}
  ~CRecordingDisplay() override { SetCompileStatusDisplay(m_previous); }
  // Counts are overwritten, not added up, so they tell of the latest compile only; the messages
  // and summaries below pile up over all compiles of a test.
  void Update(const CompileCounts &c, bool) override { counts = c; }
  void Message(const std::string &file, const std::string &lineText, const std::string &text) override {
    // Only the part after the last slash is kept, so expectations don't depend on the temporary
    // directory. Without a slash, npos + 1 wraps to 0 and the whole name stays.
    messages.push_back(file.substr(file.find_last_of('/') + 1) + ": " + text + " [" + lineText + "]");
  }
  void FileSummary(const std::string &file, const std::string &summary) override {
    summaries.push_back(file.substr(file.find_last_of('/') + 1) + ": " + summary);
  }
  // The closing counts replace those of the last Update, so a test reads the final totals.
  void Close(const CompileCounts &c, bool summary) override {
    counts = c;
    closedWithSummary = summary;
  }

  CompileCounts counts;
  std::vector<std::string> messages;
  std::vector<std::string> summaries;
  bool closedWithSummary = false;

 private:
  // Not owned; only kept to be put back.
  ICompileStatusDisplay *m_previous;
};

// Runs compiles with a recording display in place. The fixture is built anew for each test, so the
// record starts empty.
class CompileCommandTest : public ProgramFilesTest {
 protected:
  // COMPILE of the files; the number of the error that ended it, 0 when it
  // ran to its end.
  int Compile(const CompileRequest &request) {
    RuntimeModeScope mode;
    // With this flag an error that ends the command arrives here as an exception, which the catch
    // below turns into its number.
    mode.flags()[0] |= kModeEndRunOnError;
    // Cleared first, so that the number returned can't be one left by an earlier run.
    SetErrorWord(0);
    try {
      CompileFiles(request);
    } catch (const CEndIntExecException &e) {
      // Only the end caused by an error becomes a result; another reason for ending goes on up and
      // fails the test.
      if (e.m_code == kEndExecNestedError) return GetErrorWord();
      throw;
    }
    return 0;
  }

  CRecordingDisplay display;
};

// The file with errors comes first, so the test also shows that its errors don't keep the next
// file from being compiled.
TEST_F(CompileCommandTest, EveryErrorOfAFileIsCollectedWithItsLineAndTheFileLeavesNoObjectFile) {
  dir.write("bad.js",
            "? \"one\"\n"
            "x = 1 + * 2\n"
            "y = 2\n"
            "function f() { return ) }\n"
            "? \"last\"\n");
  dir.write("good.js", "function g() { return 1 }\n? g()\n");
  CompileRequest request;
  request.files = {Path("bad.js"), Path("good.js")};
  ASSERT_EQ(Compile(request), 0);
  EXPECT_EQ(display.messages,
            (std::vector<std::string>{"bad.js: Error in line 2: Expression expected [x = 1 + * 2]",
                                      "bad.js: Error in line 4: Expression expected [function f() { return ) }]"}));
  EXPECT_EQ(display.summaries,
            (std::vector<std::string>{"bad.js: Errors: 2  Warnings: 0", "good.js: Errors: 0  Warnings: 0"}));
  // An empty name means that no object file is there.
  EXPECT_EQ(ObjectFile("bad"), "");
  EXPECT_NE(ObjectFile("good"), "");
  // A file counts either as compiled or as one with errors, not as both.
  EXPECT_EQ(display.counts.filesCompiled, 1);
  EXPECT_EQ(display.counts.filesWithErrors, 1);
  // Only the good file's lines, statements and functions (its function and
  // the program itself) stay in the totals.
  EXPECT_EQ(display.counts.totalLines, 2);
  // The first file's five lines and its statements were counted while it was read, yet nothing of
  // them is left here.
  EXPECT_EQ(display.counts.totalStatements, 2);
  EXPECT_EQ(display.counts.totalFunctions, 2);
  EXPECT_TRUE(display.closedWithSummary);
  EXPECT_FALSE(IsCompileStatusOpen());
}

TEST_F(CompileCommandTest, PreprocessorErrorsAreCollectedWithTheCompilersOwn) {
  dir.write("mixed.js",
            "#include \"nothere.h\"\n"
            "? 1\n"
            "#define TWICE 1\n"
            "#define TWICE 2\n"
            "x = ) \n");
  CompileRequest request;
  request.files = {Path("mixed.js")};
  ASSERT_EQ(Compile(request), 0);
  // An assertion that stops the test, since the lines below index the list.
  ASSERT_EQ(display.messages.size(), 3u);
  // The first 27 characters reach through the colon and space after the line number, so the
  // wording of the error is left open.
  EXPECT_EQ(display.messages[0].substr(0, 27), "mixed.js: Error in line 1: ");
  EXPECT_EQ(display.messages[1].substr(0, 27), "mixed.js: Error in line 4: ");
  EXPECT_EQ(display.messages[2].substr(0, 27), "mixed.js: Error in line 5: ");
  EXPECT_EQ(ObjectFile("mixed"), "");
}

// Unlike the shortened names in the display, the log has the full path. The source line stands
// above its error, lines end in CR LF, and an empty line follows each error and the summary.
TEST_F(CompileCommandTest, TheLogHoldsEachFileWithItsErrorsAndSummary) {
  dir.write("bad.js", "x = 1\ny = (2 +\n");
  CompileRequest request;
  request.files = {Path("bad.js")};
  request.logFileName = Path("compile.txt");
  ASSERT_EQ(Compile(request), 0);
  EXPECT_EQ(TempDir::read(Path("compile.txt")),
            Path("bad.js") + "\r\n"
                             "y = (2 +\r\n"
                             "Error in line 2: Expression expected\r\n\r\n"
                             "Errors: 1  Warnings: 0\r\n\r\n");
}

TEST_F(CompileCommandTest, ArgumentsThatNameNoFileOrAnObjectFile) {
  CompileRequest single;
  single.files = {Path("*.xyz")};
  // A lone argument that matches nothing ends the command with error 7, while the run with several
  // below returns 0.
  EXPECT_EQ(Compile(single), 7);
  // Among several arguments one that names nothing is shown and passed by.
  dir.write("good.js", "? 1\n");
  CompileRequest several;
  several.files = {Path("missing"), Path("good")};
  EXPECT_EQ(Compile(several), 0);
  // The name was given without an extension; the message shows that .js was added before the
  // search.
  EXPECT_EQ(presenter.boxText, "Velmora: File not found:  " + Path("missing.js"));
  EXPECT_NE(ObjectFile("good"), "");
  // An object file given as a source is not compiled; it counts as a file
  // with errors.
  CompileRequest object;
  object.files = {ObjectFile("good")};
  // The inode shows whether the object file was replaced, even by one with the same contents.
  const ino_t before = Inode(ObjectFile("good"));
  EXPECT_EQ(Compile(object), 0);
  EXPECT_EQ(Inode(ObjectFile("good")), before);
  // The count is of this compile alone; good.js compiled by the run before isn't in it.
  EXPECT_EQ(display.counts.filesCompiled, 0);
  EXPECT_EQ(display.counts.filesWithErrors, 1);
}

TEST_F(CompileCommandTest, AWildcardCompilesEveryMatchOnce) {
  dir.write("a.js", "? 1\n");
  dir.write("b.js", "? 2\n");
  dir.write("notes.txt", "not a program\n");
  CompileRequest request;
  // a.js is named twice, by the wildcard and by itself, yet the count below is 2: a.js and b.js
  // once each.
  request.files = {Path("*.js"), Path("a.js")};
  ASSERT_EQ(Compile(request), 0);
  EXPECT_NE(ObjectFile("a"), "");
  EXPECT_NE(ObjectFile("b"), "");
  EXPECT_EQ(display.counts.filesCompiled, 2);
}

// main.js calls two functions. local is declared in the file itself, so no program file is sought
// for it; helper is not, so helper.js is found and compiled as well.
TEST_F(CompileCommandTest, FollowingReferencesCompilesTheProgramFilesOfCalledFunctions) {
  dir.write("main.js", "function local() { return 1 }\n? helper(local())\n");
  dir.write("helper.js", "function helper(x) { return x }\n");
  CompileRequest request;
  request.files = {Path("main.js")};
  request.followReferences = true;
  ASSERT_EQ(Compile(request), 0);
  EXPECT_NE(ObjectFile("helper"), "");
  EXPECT_EQ(ObjectFile("local"), "");
  EXPECT_EQ(display.counts.filesCompiled, 2);
  // Without following, only the argument.
  std::remove(ObjectFile("helper").c_str());
  // The first run's object file has been removed, so one found after this run could only come from
  // it.
  request.followReferences = false;
  ASSERT_EQ(Compile(request), 0);
  EXPECT_EQ(ObjectFile("helper"), "");
}

// Drives the list directly, without compiling: a name needs a file only if it was called and not
// declared.
TEST_F(CompileCommandTest, TheFileListTellsDeclaredFunctionsFromMissingFiles) {
  dir.write("main.js", "? 1\n");
  CCompFileInfo list(true);
  ASSERT_EQ(list.AddCompileArgument(Path("main.js")), Path("main.js"));
  // Marked as done, so that NextCompileFile doesn't hand out main.js itself.
  list.MarkCompileFile(Path("main.js"), kCompFileCompiled);
  list.AddReference("declared", kCompFileDeclared);
  list.AddReference("called", kCompFileCalled);
  // Names are matched without regard to case: this adds a flag to the entry of "called" and makes
  // no new one, which is why the list has three entries and not four.
  list.AddReference("Called", kCompFileDeclared);
  EXPECT_EQ(list.NextCompileFile(), "");
  ASSERT_EQ(list.Items().size(), 3u);
  EXPECT_EQ(list.Items()[1].flags, kCompFileDeclared) << "never reported as a missing file";
  EXPECT_EQ(list.Items()[2].flags, kCompFileCalled | kCompFileDeclared);
  dir.write("later.js", "? 2\n");
  list.AddReference("later", kCompFileCalled);
  // Called, not declared, and its file exists: the full path comes back in upper case.
  EXPECT_EQ(list.NextCompileFile(), AnsiUpper(Path("later.js")));
  list.AddReference("gone", kCompFileCalled);
  // A called name without a file is passed over and flagged, not returned.
  EXPECT_EQ(list.NextCompileFile(), "");
  EXPECT_EQ(list.Items().back().flags, kCompFileCalled | kCompFileNotFound);
}

TEST_F(CompileCommandTest, DefinitionsAreMacrosOfTheCompile) {
  dir.write("greet.js", "? GREETING\n");
  CompileRequest request;
  request.files = {Path("greet.js")};
  // Name and value are parted by a space, as after #define. The inner quotes belong to the value,
  // so GREETING becomes a string literal.
  request.definitions = {"GREETING \"defined\""};
  ASSERT_EQ(Compile(request), 0);
  EXPECT_EQ(Do(Path("greet.js")), "defined\n");
}

TEST_F(CompileCommandTest, TheCommandTakesItsArgumentsFromTheValueStack) {
  dir.write("one.js", "? VALUE\n");
  // Taken before the five pushes below; the same count afterwards shows that the command removed
  // all of its arguments.
  const int before = FrameValueCount();
  // The slot is pushed first and then filled in place with the text.
  auto pushText = [](const char *text) {
    CVar *cell = PushValueSlot();
    CVar::SetString(*cell, text, static_cast<int32_t>(std::strlen(text)));
  };
  pushText(Path("one").c_str());
  PushRawInt(1);
  pushText("VALUE");
  pushText("42");
  PushRawInt(1);
  RuntimeModeScope mode;
  // Set here because this test calls the command without the Compile helper.
  mode.flags()[0] |= kModeEndRunOnError;
  CompileCommand(0);
  EXPECT_EQ(FrameValueCount(), before);
  // The value was pushed as text but is compiled as source, so 42 prints as a number,
  // right-aligned in ten columns.
  EXPECT_EQ(Do(Path("one.js")), "        42\n");
}

TEST_F(CompileCommandTest, AFileWhoseObjectFileTheUserKeepsIsSkipped) {
  GetRuntimeSettings().talk = true;
  GetRuntimeSettings().safety = true;
  dir.write("prog.js", "? 1\n");
  CompileRequest request;
  request.files = {Path("prog.js")};
  ASSERT_EQ(Compile(request), 0);
  const ino_t before = Inode(ObjectFile("prog"));
  presenter.boxAnswer = IDNO;
  // Set back to zero so that only the question of the second compile is counted.
  presenter.boxes = 0;
  ASSERT_EQ(Compile(request), 0);
  EXPECT_EQ(presenter.boxes, 1);
  EXPECT_EQ(Inode(ObjectFile("prog")), before);
  // A file the user declines to overwrite doesn't count as compiled.
  EXPECT_EQ(display.counts.filesCompiled, 0);
  presenter.boxAnswer = IDYES;
  ASSERT_EQ(Compile(request), 0);
  // After Yes the object file is a new one, which also shows that the inode check above can tell a
  // rewrite.
  EXPECT_NE(Inode(ObjectFile("prog")), before);
}

TEST_F(CompileCommandTest, AskingToCancelACompile) {
  presenter.boxAnswer = IDYES;
  EXPECT_TRUE(AskCancelCompile());
  presenter.boxAnswer = IDNO;
  EXPECT_FALSE(AskCancelCompile());
  // The answer is still No here, so the true below comes from the open status and not from the
  // box.
  OpenCompileStatus(nullptr);
  EXPECT_TRUE(AskCancelCompile()) << "the status has a Cancel of its own";
  // The status is shared by the whole program, so it is closed again before the next test.
  CloseCompileStatus(false);
}

}  // namespace
