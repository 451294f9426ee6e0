// A form as the container of its controls: the tab order, names that
// replace and names that are free, the aggregate's ranges and move, and
// geometry held in the form's unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "objects/method_arguments.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "tests/support/objects/script_runtime.h"

namespace {

// Checks the container and the controls' shared base through a form made by script and bare
// controls added from C++; one test uses script-made buttons instead. SetUp leaves the form in the
// script variable f and its window object in form. The form owns what Add makes, so no test
// deletes a control. This counter rises and falls with the test controls' lifetimes, and TearDown
// expects it back at zero once f is dropped. Tests that end the form midway make another and fetch
// its pointer again.
int controlsAlive = 0;

// A control without a window or a script object of its own: it belongs to
// its form.
class CTestControl : public COrvikPanelObject {
 public:
  // A null name becomes id -1, which the form lists as unnamed and leaves out of its replacing by
  // name.
  CTestControl(IControlContainer *container, const char *name)
      : COrvikPanelObject(container, kControlButton, name ? InternNameCopy(name) : int16_t{-1}) {
    ++controlsAlive;
  }
  ~CTestControl() override { --controlsAlive; }
};

class FormControlsTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    Run("f = new Form()");
    // Entry 0 is this test's form as long as no earlier form is still alive.
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    // Dropping the variable ends the form, and with it the controls, provided no hold or lock is
    // left on them.
    Run("f = null");
    EXPECT_EQ(controlsAlive, 0) << "the form's end ends its controls";
    ScriptRuntimeTest::TearDown();
  }

  // The constructor enters the control in the form's list. The pointer is good until the form ends
  // or another control of the same name replaces it.
  CTestControl *Add(const char *name) { return new CTestControl(form, name); }
  std::vector<std::string> Order() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < form->GetControlCount(); ++i) names.push_back(form->GetControl(i)->Aggregate().Name(nullptr, 0));
    return names;
  }
  // Calls Move on the first control with the given values and returns the error it raised, 0 for
  // none. The arguments are handed over as pointers into cells, which therefore has to outlive the
  // call.
  int Moved(std::vector<int32_t> values) {
    std::vector<CVar> cells(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      CVar::Init(cells[i]);
      CVar::SetInt(cells[i], values[i]);
    }
    return RaisedError([&] {
      form->GetControl(0)->Aggregate().Move(CMethodArguments(
          static_cast<int32_t>(cells.size()), [&](int32_t i) { return &cells[static_cast<size_t>(i)]; }));
    });
  }

  CDefWind *form = nullptr;
};

TEST_F(FormControlsTest, TheTabOrderMovesOneControl) {
  for (const char *name : {"c0", "c1", "c2", "c3", "c4"}) Add(name);
  // The result is the last index, 4 for five controls, not the place the control went to.
  EXPECT_EQ(form->MoveControlOrder(2, 0), 4);
  EXPECT_EQ(Order(), (std::vector<std::string>{"c2", "c0", "c1", "c3", "c4"}));
  // Index 5 is one past the end and -1 is before the start; both calls leave the order as it was.
  EXPECT_EQ(form->MoveControlOrder(0, 5), 4);
  EXPECT_EQ(form->MoveControlOrder(-1, 2), 4);
  // From c2, c0, c1, c3, c4 the entry at 1, c0, is taken out and put back at 3, behind c3.
  EXPECT_EQ(form->MoveControlOrder(1, 3), 4);
  EXPECT_EQ(Order(), (std::vector<std::string>{"c2", "c1", "c3", "c0", "c4"}));
  EXPECT_EQ(form->FindControlIndex(nullptr), -1);
  EXPECT_EQ(form->FindControlIndex(form->GetControl(3)), 3);
  EXPECT_EQ(form->GetControl(5), nullptr);
}

TEST_F(FormControlsTest, ANewControlOfANameReplacesTheOldOne) {
  Add("ok");
  Add(nullptr);
  Add(nullptr);  // unnamed controls never replace each other
  Add("cancel");
  EXPECT_EQ(controlsAlive, 4);
  // One control is made and the old "ok" destroyed, so the count stays at 4.
  CTestControl *again = Add("ok");
  EXPECT_EQ(controlsAlive, 4);
  EXPECT_EQ(form->GetControlCount(), 4);
  // The replacement joins at the end of the tab order; it does not inherit index 0 from the
  // control it replaced.
  EXPECT_EQ(form->GetControl(3), again);
  EXPECT_EQ(Run("? f.NextObj == null"), "true\n");  // an unnamed control, but without a script object
}

