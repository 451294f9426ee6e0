// A served form's submit as the browser sends it: posted entries reach the
// controls the page offered by name (radio groups by the chosen button's
// name, repeated names by their suffixes, image clicks by their
// coordinates), and the submit fires the server event it stands for.
#include "server/posted_data.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "forms/panel_object.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "foundation/startup_switches.h"
#include "foundation/value_text.h"
#include "foundation/var.h"
#include "server/form_window.h"
#include "server/served_control_fixture.h"
#include "server/server_install.h"
#include "tests/support/foundation/serving_writer.h"
#include "tests/support/objects/script_runtime.h"

namespace {

// Drives submits against a form that a script creates and opens, with no browser involved. SetUp
// installs the services, the HTML writer and the form; a test then adds controls, opens the form,
// passes entries to ApplyPostedData or SubmitPostedData and checks control values, posted texts or
// what the event handlers printed. Controls carry script names, so handlers can be set on them by
// script and TearDown can clear them. The entity decoding is checked on its own, without a form.
class PostedDataTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    previousMode_ = GetServerModeValue();
    SetServerModeValue(0);
    SetHtmlWriter(&writer_);
    Run("f = new Form()");
    // Index 0 takes the script's form to be the first one in the list.
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    std::string names = "f = null";
    // Builds one script for f and the added names: after a test that added b1 it is "f = null; b1
    // = null".
    for (const std::string &name : names_) names += "; " + name + " = null";
    // A test's click may have released the form already.
    Run("try { f.close() } catch (Exception e) { }");
    Run(names);
    // The writer is a member, so it is detached before the fixture goes, but only after the form
    // was closed.
    SetHtmlWriter(nullptr);
    SetServerModeValue(previousMode_);
    ScriptRuntimeTest::TearDown();
  }

  // A control with a script object, reachable from scripts by its name.
  template <typename Control = CServedControl>
  Control *Add(int32_t kind, const char *name) {
    Control *control;
    // Only the plain control takes a kind; for another type the kind argument goes unused.
    if constexpr (std::is_same_v<Control, CServedControl>)
      control = new CServedControl(form, kind, name);
    else
      control = new Control(form, name);
    // The assignment gives the name a variable, which then receives the object.
    Run(std::string(name) + " = 0");
    ISupports *face = MakeServedControlFace(*control);
    CVar::SetObject(*NameVariable(LookupName(name)), face);
    face->Release();
    names_.push_back(name);
    return control;
  }
  static void Set(COrvikPanelObject &control, bool logical) {
    ScopedCell value;
    CVar::SetLogical(*value, logical);
    // 1 stores the cell in the control; Shown passes 0 to read it back.
    control.Value(*value, 1);
  }
  static void Set(COrvikPanelObject &control, const char *text) {
    ScopedCell value;
    CVar::SetCString(*value, text);
    control.Value(*value, 1);
  }
  static void SetCaption(COrvikPanelObject &control, const char *text) {
    ScopedCell value;
    CVar::SetCString(*value, text);
    control.Text(*value, 1);
  }
  // Values come back as text, so a check box compares as "true" or "false".
  static std::string Shown(COrvikPanelObject &control) {
    ScopedCell value;
    control.Value(*value, 0);
    return FormatValueToText(*value, false);
  }
  void Open() { ASSERT_EQ(Run("f.open()"), ""); }

  ServingWriter writer_;
  CDefWind *form = nullptr;

 private:
  int previousMode_ = -1;
  std::vector<std::string> names_;
};

