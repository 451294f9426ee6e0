// Forms as scripts make and use them: names that replace a live form,
// geometry in every scale unit, the range checks of a running form, the
// rectangle from arguments, and a served form's open, close and release
// without a window unless it echoes.
#include "server/form_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/name_table.h"
#include "foundation/startup_switches.h"
#include "objects/method_arguments.h"
#include "platform/win32/gdi/gdi.h"
#include "server/form_aggregate.h"
#include "server/form_brushes.h"
#include "server/linked_control_fixture.h"
#include "server/server_install.h"
#include "tests/support/foundation/serving_writer.h"
#include "tests/support/objects/script_runtime.h"

namespace {

// Adds the form services to the script runtime. No HTML writer is installed here, so a form counts
// as served just in the tests that install one themselves.
class FormWindowTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
  }
};

TEST_F(FormWindowTest, ANewFormOfANameReleasesTheOldOne) {
  // The variable a still refers to the first form after the second takes its name, but reading
  // through it raises 281. A printed number fills ten columns, hence the seven blanks before the
  // three digits.
  EXPECT_EQ(RunProgram("a = new Form(\"orders\")\n"
                       "b = new Form(\"orders\")\n"
                       "? b.title\n"
                       "try { ? a.title } catch (Exception e) { ? e.code }\n"),
            "orders\n       281\n");
  EXPECT_EQ(FormWindowCount(), 0);
}

// An agent serves many browser users: one user's form of a name neither
// replaces nor answers for another user's form of that name.
TEST_F(FormWindowTest, ANameReachesOnlyTheFormsOfTheBrowserSessionServed) {
  // The writer is declared before the scope that installs it, so it is still alive when the scope
  // ends. Changing its sessionId is enough to change which browser user is being served.
  ServingWriter writer;
  ScopedHtmlWriter installed(writer);
  writer.sessionId = 7;
  Run("a = new Form(\"orders\")\na.title = \"first\"");
  writer.sessionId = 8;
  Run("b = new Form(\"orders\")\nb.title = \"second\"");
  // The variable a reaches its form although session 8 is now served. The name given to Text is
  // looked up among the forms of session 8 and finds b.
  RunCases({
      {"? a.title", "first\n"},
      {"t = new Text(\"orders\")\n? t.form.title", "second\n"},
  });
  // Session 9 has no form of this name, so the lookup fails with the name in the error, although
  // two other sessions each have one.
  writer.sessionId = 9;
  RunCases({{"t = new Text(\"orders\")", Error(293, "orders")}});
  writer.sessionId = 7;
  // Back in session 7 the name finds a again. The new form c then releases a, while b, which has
  // the same name in session 8, keeps its title.
  RunCases({
      {"t = new Text(\"orders\")\n? t.form.title", "first\n"},
      {"c = new Form(\"orders\")\n? b.title", "second\n"},
      {"? a.title", Error(281)},
  });
  EXPECT_EQ(FormWindowCount(), 2);
}

TEST_F(FormWindowTest, TheConstructorTakesOneNameOfTextOrNumber) {
  // The limit of one argument is reported with error 59, a code block is refused with 163, and a
  // number is turned into text, so 42 gives the title "42".
  RunCases({
      {"f = new Form(1, 2)", Error(59, "1")},
      {"f = new Form({|| 1})", Error(163, "")},
      {"f = new Form(42)\n? f.title", "42\n"},
  });
}

TEST_F(FormWindowTest, UnnamedFormsTakeGeneratedIds) {
  Run("a = new Form()");
  Run("b = new Form(\"named\")");
  Run("c = new Form()");
  ASSERT_EQ(FormWindowCount(), 3);
  // Generated ids count down from -1, while a named form has a positive id. The named form in
  // between uses up no generated id, so the third form gets -2 and not -3.
  EXPECT_EQ(GetFormWindowAt(0)->NameId(), -1);
  EXPECT_GT(GetFormWindowAt(1)->NameId(), 0);
  EXPECT_EQ(GetFormWindowAt(2)->NameId(), -2);
  // The result is a position in the form list, and the form with id -2 stands at position 2.
  EXPECT_EQ(FindFormByNameId(-2), 2);
  EXPECT_EQ(FindFormByNameId(-1), -1);  // -1 names no form
  // Releasing the first form moves the later ones down by one, and their stored list index must
  // follow: c goes from 2 to 1.
  Run("a = null");
  ASSERT_EQ(FormWindowCount(), 2);
  EXPECT_EQ(GetFormWindowAt(1)->ListIndex(), 1);
  Run("b = null");
  Run("c = null");
  EXPECT_EQ(FormWindowCount(), 0);
}

