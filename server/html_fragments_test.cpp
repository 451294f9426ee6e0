// Each control kind's fragment as a browser gets it in the page's table:
// the exact text, the cell it lands in, what is escaped and what stays as
// the author wrote it, and what a browser that gets no client event
// attributes is sent instead; then the event attributes and binding
// scripts made from a control's handlers.
#include "server/html_fragments.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/html_filing.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "objects/auto_dispatch.h"
#include "objects/dispatch_bag.h"
#include "objects/dispatch_helpers.h"
#include "objects/event_table.h"
#include "platform/webfront/agent_answer.h"
#include "server/form_window.h"
#include "server/html_writer.h"
#include "server/served_control_fixture.h"
#include "server/server_install.h"
#include "tests/support/foundation/serving_writer.h"
#include "tests/support/objects/script_runtime.h"

namespace {

// Stands in for the connection to the browser and keeps the page's raw bytes, chunk length words
// included, for RenderBody to read back.
class FragmentOutput : public PageOutput {
 public:
  size_t Write(const void *bytes, size_t count) override {
    bytes_.append(static_cast<const char *>(bytes), count);
    // The full count must be answered: HtmlPageStream::Send takes a different number for a cut
    // answer and sends nothing more to that output.
    return count;
  }
  std::string bytes_;
};

class BrowserWriter : public ServingWriter {
 public:
  std::string GetUserAgent() override { return userAgent; }
  // Open to change so that one test can render for several browsers; a change counts from the next
  // render on.
  std::string userAgent = "Mozilla/4.0";
};

// Hands out one handle for every image object.
class FixedImageHandles : public IHTMLImages {
 public:
  // A constant handle lets the expected addresses end in a literal "&42".
  int32_t ImageHandle(ISupports *) override { return 42; }
  bool StreamImageFile(const char *) override { return false; }
  void StreamImageField(const CVar &, int32_t) override {}
  void StreamImageFailure() override {}
};

// The filed cell: "td" or "th" with its attributes, and its contents.
struct FiledCell {
  // Empty when Filed finds no cell; html then holds the whole page body, so the failed comparison
  // prints what was rendered.
  std::string tag;
  std::string html;
};

class HtmlFragmentsTest : public testing::Test {
 protected:
  void SetUp() override {
    writer_.PushOutput(&output_);
    // The image provider is shared beyond this fixture, so the one found here is kept and TearDown
    // puts it back before images_ is destroyed.
    previousImages_ = SetHtmlImages(&images_);
  }
  void TearDown() override {
    SetHtmlImages(previousImages_);
    writer_.PopOutput();
  }

  // Renders a page with what `file` files (each item at 77 by 33) and
  // answers the one cell of its table.
  FiledCell Filed(const std::function<void(IHTML &)> &file) {
    // The cell is found by its size: the size attributes end the opening tag, the nearest "\n\t<t"
    // before them starts it, and the last "</table>" of the page bounds the contents. An item
    // filed with another size than 77 by 33 is not found.
    const std::string body = RenderBody(file);
    const std::string marker = " width=77 height=33>";
    const size_t end = body.find(marker);
    // If the marker is missing, end is npos and rfind merely searches the whole body, so the three
    // results can be checked together below.
    const size_t open = body.rfind("\n\t<t", end);
    const size_t close = body.rfind("\n</table>");
    if (end == std::string::npos || open == std::string::npos || close == std::string::npos) return {"", body};
    // The cell ends with "</td>" or "</th>" before the table's end.
    const size_t contents = end + marker.size();
    // Skipping 3 characters drops the newline, the tab and the "<", which leaves a tag such as "td
    // valign=top". The 5 taken from close is the length of "</td>" or "</th>".
    return {body.substr(open + 3, end - open - 3), body.substr(contents, close - 5 - contents)};
  }

  std::string RenderBody(const std::function<void(IHTML &)> &file) {
    // A test may render several times with one fixture, and bytes left from the page before would
    // be read as the start of this one.
    output_.bytes_.clear();
    writer_.BeginBody();
    file(fragments_);
    writer_.WriteHeaderFields(-1, kNoBackgroundImage, "", "", "", "", "", nullptr);
    writer_.WriteBody(0, "");
    writer_.EndPage();
    BufferedAnswer answer(output_.bytes_);
    PageStream page;
    // The reader joins the length-prefixed chunks back into plain text, so the tests compare HTML
    // and not framing. The check is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_EQ(ReadPageStream(answer, page, 1 << 20), AnswerRead::Complete);
    return page.body;
  }

  // The order of these members matters: installed_ is built from browser_ and fragments_ from
  // writer_, and destruction in reverse order takes each user away before what it refers to.
  BrowserWriter browser_;
  ScopedHtmlWriter installed_{browser_};
  CHTML writer_;
  CHtmlFragments fragments_{writer_};

