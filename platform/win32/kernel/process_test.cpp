/*
 * Checks the splitting of command lines as pure text, then starts real children such as sh and
 * sleep and observes them through their handles. Most of the process tests let a child leave its
 * evidence in a temporary directory or in its exit code, which RunToEnd collects before the files
 * are read. The rest cover refusals, where the last error is compared, and the search for files
 * along a given path.
 */
#include "platform/win32/kernel/process.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/kernel/command_line.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/kernel/wait.h"

namespace {

// Backslashes are special only before a quote. Three and a quote give one backslash and a literal
// quote, so a\\\"b becomes a\"b; four and a quote give two backslashes and open a quoted part. Two
// quotes inside a quoted part give one quote and leave the part open, so a"b"" c d is a single
// argument.
TEST(CommandLine, SplitsByTheRunTimeRules) {
  using V = std::vector<std::string>;
  struct Case {
    std::string line;
    V args;
  } cases[] = {
    {"prog a b", V{"prog", "a", "b"}},
    {"  prog   a\t b  ", V{"prog", "a", "b"}},
    {"\"C:\\Program Files\\x.exe\" arg", V{"C:\\Program Files\\x.exe", "arg"}},
    {"C:\\dir\\x.exe \"a b\" c", V{"C:\\dir\\x.exe", "a b", "c"}},
    {"p \"ab\\\"c\" \"\\\\\" d", V{"p", "ab\"c", "\\", "d"}},
    {"p a\\\\\\b d\"e f\"g h", V{"p", "a\\\\\\b", "de fg", "h"}},
    {"p a\\\\\\\"b c d", V{"p", "a\\\"b", "c", "d"}},
    {"p a\\\\\\\\\"b c\" d e", V{"p", "a\\\\b c", "d", "e"}},
    {"p a\"b\"\" c d", V{"p", "ab\" c d"}},
    {"p \"\" x", V{"p", "", "x"}},
    {"p \"unclosed arg", V{"p", "unclosed arg"}},
    {"", V{}},
  };
  for (const Case &k : cases) EXPECT_EQ(SplitCommandLine(k.line), k.args) << k.line;
}

class ProcessTest : public ::testing::Test, public DriveMapFixture {
 protected:
  // Closes both handles, so the caller must not use them afterwards.
  DWORD RunToEnd(PROCESS_INFORMATION &info) {
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    // Waits for no time at all: the thread handle must already be signalled once the process
    // handle is.
    EXPECT_EQ(WaitForSingleObject(info.hThread, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // No child can exit with this value, as a status is at most 255, so a call that stores nothing
    // is noticed.
    DWORD code = 12345;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    return code;
  }

  TempDir tmp;
};

TEST_F(ProcessTest, PassesArgumentsWithBlanksAndQuotesAndReturnsTheExitCode) {
  std::string out = WindowsName(tmp / "out");
  // After -c and the script, sh takes the next argument as $0, here the output file, and the
  // others as "$@". The brackets printed around each one show where arguments begin and end. The
  // final "trail\\" is one backslash before a closing quote.
  std::string line =
      "sh -c \"for a in \\\"$@\\\"; do printf '[%s]' \\\"$a\\\"; done > \\\"$0\\\"; exit 7\" \"" + out +
      "\" \"a b\" \"say \\\"hi\\\"\" back\\slash \"trail\\\\\"";
  // The script writes to the Linux name of its first argument.
  line.replace(line.find(out), out.size(), tmp / "out");
  PROCESS_INFORMATION info;
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
      << GetLastError();
  EXPECT_EQ(RunToEnd(info), 7u);
  EXPECT_EQ(TempDir::read(tmp / "out"), "[a b][say \"hi\"][back\\slash][trail\\]");
}

TEST_F(ProcessTest, StartsAnArgumentVectorInAGivenDirectory) {
  PROCESS_INFORMATION info;
  // The file name in the script is relative, so both where the file appears and what pwd writes
  // into it show the directory.
  ASSERT_TRUE(StartProcess({"sh", "-c", "pwd > here; exit 3"}, WindowsName(tmp.path()).c_str(), &info));
  EXPECT_EQ(RunToEnd(info), 3u);
  EXPECT_EQ(TempDir::read(tmp / "here"), tmp.path() + "\n");
}

TEST_F(ProcessTest, GivesTheChildAnEnvironmentAndStandardHandles) {
  HANDLE output = CreateFileA(WindowsName(tmp / "stdout").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(output, INVALID_HANDLE_VALUE);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // The write handle also serves as standard input, because all three handles must be valid; the
  // script reads nothing.
  startup.hStdInput = output;
  startup.hStdOutput = output;
  startup.hStdError = output;
  // The last written \0 ends OTHER=1, and the null the compiler adds to the literal is the empty
  // string that closes the block. The byte E9 is é in code page 1252 and becomes C3 A9 in UTF-8.
  char environment[] = "VELMORA_CHILD=caf\xe9\0OTHER=1\0";
  // The block replaces the whole environment, yet sh is still found, as the search uses the PATH
  // of the test itself.
  char line[] = "sh -c \"printf '%s' \\\"$VELMORA_CHILD\\\"\"";
  PROCESS_INFORMATION info;
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, environment, nullptr, &startup,
                             &info));
  EXPECT_EQ(RunToEnd(info), 0u);
  CloseHandle(output);
  EXPECT_EQ(TempDir::read(tmp / "stdout"), "caf\xc3\xa9") << "values reach Linux in UTF-8";
}

TEST_F(ProcessTest, WaitsWithATimeOutAndTerminates) {
  PROCESS_INFORMATION info;
  // Sleeps long enough to be still running during the checks that follow; TerminateProcess ends it
  // well before the minute is over.
  ASSERT_TRUE(StartProcess({"sleep", "60"}, nullptr, &info));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  ASSERT_TRUE(TerminateProcess(info.hProcess, 42));
  // Waiting on the thread handle shows that it follows the same child as the process handle.
  EXPECT_EQ(WaitForSingleObject(info.hThread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_FALSE(TerminateProcess(info.hProcess, 1));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "it has already ended";
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ProcessTest, RefusesWhatItCannotStart) {
  tmp.write("notes.txt", "not a program");
  PROCESS_INFORMATION info;
  struct Case {
    std::string line;
    DWORD error;
  } cases[] = {
    {"velmora-no-such-program arg", ERROR_FILE_NOT_FOUND},
    {"\"" + WindowsName(tmp / "notes.txt") + "\"", ERROR_ACCESS_DENIED},
    {"\"" + WindowsName(tmp / "missing.exe") + "\"", ERROR_FILE_NOT_FOUND},
  };
  // The cases are not const because CreateProcessA takes a writable command line.
  for (Case &k : cases) {
    EXPECT_FALSE(CreateProcessA(nullptr, k.line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
        << k.line;
    EXPECT_EQ(GetLastError(), k.error) << k.line;
  }
  char line[] = "sh -c true";
  EXPECT_FALSE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // Here sh itself is found, so the error comes from the directory, which names a file.
  EXPECT_FALSE(StartProcess({"sh"}, WindowsName(tmp / "notes.txt").c_str(), &info));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST_F(ProcessTest, DoesNotRunProgramsFromTheCurrentDirectory) {
  std::string planted = tmp.write("velmora-planted", "#!/bin/sh\nexit 9\n");
  chmod(planted.c_str(), 0755);
  ASSERT_TRUE(SetCurrentDirectoryA(WindowsName(tmp.path()).c_str()));
  PROCESS_INFORMATION info;
  EXPECT_FALSE(StartProcess({"velmora-planted"}, nullptr, &info));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The backslash makes this a name with a path, so it is resolved against the current directory
  // and not looked for along PATH.
  ASSERT_TRUE(StartProcess({".\\velmora-planted"}, nullptr, &info)) << "named with its path it runs";
  EXPECT_EQ(RunToEnd(info), 9u);
}

TEST_F(ProcessTest, SearchesPathsForFiles) {
  tmp.write("lib/Helper.DLL", "");
  std::string dir = WindowsName(tmp / "lib");
  char buffer[MAX_PATH];
  LPSTR part = nullptr;
  std::string path = "C:\\nowhere;" + dir;
  // The first directory does not exist and must be passed over. The name gets its extension from
  // the third argument and matches Helper.DLL in spite of the case.
  ASSERT_GT(SearchPathA(path.c_str(), "helper", ".dll", sizeof buffer, buffer, &part), 0u);
  EXPECT_EQ(std::string(buffer), dir + "\\Helper.DLL");
  EXPECT_STREQ(part, "Helper.DLL");
  EXPECT_EQ(SearchPathA(path.c_str(), "other.dll", nullptr, sizeof buffer, buffer, &part), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Four bytes are too few, so the result is the length needed with the closing null.
  EXPECT_EQ(SearchPathA(path.c_str(), "helper.dll", nullptr, 4, buffer, &part), dir.size() + strlen("\\Helper.DLL") + 1);
}

}  // namespace