TEST_F(PostedDataTest, EntriesReachTheControlsThePageOffered) {
  CServedControl *cbOK = Add(kControlCheckBox, "cbOK");
  CServedControl *cbOther = Add(kControlCheckBox, "cbOther");
  CServedControl *cbHidden = Add(kControlCheckBox, "cbHidden");
  CServedControl *rbSmall = Add(kControlRadio, "rbSmall");
  CServedControl *rbLarge = Add(kControlRadio, "rbLarge");
  CServedControl *notes = Add(kControlTextArea, "notes");
  CServedControl *locked = Add(kControlEntry, "locked");
  CServedControl *label = Add(kControlHidden, "label");
  Set(*notes, "");
  Set(*label, "");
  Open();
  // The first two cases post the same entity to different kinds: "a&amp b" becomes "a&b" in the
  // text area but stays as posted in the hidden control.
  struct Case {
    const char *what;
    std::vector<std::string> entries;
    const char *notes;
    const char *label;
  } cases[] = {
      {"an entity with its blank", {"session.FormHandle=1", "Radio2=rbLarge", "notes=a&amp b"}, "a&b", ""},
      {"an entity as browsers write it", {"session.FormHandle=1", "notes=a&amp;b", "label=a&amp b"}, "a&amp;b",
       "a&amp b"},
      {"names without regard to case", {"session.FormHandle=1", "NOTES=x", "Label=y"}, "x", "y"},
      {"the first entry is the form's handle", {"notes=skipped", "label=z"}, "x", "z"},
      {"an empty entry ends the list", {"session.FormHandle=1", "notes=kept", "", "label=never"}, "kept", "z"},
      {"so does one without =", {"session.FormHandle=1", "notes", "label=never"}, "kept", "z"},
  };
  // The order of the cases matters: notes and label are not reset between them, so the fourth case
  // still expects the "x" that the third one stored.
  for (const Case &c : cases) {
    Set(*cbOK, true);
    Set(*cbOther, true);
    Set(*cbHidden, true);
    Set(*rbSmall, true);
    Set(*rbLarge, false);
    Set(*locked, "old");
    // Page and flags change after Open, so what counts is their state when the entries are
    // applied.
    cbOther->SetPageNo(2);
    cbHidden->SetFlag(kControlVisible, false);
    locked->SetFlag(kControlEnabled, false);
    std::vector<std::string> entries = c.entries;
    // Reaches the disabled control in the first four cases; in the last two the list has already
    // ended before it.
    entries.push_back("locked=new");
    EXPECT_FALSE(ApplyPostedData(*form, entries)) << c.what;
    EXPECT_EQ(Shown(*notes), c.notes) << c.what;
    EXPECT_EQ(Shown(*label), c.label) << c.what;
    // A box the browser did not send was unticked; boxes it never showed
    // keep their values, as does a control the user could not change.
    EXPECT_EQ(Shown(*cbOK), "false") << c.what;
    EXPECT_EQ(Shown(*cbOther), "true") << c.what;
    EXPECT_EQ(Shown(*cbHidden), "true") << c.what;
    EXPECT_EQ(Shown(*locked), "old") << c.what;
  }
  // The chosen radio button of the first case.
  EXPECT_EQ(Shown(*rbLarge), "false") << "set again by each case";
  // Repeats the first case's choice outside the loop, where no later pass sets the button back.
  Set(*rbLarge, false);
  ApplyPostedData(*form, {"session.FormHandle=1", "Radio2=rbLarge"});
  EXPECT_EQ(Shown(*rbLarge), "true");
  EXPECT_TRUE(rbLarge->HasFlag(kControlValueChanged));
}

TEST_F(PostedDataTest, RepeatedNamesTakeTheirSuffixesWithinOneSubmit) {
  CClickedImage *seen = Add<CClickedImage>(kControlImage, "seen");
  Open();
  // An image keeps every text posted for it, which shows each match.
  ApplyPostedData(*form, {"session.FormHandle=1", "seen=a", "seen_1=b", "seen_2=c", "seen_2=d"});
  EXPECT_EQ(seen->posted, (std::vector<std::string>{"a", "b", "c"}));
  // Suffixes count afresh in every submit: one that goes on with the last
  // submit's numbering names nothing.
  ApplyPostedData(*form, {"session.FormHandle=1", "seen_3=e"});
  EXPECT_TRUE(seen->posted.empty());
}

