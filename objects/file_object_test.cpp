// The File class and the low-level file layer: creating, opening, reading
// and writing lines and bytes, seeking, the errors raised and those kept for
// `error`, queries by name, rename, copy, delete and exists, a copy onto the
// source spelt another way, and the files closed at the end of the run.
#include "objects/file_object.h"

#include "foundation/dates.h"
#include "foundation/runtime_settings.h"
#include "foundation/interface_ids.h"
#include "objects/ll_io.h"
#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/path_functions.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "script/vm/copy_file.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

namespace {
// Scripts run in a fixture folder that is the current directory, with talk
// off (a copy shows no byte counts) unless a test turns it on.
class FileScripts : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, previous_), 0u);
    folder = WindowsName(tmp.path());
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    settings_ = GetRuntimeSettings();
    GetRuntimeSettings().talk = false;
    ASSERT_EQ(Run("f = new File(); g = new File()"), "");
  }
  void TearDown() override {
    Run("f = false; g = false");
    LLCloseAll();
    GetRuntimeSettings() = settings_;
    SetCurrentDirectoryA(previous_);
    ScriptRuntimeTest::TearDown();
  }

  // The Linux path of a file the fixture's folder holds under a name made
  // upper case by File.create.
  std::string Disk(const std::string &name) { return tmp / name; }

  TempDir tmp;
  std::string folder;

 private:
  char previous_[MAX_PATH] = {};
  RuntimeSettings settings_;
};

TEST_F(FileScripts, CreateWriteReadAndSeek) {
  RunCases({
      {"? f.create(\"notes.txt\"), f.handle > 0, f.position", "true true          0\n"},
      {"? f.writeln(\"first\"), f.writeln(\"second\"), f.write(\"tail\", 2), f.write(\"x\", 0), f.position",
       "         7          8          2          0         17\n"},
      {"? f.close(), f.handle, f.path == \"\"", "true         -1 true\n"},
      // Two CR LF lines: the first line, and the position at the second.
      {"? f.open(\"notes.txt\"), f.readln(), f.position", "true first          7\n"},
      {"? f.gets(), f.read(100), f.eof(), f.read(0) == \"\"", "second ta true true\n"},
      {"? f.seek(0), f.seek(3), f.seek(-2, 1), f.seek(-2, 2), f.read(2)", "         0          3          1         15 ta\n"},
      {"? f.seek(-1), f.error(), f.position", "         0          9          0\n"},
      {"? f.readln(3), f.readln(100, \"t\"), f.readln() == \"\"", "fir s true\n"},
      {"f.readln(5, \"abc\")", Error(192)},
      {"f.seek(1, 3)", Error(192)},
      {"f.seek(3000000000)", Error(192)},
      {"? f.readln(), f.eof()", "second false\n"},
      {"? f.read(10), f.eof()", "ta true\n"},
  });
  EXPECT_EQ(TempDir::read(Disk("NOTES.TXT")), "first\r\nsecond\r\nta");
}

TEST_F(FileScripts, ModesDecideAccessAndAppending) {
  tmp.write("data.bin", std::string("a\0b", 3));
  // The bytes read, a NUL among them.
  ASSERT_EQ(Run("f.open(\"data.bin\"); r = f.read(3)"), "");
  const CVar *read = GetNameEntry(LookupName("r")).variable;
  ASSERT_TRUE(read && read->tag == TAG_STRING);
  EXPECT_EQ(std::string(CVar::TextRecordOf(*read)->text, CVar::TextRecordOf(*read)->length), std::string("a\0b", 3));
  RunCases({
      // Read-only access: a write fails and its cause is kept.
      {"? f.write(\"x\"), f.error()", "         0          5\n"},
      {"? f.open(\"data.bin\", \"a\"), f.seek(0), f.write(\"!\"), f.position", "true          0          1          4\n"},
      {"? f.open(\"data.bin\", \"RW\"), f.writeln(\"AB\", 1, \"|\"), f.seek(0), f.readln(9, \"|\")", "true          2          0 A\n"},
      {"f.open(\"data.bin\", \"Q\")", Error(339, "Q")},
      {"f.create(\"new.txt\", \"rwa\")", Error(339, "rwa")},
  });
  EXPECT_EQ(TempDir::read(Disk("data.bin")), std::string("A|b!", 4));
}

