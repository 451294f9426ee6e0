// The buttons, check boxes, radio buttons and page-only controls of a form
// as scripts make them: their names and captions, groups, values, the
// values a browser posts for them, the page items they file, and alert and
// confirm in a server agent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/check_box.h"
#include "forms/html_controls.h"
#include "forms/html_filing.h"
#include "forms/panel_aggregate.h"
#include "forms/push_button.h"
#include "forms/radio_button.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "foundation/startup_switches.h"
#include "objects/control_registry.h"
#include "objects/events.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/foundation/serving_writer.h"
#include "tests/support/objects/script_runtime.h"

namespace {

// Quotes inside the text are not escaped, so the recorded lines show exactly what a control passed
// on. Say "hi" is recorded with its inner quotes bare.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Each filed item as one line: its kind, its rectangle and its arguments.
// An element's event attribute is "name=handler" for every event asked
// about that has a handler; its script names the element.
class ButtonPageRecording final : public IHTML {
 public:
  // The interface requires these members. The kinds with an empty body leave no line, so a control
  // that filed itself as one of them would be missing from the expected list.
  void IgnoreText(std::string_view) override {}
  void AddTextItem(int32_t, int32_t, int32_t, int32_t, std::string_view, int32_t, uint32_t) override {}
  void AddEntryFieldItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, int32_t, int32_t,
                         bool, std::string_view, std::string_view) override {}
  // The item carries a name and two lengths but no value, so the text typed into a password
  // control has no way onto the page here.
  void AddPasswordItem(int32_t, int32_t, int32_t, int32_t, std::string_view name, int32_t size,
                       int32_t maxLength) override {
    items.push_back("password " + Quoted(name) + " size " + std::to_string(size) + " max " + std::to_string(maxLength));
  }
  void AddAppletItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, int32_t, int32_t,
                     std::string_view, std::string_view, std::string_view, const std::vector<std::string> &,
                     const std::vector<std::string> &) override {}
  void AddActiveXItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, int32_t, int32_t,
                      std::string_view, std::string_view, const std::vector<std::string> &,
                      const std::vector<std::string> &) override {}
  void AddCheckBoxItem(int32_t, int32_t, int32_t, int32_t, std::string_view name, std::string_view label, bool checked,
                       int32_t style, uint32_t color, std::string_view attribute, std::string_view script) override {
    items.push_back("checkbox " + Quoted(name) + " " + Quoted(label) + (checked ? " checked" : "") + " style " +
                    std::to_string(style) + " color " + std::to_string(color) + Events(attribute, script));
  }
  void AddRadioItem(int32_t, int32_t, int32_t, int32_t, std::string_view name, std::string_view label, bool checked,
                    int32_t style, uint32_t color, std::string_view group, std::string_view attribute,
                    std::string_view script) override {
    // Compared with a check box the line also has the group, which is what ties the radio buttons
    // of one choice together on the page.
    items.push_back("radio " + Quoted(name) + " " + Quoted(label) + (checked ? " checked" : "") + " style " +
                    std::to_string(style) + " color " + std::to_string(color) + " group " + Quoted(group) +
                    Events(attribute, script));
  }
  void AddRuleItem(int32_t, int32_t, int32_t, int32_t) override {}
  void IgnoreItem() override {}
  void AddTextAreaItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, int32_t, int32_t,
                       std::string_view, std::string_view) override {}
  // The position comes as top, left, width and height, while a RECT is left, top, right and
  // bottom, so the far edges are computed. Push buttons are the one kind whose rectangle is
  // recorded, so rects[0] belongs to the first button filed.
  void AddPushButtonItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                         std::string_view caption, std::string_view attribute, std::string_view script) override {
    rects.push_back({left, top, left + width, top + height});
    items.push_back("button " + Quoted(name) + " " + Quoted(caption) + Events(attribute, script));
  }
  void AddResetItem(int32_t, int32_t, int32_t, int32_t, std::string_view name, std::string_view caption) override {
    items.push_back("reset " + Quoted(name) + " " + Quoted(caption));
  }
  void AddHiddenItem(int32_t, int32_t, std::string_view name, std::string_view value) override {
    items.push_back("hidden " + Quoted(name) + " " + Quoted(value));
  }
  void AddImageItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, std::string_view, bool,
                    ISupports *, int32_t) override {}
  void AddSelectItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view,
                     const std::vector<std::string> &, std::string_view, std::string_view) override {}
  void AddListBoxItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view,
                      const std::vector<std::string> &, int32_t, bool, std::string_view, std::string_view) override {}
  void IgnoreText2(int32_t, std::string_view) override {}
  void IgnoreText3(std::string_view) override {}
  // The question is recorded before the handler is looked for, so asked also lists events without
  // one. The texts are appended to what the caller passes, each with a leading blank, so several
  // events can share one attribute.
  void GetEventAttribute(ISupports *object, int32_t event, std::string &attribute, std::string &script,
                         std::string_view element) override {
    asked.push_back(std::to_string(event) + "@" + std::string(element));
    if (!HasEventHandler(object, event)) return;
    attribute += " event" + std::to_string(event);
    script += " bind " + std::string(element);
  }
  bool IsMsie() override { return false; }

  std::vector<std::string> items;
  // Page() empties items before it files the controls again, but asked and rects keep growing over
  // several pages of one test.
  std::vector<std::string> asked;
  std::vector<RECT> rects;

 private:
  // An element without handlers adds nothing to its line. With attribute " event29" and script "
  // bind run" the result is " [ event29 | bind run]".
  static std::string Events(std::string_view attribute, std::string_view script) {
    return attribute.empty() && script.empty() ? "" : " [" + std::string(attribute) + " |" + std::string(script) + "]";
  }
};

