// VBX controls on real forms: a class of the host's test library registered
// as a script class, its controls' windows under the form (or parked until
// the form has one), typed characters kept by the form, events reaching the
// script, the units, the saved state in the form's binary stream, and the
// hosted controls torn down with the form.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "forms/vbx_classes.h"
#include "forms/vbx_control.h"
#include "foundation/form_binary_output_stream.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window_dc.h"
#include "platform/vbx/vbx_host.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "server/form_window.h"
#include "server/form_window_test_fixture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// A control library beside this test program.
std::string VbxTestLibrary(const char *name = "vbxtestctl.so") {
  char self[4096];
  // readlink writes no terminating zero, so the length comes from its result. A program at
  // /opt/t/forms gives /opt/t/vbxtestctl.so; when the call fails the path is empty, npos + 1 wraps
  // to 0 and the bare library name remains.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return WindowsName(path.substr(0, path.find_last_of('/') + 1) + name);
}

// Leaves each test with the script variable f holding a form that is not yet open, and with the
// form member pointing at its window. Tests that need real parent windows call f.open()
// themselves.
class FormVbx : public FormWindowScriptTest {
 protected:
  void SetUp() override {
    FormWindowScriptTest::SetUp();
    // Loading must come before the registration below, which takes the host's first class as
    // Gauge.
    ASSERT_NE(VBXLoadVBX(VbxTestLibrary().c_str()), nullptr);
    // Each test's run time declares its functions anew.
    ASSERT_GE(RegisterVbxClass("Gauge", "vbxtestctl.so", VBXGetFirstClass()), 0);
    Run("f = new Form(); f.MDI = false; f.text = \"Gauges\"; f.width = 40; f.height = 12");
    // The form just made is the last in the window list, so its index is the count less one.
    form = GetFormWindowAt(FormWindowCount() - 1);
  }
  void TearDown() override {
    FormWindowScriptTest::TearDown();
    // The stream is shared by the whole process; a file left open here would carry over into the
    // next test.
    GetFormBinaryOutputStream().Close();
  }

  // The cast is unchecked, so the index must name a VBX control; controls count from 0 in the
  // order the test makes them.
  COrvikVBControl *Control(int32_t index) { return static_cast<COrvikVBControl *>(form->GetControl(index)); }
  static std::string WindowText(HWND hwnd) {
    char text[64] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
  }

  TempDir dir;
};

TEST_F(FormVbx, AControlOnAnOpenFormIsAChildOfItsWindow) {
  ASSERT_EQ(Run("f.open(); g = new Gauge(f); g.left = 2; g.top = 1"), "");
  COrvikVBControl *control = Control(0);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->Kind(), kControlVbx);
  ASSERT_NE(control->Window(), nullptr);
  EXPECT_EQ(control->Window(), VBXGetHwnd(control->HostControl()));
  EXPECT_EQ(GetParent(control->Window()), form->SurfaceWindow());
  EXPECT_FALSE(control->IsParked());
  EXPECT_EQ(WindowText(control->Window()), "Gauge1") << "named after the class";
  EXPECT_EQ(Run("? g.className, g.name"), "Gauge Gauge1\n");
  // The host's default width, square as no height was given.
  RECT rect{};
  control->GetStoredRect(rect);
  EXPECT_EQ(rect.right - rect.left, 96);
  // Waiting messages are handled first, so that the capture shows the control painted.
  session.Pump();
  ExpectGolden(*CaptureWindow(form->m_hWnd), "server/testdata/form_vbx_control.png", GoldenTolerance{8, 0.01});
}

TEST_F(FormVbx, AControlMadeBeforeItsFormsWindowWaitsUnderTheParkingWindow) {
  ASSERT_EQ(Run("g = new Gauge(f, \"tank\")"), "");
  COrvikVBControl *control = Control(0);
  ASSERT_TRUE(control->IsCreated());
  EXPECT_TRUE(control->IsParked());
  HWND limbo = GetParent(control->Window());
  EXPECT_EQ(limbo, GetVbxLimboWindow());
  EXPECT_EQ(WindowText(limbo), "KoralWIN_LIMBO");
  EXPECT_FALSE(IsWindowVisible(limbo));
  ASSERT_EQ(Run("f.open()"), "");
  EXPECT_FALSE(control->IsParked());
  EXPECT_EQ(GetParent(control->Window()), form->SurfaceWindow()) << "moved under the form when it shows";
  EXPECT_TRUE(IsWindowVisible(control->Window()));
  // Taken before the close, because afterwards the host must still be asked about this handle when
  // the control has no window left.
  HCTL host = control->HostControl();
  Run("f.close()");
  EXPECT_EQ(control->Window(), nullptr);
  EXPECT_EQ(VBXGetHwnd(host), nullptr) << "the hosted control went with the form's windows";
  EXPECT_FALSE(control->IsCreated());
}