TEST_F(FormWindowTest, ARunningFormRefusesLengthsAndPagesOutOfRange) {
  Run("f = new Form()");
  // The cases run in order on one form and build on each other. The metric set to 6 in the sixth
  // case still holds for the lengths after it, and the refused colour must leave "red/white" from
  // the case before in place.
  RunCases({
      {"f.width = -1", Error(192)},
      {"f.height = -0.5", Error(192)},
      {"f.pageno = 300", Error(192)},
      {"f.pageno = -1", Error(192)},
      {"f.gridLineWidth = -3", Error(192)},
      {"f.metric = 6\nf.left = 40000", Error(192)},
      {"f.left = -40000", Error(192)},
      {"f.width = 1e12", Error(192)},
      {"f.height = 40000", Error(192)},
      {"f.pageno = 255\n? f.pageno", "       255\n"},
      {"f.color = \"red/white\"", ""},
      {"f.color = \"123456789abcdef\"", Error(192)},
      {"? f.color", "red/white\n"},
  });
}

TEST_F(FormWindowTest, LengthsFollowTheScaleUnit) {
  // The size stays the same while the unit it is read in changes: 1440 units of metric 1 are 96 of
  // metric 6 and 72 of metric 2. Half a unit of metric 3 is 48 of metric 6. The last line shows
  // that moving the form left its width alone.
  EXPECT_EQ(RunProgram("f = new Form()\n"
                       "f.metric = 1\n"
                       "f.width = 1440\n"
                       "f.metric = 6\n"
                       "? f.width\n"
                       "f.metric = 2\n"
                       "? f.width\n"
                       "f.metric = 3\n"
                       "f.left = 0.5\n"
                       "f.metric = 6\n"
                       "? f.left\n"
                       "? f.width\n"),
            "        96.00\n        72.00\n        48.00\n        96.00\n");
}

TEST_F(FormWindowTest, AFormStartsSixtyCellsWideAndTwentyRowsHigh) {
  Run("f = new Form()");
  CDefWind *form = GetFormWindowAt(0);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Width(0, 0), 60);
  EXPECT_EQ(form->Height(0, 0), 20);
  EXPECT_EQ(form->Top(0, 0), 0);
  // In the starting unit one vertical unit is one row of the form's font, so 20 units are 20 * 21
  // = 420 pixels.
  EXPECT_EQ(form->GetRowHeight() * 20, form->UnitsToPixelsY(20));
  // The 12-point form font: a cell of 9 by 21 pixels.
  EXPECT_EQ(form->GetCharWidth(), 9);
  EXPECT_EQ(form->GetRowHeight(), 21);
}

// The form's font gives its character cell; a new font keeps the form's
// size in its own unit.
TEST_F(FormWindowTest, AFontChangeKeepsTheSizeInTheFormsUnit) {
  Run("f = new Form()");
  CDefWind *form = GetFormWindowAt(0);
  ASSERT_NE(form, nullptr);
  // The cell and the pixel width of 60 units are noted before the font changes, because the checks
  // below compare the new font with them.
  const int32_t narrowCell = form->GetCharWidth();
  const int32_t narrowPixels = form->UnitsToPixelsX(60);
  EXPECT_EQ(Run("? f.scaleFontName + \" \" + f.scaleFontSize"), "Arial 12.00\n");
  EXPECT_EQ(Run("f.scaleFontSize = 20"), "");
  // The first read after the change already sees the new cell.
  EXPECT_EQ(Run("? f.width"), "        60.00\n");
  EXPECT_GT(form->GetCharWidth(), narrowCell);
  EXPECT_GT(form->UnitsToPixelsX(60), narrowPixels);
  EXPECT_EQ(Run("f.scaleFontSize = 0"), Error(192, "The font size must be greater than 0"));
  // In this metric the number of pixels is what stays. The width is compared as printed text
  // before and after the bold font, so a change of the cell must not show in it.
  Run("f.metric = 6");
  const std::string pixels = Run("? f.width");
  EXPECT_EQ(Run("f.scaleFontBold = true"), "");
  EXPECT_EQ(Run("? f.width"), pixels);
}