TEST_F(FormControlsTest, NamesAreLookedUpWithoutEnteringThem) {
  Add("present");
  EXPECT_TRUE(form->HasControlNamed("present"));
  EXPECT_FALSE(form->HasControlNamed("neverSeenAnywhereBefore"));
  // Still unknown after the question above, so HasControlNamed did not enter the name in the
  // table.
  EXPECT_EQ(LookupName("neverSeenAnywhereBefore"), -1);
}

TEST_F(FormControlsTest, DefaultNamesSkipTakenNames) {
  std::string name;
  // With nothing taken the numbering starts at 1. Later button1 is a control and button2 a plain
  // member, so the first free number is 3.
  MakeUniqueControlName("button", *form, name);
  EXPECT_EQ(name, "button1");
  Add("button1");
  Run("f.button2 = 7");  // any member of the form takes the name
  MakeUniqueControlName("button", *form, name);
  EXPECT_EQ(name, "button3");
  EXPECT_TRUE(IsControlNameTaken("button2", *form));
  EXPECT_TRUE(IsControlNameTaken("button1", *form));
  EXPECT_FALSE(IsControlNameTaken("button3", *form));
}

TEST_F(FormControlsTest, TheAggregateKeepsItsRanges) {
  COrvikPanelAg &aggregate = Add("b")->Aggregate();
  // The second argument tells reading (0) from setting (1); an ID that was not set reads as -1.
  EXPECT_EQ(aggregate.ID(0, 0), -1);
  // An ID beyond the range is cut to the nearest limit without an error, unlike a page number,
  // which is refused with 192 outside 0 to 255.
  EXPECT_EQ(aggregate.ID(40000, 1), 32765);
  EXPECT_EQ(aggregate.ID(-40000, 1), -32765);
  EXPECT_EQ(RaisedError([&] { aggregate.PageNo(256, 1); }), 192);
  EXPECT_EQ(RaisedError([&] { aggregate.PageNo(-1, 1); }), 192);
  EXPECT_EQ(aggregate.PageNo(255, 1), 255);
  // A name may not begin with a digit, nor run to 34 characters; both are refused with 105.
  EXPECT_EQ(RaisedError([&] { aggregate.Name("9lives", 1); }), 105);
  EXPECT_EQ(RaisedError([&] { aggregate.Name(std::string(34, 'a').c_str(), 1); }), 105);
  Run("f.taken = 1");
  // The name belongs to a member of the form that is not this control, which is a clash, 145. The
  // refused names leave "b" in place.
  EXPECT_EQ(RaisedError([&] { aggregate.Name("taken", 1); }), 145);
  EXPECT_STREQ(aggregate.Name(nullptr, 0), "b");
  EXPECT_STREQ(aggregate.Name("B", 1), "B");  // its own name in another case
  EXPECT_EQ(aggregate.ReleaseControl(), 0);   // nothing to close without a script object
}

// A control goes by the member that holds it; renaming it moves it to the
// member of the new name, and only a member holding another control or
// value is a clash.
TEST_F(FormControlsTest, AControlTakesTheNameOfTheMemberThatHoldsIt) {
  // Each button is made before the assignment gives it a member, so it starts under a default name
  // and later answers to the member's.
  Run("f.pick = new Button(f); f.other = new Button(f)");
  EXPECT_EQ(Value("f.pick.text"), "Button1") << "made under its default name";
  EXPECT_EQ(Value("f.pick.name"), "pick");
  EXPECT_EQ(Run("f.pick.name = \"chosen\""), "");
  EXPECT_EQ(Value("f.chosen.name"), "chosen");
  // Value answers an error as text starting with "! "; rfind from position 0 tests for just that
  // prefix.
  EXPECT_EQ(Value("f.pick").rfind("! ", 0), 0u) << "the member it left is gone";
  EXPECT_EQ(Run("f.other.name = \"chosen\""), Error(145, "chosen"));
  // The refused rename leaves the control under its old member.
  EXPECT_EQ(Value("f.other.name"), "other");
  // The member an assignment makes for a new control is its name's to take,
  // as are the default names that controls under other members left.
  Run("f.button1 = new Button(f); f.button2 = new Button(f)");
  // The first button of this test also began as Button1, but now goes by another member, so the
  // default name is free again.
  EXPECT_EQ(Value("f.button1.text"), "Button1");
  EXPECT_EQ(Value("f.button2.text"), "Button2");
  Run("f.total = 5; f.button3 = new Button(f)");
  EXPECT_EQ(Value("f.button3.text"), "Button3");
  EXPECT_EQ(Value("f.button3.name"), "button3");
}