// A form that a server agent serves, open while a request is served, so
// that its controls' events fire.
class HtmlControlsTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    // The mode, the writer and the filing must be in place before the form opens below, because
    // the open decides by them whether it is a served one. The earlier mode and filing are kept
    // for TearDown.
    previousMode = GetServerModeValue();
    SetServerModeValue(0);
    SetHtmlWriter(&writer);
    previousFiling = SetHtmlFiling(&filing);
    ASSERT_EQ(Run("f = new Form(); f.open()"), "");
    // The pointer is not a reference of its own. It stays valid until TearDown releases the form.
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    // The form is closed and released while the writer and the filing are still installed, since
    // closing can report to them. After that they are put back in the reverse order of SetUp.
    Run("f.close(); f.release(); f = null");
    SetHtmlFiling(previousFiling);
    SetHtmlWriter(nullptr);
    SetServerModeValue(previousMode);
    ScriptRuntimeTest::TearDown();
  }

  // Finds a control by its exact name, so "Button1" does not find "button1". The result is null
  // when no control has the name, and callers that cast it rely on the name being right.
  COrvikPanelObject *Control(const char *name) {
    for (int32_t i = 0; i < form->GetControlCount(); ++i)
      if (form->GetControl(i)->Aggregate().Name(nullptr, 0) == std::string(name)) return form->GetControl(i);
    return nullptr;
  }
  // The items the shown controls file, in the form's order.
  std::vector<std::string> Page() {
    filing.items.clear();
    for (int32_t i = 0; i < form->GetControlCount(); ++i) {
      COrvikPanelObject *control = form->GetControl(i);
      // A control that should not show is passed over here, before it gets the chance to file
      // anything.
      if (control->ShouldShow()) control->RenderHtml(control->PixelRect());
    }
    return filing.items;
  }
  // A post as the form applies it: every control reset, the entries
  // stored into the controls they name, every control finished.
  void Post(const std::vector<std::pair<const char *, const char *>> &entries) {
    // The reset must reach every control before the first value is stored, because a browser sends
    // nothing for an unchecked box. Such a box would otherwise keep its old check.
    for (int32_t i = 0; i < form->GetControlCount(); ++i) form->GetControl(i)->ResetForPostedData();
    for (const auto &[name, value] : entries) {
      // A radio entry is named after its group, and its value names the chosen button: {"Radio2",
      // "rbLarge"} goes to the control rbLarge. Other entries name their control directly, and an
      // entry that finds no control is dropped.
      const bool radio = std::string(name).rfind("Radio", 0) == 0;
      if (COrvikPanelObject *control = Control(radio ? value : name)) control->ApplyPostedValue(value);
    }
    // The controls are finished in a pass of their own, after the last entry, so that a change is
    // judged by the final state and not by the reset in between.
    for (int32_t i = 0; i < form->GetControlCount(); ++i) form->GetControl(i)->FinishPostedData();
  }

  ServingWriter writer;
  ButtonPageRecording filing;
  IHTML *previousFiling = nullptr;
  int previousMode = -1;
  CDefWind *form = nullptr;
};

