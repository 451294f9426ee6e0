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

#include "forms/applet_controls.h"
#include "forms/html_filing.h"
#include "forms/image_control.h"
#include "forms/line_control.h"
#include "forms/list_box.h"
#include "forms/panel_aggregate.h"
#include "foundation/compiler_messages.h"
#include "foundation/current_directory.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/startup_switches.h"
#include "images/image_viewer.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "objects/control_registry.h"
#include "objects/events.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "server/html_writer.h"
#include "server/posted_data.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/foundation/serving_writer.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// The text goes between quotes without escaping, so quotes inside it stay bare and an empty text
// shows as a visible pair of quotes in the expected lines.
std::string PageQuoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A comma is added once something has been joined: x and y give "x,y" and an empty list gives "".
// That is why a control without parameters is expected to end in [=].
std::string PageJoined(const std::vector<std::string> &texts) {
  std::string joined;
  for (const std::string &text : texts) joined += (joined.empty() ? "" : ",") + text;
  return joined;
}

// Each filed item as one line with its arguments; an event asked about
// that has a handler adds its number to the attribute.
class PageControlsRecording final : public IHTML {
 public:
  // Item kinds with an empty body leave no trace in items. A control that files one of them makes
  // Render return fewer lines, not an error.
  void IgnoreText(std::string_view) override {}
  void AddTextItem(int32_t, int32_t, int32_t, int32_t, std::string_view, int32_t, uint32_t) override {}
  void AddEntryFieldItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, int32_t, int32_t,
                         bool, std::string_view, std::string_view) override {}
  void AddPasswordItem(int32_t, int32_t, int32_t, int32_t, std::string_view, int32_t, int32_t) override {}
  // Names and values are joined apart from each other, so two parameters read as [a,b=1,2]. The
  // pairing is by position in the two lists.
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
  // The arguments come top first, but the line is written left first: top 48, left 16, width 48
  // and size 3 give "rule 16,48 48 size 3".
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
  // The object argument is left out of the line. What tells a picture from a submit button is the
  // first word, image or imagebutton.
  void AddImageItem(int32_t, int32_t, int32_t, int32_t, std::string_view name, std::string_view clickScript,
                    std::string_view extraText, bool imageButton, ISupports *, int32_t parameter) override {
    items.push_back(std::string(imageButton ? "imagebutton " : "image ") + PageQuoted(name) + " click " +
                    PageQuoted(clickScript) + " extra " + PageQuoted(extraText) + " parameter " +
                    std::to_string(parameter));
  }
  void AddSelectItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view,
                     const std::vector<std::string> &, std::string_view, std::string_view) override {}
  // The attribute is appended without a separator because GetEventAttribute below puts a space
  // before each event it adds, as in "rows 2 multiple event34".
  void AddListBoxItem(int32_t, int32_t, int32_t, int32_t, std::string_view name, std::string_view value,
                      const std::vector<std::string> &options, int32_t size, bool multiple,
                      std::string_view attribute, std::string_view) override {
    items.push_back("listbox " + PageQuoted(name) + " " + PageQuoted(value) + " [" + PageJoined(options) + "] rows " +
                    std::to_string(size) + (multiple ? " multiple" : "") + std::string(attribute));
  }
  void IgnoreText2(int32_t, std::string_view) override {}
  void IgnoreText3(std::string_view) override {}
  // The number is noted in asked before the handler is looked up, so asked shows which events a
  // control enquires about and in what order, even when no handler is set. The attribute is added
  // to, not replaced, so several events can pile up in it.
  void GetEventAttribute(ISupports *object, int32_t event, std::string &attribute, std::string &,
                         std::string_view) override {
    asked.push_back(event);
    if (HasEventHandler(object, event)) attribute += " event" + std::to_string(event);
  }
  bool IsMsie() override { return false; }

  // Both lists grow until they are cleared. Render does that for a control's page output; a test
  // that files through another path has to clear items itself.
  std::vector<std::string> items;
  std::vector<int32_t> asked;
};

// What image requests would send: the file's bytes as they were when
// streamed, and whether it was a failure answer.
class PageImageRecording final : public IHTMLImages {
 public:
  int32_t ImageHandle(ISupports *) override { return 1; }
  // The bytes are read during the call because the image control may delete the file as soon as
  // the call returns, as it does with converted copies. A file that can't be opened and an empty
  // one both give false, and bytes is then empty, not left over from an earlier picture.
  bool StreamImageFile(const char *path) override {
    files.push_back(path);
    bytes.clear();
    // Read through the file layer: the names are the program's own.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char block[4096];
    DWORD got = 0;
    while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) bytes.append(block, got);
    CloseHandle(file);
    return !bytes.empty();
  }
  void StreamImageField(const CVar &, int32_t) override {}
  // Failure answers are counted apart from files, so a test can tell a picture that was streamed
  // from a request that ended in a failure.
  void StreamImageFailure() override { ++failures; }

  std::vector<std::string> files;
  std::string bytes;
  int failures = 0;
};

