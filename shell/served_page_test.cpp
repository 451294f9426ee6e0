// A served page as a browser uses it, through the real velmosrv and a real
// velmo agent: what the page shows of data comes back unchanged when posted,
// a submit changes the controls the page offered and answers with the
// pressed button or the form, and a browser that gets no client handlers
// gets buttons that still submit.
#include <string>

#include <gtest/gtest.h>

#include "platform/webfront/testing/http_client.h"
#include "shell/served_front_fixture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Texts that need escaping, a radio group, a box, a server button and a
// button with a client handler.
constexpr char kOrderForm[] =
    "class Order extends Form(\"order\") {\n"
    "  this.title = \"Order\"\n"
    "  this.notes = new TextArea(this, \"notes\")\n"
    "  this.notes.value = 'say \"hi\" <b>bold</b> & more'\n"
    "  this.rbSmall = new Radio(this, \"rbSmall\")\n"
    "  this.rbSmall.top = 11\n"
    "  this.rbSmall.value = true\n"
    "  this.rbLarge = new Radio(this, \"rbLarge\")\n"
    "  this.rbLarge.top = 13\n"
    "  this.gift = new CheckBox(this, \"gift\")\n"
    "  this.gift.top = 15\n"
    "  this.gift.checked = true\n"
    "  this.save = new Button(this, \"save\")\n"
    "  this.save.top = 17\n"
    "  this.save.text = \" Save\"\n"
    "  this.save.onServerClick = {; this.form.title = \"Saved\"}\n"
    "  this.go = new Button(this, \"go\")\n"
    "  this.go.top = 19\n"
    "  this.go.text = \"Go\"\n"
    "  this.go.onClick = class::Form1_onClick\n"
    "  this.onServerSubmit = {; this.title = \"Submitted\"}\n"
    "  function Form1_onClick() { }\n"
    "}\n"
    "f = new Order()\n"
    "f.open()\n";

class ServedPageTest : public ServedFrontTest {
 protected:
  void SetUp() override {
    temp_.write("app/order.jfm", kOrderForm);
    StartFront(1, 5);
  }
};

TEST_F(ServedPageTest, PostedTextsComeBackAsTheyWereShown) {
  const HttpResult page = client_.Get(Url("/velmosrv.vqx?order.jfm"));
  ASSERT_EQ(page.status, 200) << page.body << Log();
  EXPECT_TRUE(Shows(page.body, ">say &quot;hi&quot; &lt;b&gt;bold&lt;/b&gt; &amp; more</TEXTAREA>")) << page.body;
  EXPECT_TRUE(Shows(page.body, "value=\"rbSmall\"checked>")) << page.body;
  EXPECT_TRUE(Shows(page.body, "name=\"gift\"checked>")) << page.body;
  EXPECT_TRUE(Shows(page.body, "<input type=\"submit\" name=\"pushbutton\" value=\" Save\">")) << page.body;
  EXPECT_TRUE(Shows(page.body, "<input type=\"button\" name=\"go\" value=\"Go\"  onClick=\"this.Form1_onClick()\">"))
      << page.body;

  // The text as the browser decoded it, "&amp " for "&", the other radio,
  // the box left unticked and the button pressed by its caption.
  const HttpResult saved =
      Post(page.body, "notes=say+%22hi%22+%3Cb%3E+a%26amp+b&Radio=rbLarge&pushbutton=Save");
  ASSERT_EQ(saved.status, 200) << saved.body << Log();
  EXPECT_EQ(TitleOf(saved.body), "Saved") << saved.body;
  EXPECT_TRUE(Shows(saved.body, ">say &quot;hi&quot; &lt;b&gt; a&amp;b</TEXTAREA>")) << saved.body;
  EXPECT_TRUE(Shows(saved.body, "value=\"rbSmall\">")) << saved.body;
  EXPECT_TRUE(Shows(saved.body, "value=\"rbLarge\"checked>")) << saved.body;
  EXPECT_TRUE(Shows(saved.body, "name=\"gift\">")) << saved.body;

  // No button pressed: the form answers.
  const HttpResult submitted = Post(saved.body, "notes=&gift=on&Radio=rbLarge");
  EXPECT_EQ(TitleOf(submitted.body), "Submitted") << submitted.body;
  EXPECT_TRUE(Shows(submitted.body, "name=\"gift\"checked>")) << submitted.body;
  EXPECT_TRUE(Shows(submitted.body, "></TEXTAREA>")) << submitted.body;
}

TEST_F(ServedPageTest, ABrowserWithoutClientHandlersGetsButtonsThatSubmit) {
  const HttpResult page =
      client_.Get(Url("/velmosrv.vqx?order.jfm"), {"User-Agent: Mozilla/4.0 (compatible; MSIE 5.0)"});
  ASSERT_EQ(page.status, 200) << page.body << Log();
  EXPECT_TRUE(Shows(page.body, "<input type=\"submit\" name=\"pushbutton\" value=\"Go\">")) << page.body;
  EXPECT_FALSE(Shows(page.body, "onClick=\"")) << page.body;
  EXPECT_TRUE(Shows(page.body, "COLS=24")) << "15 columns for MSIE: " << page.body;
}

}  // namespace
