// The "APPLICATION" class: the script face of the application object, whose
// properties lead to the printer, the session, the database list and the
// `_sys` objects, and whose "inspect" method opens the property inspector on
// a value. The application object answers `IAppProps` (interface 14); its
// wrapper is made once and kept.
#pragma once

#include <cstdint>

class ISupports;
struct CVar;
struct ClassDescriptor;

// Interface 14. Each getter answers its object without a reference for the
// caller.
class IAppProps {
 public:
  // The insert mode the editors share (logical).
  virtual int32_t Insert(int32_t value, int set) = 0;
  // The main frame's property bag; null while it has none.
  virtual ISupports *GetFrameWin() = 0;
  // The main frame's caption: set, or read (at most 255 characters).
  virtual const char *Caption(const char *text, int set) = 0;
  // No DDE service: reads nothing and takes no value.
  virtual const char *DdeServiceName(const char *text, int set) = 0;
  // Whether the standard tool bar and the status bar show; a change is
  // remembered for the tool bar and carried out for the status bar.
  virtual int32_t SpeedBar(int32_t value, int set) = 0;
  virtual int32_t StatusBar(int32_t value, int set) = 0;
  virtual ISupports *GetPrinter() = 0;
  virtual ISupports *GetSession() = 0;
  virtual ISupports *GetDatabases() = 0;
  virtual ISupports *GetForms() = 0;
  virtual ISupports *GetProtection() = 0;
  virtual ISupports *GetQueries() = 0;
  virtual ISupports *GetReports() = 0;
  virtual ISupports *GetScripts() = 0;
  virtual ISupports *GetImages() = 0;
  virtual ISupports *GetTables() = 0;
  virtual ISupports *GetEnv() = 0;
  virtual ISupports *GetOs() = 0;
  virtual ISupports *GetScriptOut() = 0;
  // Opens the property inspector on the value; the answer is logical.
  virtual int32_t Inspect(CVar *value) = 0;

 protected:
  ~IAppProps() = default;
};

// What the application object holds for the database layer: the default
// session's object and the database list (`session` and `databases`). The
// layer hands each over with its reference at its start (set 1) and takes
// them back at its stop (read, then set null: the application lets go of
// them without a release).
class IApplicationDatabases {
 public:
  virtual ISupports *DefaultSession(ISupports *value, int set) = 0;
  virtual ISupports *DatabaseList(ISupports *value, int set) = 0;

 protected:
  ~IApplicationDatabases() = default;
};

const ClassDescriptor &ApplicationClass();
// The shell's application object records itself at start-up (null at exit).
void SetApplicationObject(ISupports *application);
// The recorded application object itself (no reference added), or null.
ISupports *ApplicationObject();
// The recorded application object's part that holds the database layer's
// objects; null while none is recorded or it holds none.
IApplicationDatabases *ApplicationDatabases();
// The "APPLICATION" wrapper, made on the first call; each call adds a
// reference for the caller. Null while no application object is recorded.
ISupports *GetApplicationObject();
// Before the object model goes: the wrapper is closed, so the objects that
// scripts filed in it end while their classes still answer, and the cache
// lets go of it.
void CloseApplicationWrapper();