TEST_F(HtmlControlsTest, ConstructorsNameTheControlsAndMakeTheirCaptions) {
  // A control without a name gets its class and a number. The name "ok" uses up no number, so the
  // next generated button name is button3.
  ASSERT_EQ(Run("a = new Button(f); b = new Button(f); d = new Button(f, \"ok\")"), "");
  // "BUTTON" is the class name in another case and counts as no name, so a generated one takes its
  // place. "buttonBar" merely begins like the class name and stays a name of its own, with the
  // caption "ButtonBar".
  ASSERT_EQ(Run("e = new Button(f, \"BUTTON\"); g = new Button(f, \"buttonBar\")"), "");
  // The caption made from a generated name differs by class: a radio button and a check box show
  // the name itself, while a reset button shows "Reset" without the number.
  ASSERT_EQ(Run("r = new Radio(f); k = new CheckBox(f); s = new Reset(f); p = new Password(f); h = new Hidden(f)"), "");
  ExpectValues({
      {"a.name + \"|\" + a.text", "button1|Button1"},
      {"b.name + \"|\" + b.text", "button2|Button2"},
      {"d.name + \"|\" + d.text", "ok|ok"},
      {"e.name", "button3"},
      {"g.text", "ButtonBar"},
      {"r.name + \"|\" + r.text + \"|\" + r.className", "radio1|radio1|Radio"},
      {"k.name + \"|\" + k.text + \"|\" + k.className", "checkbox1|checkbox1|CheckBox"},
      {"s.name + \"|\" + s.text + \"|\" + s.className", "reset1|Reset|Reset"},
      {"p.name + \"|\" + p.className", "password1|Password"},
      {"h.name + \"|\" + h.className + \"|\" + h.value + \"|\"", "hidden1|Hidden||"},
      {"a.parent == f && a.form == f && f.button1 == a", "true"},
  });
  // A server agent shows errors on the page: the script catches them here.
  for (const auto &[script, code] : std::vector<std::pair<const char *, const char *>>{
           {"x = new Button()", "58"},
           {"x = new CheckBox(f, \"a\", \"b\")", "59"},
           {"x = new Radio(\"noSuchForm\")", "293"},
           {"x = new Hidden(7)", "293"}}) {
    const std::string shown = Run("try { " + std::string(script) + " } catch (Exception e) { ? e.code }");
    // A printed number is padded on the left, so the blanks are cut off before the code is
    // compared.
    EXPECT_EQ(shown.substr(shown.find_first_not_of(' ')), std::string(code) + "\n") << script;
  }
  // Every class is the palette's, so that classes built on them are found.
  for (const auto &[name, kind] : std::vector<std::pair<const char *, int32_t>>{
           {"Button", 4}, {"CheckBox", 12}, {"Radio", 11}, {"Reset", 31}, {"Password", 32}, {"Hidden", 33}}) {
    // None of the listed classes has kind -1, so a lookup that leaves found unset fails the
    // comparison.
    int32_t found = -1;
    EXPECT_TRUE(ControlKindOfClass(name, found)) << name;
    EXPECT_EQ(found, kind) << name;
  }
}