TEST_F(FormControlsTest, MoveTakesOneToFourValues) {
  // Under metric 6 lengths are pixels, which lets the expected values be whole numbers.
  Run("f.metric = 6");
  COrvikPanelObject *control = Add("b");
  control->Width(50, 1);
  control->Height(20, 1);
  // Too few values raise 58 and too many 59.
  EXPECT_EQ(Moved({}), 58);
  EXPECT_EQ(Moved({1, 2, 3, 4, 5}), 59);
  // Two values set left and top; the width and height set above stay.
  EXPECT_EQ(Moved({10, 20}), 0);
  EXPECT_EQ(control->Left(0, 0), 10);
  EXPECT_EQ(control->Top(0, 0), 20);
  EXPECT_EQ(control->Width(0, 0), 50);
  EXPECT_EQ(control->Height(0, 0), 20);
  // The right edge is 10 + 50 and the bottom 20 + 20, taken from the form's first control, which
  // is this one.
  EXPECT_EQ(form->FirstControlRight(), 60);
  EXPECT_EQ(form->FirstControlBottom(), 40);
}

TEST_F(FormControlsTest, LengthsStayAsSetUntilTheUnitChanges) {
  COrvikPanelObject *control = Add("b");
  // The length is kept as given beside a rectangle cut to whole pixels. With a character 7 pixels
  // wide 3.25 comes to 22.75, so the rectangle starts at 22 while Left still reads 3.25.
  control->Left(3.25L, 1);  // not a whole number of pixels
  EXPECT_EQ(control->Left(0, 0), 3.25L);
  const int32_t pixels = control->PixelRect().left;
  EXPECT_EQ(pixels, static_cast<int32_t>(3.25L * form->GetCharWidth()));
  Run("f.metric = 6");
  EXPECT_EQ(control->Left(0, 0), pixels);  // read from the rectangle in the new unit
  // A negative width, a huge one and a position too far left are each refused with 192.
  EXPECT_EQ(RaisedError([&] { control->Width(-1, 1); }), 192);
  EXPECT_EQ(RaisedError([&] { control->Width(1e12L, 1); }), 192);
  EXPECT_EQ(RaisedError([&] { control->Left(-40000, 1); }), 192);
  EXPECT_EQ(control->Left(0, 0), pixels);  // a refused length changes nothing
}

TEST_F(FormControlsTest, ControlsKeepTheirCellsWhenTheFontChanges) {
  CTestControl *control = Add("b");
  control->Left(2, 1);
  control->Top(1, 1);
  control->Width(10, 1);
  control->Height(1, 1);
  // Kept from before the font change, to show below that the rectangle really grew.
  const int32_t narrowWidth = control->PixelRect().right - control->PixelRect().left;
  EXPECT_EQ(narrowWidth, 10 * form->GetCharWidth());
  ASSERT_EQ(Run("f.scaleFontSize = 20"), "");
  // The cell counts stay 2, 1 and 10 while the pixels are worked out again from the new character
  // width and row height.
  const RECT &rect = control->PixelRect();
  EXPECT_EQ(rect.left, 2 * form->GetCharWidth());
  EXPECT_EQ(rect.right - rect.left, 10 * form->GetCharWidth());
  EXPECT_GT(rect.right - rect.left, narrowWidth);
  EXPECT_EQ(rect.top, form->GetRowHeight());
  EXPECT_EQ(control->Width(0, 0), 10);
  EXPECT_EQ(control->Left(0, 0), 2);
}

