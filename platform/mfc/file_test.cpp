/*
 * Runs CFile against real files in a temporary directory and checks what it returns, what it
 * leaves on disk and which CFileException it reports. Failures are looked at in both forms: Open
 * fills a record handed to it, while the constructor and the other operations throw. Sharing and
 * locking are tested by opening one file through several objects at once. The last test swaps the
 * process's file call table for one that counts, and has to put the kernel's table back before it
 * ends.
 */
#include "platform/mfc/file.h"

#include <sys/stat.h>

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "platform/mfc/file_call_table.h"
#include "platform/win32/kernel/last_error.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Each test gets a directory of its own. Path only builds a name in it and creates nothing, which
// is how the tests name missing files; dir.write creates the file.
class CFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string Path(const char *name) { return dir / name; }
};

TEST_F(CFileTest, OpenFailuresReportCauseErrorAndName) {
  std::string existing = dir.write("data.txt", "x");
  std::string readOnly = dir.write("locked.txt", "x");
  chmod(readOnly.c_str(), 0444);
  // The access bits 3 and the share bits 0x50 are refused as invalid parameters before the file
  // matters, so these two cases use a file that exists. ERROR_INVALID_PARAMETER has no cause of
  // its own and becomes generic.
  struct Case {
    const char *what;
    std::string name;
    UINT flags;
    int cause;
    LONG error;
  } cases[] = {
      {"missing file", Path("none.txt"), CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
      {"missing directory", Path("none/x.txt"), CFile::modeCreate | CFile::modeWrite, CFileException::badPath,
       ERROR_PATH_NOT_FOUND},
      {"read-only file for writing", readOnly, CFile::modeWrite, CFileException::accessDenied, ERROR_ACCESS_DENIED},
      {"bad access bits", existing, 3, CFileException::generic, ERROR_INVALID_PARAMETER},
      {"bad share bits", existing, 0x50, CFileException::generic, ERROR_INVALID_PARAMETER},
  };
  // A new file and a new exception for each case keep a result of the previous case from passing
  // for this one.
  for (const Case &c : cases) {
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(c.name.c_str(), c.flags, &e)) << c.what;
    EXPECT_EQ(e.m_cause, c.cause) << c.what;
    EXPECT_EQ(e.m_lOsError, c.error) << c.what;
    EXPECT_STREQ(e.m_strFileName, c.name.c_str()) << c.what;
    EXPECT_EQ(f.m_hFile, CFile::hFileNull) << c.what;
    EXPECT_FALSE(f.Open(c.name.c_str(), c.flags)) << c.what;  // without a record
  }

  // The constructor has no record to fill, so the same failure arrives as an exception.
  try {
    CFile f(Path("none.txt").c_str(), CFile::modeRead);
    FAIL() << "opened a missing file";
  } catch (CFileException &e) {
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  }
}

TEST_F(CFileTest, SharingModesAreEnforced) {
  std::string name = dir.write("shared.dbf", "0123456789");
  CFile first(name.c_str(), CFile::modeReadWrite | CFile::shareExclusive);
  CFile second;
  CFileException e;
  EXPECT_FALSE(second.Open(name.c_str(), CFile::modeRead | CFile::shareDenyNone, &e));
  EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
  EXPECT_EQ(e.m_lOsError, ERROR_SHARING_VIOLATION);
  // The exclusive handle has to go first; until then even a reader that denies nothing is refused.
  first.Close();
  EXPECT_TRUE(second.Open(name.c_str(), CFile::modeRead | CFile::shareDenyWrite));
  CFile third;
  EXPECT_TRUE(third.Open(name.c_str(), CFile::modeRead | CFile::shareDenyWrite));
  // The request itself denies nothing, but the read handle that second still holds denies writing,
  // and that is enough to refuse it.
  EXPECT_FALSE(third.Open(name.c_str(), CFile::modeWrite | CFile::shareDenyNone, &e));
  EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
}