TEST_F(FormWindowTest, TheRectangleFromArgumentsIsSetFromTheLast) {
  Run("f = new Form()");
  Run("f.metric = 6");
  CDefWind *form = GetFormWindowAt(0);
  ASSERT_NE(form, nullptr);
  // Returns the number of the error raised, or 0 when the call succeeds. The cells must outlive
  // the call, because the arguments hand out pointers into the vector.
  auto call = [&](std::vector<int32_t> values) {
    std::vector<CVar> cells(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      CVar::Init(cells[i]);
      CVar::SetInt(cells[i], values[i]);
    }
    return RaisedError([&] {
      form->SetRectFromArgs(CMethodArguments(static_cast<int32_t>(cells.size()),
                                             [&](int32_t i) { return &cells[static_cast<size_t>(i)]; }));
    });
  };
  // No values at all gives 58 and more than four gives 59.
  EXPECT_EQ(call({}), 58);
  EXPECT_EQ(call({1, 2, 3, 4, 5}), 59);
  // Two values are left and top. Four values are left, top, width and height, so {1, 2, 300, 400}
  // gives a width of 300 and a height of 400.
  EXPECT_EQ(call({10, 20}), 0);
  EXPECT_EQ(form->Left(0, 0), 10);
  EXPECT_EQ(form->Top(0, 0), 20);
  EXPECT_EQ(call({1, 2, 300, 400}), 0);
  EXPECT_EQ(form->Width(0, 0), 300);
  EXPECT_EQ(form->Height(0, 0), 400);
}

// The HTML writer of a server agent serving a request, which records the
// forms it is told of.
class FormListWriter : public ServingWriter {
 public:
  // A null form is recorded as its own text, so a report without its object fails the comparison
  // in the test.
  void FormOpened(ISupports *form) override { told.push_back(form ? "opened" : "opened null"); }
  void FormClosed(ISupports *form) override { told.push_back(form ? "closed" : "closed null"); }
  std::vector<std::string> told;
};

// Runs the form tests in server mode 0 and puts the earlier mode back before the base fixture is
// taken down. The writer is a member, but each test installs it for its own body, so it outlives
// the scope that points to it.
class ServedFormTest : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    previousMode_ = GetServerModeValue();
    SetServerModeValue(0);
  }
  void TearDown() override {
    SetServerModeValue(previousMode_);
    FormWindowTest::TearDown();
  }

  FormListWriter writer;

 private:
  int previousMode_ = -1;
};

TEST_F(ServedFormTest, AServedFormOpensClosesAndReleasesWithoutAWindow) {
  ScopedHtmlWriter installed(writer);
  // The first open runs onServerLoad and the second does not, yet both print true. The plain close
  // prints false, two arguments to close raise 59, release prints true, and the title can then no
  // longer be read.
  EXPECT_EQ(RunProgram("class Served extends Form(\"served\") {\n"
                       "  this.title = \"Served\"\n"
                       "  function onServerLoad() { ? \"loaded\", this.title }\n"
                       "}\n"
                       "f = new Served()\n"
                       "? f.open()\n"
                       "? f.open()\n"
                       "? f.close()\n"
                       "try { f.close(1, 2) } catch (Exception e) { ? e.code }\n"
                       "? f.release()\n"
                       "try { ? f.title } catch (Exception e) { ? e.code }\n"),
            "loaded Served\ntrue\ntrue\nfalse\n        59\ntrue\n       281\n");
  EXPECT_EQ(FormWindowCount(), 0);
  // The writer is told of both opens, although the load handler ran once, and of as many closings
  // by the end of the program.
  EXPECT_EQ(writer.told, (std::vector<std::string>{"opened", "opened", "closed", "closed"}));
}

// An open form holds its script object: the form lives on without the
// variable until it is closed.
TEST_F(ServedFormTest, AnOpenServedFormOutlivesItsVariable) {
  ScopedHtmlWriter installed(writer);
  Run("f = new Form()");
  Run("f.open()");
  // Dropping the variable would end an unopened form. Here the open form's own hold keeps it in
  // the list.
  Run("f = null");
  ASSERT_EQ(FormWindowCount(), 1);
  CDefWind *form = GetFormWindowAt(0);
  EXPECT_EQ(form->OpenCount(), 1);
  EXPECT_FALSE(form->HasWindow());
  CMethodArguments none(0, [](int32_t) -> const CVar * { return nullptr; });
  // Close gives up the last hold on the form, so the pointer must not be used after this line and
  // the check reads the list instead.
  form->Close(none);
  EXPECT_EQ(FormWindowCount(), 0);
}

TEST_F(ServedFormTest, AServedFormThatEchoesOpensItsWindow) {
  // The window needs both a request being served and the form's serverEcho. MDI is turned off so
  // that the form opens without a main frame.
  writer.serving = true;
  ScopedHtmlWriter installed(writer);
  Run("f = new Form()");
  Run("f.serverEcho = true; f.MDI = false");
  EXPECT_EQ(Run("? f.open()"), "true\n");
  CDefWind *form = GetFormWindowAt(0);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->HasWindow());
  EXPECT_EQ(Run("? f.close()"), "true\n");
  // The variable f still holds the form here, so the pointer stays valid although the window is
  // gone.
  EXPECT_FALSE(form->HasWindow());
  Run("f = null");
  EXPECT_EQ(FormWindowCount(), 0);
}

