// A stand-in for the application object in tests: it answers IAppProps
// (interface 14) with nothing (no objects, 0, no texts); a test overrides
// the answers it needs.
#pragma once

#include "foundation/interface_ids.h"
#include "objects/application_object.h"
#include "platform/mfc/supports.h"

class AbsentApplication : public CSupports, public IAppProps {
 public:
  void *GetInterface(int id) override { return id == IID_IAppProps ? static_cast<IAppProps *>(this) : nullptr; }
  int32_t Insert(int32_t, int) override { return 0; }
  ISupports *GetFrameWin() override { return nullptr; }
  const char *Caption(const char *, int) override { return nullptr; }
  const char *DdeServiceName(const char *, int) override { return nullptr; }
  int32_t SpeedBar(int32_t, int) override { return 0; }
  int32_t StatusBar(int32_t, int) override { return 0; }
  ISupports *GetPrinter() override { return nullptr; }
  ISupports *GetSession() override { return nullptr; }
  ISupports *GetDatabases() override { return nullptr; }
  ISupports *GetForms() override { return nullptr; }
  ISupports *GetProtection() override { return nullptr; }
  ISupports *GetQueries() override { return nullptr; }
  ISupports *GetReports() override { return nullptr; }
  ISupports *GetScripts() override { return nullptr; }
  ISupports *GetImages() override { return nullptr; }
  ISupports *GetTables() override { return nullptr; }
  ISupports *GetEnv() override { return nullptr; }
  ISupports *GetOs() override { return nullptr; }
  ISupports *GetScriptOut() override { return nullptr; }
  int32_t Inspect(CVar *) override { return 0; }
};

// An application that also holds what the database layer hands over at its
// start (the default session's object and the database list) and answers
// them as `session` and `databases`, and answers `printer` with the object a
// test gives it (not counted). What the layer did not take back at its
// stop (a test that let go of the application first) goes with it.
class DatabaseLayerApplication : public AbsentApplication, public IApplicationDatabases {
 public:
  ~DatabaseLayerApplication() override {
    if (databases_) databases_->Release();
    if (session_) session_->Release();
  }
  ISupports *GetSession() override { return session_; }
  ISupports *GetDatabases() override { return databases_; }
  ISupports *GetPrinter() override { return printer; }
  ISupports *DefaultSession(ISupports *value, int set) override {
    if (set) session_ = value;
    return session_;
  }
  ISupports *DatabaseList(ISupports *value, int set) override {
    if (set) databases_ = value;
    return databases_;
  }

  ISupports *printer = nullptr;

 private:
  ISupports *session_ = nullptr;
  ISupports *databases_ = nullptr;
};
