// The About box and its roll of text lines.
#include "shell/about_box.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/default_fonts.h"
#include "foundation/resource_library.h"
#include "foundation/window_helpers.h"
#include "platform/mfc/message_map.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "script/vm/output_devices.h"

namespace {

// Shows memory and resource figures beside the splash picture and, on Alt+I, plays a roll of text
// pages over that picture. The dialog creates a `CCreditsAnimation` on the splash window; it saves
// the picture, draws each page in a memory context and dissolves it onto the window. `Start` shows
// the first page and sets the timer on the dialog, whose `OnTimer` then drives `Step`. `Step`
// re-arms the timer after each page and, once the last has had its time, restores the picture and
// drops the animation.
constexpr int kAboutBoxTemplate = 100;
constexpr int kAboutMemory = 200;
constexpr int kAboutSystemResources = 201;
constexpr int kAboutGraphicsResources = 202;
// Shared by both classes: the animation sets this timer on the dialog's window, and the dialog
// recognises it by the same id.
constexpr UINT_PTR kRollTimer = 1;
constexpr UINT kRollInterval = 4500;
constexpr int kDissolveColumns = 140;
constexpr int kDissolveRows = 60;
// Random draws allowed for one cell before the dissolve gives up and copies the whole picture.
constexpr int kDissolveTries = 1000;

// The roll: the product and the libraries it is built on, with their
// licences, ended by an empty line (a blank line is a space).
const char *const kRollLines[] = {
    "Velmora",
    "Version 1.0",
    " ",
    "Built on:",
    "ICU - Unicode License",
    "SQLite - public domain",
    "cairo - LGPL 2.1 or MPL 1.1",
    "pixman - MIT License",
    "FreeType - FreeType License",
    "Fontconfig - MIT License",
    "zlib - zlib License",
    "libjpeg-turbo - IJG and BSD licences",
    "libffi - MIT License",
    "libpq - PostgreSQL License",
    "unixODBC - LGPL 2.1",
    "Liberation fonts - SIL Open Font License",
    "",
};

}  // namespace

CCreditsAnimation::CCreditsAnimation(HWND dialog, HWND target)
    : CAnimationBase(dialog, kRollInterval),
      m_target(target),
      m_random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count())) {}

// A live memory context means the drawing objects are still held; after an earlier `Stop` it is
// null and nothing is left to do.
CCreditsAnimation::~CCreditsAnimation() {
  if (m_memory) Stop(false);
}

// The order of selections matters: the saved picture is selected while the window is copied, then
// the page takes its place and stays selected for `NextPage` to draw on. A second call while
// running returns at once, so the objects are not created twice.
void CCreditsAnimation::Start() {
  if (m_running) return;
  RECT place{};
  ::GetWindowRect(m_target, &place);
  m_width = place.right - place.left;
  m_height = place.bottom - place.top;
  HDC window = ::GetDC(m_target);
  m_memory = ::CreateCompatibleDC(window);
  ::SelectObject(m_memory, GetDefaultFont(kDefaultFontPlain));
  ::GetTextMetrics(m_memory, &m_metrics);
  m_savedPicture = ::CreateCompatibleBitmap(window, m_width, m_height);
  m_page = ::CreateCompatibleBitmap(window, m_width, m_height);
  ::SelectObject(m_memory, ::GetStockObject(NULL_BRUSH));
  ::SelectObject(m_memory, ::GetStockObject(NULL_PEN));
  // The bitmap the new context came with is kept, because `Stop` must select it again before ours
  // can be deleted.
  m_originalBitmap = ::SelectObject(m_memory, m_savedPicture);
  ::BitBlt(m_memory, 0, 0, m_width, m_height, window, 0, 0, SRCCOPY);
  ::SelectObject(m_memory, m_page);
  ::ReleaseDC(m_target, window);
  const int lineHeight = m_metrics.tmHeight + m_metrics.tmExternalLeading;
  // One line is given up because the text starts half a character height down. With a height of
  // 200 and lines of 16, 200 / 16 - 1 = 11 lines. A window lower than two lines gives 0 or -1,
  // which `NextPage` handles.
  m_linesPerPage = lineHeight > 0 ? m_height / lineHeight - 1 : 0;
  m_lineCount = 0;
  while (*kRollLines[m_lineCount]) ++m_lineCount;
  m_nextLine = 0;
  m_running = true;
  NextPage();
  ::SetTimer(m_window, kRollTimer, m_interval, nullptr);
}

