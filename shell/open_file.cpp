// The dropped files and the start-up file.
#include "shell/open_file.h"

#include "foundation/file_name.h"
#include "foundation/file_name_resolution.h"
#include "foundation/file_types.h"
#include "foundation/frame_window_handles.h"
#include "shell/file_action.h"

// Sorts a name into a type and mode and opens it under the main frame, with a start-up name first
// made full and then sent down the same path.
DroppedFileAction DroppedFileActionFor(const char *name) {
  // The colon is tested first, so ":sales:orders.dbf" is type 0 whatever its extension.
  const int type = name[0] == ':' ? 0 : GetFileTypeFromExtension(FindFileExtensionOrNull(name));
  return {type, name[0] == '.' ? kNewFileMode : kRunFileMode};
}

bool OpenDroppedFile(const char *name) {
  const DroppedFileAction action = DroppedFileActionFor(name);
  return OpenFileByType(GetFrameWindow(), action.type, action.mode, name);
}

bool OpenStartupFile(const char *name) {
  CFileName full;
  NormalizeFileName(full, GetScriptFileType(), name, 0);
  return OpenDroppedFile(full.Text());
}
