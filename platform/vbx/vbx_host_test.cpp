// The VBX host over the test control library: its classes and models,
// property values by type (texts copied, enumerations and arrays checked),
// handles of destroyed controls refused, events reported to the parent
// window with the arguments last first, and pictures read from bitmap files.
#include "platform/vbx/vbx_host.h"

#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "tests/support/platform/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The test library lies beside this test program.
std::string TestLibrary() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  // readlink writes no terminator, so the text is built from the returned length. On failure the
  // path is empty, find_last_of gives npos, npos + 1 wraps to 0, and the bare library name is
  // left.
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return WindowsName(path.substr(0, path.find_last_of('/') + 1) + "vbxtestctl.so");
}

// args holds the addresses the host passed, not copies of what they point to. Parent therefore
// checks the pointed-at values while the report is still running; afterwards a test may only count
// the entries.
struct Report {
  int32_t id;
  int event;
  std::vector<void *> args;
};
// Global because the window procedure has no way to the fixture; SetUp empties it so that no test
// sees another's events.
std::vector<Report> reports;

LRESULT CALLBACK Parent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != VBX_EVENT_MESSAGE) return DefWindowProcA(hwnd, message, wParam, lParam);
  const auto *report = reinterpret_cast<const VBXEVENTREPORT *>(lParam);
  Report kept{report->id, report->event, {}};
  // The pointers are good only during the report: keep the values.
  kept.args.assign(report->args, report->args + report->argCount);
  // Both indexes rely on an event of five arguments: the order is reversed, so args[4] is the
  // first argument and args[0] the last.
  EXPECT_EQ(*static_cast<int16_t *>(kept.args[4]), 3) << "the first argument comes last";
  EXPECT_STREQ(*static_cast<const char **>(kept.args[0]), "pulse");
  reports.push_back(kept);
  return 0;
}

