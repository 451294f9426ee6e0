// The clipboard helpers: the three registered formats, text in the
// locale's text format, blocks handed to the clipboard, and copies of the
// clipboard's data that always end in a zero.
#include "data/engine/clipboard_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "foundation/locale.h"
#include "foundation/language_library.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/clipboard.h"

namespace {

class ClipboardFormatsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
  // Puts raw bytes under a format, as another writer might.
  void PutBytes(UINT format, const std::string &bytes) {
    ClipboardBlock block = AllocClipboardBlock(bytes.size());
    ASSERT_NE(block.handle, nullptr);
    std::memcpy(block.data, bytes.data(), bytes.size());
    ASSERT_TRUE(SetClipboardBlock(block, format));
  }
};

TEST_F(ClipboardFormatsTest, TheThreeFormatsAreRegisteredInOrder) {
  RegisterClipboardFormats();
  const CClipboard &formats = ClipboardFormats();
  EXPECT_GE(formats.GetAt(0), 0xC000u);
  EXPECT_EQ(formats.GetAt(2), RegisterClipboardFormatA("FORMS OBJECT"));
  EXPECT_EQ(formats.GetAt(1), RegisterClipboardFormatA("data records"));
  EXPECT_NE(formats.GetAt(0), formats.GetAt(1));
  EXPECT_EQ(formats.GetAt(3), 0u);
}

TEST_F(ClipboardFormatsTest, TextGoesInTheLocalesFormatAndComesBackTerminated) {
  ASSERT_TRUE(CopyTextToClipboard("hello world", 5));
  EXPECT_TRUE(IsClipboardTextAvailable());
  EXPECT_TRUE(IsClipboardTextAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardTextAvailable(CF_OEMTEXT)) << "the clipboard makes the other text formats from it";
  char *copy = GetClipboardText(0, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "hello");
  FreeClipboardTextCopy(copy);
  char *held = GetClipboardText(0, false);
  ASSERT_NE(held, nullptr);
  EXPECT_STREQ(held, "hello");
  ReleaseClipboardText(held);
  ASSERT_TRUE(CopyStringToClipboard("x", CF_OEMTEXT));
  char *after = GetClipboardText(CF_TEXT, true);
  ASSERT_NE(after, nullptr);
  EXPECT_STREQ(after, "x") << "a copy empties the clipboard first";
  FreeClipboardTextCopy(after);
}

// Data without a zero byte: the copy is the block's size, its last byte the zero.
TEST_F(ClipboardFormatsTest, ACopyOfUnterminatedDataIsTerminated) {
  PutBytes(CF_TEXT, "abcd");
  char *copy = GetClipboardText(CF_TEXT, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "abc");
  FreeClipboardTextCopy(copy);
  PutBytes(CF_TEXT, std::string("ab\0cd", 5));
  copy = GetClipboardText(CF_TEXT, true);
  EXPECT_STREQ(copy, "ab");
  FreeClipboardTextCopy(copy);
}

// An OEM locale's text format is CF_OEMTEXT.
TEST_F(ClipboardFormatsTest, AnOemLocaleUsesTheOemTextFormat) {
  ASSERT_EQ(ZL_InitClient(1, 1, 1), 0);
  std::unique_ptr<CLocale> oem;
  ASSERT_EQ(CLocale::NewLocale(oem, "KR437US"), 0) << "the DOS language driver";
  ASSERT_EQ(oem->Descriptor()->platform, kPlatformDos);
  SetCurrentLocale(std::move(oem));
  const bool stored = CopyTextToClipboard("dos", 3);
  const bool asOem = IsClipboardFormatAvailable(CF_OEMTEXT);
  SetCurrentLocale(std::make_unique<CLocale>());
  ZL_Exit();
  EXPECT_TRUE(stored);
  EXPECT_TRUE(asOem);
}

// The clipboard opened by another window refuses, and nothing is stored.
TEST_F(ClipboardFormatsTest, ABusyClipboardAnswersFalse) {
  ASSERT_TRUE(OpenClipboard(reinterpret_cast<HWND>(0x1234)));
  EXPECT_FALSE(CopyTextToClipboard("x", 1));
  EXPECT_FALSE(IsClipboardTextAvailable());
  EXPECT_EQ(GetClipboardText(0, true), nullptr);
  CloseClipboard();
}

}  // namespace
