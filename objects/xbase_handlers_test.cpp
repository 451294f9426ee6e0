// The README's table of xBase commands and functions is the one list users
// read: every row of the grammar and every function must have its line.
#include "objects/xbase_handlers.h"

#include "tests/support/platform/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(XbaseHandlers, TheReadmeTableListsEveryCommandAndFunction) {
  const char *root = std::getenv("VELMORA_TEST_SOURCE_DIR");
  const std::string readme = TempDir::read(std::string(root ? root : ".") + "/README.md");
  for (const XbaseSyntax &row : XbaseGrammar()) {
    const std::string words(row.words);
    EXPECT_NE(readme.find("| `" + words), std::string::npos) << words << " has no row in the README's table";
  }
  for (int i = 0; i < kXbaseFunctionCount; ++i) {
    const std::string name = XbaseFunctionName(static_cast<XbaseFunction>(i));
    EXPECT_NE(readme.find("| `" + name + "()`"), std::string::npos) << name << " has no row in the README's table";
  }
}

}  // namespace