TEST_F(FormControlsTest, TheBaseAnswersItsPartsAndTheFormsAndKeepsItsTexts) {
  CTestControl *control = Add("b");
  control->SetRegistryName("Button");
  // The base answers for its own parts and passes on some of its form's, such as IID_CDefFormWind;
  // the two ids marked false get null.
  struct Case {
    int id;
    bool answered;
  } cases[] = {{IID_IControlProps2, true}, {IID_COrvikPanelObject, true}, {IID_IControlAggregateProps, true},
               {IID_IRunMode, true},       {IID_IContext, true},          {IID_IGetFormObj, true},
               {IID_IPaintView, false},    {IID_IDesignSurface, false},   {IID_CDefFormWind, true}};
  for (const Case &c : cases) EXPECT_EQ(control->GetInterface(c.id) != nullptr, c.answered) << c.id;
  auto *registered = static_cast<IControlRegister *>(control->GetInterface(IID_IControlRegister));
  ASSERT_NE(registered, nullptr);
  EXPECT_STREQ(registered->GetRegistryName(), "Button");
  EXPECT_STREQ(control->Color("red/blue", 1), "red/blue");
  // On the base the highlight call answers with the ordinary colour, so "green" does not come
  // back.
  EXPECT_STREQ(control->ColorHighLight("green", 1), "red/blue");
  EXPECT_NE(RaisedError([&] { control->Color("no such colour", 1); }), 0);
  // The refused colour text did not overwrite the one set before.
  EXPECT_STREQ(control->Color(nullptr, 0), "red/blue");
  CVar text;
  CVar::SetCString(text, "Save");
  EXPECT_STREQ(control->Text(text, 1), "Save");
  CVar::SetLogical(text, 1);
  // A logical value is not taken as the caption "Save" left over from the call before.
  EXPECT_STRNE(control->Text(text, 1), "Save");
  CVar value;
  CVar::Init(value);
  control->Value(value, 0);
  // The base has no value of its own and answers with this fixed text.
  EXPECT_STREQ(CVar::GetText(value), "VALUE");
  CVar::Release(value);
}

TEST_F(FormControlsTest, PaintRectanglesFollowTheZoom) {
  Run("f.metric = 6");
  CTestControl *control = Add("b");
  control->Left(10, 1);
  control->Top(20, 1);
  control->Width(30, 1);
  control->Height(40, 1);
  RECT rect{};
  // The horizontal zoom is 2 and the vertical 0.5. Left 10 becomes 20 and right 40 becomes 80; top
  // 20 becomes 10 and bottom 60 becomes 30.
  control->SetPaintInfo(nullptr, 2, 0.5L);
  control->GetPixelRect(rect);
  EXPECT_EQ(rect.left, 20);
  EXPECT_EQ(rect.top, 10);
  EXPECT_EQ(rect.right, 80);
  EXPECT_EQ(rect.bottom, 30);
  // The same area moved to the origin: 30 wide at zoom 2 is 60, and 40 high at zoom 0.5 is 20.
  control->GetRect(rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 60);
  EXPECT_EQ(rect.bottom, 20);
  const RECT given{1, 2, 3, 4};
  // A rectangle handed in takes the place of the control's own.
  control->SetPaintInfo(&given, 1, 1);
  control->GetRect(rect);
  EXPECT_EQ(rect.right, 3);
  // Each zoomed length is cut to 16 bits, as a paint rectangle holds it.
  control->Width(30000, 1);
  control->SetPaintInfo(nullptr, 3, 1);
  control->GetPixelSize(rect);
  // Width 30000 at zoom 3 is 90000, which does not fit in 16 bits; what remains is 90000 - 65536 =
  // 24464.
  EXPECT_EQ(rect.right, 90000 & 0xFFFF);
  control->ClearPaintInfo();
}