// A single-frame GIF and a two-frame one, one pixel each.
std::string TinyGif(bool animated) {
  // The lengths are given explicitly because the literals contain zero bytes, at which a string
  // built from a plain pointer would stop. Whoever edits a literal must change its count too.
  const std::string header("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19);
  const std::string loop("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  const std::string frame("\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                          "\x02\x02\x44\x01\x00",
                          23);
  // The animated form differs by the loop block and by holding the same frame twice; the semicolon
  // is the byte that ends a GIF.
  return animated ? header + loop + frame + frame + ";" : header + frame + ";";
}

// A width by height 24-bit BMP, all grey.
std::string GreyBitmapFile(int width, int height) {
  // BMP rows are padded to a multiple of four bytes. A width of 50 needs 150 bytes of pixels, and
  // (150 + 3) / 4 * 4 gives a row of 152.
  const int row = (width * 3 + 3) / 4 * 4;
  // The 54 bytes are the 14-byte file header and the 40-byte info header. A 50 by 50 picture takes
  // 54 + 152 * 50 = 7654 bytes.
  const uint32_t size = 54 + static_cast<uint32_t>(row * height);
  std::string bytes(size, '\0');
  // Numbers are stored lowest byte first, as BMP requires, whatever the byte order of the machine:
  // 7654 is written as E6 1D 00 00.
  auto put = [&](size_t at, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  // The fields are the file size, the offset of the pixels, the info header's own size, width,
  // height, one plane and 24 bits a pixel. Fields not written stay zero from the string's
  // construction, which among others means no compression.
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (size_t at = 54; at < bytes.size(); ++at) bytes[at] = '\x80';
  return bytes;
}

// The picture size a GIF's header or a JPEG's frame header gives.
std::pair<int, int> PictureSize(const std::string &bytes) {
  // The step through uint8_t matters where char is signed: the byte FF would otherwise become -1
  // and never equal 0xFF in the marker search.
  auto byte = [&](size_t at) { return static_cast<int>(static_cast<uint8_t>(bytes[at])); };
  // A GIF holds its width and then its height from offset 6, low byte first, so the bytes 64 00
  // read as 100.
  if (bytes.size() >= 10 && bytes.compare(0, 3, "GIF") == 0) return {byte(6) | byte(7) << 8, byte(8) | byte(9) << 8};
  // The search starts after the two-byte start marker and looks for a baseline (C0) or progressive
  // (C2) frame header. There the height comes before the width, high byte first. The limit of at +
  // 8 keeps the furthest read inside the string.
  for (size_t at = 2; at + 8 < bytes.size(); ++at)
    if (byte(at) == 0xFF && (byte(at + 1) == 0xC0 || byte(at + 1) == 0xC2))
      return {byte(at + 7) << 8 | byte(at + 8), byte(at + 5) << 8 | byte(at + 6)};
  // Neither format was recognised. The negative pair can't equal a real size, so a comparison with
  // one fails instead of passing by chance.
  return {-1, -1};
}

// A form whose controls are made, rendered and posted to directly; open
// as a server agent serves it where its controls' handlers must count.
class PageControlsTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    // The recorders go in before the form is made, and the ones they replace are kept so that
    // TearDown can put them back.
    previousFiling = SetHtmlFiling(&filing);
    previousImages = SetHtmlImages(&images);
    ASSERT_EQ(Run("f = new Form()"), "");
    // The form just made is expected at index 0. The pointer is borrowed: the script variable f
    // holds the form until TearDown releases it.
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
  }
  // The order undoes the set-up backwards. A served form is closed first, then the script lets go
  // of the controls and their form, and only then do the writer, the server mode and the recorders
  // change back, so the closing still runs under the conditions the test used.
  void TearDown() override {
    if (served) Run("f.close()");
    Run("l = null; a = null; s = null; i = null; j = null; x = null; f.release(); f = null");
    // Server mode is restored just where OpenServed changed it; otherwise previousMode still holds
    // its initial -1, which must not be written back.
    if (served) {
      SetHtmlWriter(nullptr);
      SetServerModeValue(previousMode);
    }
    SetHtmlImages(previousImages);
    SetHtmlFiling(previousFiling);
    ScriptRuntimeTest::TearDown();
  }

  // Mode and writer have to be in place before f.open() runs. The served flag is set before the
  // check, so TearDown undoes the changes even when opening fails.
  void OpenServed() {
    previousMode = GetServerModeValue();
    SetServerModeValue(0);
    SetHtmlWriter(&writer);
    served = true;
    ASSERT_EQ(Run("f.open()"), "");
  }
  // The cast is unchecked, so T must be the class of the control that has this name. The
  // comparison is exact, and a name that isn't on the form gives null, which callers test before
  // going on.
  template <typename T>
  T *ControlNamed(const char *name) {
    for (int32_t i = 0; i < form->GetControlCount(); ++i)
      if (form->GetControl(i)->Aggregate().Name(nullptr, 0) == std::string(name))
        return static_cast<T *>(form->GetControl(i));
    return nullptr;
  }
  // Clearing both lists first makes the result, and filing.asked afterwards, describe this one
  // rendering. The returned vector is a copy, so a later Render does not change it.
  std::vector<std::string> Render(COrvikPanelObject &control) {
    filing.items.clear();
    filing.asked.clear();
    control.RenderHtml(control.PixelRect());
    return filing.items;
  }
  // A post as the form applies it to one control.
  static void Post(COrvikPanelObject &control, const std::vector<const char *> &texts) {
    // The reset starts a new post, each text is then offered in order, and the finish closes it.
    // Its result is dropped here; the image test calls the three steps itself because it needs
    // that result.
    control.ResetForPostedData();
    for (const char *text : texts) control.ApplyPostedValue(text);
    control.FinishPostedData();
  }

  // The recorders are members of the fixture, so they still exist while TearDown closes the form
  // and puts the previous ones back.
  PageControlsRecording filing;
  ServingWriter writer;
  bool served = false;
  int previousMode = -1;
  IHTML *previousFiling = nullptr;
  PageImageRecording images;
  IHTMLImages *previousImages = nullptr;
  CDefWind *form = nullptr;
  TempDir temp;
};