class VbxHost : public ::testing::Test {
 protected:
  void SetUp() override {
    reports.clear();
    ASSERT_NE(VBXLoadVBX(TestLibrary().c_str()), nullptr);
    parent = CreateWindowExA(0, parentClass.name(), "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // The class is registered under a capitalised name, so this creation also shows that the
    // lookup ignores case. The last four numbers are left 10, top 20, width 300 and height 400.
    control = VBXCreate(parent, 7, 0, "gauge", 0, 0, 10, 20, 300, 400, nullptr);
    ASSERT_NE(control, nullptr);
  }
  void TearDown() override {
    // The host ends while the parent still exists. In the other order DestroyWindow would take the
    // child windows away from controls that the host still holds.
    VBXTermHost32();
    DestroyWindow(parent);
  }

  // Finds a property's index by its exact name, so the tests don't depend on the order of the
  // model's table. The count comes from the first class and the names from the control, which
  // agree because the test library has one class.
  int Property(const char *name) {
    for (int i = 0; i < VBXGetClassNumProps(VBXGetFirstClass()); ++i) {
      char text[64];
      VBXGetPropNameBuf(control, i, text, sizeof text);
      if (std::strcmp(text, name) == 0) return i;
    }
    ADD_FAILURE() << name;
    return -1;
  }
  // Text properties are written as a C text but read back as a host string handle, so a raw value
  // that was read must pass through here and can't be used as a char pointer.
  std::string Text(VBXVALUE raw) {
    char text[256];
    EXPECT_TRUE(VBXGetCStringBuf(reinterpret_cast<HSZ>(raw), text, sizeof text));
    return text;
  }

  // Members are built in this order and destroyed in reverse, after TearDown, so the session and
  // the window class outlast every window of the test.
  WindowTestSession session;
  TestWindowClass parentClass{"VbxParent", Parent};
  HWND parent = nullptr;
  HCTL control = nullptr;
  TempDir dir;
};

TEST_F(VbxHost, ALoadedLibraryListsItsClassesAndModels) {
  HVBXCLASS gauge = VBXGetFirstClass();
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(VBXGetNextClass(gauge), nullptr);
  EXPECT_NE(VBXLoadVBX(TestLibrary().c_str()), nullptr) << "loaded again";
  EXPECT_EQ(VBXGetNextClass(gauge), nullptr) << "its classes are listed once";
  // Room for three characters and the terminator: a longer name is cut to fit and the call still
  // succeeds.
  char name[4];
  ASSERT_TRUE(VBXGetClassNameBuf(gauge, name, sizeof name));
  EXPECT_STREQ(name, "Gau");
  LPMODEL model = VBXGetClassModel(gauge);
  EXPECT_EQ(VBXGetClassNumEvents(gauge), 2);
  EXPECT_EQ(VBXGetModelStdPropIndex(model, 0), 0);
  EXPECT_EQ(VBXGetModelStdPropIndex(model, Property("Caption")), VBX_NOT_STANDARD);
  EXPECT_EQ(VBXGetPropInfoFlags(VBXGetModelPropInfo(model, Property("List"))), VBX_PROP_ARRAY);
  EXPECT_EQ(VBXGetModelPropInfo(model, 99), nullptr);
  EXPECT_EQ(VBXGetModelStdEventIndex(model, 0), 2);
  ASSERT_TRUE(VBXGetEventInfoNameBuf(VBXGetModelEventInfo(model, 1), name, sizeof name));
  EXPECT_STREQ(name, "Cha");
  // The reverse of VBXGetModelStdPropIndex: it takes a standard index and gives the property's
  // position in the class, or -1 when the class has no such property.
  EXPECT_EQ(VBXGetStdPropIndex(control, 7), Property("Width"));
  EXPECT_EQ(VBXGetStdPropIndex(control, 42), -1);

  EXPECT_EQ(VBXCreate(parent, 8, 0, "NoSuchClass", 0, 0, 0, 0, 0, 0, nullptr), nullptr);
  char formFile[4] = {};
  EXPECT_EQ(VBXCreate(parent, 8, 0, "Gauge", 0, 0, 0, 0, 0, 0, formFile), nullptr) << "not a form file of the host";
  dir.write("plain.so", "not a library");
  EXPECT_EQ(VBXLoadVBX(WindowsName(dir / "plain.so").c_str()), nullptr);
}

TEST_F(VbxHost, PropertiesKeepTheirValuesByType) {
  VBXVALUE raw = 0;
  ASSERT_EQ(VBXGetProp(control, Property("Width"), &raw), 0);
  EXPECT_EQ(raw, 300) << "the rectangle of the control's creation";
  std::string caption = "Level";
  ASSERT_EQ(VBXSetProp(control, Property("Caption"), reinterpret_cast<VBXVALUE>(caption.c_str())), 0);
  // The new text fits the string's existing storage, so a host that had kept the pointer would now
  // read "changed".
  caption = "changed";
  ASSERT_EQ(VBXGetProp(control, Property("Caption"), &raw), 0);
  EXPECT_EQ(Text(raw), "Level") << "the host keeps a copy";

  const int style = Property("Style");
  EXPECT_EQ(VBXSetProp(control, style, 2), 0);
  EXPECT_EQ(VBXSetProp(control, style, 3), -1) << "above the maximum";
  EXPECT_EQ(VBXSetProp(control, style, -1), -1);
  ASSERT_EQ(VBXGetProp(control, style, &raw), 0);
  EXPECT_EQ(raw, 2);

  const int values = Property("Values"), list = Property("List");
  EXPECT_EQ(VBXSetProp(control, values, 1), -1) << "an array is written by element";
  const VBXVALUE written[] = {5, 6};
  ASSERT_EQ(VBXSetArrayProp(control, values, 3, 2, written), 0);
  // Filled with 9 to show that the read really writes a 0 for element 2, which was never set.
  // Elements 2, 3 and 4 come back as 0, 5, 6.
  VBXVALUE read[3] = {9, 9, 9};
  ASSERT_EQ(VBXGetArrayProp(control, values, 2, 3, read), 0);
  EXPECT_EQ(std::vector<VBXVALUE>(read, read + 3), (std::vector<VBXVALUE>{0, 5, 6}));
  const VBXVALUE item = reinterpret_cast<VBXVALUE>("first");
  ASSERT_EQ(VBXSetArrayProp(control, list, 0, 1, &item), 0);
  ASSERT_EQ(VBXGetArrayProp(control, list, 0, 2, read), 0);
  EXPECT_EQ(Text(read[0]), "first");
  EXPECT_EQ(Text(read[1]), "");
  // Two elements from 0xFFFF would end at 0x10000, one above kVbxMaxArrayElement, so the whole
  // read is refused.
  EXPECT_EQ(VBXGetArrayProp(control, list, 0xFFFF, 2, read), -1) << "past the last element number";
  EXPECT_EQ(VBXGetArrayProp(control, Property("Count"), 0, 1, read), -1) << "not an array";

  VBXDestroyControl(control);
  EXPECT_EQ(VBXGetProp(control, 0, &raw), -1) << "a destroyed control is refused";
  EXPECT_EQ(VBXGetPropType(control, 0), -1);
  EXPECT_EQ(VBXGetEventInfo(control, 0), nullptr);
  control = nullptr;
}

TEST_F(VbxHost, EventsAreReportedToTheParentWindowLastArgumentFirst) {
  // The event arrives inside this call, so the report can be checked on the next line. Parent
  // itself checks the argument values.
  ASSERT_EQ(VBXSetProp(control, Property("Pulse"), 3), 0);  // the library fires Change
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].id, 7);
  EXPECT_EQ(reports[0].event, 1);
  EXPECT_EQ(reports[0].args.size(), 5u);
  HCTL orphan = VBXCreate(nullptr, 9, 0, "Gauge", 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_EQ(VBXSetProp(orphan, Property("Pulse"), 3), 0);
  EXPECT_EQ(reports.size(), 1u) << "a control without a parent reports to nobody";
}

