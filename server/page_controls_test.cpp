// The list box and the other controls that a served form shows without
// taking typed input, as scripts make and use them: their sources and
// keywords, the items and values they file for the page, and what they
// take back from a post.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/html_filing.h"
#include "forms/line_control.h"
#include "forms/list_box.h"
#include "forms/panel_aggregate.h"
#include "foundation/compiler_messages.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/startup_switches.h"
#include "objects/control_registry.h"
#include "objects/events.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "server/html_writer.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/foundation/serving_writer.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

std::string PageQuoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string PageJoined(const std::vector<std::string> &texts) {
  std::string joined;
  for (const std::string &text : texts) joined += (joined.empty() ? "" : ",") + text;
  return joined;
}

// Each filed item as one line with its arguments; an event asked about
// that has a handler adds its number to the attribute.
class PageControlsRecording final : public IHTML {
 public:
  void IgnoreText(std::string_view) override {}
  void AddTextItem(int32_t, int32_t, int32_t, int32_t, std::string_view, int32_t, uint32_t) override {}
  void AddEntryFieldItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, int32_t, int32_t,
                         bool, std::string_view, std::string_view) override {}
  void AddPasswordItem(int32_t, int32_t, int32_t, int32_t, std::string_view, int32_t, int32_t) override {}
  void AddAppletItem(int32_t, int32_t, int32_t, int32_t, std::string_view code, std::string_view codeBase,
                     int32_t width, int32_t height, std::string_view alt, std::string_view name,
                     std::string_view align, const std::vector<std::string> &names,
                     const std::vector<std::string> &values) override {
    items.push_back("applet " + PageQuoted(code) + " " + PageQuoted(codeBase) + " " + std::to_string(width) + "x" +
                    std::to_string(height) + " " + PageQuoted(alt) + " " + PageQuoted(name) + " " +
                    PageQuoted(align) + " [" + PageJoined(names) + "=" + PageJoined(values) + "]");
  }
  void AddActiveXItem(int32_t, int32_t, int32_t, int32_t, std::string_view classId, std::string_view codeBase,
                      int32_t width, int32_t height, std::string_view alt, std::string_view name,
                      const std::vector<std::string> &names, const std::vector<std::string> &values) override {
    items.push_back("activex " + PageQuoted(classId) + " " + PageQuoted(codeBase) + " " + std::to_string(width) + "x" +
                    std::to_string(height) + " " + PageQuoted(alt) + " " + PageQuoted(name) + " [" +
                    PageJoined(names) + "=" + PageJoined(values) + "]");
  }
  void AddCheckBoxItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, bool, int32_t,
                       uint32_t, std::string_view, std::string_view) override {}
  void AddRadioItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, bool, int32_t, uint32_t,
                    std::string_view, std::string_view, std::string_view) override {}
  void AddRuleItem(int32_t top, int32_t left, int32_t width, int32_t size) override {
    items.push_back("rule " + std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(width) +
                    " size " + std::to_string(size));
  }
  void IgnoreItem() override {}
  void AddTextAreaItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, int32_t, int32_t,
                       std::string_view, std::string_view) override {}
  void AddPushButtonItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, std::string_view,
                         std::string_view) override {}
  void AddResetItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view) override {}
  void AddHiddenItem(int32_t, int32_t, std::string_view, std::string_view) override {}
  void AddImageItem(int32_t, int32_t, int32_t, int32_t, std::string_view name, std::string_view clickScript,
                    std::string_view extraText, bool imageButton, ISupports *, int32_t parameter) override {
    items.push_back(std::string(imageButton ? "imagebutton " : "image ") + PageQuoted(name) + " click " +
                    PageQuoted(clickScript) + " extra " + PageQuoted(extraText) + " parameter " +
                    std::to_string(parameter));
  }
  void AddSelectItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view,
                     const std::vector<std::string> &, std::string_view, std::string_view) override {}
  void AddListBoxItem(int32_t, int32_t, int32_t, int32_t, std::string_view name, std::string_view value,
                      const std::vector<std::string> &options, int32_t size, bool multiple,
                      std::string_view attribute, std::string_view) override {
    items.push_back("listbox " + PageQuoted(name) + " " + PageQuoted(value) + " [" + PageJoined(options) + "] rows " +
                    std::to_string(size) + (multiple ? " multiple" : "") + std::string(attribute));
  }
  void IgnoreText2(int32_t, std::string_view) override {}
  void IgnoreText3(std::string_view) override {}
  void GetEventAttribute(ISupports *object, int32_t event, std::string &attribute, std::string &,
                         std::string_view) override {
    asked.push_back(event);
    if (HasEventHandler(object, event)) attribute += " event" + std::to_string(event);
  }
  bool IsMsie() override { return false; }

  std::vector<std::string> items;
  std::vector<int32_t> asked;
};

