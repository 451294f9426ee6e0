// Template edits in windows: typed into through the real input path, and
// drawn as pinned pictures (a right-justified numeric template, a currency
// symbol, a selection, the block caret of overwrite mode, and the BLOB
// glyphs of kinds 1 to 5 with their blanks).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/template_edit.h"
#include "foundation/foundation_test_support.h"
#include "foundation/insert_mode.h"
#include "foundation/runtime_settings.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

constexpr int kFieldWidth = 150;
constexpr int kFieldHeight = 20;

// Each test builds its fields as children of one popup frame, all with the same class, colours and
// font, so that the pictures differ only by what the test sets. Settings and insert mode are
// shared by the whole process and are put back in TearDown.
class EntryFieldPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetRuntimeSettings();
    SetInsertMode(false);
    className_ = AfxRegisterWndClass(0);
    ASSERT_TRUE(frame_.CreateEx(0, className_, "fields", WS_POPUP | WS_VISIBLE, 0, 0, 340, 200, nullptr, nullptr));
    font_ = CreateFont(-13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
  }
  // The windows go before the font, since a font must not be deleted while a window may still draw
  // with it. The field objects themselves live on in fields_ until the fixture is destroyed.
  void TearDown() override {
    for (auto &field : fields_) field->DestroyWindow();
    frame_.DestroyWindow();
    DeleteObject(font_);
    GetRuntimeSettings() = saved_;
    SetInsertMode(false);
  }
  // A field at the cell (column, row) of the frame's grid.
  CStringEdit &Field(int column, int row, const std::string &text, const std::string &pictureTemplate,
                     const std::string &functions = "") {
    auto field = std::make_unique<CStringEdit>();
    field->SetFunctions(functions);
    field->SetTemplate(pictureTemplate);
    field->SetEditText(text);
    field->SetColors(0x000000, 0xFFFFFF);
    field->SetHighlightColors(0xFFFFFF, 0x800000);
    // Cells are 166 pixels apart across and 24 down. Column 1, row 7 starts at (174, 176) and ends
    // at (324, 196), just inside the 340 by 200 frame; a row 8 would start at y 200, below it.
    const int x = 8 + column * (kFieldWidth + 16), y = 8 + row * (kFieldHeight + 4);
    EXPECT_TRUE(field->CreateEx(0, className_, "", WS_CHILD | WS_VISIBLE, x, y, kFieldWidth, kFieldHeight, frame_,
                                nullptr));
    // WM_SETFONT does not hand over ownership, so one font serves all the fields and TearDown
    // deletes it once.
    field->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
    fields_.push_back(std::move(field));
    // The vector holds pointers, so references returned earlier stay valid when it grows.
    return *fields_.back();
  }
  // Calls the field's focus handler itself as well, so that a test does not depend on SetFocus
  // alone to run it.
  void Focus(CStringEdit &field) {
    ::SetFocus(field);
    field.OnFocusIn();
  }

  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  RuntimeSettings saved_;
  const char *className_ = nullptr;
  CWnd frame_;
  HFONT font_ = nullptr;
  std::vector<std::unique_ptr<CStringEdit>> fields_;
};

TEST_F(EntryFieldPictures, NumbersCurrencySelectionAndTheBlockCaretLookAsPinned) {
  // The text already has the layout of its template: ten characters for ten, with leading blanks
  // in place of unused digits.
  Field(0, 0, "  1,234.50", "999,999.99", "J");
  CStringEdit &currency = Field(0, 1, "   12.00", "99999.99");
  currency.m_bShowCurrency = 1;
  currency.m_dwFlags |= kEntryRightJustified;
  CStringEdit &selected = Field(0, 2, "selected text", "");
  Focus(selected);
  selected.SelectRange(0, 8);
  CStringEdit &block = Field(0, 3, "overwrite", "");
  // Moving the focus on leaves the field above with a selection but without the focus, and that is
  // how the picture shows it.
  Focus(block);
  block.SetCaret(2, false);
  // The BLOB glyphs: kinds 1 to 5, then the blank ones.
  const int kinds[] = {1, 2, 3, 4, 5, 129, 130, 132};
  for (int i = 0; i < 8; ++i) Field(1, i, "", "").m_bBlobField = kinds[i];
  // The ninth glyph has no room left in column 1, whose eight rows fill the frame, so it goes
  // below the four text fields.
  Field(0, 4, "", "").m_bBlobField = 133;
  // Several members were assigned directly after the windows were created, which by itself asks
  // for no repaint.
  for (auto &field : fields_) InvalidateRect(*field, nullptr, FALSE);
  session_.Pump();
  ExpectGolden(*CaptureWindow(frame_, true), "controls/testdata/entry_fields.png", {48, 0.005});
}

TEST_F(EntryFieldPictures, TypingThroughTheInputPathSkipsLiterals) {
  CStringEdit &phone = Field(0, 0, "(   )    -    ", "(999) 999-9999");
  Focus(phone);
  // Ten digits fill fourteen positions. After "555" the next two positions hold ")" and a blank,
  // so the fourth digit must land at index 6, and the last one leaves the caret at 14, the end of
  // the text.
  for (char digit : std::string("5551234567")) {
    phone.OnCharCommand(digit);
    session_.Pump();
  }
  EXPECT_EQ(phone.m_text, "(555) 123-4567");
  EXPECT_EQ(phone.m_nCaret, 14);
  char text[32] = {};
  // WM_GETTEXT returns the characters copied without the closing null, hence 14 and not 15.
  EXPECT_EQ(phone.SendMessage(WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 14);
  EXPECT_STREQ(text, "(555) 123-4567");
  // A click on the closing parenthesis puts the caret on the next digit.
  const int x = phone.m_nLeftMargin + 4 * 8 + 2;
  phone.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(x, 5));
  phone.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, 5));
  EXPECT_FALSE(phone.IsLiteral(phone.m_nCaret)) << phone.m_nCaret;
}

TEST_F(EntryFieldPictures, TheMouseSelectsWordsAndShiftExtendsOnlyInAFocusedField) {
  CStringEdit &words = Field(0, 0, "ab cd ef", "");
  CStringEdit &other = Field(0, 1, "something", "");
  Focus(words);
  // The cell width is measured with the fields' own font, so the click positions below follow the
  // font that is really used.
  HDC dc = GetDC(words);
  HGDIOBJ previous = SelectObject(dc, font_);
  SIZE cell{};
  GetTextExtentPoint32(dc, "8", 1, &cell);
  SelectObject(dc, previous);
  ReleaseDC(words, dc);
  // A double click on the blank between "ab" and "cd" selects "cd".
  const int blankX = words.m_nLeftMargin + 2 * cell.cx + cell.cx / 2;
  words.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(blankX, 5));
  words.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(blankX, 5));
  words.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(blankX, 5));
  DWORD start = 0, end = 0;
  words.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // "cd" occupies indices 3 and 4; the end is exclusive, hence 5.
  EXPECT_EQ(start, 3u);
  EXPECT_EQ(end, 5u);
  // Shift held on a field without the focus places the caret only.
  other.SetCaret(2, false);
  other.SetCaret(4, true);
  other.OnFocusOut();
  const int x = other.m_nLeftMargin + 7 * cell.cx + 1;
  other.SendMessage(WM_LBUTTONDOWN, MK_SHIFT, MAKELPARAM(x, 5));
  other.SendMessage(WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(x, 5));
  EXPECT_EQ(other.m_nCaret, 7);
  other.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, end);
  session_.Pump();
}

}  // namespace
