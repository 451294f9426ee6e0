// The resource library's start-up: its name from the "Language" key or from
// the files beside the program, and a start-up probe copied into a temporary
// folder with or without the libraries, to see the program load them, or end
// with the start-up failure message and exit status 1.
#include "foundation/resource_library.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/res_string.h"
#include "platform/win32/kernel/module.h"
#include "tests/support/temp_dir.h"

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
    std::string path = c.settings ? dir.write("VELMO.INI", c.settings) : std::string();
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

struct ProbeRun {
  int status;
  std::string output;
};

// Copies the probe and the named libraries into dir and runs it there.
ProbeRun RunProbe(const TempDir &dir, std::initializer_list<std::pair<const char *, const char *>> libraries,
                  const std::string &arguments) {
  std::string bin = BinDirectory();
  std::filesystem::copy_file(bin + "/startup_probe", dir / "startup_probe",
                             std::filesystem::copy_options::overwrite_existing);
  for (const auto &[from, to] : libraries)
    std::filesystem::copy_file(bin + "/" + from, dir / to, std::filesystem::copy_options::overwrite_existing);
  std::string command = "'" + (dir / "startup_probe") + "' " + arguments + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  std::string output;
  char chunk[256];
  while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(ResourceLibraryStartup, FoundByThePatternBesideTheProgram) {
  TempDir dir;
  ProbeRun run = RunProbe(dir, {{"VELM0009.DLL", "VELM0009.DLL"}}, "resources");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, dir / "VELM0009.DLL" + "\nVelmora\n");
}

TEST(ResourceLibraryStartup, FoundByTheLanguageKey) {
  TempDir dir;
  std::string settings = dir.write("VELMO.INI", "[CommandSettings]\nLanguage=7\n");
  ProbeRun run =
      RunProbe(dir, {{"VELM0009.DLL", "VELM0009.DLL"}, {"VELM0009.DLL", "velm0007.dll"}}, "resources " + settings);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, dir / "velm0007.dll" + "\nVelmora\n");
}

TEST(ResourceLibraryStartup, MissingLibraryEndsWithTheMessageAndStatusOne) {
  TempDir dir;
  ProbeRun run = RunProbe(dir, {}, "resources");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "Error (126) loading resource file VELM????.DLL\nCannot start Velmora.\n");
}

TEST(ResourceLibraryStartup, SystemLocaleOpensFromTheProgramsDirectory) {
  TempDir dir;
  ProbeRun run = RunProbe(dir, {{"VELM0009.DLL", "VELM0009.DLL"}, {"ZLW32.DLL", "ZLW32.DLL"}}, "locale");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, dir / "VELM0009.DLL" + "\nVelmora\nSYSLOCALE 1252\n");
}

TEST(ResourceLibraryStartup, MissingLanguageLibraryIsFatal) {
  TempDir dir;
  ProbeRun bind = RunProbe(dir, {}, "bind");
  EXPECT_EQ(bind.output, "0x400005\n");
  ProbeRun run = RunProbe(dir, {{"VELM0009.DLL", "VELM0009.DLL"}}, "locale");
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
  EXPECT_EQ(run.output, dir / "VELM0009.DLL" + "\nVelmora\nVelmora: " + expected + "\n");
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
