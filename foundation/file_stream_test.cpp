/*
 * Runs CFileStream and the text stream against real files in a temporary folder and checks each
 * rewrite from two sides: the names and bytes on disk, and what the stream itself reads back. The
 * fixture gives each test its own folder and the helpers that list names, identify a file and read
 * a stream to its end. Disk errors are provoked by swapping entries of the file-call table, which
 * is shared state and so must be put back before the real calls are needed again. The rewrite
 * tests follow one order: open for reading, begin, write, then commit, abort or destroy the
 * stream.
 */
#include "foundation/file_stream.h"
#include "foundation/runtime_host.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/foundation_test_support.h"
#include "foundation/text_file_stream.h"
#include "platform/mfc/file_call_table.h"
#include "platform/win32/kernel/last_error.h"
#include "foundation/runtime_error.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

constexpr UINT kReadDenyWrite = CFile::modeRead | CFile::shareDenyWrite;
constexpr UINT kCreateReadWrite = CFile::modeCreate | CFile::shareExclusive | CFile::modeReadWrite;

// Makes every write through the file-call table fail as on a full disk, for
// the life of the object.
class FullDisk {
 public:
  // Starts from the kernel's table and replaces only the write entry, so creating, closing and
  // deleting the twin still reach the disk.
  FullDisk() {
    FileCallTable table = KernelFileCalls();
    table.pfnWriteFile = [](HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) -> BOOL {
      *written = 0;
      // The last error is how a failed WriteFile tells its reason; the diskFull cause expected
      // further down depends on it.
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    };
    InstallFileCallTable(table);
  }
  ~FullDisk() { InstallFileCallTable(KernelFileCalls()); }
};

class FileStreamTest : public ::testing::Test {
 protected:
  TempDir dir;

  // The names in the folder, sorted: a twin left behind shows here.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // The directory iterator gives no fixed order, so the names are sorted before they are
    // compared with an expected list.
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A rename keeps the inode and a copy into another file does not, which is how the commit test
  // tells them apart. The zeroed struct makes a failed stat return 0.
  static ino_t Inode(const std::string &path) {
    struct stat st = {};
    stat(path.c_str(), &st);
    return st.st_ino;
  }
  // Rewinds first, so the caller's position does not matter, and leaves the stream at its end. The
  // 7-byte buffer makes even the 8-byte sample take two filled reads, 7 and 1, before the read of
  // 0 ends the loop.
  static std::string ReadAll(IStreamKoral &stream) {
    stream.SeekToBegin();
    std::string bytes;
    char buffer[7];
    while (UINT n = stream.Read(buffer, sizeof buffer)) bytes.append(buffer, n);
    return bytes;
  }
};

