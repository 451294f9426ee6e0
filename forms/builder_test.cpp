// The property builders of controls and fonts as the inspector runs them:
// the dialog's answer taken over, the inspected object's changes marked,
// a cancel changing nothing, and no builder while its service is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "forms/builder_services.h"
#include "forms/control_font.h"
#include "forms/control_window_test_form.h"
#include "forms/html_text_control.h"
#include "forms/list_box.h"
#include "forms/shared_control_rows.h"
#include "foundation/foundation_test_support.h"
#include "foundation/error_presenter.h"
#include "foundation/interface_ids.h"
#include "foundation/missing_service.h"
#include "foundation/scoped_cell.h"
#include "objects/wrapper_parts.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"

namespace {

// The inspected object: the change marks the builders set.
class MarkedObject final : public CSupports, public IProperties {
 public:
  // Offers IProperties alone, so in MarkBuilderChanges the marks are the whole effect on this
  // object. The cast matters: with two bases the IProperties part can lie at another address than
  // the object, and a void pointer would lose that.
  void *GetInterface(int id) override { return id == IID_IProperties ? static_cast<IProperties *>(this) : nullptr; }
  int SetChanged(uint32_t identifier, int flag) override {
    // A zero flag is ignored, so marks only pile up; a test that checks for no new marks has to
    // clear the set first.
    if (flag) marked.insert(identifier);
    return 0;
  }
  int IsChanged(uint32_t identifier) override { return marked.count(identifier) ? 1 : 0; }
  std::set<uint32_t> marked;
};

// Plays the user at the font dialog: a test sets the answer, the chosen font and the points
// beforehand, and reads back the titles and the face the dialog was started with.
class ScriptedFontDialog final : public IControlFontDialog {
 public:
  bool RunFontDialog(LOGFONTA &font, const char *title, int &pointSize) override {
    // A null title is logged as a word of its own, since a std::string cannot be built from null.
    titles.push_back(title ? title : "(none)");
    // Read before the description is overwritten below, so it holds the font the builder passed
    // in, on a cancel too.
    startFace = font.lfFaceName;
    if (!answer) return false;
    font = chosen;
    pointSize = points;
    return true;
  }
  bool answer = true;
  LOGFONTA chosen{};
  int points = 14;
  std::vector<std::string> titles;
  std::string startFace;
};

// Only the colour builder and the formatted-text tool follow the answer field; both pickers log
// the call and cancel. All four write to one log, so an empty log shows that no tool was opened.
class ScriptedBuilders final : public IPropertyBuilderServices {
 public:
  bool RunColorBuilder(const char *title, std::string &color, HWND) override {
    seen.push_back(std::string(title) + ": " + color);
    if (answer) color = colorAnswer;
    return answer;
  }
  bool RunFieldPicker(std::string &text, ISupports *) override {
    seen.push_back("field: " + text);
    return false;
  }
  bool RunFieldObjectPicker(ISupports *, const std::vector<ISupports *> &, ISupports *, ISupports *&) override {
    seen.push_back("field object");
    return false;
  }
  bool EditFormattedText(std::string &text, ISupports *form) override {
    seen.push_back("text: " + text);
    // Noted before the answer is looked at, so a cancelled run records its context as well.
    context = form;
    if (answer) text = "<B>Sales</B>";
    return answer;
  }
  ISupports *context = nullptr;
  bool answer = true;
  std::string colorAnswer = "red/white";
  std::vector<std::string> seen;
};

// The message boxes shown, answered with OK.
class BoxRecorder final : public IErrorPresenter {
 public:
  int MessageBox(HWND, const std::string &text, const std::string &, UINT, const std::string &, DWORD) override {
    texts.push_back(text);
    return IDOK;
  }
  int RunExitPanel(CExitPanel &) override { return IDCANCEL; }
  int RunRetryDialog(CRetryLoc &) override { return IDCANCEL; }
  std::vector<std::string> texts;
};

class BuilderTest : public ValueRuntimeTest {
 protected:
  // The services a test installs are locals of its body and are gone by now, so the pointers are
  // cleared before anything else is torn down. The controls are dropped while the inspected object
  // still holds its reference, as the form's topObject may point to it.
  void TearDown() override {
    SetControlFontDialog(nullptr);
    SetPropertyBuilderServices(nullptr);
    form.DropControls();
    inspected->Release();
    ValueRuntimeTest::TearDown();
  }
  ScopedResourceLibrary resources;
  CWindowTestForm form;
  MarkedObject *inspected = new MarkedObject;
};

// Three runs on one font: accepted, accepted without an inspected object and with size 0, then
// cancelled. Each run starts from what the one before left.
TEST_F(BuilderTest, TheFontBuilderTakesTheChosenFontAndMarksTheFontProperties) {
  ScriptedFontDialog dialog;
  SetControlFontDialog(&dialog);
  std::strcpy(dialog.chosen.lfFaceName, "Arial");
  dialog.chosen.lfWeight = 600;
  dialog.chosen.lfItalic = 1;
  auto *font = new COrvikFont;
  font->FontName("Courier New", 1);
  // Underline and width 7 are set because the chosen description, zeroed but for face, weight and
  // italic, has neither; the later checks for 0 show that the old values do not survive.
  font->FontUnderline(1, 1);
  font->FontWidth(7, 1);
  EXPECT_EQ(font->FontBuilder(inspected), 1);
  EXPECT_EQ(dialog.startFace, "Courier New");
  EXPECT_STREQ(font->FontName(nullptr, 0), "Arial");
  EXPECT_EQ(font->FontPointSize(0, 0), 14);
  EXPECT_EQ(font->FontWidth(0, 0), 0);
  EXPECT_TRUE(font->FontBold(0, 0)) << "weight 600 reads as bold";
  EXPECT_TRUE(font->FontItalic(0, 0));
  EXPECT_FALSE(font->FontUnderline(0, 0));
  // The whole set is compared, so an extra mark would fail too. Strikeout is marked although the
  // test never touches it, while the new point size brings no mark of its own.
  EXPECT_EQ(inspected->marked, (std::set<uint32_t>{kPropIdControlFontName, kPropIdControlFontBold,
                                                   kPropIdControlFontItalic, kPropIdControlFontStrikeout,
                                                   kPropIdControlFontUnderline}));
  // Without the inspector's object the dialog has no title; a size the
  // dialog could not give keeps the one the font had.
  dialog.points = 0;
  // With the 600 above this brackets the bold limit: 400 reads as not bold, 600 as bold.
  dialog.chosen.lfWeight = 400;
  EXPECT_EQ(font->FontBuilder(nullptr), 1);
  EXPECT_EQ(font->FontPointSize(0, 0), 14);
  EXPECT_FALSE(font->FontBold(0, 0));
  // Cancelled: nothing changes.
  dialog.answer = false;
  font->FontName("Times", 1);
  EXPECT_EQ(font->FontBuilder(inspected), 0);
  EXPECT_STREQ(font->FontName(nullptr, 0), "Times");
  // Three titles for three runs: the cancelled one opened the dialog too, so its unchanged font
  // comes from the answer and not from a skipped call.
  EXPECT_EQ(dialog.titles, (std::vector<std::string>{"Control Font", "(none)", "Control Font"}));
  font->Release();
}

TEST_F(BuilderTest, TheColourBuilderStoresTheChosenColoursOrNothing) {
  ScriptedBuilders builders;
  SetPropertyBuilderServices(&builders);
  CWindowTestControl *control = form.Add(kControlButton, RECT{10, 10, 50, 30});
  control->Color("blue/gray", 1);
  EXPECT_EQ(control->ColorBuilder(inspected), 1);
  EXPECT_STREQ(control->Color(nullptr, 0), "red/white");
  EXPECT_EQ(inspected->marked, std::set<uint32_t>{kPropIdControlColor});
  builders.answer = false;
  // Without this the mark of the accepted run would still be there, and the check after the cancel
  // could not tell old from new.
  inspected->marked.clear();
  EXPECT_EQ(control->ColorBuilder(inspected), 0);
  EXPECT_STREQ(control->Color(nullptr, 0), "red/white");
  EXPECT_TRUE(inspected->marked.empty());
  // An assertion that stops the test, because the next line indexes the log.
  ASSERT_EQ(builders.seen.size(), 2u);
  // Only the last 11 characters are compared, two for the colon and space and nine for the
  // colours, which leaves the title's wording free.
  EXPECT_EQ(builders.seen[0].substr(builders.seen[0].size() - 11), ": blue/gray");
}

// The highlight's builder goes through `ColorHighLight` as the colour's
// through `color`.
TEST_F(BuilderTest, TheHighlightBuilderStoresTheChosenColoursOrNothing) {
  ScriptedBuilders builders;
  SetPropertyBuilderServices(&builders);
  auto *list = new COrvikListBox(&form, -1);
  EXPECT_EQ(list->ColorHighLightBuilder(inspected), 1);
  EXPECT_STREQ(list->ColorHighLight(nullptr, 0), "red/white");
  EXPECT_STREQ(list->Color(nullptr, 0), "WindowText/Window") << "the colour stays";
  EXPECT_EQ(inspected->marked, std::set<uint32_t>{kPropIdControlColorHighLight});
  ASSERT_EQ(builders.seen.size(), 1u);
  // The test sets no highlight, so these are the list box's starting colours; the tail is 25
  // characters, 2 for the colon and space and 23 for the text.
  EXPECT_EQ(builders.seen[0].substr(builders.seen[0].size() - 25), ": HighLightText/HighLight");
  builders.answer = false;
  inspected->marked.clear();
  EXPECT_EQ(list->ColorHighLightBuilder(inspected), 0);
  EXPECT_STREQ(list->ColorHighLight(nullptr, 0), "red/white");
  EXPECT_TRUE(inspected->marked.empty());
  // Removing the services in mid-test brings back the failing ones, so the same list box that just
  // worked now raises the error.
  SetPropertyBuilderServices(nullptr);
  EXPECT_EQ(RaisedError([&] { list->ColorHighLightBuilder(inspected); }), kErrorServiceMissing);
}

TEST_F(BuilderTest, TheDataLinkBuilderPicksAFieldOnlyWhereOneCanBeOffered) {
  ScriptedBuilders builders;
  SetPropertyBuilderServices(&builders);
  CWindowTestControl *control = form.Add(kControlButton, RECT{10, 10, 50, 30});
  // Unlinked, on a form that is not designed: no queries to offer.
  EXPECT_EQ(control->DataLinkBuilder(inspected), 0);
  // The scripted pickers would have logged a call before cancelling, so the empty log shows that
  // the 0 came from the control itself and not from a cancelled picker.
  EXPECT_TRUE(builders.seen.empty());
  EXPECT_TRUE(inspected->marked.empty());
}

TEST_F(BuilderTest, TheTextBuilderEditsAStringTextInTheFormattedTextToolAndRefusesOthers) {
  ScriptedBuilders builders;
  SetPropertyBuilderServices(&builders);
  // The builder hands the form's top object to the tool as its context; using the inspected object
  // for it lets one pointer serve both checks.
  form.topObject = inspected;
  auto *text = new COrvikText(&form, -1);
  EXPECT_EQ(text->TextBuilder(inspected), 1);
  ScopedCell value;
  // The last argument chooses the direction: 0 reads the control's text into the cell, 1 further
  // down stores the cell's number as the text.
  text->TextValue(*value, 0);
  EXPECT_STREQ(CVar::GetText(*value), "<B>Sales</B>");
  EXPECT_EQ(builders.context, inspected) << "the form is the tool's context";
  EXPECT_EQ(inspected->marked.size(), 1u) << "the text row";
  // Cancelled: the text stays.
  builders.answer = false;
  EXPECT_EQ(text->TextBuilder(inspected), 0);
  text->TextValue(*value, 0);
  EXPECT_STREQ(CVar::GetText(*value), "<B>Sales</B>");
  // A number is not edited: a message says so.
  CVar::SetInt(*value, 5);
  text->TextValue(*value, 1);
  BoxRecorder boxes;
  // The recorder is a local, so the earlier presenter is put back right after the one call that
  // should show a message.
  IErrorPresenter *previous = SetErrorPresenter(&boxes);
  EXPECT_EQ(text->TextBuilder(inspected), 0);
  SetErrorPresenter(previous);
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"Only a text that is a string can be edited with the text builder."});
  // Three runs but two entries: the number was refused before the tool opened. The first entry is
  // the text a new control starts with, as the test stores none before it.
  EXPECT_EQ(builders.seen, (std::vector<std::string>{"text: HTML", "text: <B>Sales</B>"}));
}

