// The preview window drawn headless in two colour schemes over a script
// with a comment, a string, keywords and numbers, a marked block and a
// search match, compared with golden pictures.
#include "ide/editor/scriv_light.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "foundation/language_library.h"
#include "foundation/locale.h"
#include "ide/editor/color_schemes.h"
#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/syntax.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_procedure.h"

namespace editor {
namespace {

using namespace edit_kernel;

constexpr const char *kFixture =
    "// Totals of the orders\r\n"
    "function Total(rows)\r\n"
    "{\r\n"
    "   var sum = 0, rate = 1.25;\r\n"
    "   for (var i = 0; i < rows.length; i++)\r\n"
    "      sum += rows[i] * rate;\r\n"
    "   return \"Total: \" + sum;\r\n"
    "}\r\n";

class PreviewPicture : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    api = GetStandardEditKernelApi();
    ASSERT_TRUE(RegisterScriptSyntax(api));
    settings.api = api;
    settings.CreateKernelInstance = api->CreateKernelInstance;
    settings.ExecuteKernelCommands = api->ExecuteKernelCommands;
    settings.DestroyKernelInstance = api->DestroyKernelInstance;
    settings.GetBlockInfo = api->GetBlockInfo;
    settings.GetDisplayLine = api->GetDisplayLine;
    std::strcpy(settings.options.tabStops, "3");
    std::strcpy(settings.options.undoLimit, "100");
    std::memcpy(settings.colors, GetColorScheme(GetParam()), sizeof settings.colors);
    parent = CreateWindowExA(0, parentClass.name(), "Preview", WS_POPUP | WS_VISIBLE, 0, 0, 420, 180, nullptr,
                             nullptr, nullptr, nullptr);
    HDC dc = GetDC(parent);
    ASSERT_TRUE(CScrivEditWindow::LoadEditFont(dc, "Courier New", -13, 0, settings.colors, ScreenFonts()));
    ReleaseDC(parent, dc);
  }
  void TearDown() override {
    DestroyWindow(parent);
    session.Pump();
    ReleaseSyntaxes(api);
    api->free(api);
  }
  WindowTestSession session;
  TestWindowClass parentClass{"PreviewParent", DefWindowProcA};
  HWND parent = nullptr;
  IDEEditAPI *api = nullptr;
  EditorSettings settings;
};

TEST_P(PreviewPicture, MatchesTheGolden) {
  CScrivLight light(parent, 0, 0, 420, 180, &settings);
  ASSERT_NE(light.Handle(), nullptr);
  light.InsertString(kFixture);
  CommandString mark;
  mark.GoTo(4, 4).Op(kOpMarkerSlot).Byte(0x12).GoTo(12, 4).Op(kOpMarkerSlot).Byte(0x13).Op(kOpHighlightBlock)
      .GoTo(1, 1).Op(kOpFixScreenPos).End();
  settings.ExecuteKernelCommands(mark.Data(), &light.View());
  // A search match over columns 20 to 24 of line 5, as a find leaves one.
  EditKernel &kernel = KernelOf(light.View());
  kernel.matchActive = 1;
  kernel.match = BlockSpan{0, {20, 5}, {24, 5}};
  light.RepaintArea(RECT{0, 0, 420, 180});
  session.Pump();
  std::unique_ptr<Surface> picture = CaptureWindow(light.Handle());
  ExpectGolden(*picture, "ide/editor/testdata/preview_scheme" + std::to_string(GetParam()) + ".png");
}

// The preview keeps its text in the set the locale keeps: the Windows set
// for the system locale, the DOS set under a DOS language driver.
TEST_P(PreviewPicture, TakesItsCharacterSetFromTheLocale) {
  ASSERT_EQ(ZL_InitClient(1, 1, 1), 0);
  for (const char *name : {"KR437US", ""}) {
    std::unique_ptr<CLocale> locale;
    ASSERT_EQ(CLocale::NewLocale(locale, name), 0) << name;
    SetCurrentLocale(std::move(locale));
    CScrivLight light(parent, 0, 0, 200, 80, &settings);
    EXPECT_EQ(light.AnsiMode(), *name == 0) << name;
  }
  SetCurrentLocale(std::make_unique<CLocale>());
  ZL_Exit();
}

INSTANTIATE_TEST_SUITE_P(Schemes, PreviewPicture, testing::Values(0, 2));

}  // namespace
}  // namespace editor
