/*
 * Exercises the file calls of file_io.h against real files, checking results, last-error codes and
 * what the disk holds afterwards. The tests share a fixture that turns a short file name into a
 * Windows name inside a temporary directory and opens it through CreateFileA, so handles, share
 * modes and locks run through the same path a caller uses. Where Windows calls alone cannot show
 * an effect, the tests go around them with chmod, stat, access and fcntl. Last error is read
 * straight after the call under test, since a later call may replace it.
 */
#include "platform/win32/kernel/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"

namespace {

class FileIoTest : public ::testing::Test, public DriveMapFixture {
 protected:
  std::string Name(const std::string &file) { return WindowsName(tmp / file); }

  HANDLE Open(const std::string &file, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
    return CreateFileA(Name(file).c_str(), access, share, nullptr, disposition, flags, nullptr);
  }

  // Issues a single ReadFile at the handle's current position, so it returns at most n bytes and
  // moves the position on by what it read. A failure comes back as text holding the error code,
  // such as "<failed 33>", which lets one string comparison cover both data and errors; an empty
  // string means a successful read at end of file.
  static std::string ReadAll(HANDLE file, DWORD n = 100) {
    std::string data(n, '\0');
    DWORD got = 0;
    if (!ReadFile(file, data.data(), n, &got, nullptr)) return "<failed " + std::to_string(GetLastError()) + ">";
    data.resize(got);
    return data;
  }

  // A short write counts as failure too: the reported count has to equal the size of the data.
  static bool Write(HANDLE file, const std::string &data) {
    DWORD put = 0;
    return WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) && put == data.size();
  }

  TempDir tmp;
};