TEST_F(HtmlControlsTest, ATextOfAnyTypeIsShownAndAButtonFitsItsCaption) {
  // The number becomes text in its printed form of ten columns, eight blanks and "12", and this
  // also makes it the longer caption for the width check below.
  ASSERT_EQ(Run("a = new Button(f); a.text = 12; b = new Button(f, \"x\")"), "");
  EXPECT_EQ(Run("? a.text + \"|\""), "        12|\n");
  // A longer caption makes a wider button; a button is one row of the
  // form's unit high.
  auto *wide = static_cast<COrvikButton *>(Control("button1"));
  auto *narrow = static_cast<COrvikButton *>(Control("x"));
  // These are references to the controls' own rectangles, read after both captions are set.
  const RECT &w = wide->PixelRect();
  const RECT &n = narrow->PixelRect();
  EXPECT_GT(w.right - w.left, n.right - n.left);
  // The height comes from one unit of the form and not from the caption, so both buttons would
  // keep it with other texts.
  EXPECT_EQ(n.bottom - n.top, form->UnitsToPixelsY(1.0L));
}

TEST_F(HtmlControlsTest, OneButtonOfAFormHasTheDefaultLook) {
  Run("a = new Button(f); b = new Button(f)");
  auto *first = static_cast<COrvikButton *>(Control("button1"));
  auto *second = static_cast<COrvikButton *>(Control("button2"));
  // The second argument tells a write from a read: 1 stores the first argument, and 0 returns the
  // present value.
  first->Default(1, 1);
  EXPECT_EQ(FindDefaultButton(*form), first);
  // Making the second button the default takes the mark from the first, so the form has at most
  // one.
  second->Default(1, 1);
  EXPECT_EQ(first->Default(0, 0), 0);
  EXPECT_EQ(FindDefaultButton(*form), second);
  // Clearing the mark does not hand it back to the button that had it before, so the form is left
  // without a default.
  second->Default(0, 1);
  EXPECT_EQ(FindDefaultButton(*form), nullptr);
}

TEST_F(HtmlControlsTest, GlyphsComeFromTheirSourceTexts) {
  Run("a = new Button(f)");
  auto *button = static_cast<COrvikButton *>(Control("button1"));
  // Blanks at the ends are dropped and a run of blanks inside becomes one. The 2 after the colon
  // is the number of glyphs, which GlyphCount() then returns.
  EXPECT_STREQ(button->UpBitmap("  RESO:2   610 ", 1), "RESO:2 610");
  EXPECT_EQ(button->GlyphCount(), 2);
  // A glyph that does not load stays empty; its text is kept, and the up
  // glyph's count stays.
  EXPECT_EQ(RaisedError([&] { button->DownBitmap("resource 999999", 1); }), 265);
  EXPECT_STREQ(button->DownBitmap(nullptr, 0), "resource 999999");
  // A source text that also names a library fails with another error, 304, than a resource that
  // cannot be loaded.
  EXPECT_EQ(RaisedError([&] { button->FocusBitmap("resource 1 other.dll", 1); }), 304);
  EXPECT_STREQ(button->DisabledBitmap("resource 610", 1), "resource 610");
  EXPECT_EQ(button->GlyphCount(), 2) << "only the up glyph gives the count";
  // An empty text is accepted and removes the glyph's text without an error.
  EXPECT_STREQ(button->UpBitmap("", 1), "");
}