// Draws the page off screen first and then dissolves it in. `m_nextLine` moves on by a full page
// even when fewer lines were left: with 16 lines and 11 per page it goes 0, 11, 22.
void CCreditsAnimation::NextPage() {
  RECT whole{0, 0, m_width, m_height};
  HBRUSH face = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
  ::FillRect(m_memory, &whole, face);
  ::DeleteObject(face);
  ::SetTextColor(m_memory, RGB(0, 0, 0));
  ::SetBkMode(m_memory, TRANSPARENT);
  const int lineHeight = m_metrics.tmHeight + m_metrics.tmExternalLeading;
  for (int line = 0; line < m_linesPerPage && m_nextLine + line < m_lineCount; ++line) {
    const char *text = kRollLines[m_nextLine + line];
    ::TextOut(m_memory, 0, m_metrics.tmHeight / 2 + line * lineHeight, text, static_cast<int>(std::strlen(text)));
  }
  Dissolve();
  // A page too small for a line still moves on, so the roll ends.
  m_nextLine += m_linesPerPage > 0 ? m_linesPerPage : m_lineCount;
}

// Turns true as soon as the last page is drawn, while the animation is still running and that page
// is on view.
bool CCreditsAnimation::IsFinished() const { return m_nextLine >= m_lineCount; }

// Frees everything `Start` created and nulls the handles, so a repeated call finds nothing to
// free. The context goes before the bitmaps, since GDI does not delete a bitmap that is selected
// into a context.
void CCreditsAnimation::Stop(bool restore) {
  ::KillTimer(m_window, kRollTimer);
  if (m_memory) {
    if (restore) {
      ::SelectObject(m_memory, m_savedPicture);
      // `Dissolve` copies whatever bitmap is selected, so the saved picture has to be selected
      // first.
      Dissolve();
    }
    ::SelectObject(m_memory, m_originalBitmap);
    ::DeleteDC(m_memory);
  }
  if (m_savedPicture) ::DeleteObject(m_savedPicture);
  if (m_page) ::DeleteObject(m_page);
  m_memory = nullptr;
  m_savedPicture = m_page = nullptr;
  m_originalBitmap = nullptr;
  m_running = false;
}

void CCreditsAnimation::Dissolve() {
  // Adding the full divisor rounds up past the edge, so the grid covers the whole window: a width
  // of 300 gives 440 / 140 = 3, and 140 cells of 3 reach 420. The overhang falls outside the
  // window and is clipped.
  const int cellWidth = (m_width + kDissolveColumns) / kDissolveColumns;
  const int cellHeight = (m_height + kDissolveRows) / kDissolveRows;
  constexpr int kCells = kDissolveColumns * kDissolveRows;
  std::vector<bool> copied(kCells, false);
  std::uniform_int_distribution<int> cells(0, kCells - 1);
  HDC window = ::GetDC(m_target);
  for (int left = kCells; left > 0; --left) {
    int cell = -1;
    // Cells are drawn blindly and repeats thrown away, which gets slow towards the end: with one
    // of 8400 cells left, 1000 draws will usually miss it. The full copy below then completes the
    // picture.
    for (int tries = 0; tries < kDissolveTries && cell < 0; ++tries) {
      const int drawn = cells(m_random);
      if (!copied[drawn]) cell = drawn;
    }
    if (cell < 0) {
      ::BitBlt(window, 0, 0, m_width, m_height, m_memory, 0, 0, SRCCOPY);
      break;
    }
    copied[cell] = true;
    // Cells are numbered row by row: cell 143 is column 3 of row 1.
    const int x = cell % kDissolveColumns * cellWidth;
    const int y = cell / kDissolveColumns * cellHeight;
    ::BitBlt(window, x, y, cellWidth, cellHeight, m_memory, x, y, SRCCOPY);
  }
  ::ReleaseDC(m_target, window);
}

