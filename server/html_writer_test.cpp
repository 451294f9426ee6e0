// Whole served pages as the web front reads them: a fixture form's page
// against its golden, the header fields' texts and framing, and the pages
// without a table.
#include "server/html_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/webfront/agent_answer.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "tests/support/foundation/resource_messages.h"
#include "tests/support/platform/temp_dir.h"

namespace {

class CapturedWriterOutput : public PageOutput {
 public:
  size_t Write(const void *bytes, size_t count) override {
    bytes_.append(static_cast<const char *>(bytes), count);
    return count;
  }
  std::string bytes_;
};

std::string ReadServerTestData(const std::string &name) {
  std::ifstream in(std::string(std::getenv("VELMORA_TEST_SOURCE_DIR")) + "/server/testdata/" + name,
                   std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> SplitFixtureLine(const std::string &line) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (int i = 0; i < 8; ++i) {
    const size_t bar = line.find('|', at);
    fields.push_back(line.substr(at, bar - at));
    at = bar + 1;
  }
  fields.push_back(line.substr(at));
  return fields;
}

// Files the fixture's fragments as the form's controls would.
void FileFixtureItems(CHTML &writer, const std::string &fixture) {
  std::istringstream lines(ReadServerTestData(fixture));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = SplitFixtureLine(line);
    writer.AddItem(std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]), f[8], f[5] == "th",
                   f[0] == "P", f[6], f[7]);
  }
}

PageStream ReadWrittenPage(const std::string &bytes) {
  BufferedAnswer answer(bytes);
  PageStream page;
  EXPECT_EQ(ReadPageStream(answer, page, 1 << 20), AnswerRead::Complete);
  return page;
}

std::string DescribePage(const PageStream &page) {
  std::string text;
  for (size_t i = 0; i < kPageFieldCount; ++i) text += "=== field " + std::to_string(i + 1) + "\n" + page.fields[i] + "\n";
  return text + "=== body\n" + page.body + "\n";
}

class HtmlWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadResourceMessages();
    ASSERT_NE(library_, nullptr);
    writer_.PushOutput(&output_);
  }
  void TearDown() override {
    writer_.PopOutput();
    if (library_) FreeResourceMessages(library_);
  }
  // The orders form's page, as its golden holds it.
  void WriteOrdersPage() {
    writer_.Session().sessionId = 12;
    writer_.Session().formHandle = 3;
    writer_.BeginBody();
    FileFixtureItems(writer_, "orders_page_items.txt");
    writer_.WriteHeaderFields(0x0000FF, 7, "Orders", "<meta name=\"x\">", "", "#800080", "<body text=black>",
                              "function Form1_onClick() { }\n");
    writer_.WriteBody(1, "<script = javascript>Form1_onLoad();</script>");
    writer_.EndPage();
  }

  HMODULE library_ = nullptr;
  CHTML writer_;
  CapturedWriterOutput output_;
};

TEST_F(HtmlWriterTest, FixtureFormPageMatchesItsGolden) {
  WriteOrdersPage();
  EXPECT_FALSE(writer_.AnswerBroken());
  EXPECT_EQ(DescribePage(ReadWrittenPage(output_.bytes_)), ReadServerTestData("orders_page.golden"));
  EXPECT_FALSE(writer_.InBody());
}

// The writer keeps its items' room and its cell buffer from page to page:
// a page after another, with more items and spans of its own, is the same
// page as when written first.
TEST_F(HtmlWriterTest, APageAfterAnotherIsLaidOutFromItsOwnItemsOnly) {
  WriteOrdersPage();
  const std::string first = output_.bytes_;
  writer_.BeginBody();
  for (int i = 0; i < 40; ++i)
    writer_.AddItem(i * 7, (i % 5) * 60, 150, 30, "cell " + std::to_string(i), i % 4 == 0, i % 9 != 0,
                    " align=right", "");
  writer_.WriteHeaderFields(kNoHtmlColor, kNoBackgroundImage, "Other", "", "", "", "<body>", "");
  writer_.WriteBody(0, "");
  writer_.EndPage();
  output_.bytes_.clear();
  WriteOrdersPage();
  EXPECT_FALSE(writer_.AnswerBroken());
  EXPECT_EQ(output_.bytes_, first);
  EXPECT_EQ(DescribePage(ReadWrittenPage(output_.bytes_)), ReadServerTestData("orders_page.golden"));
}

