// The directory picker over the window layer's folder browser. Every system
// this runs on has the folder browser, so the drive-letter directory dialog
// of older systems has no place here.
#include "controls/directory_picker.h"

#include "foundation/frame_window_handles.h"
#include "foundation/res_string.h"
#include "platform/win32/comdlg/folder_browser.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

constexpr int kPickerTextLength = 255;

struct PickerStart {
  std::string caption;
  std::string directory;
};

int CALLBACK StartPickerAt(HWND browser, UINT message, LPARAM, LPARAM data) {
  if (message != BFFM_INITIALIZED) return 0;
  const auto *start = reinterpret_cast<const PickerStart *>(data);
  SetWindowTextA(browser, start->caption.c_str());
  SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(start->directory.c_str()));
  return 0;
}

}  // namespace

bool PickDirectory(std::string &directory, HWND parent) {
  PickerStart start{LoadResourceText(kPickDirectoryCaption, kPickerTextLength), directory};
  const std::string title = LoadResourceText(kPickDirectoryTitle, kPickerTextLength);
  char name[MAX_PATH] = "";
  BROWSEINFOA info{};
  info.hwndOwner = parent ? parent : GetFrameWindow();
  info.pszDisplayName = name;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = StartPickerAt;
  info.lParam = reinterpret_cast<LPARAM>(&start);
  directory.clear();
  if (LPITEMIDLIST chosen = SHBrowseForFolderA(&info)) {
    char path[MAX_PATH] = "";
    if (SHGetPathFromIDListA(chosen, path)) directory = path;
    ILFree(chosen);
  }
  return !directory.empty();
}