TEST_F(FormVbx, TypedCharactersReachTheHostedControlOnlyWhenTheFormDoesNotTakeThem) {
  ASSERT_EQ(Run("f.open(); g = new Gauge(f)"), "");
  HWND window = Control(0)->Window();
  EXPECT_EQ(Run("? g.FormGetsKeys"), "true\n");
  // Sent rather than posted, so the key has been dealt with before the script reads Total. It
  // stays 0 while FormGetsKeys is true; the same key after the switch makes it 1.
  SendMessageA(window, WM_CHAR, 'x', 0);
  EXPECT_EQ(Run("? g.Total == 0"), "true\n");
  Run("g.FormGetsKeys = false");
  SendMessageA(window, WM_CHAR, 'x', 0);
  EXPECT_EQ(Run("? g.Total == 1"), "true\n");
}

TEST_F(FormVbx, ClosingTheControlsWindowClosesItsScriptObject) {
  ASSERT_EQ(Run("f.open(); g = new Gauge(f)"), "");
  SendMessageA(Control(0)->Window(), WM_CLOSE, 0, 0);
  // Only the leading mark of a failed script line is compared, not the wording of the error.
  EXPECT_EQ(Run("? g.Caption").substr(0, 2), "! ") << "the script object is closed";
}

TEST_F(FormVbx, HostEventsRunTheScriptsHandlers) {
  // The handler writes its first argument one wide and its second three wide, so 4 and 40 join as
  // "4 40", the blank coming from the padding of 40.
  ASSERT_EQ(Run("f.open(); g = new Gauge(f); seen = \"\"; g.OnChange = {|v, t| seen = seen + str(v, 1) + str(t, 3)}"),
            "");
  ASSERT_EQ(Run("g.Pulse = 4"), "");
  EXPECT_EQ(Seen(), "4 40|\n");
}

TEST_F(FormVbx, UnitsConvertAlongTheirOwnAxes) {
  ASSERT_EQ(Run("f.open(); g = new Gauge(f)"), "");
  const int32_t width = form->GetCharWidth(), height = form->GetRowHeight();
  ASSERT_NE(width, height) << "the axes must differ for the test to tell them apart";
  EXPECT_EQ(Run("? g.TwipsToCharWidth(0)"), Run("? 0.0"));
  // A pixel is 15 twips, from 1440 twips to the inch at 96 pixels to the inch. With characters 8
  // pixels wide, two of them make 2 * 8 * 15 = 240 twips.
  EXPECT_EQ(Run("? g.CharWidthToTwips(2) == " + std::to_string(2 * width * 15)), "true\n");
  EXPECT_EQ(Run("? g.CharHeightToTwips(1) == " + std::to_string(height * 15)), "true\n");
  // The expected text is printed by the script as well, so the check does not depend on how it
  // formats fractions.
  EXPECT_EQ(Run("? g.TwipsToCharWidth(" + std::to_string(width * 15) + ")"), Run("? 1.0"));
}

TEST_F(FormVbx, TheHostDecidesWhetherARunningFormShowsTheControl) {
  ASSERT_EQ(Run("f.open(); g = new Gauge(f)"), "");
  COrvikVBControl *control = Control(0);
  EXPECT_TRUE(control->IsVbxVisible());
  ASSERT_EQ(Run("g.Visible = false"), "");
  EXPECT_FALSE(control->IsVbxVisible());
  // The property is checked first through the host's answer; the window's own visibility is
  // checked only after the page is shown again, which applies that answer.
  form->ShowCurrentPage();
  EXPECT_FALSE(IsWindowVisible(control->Window()));
  ASSERT_EQ(Run("g.Visible = true"), "");
  form->ShowCurrentPage();
  EXPECT_TRUE(IsWindowVisible(control->Window()));
}

