// The words of the xBase grammar: how much of a word may be left out, and
// that every word a command, setting or clause is known by stays
// unambiguous as the grammar grows.
#include "script/compiler/xbase_syntax.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(XbaseWords, WordsMatchWithoutCaseAndShortenedToFourLetters) {
  struct Case {
    const char *text;
    const char *word;
    bool matches;
  } cases[] = {
      {"select", "SELECT", true}, {"SeLe", "SELECT", true},   {"sel", "SELECT", false},
      {"selects", "SELECT", false}, {"selx", "SELECT", false}, {"use", "USE", true},
      {"us", "USE", false},        {"data", "DATABASES", true}, {"ON", "ON", true},
      {"o", "ON", false},
  };
  for (const Case &c : cases) EXPECT_EQ(MatchesXbaseWord(c.text, c.word), c.matches) << c.text << " " << c.word;
}

std::string FourLetters(std::string_view word) { return std::string(word.substr(0, 4)); }

// Two words of one level sharing their first four letters would make the
// shortened form mean whichever row comes first.
TEST(XbaseWords, NoTwoWordsOfOneLevelShareTheirShortForm) {
  std::set<std::string> commands, settings, handlers;
  std::string lastFirst;
  for (const XbaseSyntax &row : XbaseGrammar()) {
    const std::string_view words(row.words);
    const size_t blank = words.find(' ');
    const std::string first(words.substr(0, blank));
    if (first != lastFirst) {
      EXPECT_TRUE(commands.insert(FourLetters(first)).second) << row.words;
    }
    lastFirst = first;
    if (blank != std::string_view::npos) {
      EXPECT_TRUE(settings.insert(first + FourLetters(words.substr(blank + 1))).second) << row.words;
    }
    EXPECT_TRUE(handlers.insert(row.handlerName).second) << row.handlerName;
    std::set<std::string> clauses;
    for (const XbaseClause &clause : row.clauses)
      EXPECT_TRUE(clauses.insert(FourLetters(clause.word)).second) << row.words << " " << clause.word;
    EXPECT_EQ(&XbaseSyntaxOf(row.command), &row) << row.words;
  }
}

TEST(XbaseWords, ACommandsFirstWordFindsAllItsRows) {
  EXPECT_EQ(XbaseCommandsOf("set").size(), static_cast<size_t>(XbaseCommand::kSetMemoWidth) + 1 -
                                               static_cast<size_t>(XbaseCommand::kSetTalk));
  EXPECT_EQ(XbaseCommandsOf("Sele").front().command, XbaseCommand::kSelect);
  EXPECT_TRUE(XbaseCommandsOf("sel").empty());
  EXPECT_TRUE(XbaseCommandsOf("alias").empty());
}

}  // namespace
