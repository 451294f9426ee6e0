// The run commands of the file types and the start-up file.
#include "shell/open_file.h"

#include <strings.h>

#include "foundation/file_association.h"
#include "foundation/file_name.h"
#include "foundation/file_name_resolution.h"
#include "foundation/file_types.h"
#include "foundation/message_format.h"
#include "foundation/source_string.h"
#include "foundation/error_presenter.h"
#include "script/vm/command_strings.h"

namespace {

// Resource formats with one "%s" for the escaped name, by the file type they
// run; the message for a file that cannot be opened.
constexpr UINT kRunTableFormat = 35110;
constexpr UINT kRunQueryFormat = 35120;
constexpr UINT kRunFormFormat = 35130;
constexpr UINT kRunReportFormat = 35140;
constexpr UINT kRunScriptFormat = 35150;
constexpr UINT kLoadClassesFormat = 35155;
constexpr UINT kRunImageFormat = 35170;
constexpr UINT kRunProgramFormat = 35180;
constexpr UINT kCannotOpenFormat = 31571;

constexpr int kFirstImageType = 20;
constexpr int kLastImageType = 30;

// The format that runs files of the type, 0 for none.
UINT RunFormat(int type) {
  switch (type) {
    case 0: case 1: return kRunTableFormat;
    case 2: case 3: return kRunQueryFormat;
    case 4: case 5: return kRunFormFormat;
    case 8: case 9: return kLoadClassesFormat;
    case 10: case 11: return kRunReportFormat;
    case 12: case 13: return kRunScriptFormat;
    default: return type >= kFirstImageType && type <= kLastImageType ? kRunImageFormat : 0;
  }
}

bool IsProgramExtension(const char *extension) {
  for (const char *program : {".exe", ".bat", ".com"})
    if (extension && strcasecmp(extension, program) == 0) return true;
  return false;
}

}  // namespace

std::optional<std::string> BuildFileRunCommand(int type, const char *name) {
  const std::string escaped = EscapeSourceString(name);
  if (const UINT format = RunFormat(type)) return FormatResourceText(format, escaped.c_str());
  if (IsProgramExtension(FindFileExtensionOrNull(name))) return FormatResourceText(kRunProgramFormat, escaped.c_str());
  // A file some program is registered to open runs that program.
  CString command;
  if (GetAssociatedOpenCommand(name, command, name))
    return FormatResourceText(kRunProgramFormat, EscapeSourceString(static_cast<const char *>(command)).c_str());
  return std::nullopt;
}

std::optional<std::string> DroppedFileCommand(const char *name) {
  if (name[0] == '.') return std::nullopt;  // a new file: only the designers create one
  const int type = name[0] == ':' ? 0 : GetFileTypeFromExtension(FindFileExtensionOrNull(name));
  return BuildFileRunCommand(type, name);
}

bool OpenDroppedFile(const char *name) {
  const std::optional<std::string> command = DroppedFileCommand(name);
  if (!command) {
    OrvikMessageBox(nullptr, FormatResourceText(kCannotOpenFormat, GetFileNamePart(name)), "",
                    MB_OK | MB_ICONEXCLAMATION, "", 0);
    return false;
  }
  return RunCommandString(command->c_str());
}

bool OpenStartupFile(const char *name) {
  CFileName full;
  NormalizeFileName(full, GetScriptFileType(), name, 0);
  return OpenDroppedFile(full.Text());
}
