// The status window of a COMPILE command: one dialog procedure serves the
// modeless window and the modal summary, which differ only in the OK button.
#include "script/compiler/window_compile_status.h"

#include "foundation/frame_window_handles.h"
#include "foundation/resource_library.h"
#include "foundation/window_helpers.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// The controls of template 1032.
constexpr int kFileFunctions = 202;
constexpr int kFilesCompiled = 203;
constexpr int kFilesWithErrors = 204;
constexpr int kTotalFunctions = 206;
constexpr int kFileName = 207;
constexpr int kFileLines = 208;
constexpr int kTotalLines = 209;
constexpr int kFileStatements = 210;
constexpr int kTotalStatements = 211;

HWND StatusOwner() {
  HWND frame = GetFrameWindow();
  if (frame && IsWindow(frame) && IsWindowEnabled(frame)) return frame;
  return GetActiveWindow();
}

void ShowCounts(HWND window, const CompileCounts &c) {
  const struct {
    int control;
    int32_t value;
  } counts[] = {
      {kFileLines, c.fileLines},           {kTotalLines, c.totalLines},           {kFileStatements, c.fileStatements},
      {kTotalStatements, c.totalStatements}, {kFileFunctions, c.fileFunctions},   {kTotalFunctions, c.totalFunctions},
      {kFilesCompiled, c.filesCompiled},   {kFilesWithErrors, c.filesWithErrors},
  };
  for (const auto &count : counts) SetDlgItemInt(window, count.control, static_cast<UINT>(count.value), TRUE);
  SetDlgItemTextA(window, kFileName, c.fileName.c_str());
}

// lParam of WM_INITDIALOG: the counts of the summary, null for the modeless
// window.
INT_PTR CALLBACK StatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnFrame(window);
    if (!lParam) return FALSE;  // the modeless window takes no focus
    ShowCounts(window, *reinterpret_cast<const CompileCounts *>(lParam));
    ShowWindow(GetDlgItem(window, IDOK), SW_SHOW);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    // The summary ends with OK or Esc; the modeless window stays until the
    // command closes it.
    if (IsWindowVisible(GetDlgItem(window, IDOK))) EndDialog(window, IDOK);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

WindowCompileStatus::~WindowCompileStatus() {
  if (m_window && IsWindow(m_window)) DestroyWindow(m_window);
}

void WindowCompileStatus::Update(const CompileCounts &counts, bool redraw) {
  if (!m_window) {
    m_window = CreateDialogParamA(ResourceModule(), MAKEINTRESOURCEA(kTemplate), StatusOwner(), &StatusProc, 0);
    if (!m_window) return;  // no template: the counts are still kept by the status
    ShowWindow(m_window, SW_SHOWNOACTIVATE);
    redraw = true;
  }
  if (!redraw) return;
  ShowCounts(m_window, counts);
  UpdateWindow(m_window);
}

void WindowCompileStatus::Message(const std::string &file, const std::string &lineText, const std::string &text) {
  ConsoleCompileStatusDisplay().Message(file, lineText, text);
}

void WindowCompileStatus::FileSummary(const std::string &file, const std::string &summary) {
  ConsoleCompileStatusDisplay().FileSummary(file, summary);
}

void WindowCompileStatus::Close(const CompileCounts &counts, bool summary) {
  ConsoleCompileStatusDisplay().Close(counts, summary);
  if (m_window && IsWindow(m_window)) DestroyWindow(m_window);
  m_window = nullptr;
  if (summary)
    DialogBoxParamA(ResourceModule(), MAKEINTRESOURCEA(kTemplate), StatusOwner(), &StatusProc,
                    reinterpret_cast<LPARAM>(&counts));
}
