// The compiler's message table reads each text through its loader the first
// time the text is asked for, keeps it, and forgets every text when another
// loader is handed over.
#include "foundation/compiler_messages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(CompilerMessages, EachTextIsReadOnceWhenFirstAskedFor) {
  std::map<int, int> asks;
  LoadCompilerMessages([&asks](int id) {
    ++asks[id];
    if (id == kCompilerMessageBase + 57) return std::string("ja");
    if (id == kCompilerMessageBase + 3) return std::string(150, 'x');
    return std::string("text ") + std::to_string(id);
  });
  EXPECT_TRUE(asks.empty()) << "nothing is read until a text is asked for";
  EXPECT_STREQ(CompilerMessage(5), "text 20005");
  const char *kept = CompilerMessage(5);
  EXPECT_STREQ(kept, "text 20005");
  EXPECT_EQ(YesLetter(), 'J');
  EXPECT_EQ(NoLetter(), 'T') << "message 58 reads \"text 20058\"";
  EXPECT_EQ(std::string(CompilerMessage(3)), std::string(kCompilerMessageWidth - 1, 'x'));
  for (int outside : {-1, kCompilerMessageCount}) EXPECT_STREQ(CompilerMessage(outside), "");
  EXPECT_EQ(asks, (std::map<int, int>{{20003, 1}, {20005, 1}, {20057, 1}, {20058, 1}}));
  EXPECT_EQ(CompilerMessage(5), kept) << "a text read once stays where it is";

  LoadCompilerMessages([](int) { return std::string(); });
  EXPECT_STREQ(CompilerMessage(5), "") << "another loader's texts replace the old ones";
  EXPECT_EQ(YesLetter(), 'T');
  EXPECT_EQ(NoLetter(), 'F');
}

}  // namespace
