// Font objects as controls and forms use them: the shared default font
// until a property changes, descriptions written and read back, sizes
// checked, fonts made for the screen and for devices.
#include "forms/control_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/default_fonts.h"
#include "foundation/foundation_test_support.h"
#include "foundation/interface_ids.h"
#include "foundation/notify.h"
#include "platform/win32/gdi/gdi.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// Exercises a font object through its public calls, comparing descriptions, handles and the
// records GDI returns for them. Each test gets a fresh font in its initial shared state; the
// resource library is declared before the font, so it is there when the font is constructed and
// still there when TearDown releases it. Setters and getters are the same calls: a second argument
// of 1 sets, 0 only reads.
class ControlFontTest : public ::testing::Test {
 protected:
  void TearDown() override { font_->Release(); }

  std::string Text(bool withSize = true) {
    std::string text;
    withSize ? font_->GetFontText(text) : font_->GetFontTextNoSize(text);
    return text;
  }

  ScopedResourceLibrary library_;
  COrvikFont *font_ = new COrvikFont;
};

TEST_F(ControlFontTest, ANewFontIsTheSharedDefault) {
  EXPECT_EQ(std::string(font_->FontName(nullptr, 0)), DefaultFontFace());
  EXPECT_EQ(font_->FontPointSize(0, 0), 10);
  EXPECT_FALSE(font_->FontBold(0, 0) || font_->FontItalic(0, 0) || font_->FontUnderline(0, 0) ||
               font_->FontStrikeout(0, 0));
  EXPECT_TRUE(font_->IsDefaultKind());
  // The same handle, not merely an equal font: no font has been created for the object yet.
  EXPECT_EQ(font_->GetFont(), GetDefaultFont(kDefaultFontPlain));
  EXPECT_EQ(Text(), DefaultFontFace() + ", 10");
  EXPECT_EQ(Text(false), DefaultFontFace());
}

TEST_F(ControlFontTest, AChangedPropertyGivesAFontOfItsOwn) {
  int heard = 0;
  auto *notifier = static_cast<INotify *>(font_->GetInterface(IID_INotify));
  // The lambda captures nothing, so it can be passed as a plain function pointer; the counter
  // reaches it through the pointer given to Advise.
  notifier->Advise(kNotifyChanges, [](void *count, ISupports *, int) { ++*static_cast<int *>(count); }, &heard);
  font_->FontBold(1, 1);
  EXPECT_EQ(heard, 1);
  EXPECT_FALSE(font_->IsDefaultKind());
  // The change itself created no font; this call does, from the changed description.
  HFONT own = font_->GetFont();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, GetDefaultFont(kDefaultFontPlain));
  LOGFONTA record{};
  GetObject(own, sizeof record, &record);
  EXPECT_EQ(record.lfWeight, FW_BOLD);
  EXPECT_EQ(record.lfHeight, -13);  // 10 points at 96 dots per inch
  font_->FontUnderline(1, 1);
  EXPECT_EQ(Text(), DefaultFontFace() + ", 10 bold underline");
  // The size is left out, but the comma stays because style words follow it.
  EXPECT_EQ(Text(false), DefaultFontFace() + ", bold underline");
}

// A window told of a change takes the font it asks for then: that must be
// the new font, and it must outlive the notice.
TEST_F(ControlFontTest, ListenersAreGivenTheNewFontWhichOutlivesTheNotice) {
  struct Heard {
    COrvikFont *font;
    HFONT taken = nullptr;
  } heard{font_};
  auto *notifier = static_cast<INotify *>(font_->GetInterface(IID_INotify));
  notifier->Advise(
      kNotifyChanges,
      [](void *target, ISupports *, int) {
        auto *h = static_cast<Heard *>(target);
        h->taken = h->font->GetFont();
      },
      &heard);
  font_->FontBold(1, 1);
  const HFONT bold = heard.taken;
  LOGFONTA record{};
  // GetObject returns 0 for a deleted handle, which is how this test tells living fonts from
  // deleted ones.
  ASSERT_NE(GetObject(bold, sizeof record, &record), 0) << "the font taken in the notice still exists";
  EXPECT_EQ(record.lfWeight, FW_BOLD);
  EXPECT_EQ(font_->GetFont(), bold) << "and it is the font the object goes on giving";
  font_->FontItalic(1, 1);
  // By now the listener has replaced its handle during the second notice, so this looks at the
  // italic font, while the saved bold handle is the one that must be gone.
  ASSERT_NE(GetObject(heard.taken, sizeof record, &record), 0);
  EXPECT_NE(record.lfItalic, 0);
  EXPECT_EQ(GetObject(bold, sizeof record, &record), 0) << "the bold font went once the listener had the next";
}

