// CMetaFileDC as the structure printer uses it: draw through the CDC calls,
// close, and play the metafile elsewhere.
#include <gtest/gtest.h>

#include "platform/mfc/metafile_dc.h"

namespace {

// Both kinds of recording get the same drawing and are played onto a white bitmap whose pixels are
// then checked. A second test drops open recordings and counts the GDI objects left.
TEST(MetaFileDC, RecordsThroughTheClassLibraryAndPlaysBack) {
  for (bool enhanced : {false, true}) {
    CMetaFileDC recording;
    ASSERT_TRUE(enhanced ? recording.CreateEnhanced(nullptr, nullptr, nullptr, "page\0\0") : recording.Create());
    // In the enhanced pass this also shows that the refused call leaves the kind alone, since
    // CloseEnhanced must still work below.
    EXPECT_FALSE(recording.Create());  // one recording at a time
    CRect box(2, 2, 12, 8);
    recording.Rectangle(&box);
    recording.MoveTo(0, 15);
    recording.LineTo(20, 15);

    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC page = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 24, 20);
    HGDIOBJ old = SelectObject(page, bitmap);
    PatBlt(page, 0, 0, 24, 20, WHITENESS);
    if (enhanced) {
      // The refusal must not detach the DC, or the next line would have nothing to close.
      EXPECT_EQ(recording.Close(), nullptr);  // the other kind's close refuses
      HENHMETAFILE emf = recording.CloseEnhanced();
      ASSERT_NE(emf, nullptr);
      ENHMETAHEADER h;
      GetEnhMetaFileHeader(emf, sizeof h, &h);
      // The header's bounds include their last row and column while a RECT leaves them out, so a
      // right edge of 19 becomes 20 and the picture plays unscaled.
      RECT bounds{h.rclBounds.left, h.rclBounds.top, h.rclBounds.right + 1, h.rclBounds.bottom + 1};
      EXPECT_TRUE(PlayEnhMetaFile(page, emf, &bounds));
      DeleteEnhMetaFile(emf);
    } else {
      HMETAFILE wmf = recording.Close();
      ASSERT_NE(wmf, nullptr);
      EXPECT_TRUE(PlayMetaFile(page, wmf));
      DeleteMetaFile(wmf);
    }
    EXPECT_EQ(recording.GetSafeHdc(), nullptr);
    EXPECT_EQ(GetPixel(page, 2, 5), RGB(0, 0, 0)) << enhanced;
    EXPECT_EQ(GetPixel(page, 5, 5), RGB(255, 255, 255)) << enhanced;
    // LineTo leaves out its end point, so x = 19 is the last pixel of the line to 20.
    EXPECT_EQ(GetPixel(page, 19, 15), RGB(0, 0, 0)) << enhanced;
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(page, old);
    DeleteObject(bitmap);
    DeleteDC(page);
    DeleteDC(screen);
  }
}

TEST(MetaFileDC, ARecordingNeverClosedLeavesNothingBehind) {
  {
    CMetaFileDC recording;
    ASSERT_TRUE(recording.Create());
    recording.LineTo(5, 5);
  }
  {
    CMetaFileDC recording;
    ASSERT_TRUE(recording.CreateEnhanced(nullptr, nullptr, nullptr, nullptr));
  }
  EXPECT_EQ(GdiLiveObjectCount(OBJ_METAFILE), 0);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_ENHMETAFILE), 0);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_METADC), 0);
}

}  // namespace
