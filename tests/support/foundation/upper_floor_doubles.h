// Doubles of what the floors above the foundation install for it, for tests
// that run foundation or object-model code without those floors: a database
// layer that only keeps its state, a recent-directory list that records
// what it is given, output devices that know no device, and
// file dialogs answered as without a display (Cancel).
// Each is the installed one for its own lifetime and puts back the one it
// found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/database_layer_services.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/output_device_services.h"
#include "foundation/recent_directory_list.h"
#include "platform/win32/kernel/ansi_text.h"

// Installs `service` through `set` for the scope's lifetime.
template <class Interface, Interface *(*Set)(Interface *)>
class InstalledScope {
 public:
  explicit InstalledScope(Interface *service) : previous_(Set(service)) {}
  ~InstalledScope() { Set(previous_); }
  InstalledScope(const InstalledScope &) = delete;
  InstalledScope &operator=(const InstalledScope &) = delete;

 private:
  Interface *previous_;
};

class FakeDatabaseLayer : public IDatabaseLayerServices {
 public:
  bool IsOpenFileName(const char *name) override {
    for (const std::string &file : openFiles)
      if (AnsiEqualNoCase(file, name)) return true;
    return false;
  }
  bool IsSharingCheckOn() override { return sharingCheck; }
  int DefaultTableType() override { return tableType; }
  void SetSessionDirectory(const char *path) override { sessionDirectory = path ? path : ""; }
  int32_t SwitchSession(int32_t session) override {
    const int32_t previous = currentSession;
    currentSession = session;
    return previous;
  }
  int32_t CurrentSession() override { return currentSession; }
  void RestoreActiveSession() override { currentSession = activeSession; }
  std::vector<std::string> CurrentDatabaseTableNames() override { return tables; }
  bool CurrentTableName(std::string &name) override {
    name = currentTable;
    return !name.empty();
  }
  bool RemoveFromCatalog(const char *name) override {
    removedFromCatalog.push_back(name);
    return true;
  }

  std::vector<std::string> openFiles;
  bool sharingCheck = false;
  int tableType = kKoralTableType;
  std::string sessionDirectory;
  int32_t currentSession = 0;
  int32_t activeSession = 0;
  std::vector<std::string> tables;
  std::string currentTable;
  std::vector<std::string> removedFromCatalog;

 private:
  InstalledScope<IDatabaseLayerServices, SetDatabaseLayerServices> scope_{this};
};

class RecordingRecentDirectories : public IRecentDirectoryList {
 public:
  const char *Load() override {
    ++loads;
    return startEntry.empty() ? nullptr : startEntry.c_str();
  }
  void Add(const char *path) override { added.emplace_back(path); }
  void Save() override { ++saves; }

  std::string startEntry;  // what Load answers; empty: none
  int loads = 0;
  int saves = 0;
  std::vector<std::string> added;

 private:
  InstalledScope<IRecentDirectoryList, SetRecentDirectoryList> scope_{this};
};

// No port, printer or print driver: every name is a file's. Opening the
// script output is no part of what these tests run.
class NoOutputDevices : public IOutputDeviceServices {
 public:
  int CheckDeviceName(const char *) override { return 0; }
  bool IsPrintDriverName(const char *) override { return false; }
  void OpenScriptOutput(const char *fileName, bool) override { ADD_FAILURE() << "script output " << fileName; }

 private:
  InstalledScope<IOutputDeviceServices, SetOutputDeviceServices> scope_{this};
};

class CancellingFileDialogs : public IFileNameDialogs {
 public:
  bool ShowFileDialog(CFileName &, const char *initialName, const char *, const char *, int style, const int *,
                      int) override {
    shown.push_back({initialName ? initialName : "", style});
    return false;
  }
  const char *PromptForFileName(CFileName &, UINT, int, DWORD) override {
    ++prompts;
    return nullptr;
  }

  struct Shown {
    std::string initialName;
    int style;
  };
  std::vector<Shown> shown;
  int prompts = 0;

 private:
  InstalledScope<IFileNameDialogs, SetFileNameDialogs> scope_{this};
};
