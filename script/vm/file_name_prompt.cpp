// The file-name prompt over the file dialog the shell installs.
#include "script/vm/file_name_prompt.h"

#include <string>

#include "foundation/file_types.h"
#include "foundation/res_string.h"
#include "foundation/file_name_dialogs.h"

// Turns the file type into the dialog's extension and filter list, then runs the save or the open
// form of the dialog. The choice lands in a local answer, so the caller's buffer keeps its old
// text unless a usable name comes back.
const char *PromptForFileName(CFileName &buffer, UINT captionId, int type, DWORD flags) {
  char caption[80];
  LoadResText(captionId, caption, sizeof caption);
  const char *extension = GetFileTypeExtension(type);
  int group[3];
  int count = GetFileTypeFilterList(type, group);
  CFileName answer;
  bool chosen;
  if (flags & 0x20) {
    std::string blanks(CFileName::kMaxLength, ' ');
    chosen = FileNameDialogs().ShowFileDialog(answer, blanks.c_str(), caption, extension, kFileDialogSave, group, count);
  } else {
    std::string pattern = std::string("*") + extension;
    chosen = FileNameDialogs().ShowFileDialog(answer, buffer, caption, pattern.c_str(), kFileDialogOpen, group, count);
  }
  if (!chosen) return nullptr;
  // The save form starts from a field of blanks, so an answer may carry trailing ones; an
  // all-blank answer shrinks to length 0 and counts as no name.
  int length = answer.Length();
  while (length > 0 && answer.Text()[length - 1] == ' ') --length;
  answer.Truncate(length);
  if (answer.IsEmpty() || answer.Text()[0] == '\x1B') return nullptr;
  buffer = answer;
  return buffer;
}
