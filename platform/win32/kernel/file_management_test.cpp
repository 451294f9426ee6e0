/*
 * Runs the by-name file functions on real files in a temporary directory: Linux calls set up and
 * inspect the files, while the functions under test get Windows names for them. The case tables
 * run in order on shared files, so a case may depend on what an earlier one did. The last error is
 * checked right after the call that should have failed, before another call can replace it.
 * Sharing rules are tested by keeping handles open, and the race for one name by forking a second
 * process.
 */
#include "platform/win32/kernel/file_management.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_functions.h"

namespace {

class FileManagementTest : public ::testing::Test, public DriveMapFixture {
 protected:
  // Turns a path below the temporary directory into the Windows name that the functions take.
  std::string Name(const std::string &file) { return WindowsName(tmp / file); }
  // Asks Linux directly, past the name lookup that ignores case, so "MOVED" and "moved" are told
  // apart.
  bool Exists(const std::string &file) { return access((tmp / file).c_str(), F_OK) == 0; }
  TempDir tmp;
};

TEST_F(FileManagementTest, ReportsAndSetsAttributes) {
  tmp.write("plain.txt", "x");
  tmp.write(".dotfile", "x");
  // Writing "dir/x" is what brings the directory "dir" into being.
  tmp.write("dir/x", "");
  struct Case {
    std::string name;
    DWORD attributes;
  } cases[] = {
    {"plain.txt", FILE_ATTRIBUTE_ARCHIVE},
    {"PLAIN.TXT", FILE_ATTRIBUTE_ARCHIVE},
    {".dotfile", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
    {"dir", FILE_ATTRIBUTE_DIRECTORY},
    {"missing", INVALID_FILE_ATTRIBUTES},
  };
  for (const Case &k : cases) EXPECT_EQ(GetFileAttributesA(Name(k.name).c_str()), k.attributes) << k.name;
  // The error belongs to the last case in the table, "missing", so that case must stay last.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  ASSERT_TRUE(SetFileAttributesA(Name("plain.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesA(Name("plain.txt").c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  // NORMAL lacks the read-only bit, and that absence is what gives the write permission back.
  ASSERT_TRUE(SetFileAttributesA(Name("plain.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA(Name("plain.txt").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_FALSE(SetFileAttributesA(Name("plain.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "hidden needs a leading dot";
  // The name already has its dot, so the request holds without any change.
  EXPECT_TRUE(SetFileAttributesA(Name(".dotfile").c_str(), FILE_ATTRIBUTE_HIDDEN));
}

TEST_F(FileManagementTest, DeletesOnlyWhatWindowsWouldDelete) {
  tmp.write("a", "");
  tmp.write("ro", "");
  tmp.write("open", "");
  tmp.write("shared", "");
  tmp.write("dir/x", "");
  // Linux itself would delete this file, as the directory is writable; the refusal must come from
  // DeleteFileA.
  chmod((tmp / "ro").c_str(), 0444);
  // The two handles differ only in FILE_SHARE_DELETE, so the different results for "open" and
  // "shared" come from that flag alone.
  HANDLE held = CreateFileA(Name("open").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE sharing = CreateFileA(Name("shared").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  // The order matters: "A" deletes the file "a" under another case, and so the next case finds
  // nothing there.
  struct Case {
    std::string name;
    bool deleted;
    DWORD error;
  } cases[] = {
    {"A", true, 0},
    {"a", false, ERROR_FILE_NOT_FOUND},
    {"nodir/a", false, ERROR_PATH_NOT_FOUND},
    {"ro", false, ERROR_ACCESS_DENIED},
    {"dir", false, ERROR_ACCESS_DENIED},
    {"open", false, ERROR_SHARING_VIOLATION},
    {"shared", true, 0},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(DeleteFileA(Name(k.name).c_str()), k.deleted ? TRUE : FALSE) << k.name;
    if (!k.deleted) {
      EXPECT_EQ(GetLastError(), k.error) << k.name;
    }
  }
  CloseHandle(held);
  CloseHandle(sharing);
  // The same file goes once its handle is closed, which shows that the handle was the obstacle.
  EXPECT_TRUE(DeleteFileA(Name("open").c_str()));
}

TEST_F(FileManagementTest, MovesWithoutReplacing) {
  tmp.write("src", "data");
  tmp.write("taken", "other");
  tmp.write("sub/x", "");
  // The three refused moves must leave "src" where it is, because the move to "sub/moved" below
  // still needs it.
  EXPECT_FALSE(MoveFileA(Name("src").c_str(), Name("taken").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(MoveFileA(Name("missing").c_str(), Name("new").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileA(Name("src").c_str(), Name("nodir/new").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(MoveFileA(Name("SRC").c_str(), Name("sub/moved").c_str()));
  EXPECT_EQ(TempDir::read(tmp / "sub/moved"), "data");
  ASSERT_TRUE(MoveFileA(Name("sub/moved").c_str(), Name("sub/MOVED").c_str())) << "a change of case only";
  // Both checks go to Linux by exact spelling; a lookup that ignores case would find the file even
  // if its name had not changed.
  EXPECT_TRUE(Exists("sub/MOVED"));
  EXPECT_FALSE(Exists("sub/moved"));
  ASSERT_TRUE(MoveFileA(Name("sub").c_str(), Name("sub2").c_str())) << "directories move too";
  EXPECT_TRUE(Exists("sub2/MOVED"));
}

TEST_F(FileManagementTest, MoveExReplacesInOneStep) {
  tmp.write("new", "fresh");
  tmp.write("old", "stale");
  tmp.write("locked", "kept");
  tmp.write("dir/x", "");
  chmod((tmp / "locked").c_str(), 0444);
  struct stat before;
  // The inode is noted before the move, as a rename keeps it and a copy would get a new one.
  stat((tmp / "new").c_str(), &before);

  EXPECT_FALSE(MoveFileExA(Name("new").c_str(), Name("old").c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // "OLD" finds the existing "old" and replaces it under the spelling on disk, so the content is
  // read back as "old".
  ASSERT_TRUE(MoveFileExA(Name("new").c_str(), Name("OLD").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(TempDir::read(tmp / "old"), "fresh");
  EXPECT_FALSE(Exists("new"));
  struct stat after;
  stat((tmp / "old").c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the moved file itself, not a copy";

  // The earlier move used up "new", and the refusals below need a source that exists, or they
  // would fail with ERROR_FILE_NOT_FOUND.
  tmp.write("new", "again");
  // The first two are refused for what the target is, the third for its flags before either name
  // is looked at.
  struct Refusal {
    const char *target;
    DWORD flags;
    DWORD error;
  } refusals[] = {
      {"locked", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {"dir", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {"old", 0x8, ERROR_INVALID_PARAMETER},
  };
  for (const Refusal &r : refusals) {
    EXPECT_FALSE(MoveFileExA(Name("new").c_str(), Name(r.target).c_str(), r.flags)) << r.target;
    EXPECT_EQ(GetLastError(), r.error) << r.target;
  }
  EXPECT_EQ(TempDir::read(tmp / "locked"), "kept");

  // Here the target is the open file: replacing it would take its name away, just as a deletion
  // would.
  HANDLE held = CreateFileA(Name("old").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(MoveFileExA(Name("new").c_str(), Name("old").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << "a file held open without delete sharing stays";
  CloseHandle(held);
  EXPECT_EQ(TempDir::read(tmp / "old"), "fresh");
}

// Two processes putting equal files in place under one new name (two agents
// compiling one program at once): each must succeed, whichever renames
// first, and the name must never be missing afterwards.
TEST_F(FileManagementTest, MoveExRacingAnotherProcessOntoOneNewNameSucceeds) {
  // Whether two renames overlap is a matter of chance, so many rounds are run.
  constexpr int kRounds = 400;
  // One pipe for each direction; index 0 is the end to read from, index 1 the end to write to.
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  // Both sides meet before each round so that their renames overlap.
  auto meet = [](int send, int receive) {
    char byte = 0;
    // Each side first sends a byte and then waits for the other's, so neither goes on before both
    // have arrived. Once the other side has closed its end, read returns 0 and the meeting fails.
    return write(send, &byte, 1) == 1 && read(receive, &byte, 1) == 1;
  };
  // Returns the number of failed moves, or -1 when the other side stopped. Either is nonzero, so
  // the child's exit code covers both.
  auto race = [&](const char *side, int send, int receive) {
    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
      // In round 7 the sides write "p7" and "c7", and both move their file to "object7".
      const std::string twin = std::string(side) + std::to_string(round);
      const std::string target = "object" + std::to_string(round);
      tmp.write(twin, "equal");
      if (!meet(send, receive)) return -1;
      if (!MoveFileExA(Name(twin).c_str(), Name(target).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        ++failures;
    }
    return failures;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(toChild[1]);
    close(toParent[0]);
    // _exit leaves at once, so the child does not run the parent's test clean-up or go on with the
    // remaining tests.
    _exit(race("c", toParent[1], toChild[0]) == 0 ? 0 : 1);
  }
  // Each side holds only its own ends, so that one side stopping ends the
  // other's wait instead of hanging it.
  close(toChild[0]);
  close(toParent[1]);
  const int parentFailures = race("p", toChild[1], toParent[0]);
  close(toChild[1]);
  close(toParent[0]);
  // The parent's ends are closed by now, so a child still waiting in a read gets the end of the
  // file and waitpid can return.
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(parentFailures, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process's moves failed";
  // Whichever rename came last, the target holds the equal content, and neither source name may be
  // left behind.
  for (int round = 0; round < kRounds; ++round) {
    const std::string target = "object" + std::to_string(round);
    EXPECT_EQ(TempDir::read(tmp / target), "equal") << target;
    EXPECT_FALSE(Exists("p" + std::to_string(round)) || Exists("c" + std::to_string(round))) << round;
  }
}

TEST_F(FileManagementTest, CopiesContentTimeAndReadOnlyState) {
  // Longer than the copy buffer of 65536 bytes: three full reads give 196608 bytes, a fourth the
  // remaining 3392, and a fifth finds the end.
  tmp.write("src", std::string(200000, 'q'));
  tmp.write("taken", "other");
  chmod((tmp / "src").c_str(), 0444);
  ASSERT_TRUE(CopyFileA(Name("src").c_str(), Name("copy").c_str(), TRUE));
  EXPECT_EQ(TempDir::read(tmp / "copy"), std::string(200000, 'q'));
  struct stat a, b;
  stat((tmp / "src").c_str(), &a);
  stat((tmp / "copy").c_str(), &b);
  // Only whole seconds are compared, since a FILETIME counts steps of 100 nanoseconds and cannot
  // hold every Linux time exactly.
  EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec);
  EXPECT_EQ(GetFileAttributesA(Name("copy").c_str()) & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));

  EXPECT_FALSE(CopyFileA(Name("src").c_str(), Name("taken").c_str(), TRUE));
  // A copy reports ERROR_FILE_EXISTS where a move reports ERROR_ALREADY_EXISTS.
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_TRUE(CopyFileA(Name("src").c_str(), Name("taken").c_str(), FALSE));
  // The first copy took over the mode 0444, and that now protects it.
  EXPECT_FALSE(CopyFileA(Name("src").c_str(), Name("copy").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "the read-only copy is not overwritten";
  tmp.write("self", "whole");
  EXPECT_FALSE(CopyFileA(Name("self").c_str(), Name("SELF").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << "a file onto itself";
  // Opening the target with CREATE_ALWAYS would have emptied the file, so the content shows that
  // the refusal came first.
  EXPECT_EQ(TempDir::read(tmp / "self"), "whole") << "and it is left whole";
}

TEST_F(FileManagementTest, CreatesAndRemovesDirectories) {
  tmp.write("file", "");
  tmp.write("full/x", "");
  EXPECT_TRUE(CreateDirectoryA(Name("new").c_str(), nullptr));
  struct Case {
    std::string name;
    DWORD error;
  } createFailures[] = {
    {"new", ERROR_ALREADY_EXISTS},
    {"file", ERROR_ALREADY_EXISTS},
    {"a/b", ERROR_PATH_NOT_FOUND},
  };
  for (const Case &k : createFailures) {
    EXPECT_FALSE(CreateDirectoryA(Name(k.name).c_str(), nullptr)) << k.name;
    EXPECT_EQ(GetLastError(), k.error) << k.name;
  }
  // The full name comes to MAX_PATH - 10, or 250 characters, two more than the 248 that
  // CreateDirectoryA accepts.
  std::string deep = Name("") + std::string(MAX_PATH - 10 - Name("").size(), 'd');
  EXPECT_FALSE(CreateDirectoryA(deep.c_str(), nullptr)) << "room stays for an 8.3 name";
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);

  // Each name fails for its own reason: "full" still holds a file, "file" is no directory, and
  // "gone" does not exist.
  Case removeFailures[] = {
    {"full", ERROR_DIR_NOT_EMPTY},
    {"file", ERROR_DIRECTORY},
    {"gone", ERROR_FILE_NOT_FOUND},
  };
  for (const Case &k : removeFailures) {
    EXPECT_FALSE(RemoveDirectoryA(Name(k.name).c_str())) << k.name;
    EXPECT_EQ(GetLastError(), k.error) << k.name;
  }
  ASSERT_TRUE(SetCurrentDirectoryA(Name("new").c_str()));
  EXPECT_FALSE(RemoveDirectoryA(Name("new").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << "the current directory stays";
  // Stepping out of the directory is all that changes before the removal succeeds, this time under
  // another case.
  ASSERT_TRUE(SetCurrentDirectoryA(Name("").c_str()));
  EXPECT_TRUE(RemoveDirectoryA(Name("NEW").c_str()));
  EXPECT_FALSE(Exists("new"));
}

}  // namespace