BEGIN_MESSAGE_MAP(CAboutDialog, CDialog)
  ON_MESSAGE(WM_SYSCOMMAND, OnSysCommand)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CAboutDialog::CAboutDialog(CWnd *parent, uint64_t availableMemory)
    : CDialog(kAboutBoxTemplate, parent), m_availableMemory(availableMemory) {}

// Covers a close during the roll. Nothing is dissolved back, as the window is going away.
CAboutDialog::~CAboutDialog() {
  if (m_animation) m_animation->Stop(false);
}

BOOL CAboutDialog::OnInitDialog() {
  std::string memory = std::to_string(m_availableMemory);
  InsertThousandsSeparators(memory);
  SetDlgItemTextA(m_hWnd, kAboutMemory, memory.c_str());
  const std::string system = std::to_string(GetFreeSystemResourcesPercent(1)) + "%";
  const std::string graphics = std::to_string(GetFreeSystemResourcesPercent(2)) + "%";
  SetDlgItemTextA(m_hWnd, kAboutSystemResources, system.c_str());
  SetDlgItemTextA(m_hWnd, kAboutGraphicsResources, graphics.c_str());
  m_splash.Create(true, this);
  CenterWindowOnFrame(m_hWnd);
  return CDialog::OnInitDialog();
}

// Alt+letter arrives as `SC_KEYMENU` with the character in `lParam`. The low four bits of `wParam`
// are reserved for the system and are masked off before comparing.
LRESULT CAboutDialog::OnSysCommand(WPARAM wParam, LPARAM lParam) {
  const bool letterI = lParam == 'I' || lParam == 'i';
  if (!m_animation && (wParam & 0xFFF0) == SC_KEYMENU && letterI && m_splash.m_hWnd) {
    m_animation = std::make_unique<CCreditsAnimation>(m_hWnd, m_splash.m_hWnd);
    m_animation->Start();
    return 0;
  }
  // During a roll the key is swallowed, so it neither restarts the roll nor reaches the default
  // menu handling.
  if (m_animation && (wParam & 0xFFF0) == SC_KEYMENU && letterI) return 0;
  return DefWindowProc(WM_SYSCOMMAND, wParam, lParam);
}

void CAboutDialog::OnTimer(UINT_PTR id) {
  if (id == kRollTimer) Step();
}

// The last page stays up one more interval before the picture comes back.
void CAboutDialog::Step() {
  if (!m_animation) return;
  if (!m_animation->IsFinished()) {
    ::KillTimer(m_hWnd, kRollTimer);
    // The timer is stopped while the page dissolves and set again afterwards, so each page gets
    // its full interval however long the drawing took.
    if (m_animation->IsRunning()) {
      m_animation->NextPage();
      ::SetTimer(m_hWnd, kRollTimer, m_animation->Interval(), nullptr);
    }
    return;
  }
  if (m_animation->IsRunning()) m_animation->Stop(true);
  m_animation.reset();
}

uint64_t ReadAvailableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    // 13 is the length of "MemAvailable:". The figure is in kilobytes, so 2048 becomes 2097152
    // bytes; text that is no number leaves 0.
    std::istringstream fields(line.substr(13));
    uint64_t kilobytes = 0;
    fields >> kilobytes;
    return kilobytes * 1024;
  }
  return 0;
}

// Runs the box from template bytes found in the resource library. A missing library, template or
// lock ends in -1 before any window is made.
INT_PTR CAboutDialog::DoModal() {
  HMODULE library = ResourceModule();
  HRSRC found = library ? FindResourceA(library, MAKEINTRESOURCEA(kAboutBoxTemplate), RT_DIALOG) : nullptr;
  const void *bytes = found ? LockResource(LoadResource(library, found)) : nullptr;
  if (!bytes) return -1;
  InitModalIndirect(bytes, m_pParentWnd);
  return CDialog::DoModal();
}

void ShowAboutBox(CWnd *parent) {
  CAboutDialog dialog(parent, ReadAvailableMemory());
  dialog.DoModal();
}