// A form whose controls are made, rendered and posted to directly; open
// as a server agent serves it where its controls' handlers must count.
class PageControlsTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    previousFiling = SetHtmlFiling(&filing);
    ASSERT_EQ(Run("f = new Form()"), "");
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    if (served) Run("f.close()");
    Run("l = null; a = null; s = null; f.release(); f = null");
    if (served) {
      SetHtmlWriter(nullptr);
      SetServerModeValue(previousMode);
    }
    SetHtmlFiling(previousFiling);
    ScriptRuntimeTest::TearDown();
  }

  void OpenServed() {
    previousMode = GetServerModeValue();
    SetServerModeValue(0);
    SetHtmlWriter(&writer);
    served = true;
    ASSERT_EQ(Run("f.open()"), "");
  }
  template <typename T>
  T *ControlNamed(const char *name) {
    for (int32_t i = 0; i < form->GetControlCount(); ++i)
      if (form->GetControl(i)->Aggregate().Name(nullptr, 0) == std::string(name))
        return static_cast<T *>(form->GetControl(i));
    return nullptr;
  }
  std::vector<std::string> Render(COrvikPanelObject &control) {
    filing.items.clear();
    filing.asked.clear();
    control.RenderHtml(control.PixelRect());
    return filing.items;
  }
  // A post as the form applies it to one control.
  static void Post(COrvikPanelObject &control, const std::vector<const char *> &texts) {
    control.ResetForPostedData();
    for (const char *text : texts) control.ApplyPostedValue(text);
    control.FinishPostedData();
  }

  PageControlsRecording filing;
  ServingWriter writer;
  bool served = false;
  int previousMode = -1;
  IHTML *previousFiling = nullptr;
  CDefWind *form = nullptr;
  TempDir temp;
};

TEST_F(PageControlsTest, AListBoxTakesItsItemsFromAnArrayOrAFileMask) {
  ASSERT_EQ(Run("l = new ListBox(f); a = new Array(); a.add(\"Ann\"); a.add(12); a.add(\"Bob\")"), "");
  auto *list = ControlNamed<COrvikListBox>("listbox1");
  ASSERT_NE(list, nullptr);
  RunCases({
      {"l.options = \"array\"", Error(67, CompilerMessage(29))},
      {"l.options = \"list a\"", Error(63)},
      {"l.options = \"filemask x\"", Error(63)},
      {"l.options = \"array 5\"", Error(163, CompilerMessage(134))},
      {"l.options = \"  ARRAY   a \"", ""},
  });
  EXPECT_EQ(Value("l.options"), "array a");
  EXPECT_EQ(list->ItemTexts(), (std::vector<std::string>{"Ann", "        12", "Bob"}));
  // A refused text leaves the source as it was.
  EXPECT_EQ(Run("l.options = \"nonsense\""), Error(63));
  EXPECT_EQ(list->SourceKind(), kListSourceArray);

  for (const char *name : {"beta.dbf", "Alpha.DBF", "notes.txt"}) temp.write(name, "");
  for (const char *keyword : {"FILE", "FILENAME", "filen", "FILEM", "FILEMASK"}) {
    SCOPED_TRACE(keyword);
    EXPECT_EQ(Run("l.options = \"" + std::string(keyword) + " " + temp.path() + "/*.dbf\""), "");
    EXPECT_EQ(Value("l.options"), "filename " + temp.path() + "/*.dbf");
    std::vector<std::string> items = list->ItemTexts();
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"ALPHA.DBF", "BETA.DBF"}));
  }
  EXPECT_EQ(Run("l.options = \"\""), "");
  EXPECT_EQ(list->SourceKind(), kListSourceNone);
}

TEST_F(PageControlsTest, AListBoxShowsAtMostItsLimitOfAnArray) {
  ASSERT_EQ(Run("l = new ListBox(f); a = new Array(9000); a.fill(\"x\"); l.options = \"array a\""), "");
  EXPECT_EQ(ControlNamed<COrvikListBox>("listbox1")->ItemTexts().size(), 8100u);
}

TEST_F(PageControlsTest, AListBoxValueAndSelectionsComeFromItsPostedItems) {
  ASSERT_EQ(Run("l = new ListBox(f, \"pick\"); a = new Array(); a.add(\"say \\\"hi\\\"\"); a.add(\"c:\\\\dir\"); "
                "a.add(\"plain\"); l.options = \"array a\""),
            "");
  auto *list = ControlNamed<COrvikListBox>("pick");
  ASSERT_NE(list, nullptr);
  ExpectValues({{"l.selected.length", "1"}, {"\"[\" + l.selected[0] + \"]\"", "[]"}, {"\"[\" + l.value + \"]\"", "[]"}});
  EXPECT_EQ(Run("l.value = \"x\""), Error(282, "Value"));
  EXPECT_EQ(Run("l.selected = 1"), Error(282, "selected"));

  // Quotes and backslashes come back as they were; a text the page did
  // not offer is not taken.
  Post(*list, {"c:\\dir", "forged", "say \"hi\""});
  ExpectValues({{"l.value", "c:\\dir"},
                {"l.selected.length", "2"},
                {"l.selected[0]", "c:\\dir"},
                {"l.selected[1]", "say \"hi\""}});
  Post(*list, {"forged"});
  ExpectValues({{"l.selected.length", "1"}, {"l.selected[0]", "c:\\dir"}});

  // Pending selections wait for the window; a negative one is refused.
  EXPECT_EQ(list->CurSel(3, 1), 3);
  list->OnDataLinkChanged();
  EXPECT_EQ(list->CurSel(0, 0), 3);
  EXPECT_EQ(RaisedError([&] { list->CurSel(-1, 1); }), 192);
  EXPECT_EQ(list->CurSel(0, 0), 3);
  EXPECT_EQ(RaisedError([&] { list->GetItemText(2, 1); }), 59);
  EXPECT_EQ(list->GetItemText(0, 0), "c:\\dir");
  list->Multiple(1, 1);
  EXPECT_EQ(list->GetItemText(0, 0), "");
}

