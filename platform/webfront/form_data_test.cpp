// Posted bodies and query texts as the agents read them: order kept, repeated
// names numbered, UTF-8 turned into code page 1252, and the texts that would
// break a request message refused.
#include "platform/webfront/form_data.h"

#include <gtest/gtest.h>

namespace {

std::string Listed(const std::vector<PostedEntry> &entries) {
  std::string out;
  for (const PostedEntry &entry : entries) out += "[" + entry.name + "=" + entry.value + "]";
  return out;
}

TEST(PostedEntriesTest, DecodesFieldsInOrderForTheAgent) {
  struct Case {
    const char *body;
    const char *entries;
  } cases[] = {
      {"session.FormHandle=4&Entry1=abc", "[session.FormHandle=4][Entry1=abc]"},
      {"t=a+b%2Bc%26d", "[t=a b+c&d]"},
      // The choices of a multiple select: the agent matches name, name_1, ...
      {"c=1&c=2&d=4&c=3", "[c=1][c_1=2][d=4][c_2=3]"},
      {"name=J%C3%BCrgen", "[name=J\xFCrgen]"},
      // The euro sign is in the code page; the snowman is not, and a value
      // marks it so that the agent can refuse it (a name keeps the "?").
      {"%E2%98%83%E2%82%AC=%E2%82%AC%E2%98%83", "[?\x80=\x80\x1A]"},
      {"flag&&empty=&", "[flag=][empty=]"},
      {"bad=%zz%4", "[bad=%zz%4]"},
  };
  for (const Case &c : cases) {
    std::vector<PostedEntry> entries;
    ASSERT_EQ(ParsePostedEntries(c.body, 10, entries), PostedForm::Ok) << c.body;
    EXPECT_EQ(Listed(entries), c.entries) << c.body;
  }
}

TEST(PostedEntriesTest, RefusesTooManyFieldsAndNuls) {
  std::vector<PostedEntry> entries;
  EXPECT_EQ(ParsePostedEntries("a=1&b=2&c=3", 2, entries), PostedForm::TooManyFields);
  entries.clear();
  EXPECT_EQ(ParsePostedEntries("a=1&b=x%00y", 10, entries), PostedForm::Malformed);
  entries.clear();
  EXPECT_EQ(ParsePostedEntries("a%00=1", 10, entries), PostedForm::Malformed);
}

TEST(PostedEntriesTest, ThePressedButtonIsTheSubmitNamedPushbutton) {
  std::vector<PostedEntry> entries;
  ParsePostedEntries("session.FormHandle=1&pushbutton=Save+all", 10, entries);
  EXPECT_EQ(PressedButtonValue(entries), "Save all");
  entries.clear();
  ParsePostedEntries("session.FormHandle=1", 10, entries);
  EXPECT_EQ(PressedButtonValue(entries), "");
}

TEST(QueryParameterTest, FindsRawValuesByExactName) {
  std::string_view query = "op=iImage1+3+0&sessionID=77&12";
  EXPECT_EQ(QueryParameter(query, "sessionID"), "77");
  EXPECT_EQ(QueryParameter(query, "op"), "iImage1+3+0");
  EXPECT_EQ(QueryParameter(query, "12"), "");
  EXPECT_EQ(QueryParameter(query, "session"), std::nullopt);
}

}  // namespace