TEST_F(VbxHost, SavedValuesComeBackInAControlMadeFromThem) {
  ASSERT_EQ(VBXSetProp(control, 0, reinterpret_cast<VBXVALUE>("gauge1")), 0);
  HFORMFILE nothing = VBXSaveProperties(control);
  EXPECT_EQ(VBXGetFormFileLength(nothing), 0) << "nothing but the name and the rectangle is set";
  VBXDeleteFormFile(nothing);
  const VBXVALUE item = reinterpret_cast<VBXVALUE>("kept");
  ASSERT_EQ(VBXSetProp(control, Property("Caption"), reinterpret_cast<VBXVALUE>("Level")), 0);
  // Negative and too large for 16 bits, so a value saved too narrow or without its sign would not
  // come back equal.
  ASSERT_EQ(VBXSetProp(control, Property("Total"), -70000), 0);
  ASSERT_EQ(VBXSetArrayProp(control, Property("List"), 4, 1, &item), 0);
  HFORMFILE saved = VBXSaveProperties(control);
  ASSERT_NE(saved, nullptr);
  const int32_t length = VBXGetFormFileLength(saved);
  std::vector<char> bytes(static_cast<size_t>(length));
  EXPECT_EQ(VBXReadFormFile(saved, bytes.data(), 8), 8);
  // The 8-byte read moved the position; without going back to 0 the full read would return length
  // - 8. The refused seek that follows must leave the position at 0 for the same reason.
  EXPECT_TRUE(VBXSeekFormFile(saved, 0));
  EXPECT_FALSE(VBXSeekFormFile(saved, length + 1));
  ASSERT_EQ(VBXReadFormFile(saved, bytes.data(), length + 10), length) << "no further than its end";
  VBXDeleteFormFile(saved);

  HFORMFILE copy = VBXCreateFormFile(length, bytes.data());
  HCTL again = VBXCreate(parent, 9, 0, "Gauge", 0, 0, 1, 2, 3, 4, copy);
  ASSERT_NE(again, nullptr);
  VBXVALUE raw = 0;
  ASSERT_EQ(VBXGetProp(again, Property("Caption"), &raw), 0);
  EXPECT_EQ(Text(raw), "Level");
  ASSERT_EQ(VBXGetProp(again, Property("Total"), &raw), 0);
  EXPECT_EQ(raw, -70000);
  ASSERT_EQ(VBXGetArrayProp(again, Property("List"), 4, 1, &raw), 0);
  EXPECT_EQ(Text(raw), "kept");
  ASSERT_EQ(VBXGetProp(again, Property("Left"), &raw), 0);
  EXPECT_EQ(raw, 1) << "the rectangle given wins over the saved one";

  // Bytes that are not a whole set of the class's values make no control.
  for (int32_t cut : {length - 1, 6, 0}) {
    // The empty file is refused too, although saving an untouched control gives length 0. A
    // control without saved values is made by passing null, not an empty form file.
    HFORMFILE part = VBXCreateFormFile(cut, bytes.data());
    EXPECT_EQ(VBXCreate(parent, 10, 0, "Gauge", 0, 0, 0, 0, 0, 0, part), nullptr) << cut;
    VBXDeleteFormFile(part);
  }
  // The length stays right, so only the check of the count against the class's model can refuse
  // these bytes.
  bytes[4] = 3;  // another property count
  HFORMFILE other = VBXCreateFormFile(length, bytes.data());
  EXPECT_EQ(VBXCreate(parent, 10, 0, "Gauge", 0, 0, 0, 0, 0, 0, other), nullptr);
  VBXDeleteFormFile(other);
  VBXDeleteFormFile(copy);
}

