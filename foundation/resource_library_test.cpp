// The start-up of the resource and language libraries: the resource
// library's name from the "Language" key or from the files beside the
// program, the code-page names from the registry, and a start-up probe copied
// into a temporary folder with or without the libraries, to see the program
// load them (the language library also through the registry's ZLAPIPATH), or
// end with the start-up failure message and exit status 1.
#include "foundation/resource_library.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/locale.h"
#include "foundation/res_string.h"
#include "foundation/system_locale.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/registry.h"
#include "tests/support/platform/temp_dir.h"

namespace {

std::string BinDirectory() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

TEST(ResolveFileNameTemplate, LanguageKeyOrTheFilesBesideTheProgram) {
  TempDir dir;
  struct Case {
    const char *settings;  // null: no settings file
    const char *expected;
  } cases[] = {
      {"[CommandSettings]\nLanguage=7\n", "VELM0007.DLL"},
      {"[CommandSettings]\nlanguage = 1a\n", "VELM001a.DLL"},
      {"[CommandSettings]\nLanguage=12345\n", "VELM0009.DLL"},  // five characters: ignored
      {"[CommandSettings]\nLanguage=G1\n", "VELM0009.DLL"},     // not hexadecimal: ignored
      {"[Other]\nLanguage=7\n", "VELM0009.DLL"},
      {nullptr, "VELM0009.DLL"},                                 // the library beside the tests
  };
  for (const auto &c : cases) {
    std::string path = c.settings ? WindowsName(dir.write("VELMO.INI", c.settings)) : std::string();
    EXPECT_EQ(ResolveFileNameTemplate(path, "CommandSettings", "Language", "VELM????.DLL"), c.expected)
        << (c.settings ? c.settings : "(none)");
  }
  EXPECT_EQ(ResolveFileNameTemplate("", "CommandSettings", "Language", "FIXED.DLL"), "FIXED.DLL");
  // Only the program's directory is searched: a library in the current one
  // is never taken.
  std::string cwd = std::filesystem::current_path().string();
  dir.write("VELM0001.DLL", "planted");
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(ResolveFileNameTemplate("", "CommandSettings", "Language", "VELM????.DLL"), "VELM0009.DLL");
  std::filesystem::current_path(cwd);
}

// Writes a string value into the registry file the fixture's environment
// names (the probe reads the same file).
void SetRegistryString(const char *path, const char *name, const std::string &value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                           DWORD(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(ReadCodePageNames, FromTheRegistrysCodePageValues) {
  struct Case {
    const char *oem;  // null: value missing
    const char *ansi;
    const char *oemName;
    const char *ansiName;
  } cases[] = {
      {"850", "1250", "DOS850", "WIN1250"},
      {"1252", "1252", "DOS1252", "WIN1252"},
      {"1992", nullptr, "WIN1992", "WIN1252"},  // second character "9": a Windows page
      {nullptr, nullptr, "DOS437", "WIN1252"},
  };
  for (const auto &c : cases) {
    TempDir dir;
    ScopedEnv registry("VELMORA_REGISTRY", (dir / "registry.reg").c_str());
    const char *key = "System\\CurrentControlSet\\Control\\Nls\\Codepage";
    if (c.oem) SetRegistryString(key, "OEMCP", c.oem);
    if (c.ansi) SetRegistryString(key, "ACP", c.ansi);
    SetCharacterSetNames("WIN1252", "DOS437");
    ReadCodePageNames();
    EXPECT_STREQ(OemCharacterSetName(), c.oemName) << (c.oem ? c.oem : "(none)");
    EXPECT_STREQ(AnsiCharacterSetName(), c.ansiName) << (c.ansi ? c.ansi : "(none)");
  }
  SetCharacterSetNames("WIN1252", "DOS437");
}

struct ProbeRun {
  int status;
  std::string output;
};

// Runs the start-up probe copied into a temporary folder with the libraries
// it is given, against a registry and settings directory of that folder.
class StartupProbe : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnv registry{"VELMORA_REGISTRY", (dir / "registry.reg").c_str()};
  ScopedEnv settings{"VELMORA_SETTINGS_DIR", (dir / "settings").c_str()};

  // Copies the probe and the named libraries (from, to) into the folder and
  // runs it there, from the given working directory (the test's own when
  // empty).
  ProbeRun Run(std::initializer_list<std::pair<const char *, const char *>> libraries, const std::string &arguments,
               const std::string &workingDirectory = "") {
    std::string bin = BinDirectory();
    std::filesystem::copy_file(bin + "/startup_probe", dir / "startup_probe",
                               std::filesystem::copy_options::overwrite_existing);
    for (const auto &[from, to] : libraries) Copy(from, dir / to);
    std::string command = "'" + (dir / "startup_probe") + "' " + arguments + " 2>&1";
    if (!workingDirectory.empty()) command = "cd '" + workingDirectory + "' && " + command;
    FILE *pipe = popen(command.c_str(), "r");
    std::string output;
    char chunk[256];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  }

  // Copies a library of the build into a path.
  static void Copy(const char *library, const std::string &to) {
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(BinDirectory() + "/" + library, to, std::filesystem::copy_options::overwrite_existing);
  }
};

TEST_F(StartupProbe, ResourceLibraryFoundByThePatternBesideTheProgram) {
  ProbeRun run = Run({{"VELM0009.DLL", "VELM0009.DLL"}}, "resources");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, WindowsName(dir / "VELM0009.DLL") + "\nVelmora\n");
}

TEST_F(StartupProbe, ResourceLibraryFoundByTheLanguageKey) {
  std::string ini = WindowsName(dir.write("VELMO.INI", "[CommandSettings]\nLanguage=7\n"));
  ProbeRun run = Run({{"VELM0009.DLL", "VELM0009.DLL"}, {"VELM0009.DLL", "velm0007.dll"}}, "resources '" + ini + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, WindowsName(dir / "velm0007.dll") + "\nVelmora\n");
}

TEST_F(StartupProbe, MissingResourceLibraryEndsWithTheMessageAndStatusOne) {
  ProbeRun run = Run({}, "resources");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "Error (126) loading resource file VELM????.DLL\nCannot start Velmora.\n");
}

