// Preprocessor tests. The golden cases: every NAME.js in
// testdata/preprocessor is preprocessed (with that folder as the current
// directory and its include/ folder as "INCLUDE") and the result compared
// with NAME.out beside it: one line per output line, the line-number marker
// that follows it first ("----" when none follows), or the error raised with
// its number and line. To accept changed results deliberately, run the test
// with VELMORA_REGENERATE_GOLDEN=1: it then writes the .out files instead of
// comparing them.
#include "script/compiler/preprocessor.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/home_directory.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"
#include "foundation/settings_store.h"
#include "foundation/scratch_files.h"
#include "foundation/text_file_stream.h"
#include "platform/mfc/file.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/kernel/file_management.h"
#include "script/compiler/compile_error.h"
#include "foundation/runtime_error.h"
#include "tests/support/runtime_error_capture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

fs::path TestData() {
  const char *root = std::getenv("VELMORA_TEST_SOURCE_DIR");
  return fs::path(root ? root : ".") / "script" / "compiler" / "testdata" / "preprocessor";
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char *name, const char *value) : m_name(name) {
    if (const char *old = std::getenv(name)) m_old = old, m_had = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (m_had)
      setenv(m_name.c_str(), m_old.c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }

 private:
  std::string m_name, m_old;
  bool m_had = false;
};

// Makes a folder the current directory for the life of the object.
class ScopedDirectory {
 public:
  explicit ScopedDirectory(const fs::path &dir) : m_old(fs::current_path()) { fs::current_path(dir); }
  ~ScopedDirectory() { fs::current_path(m_old); }

 private:
  fs::path m_old;
};

// A file named the system's way (the temporary files are), read whole.
std::string ReadFile(const char *name) {
  CFile file(name, CFile::modeRead | CFile::shareDenyNone);
  std::string bytes(file.GetLength(), '\0');
  bytes.resize(file.Read(bytes.data(), (UINT)bytes.size()));
  return bytes;
}

// The output as text: "NNNN|line", NNNN the marker after the line.
std::string Render(const std::string &bytes) {
  std::string out;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t end = bytes.find("\r\n", i);
    std::string line = bytes.substr(i, end == std::string::npos ? std::string::npos : end - i);
    std::string marker = "----";
    i = end == std::string::npos ? bytes.size() : end + 2;
    if (i + 3 <= bytes.size() && bytes[i] == '\x01') {
      char number[8];
      std::snprintf(number, sizeof number, "%4u", (unsigned char)bytes[i + 1] | (unsigned char)bytes[i + 2] << 8);
      marker = number;
      i += 3;
    }
    out += marker + "|" + line + "\n";
  }
  return out;
}

std::string Preprocess(const std::string &source) {
  std::string result;
  int error = RaisedError([&] {
    CPreProcessor preprocessor;
    result = Render(ReadFile(preprocessor.PreprocessFile(source.c_str(), nullptr)));
  });
  if (error == 0) return result;
  return "error " + std::to_string(error) + " at line " + std::to_string(LastCompileErrorLine()) + ": " +
         GetErrorText() + "\n";
}

// Temporary files go to the test's own folder.
class PreprocessorTest : public ::testing::Test {
 protected:
  TempDir dir, scratch;
  void SetUp() override {
    savedTemporaryDirectory = TemporaryDirectory();
    SetTemporaryDirectory(scratch.path() + "/");
  }
  void TearDown() override { SetTemporaryDirectory(savedTemporaryDirectory); }
  std::string savedTemporaryDirectory;

  std::vector<std::string> ScratchFiles() {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(scratch.path())) names.push_back(entry.path().filename());
    return names;
  }
};

