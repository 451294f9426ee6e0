// File-name normalisation and resolution: devices, type extensions, the
// search along the path, 8.3 volumes, reserved names, and the dialog and
// prompt paths of a designer and of a server agent. They run with the real
// database layer and output devices; the dialogs answer Cancel, as without a
// display.
#include "foundation/file_name_resolution.h"

#include <gtest/gtest.h>

#include <string>

#include "data/engine/database_layer.h"
#include "foundation/command_settings.h"
#include "foundation/current_directory.h"
#include "foundation/foundation_test_support.h"
#include "foundation/runtime_settings.h"
#include "foundation/startup_switches.h"
#include "reports/device_references.h"
#include "reports/file_print_driver.h"
#include "foundation/runtime_error.h"
#include "foundation/string_heap.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "reports/output_device_services.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/foundation/upper_floor_doubles.h"

namespace {

// Runs file names through normalisation, path search and the dialog and prompt routes, and
// compares the resulting name or the error raised. The fixture's folder d serves as drive D:, with
// D:\WORK as the current folder, so expected names are full D: paths. Normalize turns either
// outcome into one string, which lets most cases be tables of type, name, flags and result. The
// search path and the server mode outlive a single call, so TearDown resets both before the base
// fixture is taken down.
class ResolutionTest : public VolumeFixture {
 protected:
  void SetUp() override {
    VolumeFixture::SetUp();
    InstallDatabaseLayerServices();
    InstallOutputDeviceServices();
    tmp.write("d/LIB/PROG.JS", "p");
    tmp.write("d/TOOLS DIR/TOOL.JS", "t");
    tmp.write("d/LIB/My Report.jrp", "r");
  }
  void TearDown() override {
    SetFileSearchPath("");
    SetServerModeValue(-1);
    VolumeFixture::TearDown();
  }

  // The normalised name, or "error N: text".
  static std::string Normalize(int type, const char *name, DWORD flags) {
    std::string result;
    // The lambda copies the name into result while out still exists; when an error is raised
    // instead, result stays empty and the error number decides what is returned.
    int error = RaisedError([&] {
      CFileName out;
      result = NormalizeFileName(out, type, name, flags);
    });
    if (error) return "error " + std::to_string(error) + ": " + GetErrorText();
    return result;
  }

