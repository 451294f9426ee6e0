// The command table of the file types and the opening of a file by its type.
#include "shell/file_action.h"

#include <strings.h>

#include "data/engine/work_area_context.h"
#include "foundation/error_presenter.h"
#include "foundation/file_association.h"
#include "foundation/file_name.h"
#include "foundation/file_types.h"
#include "foundation/message_format.h"
#include "foundation/res_string.h"
#include "foundation/settings_store.h"
#include "foundation/source_string.h"
#include "shell/application.h"

namespace {

// What one cell of the table gives.
enum class FileActionKind {
  kFormat,          // resource format `id` with the escaped name
  kText,            // resource text `id` as it is
  kExpertText,      // text `id` while "Desktop"/`expertKey` is on (default 1), else text `offId`
  kExtensionFormat, // format `id` with the type's extension
  kNone,            // no command for the mode
  kFallback,        // by the extension, the editor, or an associated program
  kFallbackNoEditor // the same without the editor step
};

struct FileActionStep {
  FileActionKind kind = FileActionKind::kNone;
  unsigned id = 0;
  unsigned offId = 0;
  const char *expertKey = nullptr;
};

// A cell: its step, and another step for one mode of its column.
struct FileActionCell {
  FileActionStep step;
  int exceptMode = -1;  // none
  FileActionStep exceptStep{};
};

struct FileActionRow {
  int firstType, lastType;
  FileActionCell run, design, create;
  bool runAddsCustomClass = false;
};

constexpr FileActionStep FileActionFormat(unsigned id) { return {FileActionKind::kFormat, id}; }
constexpr FileActionStep FileActionText(unsigned id) { return {FileActionKind::kText, id}; }
constexpr FileActionStep FileActionExpert(unsigned on, unsigned off, const char *key) {
  return {FileActionKind::kExpertText, on, off, key};
}
constexpr FileActionStep kNoFileAction{FileActionKind::kNone};
constexpr FileActionStep kFileActionFallback{FileActionKind::kFallback};

// Types by their rows; a type in no row falls back in every column.
const FileActionRow kFileActionRows[] = {
    {0, 1, {FileActionFormat(35110)}, {FileActionFormat(35111)}, {FileActionExpert(35113, 35112, "TableExpert")}},
    {2, 3, {FileActionFormat(35120)}, {FileActionFormat(35122)}, {{FileActionKind::kExtensionFormat, 35123}}},
    {4, 4, {FileActionFormat(35130)}, {FileActionFormat(35131)}, {FileActionExpert(35135, 35133, "FormExpert"), kNewFormExpertMode, FileActionText(35136)}},
    {5, 5, {FileActionFormat(35130)}, {kNoFileAction}, {kNoFileAction}},
    {6, 6, {FileActionFormat(35132)}, {FileActionFormat(35132)}, {FileActionFormat(35132), kNewFileMode, FileActionText(35134)}},
    {8, 8, {FileActionFormat(35155)}, {FileActionFormat(35153)}, {FileActionText(35154)}, true},
    {9, 9, {FileActionFormat(35155)}, {kNoFileAction}, {kNoFileAction}, true},
    {10, 11, {FileActionFormat(35140)}, {FileActionFormat(35141)}, {FileActionExpert(35143, 35142, "ReportExpert")}},
    {12, 12, {FileActionFormat(35150), kDebugFileMode, FileActionFormat(35156)}, {FileActionFormat(35153)}, {FileActionText(35154)}},
    {13, 13, {FileActionFormat(35150)}, {kNoFileAction}, {kNoFileAction}},
    {14, 18, {{FileActionKind::kFallbackNoEditor}}, {kFileActionFallback}, {kFileActionFallback}},
    {19, 19, {FileActionFormat(35160)}, {FileActionFormat(35160)}, {FileActionFormat(35160), kNewFileMode, FileActionText(35161)}},
    {20, 30, {FileActionFormat(35170)}, {FileActionFormat(35171)}, {FileActionText(35172)}},
    {38, 38, {FileActionFormat(35160)}, {FileActionFormat(35160)}, {FileActionFormat(35160), kNewFileMode, FileActionText(35161)}},
    {45, 45, {kFileActionFallback}, {FileActionFormat(35160)}, {kFileActionFallback}},
};

constexpr unsigned kRunProgramFormat = 35180;
constexpr unsigned kEditAsSourceFormat = 35153;
constexpr unsigned kEditAsTextFormat = 35160;
constexpr unsigned kNoDesignMessage = 31570;
constexpr unsigned kNoRunMessage = 31571;
constexpr int kCustomClassKeyCount = 99;

const FileActionCell &CellFor(const FileActionRow &row, int mode) {
  if (IsRunFileMode(mode)) return row.run;
  return IsNewFileMode(mode) ? row.create : row.design;
}

bool IsProgramToRun(const char *extension) {
  for (const char *program : {".exe", ".bat", ".com"})
    if (extension && strcasecmp(extension, program) == 0) return true;
  return false;
}

// When no row gave a command. Only a run may run a program: designing or
// making a ".exe" or ".com" has no command, and a ".bat" is edited as text.
void BuildFallbackCommand(FileActionCommand &result, int mode, const char *name, const std::string &escaped,
                          bool editorStep) {
  const char *extension = FindFileExtensionOrNull(name);
  if (IsProgramToRun(extension)) {
    if (IsRunFileMode(mode)) result.command = FormatResourceText(kRunProgramFormat, escaped.c_str());
    else if (strcasecmp(extension, ".bat") == 0) result.command = FormatResourceText(kEditAsTextFormat, escaped.c_str());
    else return;
    result.run = true;
    return;
  }
  const int type = GetFileTypeFromExtension(extension);
  if (editorStep && GetFileTypeFlagBit2(type)) {
    result.command = FormatResourceText(kEditAsSourceFormat, escaped.c_str());
  } else if (editorStep && GetFileTypeFlagBit3(type)) {
    result.command = FormatResourceText(kEditAsTextFormat, escaped.c_str());
  } else {
    // The program the system opens such files with. Its command text goes
    // into the literal escaped once: the escape already guards its quotes.
    CString program;
    if (!GetAssociatedOpenCommand(name, program, name)) return;
    result.command = FormatResourceText(kRunProgramFormat, EscapeSourceString(static_cast<const char *>(program)).c_str());
  }
  result.run = true;
}

void ApplyFileActionStep(FileActionCommand &result, const FileActionStep &step, int type, int mode, const char *name,
                         const std::string &escaped) {
  switch (step.kind) {
    case FileActionKind::kFormat:
      result.command = FormatResourceText(step.id, escaped.c_str());
      break;
    case FileActionKind::kText:
      result.command = LoadResString(step.id);
      break;
    case FileActionKind::kExpertText:
      result.command = LoadResString(ReadIntSetting("Desktop", step.expertKey, 1) ? step.id : step.offId);
      break;
    case FileActionKind::kExtensionFormat:
      result.command = FormatResourceText(step.id, GetFileTypeExtension(type));
      break;
    case FileActionKind::kNone:
      return;
    case FileActionKind::kFallback:
    case FileActionKind::kFallbackNoEditor:
      // The editor step is left out only for running the web page types.
      BuildFallbackCommand(result, mode, name, escaped,
                           !(step.kind == FileActionKind::kFallbackNoEditor && IsRunFileMode(mode)));
      return;
  }
  result.run = true;
}

const FileActionRow *RowFor(int type) {
  for (const FileActionRow &row : kFileActionRows)
    if (type >= row.firstType && type <= row.lastType) return &row;
  return nullptr;
}

}  // namespace