TEST_F(PreprocessorTest, GoldenSourcesGiveTheirOutput) {
  const bool regenerate = std::getenv("VELMORA_REGENERATE_GOLDEN") != nullptr;
  ScopedDirectory here(TestData());
  ScopedEnvironment include("INCLUDE", (TestData() / "include").string().append("/").c_str());
  ScopedEnvironment noLines("PRENOLINE", nullptr);
  ScopedEnvironment keep("PREKEEP", nullptr);
  int compared = 0;
  for (const fs::directory_entry &entry : fs::directory_iterator(TestData())) {
    if (entry.path().extension() != ".js") continue;
    std::string name = entry.path().filename().string();
    std::string result = Preprocess(name);
    fs::path expected = entry.path();
    expected.replace_extension(".out");
    if (regenerate) {
      std::ofstream(expected, std::ios::binary) << result;
      continue;
    }
    ASSERT_TRUE(fs::exists(expected)) << expected << " is missing; regenerate with VELMORA_REGENERATE_GOLDEN=1";
    EXPECT_EQ(result, TempDir::read(expected.string())) << name;
    ++compared;
  }
  if (!regenerate) {
    EXPECT_GE(compared, 15);
  }
  EXPECT_EQ(ScratchFiles(), std::vector<std::string>{}) << "every temporary file is gone";
}

// Every line of a long source comes back with its own number through the
// compiler's source stream, the numbers with a byte 0xFF or 0x1A too.
TEST_F(PreprocessorTest, MarkersCarryEveryLineNumber) {
  std::string source;
  for (int line = 1; line <= 700; ++line) source += "x" + std::to_string(line) + ";\n";
  std::string name = dir.write("long.js", source);
  CPreProcessor preprocessor;
  const char *temp = preprocessor.PreprocessFile(name.c_str(), nullptr);
  std::unique_ptr<ITextFileStream> stream = NewSourceTextFileStream();
  ASSERT_TRUE(stream->Open(temp, 0x40, nullptr));
  char buffer[4097];
  for (int line = 1; line <= 700; ++line) {
    stream->ReadLine(buffer, sizeof buffer);
    ASSERT_EQ(std::string(buffer), "x" + std::to_string(line) + ";");
    ASSERT_EQ(stream->GetLineNumber(), line);
  }
  stream->Close();
}

TEST_F(PreprocessorTest, SwitchesForMarkersAndKeepingFiles) {
  std::string name = dir.write("small.js", "a;\nb;\n");
  std::string temp;
  {
    ScopedEnvironment noLines("PRENOLINE", "1");
    CPreProcessor preprocessor;
    temp = preprocessor.PreprocessFile(name.c_str(), nullptr);
    EXPECT_EQ(ReadFile(temp.c_str()), "a;\r\nb;\r\n");
  }
  EXPECT_EQ(GetFileAttributesA(temp.c_str()), INVALID_FILE_ATTRIBUTES) << "deleted with the preprocessor";
  {
    ScopedEnvironment keep("PREKEEP", "1");
    CPreProcessor preprocessor;
    temp = preprocessor.PreprocessFile(name.c_str(), nullptr);
  }
  EXPECT_EQ(ReadFile(temp.c_str()), "a;\r\n\x01\x01" + std::string(1, '\0') + "b;\r\n\x01\x02" + std::string(1, '\0'));
  DeleteFileA(temp.c_str());
}

TEST_F(PreprocessorTest, ExtraDefinitionsFollowThePredefinedMacro) {
  std::string name = dir.write("defs.js", "a = LEVEL + __velmora__;\n");
  std::vector<std::string> definitions{"LEVEL 3"};
  CPreProcessor preprocessor;
  const char *temp = preprocessor.PreprocessFile(name.c_str(), &definitions);
  EXPECT_EQ(Render(ReadFile(temp)), "   1|a = 3 + 1;\n");
}

TEST_F(PreprocessorTest, PragmasSetTheCompilesSettings) {
  std::string name = dir.write("pragmas.js", "#pragma maxid(off)\n#pragma coverage( on )\n#pragma coverage(OFF)\n#pragma coverage(on)\n");
  bool coverage = GetRuntimeSettings().coverage;
  {
    CPreProcessor preprocessor;
    EXPECT_EQ(preprocessor.MaxNameLength(), 32);
    preprocessor.PreprocessFile(name.c_str(), nullptr);
    EXPECT_EQ(preprocessor.MaxNameLength(), 10);
    EXPECT_NE(GetRuntimeSettings().coverage, coverage);
  }
  EXPECT_EQ(GetRuntimeSettings().coverage, coverage) << "for the compile only";
}