// The `text` row's builder is the control's own: the text control edits its
// text; a control without a text builder reports no change, so the
// inspector marks nothing and the form is not made modified by a button
// that did nothing.
TEST_F(BuilderTest, TheTextRowsBuilderIsTheControlsOwnAndTheBaseReportsNoChange) {
  ScriptedBuilders builders;
  SetPropertyBuilderServices(&builders);
  form.topObject = inspected;
  CWindowTestControl *button = form.Add(kControlButton, RECT{10, 10, 50, 30});
  // Both controls are passed as the base type, so the result depends on the control's own override
  // and not on the static type at the call.
  EXPECT_EQ(ControlTextBuilder(static_cast<COrvikPanelObject *>(button), inspected), 0);
  EXPECT_TRUE(inspected->marked.empty());
  EXPECT_TRUE(builders.seen.empty()) << "no tool opened";
  COrvikPanelObject *text = new COrvikText(&form, -1);
  EXPECT_EQ(ControlTextBuilder(text, inspected), 1);
  EXPECT_EQ(builders.seen, std::vector<std::string>{"text: HTML"});
  EXPECT_EQ(inspected->marked.size(), 1u);
}

// Installs nothing, so both calls reach the failing services. The face is still the default and no
// mark is set, which shows that the error leaves the font and the inspected object as they were.
TEST_F(BuilderTest, BuildersAreNotAvailableWhileTheirServiceIsMissing) {
  auto *font = new COrvikFont;
  CWindowTestControl *control = form.Add(kControlButton, RECT{10, 10, 50, 30});
  EXPECT_EQ(RaisedError([&] { font->FontBuilder(inspected); }), kErrorServiceMissing);
  EXPECT_EQ(RaisedError([&] { control->ColorBuilder(inspected); }), kErrorServiceMissing);
  EXPECT_STREQ(font->FontName(nullptr, 0), DefaultFontFace().c_str());
  EXPECT_TRUE(inspected->marked.empty());
  font->Release();
}

}  // namespace