TEST_F(HtmlControlsTest, RadioButtonsOfAGroupHoldOneChoice) {
  ASSERT_EQ(Run("r1 = new Radio(f); r2 = new Radio(f); r3 = new Radio(f); changes = \"\""), "");
  ASSERT_EQ(Run("r1.onChange = {|| changes = changes + \"1\"}; r3.onChange = {|| changes = changes + \"3\"}"), "");
  // The first radio button of a group starts checked without being told, so the group has a choice
  // from the beginning.
  EXPECT_EQ(Run("? r1.value, r2.value, r3.value"), "true false false\n");
  EXPECT_NE(Control("radio1")->Style() & kControlStyleGroup, 0u) << "the first starts the group";
  EXPECT_EQ(Control("radio2")->Style() & kControlStyleGroup, 0u);
  // Checking r3 unchecks r1. The button that loses the choice hears onChange, while the one set by
  // the script does not, so changes is "1" and not "13".
  ASSERT_EQ(Run("r3.value = true"), "");
  EXPECT_EQ(Run("? r1.value, r2.value, r3.value, changes"), "false false true 1\n");
  EXPECT_TRUE(Control("radio1")->HasFlag(kControlValueChanged));
  // Checking the checked one again changes nothing.
  ASSERT_EQ(Run("r3.value = true"), "");
  EXPECT_EQ(Value("changes"), "1");
  // Another group's radio is checked beside them.
  ASSERT_EQ(Run("r2.groupName = \"size\"; r2.value = true"), "");
  EXPECT_EQ(Run("? r2.value, r3.value, changes"), "true true 1\n");
  // The result is a position among the form's controls and not within the group, so it is compared
  // with FindControlIndex.
  EXPECT_EQ(static_cast<COrvikRadioButton *>(Control("radio3"))->FindCheckedInGroup(), form->FindControlIndex(Control("radio3")));
}

TEST_F(HtmlControlsTest, APostChecksWhatItNamesAndUnchecksTheBoxesItLeavesOut) {
  // The three boxes cover the cases of a post: k1 is unchecked and gets posted, k2 is checked and
  // left out, k3 is unchecked and left out.
  ASSERT_EQ(Run("k1 = new CheckBox(f); k2 = new CheckBox(f); k2.checked = true; k3 = new CheckBox(f)"), "");
  ASSERT_EQ(Run("small = new Radio(f, \"rbSmall\"); large = new Radio(f, \"rbLarge\"); said = \"\""), "");
  ASSERT_EQ(Run("small.groupName = \"2\"; large.groupName = \"2\"; small.onChange = {|| said = \"small\"}"), "");
  // "on" goes to the box named checkbox1, while the radio entry reaches rbLarge through its value.
  // Nothing is posted for checkbox2 or checkbox3.
  Post({{"checkbox1", "on"}, {"Radio2", "rbLarge"}});
  EXPECT_EQ(Run("? k1.checked, k2.checked, k3.checked"), "true false false\n");
  // The post moves the choice from small to large, and small, which had it, reports the change
  // just as it would after a script's assignment.
  EXPECT_EQ(Run("? small.value, large.value, said"), "false true small\n");
  EXPECT_TRUE(Control("checkbox1")->HasFlag(kControlValueChanged));
  EXPECT_FALSE(Control("checkbox3")->HasFlag(kControlValueChanged)) << "a box that stays unchecked did not change";
}

