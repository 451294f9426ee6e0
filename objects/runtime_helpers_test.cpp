// The run-time helpers beside the global functions: the two random
// generators, copying (one file under two names is never copied onto
// itself) and moving files, unique file names from templates, and the
// environment texts.
#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "script/vm/copy_file.h"
#include "script/vm/file_name_from_stack.h"
#include "script/vm/random.h"
#include "script/vm/runtime_texts.h"
#include "script/vm/unique_file_name.h"
#include "script/vm/value_stack.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <string>

namespace {

TEST(RandomGenerators, SeededSequencesRepeatAndStayApart) {
  EXPECT_EQ(RandomNext(1), 15625.0L / 2796203);
  EXPECT_EQ(RandomNext(0), 1953125.0L / 2796203);
  const long double second = RandomNextSecond(1);
  EXPECT_EQ(second, 15625.0L / 2796203);
  EXPECT_EQ(RandomNext(1), 15625.0L / 2796203) << "the same seed, the same sequence";
  EXPECT_EQ(RandomNextSecond(0), 1953125.0L / 2796203) << "the second generator kept its own state";
  // A negative seed takes the time of day in hundredths of a second.
  ScopedManualClock clock;
  SYSTEMTIME at = {2024, 6, 6, 15, 0, 0, 1, 0};  // 00:00:01 UTC
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&at, &ft));
  clock.SetNow(FileTimeToQuad(ft));
  ScopedEnv zone("TZ", "UTC0");
  EXPECT_EQ(RandomNext(-1), 12500.0L / 2796203);  // 100 hundredths, stepped once
  // A seed whose product with 125 leaves 32 bits still gives a number in [0, 1).
  for (int i = 0; i < 3; ++i) {
    const long double x = RandomNext(i == 0 ? 2000000000 : 0);
    EXPECT_GE(x, 0);
    EXPECT_LT(x, 1);
  }
}

TEST(NameBeforeDollar, ThePartBeforeTheFirstDollarUpTo32Characters) {
  struct Case {
    const char *name;
    const char *part;
  } cases[] = {
      {"TOTAL$1", "TOTAL"}, {"A$B$C", "A"}, {"PLAIN", "PLAIN"}, {"$X", ""}, {"", ""},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
  };
  for (const Case &c : cases) {
    char buffer[33];
    EXPECT_EQ(CopyNameBeforeDollar(c.name, buffer), static_cast<int>(std::strlen(c.part))) << c.name;
    EXPECT_STREQ(buffer, c.part);
  }
}

// Files of a temporary folder under their Windows names, in the run time
// that reports errors.
class FileHelpers : public ScriptRuntimeTest, public DriveMapFixture {
 protected:
  std::string Name(const std::string &file) { return WindowsName(tmp / file); }

  TempDir tmp;
};

