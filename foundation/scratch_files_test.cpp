/*
 * Runs the scratch-file functions against a real temporary folder, and also checks the file-name
 * registry and the progress prompts, which reach the user through the same host. The fixture
 * installs a recording host, a fake database layer and the resource library, so that message texts
 * can be compared in full. The folder is known by two names, dir_ for direct access and directory_
 * for the calls under test. Settings and the temporary directory are shared by the whole process
 * and are put back after each test; the template toggle is not, so no test may assume its state.
 */
#include "foundation/scratch_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "foundation/file_name_manager.h"
#include "foundation/resource_library.h"
#include "foundation/runtime_settings.h"
#include "foundation/talk.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/module.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/platform/temp_dir.h"
#include "tests/support/foundation/upper_floor_doubles.h"

namespace {

// Keeps the status prompts, the navigator notices and the output.
class TalkHost : public ShutdownThrowsHost {
 public:
  void SetStatusPromptText(const std::string &text, bool) override { prompts.push_back(text); }
  void NotifyNavigatorOfFile(const std::string &name) override { notices.push_back(name); }
  // Flattens the three arguments into one string, so a test can compare whole calls: "11 records"
  // with flags 0 and held 1 becomes "11 records|0|1".
  void OutputText(const std::string &text, int flags, unsigned held) override {
    outputs.push_back(text + "|" + std::to_string(flags) + "|" + std::to_string(held));
  }
  std::vector<std::string> prompts, notices, outputs;
};

class ScratchFilesTest : public ::testing::Test {
 protected:
  // The resource module must be set before a test runs, because the expected prompts and the
  // scrap-file prefix are resource texts. The settings are copied here so that TearDown can undo a
  // test's changes.
  void SetUp() override {
    library_ = LoadLibraryA("VELM0009.DLL");
    ASSERT_NE(library_, nullptr);
    SetResourceModule(library_);
    settings_ = GetRuntimeSettings();
    directory_ = *LinuxPathToWindowsName(dir_.path()) + "\\";
  }
  // The resource module is reset before the library is freed, so that it does not refer to an
  // unloaded library.
  void TearDown() override {
    GetRuntimeSettings() = settings_;
    SetTemporaryDirectory("");
    SetResourceModule(nullptr);
    FreeLibrary(library_);
  }
  // Writes through the Linux path and returns the Windows name of the same file, ready for the
  // functions under test.
  std::string File(const std::string &name, const std::string &bytes = "data") {
    dir_.write(name, bytes);
    return directory_ + name;
  }

  TempDir dir_;
  std::string directory_;
  ErrorHostScope<TalkHost> hosts;
  FakeDatabaseLayer database_;
  NoOutputDevices devices_;