TEST_F(CFileTest, ReadWriteSeekAndLength) {
  std::string name = Path("stream.bin");
  CFile f(name.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary);
  f.Write("hello world", 11);
  EXPECT_EQ(f.GetPosition(), 11u);
  EXPECT_EQ(f.GetLength(), 11u);
  EXPECT_EQ(f.GetPosition(), 11u);  // GetLength leaves the position alone
  f.SeekToBegin();
  // Zeroed, so the five bytes read below are followed by a terminator and can be compared as a
  // string.
  char buffer[32] = {};
  EXPECT_EQ(f.Read(buffer, 5), 5u);
  EXPECT_STREQ(buffer, "hello");
  // Five bytes back from the end of 11 is position 6. The read after it asks for 32 bytes and gets
  // the 5 that are left, which puts the position back at 11.
  EXPECT_EQ(f.Seek(-5, CFile::end), 6);
  EXPECT_EQ(f.Read(buffer, sizeof buffer), 5u);  // a short read at the end
  EXPECT_EQ(f.Read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(f.Seek(2, CFile::current), 13);      // beyond the end is allowed
  // Cutting the file to 4 bytes keeps the start of "hello world", so "hell" is what remains on
  // disk.
  f.SetLength(4);
  EXPECT_EQ(f.GetLength(), 4u);
  EXPECT_EQ(f.SeekToEnd(), 4u);
  f.Flush();
  f.Close();
  EXPECT_EQ(TempDir::read(name), "hell");

  // modeCreate truncates unless modeNoTruncate says otherwise.
  CFile keep(name.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
  EXPECT_EQ(keep.GetLength(), 4u);
  keep.Close();
  CFile truncate(name.c_str(), CFile::modeCreate | CFile::modeWrite);
  EXPECT_EQ(truncate.GetLength(), 0u);
}

TEST_F(CFileTest, OperationFailuresThrowWithTheRightCause) {
  std::string name = dir.write("ro.txt", "abc");
  CFile f(name.c_str(), CFile::modeRead);
  // Gives the cause an operation threw, or -1 when it threw nothing. No cause has the value -1, so
  // a missing exception fails the comparison.
  auto cause = [](auto operation) {
    try {
      operation();
    } catch (CFileException &e) {
      return e.m_cause;
    }
    return -1;
  };
  EXPECT_EQ(cause([&] { f.Write("x", 1); }), CFileException::accessDenied);
  EXPECT_EQ(cause([&] { f.Seek(-1, CFile::begin); }), CFileException::badSeek);
  EXPECT_EQ(cause([&] { f.Seek(0, 7); }), CFileException::generic);  // ERROR_INVALID_PARAMETER
  // Needs no FAIL after the write, because the same write was already shown to throw above.
  try {
    f.Write("x", 1);
  } catch (CFileException &e) {
    EXPECT_EQ(e.m_lOsError, ERROR_ACCESS_DENIED);
    // Looks for the name inside the recorded one, so the check holds for a bare name as well as
    // for a full path.
    EXPECT_NE(std::string(e.m_strFileName).find("ro.txt"), std::string::npos);
  }

  // Never opened: reading through it throws, while closing and flushing it do nothing.
  CFile closed;
  char c;
  EXPECT_EQ(cause([&] { closed.Read(&c, 1); }), CFileException::fileNotFound);  // ERROR_INVALID_HANDLE
  EXPECT_NO_THROW(closed.Close());
  EXPECT_NO_THROW(closed.Flush());
}

TEST_F(CFileTest, LockedRangesConflictBetweenHandles) {
  std::string name = dir.write("locks.dbf", std::string(100, 'x'));
  CFile a(name.c_str(), CFile::modeReadWrite | CFile::shareDenyNone);
  CFile b(name.c_str(), CFile::modeReadWrite | CFile::shareDenyNone);
  // Locks the bytes 10 to 29. Byte 15 lies inside, so the other handle is refused, and byte 30 is
  // the first one free.
  a.LockRange(10, 20);
  try {
    b.LockRange(15, 1);
    FAIL() << "a locked range was locked twice";
  } catch (CFileException &e) {
    EXPECT_EQ(e.m_cause, CFileException::lockViolation);
  }
  b.LockRange(30, 5);  // next to it is free
  a.UnlockRange(10, 20);
  // The same range that was refused above succeeds once the first handle has let go.
  b.LockRange(15, 1);
  try {
    a.UnlockRange(50, 1);
    FAIL() << "unlocked a range that was never locked";
  } catch (CFileException &e) {
    EXPECT_EQ(e.m_cause, CFileException::generic);  // not a file error of its own
    EXPECT_EQ(e.m_lOsError, ERROR_NOT_LOCKED);
  }
}

TEST_F(CFileTest, RenameAndRemove) {
  std::string from = dir.write("old.txt", "content");
  std::string to = Path("new.txt");
  CFile::Rename(from.c_str(), to.c_str());
  EXPECT_EQ(TempDir::read(to), "content");
  try {
    CFile::Rename(from.c_str(), to.c_str());
    FAIL() << "renamed a missing file";
  } catch (CFileException &e) {
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    // The exception of a failed rename names the source, not the target.
    EXPECT_STREQ(e.m_strFileName, from.c_str());
  }
  CFile::Remove(to.c_str());
  try {
    CFile::Remove(to.c_str());
    FAIL() << "removed a missing file";
  } catch (CFileException &e) {
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_lOsError, ERROR_FILE_NOT_FOUND);
  }
}

TEST_F(CFileTest, NamesAndStatus) {
  std::string name = dir.write("Report.Final.jrp", "12345");
  time_t before = std::time(nullptr);
  CFile f(name.c_str(), CFile::modeRead);
  EXPECT_STREQ(f.GetFileName(), "Report.Final.jrp");
  // Only the last extension is cut off, so a dot within the title stays.
  EXPECT_STREQ(f.GetFileTitle(), "Report.Final");
  CFileStatus status;
  ASSERT_TRUE(f.GetStatus(status));
  EXPECT_EQ(status.m_size, 5);
  EXPECT_STREQ(status.m_szFullName, f.GetFilePath());
  // The file was written just before the clock was read, so the difference may have either sign;
  // five seconds leave room for a slow machine and coarse time stamps.
  EXPECT_LE(std::abs((long)(status.m_mtime.GetTime() - before)), 5L);
  EXPECT_NE(status.m_ctime.GetTime(), 0);
  EXPECT_EQ(status.m_attribute & CFile::directory, 0);
}

// The exclusive mode makes the check work: the second open could not succeed while the first
// handle was still open.
TEST_F(CFileTest, DestroyingAnOpenedFileClosesIt) {
  std::string name = dir.write("once.txt", "x");
  { CFile f(name.c_str(), CFile::modeRead | CFile::shareExclusive); }
  CFile again;
  EXPECT_TRUE(again.Open(name.c_str(), CFile::modeRead | CFile::shareExclusive));
  again.Close();

  // A handle taken over is the caller's: it stays open.
  CFile owner(name.c_str(), CFile::modeRead | CFile::shareDenyNone);
  { CFile borrowed(owner.m_hFile); }
  char c;
  EXPECT_EQ(owner.Read(&c, 1), 1u);
}

// Counts the calls that reach the installed table, then passes them on.
int calls;
// The functions stand in the order of the table's members. Each passes on to the kernel's own
// table, because a call through the installed one would come back to the same function without
// end.
const FileCallTable counting = {
    [](LPCSTR a, DWORD b, DWORD c, LPSECURITY_ATTRIBUTES d, DWORD e, DWORD f, HANDLE g) {
      ++calls;
      return KernelFileCalls().pfnCreateFile(a, b, c, d, e, f, g);
    },
    [](HANDLE a, LPVOID b, DWORD c, LPDWORD d, LPOVERLAPPED e) {
      ++calls;
      return KernelFileCalls().pfnReadFile(a, b, c, d, e);
    },
    [](HANDLE a, LPCVOID b, DWORD c, LPDWORD d, LPOVERLAPPED e) {
      ++calls;
      return KernelFileCalls().pfnWriteFile(a, b, c, d, e);
    },
    [](HANDLE a) {
      ++calls;
      return KernelFileCalls().pfnFlushFileBuffers(a);
    },
    [](HANDLE a) {
      ++calls;
      return KernelFileCalls().pfnCloseHandle(a);
    },
};

TEST_F(CFileTest, OpenReadWriteFlushAndCloseGoThroughTheFileCallTable) {
  InstallFileCallTable(counting);
  calls = 0;
  CFile f(Path("routed.txt").c_str(), CFile::modeCreate | CFile::modeReadWrite);
  f.Write("ab", 2);
  f.SeekToBegin();
  char buffer[2];
  f.Read(buffer, 2);
  f.Flush();
  f.Close();
  // The installed table serves the whole process, so the kernel's comes back before the checks.
  // The count of 5 is one each for create, write, read, flush and close; the seek does not pass
  // through the table.
  InstallFileCallTable(KernelFileCalls());
  EXPECT_EQ(calls, 5);
  // A table with a gap is refused when it is installed, not when the missing function is first
  // called.
  FileCallTable incomplete = counting;
  incomplete.pfnReadFile = nullptr;
  EXPECT_THROW(InstallFileCallTable(incomplete), CInvalidArgException);
}

}  // namespace
