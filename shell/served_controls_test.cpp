// Served forms whose controls a script made and let go of, and whose buttons
// run a handler in the browser, through the real velmosrv and a real velmo
// agent: every control stays on its form and shows on the page, and the page
// carries the handler's function that its button calls. Then forms and
// controls that outlive their run, through velmo's own end.
#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/webfront/testing/http_client.h"
#include "shell/served_front_fixture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Every kind of control the server shows, each made in a function and held
// by nothing but the function's own variable, which ends with it.
constexpr char kLocalsForm[] =
    "f = new Form()\n"
    "f.title = \"Locals\"\n"
    "AddControls(f)\n"
    "f.open()\n"
    "function AddControls(form) {\n"
    "  c = new TextArea(form, \"notes\")\n"
    "  c = new Text(form, \"entry\")\n"
    "  c.top = 12\n"
    "  c = new Select(form, \"choice\")\n"
    "  c.top = 14\n"
    "  c = new CheckBox(form, \"gift\")\n"
    "  c.top = 16\n"
    "  c = new Radio(form, \"rbOne\")\n"
    "  c.top = 18\n"
    "  c = new Button(form, \"press\")\n"
    "  c.top = 20\n"
    "  c.text = \"Press\"\n"
    "  c = new Reset(form, \"undo\")\n"
    "  c.top = 22\n"
    "  c = new Password(form, \"pw\")\n"
    "  c.top = 24\n"
    "  c = new Hidden(form, \"id\")\n"
    "  c = new HTML(form, \"label\")\n"
    "  c.top = 26\n"
    "  c.text = \"Local label\"\n"
    "}\n";

// A button whose onClick runs in the browser: the page must carry it.
constexpr char kClicksForm[] =
    "class Clicks extends Form(\"clicks\") {\n"
    "  this.title = \"Clicks\"\n"
    "  this.go = new Button(this, \"go\")\n"
    "  this.go.text = \"Go\"\n"
    "  this.go.onClick = class::Go_onClick\n"
    "  function Go_onClick() {\n"
    "    this.text = \"Pressed\"\n"
    "  }\n"
    "  function Unused() {\n"
    "    return 1\n"
    "  }\n"
    "}\n"
    "f = new Clicks()\n"
    "f.open()\n";

// Two pictures on a form at their own size (alignment 4: no copy at the
// screen's depth is made): a photo of 24 bits and a drawing of 1 bit.
constexpr char kPicturesForm[] =
    "f = new Form()\n"
    "f.title = \"Pictures\"\n"
    "p = new Image(f, \"photo\")\n"
    "p.alignment = 4\n"
    "p.dataSource = \"FILE photo.bmp\"\n"
    "d = new Image(f, \"drawing\")\n"
    "d.top = 10\n"
    "d.alignment = 4\n"
    "d.dataSource = \"FILE drawing.bmp\"\n"
    "f.open()\n";