  ScopedEnv settings{"VELMORA_SETTINGS_DIR", (tmp / "win").c_str()};  // no win.ini: no printers
  CancellingFileDialogs dialogs;
};

TEST_F(ResolutionTest, NamesBecomeFullWithTheirTypesExtension) {
  // In these rows type 12 adds .js to a name without an extension, while type 41 adds nothing. An
  // extension already there is kept in its own case.
  struct Case {
    int type;
    const char *name;
    DWORD flags;
    std::string result;
  } cases[] = {
      {12, "  A.JS  ", 0, "D:\\WORK\\A.JS"},
      {12, "PROG", 0, "D:\\WORK\\PROG.js"},
      {12, "PROG.", 0, "D:\\WORK\\PROG."},  // an empty extension is kept
      {41, "PLAIN", 0, "D:\\WORK\\PLAIN"},
      {12, "  PROG  ", 0x400, "PROG"},      // trimmed only
      {12, "..\\LIB\\PROG", 0, "D:\\LIB\\PROG.js"},
  };
  for (const auto &k : cases) EXPECT_EQ(Normalize(k.type, k.name, k.flags), k.result) << k.name;
}

TEST_F(ResolutionTest, DeviceNamesRaise185OrGiveAnEmptyName) {
  // Flag 0x80 turns the error for a device name into an empty name, and 0x100 with it gives the
  // trimmed name back. LPT1 counts as a device even with an extension, but FILE only without one.
  struct Case {
    const char *name;
    DWORD flags;
    std::string result;
  } cases[] = {
      {"NUL", 0, "error 185: NUL"},
      {"lpt1.txt", 0, "error 185: LPT1.TXT"},
      {"NUL", 0x80, ""},
      {" nul ", 0x180, "nul"},
      {"con", 0x80, "error 185: con"},  // the device test itself refuses AUX and CON
      {"FILE", 0x80, ""},
      {"FILE.TXT", 0x80, "D:\\WORK\\FILE.TXT"},
  };
  for (const auto &k : cases) EXPECT_EQ(Normalize(12, k.name, k.flags), k.result) << k.name;
}

TEST_F(ResolutionTest, SearchesTheNameThenAlongThePath) {
  // The path mixes both kinds of quotes, commas, semicolons, stray spaces and a closing backslash,
  // and includes a folder that does not exist; the search must cope with all of it.
  SetFileSearchPath(("\"D:\\TOOLS DIR\" , D:\\LIB\\;'D:\\NOWHERE'"));
  // Flag 0x10 asks for the search. A name found nowhere raises error 7; with 0x80 added it gives
  // an empty name, and with 0x100 as well the full name in the current folder.
  struct Case {
    const char *name;
    DWORD flags;
    std::string result;
  } cases[] = {
      {"a", 0x10, "D:\\WORK\\A.JS"},  // its own full name first
      {"prog", 0x10, "D:\\LIB\\PROG.JS"},  // found whatever its case, named as the folder holds it
      {"tool.js", 0x10, "D:\\TOOLS DIR\\TOOL.JS"},
      {"\\LIB\\PROG", 0x10, "D:\\LIB\\PROG.JS"},
      {"my report.JRP", 0x10, "D:\\LIB\\My Report.jrp"},
      {"missing", 0x10, "error 7: missing.js"},
      {"missing", 0x90, ""},
      {"missing", 0x190, "D:\\WORK\\missing.js"},
  };
  for (const auto &k : cases) EXPECT_EQ(Normalize(12, k.name, k.flags), k.result) << k.name;
  // The path is handed back exactly as it was set, quotes and spaces included.
  EXPECT_STREQ(GetFileSearchPath(), "\"D:\\TOOLS DIR\" , D:\\LIB\\;'D:\\NOWHERE'");
}

TEST_F(ResolutionTest, VolumesWithoutLongNamesTakeShortNames) {
  // Twelve characters are an 8.3 name: eight, the dot and three.
  ASSERT_TRUE(SetVolumeMaxComponentLength("D:", 12));
  // Both parts are cut separately, so VERYLONGNAME.TEXT becomes VERYLONG.TEX. A space cannot be
  // cut away and raises error 185 instead.
  struct Case {
    int type;
    const char *name;
    std::string result;
  } cases[] = {
      {41, "VERYLONGNAME.TEXT", "D:\\WORK\\VERYLONG.TEX"},
      {12, "ABCDEFGHIJ", "D:\\WORK\\ABCDEFGH.js"},
      {12, "SHORT.JS", "D:\\WORK\\SHORT.JS"},
      {41, "A.LONGEXT", "D:\\WORK\\A.LON"},
      {12, "MY FILE.JS", "error 185: D:\\WORK\\MY FILE.JS"},
  };
  for (const auto &k : cases) EXPECT_EQ(Normalize(k.type, k.name, 0), k.result) << k.name;
  EXPECT_EQ(Normalize(12, "C:MY FILE.JS", 0), c + "\\MY FILE.JS");  // C: keeps long names
}

TEST_F(ResolutionTest, ReservedNamesRaise9Or231) {
  CFilePrintDriver driver;  // named, never opened
  driver.SetDevice("D:\\WORK\\LIST.TXT");
  // The slot now points to a local object, so it must be set back to null before this case ends.
  DeviceReference(kPrintFileDevice) = &driver;
  DatabaseLayerFile &file = DatabaseLayerOpenFiles()[1];
  file.name = "D:\\WORK\\KEEP.DBF";
  // A handle other than INVALID_HANDLE_VALUE is what marks the entry as open; no file is opened
  // here.
  file.handle = HANDLE(1);
  // A reserved name is refused only when flag 0x40 or 0x8000 asks for the check. Type 38 then
  // raises error 9, types 0 and 1 raise 231.
  struct Case {
    int type;
    const char *name;
    DWORD flags;
    std::string result;
  } cases[] = {
      {38, "list.txt", 0x40, "error 9: D:\\WORK\\list.txt"},
      {0, "list.txt", 0x40, "error 231: D:\\WORK\\list.txt"},
      {1, "list.txt", 0x8000, "error 231: D:\\WORK\\list.txt"},
      {0, "KEEP", 0x8000, "error 231: D:\\WORK\\KEEP.dbf"},
      {38, "list.txt", 0, "D:\\WORK\\list.txt"},
      {38, "other.txt", 0x8040, "D:\\WORK\\other.txt"},
  };
  for (const auto &k : cases) EXPECT_EQ(Normalize(k.type, k.name, k.flags), k.result) << k.name;
  // Reserved names are compared without regard to case.
  EXPECT_TRUE(IsDeviceOrDriverName("d:\\work\\keep.dbf"));
  file.handle = INVALID_HANDLE_VALUE;  // a closed file no longer reserves its name
  EXPECT_EQ(Normalize(0, "KEEP", 0x8000), "D:\\WORK\\KEEP.dbf");
  DeviceReference(kPrintFileDevice) = nullptr;
  EXPECT_EQ(Normalize(38, "list.txt", 0x40), "D:\\WORK\\list.txt");
  EXPECT_FALSE(IsDeviceOrDriverName(""));
  // The table of open files is not this test's own, so the entry is left without a name.
  file.name.Empty();
}

TEST_F(ResolutionTest, WildcardsAskTheDialogAndAServerAgentAnswersForIt) {
  // Without a display the designer's dialog answers Cancel.
  CFileName out;
  EXPECT_EQ(ResolveFileNameWithDialog(out, 0, "?", 0, 20588), nullptr);
  // A name without wildcards needs no dialog, so the Cancel answer plays no part.
  EXPECT_STREQ(ResolveFileNameWithDialog(out, 12, "A", 0, 20588), "D:\\WORK\\A.js");

  SetServerModeValue(0);
  // In server mode a lone wildcard becomes the mask of its type, *.dbf for 0 and *.* for 41,
  // behind any folder given. Flag 0x20 refuses such a wildcard but lets a plain name through. A
  // wildcard inside a longer name is returned unchanged.
  struct Case {
    int type;
    const char *name;
    DWORD flags;
    const char *result;  // null: none
  } cases[] = {
      {0, "?", 0, "*.dbf"},
      {0, "?", 0x20, nullptr},
      {41, "D:\\DATA\\?", 0, "D:\\DATA\\*.*"},
      {12, " * ", 0, "*.js"},
      {12, "D:\\DATA\\", 0, "D:\\DATA\\.js"},
      {12, "a?c.txt", 0, "a?c.txt"},
      {12, "B", 0x20, "D:\\WORK\\B.js"},
  };
  for (const auto &k : cases) {
    const char *result = ResolveFileNameWithDialog(out, k.type, k.name, k.flags, 20588);
    if (k.result) {
      ASSERT_NE(result, nullptr) << k.name;
      EXPECT_STREQ(result, k.result) << k.name;
    } else {
      EXPECT_EQ(result, nullptr) << k.name;
    }
  }
}

TEST_F(ResolutionTest, ArgumentsAreKeptOrInterned) {
  const char *text = nullptr;
  ASSERT_TRUE(ResolveFileNameArgument("A", 12, &text, 0, 20588, false));
  EXPECT_STREQ(text, "D:\\WORK\\A.js");
  const char *kept = text;
  ASSERT_TRUE(ResolveFileNameArgument("..\\LIB\\PROG.JS", 12, &text, 0, 20588, false));
  // Without interning, each result goes into the same storage, so the second call has overwritten
  // the text kept points to. A caller must use or copy the name before asking for the next.
  EXPECT_EQ(text, kept);  // the one kept last name
  EXPECT_STREQ(text, "D:\\LIB\\PROG.JS");

  // The heaps must exist before a name is interned, and the interned name is freed before they
  // are.
  InitStringHeaps();
  const char *interned = nullptr;
  ASSERT_TRUE(ResolveFileNameArgument("A", 12, &interned, 0, 20588, true));
  EXPECT_NE(interned, kept);
  EXPECT_STREQ(interned, "D:\\WORK\\A.js");
  HeapFree(const_cast<char *>(interned));
  FreeStringHeaps();

  EXPECT_FALSE(ResolveFileNameArgument(nullptr, 12, &text, 0, 20588, false));  // the prompt is cancelled
  // With flags 0x90 a missing file gives an empty name rather than an error, and the argument
  // function reports that as false.
  EXPECT_FALSE(ResolveFileNameArgument("missing", 12, &text, 0x90, 20588, false));
}

}  // namespace

