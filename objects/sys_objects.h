// The `_sys` objects: ten small native objects that give scripts the actions
// of the development environment and of the operating system. Scripts reach
// them as read-only properties of the application object (`_sys.forms`,
// `_sys.os`, ...); the application makes each once at start-up through its
// factory and keeps it. Every method takes its arguments as value cells (a
// method that takes at most n further arguments raises 59 with n for more)
// and answers logical true unless it says otherwise.
//
// Where a method needs a part of the system this program does not have yet
// (the form, report and table designers, the image viewer, the query
// designer, the table-security dialogs, the database engine), it raises the
// run-time error that says so instead of pretending to have done it.
#pragma once

#include "platform/mfc/supports.h"

#include <cstdint>

class CAutoDispatch;
class CMethodArguments;
struct CVar;

// Interface 169: what the six run-and-design objects share; no operations.
class ISysRunDesign {
 protected:
  ~ISysRunDesign() = default;
};

// Interface 176.
class ISysForms {
 public:
  virtual int32_t Run(const CMethodArguments &arguments) = 0;     // (file name, arguments...)
  virtual int32_t Design(const CMethodArguments &arguments) = 0;  // (file name, custom)
  virtual int32_t Expert(const CMethodArguments &arguments) = 0;  // (file name, option 1, option 2)

 protected:
  ~ISysForms() = default;
};

// Interface 177.
class ISysReports {
 public:
  virtual int32_t Run(const CMethodArguments &arguments) = 0;     // (file name, arguments...)
  virtual int32_t Design(const CMethodArguments &arguments) = 0;  // (file name)
  virtual int32_t Expert(const CMethodArguments &arguments) = 0;  // (file name, option)

 protected:
  ~ISysReports() = default;
};

// Interface 173.
class ISysScripts {
 public:
  virtual int32_t Compile(const CMethodArguments &arguments) = 0;  // (file names...)
  virtual int32_t Run(const CMethodArguments &arguments) = 0;      // (file name, arguments...)
  virtual int32_t Design(const CMethodArguments &arguments) = 0;   // (file name)
  virtual int32_t Delete(const CMethodArguments &arguments) = 0;   // (file name): whether it was deleted
  virtual int32_t Load(const CMethodArguments &arguments) = 0;     // (file name)
  virtual int32_t Unload(const CMethodArguments &arguments) = 0;   // (file names...)

 protected:
  ~ISysScripts() = default;
};

// Interface 174.
class ISysImages {
 public:
  virtual int32_t Design(const CMethodArguments &arguments) = 0;  // (file name)
  virtual int32_t Run(const CMethodArguments &arguments) = 0;     // (image, seconds, print)

 protected:
  ~ISysImages() = default;
};

// Interface 190.
class ISysQueries {
 public:
  virtual int32_t Run(const CMethodArguments &arguments) = 0;     // (query name)
  virtual int32_t Design(const CMethodArguments &arguments) = 0;  // (file name, type)

 protected:
  ~ISysQueries() = default;
};

// Interface 178.
class ISysTables {
 public:
  virtual int32_t Run(const CMethodArguments &arguments) = 0;     // (table name)
  virtual int32_t Design(const CMethodArguments &arguments) = 0;  // (table name, table type)
  virtual int32_t Expert(const CMethodArguments &arguments) = 0;  // (table name, option)

 protected:
  ~ISysTables() = default;
};

// Interface 181.
class ISysProtection {
 public:
  virtual int32_t Protect(const CMethodArguments &arguments) = 0;

 protected:
  ~ISysProtection() = default;
};

// Interface 171.
class ISysOS {
 public:
  virtual void ChangeDir(CVar &result, const CMethodArguments &arguments) = 0;  // (directory): the directory
  virtual int32_t MakeDir(const CMethodArguments &arguments) = 0;               // (directory)
  virtual int32_t Dir(const CMethodArguments &arguments) = 0;                   // (mask)
  virtual int32_t DiskSpace(const CMethodArguments &arguments) = 0;             // (drive): free bytes
  virtual int32_t Exec(const CMethodArguments &arguments) = 0;                  // (command, wait): RUN's answer
  virtual int32_t Delete(const CMethodArguments &arguments) = 0;                // (file name): whether deleted

 protected:
  ~ISysOS() = default;
};

// Interface 172.
class ISysScriptOutput {
 public:
  // The output's current column.
  virtual int32_t Column(int32_t value, int set) = 0;
  virtual int32_t Clear(const CMethodArguments &arguments) = 0;    // (text)
  virtual int32_t Write(const CMethodArguments &arguments) = 0;    // (values...)
  virtual int32_t WriteLine(const CMethodArguments &arguments) = 0;  // (values...)

 protected:
  ~ISysScriptOutput() = default;
};

// Interface 170.
class ISysEnv {
 public:
  virtual void Os(CVar &result, const CMethodArguments &arguments) = 0;       // (number): the system's text
  virtual void Home(CVar &result, const CMethodArguments &arguments) = 0;     // the home directory
  virtual void Memory(CVar &result, const CMethodArguments &arguments) = 0;   // (code): a number or a text
  virtual void GetEnv(CVar &result, const CMethodArguments &arguments) = 0;   // (name): its value or ""
  virtual void Version(CVar &result, const CMethodArguments &arguments) = 0;  // (number): the version text
  virtual void Id(CVar &result, const CMethodArguments &arguments) = 0;       // the engine's text

 protected:
  ~ISysEnv() = default;
};

// The factories the application object calls once each at start-up; each
// answers the object's face with a reference for the caller.
ISupports *NewSysForms();
ISupports *NewSysReports();
ISupports *NewSysScripts();
ISupports *NewSysImages();
ISupports *NewSysQueries();
ISupports *NewSysTables();
ISupports *NewSysProtection();
ISupports *NewSysOS();
ISupports *NewSysScriptOutput();
ISupports *NewSysEnv();
