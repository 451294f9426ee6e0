// What the form window asks of the form designer to keep a form's file:
// the write of the form's source (with its backup and compiled twin). The
// designer installs it when it starts; until then a write fails with the
// run-time error of a missing service, so a save is never reported done
// when nothing was written.
#pragma once

#include <string>

class CDefFormWind;

class IFormSourceWriter {
 public:
  virtual ~IFormSourceWriter() = default;
  // Writes the form's source to its file name, taking the class name from
  // the file name when the form has none; `atCommandLevel` tells whether
  // the run time waits at its command level. False when the write failed
  // (the writer has said why).
  virtual bool WriteFormSource(CDefFormWind &form, bool atCommandLevel) = 0;
  // Writes the form as the named class into the file (a custom form
  // class); false when the write failed.
  virtual bool WriteFormClass(CDefFormWind &form, const std::string &fileName, const std::string &className) = 0;
};

// The writer in force: the installed one, else one that raises the
// missing-service error.
IFormSourceWriter &FormSourceWriter();
// Installs a writer until it is replaced (null: none); the caller keeps it
// alive. Returns the one installed before.
IFormSourceWriter *SetFormSourceWriter(IFormSourceWriter *writer);
