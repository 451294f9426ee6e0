// The installed maker of the file dialog's look-in list.
#include "shell/file_dialog_look_in.h"

#include <utility>

namespace {

FileDialogLookInMaker &InstalledLookInMaker() {
  static FileDialogLookInMaker maker;
  return maker;
}

}  // namespace

FileDialogLookInMaker SetFileDialogLookInMaker(FileDialogLookInMaker maker) {
  return std::exchange(InstalledLookInMaker(), std::move(maker));
}

std::unique_ptr<IFileDialogLookIn> MakeFileDialogLookIn() {
  const FileDialogLookInMaker &maker = InstalledLookInMaker();
  return maker ? maker() : nullptr;
}
