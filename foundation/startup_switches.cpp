// The switch values, their parse, and the search for the settings file.
#include "foundation/startup_switches.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/current_directory.h"
#include "foundation/file_name.h"
#include "foundation/full_path.h"
#include "foundation/volume_roots.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/path_functions.h"

namespace {

struct Switches {
  int serverMode = -1;
  int pipeNumber = 0;
  int pipeRequest = -1;
  bool trapping = true;
  CFileName settingsDirectory;
  CFileName settingsFile;
};

Switches switches;

// The longest -C text taken.
constexpr size_t kMaxSwitchDirectory = 260;

bool StartupSwitchesIsBlank(char c) { return c == ' ' || c == '\t'; }

const char *SkipSwitchBlanks(const char *p) {
  while (StartupSwitchesIsBlank(*p)) ++p;
  return p;
}

const char *NextBlankOrEnd(const char *p) {
  while (*p && !StartupSwitchesIsBlank(*p)) ++p;
  return p;
}

// -C<dir>: an existing directory becomes the settings directory. The text is
// taken as it stands: names travel in the ANSI set the file layer expects.
// The directory is kept as its full path: a relative one would name another
// settings file once a script changes the current directory, and the
// settings written at shutdown would go there.
const char *ParseSettingsDirectory(const char *p) {
  const char *end = NextBlankOrEnd(p);
  std::string text(p, std::min(static_cast<size_t>(end - p), kMaxSwitchDirectory));
  CFileName full;
  if (!text.empty() && DirectoryExists(text.c_str(), full)) {
    switches.settingsDirectory = full;
    AppendBackslash(switches.settingsDirectory);
  }
  return end;
}

void ChooseSettingsFile() {
  const char *name = switches.serverMode == -1 ? "VELMO.INI" : "VELMOSRV.INI";
  CFileName &path = switches.settingsFile;
  if (!switches.settingsDirectory.IsEmpty()) {
    path = switches.settingsDirectory;
    path.Append(name);
  } else if (FileExists(name)) {
    GetCurrentDirectoryFull(path);
    path.Append(name);
  } else {
    // An installed program's directory is no place for one user's settings:
    // unless it is the user's own, they go to the user's settings directory.
    char settings[MAX_PATH];
    const UINT length = IsProgramDirectoryTheUsers() ? 0 : GetWindowsDirectoryA(settings, sizeof settings);
    if (length > 0 && length < sizeof settings) {
      path = settings;
      AppendBackslash(path);
    } else {
      path = ProgramDirectory().c_str();
    }
    path.Append(name);
  }
}

}  // namespace

int GetServerModeValue() { return switches.serverMode; }

void SetServerModeValue(int value) { switches.serverMode = value; }

bool IsServerAgent() { return switches.serverMode != -1; }

int GetPipeNumber() { return switches.pipeNumber; }

int GetPipeRequestValue() { return switches.pipeRequest; }

bool IsExceptionTrappingOn() { return switches.trapping; }

const char *GetSettingsFilePath() { return switches.settingsFile; }

const char *GetSettingsDirectory() { return switches.settingsDirectory; }

const char *ParseCommandLineSwitches(const char *commandLine, PipeServerOpener openPipeServer) {
  switches = Switches{};
  CFileName root;
  GetCurrentVolumeRoot(root);
  SetDefaultVolumeRoot(root);

  const char *p = SkipSwitchBlanks(commandLine ? commandLine : "");
  while (*p == '-') {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(p[1])));
    if (letter == 'C') {
      p = ParseSettingsDirectory(p + 2);
    } else if (letter == 'P') {
      const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(p[2])));
      if (kind == 'N' || kind == 'R' || kind == 'W') {
        const int value = std::atoi(p + 3);
        if (kind == 'N') {
          switches.pipeNumber = value;
        } else if (kind == 'R') {
          switches.pipeRequest = value;
          if (openPipeServer) openPipeServer();
        } else {
          switches.serverMode = value;
        }
        p = NextBlankOrEnd(p + 3);
      } else {
        p += p[2] ? 3 : 2;
      }
    } else if (letter == 'U') {
      p += 2;  // accepted; nothing reads it
    } else if (letter == 'X') {
      switches.trapping = false;
      p += 2;
    } else {
      break;  // the "-" and the rest are the argument
    }
    p = SkipSwitchBlanks(p);
  }
  ChooseSettingsFile();
  return p;
}