// The header fields go out one chunk run each, so an empty one is its own
// [1][NUL], and a script too large for the buffer streams in pieces.
TEST_F(HtmlWriterTest, HeaderFieldsAreEachTheirOwnChunkRun) {
  const std::string script(20000, 'x');
  writer_.BeginBody();
  writer_.WriteHeaderFields(kNoHtmlColor, kNoBackgroundImage, nullptr, "", "", "", "", script.c_str());
  writer_.WriteBody(0, "");
  writer_.EndPage();
  const std::string empty("\x01\x00\x00\x00\x00", 5);
  std::string expected;
  for (int i = 0; i < 7; ++i) expected += empty;
  expected += std::string("\x00\x40\x00\x00", 4) + std::string(16384, 'x');
  expected += std::string("\x21\x0e\x00\x00", 4) + std::string(3616, 'x') + std::string(1, '\0');
  expected += "\xff\xff\xff\xff";
  EXPECT_EQ(output_.bytes_, expected) << "no positioned item: the body stays empty";
}

TEST_F(HtmlWriterTest, HeaderFieldTexts) {
  // A session id of the upper half of the unsigned range, as the web front
  // issues them.
  writer_.Session().sessionId = static_cast<int32_t>(3221225477u);
  writer_.Session().bodyTagMarker = "ignoreSeq";
  writer_.BeginBody();
  const std::string headWithNul("<meta>\0<script>", 16);
  writer_.WriteHeaderFields(0x0F0000, 9, "Login", headWithNul, "red", "blue", "<body ", nullptr);
  writer_.EndPage();
  const PageStream page = ReadWrittenPage(output_.bytes_);
  EXPECT_EQ(page.field(PageField::Title), "Login");
  EXPECT_EQ(page.field(PageField::HeadTag), "<meta>") << "a text ends at its NUL; the fields after stay in place";
  EXPECT_EQ(page.field(PageField::BackgroundColor), "00000f");
  EXPECT_EQ(page.field(PageField::BackgroundImage), "velmosrv.vqx?op=i_background+0+0&sessionID=3221225477&9");
  EXPECT_EQ(page.field(PageField::LinkColor), "red");
  EXPECT_EQ(page.field(PageField::VisitedLinkColor), "blue");
  EXPECT_EQ(page.field(PageField::BodyTag), "<body ignoreSeq");
  EXPECT_EQ(page.field(PageField::ClientScript), "");
  EXPECT_EQ(page.body, "");
}

// Pages of random texts, many near the framing limits, written to a file
// through its handle as a report writes one: the web front's reader gets
// back every field and every fragment exactly.
TEST_F(HtmlWriterTest, RandomPagesReadBackWhole) {
  TempDir folder;
  std::mt19937 random(83);
  const size_t edges[] = {0, 1, 16377, 16378, 16379, 16380, 16383, 16384, 16385, 32767, 32768};
  auto randomText = [&random, &edges](char fill) {
    const size_t pick = random() % 16;
    const size_t length = pick < std::size(edges) ? edges[pick] : random() % 40000;
    return std::string(length, fill);
  };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const std::string path = folder / ("page" + std::to_string(round) + ".bin");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    writer_.PushPipeHandle(file);

    std::vector<std::string> fragments;
    writer_.BeginBody();
    for (int i = 0; i < 6; ++i) {
      fragments.push_back(randomText(static_cast<char>('a' + i)));
      writer_.AddItem(i * 30, (i % 3) * 100, 90, 20, fragments.back(), false, i != 2, "", "");
    }
    const std::string title = randomText('t'), head = randomText('h'), link = randomText('l');
    const std::string visited = randomText('v'), body = randomText('b'), script = randomText('s');
    writer_.WriteHeaderFields(0x123456, kNoBackgroundImage, title.c_str(), head, link, visited, body,
                              script.c_str());
    const std::string trailer = randomText('z');
    writer_.WriteBody(0, trailer);
    writer_.EndPage();
    EXPECT_FALSE(writer_.AnswerBroken());
    writer_.PopPipeHandle();
    ASSERT_TRUE(CloseHandle(file));

    const PageStream page = ReadWrittenPage(TempDir::read(path));
    EXPECT_EQ(page.fields[0], title);
    EXPECT_EQ(page.fields[1], head);
    EXPECT_EQ(page.fields[2], "563412");
    EXPECT_EQ(page.fields[3], "");
    EXPECT_EQ(page.fields[4], link);
    EXPECT_EQ(page.fields[5], visited);
    EXPECT_EQ(page.fields[6], body);
    EXPECT_EQ(page.fields[7], script);
    size_t at = 0;
    for (size_t i = 0; i < fragments.size(); ++i) {
      const size_t found = page.body.find(fragments[i], i == 2 ? 0 : at);
      ASSERT_NE(found, std::string::npos) << "fragment " << i;
      if (i != 2) at = found + fragments[i].size();
    }
    EXPECT_TRUE(page.body.size() >= trailer.size() &&
                page.body.compare(page.body.size() - trailer.size(), trailer.size(), trailer) == 0);
  }
}