TEST_F(VbxHost, AControlHasAChildWindowShownWhenItsFormsBatchEnds) {
  HWND window = VBXGetHwnd(control);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), parent);
  EXPECT_EQ(GetDlgCtrlID(window), 7);
  // IsWindowVisible also depends on the ancestors, and the parent was created with style 0 and is
  // still hidden; the second half of the condition allows for that.
  EXPECT_TRUE(IsWindowVisible(window) || !IsWindowVisible(parent));
  EXPECT_EQ(SendMessageA(window, VBX_DEFAULT_WIDTH_MESSAGE, 0, 0), 96);
  SendMessageA(window, WM_CHAR, 'a', 0);
  VBXVALUE typed = 0;
  ASSERT_EQ(VBXGetPropByName(control, "Total", &typed), 0);
  EXPECT_EQ(typed, 1) << "the class hears of typed characters";
  HCTL probe = VBXAllocControl("Gauge");
  ASSERT_NE(VBXGetHwnd(probe), nullptr) << "a window to ask";
  EXPECT_FALSE(IsWindowVisible(VBXGetHwnd(probe)));
  EXPECT_EQ(GetParent(VBXGetHwnd(probe)), nullptr);
  VBXDestroyControl(probe);
  EXPECT_EQ(VBXAllocControl("NoSuchClass"), nullptr);

  // With the parent shown, the visibility checks below depend on the control's own window alone.
  ShowWindow(parent, SW_SHOW);
  VBXBeginForm(parent);
  HCTL held = VBXCreate(parent, 8, 0, "Gauge", 0, 0, 0, 0, 10, 10, nullptr);
  EXPECT_FALSE(IsWindowVisible(VBXGetHwnd(held))) << "hidden while the form's windows are made";
  VBXEndForm(parent);
  EXPECT_TRUE(IsWindowVisible(VBXGetHwnd(held)));
  VBXDestroyControl(held);
  EXPECT_FALSE(IsWindow(VBXGetHwnd(held)));

  VBXSetMode(VBX_MODE_DESIGN);
  HCTL designed = VBXCreate(parent, 9, 0, "Gauge", 0, 0, 0, 0, 10, 10, nullptr);
  // Back in run mode before the property is written: the silence then proves that the control
  // keeps the mode it was made in, whatever the host's mode is later.
  VBXSetMode(VBX_MODE_RUN);
  ASSERT_EQ(VBXSetProp(designed, Property("Pulse"), 3), 0);
  EXPECT_TRUE(reports.empty()) << "a designed control reports no events";
}

