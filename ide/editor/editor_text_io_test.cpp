// Texts through an editor window's kernel and real files: every byte comes
// back as it was read, the first save of an existing file keeps a backup and
// later ones do not, a save that cannot finish leaves the old file whole,
// and long lines raise the line limit up to the longest line the editor
// takes (a longer one fails the load, and an insertion takes none of it).
#include "ide/editor/editor_text_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/file_name.h"
#include "foundation/file_stream.h"
#include "foundation/resource_library.h"
#include "ide/editor/editor_test_fixture.h"
#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/kernel_api.h"
#include "ide/editor/kernel/kernel_opcodes.h"
#include "platform/mfc/file_call_table.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "tests/support/platform/temp_dir.h"

namespace editor {
namespace {

using namespace edit_kernel;

// Drives a view and its kernel over real files in a temporary directory. The tests load a file,
// type into the text, save it and compare the bytes on disk, with a new stream opened for each
// load and save. The view is made from the base fixture's settings, so it is created after them
// and released before them. One test swaps the installed file call table to make saves fail, and
// has to put the kernel's table back before files are used normally again.
class EditorTextIo : public StandardKernelTest {
 protected:
  void SetUp() override {
    StandardKernelTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is checked here
    // before its objects are used.
    if (HasFatalFailure()) return;
    // With this base the limit's steps are 1152, 1280, 1536, 2048, 3072 and 4096; the lengths in
    // the tests below are chosen around them.
    api->maxLineLength = 1024;
    view = std::make_unique<CScrivView>(&settings, true);
    ASSERT_TRUE(view->HasKernel());
  }
  void TearDown() override {
    view.reset();
    StandardKernelTest::TearDown();
  }
  std::string File(const std::string &name, const std::string &bytes) { return WindowsName(dir.write(name, bytes)); }
  std::string Bytes(const std::string &name) { return TempDir::read(dir / name); }
  void Run(CommandString &commands) { settings.ExecuteKernelCommands(commands.Data(), &view->View()); }
  KernelTransfer Load(const std::string &name) {
    CFileStream stream;
    EXPECT_TRUE(stream.Open(name.c_str(), CFile::modeRead | CFile::shareDenyWrite, nullptr));
    return LoadKernelText(*view, stream);
  }
  int Save(const std::string &name, bool existed) {
    CFileStream stream;
    // Reading access is enough, because the new contents go through the safe rewrite and not
    // straight into this file.
    EXPECT_TRUE(stream.Open(name.c_str(), CFile::modeRead | CFile::shareDenyWrite, nullptr));
    return SaveKernelTextSafely(*view, stream, existed);
  }
  int32_t Lines() const { return static_cast<int32_t>(view->Status()->lineCount); }