TEST_F(FormControlsTest, ANewControlIsPlacedByRectangleOrOffset) {
  Run("f.metric = 6");
  CTestControl *control = Add("b");
  control->SetInitialRect(RECT{5, 6, 25, 16}, 0, 0);
  EXPECT_EQ(control->Left(0, 0), 5);
  EXPECT_EQ(control->Width(0, 0), 20);
  // An empty rectangle moves the control by its corner.
  control->SetInitialRect(RECT{3, 4, 3, 4}, 0, 0);
  // The corner is added to the place the control had: 5 + 3 across and 6 + 4 down.
  EXPECT_EQ(control->Left(0, 0), 8);
  EXPECT_EQ(control->Top(0, 0), 10);
  // Past the form's right edge the alternative offset applies instead.
  control->SetInitialRect(RECT{100000, 0, 100000, 0}, 1, 1);
  // Left was 8 and the alternative offset is 1, so the huge corner value is not used.
  EXPECT_EQ(control->Left(0, 0), 9);
  control->SetFixedHeight(7);
  control->SetInitialRect(RECT{0, 0, 0, 0}, 0, 0);
  // The fixed height wins over the empty rectangle, while the width of 20 from the first call
  // stays.
  EXPECT_EQ(control->Height(0, 0), 7);
  EXPECT_EQ(control->Width(0, 0), 20);
}

TEST_F(FormControlsTest, ControlWindowsWaitForFormWindows) {
  CTestControl *control = Add("b");
  EXPECT_FALSE(control->CanUpdateWindow());
  // The form has no window yet, so making a control window raises 292.
  EXPECT_EQ(RaisedError([&] { control->CreateControlWindow(); }), 292);
  EXPECT_TRUE(control->ShouldShow());
  control->Aggregate().Visible(0, 1);
  // Visibility is the control's own setting and can be asked before any window exists.
  EXPECT_FALSE(control->ShouldShow());
  // The control and its form outlive the script's variable while held.
  control->HoldControl();
  Run("f = null");
  // The form is still listed because the hold on its control keeps it, though no script variable
  // does.
  EXPECT_EQ(FormWindowCount(), 1);
  // Letting go ends the form and the control with it; neither pointer may be used after this line.
  control->ReleaseHeldControl();
  EXPECT_EQ(FormWindowCount(), 0);
  Run("f = new Form()");
  form = GetFormWindowAt(0);
}

TEST_F(FormControlsTest, TheAggregateKeepsStylesTabOrderAndFocus) {
  CTestControl *first = Add("a");
  CTestControl *second = Add("b");
  CTestControl *third = Add("c");
  COrvikPanelAg &aggregate = third->Aggregate();
  EXPECT_EQ(aggregate.TabStop(1, 1), 1);
  EXPECT_EQ(aggregate.Group(1, 1), 1);
  EXPECT_EQ(third->Style(), kControlStyleTabStop | kControlStyleGroup);
  EXPECT_EQ(aggregate.TabStop(0, 1), 0);
  // A border switched off is style 3; the same value again changes nothing.
  EXPECT_EQ(aggregate.Border(0, 1), 0);
  EXPECT_EQ(aggregate.BorderStyle(0, 0), 0);
  aggregate.Border(1, 1);
  aggregate.Border(0, 1);
  EXPECT_EQ(aggregate.BorderStyle(0, 0), 3);
  aggregate.BorderStyle(7, 1);
  // Styles 7 and 8 each set one extended style, and the second replaces the first instead of
  // adding to it.
  EXPECT_EQ(third->ExStyle(), kControlExStyleClientEdge);
  aggregate.BorderStyle(8, 1);
  EXPECT_EQ(third->ExStyle(), kControlExStyleModalFrame);
  EXPECT_EQ(aggregate.OldStyle(1, 1), 1);
  // Before moves the control to the given one's place.
  EXPECT_EQ(RaisedError([&] { aggregate.Before(first, 1); }), 0);
  // The third control goes from index 2 to index 0, and the other two move back by one.
  EXPECT_EQ(Order(), (std::vector<std::string>{"c", "a", "b"}));
  // The form's own object is not one of its controls, so it cannot serve as the place to move to.
  EXPECT_EQ(RaisedError([&] { aggregate.Before(form->ScriptObject(), 1); }), 126);
  int32_t key = -1;
  EXPECT_EQ(second->Aggregate().GetKey(key), 2);
  // With no window to take the focus yet, the form remembers the control as its pending focus.
  EXPECT_EQ(aggregate.Focus(), 1);
  EXPECT_EQ(form->PendingFocus(), third);
  // Positioned by corners, both corners counted.
  Run("f.metric = 6");
  // The corners come as top, left, bottom, right. Counting both ends, the width is 49 - 20 + 1 =
  // 30 and the height 19 - 10 + 1 = 10.
  second->Aggregate().SetPositionFromCorners(10, 20, 19, 49, 1);
  EXPECT_EQ(second->Left(0, 0), 20);
  EXPECT_EQ(second->Top(0, 0), 10);
  EXPECT_EQ(second->Width(0, 0), 30);
  EXPECT_EQ(second->Height(0, 0), 10);
  // The form's member of the control's name is marked as the constructor's.
  Run("f.a = 1");
  first->Aggregate().MarkFormMember();
  auto *bag = GetInterfaceAs<IBDispatch>(form->ScriptObject(), IID_IBDispatch);
  auto *slots = GetInterfaceAs<IBDispatchBag>(form->ScriptObject(), IID_IBDispatchBag);
  uint32_t handle = 0;
  ASSERT_TRUE(bag->FindMember(first->NameId(), &handle, 0));
  EXPECT_NE(slots->GetSlotFlags(handle) & 0x80, 0u);
  // A rowset that closes unlinks the control.
  Run("x = 1");
  CVar link;
  CVar::SetCString(link, "x");
  first->DataLink(link, 1);
  ASSERT_TRUE(first->IsLinked());
  // Notification 24 is the closing one; it answers 1 and takes the link off.
  EXPECT_EQ(first->Aggregate().Notify(24), 1);
  EXPECT_FALSE(first->IsLinked());
  CVar::Clear(link);
}