TEST_F(PageControlsTest, AListBoxFilesItsItemsValueAndRows) {
  ASSERT_EQ(Run("l = new ListBox(f); a = new Array(); a.add(\"x\"); a.add(\"y\"); l.options = \"array a\""), "");
  auto *list = ControlNamed<COrvikListBox>("listbox1");
  ASSERT_NE(list, nullptr);
  OpenServed();
  Post(*list, {"y"});
  struct Case {
    const char *setup;
    const char *item;
  } cases[] = {
      {"l.height = 4", "listbox \"listbox1\" \"y\" [x,y] rows 4"},
      {"l.height = 4.9", "listbox \"listbox1\" \"y\" [x,y] rows 4"},
      {"l.height = 2", "listbox \"listbox1\" \"y\" [x,y] rows 2"},
      {"l.height = 1", "listbox \"listbox1\" \"y\" [x,y] rows 2"},
      {"l.multiple = true", "listbox \"listbox1\" \"y\" [x,y] rows 2 multiple"},
      {"l.onChange = {; return 1}", "listbox \"listbox1\" \"y\" [x,y] rows 2 multiple event34"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(Run(c.setup), "") << c.setup;
    EXPECT_EQ(Render(*list), std::vector<std::string>{c.item}) << c.setup;
  }
  EXPECT_EQ(filing.asked, (std::vector<int32_t>{34, 84, 83}));
}

TEST_F(PageControlsTest, ANewListBoxIsTheRegisteredListBox) {
  ASSERT_EQ(Run("l = new ListBox(f)"), "");
  ExpectValues({{"l.className", "ListBox"}, {"l.name", "listbox1"}, {"l.width", "8.00"}, {"l.height", "5.00"},
                {"l.multiple", "false"}, {"l.options", ""}});
  EXPECT_EQ(Run("x = new ListBox()"), Error(58, "1"));
  int32_t kind = -1;
  EXPECT_TRUE(ControlKindOfClass("ListBox", kind));
  EXPECT_EQ(kind, 9);
}

TEST_F(PageControlsTest, ARuleIsALineOfItsFormWrittenAsAHorizontalRule) {
  ASSERT_EQ(Run("l = new Rule(f)"), "");
  auto *line = ControlNamed<COrvikLine>("rule1");
  ASSERT_NE(line, nullptr);
  // A new line is 8 characters long (form units are characters here).
  ExpectValues({{"l.className", "Rule"}, {"l.size", "2"}, {"l.left", "0.00"}, {"l.right", "8.00"}});
  EXPECT_EQ(line->PixelRect().right - line->PixelRect().left, 8 * form->GetCharWidth());

  ASSERT_EQ(Run("l.left = 2; l.top = 3; l.size = 3"), "");
  EXPECT_EQ(line->Bottom(0, 0), 3) << "top moves both ends";
  const RECT placed = line->PixelRect();
  EXPECT_EQ(placed.top, form->UnitsToPixelsY(3));
  EXPECT_EQ(placed.bottom, placed.top);
  EXPECT_EQ(Render(*line), std::vector<std::string>{"rule " + std::to_string(form->UnitsToPixelsX(2)) + "," +
                                                    std::to_string(placed.top) + " " +
                                                    std::to_string(form->UnitsToPixelsX(6)) + " size 3"});

  // A slanted end still renders as a rule at the top; the ends reversed
  // turn the direction.
  line->Bottom(5, 1);
  EXPECT_TRUE(line->Direction());
  line->Right(1, 1);
  EXPECT_FALSE(line->Direction());
  const RECT slanted = line->PixelRect();
  EXPECT_EQ(Render(*line), std::vector<std::string>{"rule " + std::to_string(form->UnitsToPixelsX(1)) + "," +
                                                    std::to_string(slanted.top) + " " +
                                                    std::to_string(slanted.right - slanted.left) + " size 3"});

  // A pen style outside 0 to 4 keeps the old one; a negative size raises
  // 192 while the form runs and changes nothing.
  EXPECT_EQ(line->Pen(3, 1), 3);
  EXPECT_EQ(line->Pen(7, 1), 3);
  EXPECT_EQ(Run("l.size = -1"), Error(192));
  ExpectValues({{"l.size", "3"}});
  int32_t kind = -1;
  EXPECT_TRUE(ControlKindOfClass("Rule", kind));
  EXPECT_EQ(kind, 2);
}

}  // namespace