 private:
  HMODULE library_ = nullptr;
  RuntimeSettings settings_;
};

bool Exists(const std::string &name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST_F(ScratchFilesTest, ScratchNamesAlternateTheirTemplatesAndAreCreatedAtOnce) {
  std::string first, second, third;
  ASSERT_TRUE(MakeScratchFileName(&first, directory_.c_str()));
  SetTemporaryDirectory(directory_);
  ASSERT_TRUE(MakeScratchFileName(&second, nullptr));
  // Passes the folder without its trailing backslash, so the separator has to be added; the prefix
  // check below would fail otherwise.
  ASSERT_TRUE(MakeScratchFileName(&third, directory_.substr(0, directory_.size() - 1).c_str()));
  // The toggle belongs to the program, so the first template seen here is
  // whichever comes next; the two alternate.
  auto templateOf = [&](const std::string &name) {
    // Tells the templates apart by length as well as prefix, because the random part of a "VLM"
    // name may itself begin with 2: such a name has 9 characters, a "VLM2" name 10.
    std::string file = name.substr(directory_.size());
    return file.size() == 10 && file.compare(0, 4, "VLM2") == 0 ? 2 : file.size() == 9 ? 1 : 0;
  };
  ASSERT_NE(templateOf(first), 0) << first;
  EXPECT_NE(templateOf(first), templateOf(second));
  EXPECT_EQ(templateOf(first), templateOf(third));
  for (const std::string &name : {first, second, third}) {
    EXPECT_EQ(name.compare(0, directory_.size(), directory_), 0) << name;
    EXPECT_TRUE(Exists(name)) << name;
  }
  EXPECT_NE(first, third);
  EXPECT_EQ(TempDir::read(dir_.path() + "/" + first.substr(directory_.size())), "");
  // The drive does not exist, so creation fails with something other than a name clash and the
  // function gives false.
  EXPECT_FALSE(MakeScratchFileName(&first, "Q:\\NO\\SUCH\\DRIVE\\"));
}

// Files holding a table's data go to the temporary directory, else to the
// system's temporary folder: never to the current directory.
TEST_F(ScratchFilesTest, TheScratchFolderIsNeverTheCurrentDirectory) {
  // GetTempPathA looks at TMP first, so the variable steers the system's folder to the test's own.
  ScopedEnv tmp("TMP", dir_.path().c_str());
  EXPECT_EQ(ScratchFolder(), directory_) << "no temporary directory: the system's folder";
  SetTemporaryDirectory("D:\\TEMP\\");
  EXPECT_EQ(ScratchFolder(), "D:\\TEMP\\");
}

// A dragged text names its scrap file: what could make the name a path or
// break it goes, the rest is cut to 14 characters (fewer when the folder is
// deep enough for the name to pass 260 characters).
TEST_F(ScratchFilesTest, ScrapNamesKeepTheTextsStartAndNeverAPath) {
  SetTemporaryDirectory(directory_);
  const struct {
    const char *text;
    const char *kept;
  } cases[] = {
      {"   hello world", "hello world"},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmn"},
      {"a/b\\c:d*e|f<g>h?i\"j", "abcdefghij"},
      {"../../etc/passwd", "....etcpasswd"},
      {"one\r\ntwo\tthree", "one two three"},
      {"trailing  \t\n", "trailing"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MakeScrapFileName(c.text, 38), directory_ + "Velmora '" + c.kept + "...'.txt") << c.text;
  // A null text gives the same empty middle part as "".
  EXPECT_EQ(MakeScrapFileName(nullptr, 12), directory_ + "Velmora '...'.js");

  // Pads the folder to 242 characters whatever the length of the temporary path. With "Velmora '"
  // (9) and "...'.txt" (8) that makes 259, which leaves room for one character of the text.
  const std::string deep = directory_ + std::string(241 - directory_.size(), 'd') + "\\";
  SetTemporaryDirectory(deep);
  const std::string name = MakeScrapFileName("abcdefghijklmnopq", 38);
  EXPECT_EQ(name.size(), 260u);
  EXPECT_EQ(name.substr(deep.size()), "Velmora 'a...'.txt");
}

TEST_F(ScratchFilesTest, UniqueFilesAreCreatedExclusively) {
  std::string name = directory_ + "SORTXXXXXX";
  CFile file;
  ASSERT_EQ(CreateUniqueFile(&name, file), 0);
  // "SORT" and the six replaced characters make 10; the name's length never changes.
  EXPECT_EQ(name.size(), directory_.size() + 10);
  EXPECT_NE(name.substr(directory_.size() + 4), "XXXXXX") << name;  // the placeholders were replaced
  file.Write("abc", 3);
  // Nobody else may open it while it is open.
  CFile other;
  CFileException failure;
  // Even a reader that denies nothing to others is refused, because the first handle was created
  // with no sharing at all.
  EXPECT_FALSE(other.Open(name.c_str(), CFile::modeRead | CFile::shareDenyNone, &failure));
  EXPECT_EQ(failure.m_cause, CFileException::sharingViolation);
  file.Close();
  EXPECT_EQ(TempDir::read(dir_.path() + "/" + name.substr(directory_.size())), "abc");

  std::string again = directory_ + "SORTXXXXXX";
  CFile second;
  ASSERT_EQ(CreateUniqueFile(&again, second), 0);
  second.Close();
  EXPECT_NE(again, name);

  // Its bytes are its owner's alone.
  struct stat st {};
  // Read through the Linux path, since the permission bits are a matter of the host file system.
  ASSERT_EQ(stat((dir_.path() + "/" + name.substr(directory_.size())).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::string fixed = directory_ + "FIXED.TMP";  // nothing to make unique
  EXPECT_EQ(CreateUniqueFile(&fixed, second), 1);
  std::string lost = directory_ + "NO_SUCH_DIR\\SORTXXXXXX";
  // The mapped run-time error is also 1 here, so the number alone does not tell a failed creation
  // from a template without placeholders.
  EXPECT_EQ(CreateUniqueFile(&lost, second), 1);  // cannot be created
}

TEST_F(ScratchFilesTest, GuardedDeleteReportsRefusesAndDeletes) {
  std::string plain = File("PLAIN.TXT");
  EXPECT_TRUE(DeleteFileChecked(plain.c_str(), true));
  EXPECT_FALSE(Exists(plain));
  ASSERT_EQ(hosts.host.prompts.size(), 1u);
  EXPECT_EQ(hosts.host.prompts[0], plain + " deleted.");

  EXPECT_FALSE(DeleteFileChecked(plain.c_str(), true));
  EXPECT_EQ(hosts.host.prompts.back(), "File " + plain + " does not exist.");
  GetRuntimeSettings().talk = false;
  EXPECT_FALSE(DeleteFileChecked(plain.c_str(), true));
  // Still 2: with talk off the missing file gives false as before, but no prompt is added.
  EXPECT_EQ(hosts.host.prompts.size(), 2u);

  std::string readOnly = File("LOCKED.TXT");
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(RaisedError([&] { DeleteFileChecked(readOnly.c_str(), false); }), 24);
  EXPECT_EQ(GetErrorText(), readOnly);
  EXPECT_TRUE(Exists(readOnly));

  std::string registered = File("WORK.TMP");
  GetFileNameManager()->Register(registered.c_str(), 0);
  EXPECT_EQ(RaisedError([&] { DeleteFileChecked(registered.c_str(), false); }), 9);
  // The registry outlives the test, so the name is taken out again.
  GetFileNameManager()->Release(registered.c_str());
  EXPECT_TRUE(Exists(registered));

  std::string inUse = File("INUSE.TXT");
  // The holder permits other readers only. The probe asks for read-write access with no sharing,
  // so it fails while the holder is open, and the delete goes through once it is closed.
  CFile holder(inUse.c_str(), CFile::modeRead | CFile::shareDenyWrite);
  database_.sharingCheck = true;
  EXPECT_EQ(RaisedError([&] { DeleteFileChecked(inUse.c_str(), false); }), 108);
  holder.Close();
  EXPECT_TRUE(DeleteFileChecked(inUse.c_str(), false));
}

TEST_F(ScratchFilesTest, RegistryCountsNamesAndTellsTheNavigator) {
  IFileNameManager *registry = GetFileNameManager();
  EXPECT_FALSE(registry->Release("C:\\NOT\\THERE.TMP"));
  registry->Register("C:\\A\\ONE.TMP", 0);
  // The second registration raises the count to 2 and adds flag 2 to the entry without a notice.
  // The notice comes with the release that brings the count to zero.
  registry->Register("C:\\A\\ONE.TMP", 2);
  EXPECT_TRUE(registry->IsRegistered("C:\\A\\ONE.TMP"));
  EXPECT_FALSE(registry->IsRegistered("c:\\a\\one.tmp"));  // compared exactly
  EXPECT_TRUE(registry->Release("C:\\A\\ONE.TMP"));
  EXPECT_TRUE(registry->IsRegistered("C:\\A\\ONE.TMP"));
  EXPECT_TRUE(hosts.host.notices.empty());  // new without flags: no notice
  EXPECT_TRUE(registry->Release("C:\\A\\ONE.TMP"));
  EXPECT_FALSE(registry->IsRegistered("C:\\A\\ONE.TMP"));
  EXPECT_EQ(hosts.host.notices, std::vector<std::string>{"C:\\A\\ONE.TMP"});  // the flags were added

  registry->Register("C:\\A\\TWO.TMP", 1);
  // A new name registered with a flag set is announced at once, unlike the one above that began
  // with 0.
  EXPECT_EQ(hosts.host.notices.size(), 2u);
  EXPECT_EQ(RaisedError([&] { registry->CheckNotRegistered("C:\\A\\TWO.TMP"); }), 9);
  EXPECT_EQ(GetErrorText(), "C:\\A\\TWO.TMP");
  EXPECT_EQ(RaisedError([&] { registry->CheckNotRegistered("C:\\A\\ONE.TMP"); }), 0);
  registry->Release("C:\\A\\TWO.TMP");
}

TEST_F(ScratchFilesTest, ProgressCountsFollowTheTalkInterval) {
  GetRuntimeSettings().talkInterval = 5;
  // With an interval of 5 the first count and the multiples of 5 are shown, so 11 calls leave
  // three prompts.
  for (int n = 1; n <= 11; ++n) ShowProgressCount(n, "%d records");
  EXPECT_EQ(hosts.host.prompts, (std::vector<std::string>{"1 records", "5 records", "10 records"}));
  ShowFinalProgressCount(11, "%d records");
  EXPECT_EQ(hosts.host.prompts.back(), "11 records");
  EndProgressLine();
  EXPECT_EQ(hosts.host.outputs, (std::vector<std::string>{"11 records|0|1", "|19|1"}));
  GetRuntimeSettings().talk = false;
  ShowTalkMessage("quiet", true);
  ShowFinalProgressCount(12, "%d records");
  // Three interval prompts and the final "11 records" make 4; the two calls after talk was
  // switched off add none.
  EXPECT_EQ(hosts.host.prompts.size(), 4u);
}

}  // namespace