TEST_F(FormControlsTest, AReportPlacesControlsInTwips) {
  CTestControl *control = Add("b");
  auto *render = static_cast<IRender *>(control->GetInterface(IID_IRender));
  ASSERT_NE(render, nullptr);
  struct Case {
    int32_t metric;
    long double left, width;
  } cases[] = {{1, 1440, 2880}, {3, 1, 2}, {2, 72, 144}, {6, 96, 192}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.metric);
    Run("f.metric = " + std::to_string(c.metric));
    RECT twips{1440, 720, 1440 + 2880, 720 + 1440};
    render->RenderRect(twips, 1);
    EXPECT_EQ(control->Left(0, 0), c.left);
    EXPECT_EQ(control->Width(0, 0), c.width);
    RECT back{};
    // Reading converts the lengths back to twips, so the round trip has to return the same
    // rectangle in all four units.
    render->RenderRect(back, 0);
    EXPECT_EQ(back.left, 1440);
    EXPECT_EQ(back.right, 1440 + 2880);
    EXPECT_EQ(back.bottom, 720 + 1440);
  }
  // A control whose kind has no painter counts as rendered.
  RECT area{};
  EXPECT_EQ(render->Render(nullptr, area, 0, 0), 1);
}

TEST_F(FormControlsTest, ALockedControlKeepsItsForm) {
  CTestControl *control = Add("b");
  auto *lock = static_cast<ILockObjectOverload *>(control->GetInterface(IID_ILockObjectOverload));
  ASSERT_NE(lock, nullptr);
  // The lock on the control stands in for the script variable: the form outlives f until Unlock,
  // which ends both.
  lock->Lock();
  Run("f = null");
  EXPECT_EQ(FormWindowCount(), 1);
  lock->Unlock();
  EXPECT_EQ(FormWindowCount(), 0);
  Run("f = new Form()");
  form = GetFormWindowAt(0);
}

TEST_F(FormControlsTest, PagesShowControls) {
  COrvikPanelObject *control = Add("b");
  struct Case {
    int32_t controlPage, formPage;
    bool shown;
  } const cases[] = {{1, 1, true}, {2, 1, false}, {0, 3, true}, {0, 255, false}, {7, 0, true}};
  // A control on page 0 shows on page 3 but not on 255, and a form on page 0 shows the control of
  // page 7. Otherwise the two pages have to match.
  for (const Case &c : cases) {
    control->SetPageNo(c.controlPage);
    form->Aggregate().PageNo(c.formPage, 1);
    EXPECT_EQ(control->IsOnCurrentPage(), c.shown) << c.controlPage << " on " << c.formPage;
  }
}

}  // namespace
