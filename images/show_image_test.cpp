// The image display window as its owners use it: the layout by alignment,
// a change of image that fails keeping the previous one, paste preferring
// the DIB, messages only for readers that are not quiet, and a field that
// is released once however the image changed.
#include "images/show_image.h"

#include <gtest/gtest.h>

#include "foundation/file_name_manager.h"
#include "foundation/interface_ids.h"
#include "images/dib_under_test.h"
#include "images/image_oracle.h"
#include "platform/win32/user/clipboard.h"
#include "tests/support/foundation/fake_field_services.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {
using namespace image_oracle;

// A window whose owner answers the alignment.
class AlignedShowImage : public CShowImage, public IImageProps {
 public:
  int alignment = -1;
  // When false, the query goes to the base class, which lets a test stand for an owner without the
  // interface.
  bool answers = true;
  int GetImageAlignment() override { return alignment; }
  void *GetInterface(int id) override {
    if (id == IID_IImageProps && answers) return static_cast<IImageProps *>(this);
    return CShowImage::GetInterface(id);
  }
};

// The picture comes from the external convert tool, so each test that calls this first requires
// that tool. `size` is written as "200x100" and `colour` is a name the tool knows.
std::string MakeBmp(Scratch &scratch, const char *name, const char *size, const char *colour) {
  const std::string path = scratch.Path(name);
  RunTool(std::string("convert -size ") + size + " xc:" + colour + " -type truecolor BMP3:'" + path + "'");
  return path;
}