namespace {

// Normalises a name for writing with a presenter that answers the save
// question with `answer`; gives the name, "error N" or "statement ended".
std::string NormalizeForWrite(const char *name, int answer, int *questions) {
  RuntimeReadyScope ready;
  ErrorHostScope<> hosts;
  hosts.presenter.boxAnswer = answer;
  RuntimeModeScope mode;
  // With this flag an error ends the run with a CEndIntExecException, which the handler below
  // turns into text.
  mode.flags()[0] |= kModeEndRunOnError;
  // Cleared first so that the number read in the handler belongs to this call.
  SetErrorWord(0);
  std::string result;
  try {
    CFileName out;
    result = NormalizeFileName(out, 12, name, kResolveWrite);
  } catch (const CEndIntExecException &e) {
    if (e.m_code == kEndExecNestedError) result = "error " + std::to_string(GetErrorWord());
    else if (e.m_code == kEndExecSkipStatement) result = "statement ended";
    else throw;
  }
  *questions = hosts.presenter.boxes;
  return result;
}

}  // namespace

TEST_F(ResolutionTest, FilesToBeWrittenAreProbedOrConfirmed) {
  RuntimeSettings &settings = GetRuntimeSettings();
  // The settings are shared, so a copy is kept and put back after the loop; the checks in the loop
  // do not stop the test on failure, so that line is reached.
  const RuntimeSettings saved = settings;
  struct Case {
    const char *name;
    bool safety;
    int answer;
    std::string result;
    int questions;
  } cases[] = {
      {"NEW.JS", true, IDNO, "D:\\WORK\\NEW.JS", 0},          // a new file is only probed
      {"NODIR\\NEW.JS", true, IDNO, "error 1", 0},           // ... and must be creatable
      {"A.JS", true, IDYES, "D:\\WORK\\A.JS", 1},             // an existing one needs a Yes
      {"A.JS", true, IDNO, "statement ended", 1},             // No ends the statement
      {"A.JS", false, IDNO, "D:\\WORK\\A.JS", 0},             // without safety nobody is asked
  };
  for (const Case &k : cases) {
    settings.safety = k.safety;
    int questions = 0;
    EXPECT_EQ(NormalizeForWrite(k.name, k.answer, &questions), k.result) << k.name;
    EXPECT_EQ(questions, k.questions) << k.name;
  }
  settings = saved;
  EXPECT_FALSE(FileExists("D:\\WORK\\NEW.JS"));  // the probe leaves nothing behind
  // Even after a Yes, or without safety, resolving the name leaves the existing file's content
  // alone.
  EXPECT_EQ(TempDir::read(d + "/WORK/A.JS"), "a");
}

TEST_F(ResolutionTest, TheSharingCheckRefusesAFileOpenElsewhere) {
  RuntimeSettings &settings = GetRuntimeSettings();
  const bool safety = settings.safety;
  // With safety off no question is asked, so the outcome depends on the sharing check alone.
  settings.safety = false;
  SharingCheckSwitch() = true;
  // Share mode 0 refuses every other opening of the file for as long as this handle is held.
  HANDLE held = CreateFileA("D:\\WORK\\A.JS", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  int questions = 0;
  EXPECT_EQ(NormalizeForWrite("A.JS", IDYES, &questions), "error 108");
  CloseHandle(held);
  // The check is still switched on; closing the handle is what lets the same name through.
  EXPECT_EQ(NormalizeForWrite("A.JS", IDYES, &questions), "D:\\WORK\\A.JS");
  SharingCheckSwitch() = false;
  settings.safety = safety;
}