TEST_F(PageControlsTest, AListBoxTakesItsItemsFromAnArrayOrAFileMask) {
  ASSERT_EQ(Run("l = new ListBox(f); a = new Array(); a.add(\"Ann\"); a.add(12); a.add(\"Bob\")"), "");
  auto *list = ControlNamed<COrvikListBox>("listbox1");
  ASSERT_NE(list, nullptr);
  // The cases run in turn on the same list. The last one succeeds, which shows that the keyword's
  // case and extra blanks don't matter and that the refusals before it did no harm; the text then
  // reads back in its tidy form.
  RunCases({
      {"l.options = \"array\"", Error(67, CompilerMessage(29))},
      {"l.options = \"list a\"", Error(63)},
      {"l.options = \"filemask x\"", Error(63)},
      {"l.options = \"array 5\"", Error(163, CompilerMessage(134))},
      {"l.options = \"  ARRAY   a \"", ""},
  });
  EXPECT_EQ(Value("l.options"), "array a");
  // The number is right-aligned to a width of ten, so 12 has eight blanks before it, while strings
  // are shown as they are.
  EXPECT_EQ(list->ItemTexts(), (std::vector<std::string>{"Ann", "        12", "Bob"}));
  // A refused text leaves the source as it was.
  EXPECT_EQ(Run("l.options = \"nonsense\""), Error(63));
  EXPECT_EQ(list->SourceKind(), kListSourceArray);

  // The .txt file is there to be left out by the mask, and the mixed case shows that *.dbf matches
  // without regard to case.
  for (const char *name : {"beta.dbf", "Alpha.DBF", "notes.txt"}) temp.write(name, "");
  // Shortened and longer keywords in either case mean the same source and read back as filename,
  // with the path unchanged.
  for (const char *keyword : {"FILE", "FILENAME", "filen", "FILEM", "FILEMASK"}) {
    SCOPED_TRACE(keyword);
    EXPECT_EQ(Run("l.options = \"" + std::string(keyword) + " " + temp.path() + "/*.dbf\""), "");
    EXPECT_EQ(Value("l.options"), "filename " + temp.path() + "/*.dbf");
    std::vector<std::string> items = list->ItemTexts();
    // The items are sorted before comparing because the order in which a directory lists its files
    // is not fixed.
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"ALPHA.DBF", "BETA.DBF"}));
  }
  EXPECT_EQ(Run("l.options = \"\""), "");
  EXPECT_EQ(list->SourceKind(), kListSourceNone);
}

TEST_F(PageControlsTest, AListBoxShowsAtMostItsLimitOfAnArray) {
  // The array holds 900 elements more than the list takes. Assigning it raises no error; the
  // surplus just doesn't appear among the items.
  ASSERT_EQ(Run("l = new ListBox(f); a = new Array(9000); a.fill(\"x\"); l.options = \"array a\""), "");
  EXPECT_EQ(ControlNamed<COrvikListBox>("listbox1")->ItemTexts().size(), 8100u);
}