TEST_F(FileHelpers, CopyKeepsContentAndTimes) {
  const std::string content(3000, 'x');
  tmp.write("src.bin", content + "end");
  struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "src.bin").c_str(), times, 0), 0);
  EXPECT_EQ(RaisedError([&] { CopyFile(Name("src.bin").c_str(), Name("dst.bin").c_str(), false); }), 0);
  struct stat copied;  // before the target is read, which would change its access time
  ASSERT_EQ(stat((tmp / "dst.bin").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(copied.st_atim.tv_sec, 1000000000);
  EXPECT_EQ(TempDir::read(tmp / "dst.bin"), content + "end");
  EXPECT_EQ(TakeOutput(), "") << "no count without the progress flag";
}

// (The File class's tests cover one name, another case and a hard link.)
TEST_F(FileHelpers, ADetourOrASymbolicLinkToTheSourceIsTheSourceToo) {
  tmp.write("sub/data.txt", "precious");
  ASSERT_EQ(symlink((tmp / "sub/data.txt").c_str(), (tmp / "soft.txt").c_str()), 0);
  const std::string source = Name("sub/data.txt");
  for (const std::string &target : {Name("sub") + "\\..\\sub\\data.txt", Name("soft.txt")}) {
    EXPECT_EQ(RaisedError([&] { CopyFile(source.c_str(), target.c_str(), false); }), 9) << target;
    EXPECT_EQ(TempDir::read(tmp / "sub/data.txt"), "precious") << target;
  }
}

TEST_F(FileHelpers, CopyIfExistsAndMoveOrCopy) {
  EXPECT_EQ(CopyFileIfExists(Name("missing.txt").c_str(), Name("dst.txt").c_str()), 0);
  EXPECT_EQ(access((tmp / "dst.txt").c_str(), F_OK), -1);
  tmp.write("src.txt", "s");
  EXPECT_EQ(CopyFileIfExists(Name("src.txt").c_str(), Name("dst.txt").c_str()), 1);
  EXPECT_EQ(TempDir::read(tmp / "dst.txt"), "s");

  // Nothing moves onto an existing file or from a missing one.
  EXPECT_EQ(MoveOrCopyFile(Name("src.txt").c_str(), Name("dst.txt").c_str()), 0);
  EXPECT_EQ(MoveOrCopyFile(Name("missing.txt").c_str(), Name("new.txt").c_str()), 0);
  EXPECT_EQ(TempDir::read(tmp / "src.txt"), "s");
  // On one drive the file is renamed; across drives it is copied and the
  // source deleted.
  EXPECT_EQ(MoveOrCopyFile(Name("src.txt").c_str(), Name("moved.txt").c_str()), 1);
  EXPECT_EQ(access((tmp / "src.txt").c_str(), F_OK), -1);
  EXPECT_EQ(TempDir::read(tmp / "moved.txt"), "s");
  TempDir other;
  SetDriveRoot('E', other.path());
  EXPECT_EQ(MoveOrCopyFile(Name("moved.txt").c_str(), "E:\\far.txt"), 1);
  EXPECT_EQ(access((tmp / "moved.txt").c_str(), F_OK), -1);
  EXPECT_EQ(TempDir::read(other / "far.txt"), "s");
}

TEST_F(FileHelpers, AFileNameArgumentFromTheStack) {
  constexpr int kTextFile = 38;
  CVar *const bottom = Registers().sp;
  CVar *name = PushValueSlot();
  CVar::Init(*name);
  CVar::SetCString(*name, Name("data.txt").c_str());
  const char *text = nullptr;
  ASSERT_TRUE(ResolveFileNameFromStack(kTextFile, &text, 0, 20588, false));
  EXPECT_STRCASEEQ(text, Name("data.txt").c_str());
  EXPECT_EQ(Registers().sp, bottom) << "the name left the stack";
  // A value that is no text cannot name a file; it stays for the unwinding.
  CVar *number = PushValueSlot();
  CVar::Init(*number);
  CVar::SetInt(*number, 5);
  EXPECT_EQ(RaisedError([&] { ResolveFileNameFromStack(kTextFile, &text, 0, 20588, false); }), 163);
  EXPECT_EQ(Registers().sp, bottom + 1);
  DropTop();
}

TEST_F(FileHelpers, UniqueNamesFromTemplates) {
  tmp.write("dir/keep.txt", "");
  const std::string dir = Name("dir");
  const std::regex fiveDigits(".*\\\\VLM[0-9]{5}\\.TMP", std::regex::icase);

  RandomNextSecond(1);
  const std::string first = MakeUniqueFileName((dir + "\\VLM?????.TMP").c_str());
  EXPECT_TRUE(std::regex_match(first, fiveDigits)) << first;
  // The name the same draw gives is taken now: the next draw is used.
  ASSERT_TRUE(CloseHandle(CreateFileA(first.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)));
  RandomNextSecond(1);
  const std::string second = MakeUniqueFileName((dir + "\\VLM?????.TMP").c_str());
  EXPECT_TRUE(std::regex_match(second, fiveDigits)) << second;
  EXPECT_NE(second, first);
  EXPECT_EQ(GetFileAttributesA(second.c_str()), INVALID_FILE_ATTRIBUTES);

  // Without question marks the name is tried once.
  EXPECT_EQ(MakeUniqueFileName((dir + "\\keep.txt").c_str()), "");
  EXPECT_EQ(MakeUniqueFileName((dir + "\\free.txt").c_str()), dir + "\\free.txt");
  // Without a file-name part, eight digits follow the directory.
  EXPECT_TRUE(std::regex_match(MakeUniqueFileName((dir + "\\").c_str()), std::regex(".*\\\\[0-9]{8}")));
  // Without a directory only the name comes back.
  EXPECT_TRUE(std::regex_match(MakeUniqueFileName("T??.X"), std::regex("T[0-9]{2}\\.X")));
  // When every candidate is taken there is none.
  for (int i = 0; i < 10; ++i) tmp.write("dir/N" + std::to_string(i), "");
  EXPECT_EQ(MakeUniqueFileName((dir + "\\N?").c_str()), "");
}

class RuntimeTexts : public ScriptRuntimeTest {};

TEST_F(RuntimeTexts, EnvironmentTexts) {
  {
    ScopedEnv family("VELMORA_WINDOWS_FAMILY", nullptr);
    EXPECT_EQ(OperatingSystemText(), "Windows NT version 4.00");
  }
  {
    ScopedEnv family("VELMORA_WINDOWS_FAMILY", "95");
    EXPECT_EQ(OperatingSystemText(), "Windows version 4.00");
  }
  EXPECT_EQ(VersionText(0), "Velmora version 1.0");
  EXPECT_EQ(VersionText(1), "Velmora version 1.0, build 216 of 12/03/96");
  // Figures of a live machine: both read, in kilobytes (below 2^40).
  for (int request : {0, 1}) {
    EXPECT_GT(AvailableMemoryKilobytes(request), 0) << request;
    EXPECT_LT(AvailableMemoryKilobytes(request), int64_t{1} << 40) << request;
  }
}

}  // namespace