// Style words come back in the fixed order of the description, whatever order they were given in.
// Text always shows the size, so the case read without one shows 10 in place of its 12. The last
// two cases have nothing after the face and fall back to the default face.
TEST_F(ControlFontTest, DescriptionsAreReadBack) {
  struct Case {
    const char *text;
    bool withSize;
    std::string shown;
  } const cases[] = {
      {"Courier New, 12 italic", true, "Courier New, 12 italic"},
      {"Courier New, 12 strikeout bold", true, "Courier New, 12 bold strikeout"},
      {"Courier New, 12 italic", false, "Courier New, 10 italic"},
      {"Courier New", true, DefaultFontFace() + ", 10"},
      {"Courier New,   ", true, DefaultFontFace() + ", 10"},
  };
  for (const Case &c : cases) {
    c.withSize ? font_->SetFontText(c.text) : font_->SetFontTextNoSize(c.text);
    EXPECT_EQ(Text(), c.shown) << c.text;
  }
}

TEST_F(ControlFontTest, ASizeMustBeAboveZero) {
  EXPECT_EQ(RaisedError([&] { font_->FontPointSize(0, 1); }), 192);
  EXPECT_EQ(RaisedError([&] { font_->FontPointSize(-3, 1); }), 192);
  // The refused values must not have reached the description.
  EXPECT_EQ(font_->FontPointSize(0, 0), 10);
  font_->FontPointSize(7.5L, 1);
  // The width is cut to a whole number, so 6.9 reads back as 6, while the size keeps its fraction.
  font_->FontWidth(6.9L, 1);
  EXPECT_EQ(font_->FontWidth(0, 0), 6);
}

TEST_F(ControlFontTest, KindsAndDeviceFonts) {
  font_->SelectFontKind(4);
  // Kind 4 has no font handle here; selecting another kind afterwards must work from that empty
  // state.
  EXPECT_EQ(font_->GetFontHandle(), nullptr);
  font_->SelectFontKind(kDefaultFontItalic);
  // The style was never set by a call; it was read back from the attached font.
  EXPECT_TRUE(font_->FontItalic(0, 0));
  EXPECT_TRUE(font_->IsDefaultFace());
  // A device takes the printers' face in place of the default face.
  const LOGFONTA record = font_->BuildLogFont(nullptr);
  EXPECT_EQ(std::string(record.lfFaceName), PrinterFontFace());
  // The family comes from the device's enumeration of that face.
  EXPECT_EQ(record.lfPitchAndFamily & 0xF0, FF_SWISS);
  // A null DC stands for the screen, so the device path runs without a printer.
  HFONT device = font_->GetDeviceFont(nullptr, 1);
  EXPECT_NE(device, nullptr);
  font_->ReleaseDeviceFont(nullptr, 1);
  LOGFONTA bold{};
  // 26 pixels at 96 dots per inch are 26 * 72 / 96 = 19.5 points, the size expected below.
  bold.lfHeight = -26;
  bold.lfWeight = FW_BOLD;
  std::strcpy(bold.lfFaceName, "Courier New");
  font_->SetLogFont(bold);
  EXPECT_EQ(font_->FontPointSize(0, 0), 19.5L);
  EXPECT_TRUE(font_->FontBold(0, 0));
  EXPECT_EQ(std::string(font_->FontName(nullptr, 0)), "Courier New");
}

}  // namespace