// Keeps what the preprocessor writes on the output and the status line.
class RecordingHost : public DefaultRuntimeHost {
 public:
  void OutputText(const std::string &text, int, unsigned) override { output += text; }
  void EndOutputLine() override { output += "\n"; }
  void SetStatusPromptText(const std::string &text, bool) override { status.push_back(text); }
  std::string output;
  std::vector<std::string> status;
};

TEST_F(PreprocessorTest, MessagesAndTheRunningCount) {
  std::string name = dir.write("talk.js", "#pragma message(hello there)\n#pragma message(unclosed\na;\n");
  RecordingHost host;
  IRuntimeHost *previous = SetRuntimeHost(&host);
  {
    ScopedEnvironment debug("PREDEBUG", "1");
    CPreProcessor preprocessor;
    preprocessor.PreprocessFile(name.c_str(), nullptr);
  }
  SetRuntimeHost(previous);
  EXPECT_EQ(host.output, "\nhello there") << "a message only when the line ends with )";
  EXPECT_EQ(host.status, (std::vector<std::string>{"1 lines preprocessed.", "2 lines preprocessed.",
                                                   "3 lines preprocessed.", "3 lines preprocessed."}));
}

// A name without a directory is looked for in the home directory's include
// folder too.
TEST_F(PreprocessorTest, IncludesFromTheHomeDirectory) {
  std::string home = dir.path() + "/home/";
  dir.write("home/include/home.h", "#define FROM_HOME \"home\"\n");
  std::string settings = dir.write("VELMO.INI", "[CommandSettings]\n_VELMOHOME=" + home + "\n");
  std::string name = dir.write("uses.js", "#include home\nx = FROM_HOME;\n");
  CWinApp app;  // whose profile the settings file is
  SetProfileFileName(settings.c_str());
  ReadHomeDirectorySetting();
  std::string result = Preprocess(name);
  EXPECT_EQ(result, "   1|\n   1|\n   2|x = \"home\";\n");
}

// When the report of an error comes back (the dialog answered with a button
// that goes on), preprocessing goes on with the next line.
TEST_F(PreprocessorTest, ErrorsWhoseReportComesBackSkipTheirLine) {
  std::string name = dir.write("goes_on.js", "a;\n#else\nb = X;\n#define X 1\nc = X;\n");
  RuntimeReadyScope ready;
  ErrorHostScope<> hosts;
  hosts.presenter.answer = IDRETRY;
  RuntimeModeScope mode;
  mode.flags()[0] |= kModeCompiling;
  CPreProcessor preprocessor;
  const char *temp = preprocessor.PreprocessFile(name.c_str(), nullptr);
  EXPECT_EQ(hosts.presenter.dialogs, 1);
  EXPECT_EQ(Render(ReadFile(temp)), "   1|a;\n   2|\n   3|b = X;\n   4|\n   5|c = 1;\n");
}

TEST_F(PreprocessorTest, MissingSourceIsReportedWithItsName) {
  std::string name = dir / "none.js";
  CPreProcessor preprocessor;
  EXPECT_EQ(RaisedError([&] { preprocessor.PreprocessFile(name.c_str(), nullptr); }), 7);
  EXPECT_EQ(GetErrorText(), name);
}

// A file that includes itself ends in error 327 before the stack runs out;
// a thread with a small stack gets there quickly.
TEST_F(PreprocessorTest, IncludesNestedTooDeeply) {
  std::string name = dir.write("self.h", "a;\n#include \"" + (dir / "self.h") + "\"\n");
  struct Run {
    std::string name;
    int error = 0;
  } run{name};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void *arg) -> void * {
                  auto *r = static_cast<Run *>(arg);
                  r->error = RaisedError([&] {
                    CPreProcessor preprocessor;
                    preprocessor.PreprocessFile(r->name.c_str(), nullptr);
                  });
                  return nullptr;
                },
                &run),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(run.error, 327);
  EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
}

}  // namespace