TEST_F(PageControlsTest, AListBoxValueAndSelectionsComeFromItsPostedItems) {
  // Two levels of escaping are at work. The C++ text c:\\\\dir reaches the script as c:\\dir, and
  // the script stores c:\dir; the quoted greeting loses its backslashes in the same two steps.
  ASSERT_EQ(Run("l = new ListBox(f, \"pick\"); a = new Array(); a.add(\"say \\\"hi\\\"\"); a.add(\"c:\\\\dir\"); "
                "a.add(\"plain\"); l.options = \"array a\""),
            "");
  auto *list = ControlNamed<COrvikListBox>("pick");
  ASSERT_NE(list, nullptr);
  // Before a post, selected already has one element, which is empty like the value. Code that
  // reads selected[0] therefore works without checking the length.
  ExpectValues({{"l.selected.length", "1"}, {"\"[\" + l.selected[0] + \"]\"", "[]"}, {"\"[\" + l.value + \"]\"", "[]"}});
  // Both properties can be read by a script but not set; error 282 names the one that was tried.
  EXPECT_EQ(Run("l.value = \"x\""), Error(282, "Value"));
  EXPECT_EQ(Run("l.selected = 1"), Error(282, "selected"));

  // Quotes and backslashes come back as they were; a text the page did
  // not offer is not taken.
  Post(*list, {"c:\\dir", "forged", "say \"hi\""});
  // The selections keep the order of the post, not of the list, and the value is the first of
  // them. Three texts were posted and one is dropped, so the length is 2.
  ExpectValues({{"l.value", "c:\\dir"},
                {"l.selected.length", "2"},
                {"l.selected[0]", "c:\\dir"},
                {"l.selected[1]", "say \"hi\""}});
  // When no posted text is on the list, the value stays as the earlier post left it, and selected
  // shrinks to a single element that repeats the value.
  Post(*list, {"forged"});
  ExpectValues({{"l.selected.length", "1"}, {"l.selected[0]", "c:\\dir"}});

  // Pending selections wait for the window; a negative one is refused.
  EXPECT_EQ(list->CurSel(3, 1), 3);
  // A data link change must not lose the pending selection. CurSel with 0 as its second argument
  // reads without setting, so it shows 3 here and again after the refused -1.
  list->OnDataLinkChanged();
  EXPECT_EQ(list->CurSel(0, 0), 3);
  EXPECT_EQ(RaisedError([&] { list->CurSel(-1, 1); }), 192);
  EXPECT_EQ(list->CurSel(0, 0), 3);
  EXPECT_EQ(RaisedError([&] { list->GetItemText(2, 1); }), 59);
  EXPECT_EQ(list->GetItemText(0, 0), "c:\\dir");
  // Switching to multiple changes what GetItemText(0, 0) gives: the chosen text while the list is
  // single, an empty one afterwards.
  list->Multiple(1, 1);
  EXPECT_EQ(list->GetItemText(0, 0), "");
}

TEST_F(PageControlsTest, AListBoxFilesItsItemsValueAndRows) {
  ASSERT_EQ(Run("l = new ListBox(f); a = new Array(); a.add(\"x\"); a.add(\"y\"); l.options = \"array a\""), "");
  auto *list = ControlNamed<COrvikListBox>("listbox1");
  ASSERT_NE(list, nullptr);
  OpenServed();
  // The choice is posted once, before the cases, so each rendering is expected to show y as the
  // value.
  Post(*list, {"y"});
  // The setups add up, since they run on the same list: the last line still has the height of 1
  // and the multiple flag from the cases before it. The height becomes a whole number of rows,
  // with the fraction cut off (4.9 gives 4) and at least 2 (a height of 1 gives 2).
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
  // These are the events of the last rendering alone, because Render clears the list. All three
  // were asked about, yet only 34 has a handler and shows up in the filed line.
  EXPECT_EQ(filing.asked, (std::vector<int32_t>{34, 84, 83}));
}