 private:
  FragmentOutput output_;
  FixedImageHandles images_;
  IHTMLImages *previousImages_ = nullptr;
};

TEST_F(HtmlFragmentsTest, EachKindIsWrittenAsTheBrowserExpects) {
  const std::vector<std::string> noNames;
  struct Case {
    const char *kind;
    // Chooses the user agent for the case. MSIE gets no client event attributes or scripts, and
    // its sizes differ too: the same 40 columns give COLS=64 instead of 38, and a list of 4 rows
    // gives size 7 instead of 5.
    bool msie;
    std::function<void(IHTML &)> file;
    // The opening tag without its size attributes, as Filed cuts it out. Colours in the html below
    // are written low byte first: 0x0000FF becomes ff0000.
    const char *cell;
    const char *html;
  } cases[] = {
      {"bold heading", false, [](IHTML &h) { h.AddTextItem(0, 0, 77, 33, "Total", 5, 0); }, "td valign=top",
       "<b><h1>Total</b></h1>"},
      // The text control's text is HTML by purpose.
      {"aligned coloured text", false,
       [](IHTML &h) { h.AddTextItem(0, 0, 77, 33, "<u>x</u>", 2 | 0x400 | 0x800 | 0x4000, 0x0000FF); },
       "td align=right valign=middle", "<i><font color=ff0000><u>x</u></font></i>"},
      {"checked check box", false,
       [](IHTML &h) { h.AddCheckBoxItem(0, 0, 77, 33, "cbOK", "&OK", true, 0, 0, "", ""); }, "td valign=top",
       "<input type = \"checkbox\" name=\"cbOK\"checked>OK"},
      {"check box label from data", false,
       [](IHTML &h) { h.AddCheckBoxItem(0, 0, 77, 33, "cb", "a<b & \"c\"", false, 1, 0x00FF00, "", ""); },
       "td valign=top",
       "<input type = \"checkbox\" name=\"cb\"><font color=00ff00><b>a&lt;b  &quot;c&quot;</b></font>"},
      {"radio button", false,
       [](IHTML &h) { h.AddRadioItem(0, 0, 77, 33, "rbLarge", "Large", true, 0, 0, "2", "", ""); }, "td valign=top",
       "<input type = \"radio\" name=\"Radio2\" value=\"rbLarge\"checked>Large"},
      {"entry value", false,
       [](IHTML &h) {
         // Only the value is escaped; the event attribute and the script after the tag pass
         // through as given. The "&" becomes "&amp;" here, whereas the labels of check boxes drop
         // it.
         h.AddEntryFieldItem(0, 0, 77, 33, "e", "say \"hi\" <now> & go", 20, 30, false, "onChange=\"x()\"",
                             "<script>s</script>");
       },
       "td valign=top",
       "<input size=20 name=\"e\" maxLength=30 value=\"say &quot;hi&quot; &lt;now&gt; &amp; go\" "
       "onChange=\"x()\"><script>s</script>"},
      {"read-only entry", false,
       [](IHTML &h) { h.AddEntryFieldItem(0, 0, 77, 33, "e", "<b>", 20, 30, true, "", ""); }, "td valign=top",
       "<PRE>&lt;b&gt;</PRE>"},
      {"password never shows its value", false,
       [](IHTML &h) { h.AddPasswordItem(0, 0, 77, 33, "pw", 8, 12); }, "td valign=top",
       "<input type=\"password\" size=8 name=\"pw\" maxLength=12>"},
      {"text area", false,
       [](IHTML &h) { h.AddTextAreaItem(0, 0, 77, 33, "notes", "</TEXTAREA>", 4, 40, "onBlur=\"b()\"", " s"); },
       "td valign=top",
       "<TEXTAREA wrap=logical name=\"notes\" ROWS=4 COLS=38 onBlur=\"b()\">&lt;/TEXTAREA&gt;</TEXTAREA> s"},
      {"text area for MSIE", true,
       [](IHTML &h) { h.AddTextAreaItem(0, 0, 77, 33, "notes", "", 4, 40, "onBlur=\"b()\"", " s"); },
       "td valign=top", "<TEXTAREA wrap=logical name=\"notes\" ROWS=4 COLS=64></TEXTAREA>"},
      {"server-only button", false,
       [](IHTML &h) { h.AddPushButtonItem(0, 0, 77, 33, "Button1", "O\"K", "", ""); }, "td valign=top",
       "<input type=\"submit\" name=\"pushbutton\" value=\"O&quot;K\">"},
      {"button with a client handler", false,
       [](IHTML &h) { h.AddPushButtonItem(0, 0, 77, 33, "Button1", "OK", "onClick=\"c()\"", " s"); },
       "td valign=top", "<input type=\"button\" name=\"Button1\" value=\"OK\" onClick=\"c()\"> s"},
      // Without its handler a client button would do nothing at all.
      {"client button for MSIE", true,
       [](IHTML &h) { h.AddPushButtonItem(0, 0, 77, 33, "Button1", "OK", "onClick=\"c()\"", " s"); },
       "td valign=top", "<input type=\"submit\" name=\"pushbutton\" value=\"OK\">"},
      {"reset", false, [](IHTML &h) { h.AddResetItem(0, 0, 77, 33, "r", "<Undo>"); }, "td valign=top",
       "<input type=\"reset\" name=\"r\" value=\"&lt;Undo&gt;\">"},
      {"select", false,
       [](IHTML &h) { h.AddSelectItem(0, 0, 77, 33, "s", "b&c", {"a", "", "B&C"}, "", ""); }, "td valign=top",
       "<select name=\"s\"><option>a<option selected>B&amp;C</select>"},
      {"list box", false,
       [](IHTML &h) { h.AddListBoxItem(0, 0, 77, 33, "l", "x", {"x", "y"}, 4, true, "", ""); }, "td valign=top",
       "<select name=\"l\" size= 5 MULTIPLE>\n<option selected>x\n<option>y\n</select>"},
      {"list box for MSIE", true,
       [](IHTML &h) { h.AddListBoxItem(0, 0, 77, 33, "l", "", {"x"}, 4, false, "", ""); }, "td valign=top",
       "<select name=\"l\" size= 7>\n<option>x\n</select>"},
      {"applet", false,
       [&](IHTML &h) {
         // The last two lists are parallel: the name at each index goes with the value at the same
         // index. Both are escaped, so the quote and brackets in the second name cannot end its
         // attribute.
         h.AddAppletItem(0, 0, 77, 33, "A.class", "", 100, 50, "", "ap", "", {"p", "q\"><x"}, {"1\"2", "3"});
       },
       "th valign=top",
       "\n<applet   code = \"A.class\"\n  name = \"ap\"\n  width = 100  height = 50\n>\n"
       "   <param name=\"p\" value=\"1&quot;2\">\n   <param name=\"q&quot;&gt;&lt;x\" value=\"3\">\n"
       "</applet>\n"},
      {"ActiveX object", false,
       [&](IHTML &h) {
         // The width of 20 comes before the height of 10 in the call, but the tag writes the
         // height first. Empty name and value lists give no param lines.
         h.AddActiveXItem(0, 0, 77, 33, "clsid:1", "http://x/", 20, 10, "alt", "ax", noNames, noNames);
       },
       "th valign=top",
       "\n<OBJECT ID = ax\n  CLASSID=\"clsid:1\"\n  CODEBASE=\"http://x/\"\n  HEIGHT = 10  width = 20>\n"
       "  alt = \"alt\"\n</OBJECT>\n"},
  };
  for (const Case &c : cases) {
    // Set for every case, so an MSIE case does not carry over into the next one.
    browser_.userAgent = c.msie ? "Mozilla/4.0 (compatible; MSIE 5.0)" : "Mozilla/4.0";
    const FiledCell cell = Filed(c.file);
    EXPECT_EQ(cell.tag, c.cell) << c.kind;
    EXPECT_EQ(cell.html, c.html) << c.kind;
  }
}

TEST_F(HtmlFragmentsTest, HiddenFieldsAndRulesTakeTheirOwnPlaces) {
  const std::string body = RenderBody([](IHTML &h) {
    h.AddHiddenItem(5, 5, "token", "\"><script>");
    h.AddRuleItem(40, 0, 77, 3);
  });
  // A rule's cell is 1 pixel high.
  EXPECT_NE(body.find(" width=77 height=1><HR SIZE=3></td>"), std::string::npos) << body;
  // The value tries to close its attribute and open a script; escaped, it stays text inside the
  // quotes.
  const size_t hidden = body.find("\n<input type=\"hidden\" name=\"token\" value=\"&quot;&gt;&lt;script&gt;\">");
  ASSERT_NE(hidden, std::string::npos) << body;
  EXPECT_LT(hidden, body.find("<table"));
}

TEST_F(HtmlFragmentsTest, ImageAddressesNameTheObjectAndNeverRepeat) {
  // Session ids are unsigned: one of the upper half is written as such.
  writer_.Session().sessionId = static_cast<int32_t>(2147483657u);
  // The id set above is 2^31 + 9, negative as an int32_t, yet the address must show 2147483657.
  // The flag that is true here gives an image input, and false below gives a plain image, wrapped
  // in a link when there is click code.
  const std::string button = Filed([](IHTML &h) {
                               h.AddImageItem(0, 0, 77, 33, "img", "", "<br>", true, nullptr, 3);
                             }).html;
  const std::string plain = Filed([](IHTML &h) {
                              h.AddImageItem(0, 0, 77, 33, "img", "go()", "", false, nullptr, 3);
                            }).html;
  // "...op=iimg+N+3&sessionID=2147483657&42": the counter N differs between them.
  const auto counter = [](const std::string &html) {
    // Skips the 8 characters of "op=iimg+" and takes the digits up to the next "+".
    const size_t at = html.find("op=iimg+") + 8;
    return html.substr(at, html.find('+', at) - at);
  };
  // The counter is read from the output itself, since its value depends on the images addressed
  // earlier in the process; the step of one between two renders is checked separately below.
  EXPECT_EQ(button, "<INPUT TYPE=\"IMAGE\" NAME=\"img\" SRC = \"velmosrv.vqx?op=iimg+" + counter(button) +
                        "+3&sessionID=2147483657&42\" border=0><br>");
  EXPECT_EQ(plain, "<a href=\"javascript:go()\"><IMG SRC = \"velmosrv.vqx?op=iimg+" + counter(plain) +
                       "+3&sessionID=2147483657&42\" border=0></a>");
  EXPECT_EQ(std::stoi(counter(plain)), std::stoi(counter(button)) + 1);
  // A session id with its top bit set is written as the front reads it.
  writer_.Session().sessionId = static_cast<int32_t>(0x9A000001u);
  const std::string high = Filed([](IHTML &h) { h.AddImageItem(0, 0, 77, 33, "img", "", "", false, nullptr, 3); }).html;
  EXPECT_NE(high.find("&sessionID=2583691265&42\""), std::string::npos) << high;
  // The same unsigned rule for background images: -2 is written as 2^32 - 2.
  EXPECT_EQ(BackgroundImageUrl(-2, 7), "velmosrv.vqx?op=i_background+0+0&sessionID=4294967294&7");
  // MSIE gets no extra text.
  browser_.userAgent = "MSIE";
  EXPECT_EQ(Filed([](IHTML &h) { h.AddImageItem(0, 0, 77, 33, "i", "", "<br>", true, nullptr, 0); })
                .html.find("<br>"),
            std::string::npos);
}

class EventAttributeTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    // Comes after the base SetUp and before the script that makes a Form.
    InstallFormServices();
  }
};