TEST_F(FileStreamTest, BinaryRoundTrip) {
  std::string name = dir / "data.bin";
  // The explicit length 8 is needed because the data starts with a NUL. The literal is split so
  // that the hex escape \xFF does not swallow the letters "abc" as further hex digits.
  std::string bytes("\0\x1A\r\n\xFF" "abc", 8);
  CFileStream stream;
  ASSERT_TRUE(stream.Open(name.c_str(), kCreateReadWrite, nullptr));
  EXPECT_EQ(stream.Write(bytes.data(), (UINT)bytes.size()), bytes.size());
  // The position is 8 after the write, but the length noted at open is 0, so the two differ.
  EXPECT_TRUE(stream.IsEof() == FALSE) << "the end is the length at open, 0";
  EXPECT_EQ(ReadAll(stream), bytes);
  EXPECT_EQ(stream.SeekToEnd(), 8u);
  // Three bytes back from the end of 8 gives 5; the origin 9 in the next check is no valid origin
  // and yields -1.
  EXPECT_EQ(stream.Seek(-3, CFile::end), 5);
  EXPECT_EQ(stream.Seek(0, 9), -1);
  stream.Close();

  CFileStream again;
  ASSERT_TRUE(again.Open(name.c_str(), kReadDenyWrite, nullptr));
  EXPECT_EQ(ReadAll(again), bytes);
  // This stream was opened on 8 bytes and has read all 8, so position and noted length agree.
  EXPECT_TRUE(again.IsEof());

  CFileException e;
  // With an exception object passed in, the failed open comes back as FALSE and a cause instead of
  // a throw.
  EXPECT_FALSE(again.Open((dir / "none.bin").c_str(), kReadDenyWrite, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
}

TEST_F(FileStreamTest, CommitRenamesTheTwinOverTheFile) {
  std::string name = dir.write("doc.txt", "old contents");
  CFileStream stream;
  ASSERT_TRUE(stream.Open(name.c_str(), kReadDenyWrite, nullptr));
  stream.BeginSafeWrite();
  ASSERT_EQ(Names().size(), 2u) << "the twin beside the file";
  // The twin's name is not fixed here, so it is taken to be whichever of the two names is not the
  // document's.
  std::string twin = Names()[0] == "doc.txt" ? Names()[1] : Names()[0];
  // Has to be read before the commit, after which the twin's name no longer exists.
  ino_t twinInode = Inode(dir / twin);
  EXPECT_EQ(TempDir::read(name), "old contents") << "untouched until the commit";
  // The stream was opened for reading only; the write works because the stream's open file is the
  // twin until the commit.
  stream.Write("new", 3);
  stream.CommitSafeWrite(FALSE);
  EXPECT_EQ(TempDir::read(name), "new");
  EXPECT_EQ(Inode(name), twinInode) << "renamed into place, not copied";
  EXPECT_EQ(Names(), std::vector<std::string>{"doc.txt"});
  EXPECT_EQ(ReadAll(stream), "new") << "the stream reads the new file";
}

TEST_F(FileStreamTest, FailedWriteLeavesTheFileAsItWas) {
  std::string name = dir.write("doc.txt", "old contents");
  CFileStream stream;
  ASSERT_TRUE(stream.Open(name.c_str(), kReadDenyWrite, nullptr));
  stream.BeginSafeWrite();
  try {
    // Lives inside the try block, so unwinding has already restored the real calls when the
    // handler aborts the rewrite.
    FullDisk full;
    stream.Write("new", 3);
    ADD_FAILURE() << "the write to a full disk passed";
  } catch (CFileException &e) {
    EXPECT_EQ(e.m_cause, CFileException::diskFull);
    stream.AbortSafeWrite();
  }
  EXPECT_EQ(TempDir::read(name), "old contents");
  EXPECT_EQ(Names(), std::vector<std::string>{"doc.txt"}) << "the twin is gone";
  EXPECT_EQ(ReadAll(stream), "old contents");
}

TEST_F(FileStreamTest, UnfinishedRewriteIsAbortedWithTheStream) {
  std::string name = dir.write("doc.txt", "old contents");
  {
    // The inner block ends the stream's life with the rewrite still open, so its destructor has
    // run before the folder is checked.
    CFileStream stream;
    ASSERT_TRUE(stream.Open(name.c_str(), kReadDenyWrite, nullptr));
    stream.BeginSafeWrite();
    stream.Write("new", 3);
  }
  EXPECT_EQ(TempDir::read(name), "old contents");
  EXPECT_EQ(Names(), std::vector<std::string>{"doc.txt"});
}

// Counts the file navigator's refreshes.
class CRefreshCountingHost : public DefaultRuntimeHost {
 public:
  void RefreshNavigator() override { ++refreshes; }
  int refreshes = 0;
};

TEST_F(FileStreamTest, BackupKeepsTheOldContentsOfANonEmptyFile) {
  ScopedResourceLibrary resources;
  CRefreshCountingHost host;
  // Puts the previous host back on leaving the test. It is declared after the host, so it is
  // destroyed first and the runtime never keeps a pointer to a dead host.
  struct CHostScope {
    IRuntimeHost *previous;
    ~CHostScope() { SetRuntimeHost(previous); }
  } scope{SetRuntimeHost(&host)};
  struct Case {
    const char *what;
    std::string old;
    bool keepBackup;
    bool oldBackup;  // a backup of the name is there already
    size_t files;
    int refreshes;  // a new backup file shows in the navigator
  } cases[] = {
      {"non-empty file with backup", "old contents", true, false, 2, 1},
      {"non-empty file with an older backup", "old contents", true, true, 2, 0},
      {"empty file with backup", "", true, false, 1, 0},
      {"non-empty file without backup", "old contents", false, false, 1, 0},
  };
  for (const Case &c : cases) {
    // A folder for each case keeps one case's backup out of the next one's file count.
    TempDir here;
    host.refreshes = 0;
    // With an older backup the count is 2 before and after, so only the contents show that "older"
    // gave way to "old contents". No new name appears, hence no refresh is expected.
    if (c.oldBackup) here.write("Backup of doc.txt", "older");
    std::string name = here.write("doc.txt", c.old);
    CFileStream stream;
    ASSERT_TRUE(stream.Open(name.c_str(), kReadDenyWrite, nullptr));
    stream.BeginSafeWrite();
    stream.Write("new", 3);
    stream.CommitSafeWrite(c.keepBackup);
    EXPECT_EQ(TempDir::read(name), "new") << c.what;
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(here.path())) names.push_back(entry.path().filename());
    ASSERT_EQ(names.size(), c.files) << c.what;
    if (c.files == 2) {
      EXPECT_EQ(TempDir::read(here / "Backup of doc.txt"), c.old) << c.what;
    }
    EXPECT_EQ(host.refreshes, c.refreshes) << c.what;
  }
}

TEST_F(FileStreamTest, ReadOnlyFileIsNotRewritten) {
  std::string name = dir.write("doc.txt", "kept");
  // Mode 0444 still allows the read-only open below, so the refusal comes from BeginSafeWrite and
  // not from Open.
  chmod(name.c_str(), 0444);
  CFileStream stream;
  ASSERT_TRUE(stream.Open(name.c_str(), kReadDenyWrite, nullptr));
  try {
    stream.BeginSafeWrite();
    ADD_FAILURE() << "a read-only file was rewritten";
  } catch (CFileException &e) {
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"doc.txt"}) << "no twin";
  EXPECT_EQ(ReadAll(stream), "kept") << "the stream still reads the file";
}

