// Golden listings: every source in testdata/ is compiled (NAME.js as a
// program file in block mode, NAME.mem.js as a text in memory mode) and its
// disassembly compared with NAME.lst beside it. To accept changed listings
// deliberately, run the test with VELMORA_REGENERATE_GOLDEN=1: it then writes
// the .lst files instead of comparing them.
#include "tests/support/objects/compiler_runtime.h"
#include "tests/support/platform/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class GoldenListingTest : public CompilerRuntimeTest {};

fs::path TestData() {
  const char *root = std::getenv("VELMORA_TEST_SOURCE_DIR");
  return fs::path(root ? root : ".") / "script" / "compiler" / "testdata";
}

bool EndsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(GoldenListingTest, EverySourceCompilesToItsListing) {
  const bool regenerate = std::getenv("VELMORA_REGENERATE_GOLDEN") != nullptr;
  int compared = 0;
  for (const fs::directory_entry &entry : fs::directory_iterator(TestData())) {
    const std::string name = entry.path().filename().string();
    if (!EndsWith(name, ".js")) continue;
    const std::string source = TempDir::read(entry.path().string());
    const bool memory = EndsWith(name, ".mem.js");
    std::string listing;
    int error = RaisedError([&] { listing = memory ? ListMemory(source) : ListProgram(source); });
    if (error) {
      ADD_FAILURE() << name << ": error " << error << " " << GetErrorText() << " at line " << LastCompileErrorLine();
      continue;
    }
    fs::path expected = entry.path();
    expected.replace_extension(".lst");
    if (memory) expected = entry.path().parent_path() / (name.substr(0, name.size() - 7) + ".mem.lst");
    if (regenerate) {
      std::ofstream(expected, std::ios::binary) << listing;
      continue;
    }
    ASSERT_TRUE(fs::exists(expected)) << expected << " is missing; regenerate with VELMORA_REGENERATE_GOLDEN=1";
    EXPECT_EQ(listing, TempDir::read(expected.string())) << name;
    ++compared;
  }
  if (!regenerate) {
    EXPECT_GT(compared, 10);
  }
}

}  // namespace
