// The run time's side of the plug-in extension interface: `KoralExternManager`
// implements the 29 operations of `KoralExtension` for plug-in code, and the
// error protocol by which a plug-in function fails: it sets a script error
// (or a guarded operation fails), then raises, which throws
// `CExceptionExternReturnError` through the plug-in's frames back to the
// native call, where it becomes the run-time error.
#pragma once

#include "objects/dispatch_helpers.h"
#include "objects/koral_extension.h"
#include "platform/mfc/exception.h"

#include <string>

// Thrown by the raise operation; carries nothing: the error word and the
// error text say what failed.
class CExceptionExternReturnError : public CUserException {
  DECLARE_DYNAMIC(CExceptionExternReturnError)
};

class KoralExternManager : public KoralExtension {
 public:
  void *QueryAppInterface(int32_t interfaceId) override;
  uint16_t Version() override { return 1; }
  int32_t SetUserValue(int32_t value) override;
  int32_t GetUserValue() override;
  const char *GetErrorText() override { return m_errorText.c_str(); }
  const char *SetScriptError(const char *text) override;
  [[noreturn]] void Raise() override;
  CVar *NewCell() override;
  void FreeCell(CVar *cell) override;
  CVar *ThisCell() override;
  char TypeLetter(CVar *cell) override;
  int32_t ToLogical(CVar *cell, int32_t *value) override;
  int32_t ToNumber(CVar *cell, long double *value) override;
  int32_t ToInteger(CVar *cell, int32_t *value) override;
  int32_t ToText(CVar *cell, char **text) override;
  int32_t TextLength(CVar *cell, int32_t *length) override;
  int32_t GetProperty(CVar *object, const char *name, CVar *result) override;
  int32_t GetElement(CVar *object, CVar *result, int32_t keyCount, CVar **keys) override;
  int32_t CallFunction(CVar *function, CVar *result, int32_t argumentCount, CVar **arguments) override;
  void SetLogical(CVar *cell, int32_t value) override;
  void SetNumber(CVar *cell, uint32_t mantissaLow, uint32_t mantissaHigh, uint16_t signExponent) override;
  void SetInteger(CVar *cell, int32_t value) override;
  void SetText(CVar *cell, const char *text) override;
  char *MakeTextBuffer(CVar *cell, int32_t n) override;
  char *CellText(CVar *cell) override;
  int32_t SetProperty(CVar *object, const char *name, CVar *value) override;
  int32_t SetElement(CVar *object, int32_t keyCount, CVar **keys, CVar *value) override;
  int32_t Evaluate(CVar *result, const char *expression) override;
  void Copy(CVar *target, CVar *source) override;

 private:
  // Runs a guarded operation: a run-time error raised inside ends it, and
  // its number is the answer, with its text kept for `GetErrorText`.
  template <typename Operation>
  int32_t Guarded(Operation operation);
  // The answer of a guarded operation that failed with the error word.
  int32_t Failed();

  std::string m_errorText;  // filled when an operation fails
};

// The one manager, made by a static initialiser.
KoralExternManager &GetKoralExternManager();

// Raises the error that a plug-in function reported before it raised: the
// error word with the error text, or 306 when no error was set. Returns when
// the error dialog's answer resumes the run.
void RaiseExternReturnError();
// Shows that error in an error box, where no run is left to end: a plug-in's
// exit entry that raised.
void ShowExternReturnError();

// The cell holding `this` of a native call, for the life of the call; calls
// nest. Most native functions never ask for it, so the cell takes the object
// when it is first asked for.
class NativeThisScope {
 public:
  // Inline: every native call opens one.
  explicit NativeThisScope(ISupports *thisObject) : m_previous(s_innermost), m_object(thisObject) {
    s_innermost = this;
  }
  ~NativeThisScope() {
    s_innermost = m_previous;
    if (m_filled) CVar::Release(m_cell);
  }
  NativeThisScope(const NativeThisScope &) = delete;
  NativeThisScope &operator=(const NativeThisScope &) = delete;

  // The innermost call's cell; null outside native calls and for a call
  // without `this`.
  static CVar *InnermostCell();

 private:
  static inline NativeThisScope *s_innermost = nullptr;
  NativeThisScope *m_previous;
  ISupports *m_object;
  bool m_filled = false;
  CVar m_cell;  // made when first asked for (m_filled)
};