TEST_F(FileScripts, RaisedErrorsAndKeptErrors) {
  tmp.write("held.txt", "x");
  RunCases({
      {"f.open(\"missing.txt\")", Error(7, (folder + "\\missing.txt").c_str())},
      {"? f.read(1)", Error(243)},
      {"? f.error()", "         6\n"},
      {"f.create(5)", Error(188, "numeric")},
      {"f.create(\"a.txt\"); f.read(\"x\")", Error(188, "string")},
      {"f.create(\"LPT1\")", Error(185, "LPT1")},
      {"f.create(\"nodir\\\\x.txt\")", Error(138, "nodir\\x.txt")},
      // A name that another File object holds open.
      {"f.create(\"held.txt\"); g.create(\"held.txt\")", Error(9, (AnsiUpper(folder) + "\\HELD.TXT").c_str())},
      {"? g.error(), g.handle", "         5         -1\n"},
      {"? f.read()", Error(58, "1")},
      {"? f.close(1)", Error(59, "0")},
      {"h = new File(1)", Error(59, "0")},
  });
}

TEST_F(FileScripts, QueriesByName) {
  ScopedEnv zone("TZ", "JST-9");  // nine hours ahead of UTC
  tmp.write("dated.txt", "12345");
  SYSTEMTIME written = {2001, 2, 0, 3, 20, 5, 6, 0};
  FILETIME time;
  ASSERT_TRUE(SystemTimeToFileTime(&written, &time));
  HANDLE handle = CreateFileA("dated.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(handle, nullptr, nullptr, &time));
  CloseHandle(handle);
  tmp.write("a long name.text", "");

  RunCases({
      {"? f.size(\"dated.txt\"), f.time(\"dated.txt\")", "         5 05:05:06\n"},
      {"? f.shortName(\"a long name.text\")", "C:ALONGN~1.TEX\n"},
      {"? f.time(\"*.txt\")", Error(7, "*.txt")},
      {"? f.size(\"none.txt\")", Error(7, "none.txt")},
  });
  EXPECT_EQ(Run("? f.date(\"dated.txt\") == f.date(\"DATED.TXT\")"), "true\n");
  GetRuntimeSettings().fullPath = true;
  EXPECT_EQ(Value("f.shortName(\"a long name.text\")"), folder + "\\ALONGN~1.TEX");

  // The date of the last change, in local time: past midnight in Tokyo.
  ASSERT_EQ(Run("d = f.date(\"dated.txt\"); c = f.createDate(\"dated.txt\"); t = f.createTime(\"dated.txt\")"), "");
  const CVar *date = GetNameEntry(LookupName("d")).variable;
  ASSERT_EQ(date->tag, TAG_DATE);
  EXPECT_EQ(CVar::DatePairOf(*date)->day, DayNumberFromParts(2001, 2, 4, false));
  // A creation date, or the blank date where the file system keeps none.
  const CVar *created = GetNameEntry(LookupName("c")).variable;
  ASSERT_EQ(created->tag, TAG_DATE);
  const std::string createTime = CVar::GetText(*GetNameEntry(LookupName("t")).variable);
  EXPECT_EQ(CVar::DatePairOf(*created)->day == kBlankDay, createTime.empty());
}

TEST_F(FileScripts, RenameCopyDeleteAndExists) {
  tmp.write("one.txt", "payload");
  const int refreshes = host.navigatorRefreshes;
  RunCases({
      {"? f.exists(\"one.txt\"), f.exists(\"ONE.TXT  \"), f.exists(\"\"), f.exists(\"*.txt\"), f.exists(\"two.txt\")",
       "true true false false false\n"},
      {"? f.copy(\"one.txt\", \"two.txt\"), f.size(\"two.txt\")", "true          7\n"},
      {"? f.rename(\"two.txt\", \"three.txt\"), f.exists(\"two.txt\"), f.exists(\"three.txt\")", "true false true\n"},
      {"f.rename(\"three.txt\", \"one.txt\")", Error(8, (folder + "\\one.txt").c_str())},
      {"f.rename(\"none.txt\", \"four.txt\")", Error(7, "none.txt")},
      {"? f.delete(\"three.txt\"), f.exists(\"three.txt\"), f.delete(\"three.txt\")", "true false false\n"},
  });
  EXPECT_EQ(host.navigatorRefreshes - refreshes, 3) << "after the copy, the rename and the delete";
  const std::string deleted = folder + "\\three.txt";  // named as the folder held it
  EXPECT_EQ(databaseLayer.removedFromCatalog, std::vector<std::string>{deleted})
      << "a deleted file leaves the catalog by its full name; a failed delete touches nothing";
  EXPECT_EQ(TempDir::read(Disk("one.txt")), "payload");
}

TEST_F(FileScripts, ACopyShowsItsByteCountWhileTalkIsOn) {
  tmp.write("one.txt", std::string(1500, 'x'));
  GetRuntimeSettings().talk = true;
  EXPECT_EQ(Run("f.copy(\"one.txt\", \"two.txt\")"), "1024 bytes copied\n1500 bytes copied\n1500 bytes copied\n");
}

TEST_F(FileScripts, ACopyOntoItsOwnSourceSpeltAnotherWayIsRefused) {
  // The names differ only in case; the platform finds the one file under
  // both, so creating the target would truncate the source before reading.
  tmp.write("source.txt", "precious");
  GetRuntimeSettings().safety = false;  // no question before overwriting
  EXPECT_EQ(Run("f.copy(\"source.txt\", \"SOURCE.TXT\")"), Error(9, (folder + "\\SOURCE.TXT").c_str()));
  EXPECT_EQ(TempDir::read(Disk("source.txt")), "precious");

  // A second name of the file (a hard link) is the same file too.
  ASSERT_EQ(link(Disk("source.txt").c_str(), Disk("alias.txt").c_str()), 0);
  EXPECT_EQ(RaisedError([] { CopyFile("source.txt", "alias.txt", false); }), 9);
  EXPECT_EQ(TempDir::read(Disk("source.txt")), "precious");
  // The same name twice.
  EXPECT_EQ(RaisedError([] { CopyFile("source.txt", "source.txt", false); }), 9);
  // A copy that cannot create its target leaves nothing behind.
  EXPECT_EQ(RaisedError([] { CopyFile("source.txt", "nodir\\copy.txt", false); }), 1);
  EXPECT_EQ(RaisedError([] { CopyFile("missing.txt", "copy.txt", false); }), 7);
}

TEST_F(FileScripts, FilesLeftOpenAreClosedAtTheEnd) {
  ASSERT_EQ(Run("f.create(\"left.txt\"); f.write(\"kept\")"), "");
  const int32_t handle = static_cast<int32_t>(std::stoi(Value("f.handle")));
  EXPECT_TRUE(LLIsOpen(handle));
  LLCloseAll();
  EXPECT_FALSE(LLIsOpen(handle));
  EXPECT_EQ(TempDir::read(Disk("LEFT.TXT")), "kept");
  // The file is free again: another File object may take it exclusively.
  EXPECT_EQ(Run("? g.open(\"left.txt\", \"rw\")"), "true\n");
  // The object whose file was closed under it reports the handle as gone,
  // and lets go of it without a word.
  EXPECT_EQ(Run("f.write(\"x\")"), Error(243));
  EXPECT_EQ(Run("f.close(); f = false"), "");
  // An object that goes closes its file.
  ASSERT_EQ(Run("h = new File(); h.create(\"gone.txt\")"), "");
  const int32_t gone = static_cast<int32_t>(std::stoi(Value("h.handle")));
  EXPECT_TRUE(LLIsOpen(gone));
  EXPECT_EQ(Run("h = false"), "");
  EXPECT_FALSE(LLIsOpen(gone));
}

// ---- The low-level layer by itself ----

TEST_F(FileScripts, LowLevelReadLineFindsEndsOfLineAcrossBlocks) {
  std::string text(4095, 'a');
  text += "\r\nrest";
  tmp.write("long.txt", text);
  const std::string name = folder + "\\long.txt";
  const int32_t handle = LLOpen(name.c_str(), "", nullptr);
  ASSERT_GT(handle, 0);
  std::string line;
  // The pair straddles the end of the first 4096 bytes read.
  EXPECT_EQ(LLReadLine(handle, "\r\n", 2, line, LLRemaining(handle)), 4095);
  EXPECT_EQ(line.size(), 4095u);
  EXPECT_EQ(LLRemaining(handle), 4);
  // An end-of-line beyond n is not looked for.
  EXPECT_EQ(LLReadLine(handle, "t", 1, line, 3), 3);
  EXPECT_EQ(line, "res");
  EXPECT_TRUE(LLClose(handle));
  EXPECT_EQ(RaisedError([&] { LLClose(handle); }), 243);
  EXPECT_EQ(LLLastError(), 6);
}

}  // namespace