TEST(HtmlColor, WrittenRedGreenBlueInLowerCaseHex) {
  const struct {
    uint32_t color;
    const char *text;
  } cases[] = {{0x0000FF, "ff0000"}, {0xFF0000, "0000ff"}, {0x0F0000, "00000f"},
               {0x563412, "123456"}, {0x000000, "000000"}, {0xFFFFFF, "ffffff"}};
  for (const auto &c : cases) EXPECT_EQ(FormatHtmlColor(c.color), c.text) << std::hex << c.color;
}

// The login fields go with every page while a login is pending; the login
// form's name comes from the request and is escaped, the cookie is ours.
TEST_F(HtmlWriterTest, PendingLoginAddsItsFieldsBeforeTheTable) {
  writer_.Session().formHandle = 8;
  writer_.Session().passwordCookie = "734921";
  writer_.Session().loginFormName = "pass\"<x>.jfm";
  writer_.BeginBody();
  writer_.AddItem(0, 0, 10, 10, "A", false, true, "", "");
  writer_.WriteHeaderFields(kNoHtmlColor, kNoBackgroundImage, "", "", "", "", "", "");
  writer_.SetSpacerImages(false);
  writer_.WriteBody(0, "");
  writer_.EndPage();
  EXPECT_EQ(ReadWrittenPage(output_.bytes_).body,
            "\n<input type=\"hidden\" name=\"session.FormHandle\" value=\"8\">"
            "\n<input type=\"hidden\" name=\"passwordCookie\" value=734921>"
            "\n<input type=\"hidden\" name=\"passwordFormName\" value=\"pass&quot;&lt;x&gt;.jfm\">"
            "<div>\n</div>\n<table cellspacing=0 cellpadding=0 border=0 width=10>"
            "\n<tr>\n     <td width=10></td>\n</tr>"
            "\n<tr>\n\t<td valign=top width=10 height=10>A</td>\n</table>");
}

// Without a positioned item nothing of the body is written, and the
// unpositioned items wait for the next page's BeginBody.
TEST_F(HtmlWriterTest, UnpositionedItemsAloneWriteNoBody) {
  writer_.BeginBody();
  writer_.AddItem(0, 0, 0, 0, "<input type=\"hidden\" name=\"h\">", false, false, "", "");
  writer_.WriteHeaderFields(kNoHtmlColor, kNoBackgroundImage, "", "", "", "", "", "");
  writer_.WriteBody(0, "trailer");
  writer_.EndPage();
  EXPECT_EQ(ReadWrittenPage(output_.bytes_).body, "");

  output_.bytes_.clear();
  writer_.AddItem(0, 0, 10, 10, "A", false, true, "", "");
  writer_.WriteHeaderFields(kNoHtmlColor, kNoBackgroundImage, "", "", "", "", "", "");
  writer_.WriteBody(0, "");
  writer_.EndPage();
  EXPECT_NE(ReadWrittenPage(output_.bytes_).body.find("<input type=\"hidden\" name=\"h\">"), std::string::npos);
}

}  // namespace