TEST_F(FormVbx, ThePaintViewDrawsAWhiteBoxFramedInTheWindowFrameColour) {
  ASSERT_EQ(Run("g = new Gauge(f); g.left = 0; g.top = 0"), "");
  auto *view = static_cast<IControlPaintView *>(Control(0)->GetInterface(IID_IPaintView));
  ASSERT_NE(view, nullptr);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context, since a new memory context holds a monochrome bitmap and would
  // give a bitmap without colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 120);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 120, 120};
  // Grey differs from the white inside, so pixels the control leaves untouched can be recognised.
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  FillRect(dc, &all, grey);
  DeleteObject(grey);
  // The scale must be given before the pixel rectangle is asked for, and it stays in force until
  // ClearPaintInfo after the painting.
  view->SetPaintInfo(nullptr, form->GetCharWidth(), form->GetRowHeight());
  RECT box{};
  view->GetPixelRect(box);
  EXPECT_NEAR(box.right - box.left, 96, 1) << "its size in form units at the form's scale";
  Control(0)->Paint(dc, 0);
  view->ClearPaintInfo();
  EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  // A box 96 pixels wide starting at 0 ends at pixel 95, so this is the opposite corner of the
  // frame, while 100 lies outside.
  EXPECT_EQ(GetPixel(dc, 95, 95), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(GetPixel(dc, 40, 40), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 100, 100), RGB(128, 128, 128)) << "nothing beyond the control";
  // The first bitmap goes back in before the deletion, as a bitmap still selected into a context
  // cannot be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TEST_F(FormVbx, EventParameterNamesAndPropertyValueListsComeFromTheHost) {
  ASSERT_EQ(Run("f.open(); g = new Gauge(f)"), "");
  COrvikVBControl *control = Control(0);
  char names[64];
  control->EventParameterNames(1, names, sizeof names);
  EXPECT_STREQ(names, "Value,Total,Half,Quarter,Note");
  // A size of 13 leaves 11 characters, exactly "Value,Total"; the comma before Half would be the
  // twelfth.
  control->EventParameterNames(1, names, 13);
  EXPECT_STREQ(names, "Value,Total") << "at most size - 2 characters";
  int style = -1;
  // The index is looked up by name so that the test does not depend on the order of the library's
  // properties.
  for (int i = 0; i < VBXGetClassNumProps(VBXGetFirstClass()); ++i) {
    char text[32];
    if (VBXGetPropNameBuf(control->HostControl(), i, text, sizeof text) && std::strcmp(text, "Style") == 0) style = i;
  }
  const char *list = control->PropertyEnumList(style);
  // The list is a run of zero-terminated strings closed by an empty one: three digits, their three
  // zeros and the closing zero make 7 bytes. The length is given because a plain string comparison
  // would stop at the first zero. Each \000 uses all three octal digits, so the digit after it
  // stands alone.
  EXPECT_EQ(std::string(list, 7), std::string("0\0001\0002\0\0", 7));
  EXPECT_EQ(control->RunPropertyEditor(2, style), 1) << "its values are a list";
  EXPECT_EQ(control->RunPropertyEditor(0, style), 0) << "no editor window";
}

TEST_F(FormVbx, TheDataControlHearsOfNewControlsAndRecordMoves) {
  ASSERT_NE(VBXLoadVBX(VbxTestLibrary("vbxdatactl.so").c_str()), nullptr);
  HVBXCLASS data = nullptr;
  // Two libraries are loaded by now, so the class is searched for by name instead of being taken
  // as the first.
  for (HVBXCLASS c = VBXGetFirstClass(); c; c = VBXGetNextClass(c)) {
    char name[16];
    if (VBXGetClassNameBuf(c, name, sizeof name) && std::strcmp(name, "VXKORAL") == 0) data = c;
  }
  ASSERT_GE(RegisterVbxClass("VXKORAL", "vbxdatactl.so", data), 0);
  ASSERT_EQ(Run("f.open(); d = new VXKORAL(f)"), "");
  EXPECT_EQ(Run("? d.Notices == 1"), "true\n") << "made, it hears of itself";
  ASSERT_EQ(Run("g = new Gauge(f)"), "");
  EXPECT_EQ(Run("? d.Notices == 2"), "true\n") << "a new VBX control tells it";
  SendMessageA(form->m_hWnd, 3025, 0, 0);
  EXPECT_EQ(Run("? d.Notices == 3"), "true\n") << "a work area's record moved";
  Run("f.close()");
  // Nothing is compared here; the call only has to return after the data control has gone with its
  // form.
  VbxHostDataMessage(1027);  // no data control any more: nobody hears
}

TEST_F(FormVbx, SavedValuesTravelThroughTheFormsBinaryStream) {
  const std::string file = WindowsName(dir / "gauges.vbf");
  // The file name is set before any script reads VBStream, as the reference it answers begins with
  // that name.
  GetFormBinaryOutputStream().SetFileName(file.c_str());
  ASSERT_EQ(Run("f.open(); g = new Gauge(f)"), "");
  EXPECT_EQ(Run("? g.VBStream == \"\""), "true\n") << "nothing saved but the name and the rectangle";
  ASSERT_EQ(Run("g.Caption = \"Tank\"; g.Total = 77; r = g.VBStream"), "");
  EXPECT_EQ(Run("? r"), file + " 56\n");
  // The form's save ends with the stream closed; the file is read after.
  GetFormBinaryOutputStream().Close();
  // A second control is given the first one's reference, and must end up with the same caption and
  // total.
  ASSERT_EQ(Run("h = new Gauge(f); h.VBStream = r"), "");
  EXPECT_EQ(Run("? h.Caption, h.Total == 77"), "Tank true\n");

  // A reference whose block lacks the mark is refused with its file, and
  // the control keeps the reference it had.
  dir.write("plain.bin", std::string(64, 'x'));
  const std::string plain = WindowsName(dir / "plain.bin");
  // A failed assignment shows as text returned by Run, where success gives an empty string; the
  // error word then tells which error it was.
  EXPECT_NE(Run("h.VBStream = \"" + plain + " 8\""), "");
  EXPECT_EQ(GetErrorWord(), 349);
  // Control 1 is h, the second one made; its reference must still be the one assigned before the
  // failure.
  EXPECT_EQ(Control(1)->StreamReference(), file + " 56");
  EXPECT_NE(Run("h.VBStream = \"" + WindowsName(dir / "missing.bin") + " 0\""), "");
  EXPECT_EQ(GetErrorWord(), 349);
}

}  // namespace