TEST_F(StartupProbe, SystemLocaleOpensFromTheProgramsDirectory) {
  ProbeRun run = Run({{"VELM0009.DLL", "VELM0009.DLL"}, {"ZLW32.DLL", "ZLW32.DLL"}}, "locale");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, WindowsName(dir / "VELM0009.DLL") + "\nVelmora\nSYSLOCALE 1252\n");
}

TEST_F(StartupProbe, SystemLocaleTakesTheRegistrysAnsiCodePage) {
  SetRegistryString("System\\CurrentControlSet\\Control\\Nls\\Codepage", "ACP", "1250");
  ProbeRun run = Run({{"VELM0009.DLL", "VELM0009.DLL"}, {"ZLW32.DLL", "ZLW32.DLL"}}, "locale");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, WindowsName(dir / "VELM0009.DLL") + "\nVelmora\nSYSLOCALE 1250\n");
}

// The language library: beside the program, else in a directory of the
// machine's ZLAPIPATH; never from the current directory or the user's value.
TEST_F(StartupProbe, LanguageLibraryFoundThroughZlapipath) {
  Copy("ZLW32.DLL", dir / "zl/lib/ZLW32.DLL");
  struct Case {
    const char *root;  // where ZLAPIPATH is written; null: nowhere
    std::string path;
    const char *expected;
  } cases[] = {
      {nullptr, "", "0x400005"},
      {"HKLM", WindowsName(dir / "none") + ";" + WindowsName(dir / "zl/lib"), "0"},
      {"HKLM", WindowsName(dir / "zl/lib") + "\\", "0"},
      {"HKCU", WindowsName(dir / "zl/lib"), "0x400005"},
  };
  for (const auto &c : cases) {
    std::filesystem::remove(dir / "registry.reg");
    if (c.root) {
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExA(std::string(c.root) == "HKLM" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                                "Software\\Tessaly\\Zlw32", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
                ERROR_SUCCESS);
      RegSetValueExA(key, "ZLAPIPATH", 0, REG_SZ, reinterpret_cast<const BYTE *>(c.path.c_str()),
                     DWORD(c.path.size() + 1));
      RegCloseKey(key);
    }
    EXPECT_EQ(Run({}, "bind").output, std::string(c.expected) + "\n") << c.path;
  }
  // A library in the current directory is not taken.
  std::filesystem::remove(dir / "registry.reg");
  EXPECT_EQ(Run({}, "bind", dir / "zl/lib").output, "0x400005\n");
}

TEST_F(StartupProbe, MissingLanguageLibraryIsFatal) {
  ProbeRun bind = Run({}, "bind");
  EXPECT_EQ(bind.output, "0x400005\n");
  ProbeRun run = Run({{"VELM0009.DLL", "VELM0009.DLL"}}, "locale");
  EXPECT_EQ(run.status, 1);
  char expected[512];
  char format[256], detail[256];
  HMODULE library = LoadLibraryA("VELM0009.DLL");
  SetResourceModule(library);
  LoadResText(30057, format, sizeof format);
  LoadResText(30053, detail, sizeof detail);
  SetResourceModule(nullptr);
  FreeLibrary(library);
  std::snprintf(expected, sizeof expected, format, detail);
  EXPECT_EQ(run.output, WindowsName(dir / "VELM0009.DLL") + "\nVelmora\nVelmora: " + expected + "\n");
}

TEST(ResString, SharedBufferAndCallerBuffer) {
  EXPECT_STREQ(LoadResString(20070), "");  // no library loaded yet
  HMODULE library = LoadLibraryA("VELM0009.DLL");
  ASSERT_NE(library, nullptr);
  SetResourceModule(library);
  char *shared = LoadResString(20070);
  EXPECT_STREQ(shared, "Velmora");
  EXPECT_EQ(LoadResStringEx(10001, 0), shared);  // the same buffer, overwritten
  EXPECT_STRNE(shared, "Velmora");
  char small[4];
  EXPECT_EQ(LoadResText(20070, small, sizeof small), 3);
  EXPECT_STREQ(small, "Vel");
  EXPECT_EQ(LoadResText(9, small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  SetResourceModule(nullptr);
  FreeLibrary(library);
}

}  // namespace