TEST_F(FileIoTest, CreationDispositionsActAndReportAsWindows) {
  // The error column is checked for successful opens as well, because CREATE_ALWAYS and
  // OPEN_ALWAYS succeed with ERROR_ALREADY_EXISTS when the file was there. That code is how a
  // caller tells an opened file from a new one.
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;
    std::string contentAfter;  // of the file, when it opened
  } cases[] = {
    {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
    {CREATE_NEW, true, false, ERROR_FILE_EXISTS, ""},
    {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
    {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
    {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
    {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
    {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
    {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
    {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
    {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  int n = 0;
  for (const Case &k : cases) {
    // A fresh name for each case keeps a file made by one case from counting as existing in the
    // next.
    std::string file = "case" + std::to_string(n++);
    if (k.exists) tmp.write(file, "old");
    // An arbitrary value that no case expects: the rows with ERROR_SUCCESS pass only if
    // CreateFileA itself resets the last error on success.
    SetLastError(12345);
    HANDLE h = Open(file, GENERIC_READ | GENERIC_WRITE, 0, k.disposition);
    SCOPED_TRACE(file);
    EXPECT_EQ(GetLastError(), k.error);
    ASSERT_EQ(h != INVALID_HANDLE_VALUE, k.opens);
    if (h == INVALID_HANDLE_VALUE) continue;
    EXPECT_EQ(ReadAll(h), k.contentAfter);
    EXPECT_TRUE(CloseHandle(h));
  }
  EXPECT_EQ(Open("nodir/x", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // No file "x" exists in the directory, yet the expected error is about the parameter, so the
  // access check has to come before the lookup.
  EXPECT_EQ(Open("x", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "truncating needs write access";
}

TEST_F(FileIoTest, EnforcesShareModesBetweenHandles) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = R | W;
  const DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = SR | SW;
  // Sharing is checked in both directions: the second access must be allowed by the first share
  // mode, and the first access by the second share mode. In {R, SRW, R, SW} the first handle
  // permits everything, but the second does not share reading while the first reads, so it is
  // refused. Access 0 takes no part, which is why {0, 0, RW, 0} succeeds although neither side
  // shares anything.
  struct Case {
    DWORD access1, share1, access2, share2;
    bool second;
  } cases[] = {
    {R, SR, R, SR, true},     {R, SR, W, SRW, false},   {R, 0, R, SRW, false}, {W, SR, R, SR, false},
    {W, SRW, R, SRW, true},   {RW, SRW, RW, SRW, true}, {R, SRW, R, SR, true}, {R, SRW, R, SW, false},
    {0, 0, RW, 0, true},      {RW, 0, 0, 0, true},
  };
  tmp.write("shared", "data");
  for (const Case &k : cases) {
    SCOPED_TRACE(::testing::Message() << k.access1 << "/" << k.share1 << " then " << k.access2 << "/" << k.share2);
    HANDLE first = Open("shared", k.access1, k.share1, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = Open("shared", k.access2, k.share2, OPEN_EXISTING);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, k.second);
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    else EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // The first handle must be gone before the next case, or its access and share mode would
    // affect that case too.
    CloseHandle(first);
  }
  HANDLE exclusive = Open("shared", RW, 0, OPEN_EXISTING);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open("shared", W, SRW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ReadAll(exclusive), "data") << "a refused CREATE_ALWAYS truncates nothing";
  CloseHandle(exclusive);
}

TEST_F(FileIoTest, ReadsWritesSeeksAndTruncates) {
  HANDLE h = Open("data", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(Write(h, "0123456789"));
  // The position is carried from step to step: the write left it at 10, this sets 2, reading three
  // bytes makes it 5, one forward gives 6, and one back from the end of the ten bytes gives 9.
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  EXPECT_EQ(ReadAll(h, 3), "234");
  EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_CURRENT), 6u);
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_END), 9u);
  EXPECT_EQ(ReadAll(h), "9");
  EXPECT_EQ(ReadAll(h), "") << "end of file reads nothing, successfully";

  // From position 10 this would land at -10.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u) << "a refused move leaves the position";
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // The high half goes in and comes back through the pointer: 1 and 5 together mean position
  // 4294967301. Moving past the end does not lengthen the file.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(h, 5, &high, FILE_BEGIN), 5u);
  EXPECT_EQ(high, 1) << "positions past 4 GB need the high half";
  // Without a high pointer the current position cannot be returned in 32 bits, so even a move by
  // zero fails.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // SetEndOfFile cuts at the current position, so the file keeps "0123" and the move has to come
  // first.
  EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
  EXPECT_TRUE(SetEndOfFile(h));
  DWORD sizeHigh = 99;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 4u);
  EXPECT_EQ(sizeHigh, 0u);
  EXPECT_EQ(GetFileType(h), static_cast<DWORD>(FILE_TYPE_DISK));
  EXPECT_TRUE(FlushFileBuffers(h));

  OVERLAPPED at = {};
  at.Offset = 1;
  char two[2];
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(h, two, 2, &got, &at));
  EXPECT_EQ(std::string(two, got), "12") << "an OVERLAPPED record names the position";
  CloseHandle(h);
}

TEST_F(FileIoTest, ChecksAccessOfEachHandle) {
  tmp.write("f", "abc");
  // Both handles share reading and writing so that they can be open together; the failures below
  // then come from each handle's own access, not from sharing.
  HANDLE reader = Open("f", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  HANDLE writer = Open("f", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD n;
  char c = 'x';
  EXPECT_FALSE(WriteFile(reader, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ReadFile(writer, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetEndOfFile(reader));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(FlushFileBuffers(reader));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);
  CloseHandle(writer);
}

TEST_F(FileIoTest, TheReadOnlyAttributeBindsEveryone) {
  std::string path = tmp.write("ro", "keep");
  // Clearing the write bits is what makes the file read-only to the Windows calls. Linux lets root
  // write regardless of these bits, so under root the refusals below depend on an explicit check
  // of the attribute.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    EXPECT_EQ(Open("ro", GENERIC_WRITE, 0, disposition), INVALID_HANDLE_VALUE) << disposition;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << disposition;
  }
  HANDLE h = Open("ro", GENERIC_READ, 0, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The old content also shows that the refused CREATE_ALWAYS and TRUNCATE_EXISTING emptied
  // nothing.
  EXPECT_EQ(ReadAll(h), "keep");
  CloseHandle(h);

  HANDLE made = Open("newro", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(Write(made, "x")) << "the creating handle may still write";
  CloseHandle(made);
  EXPECT_EQ(Open("newro", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
}

TEST_F(FileIoTest, ANewTemporaryFileIsItsOwnersAlone) {
  struct Case {
    const char *name;
    DWORD attributes;
    mode_t mode;  // before the umask
  };
  const Case cases[] = {{"plain", FILE_ATTRIBUTE_NORMAL, 0666}, {"scratch", FILE_ATTRIBUTE_TEMPORARY, 0600}};
  // The umask can only be read by setting it, so it is replaced and put back at once. With a mask
  // of 022, the plain file is expected as 0644 and the temporary one stays 0600.
  mode_t mask = umask(022);
  umask(mask);
  for (const Case &c : cases) {
    HANDLE h = Open(c.name, GENERIC_WRITE, 0, CREATE_NEW, c.attributes);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.name;
    CloseHandle(h);
    struct stat st {};
    ASSERT_EQ(stat((tmp.path() + "/" + c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode & ~mask) << c.name;
  }
}

TEST_F(FileIoTest, LocksExcludeOtherHandlesAndProcesses) {
  tmp.write("locked", std::string(64, 'x'));
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE a = Open("locked", GENERIC_READ | GENERIC_WRITE, share, OPEN_EXISTING);
  HANDLE b = Open("locked", GENERIC_READ | GENERIC_WRITE, share, OPEN_EXISTING);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);

  // Covers bytes 0 to 9, so b is refused at 5 and may read from 10.
  ASSERT_TRUE(LockFile(a, 0, 0, 10, 0));
  EXPECT_EQ(ReadAll(a, 4), "xxxx") << "the holder reads its own range";
  SetFilePointer(b, 5, nullptr, FILE_BEGIN);
  EXPECT_EQ(ReadAll(b, 2), "<failed 33>");
  SetFilePointer(b, 10, nullptr, FILE_BEGIN);
  EXPECT_EQ(ReadAll(b, 2), "xx");
  // Bytes 9 to 13 meet the held range in byte 9 alone, which is enough to refuse the lock.
  EXPECT_FALSE(LockFile(b, 9, 0, 5, 0));
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  EXPECT_FALSE(LockFile(a, 5, 0, 1, 0)) << "locks never overlap, even the holder's own";
  // An unlock has to name exactly the locked range, through the handle that locked it: half the
  // range fails here, and the right range through b fails next.
  EXPECT_FALSE(UnlockFile(a, 0, 0, 5, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_FALSE(UnlockFile(b, 0, 0, 10, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  ASSERT_TRUE(UnlockFile(a, 0, 0, 10, 0));
  SetFilePointer(b, 5, nullptr, FILE_BEGIN);
  EXPECT_EQ(ReadAll(b, 2), "xx");

  // Another process's lock, as a Linux open-file-description lock.
  int other = open((tmp / "locked").c_str(), O_RDWR);
  // Such a lock belongs to the open file description, not the process, so a separate open() in
  // this same process conflicts just as another process would.
  ASSERT_GE(other, 0);
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 20;
  fl.l_len = 10;
  ASSERT_EQ(fcntl(other, F_OFD_SETLK, &fl), 0) << strerror(errno);
  SetFilePointer(a, 25, nullptr, FILE_BEGIN);
  DWORD n;
  EXPECT_FALSE(WriteFile(a, "y", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  // Bytes 29 and 30: only the first lies in the foreign lock on 20 to 29.
  EXPECT_FALSE(LockFile(a, 29, 0, 2, 0));
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);

  // And ours as the other process sees it.
  ASSERT_TRUE(LockFile(a, 40, 0, 4, 0));
  // F_OFD_GETLK asks whether this lock could be placed. On conflict it overwrites the record with
  // the lock in the way, otherwise it sets only the type to F_UNLCK. Zeroing the record also keeps
  // l_pid at 0, which these commands require.
  struct flock probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 41;
  probe.l_len = 1;
  ASSERT_EQ(fcntl(other, F_OFD_GETLK, &probe), 0);
  EXPECT_EQ(probe.l_type, F_WRLCK);
  CloseHandle(a);
  // The first query overwrote the record, so it is filled in again. Handle b is still open on the
  // file, so the release must come from closing a alone.
  probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 41;
  probe.l_len = 1;
  ASSERT_EQ(fcntl(other, F_OFD_GETLK, &probe), 0);
  EXPECT_EQ(probe.l_type, F_UNLCK) << "closing the handle releases its locks";
  close(other);
  CloseHandle(b);
}

TEST_F(FileIoTest, StaleHandlesFail) {
  HANDLE h = Open("s", GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_TRUE(CloseHandle(h));
  // Opened only after the first close, so that the table has a freed slot to reuse. The old value
  // must then fail rather than reach the new file.
  HANDLE again = Open("s", GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(again, INVALID_HANDLE_VALUE);
  EXPECT_NE(again, h) << "a reused slot gets a new generation";
  DWORD n;
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_TRUE(CloseHandle(again));
}

TEST_F(FileIoTest, DevicesAndDirectories) {
  HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(Write(nul, "gone"));
  EXPECT_EQ(ReadAll(nul), "");
  EXPECT_EQ(GetFileType(nul), static_cast<DWORD>(FILE_TYPE_CHAR));
  CloseHandle(nul);
  HANDLE nulTxt = Open("nul.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(nulTxt, INVALID_HANDLE_VALUE);
  CloseHandle(nulTxt);
  EXPECT_NE(access((tmp / "nul.txt").c_str(), F_OK), 0) << "nul.txt is the device, not a file";

  EXPECT_EQ(CreateFileA("COM1", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  tmp.write("d/x", "");
  EXPECT_EQ(Open("d", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // A directory opens only with this flag; the same call without it was just denied.
  HANDLE dir = Open("d", GENERIC_READ, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_NE(dir, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(dir, &info));
  EXPECT_EQ(info.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  CloseHandle(dir);
}

TEST_F(FileIoTest, DeletesOnCloseAndSetsTimes) {
  HANDLE scratch = Open("scratch", GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(scratch, INVALID_HANDLE_VALUE);
  EXPECT_EQ(access((tmp / "scratch").c_str(), F_OK), 0);
  CloseHandle(scratch);
  EXPECT_NE(access((tmp / "scratch").c_str(), F_OK), 0);

  HANDLE h = Open("timed", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  FILETIME written = {0x12345600, 0x01D00000};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
  FILETIME readBack, created;
  ASSERT_TRUE(GetFileTime(h, &created, nullptr, &readBack));
  EXPECT_EQ(readBack.dwLowDateTime, written.dwLowDateTime);
  EXPECT_EQ(readBack.dwHighDateTime, written.dwHighDateTime);
  // FILETIME counts units of 100 nanoseconds, so this differs from the file's own creation time by
  // one second.
  FILETIME otherCreation = {created.dwLowDateTime + 10000000, created.dwHighDateTime};
  EXPECT_FALSE(SetFileTime(h, &otherCreation, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  CloseHandle(h);
}

}  // namespace