TEST_F(FileStreamTest, TextStreamRewrite) {
  std::string name = dir.write("prog.js", "old\r\n");
  CTextFileStream stream;
  ASSERT_TRUE(stream.Open(name.c_str(), kReadDenyWrite, nullptr));
  stream.BeginSafeWrite();
  stream.WriteLine("line 1");
  stream.WriteLine("line 2");
  EXPECT_EQ(TempDir::read(name), "old\r\n");
  stream.CommitSafeWrite(FALSE);
  EXPECT_EQ(TempDir::read(name), "line 1\r\nline 2\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"prog.js"});
  char line[32];
  stream.ReadLine(line, 32);
  EXPECT_STREQ(line, "line 1") << "open for reading again";

  // A second rewrite on the same stream shows that the commit left it ready to begin again.
  stream.BeginSafeWrite();
  stream.WriteLine("discarded");
  stream.AbortSafeWrite();
  EXPECT_EQ(TempDir::read(name), "line 1\r\nline 2\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"prog.js"});
}

// A folder that refuses new files leaves no twin to be made: error 1.
TEST_F(FileStreamTest, TextStreamTwinThatCannotBeMade) {
  std::string name = dir.write("prog.js", "old\r\n");
  CTextFileStream stream;
  ASSERT_TRUE(stream.Open(name.c_str(), kReadDenyWrite, nullptr));
  FileCallTable refusing = KernelFileCalls();
  refusing.pfnCreateFile = [](LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) -> HANDLE {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  };
  // Installed only after Open, which needs the real create call itself.
  InstallFileCallTable(refusing);
  int error = RaisedError([&] { stream.BeginSafeWrite(); });
  // Restored before the checks, so that the refusing table cannot outlast this test.
  InstallFileCallTable(KernelFileCalls());
  EXPECT_EQ(error, 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"prog.js"});
  char line[32];
  stream.ReadLine(line, 32);
  EXPECT_STREQ(line, "old") << "the file stays open";
}

}  // namespace