// A BMP of `bits` (1 or 24) per pixel, 8 by 4, in two colours.
std::string TwoColourBmp(int bits) {
  const int width = 8, height = 4;
  const int rowBytes = ((width * bits + 31) / 32) * 4;
  const int table = bits == 1 ? 8 : 0;
  std::string file = "BM";
  auto put = [&file](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  put(54 + table + rowBytes * height, 4);
  put(0, 4);
  put(54 + table, 4);
  put(40, 4), put(width, 4), put(height, 4), put(1, 2), put(bits, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  if (bits == 1) put(0x000000, 4), put(0xFFFFFF, 4);
  for (int y = 0; y < height; ++y) {
    std::string row;
    if (bits == 1) {
      row.push_back(static_cast<char>(0xF0));
    } else {
      for (int x = 0; x < width; ++x) row += x < width / 2 ? std::string("\x20\x40\xC0", 3) : std::string("\xC0\x80\x10", 3);
    }
    row.resize(static_cast<size_t>(rowBytes), '\0');
    file += row;
  }
  return file;
}

class ServedControlsTest : public ServedFrontTest {
 protected:
  void SetUp() override {
    temp_.write("app/locals.jfm", kLocalsForm);
    temp_.write("app/clicks.jfm", kClicksForm);
    temp_.write("app/pictures.jfm", kPicturesForm);
    temp_.write("app/photo.bmp", TwoColourBmp(24));
    temp_.write("app/drawing.bmp", TwoColourBmp(1));
    StartFront(1, 7);
  }
};

TEST_F(ServedControlsTest, ControlsHeldOnlyByLocalsShowOnThePage) {
  const HttpResult page = client_.Get(Url("/velmosrv.vqx?locals.jfm"));
  ASSERT_EQ(page.status, 200) << page.body << Log();
  ASSERT_TRUE(Shows(page.body, "<title>Locals</title>")) << page.body;
  for (const char *element :
       {"<TEXTAREA wrap=logical name=\"notes\"", " name=\"entry\"", "<select name=\"choice\"", "name=\"gift\"",
        "value=\"rbOne\"", "value=\"Press\"", "<input type=\"reset\" name=\"undo\"", "type=\"password\"",
        "<input type=\"hidden\" name=\"id\"", "Local label"})
    EXPECT_TRUE(Shows(page.body, element)) << element << " missing from\n" << page.body;
}

TEST_F(ServedControlsTest, APageCarriesTheFunctionItsButtonCalls) {
  const HttpResult page = client_.Get(Url("/velmosrv.vqx?clicks.jfm"));
  ASSERT_EQ(page.status, 200) << page.body << Log();
  EXPECT_TRUE(Shows(page.body, "onClick=\"this.Go_onClick()\"")) << page.body;
  const size_t function = page.body.find("function Go_onClick()");
  ASSERT_NE(function, std::string::npos) << page.body;
  EXPECT_NE(page.body.find("this.text = \"Pressed\"", function), std::string::npos) << page.body;
  // Only what the page calls: a method no event names stays on the server.
  EXPECT_FALSE(Shows(page.body, "function Unused()")) << page.body;
}

// A browser asks for the pictures the page names: the photo comes as a
// JPEG, the drawing as a GIF.
TEST_F(ServedControlsTest, APagesPicturesComeInTheFormatsBrowsersShow) {
  const HttpResult page = client_.Get(Url("/velmosrv.vqx?pictures.jfm"));
  ASSERT_EQ(page.status, 200) << page.body << Log();
  std::vector<std::string> sources;
  const std::regex image("SRC = \"([^\"]+)\"");
  for (std::sregex_iterator at(page.body.begin(), page.body.end(), image), end; at != end; ++at)
    sources.push_back((*at)[1].str());
  ASSERT_EQ(sources.size(), 2u) << page.body;
  struct Case {
    const char *type, *magic;
  } expected[] = {{"image/jpeg", "\xff\xd8\xff"}, {"image/gif", "GIF8"}};
  for (size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i]);
    const HttpResult picture = client_.Get(Url("/" + sources[i]));
    ASSERT_EQ(picture.status, 200) << picture.body << Log();
    EXPECT_EQ(picture.contentType, expected[i].type) << picture.headers;
    EXPECT_EQ(picture.body.rfind(expected[i].magic, 0), 0u);
  }
}

// A form and its control that outlive the run that made them, filed in
// _sys by a program or held in variables of the start-up command: velmo
// ends them before it frees what their ends still ask of.
TEST(RunTimeEndTest, ObjectsThatOutliveTheirRunEndBeforeTheirClasses) {
  struct Case {
    const char *settings;
    const char *program;
  };
  const Case cases[] = {
      {"", "f = new Form()\r\nt = new TextArea(f, \"notes\")\r\n_sys.held = t\r\n_sys.form = f\r\n"
           "? \"kept\", _sys.held.name\r\n"},
      // The control is held by its variable alone, made before the form's.
      {"[CommandSettings]\nCOMMAND=t = 0; f = new Form(); t = new TextArea(f, \"notes\"); f.notes = null; "
       "? \"kept\", t.name\n",
       nullptr},
  };
  for (const Case &c : cases) {
    TempDir temp;
    temp.write("VELMO.INI", c.settings);
    if (c.program) temp.write("keep.js", c.program);
    const std::string command = "cd '" + temp.path() + "' && " + VELMO_PATH + " --no-display -C" + temp.path() +
                                (c.program ? " keep.js" : "") + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, count);
    const int status = pclose(pipe);
    EXPECT_NE(output.find("kept notes"), std::string::npos) << command << "\n" << output;
    EXPECT_EQ(status, 0) << command << "\n" << output;
  }
}

}  // namespace