TEST_F(EventAttributeTest, HandlersBecomeAttributesAndFunctionsAreBound) {
  BrowserWriter browser;
  ScopedHtmlWriter installed(browser);
  // Gives b a value first, so that its variable exists when the control is stored in it below.
  Run("f = new Form(); b = 0");
  CDefWind *form = GetFormWindowAt(0);
  ASSERT_NE(form, nullptr);
  auto *button = new CServedControl(form, kControlButton, "Button1");
  ISupports *face = MakeServedControlFace(*button);
  CVar::SetObject(*NameVariable(LookupName("b")), face);
  // From here on b keeps the control alive. The face is still used below, so b must not be
  // reassigned before the last GetEventAttribute call.
  face->Release();
  // A function handler as a form's method names it: its member holds a
  // function reference.
  IBDispatch *dispatch = GetIBDispatch(face);
  uint32_t onClick = 0;
  // Turns event number 29 into the member id that PutValue needs; without it the handler would go
  // to member 0.
  ASSERT_TRUE(dispatch->FindMember(EventNameId(29), &onClick, 0));
  ScopedCell function;
  CVar::SetFunctionRef(*function, InternNameCopy("Form1_onClick"), nullptr);
  dispatch->PutValue(onClick, *function);
  // The source kept for a code block is what follows "{;", including the space, which is why the
  // expected attribute has a space before x.
  ASSERT_EQ(Run("b.onServerClick = {; x = 1}"), "");

  CHTML writer;
  CHtmlFragments fragments(writer);
  std::string attribute = " before";
  std::string script;
  // Each call appends to attribute, as the text " before" shows, and only the function handler of
  // event 29 adds to script.
  fragments.GetEventAttribute(face, 29, attribute, script, "Button1");
  fragments.GetEventAttribute(face, 30, attribute, script, "Button1");
  fragments.GetEventAttribute(face, 34, attribute, script, "Button1");  // no handler: nothing
  // A code block's source is the attribute's code, bound to nothing.
  EXPECT_EQ(attribute, " before onClick=\"this.Form1_onClick()\" onServerClick=\" x = 1\"");
  // The script hangs the function on the button element under its own name, which is what lets
  // "this.Form1_onClick()" in the attribute find it.
  EXPECT_EQ(script, " <script = javascript> document.forms[0].Button1.Form1_onClick=Form1_onClick</script>");
  // Lets go of the control before its form, while the browser writer is still installed.
  Run("b = 0; f = null");
}

}  // namespace
