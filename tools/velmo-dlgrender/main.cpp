// velmo-dlgrender: draws a dialog template of a resource library into a PNG
// file, so that authors and reviewers can look at a dialog without running
// the program that shows it. The dialog is made hidden from the template,
// shown, painted and written out as its window stands; nothing answers it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"

namespace {

constexpr char kUsage[] =
    "usage: velmo-dlgrender [--module FILE] ID OUT.png\n"
    "Draws dialog ID of the resource library FILE (default VELM0009.DLL) into OUT.png.\n";

INT_PTR CALLBACK Unanswered(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

}  // namespace

int main(int argc, char **argv) {
  std::string module = "VELM0009.DLL";
  int arg = 1;
  if (arg + 1 < argc && std::string(argv[arg]) == "--module") {
    module = argv[arg + 1];
    arg += 2;
  }
  if (argc - arg != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  char *end = nullptr;
  long id = std::strtol(argv[arg], &end, 10);
  if (*end || id <= 0 || id > 0xFFFF) {
    std::fprintf(stderr, "velmo-dlgrender: %s is not a dialog number\n", argv[arg]);
    return 2;
  }
  HMODULE library = LoadLibraryA(module.c_str());
  if (!library) {
    std::fprintf(stderr, "velmo-dlgrender: cannot load %s\n", module.c_str());
    return 1;
  }
  // The program registers the common controls before its dialogs use them.
  InitCommonControls();
  HWND dialog = CreateDialogParamA(library, MAKEINTRESOURCEA(id), nullptr, Unanswered, 0);
  if (!dialog) {
    std::fprintf(stderr, "velmo-dlgrender: %s has no dialog %ld that can be made\n", module.c_str(), id);
    return 1;
  }
  ShowWindow(dialog, SW_SHOWNORMAL);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  RECT box;
  GetWindowRect(dialog, &box);
  HDC dc = GetWindowDC(dialog);
  BOOL written = GdiWritePng(dc, argv[arg + 1]);
  ReleaseDC(dialog, dc);
  DestroyWindow(dialog);
  if (!written) {
    std::fprintf(stderr, "velmo-dlgrender: cannot write %s\n", argv[arg + 1]);
    return 1;
  }
  std::printf("dialog %ld: %ld x %ld pixels\n", id, static_cast<long>(box.right - box.left),
              static_cast<long>(box.bottom - box.top));
  return 0;
}