TEST_F(PostedDataTest, AnImageClickTakesTheSubmitOnlyWithBothCoordinates) {
  CClickedImage *map = Add<CClickedImage>(kControlImage, "map");
  CServedControl *button = Add(kControlButton, "b1");
  SetCaption(*button, "OK");
  Open();
  Run("b1.onServerClick = {; ? \"click\"}; f.onServerSubmit = {; ? \"submit\"}");
  // Drops what was written so far, so the checks below see only the handlers' output.
  TakeOutput();
  SubmitPostedData(*form, {"session.FormHandle=1", "map.x=3", "map.y=4"}, "OK");
  // Each text is the posted value followed by its coordinate: map.x=3 arrives as "3.x".
  EXPECT_EQ(map->posted, (std::vector<std::string>{"3.x", "4.y"}));
  EXPECT_EQ(TakeOutput(), "") << "the image's own event stands for the submit";
  // With map.y absent the submit falls through to the button captioned "OK", and onServerSubmit
  // does not run as well.
  SubmitPostedData(*form, {"session.FormHandle=1", "map.x=3"}, "OK");
  EXPECT_EQ(TakeOutput(), "click\n");
}

// The controls are added so that wrong candidates come first: an entry field, a hidden button and
// a disabled one share the caption. Then "  Ok" must win over the exact "OK" of ok2, because the
// first match counts, not the closest.
TEST_F(PostedDataTest, ThePressedButtonIsTheFirstShownEnabledButtonOfItsCaption) {
  CServedControl *field = Add(kControlEntry, "field");
  CServedControl *hidden = Add(kControlButton, "hidden");
  CServedControl *disabled = Add(kControlButton, "disabled");
  CServedControl *ok = Add(kControlButton, "ok");
  CServedControl *ok2 = Add(kControlButton, "ok2");
  CServedControl *cancel = Add(kControlButton, "cancel");
  SetCaption(*field, "OK");
  SetCaption(*hidden, "OK");
  SetCaption(*disabled, "OK");
  SetCaption(*ok, "  Ok");
  SetCaption(*ok2, "OK");
  SetCaption(*cancel, "Cancel");
  Open();
  hidden->SetFlag(kControlVisible, false);
  disabled->SetFlag(kControlEnabled, false);
  Run("f.onServerSubmit = {; ? \"submit\"}");
  // Each handler prints its control's name, so the output tells which one fired.
  for (const char *name : {"field", "hidden", "disabled", "ok", "ok2", "cancel"})
    Run(std::string(name) + ".onServerClick = {; ? \"" + name + "\"}");
  TakeOutput();
  struct Case {
    const char *pressed;
    const char *fired;
  } cases[] = {
      {"OK", "ok\n"},  // leading blanks skipped, case ignored
      {"  ok", "ok\n"},
      {"cancel", "cancel\n"},
      {"", "submit\n"},
      {"Apply", "submit\n"},
  };
  for (const Case &c : cases) {
    SubmitPostedData(*form, {"session.FormHandle=1"}, c.pressed);
    EXPECT_EQ(TakeOutput(), c.fired) << c.pressed;
  }
}

TEST_F(PostedDataTest, AClickThatReleasesItsFormEndsCleanly) {
  CServedControl *button = Add(kControlButton, "b1");
  SetCaption(*button, "Done");
  Open();
  // Printing after the release shows that the handler runs to its end although its form was given
  // up midway.
  Run("b1.onServerClick = {; f.close(); f.release(); ? \"gone\"}");
  TakeOutput();
  // The test holds no reference of its own, so neither form nor button may be touched after this
  // call.
  SubmitPostedData(*form, {"session.FormHandle=1"}, "Done");
  EXPECT_EQ(TakeOutput(), "gone\n");
}

// The blank is consumed with the entity, so "&amp &amp x" gives "&&x". At the end of the text
// there is no blank, and "a&amp" stays whole. In "&&amp b" the first "&" is kept and the entity
// after it still decodes.
TEST(DecodeAmpersandEntity, OnlyTheEntityWithItsBlankIsDecoded) {
  struct Case {
    const char *posted, *stored;
  } cases[] = {
      {"a&amp b", "a&b"},     {"a&amp;b", "a&amp;b"}, {"&amp &amp x", "&&x"},
      {"a&amp", "a&amp"},     {"&am b", "&am b"},     {"&&amp b", "&&b"},
  };
  for (const Case &c : cases) EXPECT_EQ(DecodeAmpersandEntity(c.posted), c.stored) << c.posted;
}

}  // namespace