// Checks two results of one call: the destination handed to the viewer and the clip returned. They
// differ only where the picture is larger than the rectangle, as with 200 x 100 centred in 100 x
// 50, where the destination stays 200 x 100 and the clip is cut to 100 x 50.
TEST(ShowImage, LayoutFollowsTheOwnersAlignment) {
  REQUIRE_ORACLE("convert");
  Scratch scratch;
  const std::string wide = MakeBmp(scratch, "wide.bmp", "200x100", "red");
  const std::string small = MakeBmp(scratch, "small.bmp", "50x30", "red");
  const std::string tall = MakeBmp(scratch, "tall.bmp", "40x200", "red");
  struct Case {
    const char *name;
    const std::string *file;
    int alignment;
    RECT rect, dest, clip;
  } cases[] = {
      {"fitted: 200 x 100 in 100 x 100", &wide, 3, {0, 0, 100, 100}, {0, 25, 100, 75}, {0, 25, 100, 75}},
      {"fitted: 40 x 200 in 100 x 100", &tall, 3, {0, 0, 100, 100}, {40, 0, 60, 100}, {40, 0, 60, 100}},
      {"centred when smaller", &small, 2, {0, 0, 100, 100}, {25, 35, 75, 65}, {25, 35, 75, 65}},
      {"a larger one from the top left, cut", &wide, 2, {0, 0, 100, 50}, {0, 0, 200, 100}, {0, 0, 100, 50}},
      {"stretched", &small, 0, {0, 0, 100, 80}, {0, 0, 100, 80}, {0, 0, 100, 80}},
      {"top left", &small, 1, {0, 0, 100, 80}, {0, 0, 50, 30}, {0, 0, 50, 30}},
      {"no owner answer", &wide, -1, {0, 0, 100, 80}, {0, 0, 200, 100}, {0, 0, 100, 80}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AlignedShowImage window;
    window.alignment = c.alignment;
    // An alignment of -1 in the table means that the owner gives no answer; LayoutImage then
    // arrives at -1 by itself.
    window.answers = c.alignment != -1;
    ASSERT_EQ(window.LoadImageFile(c.file->c_str()), 1);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    const RECT clip = window.LayoutImage(screen, c.rect);
    DeleteDC(screen);
    const RECT dest = window.Viewer()->DestRect();
    EXPECT_EQ(std::vector<LONG>({dest.left, dest.top, dest.right, dest.bottom}),
              std::vector<LONG>({c.dest.left, c.dest.top, c.dest.right, c.dest.bottom}));
    EXPECT_EQ(std::vector<LONG>({clip.left, clip.top, clip.right, clip.bottom}),
              std::vector<LONG>({c.clip.left, c.clip.top, c.clip.right, c.clip.bottom}));
  }
}

// Covers both ways a load can fail: the text file opens but no decoder takes it, so Redetect
// fails, while the missing file already fails in ReopenSource. Both must end in the same restored
// state.
TEST(ShowImage, AFileNoDecoderAcceptsKeepsThePreviousImage) {
  REQUIRE_ORACLE("convert");
  Scratch scratch;
  const std::string good = MakeBmp(scratch, "good.bmp", "20x10", "blue");
  const std::string text = scratch.Path("notes.bmp");
  WriteText(text, "not a picture at all");
  ErrorHostScope<> hosts;
  const ImageSourceDescriptor source{kImageBmp, good.c_str()};
  CShowImage window(false, &source, nullptr);
  ASSERT_EQ(window.ReopenSource(), 1);
  ASSERT_EQ(window.Redetect(), 1);
  // The address is compared, not just the picture, because PopImage moves the same viewer object
  // back and does not decode the file again.
  CImageViewer *shown = window.Viewer();
  const uint32_t format = window.FormatCode();
  for (const std::string &bad : {text, scratch.Path("missing.bmp")}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(window.LoadImageFile(bad.c_str()), 0);
    EXPECT_EQ(window.Viewer(), shown);
    EXPECT_EQ(window.FormatCode(), format);
    EXPECT_STREQ(window.Reader().Name(), good.c_str());
    // The message has to name the rejected file, although by now the reader holds the good name
    // again.
    EXPECT_NE(hosts.presenter.boxText.find(bad), std::string::npos) << hosts.presenter.boxText;
  }
  EXPECT_EQ(hosts.presenter.boxes, 2);
  // PushImage released the good file's name, so finding it registered shows that PopImage
  // registered it again. The text file was registered once it opened, and that must have been
  // undone.
  EXPECT_TRUE(GetFileNameManager()->IsRegistered(good.c_str()));
  EXPECT_FALSE(GetFileNameManager()->IsRegistered(text.c_str()));
}

// The pass with quiet off shows that a missing file does produce a message, so the zero of the
// quiet pass means something.
TEST(ShowImage, AQuietReaderShowsNoMessage) {
  Scratch scratch;
  const std::string missing = scratch.Path("missing.gif");
  for (bool quiet : {true, false}) {
    ErrorHostScope<> hosts;
    const ImageSourceDescriptor source{0, missing.c_str()};
    CShowImage window(false, &source, nullptr);
    window.Reader().SetQuiet(quiet);
    EXPECT_EQ(window.ReopenSource(), 0);
    EXPECT_EQ(hosts.presenter.boxes, quiet ? 0 : 1) << "quiet " << quiet;
  }
}

// A DIB block of a 4 x 2 24-bit image of one colour.
HGLOBAL ClipboardDib(uint8_t red, uint8_t green, uint8_t blue) {
  // Four pixels of three bytes make a row of 12 bytes, already a multiple of four, so two rows add
  // 24 bytes after the header.
  const size_t rows = DibRowBytes(24, 4) * 2;
  HGLOBAL block = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + rows);
  auto *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(block));
  *header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  auto *bits = reinterpret_cast<uint8_t *>(header + 1);
  // i / 4 is the row and i % 4 the column: i = 5 is row 1, column 1, at offset 12 + 3 = 15. A DIB
  // stores each pixel as blue, green, red.
  for (int i = 0; i < 8; ++i) {
    bits[(i / 4) * DibRowBytes(24, 4) + 3 * (i % 4)] = blue;
    bits[(i / 4) * DibRowBytes(24, 4) + 3 * (i % 4) + 1] = green;
    bits[(i / 4) * DibRowBytes(24, 4) + 3 * (i % 4) + 2] = red;
  }
  GlobalUnlock(block);
  return block;
}

// A clipboard metafile picture block of a recorded rectangle, 2 x 1 inches.
HGLOBAL ClipboardMetafilePicture() {
  HDC record = CreateMetaFile(nullptr);
  Rectangle(record, 0, 0, 50, 50);
  // With MM_ANISOTROPIC the extents are in hundredths of a millimetre. An inch is 2540 of them, so
  // 5080 x 2540 is 2 x 1 inches.
  HGLOBAL block = GlobalAlloc(GHND, sizeof(METAFILEPICT));
  *static_cast<METAFILEPICT *>(GlobalLock(block)) = METAFILEPICT{MM_ANISOTROPIC, 5080, 2540, CloseMetaFile(record)};
  GlobalUnlock(block);
  return block;
}

