// The start-up reads of "CommandSettings", "Environment" and "Desktop", and
// the search path and editor command they fill.
#include "foundation/command_settings.h"

#include <cstring>

#include "foundation/current_directory.h"
#include "foundation/file_name.h"
#include "foundation/file_name_resolution.h"
#include "foundation/full_path.h"
#include "foundation/home_directory.h"
#include "foundation/locale.h"
#include "foundation/output_device_services.h"
#include "foundation/recent_directory_list.h"
#include "foundation/res_string.h"
#include "foundation/runtime_mode.h"
#include "foundation/runtime_settings.h"
#include "foundation/scratch_files.h"
#include "foundation/setting_keys.h"
#include "platform/mfc/exception.h"
#include "foundation/error_presenter.h"

namespace {

constexpr int kTextFileType = 38;   // ".txt", the log file's default extension
constexpr int kEditorReadSize = 80; // at most 79 characters of "EDITOR" are read
constexpr UINT kIdProgramCaption = 20070;

CFileName &SearchPath() {
  static CFileName path;
  return path;
}

// An exception that ends a start-up step is shown with its message. A user
// exception carries none: whoever threw it (a run-time error's report) has
// told the user already.
void ReportStepFailure(const CException &failure) {
  char message[512];
  if (failure.IsKindOf(RUNTIME_CLASS(CUserException)) || !failure.GetErrorMessage(message, sizeof message)) return;
  OrvikMessageBox(nullptr, message, LoadResString(kIdProgramCaption), MB_OK | MB_ICONEXCLAMATION, "", 0);
}

// The steps whose failures must not stop the start-up run with the status
// line and the error reporter's console echo standing aside.
template <typename Step>
void RunStartupStep(Step step) {
  RuntimeModeScope mode;
  mode.flags()[1] |= kModeStartupSteps;
  try {
    step();
  } catch (CException &failure) {
    ReportStepFailure(failure);
  }
}

void ReadTemporaryDirectory() {
  char setting[MAX_PATH];
  CFileName directory;  // the environment's value is cut to 259 characters
  if (GetProfileText("Environment", "Temp", "", setting, sizeof setting) > 0) directory = setting;
  else directory = GetEnvironmentValue("TEMP");
  if (!DirectoryExists(directory)) return;
  AppendBackslash(directory);
  SetTemporaryDirectory(directory.Text());
}

void RestoreDefaultDirectory(bool keepStartDirectory) {
  const char *entry = RecentDirectoryList().Load();
  CFileName directory;
  if (!keepStartDirectory && entry != nullptr && SetDefaultDirectory(entry)) {
    directory = entry;
  } else {
    GetCurrentDirectoryFull(directory);
    SetDefaultDirectory(directory);
  }
  ApplyDefaultDirectory(directory);
}

void ReadSearchPath() {
  char path[MAX_PATH];
  if (GetProfileText("CommandSettings", "PATH", "", path, sizeof path) > 0) SetFileSearchPath(path);
}

void ReadEditorCommand() {
  char command[kEditorReadSize];
  if (GetProfileText("CommandSettings", "EDITOR", "", command, sizeof command) > 0) SetEditorCommand(command);
}

void OpenLogFile() {
  GetRuntimeSettings().alternateOn = GetDesktopLogFile() != 0;
  CString name = GetDesktopLogFileName();
  if (name.IsEmpty()) return;
  CFileName file;
  NormalizeFileName(file, kTextFileType, name, 0);
  OutputDeviceServices().OpenScriptOutput(file, GetDesktopLogFileOverwrite() == 0);
}

}  // namespace

void SetFileSearchPath(const char *path) { SearchPath() = path; }

const char *GetFileSearchPath() { return SearchPath(); }

void SetEditorCommand(const char *text) {
  char (&command)[sizeof RuntimeSettings::editorCommand] = GetRuntimeSettings().editorCommand;
  std::strncpy(command, text ? text : "", sizeof command - 1);
  command[sizeof command - 1] = '\0';
}

bool ReadCommandShellSetting(char *buffer) {
  return GetProfileText("CommandSettings", "COMMAND", "", buffer, MAX_PATH) > 0;
}

void LoadCommandSettings(bool keepStartDirectory) {
  ReadTemporaryDirectory();
  RunStartupStep([keepStartDirectory] { RestoreDefaultDirectory(keepStartDirectory); });
  RunStartupStep(ReadSearchPath);
  ReadEditorCommand();
  RunStartupStep(OpenLogFile);
  ReadHomeDirectorySetting();
}