TEST_F(ServedFormTest, LoadAndCloseEventsReachTheFormThenItsControls) {
  ScopedHtmlWriter installed(writer);
  // c and d get a first value so that their variables exist when the loop below stores the control
  // objects in them.
  Run("f = new Form(); c = 0; d = 0; order = \"\"");
  CDefWind *form = GetFormWindowAt(0);
  ASSERT_NE(form, nullptr);
  const char *names[] = {"c", "d"};
  for (const char *name : names) {
    auto *control = new CLinkedControl(form, kControlEntry, name);
    ISupports *face = MakeControlFace(*control);
    CVar::SetObject(*NameVariable(LookupName(name)), face);
    // The script variable has its own reference by now. This gives up the one MakeControlFace
    // returned, and the variable keeps the control's object alive.
    face->Release();
  }
  // The form hears the load first, then the controls in the order they were added, which gives
  // "fcd". The later cases make d the active control, empty the record and set the handlers that
  // the closing below is to run.
  RunCases({
      {"f.onServerLoad = {|| order = order + \"f\"}", ""},
      {"c.onServerLoad = {|| order = order + \"c\"}", ""},
      {"d.onServerLoad = {|| order = order + \"d\"}", ""},
      {"f.open(); ? order", "fcd\n"},
      {"f.ActiveControl = d; order = \"\"", ""},
      {"d.onBlur = {|| order = order + \"b\"}; f.onBlur = {|| order = order + \"B\"}", ""},
      {"f.onServerUnload = {|| order = order + \"u\"}; c.onServerUnload = {|| order = order + \"x\"}", ""},
  });
  ASSERT_TRUE(form->GetFormState());
  // The active control d loses the focus first and adds "b", then the form's own blur adds "B" and
  // its unload adds "u". The form state is set before this call and cleared after it.
  form->FireCloseEvents();
  // Only the kinds of control that take part in a page hear the unload.
  EXPECT_EQ(Run("? order"), "bBu\n");
  EXPECT_FALSE(form->GetFormState());
  // A form that was opened stays after an error; one never opened goes.
  EXPECT_EQ(form->CloseFormAfterError(), 0);
  Run("g = new Form()");
  // g is second in the list because f is still alive. The call ends g, so the script's variable is
  // left with a released object and reading it raises 281.
  EXPECT_EQ(GetFormWindowAt(1)->CloseFormAfterError(), 1);
  EXPECT_EQ(Run("try { ? g.title } catch (Exception e) { ? e.code }"), "       281\n");
  Run("f.close(); f = null; c = null; d = null; g = null");
}

TEST_F(FormWindowTest, BrushesAndPensAreMadeOncePerColourUntilAFormGoes) {
  // The same colour must give the same handle, so callers share these objects and must not delete
  // them.
  HBRUSH red = GetCachedSolidBrush(RGB(255, 0, 0));
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(GetCachedSolidBrush(RGB(255, 0, 0)), red);
  EXPECT_NE(GetCachedSolidBrush(RGB(0, 0, 255)), red);
  HPEN pen = GetCachedSolidPen(RGB(255, 0, 0));
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(GetCachedSolidPen(RGB(255, 0, 0)), pen);
  LOGPEN shape{};
  // The cached pen is read back from GDI to show that it is one unit wide and has the colour asked
  // for.
  GetObject(pen, sizeof shape, &shape);
  EXPECT_EQ(shape.lopnWidth.x, 1);
  EXPECT_EQ(shape.lopnColor, RGB(255, 0, 0));
  // The end of a form frees the cached brushes, so a handle taken from the cache must not be kept
  // beyond it. GetObjectType returns 0 for a handle that no longer names an object.
  Run("f = new Form(); f = null");
  EXPECT_EQ(GetObjectType(red), 0u) << "a form's end frees the caches";
}

TEST_F(FormWindowTest, AFormOutsideAServedRequestOpensInAWindow) {
  // No writer is installed, so this open makes a window although serverEcho was not set.
  Run("f = new Form(); f.MDI = false");
  EXPECT_EQ(Run("? f.open()"), "true\n");
  ASSERT_EQ(FormWindowCount(), 1);
  EXPECT_TRUE(GetFormWindowAt(0)->HasWindow());
  EXPECT_EQ(Run("? f.close()"), "true\n");
  EXPECT_FALSE(GetFormWindowAt(0)->HasWindow());
  EXPECT_EQ(Run("? f.width > 0"), "true\n");  // the form stays usable
  Run("f = null");
}

}  // namespace