TEST_F(PageControlsTest, ANewListBoxIsTheRegisteredListBox) {
  ASSERT_EQ(Run("l = new ListBox(f)"), "");
  ExpectValues({{"l.className", "ListBox"}, {"l.name", "listbox1"}, {"l.width", "8.00"}, {"l.height", "5.00"},
                {"l.multiple", "false"}, {"l.options", ""}});
  EXPECT_EQ(Run("x = new ListBox()"), Error(58, "1"));
  // Starting from -1 means a lookup that leaves the number unset can't pass as a match.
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
  // Moving left to 2 leaves the right end at 8, so the rule is 8 - 2 = 6 units wide, and it starts
  // at the pixel of unit 2.
  EXPECT_EQ(Render(*line), std::vector<std::string>{"rule " + std::to_string(form->UnitsToPixelsX(2)) + "," +
                                                    std::to_string(placed.top) + " " +
                                                    std::to_string(form->UnitsToPixelsX(6)) + " size 3"});

  // A slanted end still renders as a rule at the top; the ends reversed
  // turn the direction.
  line->Bottom(5, 1);
  EXPECT_TRUE(line->Direction());
  // The right end now lies at 1, left of the left end at 2. The pixel rectangle is still ordered,
  // so the rule is filed from unit 1 with a positive width.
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

// Without a form window a rule's width and height place its second end
// that far from its first; the report designer's twips rectangle and the
// corner placing move the ends too.
TEST_F(PageControlsTest, WithoutAWindowARulesWidthAndHeightPlaceItsSecondEnd) {
  // Inches: 1440 twips a unit.
  ASSERT_EQ(Run("f.metric = 3; l = new Rule(f); l.left = 2; l.top = 3"), "");
  auto *line = ControlNamed<COrvikLine>("rule1");
  ASSERT_NE(line, nullptr);
  // Width and height are measured from the first end: left 2 plus 5 puts the right end at 7, and
  // top 3 plus 2 puts the bottom at 5.
  EXPECT_EQ(line->Width(5, 1), 5);
  EXPECT_EQ(line->Height(2, 1), 2);
  ExpectValues({{"l.left", "2.00"}, {"l.right", "7.00"}, {"l.top", "3.00"}});
  EXPECT_EQ(line->Bottom(0, 0), 5);

  // The rectangle is in twips, so dividing by 1440 gives the expected inches: left 1, top 4 and
  // right 10. Top and bottom are equal, which makes the line flat.
  RECT place{1 * 1440, 4 * 1440, 10 * 1440, 4 * 1440};
  line->Aggregate().RenderRect(place, 1);
  ExpectValues({{"l.left", "1.00"}, {"l.right", "10.00"}, {"l.top", "4.00"}});
  EXPECT_EQ(line->Bottom(0, 0), 4) << "a flat rectangle gives a flat line";

  auto *position = static_cast<IWndPosition *>(line->GetInterface(IID_IWndPosition));
  ASSERT_NE(position, nullptr);
  // The corners come as top, left, bottom, right: 1, 2, 6, 9 give left 2, right 9, top 1 and
  // bottom 6.
  position->SetPositionFromCorners(1, 2, 6, 9, 1);
  ExpectValues({{"l.left", "2.00"}, {"l.right", "9.00"}, {"l.top", "1.00"}});
  EXPECT_EQ(line->Bottom(0, 0), 6);
  // With 0 as the last argument the second corner is ignored. The right end stays at 9, and the
  // bottom follows the top to 5 instead of becoming 0.
  position->SetPositionFromCorners(5, 3, 0, 0, 0);
  ExpectValues({{"l.left", "3.00"}, {"l.right", "9.00"}, {"l.top", "5.00"}});
  EXPECT_EQ(line->Bottom(0, 0), 5) << "top sets both ends";
}

// Printed from a form that was never opened, a list paints the items of
// its last fill into the paint rectangle, a row each.
TEST_F(PageControlsTest, AListWithoutAWindowPaintsTheItemsOfItsLastFill) {
  ASSERT_EQ(Run("a = {\"Ann\", \"Bob\"}; l = new ListBox(f); l.options = \"array a\""), "");
  auto *list = ControlNamed<COrvikListBox>("listbox1");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Window(), nullptr);
  // The row height is asked of the list, so the pixel positions below hold whatever font is in
  // use.
  MEASUREITEMSTRUCT measure{};
  list->MeasureItem(measure);
  const int row = static_cast<int>(measure.itemHeight);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made from the screen's context because a new memory context holds a monochrome
  // bitmap and would yield another one. It is a row higher and 20 pixels wider than the paint
  // rectangle, which leaves room to see painting outside it.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 4 * row);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 100, 4 * row};
  // Grey marks what the list did not touch, since the rows themselves come out white.
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  FillRect(dc, &all, grey);
  DeleteObject(grey);
  RECT place{0, 0, 80, 3 * row};
  list->SetPaintInfo(&place, 1, 1);
  list->Paint(dc, 0);
  list->ClearPaintInfo();
  // The column at 75 lies near the right edge of the rectangle, beyond the short names, so the
  // pixel shows the row's background and not a letter.
  EXPECT_EQ(GetPixel(dc, 75, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 75, row + 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 75, 2 * row + 1), RGB(128, 128, 128)) << "two items, two rows";
  EXPECT_EQ(GetPixel(dc, 90, 1), RGB(128, 128, 128)) << "nothing beyond the rectangle";
  // A bitmap can't be deleted while it is selected into a context, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// A page in twips over a white bitmap, read back in pixels.
class TwipsPage {
 public:
  TwipsPage(int width, int height) : width_(width), height_(height) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    Clear();
  }
  ~TwipsPage() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // The page is filled in MM_TEXT, where width_ and height_ count pixels. The anisotropic mode has
  // to come before the two extents, which GDI ignores in MM_TEXT. At 96 dots an inch, 1440 units
  // then cover 96 pixels, or 15 twips a pixel.
  void Clear() {
    SetMapMode(dc_, MM_TEXT);
    RECT all{0, 0, width_, height_};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetMapMode(dc_, MM_ANISOTROPIC);
    SetWindowExtEx(dc_, 1440, 1440, nullptr);
    SetViewportExtEx(dc_, GetDeviceCaps(dc_, LOGPIXELSX), GetDeviceCaps(dc_, LOGPIXELSY), nullptr);
  }
  HDC dc() const { return dc_; }
  // The page size in twips, for use as a report area: at 96 dots an inch, 300 by 200 pixels are
  // 4500 by 3000 twips.
  RECT Area() const {
    return RECT{0, 0, width_ * 1440 / GetDeviceCaps(dc_, LOGPIXELSX), height_ * 1440 / GetDeviceCaps(dc_, LOGPIXELSY)};
  }
  // The pixel at device coordinates.
  COLORREF At(int x, int y) {
    // In MM_TEXT the coordinates are pixels, so x and y need no conversion. Call Clear before
    // drawing again after a read, as it sets the extents anew.
    SetMapMode(dc_, MM_TEXT);
    const COLORREF pixel = GetPixel(dc_, x, y);
    SetMapMode(dc_, MM_ANISOTROPIC);
    return pixel;
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

TEST_F(PageControlsTest, ARuleOnAReportPageIsDrawnOrFiledWhereItsUnitsPlaceIt) {
  TwipsPage page(300, 200);
  const int dpiX = GetDeviceCaps(page.dc(), LOGPIXELSX), dpiY = GetDeviceCaps(page.dc(), LOGPIXELSY);
  // Inches: a line an inch from the top, from one inch to two, 3 pixels wide.
  ASSERT_EQ(Run("f.metric = 3; l = new Rule(f); l.left = 1; l.top = 1; l.right = 2; l.size = 3"), "");
  auto *line = ControlNamed<COrvikLine>("rule1");
  ASSERT_NE(line, nullptr);
  RECT area = page.Area();
  EXPECT_EQ(line->Aggregate().Render(page.dc(), area, 0, 0), 1);
  // The middle of the line is one and a half inches across and an inch down, at 96 dots an inch
  // the pixel 144, 96. The probes are computed from the resolution, so they hold on other screens
  // too.
  EXPECT_EQ(page.At(dpiX * 3 / 2, dpiY), RGB(0, 0, 0));
  EXPECT_EQ(page.At(dpiX * 3 / 2, dpiY + 1), RGB(0, 0, 0)) << "as wide as its pixels";
  EXPECT_EQ(page.At(dpiX * 3 / 2, dpiY + 4), RGB(255, 255, 255));
  EXPECT_EQ(page.At(dpiX / 2, dpiY), RGB(255, 255, 255)) << "nothing left of its left end";
  EXPECT_EQ(page.At(dpiX * 5 / 2, dpiY), RGB(255, 255, 255)) << "nor right of its right end";
  EXPECT_EQ(page.At(2, 1), RGB(255, 255, 255)) << "its inches are not taken for twips";
  // An area above the line leaves it to the next one; an area lower on the
  // page carries it down with its origin.
  page.Clear();
  // This area ends at 1000 twips, above the line at 1440, so Render returns 0 and the line is left
  // for another area.
  RECT above{0, 0, area.right, 1000};
  EXPECT_EQ(line->Aggregate().Render(page.dc(), above, 0, 0), 0);
  // The area starts 720 twips, half an inch, down the page. The line's own inch is added to that,
  // which puts it at one and a half inches.
  RECT lower{0, 720, area.right, area.bottom};
  EXPECT_EQ(line->Aggregate().Render(page.dc(), lower, 0, 0), 1);
  EXPECT_EQ(page.At(dpiX * 3 / 2, dpiY * 3 / 2), RGB(0, 0, 0));
  // A page served to a browser files the rule at its place in pixels.
  filing.items.clear();
  // No device context is passed, so the output goes to the filing recorder. One inch becomes one
  // dpi's worth of pixels: at 96 the item reads "rule 96,96 96 size 3".
  EXPECT_EQ(line->Aggregate().Render(nullptr, area, 2, 0), 1);
  EXPECT_EQ(filing.items, std::vector<std::string>{"rule " + std::to_string(dpiX) + "," + std::to_string(dpiY) +
                                                   " " + std::to_string(dpiX) + " size 3"});
}

TEST_F(PageControlsTest, AnImageTakesItsPictureFromAFileOrItsOwnResources) {
  temp.write("one.gif", TinyGif(false));
  ASSERT_EQ(Run("i = new Image(f)"), "");
  auto *image = ControlNamed<COrvikImage>("image1");
  ASSERT_NE(image, nullptr);
  // Names are kept in the program's stored form, on its drive.
  const std::string gif = "C:" + (temp / "one.gif");
  // FILE is long enough to stand for filename, FI is not, and error 97 names the keyword that was
  // refused. A missing file gives error 2 with its full stored name.
  RunCases({
      {"i.dataSource = \"FILE " + gif + "\"", ""},
      {"i.dataSource = \"FI " + gif + "\"", Error(97, "FI")},
      {"i.dataSource = \"picture x\"", Error(97, "picture")},
      {"i.dataSource = \"filename " + temp.path() + "/missing.gif\"", Error(2, ("C:" + (temp / "missing.gif")).c_str())},
  });
  // The refusals left the picture and its text as they were.
  EXPECT_EQ(Value("i.dataSource"), "filename " + gif);
  int32_t width = 0, height = 0;
  EXPECT_TRUE(image->GetImageSize(width, height));
  EXPECT_EQ(width, 1);
  // This file exists but holds no picture, which gives error 188 instead of the 2 of a missing
  // file.
  temp.write("text.gif", "not a picture");
  EXPECT_EQ(Run("i.dataSource = \"filename " + temp.path() + "/text.gif\""),
            Error(188, ("C:" + (temp / "text.gif")).c_str()));
  EXPECT_EQ(Run("i.dataSource = \"RESO 1075 other.dll\""), Error(304, "other.dll"));
  EXPECT_EQ(Value("i.dataSource"), "filename " + gif);
  EXPECT_EQ(Run("i.dataSource = \"RESO   1076\""), "");
  EXPECT_EQ(Value("i.dataSource"), "RESO 1076");
  EXPECT_TRUE(image->GetImageSize(width, height));
  EXPECT_EQ(width, 32) << "the placeholder bitmap of the program's own library";
  // An empty text is not an error: it drops the picture, and GetImageSize then returns false.
  EXPECT_EQ(Run("i.dataSource = \"\""), "");
  EXPECT_EQ(Value("i.dataSource"), "");
  EXPECT_FALSE(image->GetImageSize(width, height));
}

TEST_F(PageControlsTest, AnImageRequestGetsTheFileItselfOrAConvertedCopyThatIsThenGone) {
  temp.write("one.gif", TinyGif(false));
  temp.write("moving.gif", TinyGif(true));
  temp.write("square.bmp", GreyBitmapFile(50, 50));
  ASSERT_EQ(Run("i = new Image(f)"), "");
  auto *image = ControlNamed<COrvikImage>("image1");
  ASSERT_NE(image, nullptr);
  // Here unchanged means that the path streamed is the source file itself. The still GIF goes out
  // as it is at alignment 4 but is converted at 0, the moving one is sent as it is at both
  // alignments tried, and the bitmap is converted at both of its own.
  struct Case {
    const char *file;
    int alignment;
    bool unchanged;
  } cases[] = {
      {"one.gif", 4, true}, {"one.gif", 0, false}, {"moving.gif", 0, true}, {"moving.gif", 3, true},
      {"square.bmp", 1, false}, {"square.bmp", 4, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.alignment));
    ASSERT_EQ(Run("i.dataSource = \"filename " + (temp / c.file) + "\"; i.alignment = " +
                  std::to_string(c.alignment)),
              "");
    images.files.clear();
    image->RenderHtmlImage(0);
    ASSERT_EQ(images.files.size(), 1u);
    EXPECT_EQ(images.files[0] == "C:" + (temp / c.file), c.unchanged) << images.files[0];
    if (!c.unchanged) EXPECT_FALSE(FileExists(images.files[0].c_str())) << "the converted copy is deleted";
    EXPECT_EQ(images.failures, 0);
  }

  // Fitted keeping its aspect: a 50 by 50 picture in 200 by 100 pixels.
  image->SetRect(0, 0, 200, 100);
  // The smaller of the two scales decides: 200 / 50 is 4 and 100 / 50 is 2, so the picture becomes
  // 100 by 100. The size is read from the recorded bytes because the copy is deleted by then.
  ASSERT_EQ(Run("i.dataSource = \"filename " + (temp / "square.bmp") + "\"; i.alignment = 3"), "");
  image->RenderHtmlImage(0);
  EXPECT_EQ(PictureSize(images.bytes), std::make_pair(100, 100));

  // Nothing to serve: the placeholder picture goes out instead.
  ASSERT_EQ(Run("i.dataSource = \"\""), "");
  images.files.clear();
  image->RenderHtmlImage(0);
  ASSERT_EQ(images.files.size(), 1u);
  EXPECT_FALSE(images.bytes.empty());
  EXPECT_FALSE(FileExists(images.files[0].c_str()));
}

TEST_F(PageControlsTest, AnImageIsASubmitButtonOnlyWhenTheServerTakesItsClicks) {
  ASSERT_EQ(Run("i = new Image(f); clicked = \"\""), "");
  auto *image = ControlNamed<COrvikImage>("image1");
  ASSERT_NE(image, nullptr);
  OpenServed();
  EXPECT_EQ(Render(*image), std::vector<std::string>{"image \"image1\" click \"\" extra \"\" parameter 0"});
  // The handler's text goes to the browser without its braces and leading semicolon, and the blank
  // that followed the semicolon stays in the expected script.
  ASSERT_EQ(Run("i.onImageClick = {; zoom()}"), "");
  EXPECT_EQ(Render(*image), std::vector<std::string>{"image \"image1\" click \" zoom()\" extra \"\" parameter 0"});
  // A server handler turns the picture into a submit button and leaves the browser script out,
  // although onImageClick is still set.
  ASSERT_EQ(Run("i.onImageServerClick = {|x, y| clicked = \"\" + x + \",\" + y}"), "");
  EXPECT_EQ(Render(*image),
            std::vector<std::string>{"imagebutton \"image1\" click \"\" extra \"\" parameter 0"});

  // One coordinate alone is no click; both are, and stand for the submit.
  image->ResetForPostedData();
  image->ApplyPostedValue("12.x");
  EXPECT_FALSE(image->FinishPostedData());
  EXPECT_EQ(Value("clicked"), "");
  // The second reset discards the lone x of the first try, so the click is built from this post's
  // own pair.
  image->ResetForPostedData();
  image->ApplyPostedValue("12.x");
  image->ApplyPostedValue("7.y");
  EXPECT_TRUE(image->FinishPostedData());
  EXPECT_EQ(Value("clicked"), "12,7");
}

TEST_F(PageControlsTest, ASubmitTakesTheListsChoicesAndTheImageClickInsteadOfTheButton) {
  ASSERT_EQ(Run("i = new Image(f, \"map\"); l = new ListBox(f, \"pick\"); a = new Array(); a.add(\"x\"); "
                "a.add(\"y\"); l.options = \"array a\"; l.multiple = true; b = new Button(f, \"ok\"); "
                "b.text = \"OK\"; clicked = \"\"; said = \"\""),
            "");
  OpenServed();
  ASSERT_EQ(Run("i.onImageServerClick = {|x, y| clicked = \"\" + x + \",\" + y}; "
                "b.onServerClick = {; said = said + \"click \"}; f.onServerSubmit = {; said = said + \"submit \"}"),
            "");
  // The text z is not on the list and is skipped, so y and x remain and y is the value. The
  // image's two coordinates count as the click that submitted the form, so neither the button's
  // handler nor the form's adds to said.
  SubmitPostedData(*form, {"session.FormHandle=1", "pick=y", "pick=z", "pick=x", "map.x=3", "map.y=4"}, "OK");
  ExpectValues({{"clicked", "3,4"}, {"\"[\" + said + \"]\"", "[]"}, {"l.value", "y"}, {"l.selected.length", "2"},
                {"l.selected[1]", "x"}});
  // With x alone there is no image click, and clicked keeps its old text. The submit now falls to
  // the button whose text is OK, and its handler runs without the form's onServerSubmit after it.
  SubmitPostedData(*form, {"session.FormHandle=1", "map.x=5"}, "OK");
  ExpectValues({{"clicked", "3,4"}, {"said", "click "}});
  // TearDown does not clear b, so this test lets go of its button itself before the form is
  // released.
  Run("b = null");
}

TEST_F(PageControlsTest, AppletsAndObjectsFileTheirTextsAndParametersEscaped) {
  ASSERT_EQ(Run("j = new JavaApplet(f); x = new ActiveX(f, \"obj\")"), "");
  auto *applet = ControlNamed<COrvikJavaApplet>("javaapplet1");
  auto *object = ControlNamed<COrvikActiveX>("obj");
  ASSERT_NE(applet, nullptr);
  ASSERT_NE(object, nullptr);
  ExpectValues({{"j.className + \"|\" + x.className", "JavaApplet|ActiveX"},
                {"\"[\" + j.code + j.codeBase + j.alt + x.classId + \"]\"", "[]"}});
  // The placeholder pictures of the program's resource library.
  int32_t width = 0, height = 0;
  EXPECT_TRUE(applet->GetImageSize(width, height));
  EXPECT_TRUE(object->GetImageSize(width, height));
  EXPECT_EQ(applet->Align(nullptr, 0), std::string("top"));

  // Both controls start out 8 units wide and 5 high, so one size text serves for the applet and
  // the object.
  const std::string size = std::to_string(form->UnitsToPixelsX(8)) + "x" + std::to_string(form->UnitsToPixelsY(5));
  EXPECT_EQ(Render(*applet),
            std::vector<std::string>{"applet \"\" \"\" " + size + " \"\" \"javaapplet1\" \"top\" [=]"});
  EXPECT_EQ(Render(*object), std::vector<std::string>{"activex \"\" \"\" " + size + " \"\" \"obj\" [=]"});

  ASSERT_EQ(Run("j.code = \"A.class\"; j.params[\"mode\"] = \"say \\\"hi\\\"\"; j.params[\"n\"] = 5; "
                "x.classId = \"clsid:1\"; x.alt = \"no\""),
            "");
  const std::vector<std::string> filed = Render(*applet);
  ASSERT_EQ(filed.size(), 1u);
  std::vector<std::string> names, values;
  applet->CollectParameters(names, values);
  ASSERT_EQ(names.size(), 2u);
  // The order in which parameters are collected is not relied on: the position of mode is looked
  // up, and the value is read at the same position.
  const size_t mode = names[0] == "mode" ? 0 : 1;
  EXPECT_EQ(values[mode], "say \"hi\"");
  EXPECT_EQ(Render(*object),
            std::vector<std::string>{"activex \"clsid:1\" \"\" " + size + " \"no\" \"obj\" [=]"});
  // Single entries of params can be set, as above, but the property itself can't be replaced.
  EXPECT_EQ(Run("j.params = 1"), Error(282, "params"));
  int32_t kind = -1;
  EXPECT_TRUE(ControlKindOfClass("JavaApplet", kind));
  EXPECT_EQ(kind, 30);
  EXPECT_TRUE(ControlKindOfClass("ActiveX", kind));
  EXPECT_EQ(kind, 35);
}

}  // namespace
