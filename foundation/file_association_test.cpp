// Documents and the programs associated with them through the registry's
// file classes.
#include "foundation/file_association.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/foundation_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/registry.h"

namespace {

// Gives each test a small registry and two files on the test volume. The registered classes each
// stand for one form of open command, and the tests look them up through the association
// functions.
class AssociationTest : public VolumeFixture {
 protected:
  void SetUp() override {
    VolumeFixture::SetUp();
    // Both files exist, but only .txt gets a class, so a failed search for the picture's program
    // comes from the missing class and not from a missing file.
    tmp.write("d/WORK/FILE.TXT", "t");
    tmp.write("d/WORK/PICTURE.PCX", "p");
    SetDefault(".txt", "txtfile");
    SetDefault("txtfile\\shell\\open\\command", "C:\\X.EXE \"%1\" /p");
    SetDefault(".log", "logfile");
    SetDefault("logfile\\shell\\open\\command", "C:\\VIEW.EXE /l %l");
    SetDefault(".ini", "inifile");
    SetDefault("inifile\\shell\\open\\command", "C:\\EDIT.EXE");
    SetDefault(".two", "twofile");
    SetDefault("twofile\\shell\\open\\command", "C:\\CMP.EXE %1 %1");
    // This class has no open command: the extension counts as registered, yet no command can be
    // built from it.
    SetDefault(".nocmd", "nocmdfile");
  }

  // The ASSERT macro needs a function returning void, and on failure it leaves only this helper,
  // not the test's SetUp.
  static void SetDefault(const char *key, const char *value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &handle, nullptr),
              ERROR_SUCCESS);
    // The size includes the closing zero, as REG_SZ data requires.
    RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(value), DWORD(std::strlen(value) + 1));
    RegCloseKey(handle);
  }

  // Members are constructed after the base class and before SetUp runs, so tmp is ready for the
  // path and the variable is in place before the first key is written.
  ScopedEnv registry{"VELMORA_REGISTRY", (tmp / "registry.reg").c_str()};
};

// The name only selects the class, while the document goes into the command, so the two may
// differ. Upper-case names also check that keys written in lower case are found.
TEST_F(AssociationTest, OpenCommandsTakeTheDocument) {
  struct Case {
    const char *name;
    const char *document;
    const char *command;  // null: none
  } cases[] = {
      {"FILE.TXT", "FILE.TXT", "C:\\X.EXE \"FILE.TXT\" /p"},
      {"OTHER.LOG", "D:\\A B.LOG", "C:\\VIEW.EXE /l D:\\A B.LOG"},
      {"SET.INI", "D:\\A B.INI", "C:\\EDIT.EXE \"D:\\A B.INI\""},
      {"SET.INI", "\"D:\\Q.INI\"", "C:\\EDIT.EXE \"D:\\Q.INI\""},
      {"X.TWO", "A", "C:\\CMP.EXE A A"},
      {"X.NOCMD", "A", nullptr},
      {"X.UNKNOWN", "A", nullptr},
      {"NOEXT", "A", nullptr},
      {"FILE.TXT", "A\" /evil \"B", nullptr},  // a quote inside would end the command's quoting
  };
  for (const auto &c : cases) {
    CString command = "unchanged";
    bool found = GetAssociatedOpenCommand(c.name, command, c.document);
    EXPECT_EQ(found, c.command != nullptr) << c.name << " " << c.document;
    // The text is compared only where a command is expected; for the other cases the result alone
    // matters.
    if (c.command) {
      EXPECT_STREQ(command, c.command) << c.name;
    }
  }
}

TEST_F(AssociationTest, RegisteredExtensionsAndTheirPrograms) {
  EXPECT_TRUE(IsRegisteredExtension("D:\\WORK\\FILE.TXT"));
  EXPECT_TRUE(IsRegisteredExtension("a.nocmd"));
  EXPECT_FALSE(IsRegisteredExtension("PICTURE.PCX"));
  EXPECT_FALSE(IsRegisteredExtension("NOEXT"));
  CString program;
  ASSERT_TRUE(FindAssociatedExecutable("D:\\WORK\\FILE.TXT", program));
  // Only the program's path is expected, without the "%1" argument and the /p switch of the open
  // command.
  EXPECT_STREQ(program, "C:\\X.EXE");
  EXPECT_FALSE(FindAssociatedExecutable("D:\\WORK\\PICTURE.PCX", program));
  // Here the class exists but the file does not, the reverse of the picture above.
  EXPECT_FALSE(FindAssociatedExecutable("D:\\WORK\\MISSING.TXT", program));
}

}  // namespace