// Replaces the whole clipboard; an empty list just clears it. A block that SetClipboardData
// accepts belongs to the system, so the tests do not free it. The function returns void because
// ASSERT_TRUE needs that, and it closes the clipboard so that PasteImage can open it.
void SetClipboard(std::initializer_list<std::pair<UINT, HANDLE>> blocks) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  for (auto [format, block] : blocks) ASSERT_TRUE(SetClipboardData(format, block));
  CloseClipboard();
}

TEST(ShowImage, PasteTakesTheDibBeforeOtherFormats) {
  ErrorHostScope<> hosts;
  CShowImage window;
  // The picture is offered first, yet the DIB wins.
  SetClipboard({{CF_METAFILEPICT, ClipboardMetafilePicture()}, {CF_DIB, ClipboardDib(10, 200, 30)}});
  ASSERT_EQ(window.PasteImage(), 1);
  ASSERT_TRUE(window.Viewer() && window.Viewer()->HasImage());
  EXPECT_EQ(window.GetImageSize().cx, 4);
  const std::vector<uint8_t> rgb = DibRgb(*window.Viewer());
  // 4 x 2 pixels of three bytes. All pixels have one colour, so checking the first, with red in
  // front, is enough.
  ASSERT_EQ(rgb.size(), 24u);
  EXPECT_EQ(rgb[0], 10);
  EXPECT_EQ(rgb[1], 200);
  EXPECT_EQ(rgb[2], 30);
  EXPECT_FALSE(window.IsEmpty());

  // The picture alone comes in as a metafile of its size (96 pixels an inch).
  SetClipboard({{CF_METAFILEPICT, ClipboardMetafilePicture()}});
  ASSERT_EQ(window.PasteImage(), 1);
  EXPECT_EQ(window.Viewer()->IsVector(), 1);
  // 2 inches at 96 pixels are 192, and 1 inch is 96. The width also differs from the 4 of the DIB
  // pasted before, so a stale picture would be noticed.
  EXPECT_EQ(window.GetImageSize().cx, 192);
  EXPECT_EQ(window.GetImageSize().cy, 96);

  // With no format available PasteImage returns 0 before any load starts, so the metafile from the
  // previous paste must still be shown.
  SetClipboard({});
  EXPECT_EQ(window.PasteImage(), 0);
  EXPECT_EQ(window.GetImageSize().cx, 192) << "an empty clipboard changes nothing";
}

// Follows the ownership flag through the three ends a change can have: kept, undone by a failed
// load, and cut short by the window's destruction.
TEST(ShowImage, AFieldIsReleasedOnceWhateverTheChange) {
  REQUIRE_ORACLE("convert");
  Scratch scratch;
  const std::string text = scratch.Path("notes.bmp");
  WriteText(text, "not a picture");
  FakeFieldServices table;
  CVar field;
  CVar::SetFieldRef(field, TAG_FIELD_MEMO, 3, 10, 0);
  table.Field(field) = "also not a picture";
  enum class Change { kKept, kUndone, kClosedMidway };
  for (Change change : {Change::kKept, Change::kUndone, Change::kClosedMidway}) {
    SCOPED_TRACE(static_cast<int>(change));
    // The services are shared by the passes, so the log is emptied to count only this pass's
    // release.
    table.log.clear();
    {
      ErrorHostScope<> hosts;
      CShowImage window(true, nullptr, &field);
      window.Reader().SetOwnsField(true);
      switch (change) {
        case Change::kKept:
          window.PushImage();
          window.PopImage(false);
          EXPECT_TRUE(window.Reader().OwnsField());
          break;
        case Change::kUndone:
          EXPECT_EQ(window.LoadImageFile(text.c_str()), 0);
          EXPECT_TRUE(window.Reader().IsFieldSource());
          EXPECT_TRUE(window.Reader().OwnsField());
          break;
        case Change::kClosedMidway:
          // At this point the saved reader owns the field and the current one does not, so the
          // release has to come from the saved reader's destruction.
          window.PushImage();  // the window goes before the change ends
          break;
      }
    }
    // Counted after the inner block, once the window and both its readers are gone. A count of 0
    // would mean that ownership was lost on the way, and 2 that both readers held it.
    EXPECT_EQ(std::count(table.log.begin(), table.log.end(), "free"), 1);
  }
}

}  // namespace