  TempDir dir;
  std::unique_ptr<CScrivView> view;
};

TEST_F(EditorTextIo, SavedBytesAreTheLoadedOnesWithTheEditsInPlace) {
  // The cases cover a missing last line end, a trailing 0x1A byte, lone CR and LF ends and an
  // empty file. An empty typed string leaves a plain round trip.
  const struct {
    const char *file;
    const char *typed;  // at line 1, column 1
    const char *saved;
  } cases[] = {
      {"one\r\ntwo\r\n", "", "one\r\ntwo\r\n"},
      {"one\r\ntwo", "x", "xone\r\ntwo"},  // the last line keeps having no line end
      {"one\r\ntwo\r\n\x1A", "x", "xone\r\ntwo\r\n\x1A"},
      {"one\ntwo\rthree\n\r", "", "one\ntwo\rthree\n\r"},
      {"", "new", "new"},
  };
  for (const auto &c : cases) {
    // The same file is written anew for each case, and the load replaces the text left by the case
    // before.
    const std::string name = File("a.txt", c.file);
    ASSERT_TRUE(Load(name).Succeeded()) << c.file;
    view->InsertString(c.typed);
    EXPECT_EQ(Save(name, false), 0);
    EXPECT_EQ(Bytes("a.txt"), c.saved) << c.file;
  }
}

TEST_F(EditorTextIo, OnlyASaveOfAFileThatExistedMakesItsBackup) {
  const std::string name = File("prog.js", "original\r\n");
  CFileName backupName = name.c_str();
  MakeBackupFileName(backupName, nullptr);
  // Cuts the directory off the backup's name and joins the rest to the host's path. The position
  // comes from the original name, so both names must share their directory part.
  const std::string backup = dir / std::string(backupName.Text()).substr(name.rfind('\\') + 1);
  ASSERT_TRUE(Load(name).Succeeded());
  view->InsertString("first ");
  ASSERT_EQ(Save(name, true), 0);
  EXPECT_EQ(Bytes("prog.js"), "first original\r\n");
  EXPECT_EQ(TempDir::read(backup), "original\r\n");
  view->InsertString("second ");
  ASSERT_EQ(Save(name, false), 0);
  EXPECT_EQ(Bytes("prog.js"), "first second original\r\n");
  // A backup made by the second save would hold "first original" here.
  EXPECT_EQ(TempDir::read(backup), "original\r\n") << "the second save kept no backup";
}

// A directory that takes no new file, as a read-only one does for anybody
// but its owner's root: the twin of the rewrite cannot be made.
HANDLE RefuseNewFiles(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                      DWORD flags, HANDLE model) {
  // Only calls that would create a file are refused; opening an existing one still works.
  if (disposition == CREATE_NEW || disposition == CREATE_ALWAYS) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Goes to the kernel's own table, since the installed one would lead back to this function.
  return KernelFileCalls().pfnCreateFile(name, access, share, security, disposition, flags, model);
}

// A full disk.
BOOL FailWrites(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
  // Reports no bytes written and sets the last error, the way a failing WriteFile tells its caller
  // the reason.
  if (written) *written = 0;
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

TEST_F(EditorTextIo, ASaveThatCannotFinishLeavesTheOldFileAndNoTwin) {
  const std::string name = File("keep.txt", "old\r\n");
  ASSERT_TRUE(Load(name).Succeeded());
  view->InsertString("new ");
  // Round 0 refuses the twin itself; round 1 lets it be made but fails the writes into it.
  for (int failure = 0; failure < 2; ++failure) {
    FileCallTable table = KernelFileCalls();
    if (failure == 0) table.pfnCreateFile = RefuseNewFiles;
    else table.pfnWriteFile = FailWrites;
    CFileStream stream;
    ASSERT_TRUE(stream.Open(name.c_str(), CFile::modeRead | CFile::shareDenyWrite, nullptr));
    // Installed only after the stream is open, so that the save alone meets the failing calls.
    InstallFileCallTable(table);
    const int error = SaveKernelTextSafely(*view, stream, true);
    // Put back before the checks, so that neither they nor the next round's Open run into the
    // failing calls.
    InstallFileCallTable(KernelFileCalls());
    EXPECT_NE(error, 0) << failure;
    EXPECT_EQ(Bytes("keep.txt"), "old\r\n") << failure;
    int files = 0;
    // The flag adds 0 or 1, so a total of 1 means that keep.txt is the only file left.
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << "no twin or backup stays behind";
  }
  // The failed saves took nothing from the kernel's text, so an ordinary save still writes the
  // edit.
  EXPECT_EQ(Save(name, false), 0);
  EXPECT_EQ(Bytes("keep.txt"), "new old\r\n");
}

TEST_F(EditorTextIo, LongLinesRaiseTheLimitUpToTheLongestLineTheEditorTakes) {
  // 1000 fits the base of 1024, 1100 needs one raise (1152), 3000 needs five (3072) and 4096 needs
  // the last one. 4097 and 5000 are too long at every step.
  for (size_t length : {size_t{1000}, size_t{1100}, size_t{3000}, size_t{4096}, size_t{4097}, size_t{5000}}) {
    const std::string line(length, 'x');
    const std::string name = File("long.txt", "a\r\n" + line + "\r\nb\r\n");
    // A raise of 0 returns the limit to the base; without it a later length would start from the
    // limit the one before had reached.
    view->SetMaxLineLength(0);
    // Load opens the file again on each call, so every retry reads from the first byte.
    KernelTransfer transfer = LoadRaisingLineLimit(*view, [&] { return Load(name); });
    if (length <= 4096) {
      EXPECT_TRUE(transfer.Succeeded()) << length;
      EXPECT_GE(view->Status()->maxLineLength, static_cast<int16_t>(length));
      EXPECT_EQ(Lines(), 3);
      ASSERT_EQ(Save(name, false), 0);
      EXPECT_EQ(Bytes("long.txt"), "a\r\n" + line + "\r\nb\r\n") << length;
    } else {
      EXPECT_FALSE(transfer.Succeeded()) << length;
      EXPECT_TRUE(transfer.lineTooLong);
      EXPECT_EQ(view->Status()->maxLineLength, 4096);
    }
  }
}

TEST_F(EditorTextIo, AnInsertionRaisesTheLimitFirstOrTakesNothing) {
  view->InsertString("head\r\ntail");
  const struct {
    size_t length;
    bool fits;
  } cases[] = {{10, true}, {2000, true}, {4097, false}};
  for (const auto &c : cases) {
    const std::string name = File("part.txt", "\r\n" + std::string(c.length, 'y') + "\r\n");
    CFileStream stream;
    ASSERT_TRUE(stream.Open(name.c_str(), CFile::modeRead | CFile::shareDenyWrite, nullptr));
    const int16_t before = view->Status()->maxLineLength;
    // The measuring leaves the stream at its start, which lets the insertion below read all of it
    // without opening the file again.
    const int32_t longest = LongestStreamLine(stream);
    EXPECT_EQ(longest, static_cast<int32_t>(c.length));
    EXPECT_EQ(RaiseLineLimitToHold(*view, longest), c.fits);
    if (!c.fits) {
      // The 2000-byte case left the limit at 2048. For 4097 the steps 3072 and 4096 are tried, but
      // neither is stored.
      EXPECT_EQ(view->Status()->maxLineLength, before);
      continue;
    }
    CommandString home;
    home.GoTo(5, 1).Return();
    Run(home);
    KernelTransfer transfer = InsertKernelStream(*view, stream);
    EXPECT_TRUE(transfer.Succeeded()) << c.length;
    EXPECT_EQ(view->GetLineLengthAt(2), static_cast<int16_t>(c.length));
  }
}

}  // namespace
}  // namespace editor
