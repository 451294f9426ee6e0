// The procedure service: one program-wide object through which the
// designers and windows ask about script classes without compiling them.
// It counts, lists, tests and removes the class declarations of source files,
// finds the classes of loaded programs that can serve as custom components,
// and opens and closes a program file as a procedure file.
#pragma once

#include "platform/mfc/string.h"

#include <cstdint>
#include <string>

class IProcedure {
 public:
  // Drops the first declaration of the class (its line, body and closing
  // "}" line) from the file, rewritten with CR LF line ends.
  virtual void RemoveFileClass(const char *fileName, const char *className) = 0;
  // Loads the file as a procedure file (added to the list, or its node
  // counted once more) when it exists; answers 1.
  virtual int32_t OpenProcedureFile(const char *fileName) = 0;
  // Counts the file's procedure-file node down once and frees its loaded
  // code when nothing uses it.
  virtual void CloseProcedureFile(const char *fileName) = 0;
  // Whether the file declares the class (names compared without regard to
  // case).
  virtual int32_t FileHasClass(const char *fileName, const char *className) = 0;
  // The first or next constructor name of a loaded class that stands on a
  // registered control or is a custom component: its control kind and the
  // name id, or -1.
  virtual int32_t FirstLoadedClass(int16_t &nameId) = 0;
  virtual int32_t NextLoadedClass(int16_t &nameId) = 0;
  // The file's first class declaration, its name and custom flag.
  virtual int32_t FirstFileClass(const char *fileName, CString &className, int32_t &custom) = 0;
  // The n-th (from 0) class declaration that matches the base filter (null:
  // every declaration).
  virtual int32_t NthFileClass(const char *fileName, CString &className, int32_t n, const char *filter) = 0;
  virtual int32_t ControlKindOfClass(const char *className, int32_t &kind) = 0;
  virtual int32_t CountFileClasses(const char *fileName, const char *filter) = 0;

 protected:
  ~IProcedure() = default;
};

IProcedure &GetProcedureService();

// The first instruction of a class constructor's code: the base's name id
// (with the custom flag of the class prologue), -1 for a class without a
// base or code that returns first, -2 when no prologue comes within 100
// instructions.
int16_t ScanClassBase(const uint8_t *code, int32_t &custom);

// The file's text without the declarations of the class (each from its
// line through the brace that closes its body), every line ended by CR LF.
std::string FileTextWithoutClass(const char *fileName, const char *className);
