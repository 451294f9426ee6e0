// `CFileObject`, the native object behind the script class "File": one file
// at a time, created or opened through the low-level file layer, read and
// written as bytes or lines, and queries, renames, copies and deletes of
// files by name. Failures of reading, writing, seeking, flushing and closing
// are kept in the layer's last-error code (the script reads it with
// `error`); failures to create or open, bad names and bad arguments raise
// run-time errors.
#pragma once

#include "foundation/file_name.h"
#include "platform/mfc/supports.h"

#include <cstdint>

class CAutoDispatch;
class CMethodArguments;
struct CVar;

// Interface 175, in slot order; the methods take their script arguments.
class IFileObject {
 public:
  virtual int32_t Handle() = 0;
  virtual int32_t Position() = 0;
  virtual const char *Path() = 0;
  virtual int32_t Create(const CMethodArguments &arguments) = 0;
  virtual int32_t Open(const CMethodArguments &arguments) = 0;
  virtual int32_t Close(const CMethodArguments &arguments) = 0;
  virtual void Read(CVar &result, const CMethodArguments &arguments) = 0;
  virtual void ReadLine(CVar &result, const CMethodArguments &arguments) = 0;
  virtual int32_t WriteLine(const CMethodArguments &arguments) = 0;
  virtual int32_t Write(const CMethodArguments &arguments) = 0;
  virtual int32_t Seek(const CMethodArguments &arguments) = 0;
  virtual int32_t Eof(const CMethodArguments &arguments) = 0;
  virtual int32_t Flush(const CMethodArguments &arguments) = 0;
  virtual void Date(CVar &result, const CMethodArguments &arguments) = 0;
  virtual void CreateDate(CVar &result, const CMethodArguments &arguments) = 0;
  virtual void AccessDate(CVar &result, const CMethodArguments &arguments) = 0;
  virtual void Time(CVar &result, const CMethodArguments &arguments) = 0;
  virtual void CreateTime(CVar &result, const CMethodArguments &arguments) = 0;
  virtual void ShortName(CVar &result, const CMethodArguments &arguments) = 0;
  virtual void Size(CVar &result, const CMethodArguments &arguments) = 0;
  virtual int32_t Rename(const CMethodArguments &arguments) = 0;
  virtual int32_t Copy(const CMethodArguments &arguments) = 0;
  virtual int32_t Delete(const CMethodArguments &arguments) = 0;
  virtual int32_t Exists(const CMethodArguments &arguments) = 0;
  virtual int32_t Error(const CMethodArguments &arguments) = 0;

 protected:
  ~IFileObject() = default;
};

class CFileObject : public CSupports, public IFileObject {
 public:
  CFileObject() = default;
  // Closes its file.
  ~CFileObject() override;

  // 1 the object, 175 IFileObject.
  void *GetInterface(int id) override;

  int32_t Handle() override { return m_handle; }
  int32_t Position() override;
  const char *Path() override { return m_path; }
  int32_t Create(const CMethodArguments &arguments) override;
  int32_t Open(const CMethodArguments &arguments) override;
  int32_t Close(const CMethodArguments &arguments) override;
  void Read(CVar &result, const CMethodArguments &arguments) override;
  void ReadLine(CVar &result, const CMethodArguments &arguments) override;
  int32_t WriteLine(const CMethodArguments &arguments) override;
  int32_t Write(const CMethodArguments &arguments) override;
  int32_t Seek(const CMethodArguments &arguments) override;
  int32_t Eof(const CMethodArguments &arguments) override;
  int32_t Flush(const CMethodArguments &arguments) override;
  void Date(CVar &result, const CMethodArguments &arguments) override;
  void CreateDate(CVar &result, const CMethodArguments &arguments) override;
  void AccessDate(CVar &result, const CMethodArguments &arguments) override;
  void Time(CVar &result, const CMethodArguments &arguments) override;
  void CreateTime(CVar &result, const CMethodArguments &arguments) override;
  void ShortName(CVar &result, const CMethodArguments &arguments) override;
  void Size(CVar &result, const CMethodArguments &arguments) override;
  int32_t Rename(const CMethodArguments &arguments) override;
  int32_t Copy(const CMethodArguments &arguments) override;
  int32_t Delete(const CMethodArguments &arguments) override;
  int32_t Exists(const CMethodArguments &arguments) override;
  int32_t Error(const CMethodArguments &arguments) override;

  // The object's script face ("File"), made on first use, with a reference
  // for the caller.
  ISupports *ScriptObject();

 private:
  // Closes the open file, if any, and empties the path.
  void CloseFile();
  // The end-of-line argument i, CR LF when it is not given; false after an
  // error that returned.
  bool EndOfLineArgument(const CMethodArguments &arguments, int32_t i, std::string *endOfLine, bool fallBack);

  int32_t m_handle = -1;  // the low-level handle, -1 when closed
  CFileName m_path;       // the open file's name
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds the object
};
