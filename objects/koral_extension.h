// The contract between the run time and a plug-in library: the optional
// entry points a library named by an EXTERN statement may export, and
// `KoralExtension`, the table of 29 operations through which its functions
// reach value cells, objects and errors. A plug-in includes this header
// alone; value cells are opaque to it and are handled only through the
// operations.
#pragma once

#include <cstdint>

struct CVar;

// The operations in slot order. "Guarded" operations return 0 on success or
// the number of the run-time error that stopped them; the error's text is
// then read through `GetErrorText`. A plug-in never sees the run time's
// exceptions through them.
class KoralExtension {
 public:
  // 0: the application object's interface of that number, or null.
  virtual void *QueryAppInterface(int32_t interfaceId) = 0;
  // 1: the interface's version: 1.
  virtual uint16_t Version() = 0;
  // 2 and 3: a value the run time keeps for the library whose code runs;
  // 0 at load, and 0 when no library's code runs.
  virtual int32_t SetUserValue(int32_t value) = 0;
  virtual int32_t GetUserValue() = 0;
  // 4: the text of the last failed guarded operation (or of `SetScriptError`).
  virtual const char *GetErrorText() = 0;
  // 5: the error a function reports: its text becomes the error text and the
  // error is 306 ("Library function call failed"). Returns the stored text.
  virtual const char *SetScriptError(const char *text) = 0;
  // 6: ends the running plug-in function with the error set by
  // `SetScriptError` or by a failed guarded operation; does not return.
  [[noreturn]] virtual void Raise() = 0;
  // 7 and 8: a cell of the run time's own (logical false), and its return.
  virtual CVar *NewCell() = 0;
  virtual void FreeCell(CVar *cell) = 0;
  // 9: the cell holding `this` of the running native call, or null.
  virtual CVar *ThisCell() = 0;
  // 10: the kind of value: "I" integer, "N" number, "L" logical, "D" date,
  // "C" string, "T" time, "S" date and time, "O" object, "F" code block or
  // function, "B" pointer pair, "U" anything else.
  virtual char TypeLetter(CVar *cell) = 0;
  // 11 to 15, guarded: the value converted.
  virtual int32_t ToLogical(CVar *cell, int32_t *value) = 0;
  virtual int32_t ToNumber(CVar *cell, long double *value) = 0;
  virtual int32_t ToInteger(CVar *cell, int32_t *value) = 0;
  virtual int32_t ToText(CVar *cell, char **text) = 0;
  virtual int32_t TextLength(CVar *cell, int32_t *length) = 0;
  // 16, guarded: an object's property into `result` (error 285 when the
  // object has no such property).
  virtual int32_t GetProperty(CVar *object, const char *name, CVar *result) = 0;
  // 17, guarded: the element that the keys address (obj[k1, k2] as written)
  // into `result` (error 193 when none answers).
  virtual int32_t GetElement(CVar *object, CVar *result, int32_t keyCount, CVar **keys) = 0;
  // 18, guarded: calls a function reference or code block with the argument
  // cells; its result goes to `result` when that is not null.
  virtual int32_t CallFunction(CVar *function, CVar *result, int32_t argumentCount, CVar **arguments) = 0;
  // 19 to 22: the cell takes the value. A number comes as the three parts
  // of the 80-bit float: the low and high mantissa words and the sign and
  // exponent. A null text gives "".
  virtual void SetLogical(CVar *cell, int32_t value) = 0;
  virtual void SetNumber(CVar *cell, uint32_t mantissaLow, uint32_t mantissaHigh, uint16_t signExponent) = 0;
  virtual void SetInteger(CVar *cell, int32_t value) = 0;
  virtual void SetText(CVar *cell, const char *text) = 0;
  // 23: the cell becomes a string buffer of n characters, cleared, with its
  // length already n; its text, for the plug-in to fill.
  virtual char *MakeTextBuffer(CVar *cell, int32_t n) = 0;
  // 24: the text of a string cell, unchecked.
  virtual char *CellText(CVar *cell) = 0;
  // 25, guarded: stores the value into the property, creating it when absent.
  virtual int32_t SetProperty(CVar *object, const char *name, CVar *value) = 0;
  // 26, guarded: stores the value into the element the keys address.
  virtual int32_t SetElement(CVar *object, int32_t keyCount, CVar **keys, CVar *value) = 0;
  // 27: evaluates the expression into `result`; an error is shown in an
  // error box and leaves `result` as it was. Answers 0.
  virtual int32_t Evaluate(CVar *result, const char *expression) = 0;
  // 28: copies the value of `source` into `target`.
  virtual void Copy(CVar *target, CVar *source) = 0;

 protected:
  ~KoralExtension() = default;
};

// The entry points a plug-in may export with C linkage, looked up by name.
// `KoralSetExtension` receives the run time's `KoralExtension` right after
// the library is loaded, before `KoralInitInstance`. `KoralInitInstance`
// answers 0 for success, 1 to fail the load with error 304, 2 to fail it
// without a message, anything else to fail it with error 305.
// `KoralExitInstance` runs when the library is unloaded at exit, when the
// init entry succeeded or is missing.
using KoralSetExtensionEntry = void (*)(KoralExtension *extension);
using KoralInitInstanceEntry = int32_t (*)();
using KoralExitInstanceEntry = void (*)();
constexpr const char *kKoralSetExtensionName = "KoralSetExtension";
constexpr const char *kKoralInitInstanceName = "KoralInitInstance";
constexpr const char *kKoralExitInstanceName = "KoralExitInstance";