TEST_F(VbxHost, MethodsUnitsStringsAndPropertyValueLists) {
  EXPECT_EQ(VBXMethodAddItem(control, "item", 4), 0);
  VBXVALUE raw = 0;
  // Unlike the helper Property, this lookup ignores case.
  ASSERT_EQ(VBXGetPropByName(control, "CAPTION", &raw), 0);
  EXPECT_EQ(Text(raw), "item");
  EXPECT_EQ(VBXGetPropByName(control, "nothing such", &raw), -1);
  EXPECT_EQ(VBXMethodDrag(control, 2), 2);
  EXPECT_EQ(VBXMethodDrag(nullptr, 2), -1);

  // At 96 pixels to an inch of 1440 twips a pixel is 15 twips: 1440 / 15 = 96, and one pixel gives
  // 15.
  EXPECT_EQ(VBXTwp2PixX(1440), 96);
  EXPECT_EQ(VBXPix2TwpY(1), 15);

  HSZ basic = VBXCreateBasicString("a\0b", 3);
  char text[8];
  EXPECT_EQ(VBXGetBasicStringLength(basic), 3);
  ASSERT_TRUE(VBXGetBasicStringBuf(basic, text, sizeof text));
  EXPECT_EQ(std::string(text, 3), std::string("a\0b", 3));
  // A basic string may hold zero bytes, so it is never cut silently as names are: a buffer of 3
  // for 3 characters fails outright.
  EXPECT_FALSE(VBXGetBasicStringBuf(basic, text, 3)) << "no room for the whole string";
  ASSERT_TRUE(VBXGetCStringBuf(VBXCreateCString(0, "field"), text, sizeof text));
  EXPECT_STREQ(text, "field");

  HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 50, 50, parent, nullptr, nullptr, nullptr);
  EXPECT_EQ(VBXInitProp(control, Property("Style"), list), list);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3) << "the values 0 to 2";
  EXPECT_EQ(VBXInitProp(control, Property("Caption"), list), nullptr) << "a text has no list";
  // Room for 19 characters and the terminator, so the declarations are cut after the "T" of the
  // second one.
  char params[20];
  ASSERT_TRUE(VBXGetEventInfoParamsBuf(VBXGetEventInfo(control, 1), params, sizeof params));
  EXPECT_STREQ(params, "Value As Integer, T");
}

// A 24-bit bitmap of 2 by 2 pixels: each row is 6 bytes padded to 8, so 16 bytes of pixels follow
// the 14 and 40 bytes of headers, 70 in all. cutBits drops that many bytes from the end while the
// headers still describe the whole picture.
std::string Bitmap2x2(size_t cutBits = 0) {
  std::string bytes(14 + 40 + 16 - cutBits, '\0');
  // Writes the value's low byte first, the byte order of bitmap files.
  auto put = [&](size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  put(0, 0x4D42, 2);
  put(2, 70, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, 2, 4);
  put(22, 2, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  return bytes;
}

TEST_F(VbxHost, PicturesAreReadFromBitmapFiles) {
  VBXPICTURE record{};
  ASSERT_EQ(VBXGetPicFromFile(&record, WindowsName(dir.write("dot.bmp", Bitmap2x2())).c_str()), 0);
  EXPECT_EQ(record.type, VBX_PIC_BITMAP);
  // FreeAllPictures deletes the bitmap along with the picture, so the test must not delete it as
  // well.
  HPIC picture = VBXCreatePicture(&record);
  ASSERT_NE(picture, nullptr);
  VBXPICTURE again{};
  ASSERT_TRUE(VBXGetPicture(picture, &again));
  EXPECT_EQ(again.bitmap, record.bitmap);
  EXPECT_FALSE(VBXGetPicture(reinterpret_cast<HPIC>(&again), &again)) << "not a picture of the host";

  // The first has 62 bytes: 8 remain after offset 54 where the picture needs 16. The other two are
  // shorter than the headers and are refused before any field is read.
  for (const std::string &bad : {Bitmap2x2(8), std::string("GIF89a"), std::string()})
    EXPECT_EQ(VBXGetPicFromFile(&record, WindowsName(dir.write("bad.bmp", bad)).c_str()), -1) << bad.size();
  EXPECT_EQ(VBXGetPicFromFile(&record, WindowsName(dir / "missing.bmp").c_str()), -1);
}

}  // namespace