bool IsRunFileMode(int mode) { return mode >= kRunFileMode && mode <= 7; }
bool IsNewFileMode(int mode) { return mode == kNewFileMode || mode == kNewFormExpertMode || mode == kNewFileOtherMode; }

FileActionCommand BuildFileActionCommand(int type, int mode, const char *name) {
  FileActionCommand result;
  result.design = !IsRunFileMode(mode);
  const std::string escaped = EscapeSourceString(name);
  if (const FileActionRow *row = RowFor(type)) {
    const FileActionCell &cell = CellFor(*row, mode);
    ApplyFileActionStep(result, cell.exceptMode == mode ? cell.exceptStep : cell.step, type, mode, name, escaped);
    if (result.run && row->runAddsCustomClass && IsRunFileMode(mode)) AddCustomClassFile(name);
  } else {
    ApplyFileActionStep(result, kFileActionFallback, type, mode, name, escaped);
  }
  result.noCommand = !result.run;
  return result;
}

bool OpenFileByType(HWND owner, int type, int mode, const char *name) {
  const FileActionCommand action = BuildFileActionCommand(type, mode, name);
  bool ran = false;
  try {
    if (action.run) {
      ran = CTheApp::ExecuteCommandString(action.command);
    } else {
      OrvikMessageBox(owner, FormatResourceText(action.design ? kNoDesignMessage : kNoRunMessage, GetFileNamePart(name)),
                      "", MB_OK | MB_ICONEXCLAMATION, "", 0);
    }
  } catch (...) {
    RestoreActiveSession();
    throw;
  }
  RestoreActiveSession();
  return ran;
}

bool AddCustomClassFile(const char *name) {
  int freeKey = -1;
  for (int n = 0; n < kCustomClassKeyCount; ++n) {
    char file[MAX_PATH];
    const std::string key = "cc" + std::to_string(n);
    if (GetProfileText("CustomClasses", key.c_str(), "", file, sizeof file) == 0) {
      if (freeKey < 0) freeKey = n;
    } else if (strcasecmp(file, name) == 0) {
      return true;
    }
  }
  if (freeKey < 0) return false;
  return WriteProfileText("CustomClasses", ("cc" + std::to_string(freeKey)).c_str(), name);
}