TEST_F(HtmlControlsTest, EachControlFilesItsPageItem) {
  // The caption holds quotes to show that the control passes its text on as it is. The second
  // button is made invisible and must not appear in the expected list at all.
  ASSERT_EQ(Run("a = new Button(f, \"Button1\"); a.text = 'Say \"hi\"'; b = new Button(f, \"gone\"); b.visible = false"),
            "");
  ASSERT_EQ(Run("c = new Button(f, \"run\"); c.onClick = {|| x = 1}"), "");
  // The ampersand stays in the filed label. Bold gives style 1, and red is filed as 255 because
  // the red part is the lowest byte of a COLORREF.
  ASSERT_EQ(Run("k = new CheckBox(f, \"cbOK\"); k.text = \"&OK\"; k.checked = true; k.color = \"red\"; k.fontBold = true"), "");
  // Italic gives style 2. The colour "BtnFace" is filed as 0, the same as for the radio buttons,
  // which were given no colour.
  ASSERT_EQ(Run("n = new CheckBox(f, \"plain\"); n.color = \"BtnFace\"; n.fontItalic = true"), "");
  ASSERT_EQ(Run("r = new Radio(f, \"rbSmall\"); r.groupName = \"size\"; q = new Radio(f, \"rbLarge\"); q.groupName = \"size\""),
            "");
  // The width of 8.5 is cut down to a size of 8. The password has a value, yet the expected line
  // shows none.
  ASSERT_EQ(Run("s = new Reset(f); p = new Password(f, \"pw\"); p.value = 'se\"cret'; p.width = 8.5"), "");
  ASSERT_EQ(Run("h = new Hidden(f, \"id\")"), "");
  ASSERT_EQ(Run("h.value = 'a\"b'"), "");
  // The items come in the order in which the controls were made. rbSmall is checked although the
  // script did not ask for it, because it is the first of its group.
  EXPECT_EQ(Page(), (std::vector<std::string>{
                        "button \"Button1\" \"Say \"hi\"\"",
                        "button \"run\" \"run\" [ event29 | bind run]",
                        "checkbox \"cbOK\" \"&OK\" checked style 1 color 255",
                        "checkbox \"plain\" \"plain\" style 2 color 0",
                        "radio \"rbSmall\" \"rbSmall\" checked style 0 color 0 group \"size\"",
                        "radio \"rbLarge\" \"rbLarge\" style 0 color 0 group \"size\"",
                        "reset \"reset1\" \"Reset\"",
                        "password \"pw\" size 8 max " + std::to_string(static_cast<COrvikPassword *>(Control("pw"))->MaxLength(0, 0)),
                        "hidden \"id\" \"a\"b\"",
                    }));
  // Event 29 is the one onClick sets. Filing the page once must ask for it once, or the handler
  // would be attached twice.
  EXPECT_EQ(std::count(filing.asked.begin(), filing.asked.end(), "29@run"), 1);
  // The button is filed at its rectangle in form pixels.
  const RECT &rect = Control("Button1")->PixelRect();
  // Button1 is the first control of the form, so its rectangle is the first one recorded.
  EXPECT_EQ(filing.rects[0].left, rect.left);
  EXPECT_EQ(filing.rects[0].bottom, rect.bottom);
  // A hidden field that is not visible files nothing either.
  Control("id")->Aggregate().Visible(0, 1);
  // The arguments are the new value 0 and the mark that it is to be stored, so this hides the
  // control.
  Control("reset1")->Aggregate().Visible(0, 1);
  const std::vector<std::string> page = Page();
  // rfind with start position 0 matches just at the beginning of the line, so this counts lines by
  // their kind and not by a name that happens to contain the word.
  EXPECT_EQ(std::count_if(page.begin(), page.end(), [](const std::string &item) {
              return item.rfind("hidden", 0) == 0 || item.rfind("reset", 0) == 0;
            }),
            0);
}

TEST_F(HtmlControlsTest, AlertAndConfirmAskOnlyWhereSomebodyCanAnswer) {
  // Mode -1 lets the boxes appear although the writer from SetUp is still installed, so it is the
  // mode that decides. TearDown restores the mode saved in SetUp, whatever this test has set.
  SetServerModeValue(-1);
  // The presenter stands in for the person at the screen: it gives this answer and keeps the
  // caption, the text and the number of boxes.
  presenter.boxAnswer = IDOK;
  EXPECT_EQ(Value("alert(\"Saved\")"), "1");
  EXPECT_EQ(presenter.boxCaption, "Alert");
  EXPECT_EQ(presenter.boxText, "Saved");
  EXPECT_EQ(Value("confirm(\"Delete?\")"), "true");
  EXPECT_EQ(presenter.boxCaption, "Confirm");
  presenter.boxAnswer = IDCANCEL;
  // The same question gives false when the box is cancelled, so the result follows the answer and
  // not merely the showing of a box.
  EXPECT_EQ(Value("confirm(\"Delete?\")"), "false");
  // The count is taken before the mode changes, so any box shown in server mode would make the
  // last comparison fail.
  const int boxes = presenter.boxes;
  SetServerModeValue(0);
  // Without a box alert returns 0 in place of the box's answer, and confirm returns false as if it
  // had been cancelled, so a script that asks before deleting does not go ahead.
  EXPECT_EQ(Value("alert(\"Saved\")"), "0");
  EXPECT_EQ(Value("confirm(\"Delete?\")"), "false");
  EXPECT_EQ(presenter.boxes, boxes) << "a server agent shows no box";
}

}  // namespace
