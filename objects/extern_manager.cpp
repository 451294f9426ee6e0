// The extension interface's operations on value cells, objects and errors,
// as a plug-in function calls them while it runs. Guarded operations run
// with a run-time mode that turns a raised error into an exception at once
// (no dialog, no script try block) and answer its number instead.
#include "objects/extern_manager.h"

#include "foundation/runtime_mode.h"
#include "objects/application_object.h"
#include "objects/loaded_dll.h"
#include "platform/mfc/supports.h"
#include "script/compiler/alloc_block_vars.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/compiler/variable_area.h"
#include "script/vm/command_strings.h"
#include "script/vm/conversions.h"
#include "foundation/interpreter_exceptions.h"
#include "script/vm/schedule_koral.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CExceptionExternReturnError, CUserException)

namespace {
// The error a plug-in sets for itself: "Library function call failed".
constexpr int kErrorExternFunction = 306;

KoralExternManager manager;

IBDispatch *DispatchOfCell(const CVar &cell) {
  IBDispatch *dispatch = GetIBDispatch(ValueToObject(cell));
  if (!dispatch) RaiseTypeError(kExpectObject);
  return dispatch;
}

// The keys of an element as `FindElement` reads them: innermost first, the
// reverse of the order written, in one block of cells.
class ElementKeys {
 public:
  ElementKeys(int32_t count, CVar **keys) : m_count(count) {
    if (count < 1) RaiseError(193);
    if (count == 1) {
      m_cells = keys[0];  // a single key is read where it is
      return;
    }
    m_block = GetVarBlockAllocator()->Alloc(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) CVar::Assign(*keys[count - 1 - i], m_block[i]);
    m_cells = m_block;
  }
  ~ElementKeys() {
    if (m_block) GetVarBlockAllocator()->Free(m_block);
  }
  ElementKeys(const ElementKeys &) = delete;
  ElementKeys &operator=(const ElementKeys &) = delete;

  uint32_t Find(IBDispatch *dispatch) const { return FindElementOrFail(dispatch, m_count, m_cells, false); }

 private:
  int32_t m_count;
  const CVar *m_cells = nullptr;
  CVar *m_block = nullptr;
};

// What operation 18 calls: a function's name id, or a code block's handle.
uint32_t CalleeOf(const CVar &function) {
  if (function.tag == TAG_FUNCTION) return static_cast<uint16_t>(CVar::GetFunctionIndex(function));
  if (function.tag == TAG_CODEBLOCK) return CVar::GetCodeRef(function);
  RaiseTypeError(kExpectFunction);
  return 0;
}
}  // namespace

KoralExternManager &GetKoralExternManager() { return manager; }

template <typename Operation>
int32_t KoralExternManager::Guarded(Operation operation) {
  m_errorText.clear();
  RuntimeModeScope mode;
  mode.flags()[0] = static_cast<uint8_t>((mode.flags()[0] & ~kModeNestedEvaluation) | kModeEndRunOnError);
  mode.flags()[1] &= static_cast<uint8_t>(~(kModeToolEvaluation | kModeModalDialogRun));
  try {
    operation();
  } catch (const CEndIntExecException &e) {
    if (e.m_code != kEndExecNestedError) throw;
    return Failed();
  }
  return 0;
}

int32_t KoralExternManager::Failed() {
  const uint16_t number = GetErrorWord();
  m_errorText = FormatErrorText(number, ::GetErrorText().c_str());
  return number;
}

// ---- 0 to 10: the application, the library, errors and cells ----

void *KoralExternManager::QueryAppInterface(int32_t interfaceId) {
  ISupports *application = ApplicationObject();
  return application ? application->GetInterface(interfaceId) : nullptr;
}

int32_t KoralExternManager::SetUserValue(int32_t value) {
  if (CLoadedDLL *library = CurrentDLL()) library->SetUserValue(value);
  return value;
}

int32_t KoralExternManager::GetUserValue() {
  CLoadedDLL *library = CurrentDLL();
  return library ? library->UserValue() : 0;
}

const char *KoralExternManager::SetScriptError(const char *text) {
  m_errorText = text ? text : "";
  SetErrorText(m_errorText.c_str());
  SetErrorWord(kErrorExternFunction);
  return m_errorText.c_str();
}

void KoralExternManager::Raise() { throw CExceptionExternReturnError(); }

CVar *KoralExternManager::NewCell() { return AllocVarCell(); }

void KoralExternManager::FreeCell(CVar *cell) { FreeVarCell(cell); }

CVar *KoralExternManager::ThisCell() { return NativeThisScope::InnermostCell(); }

char KoralExternManager::TypeLetter(CVar *cell) {
  switch (cell->tag) {
    case TAG_INT: return 'I';
    case TAG_FLOAT: return 'N';
    case TAG_LOGICAL: return 'L';
    case TAG_DATE: return 'D';
    case TAG_STRING: return 'C';
    case TAG_TIME: return 'T';
    case TAG_DATETIME: return 'S';
    case TAG_OBJECT: return 'O';
    case TAG_CODEBLOCK: case TAG_FUNCTION: return 'F';
    case TAG_POINTER_PAIR: return 'B';
    default: return 'U';
  }
}

// ---- 11 to 18: guarded conversions, members, elements and calls ----

int32_t KoralExternManager::ToLogical(CVar *cell, int32_t *value) {
  return Guarded([&] { *value = ValueToLogical(*cell); });
}

int32_t KoralExternManager::ToNumber(CVar *cell, long double *value) {
  return Guarded([&] { *value = ValueToFloat(*cell); });
}

int32_t KoralExternManager::ToInteger(CVar *cell, int32_t *value) {
  return Guarded([&] { *value = ValueToInt32(*cell); });
}

int32_t KoralExternManager::ToText(CVar *cell, char **text) {
  return Guarded([&] { *text = const_cast<char *>(ValueToStringData(*cell)); });
}

int32_t KoralExternManager::TextLength(CVar *cell, int32_t *length) {
  return Guarded([&] { *length = ValueLength(*cell); });
}

int32_t KoralExternManager::GetProperty(CVar *object, const char *name, CVar *result) {
  return Guarded([&] {
    IBDispatch *dispatch = DispatchOfCell(*object);
    uint32_t handle = 0;
    if (!dispatch->FindMember(InternNameCopy(name), &handle, 0)) RaiseErrorText(285, name);
    GetValueAt(dispatch, handle, *result);
  });
}

int32_t KoralExternManager::GetElement(CVar *object, CVar *result, int32_t keyCount, CVar **keys) {
  return Guarded([&] {
    IBDispatch *dispatch = DispatchOfCell(*object);
    const ElementKeys found(keyCount, keys);
    GetValueAt(dispatch, found.Find(dispatch), *result);
  });
}

// The function runs as a task run at once does: its errors are reported
// where they are raised (a script try block inside it takes them) and end
// it; the answer is then the error's number.
int32_t KoralExternManager::CallFunction(CVar *function, CVar *result, int32_t argumentCount, CVar **arguments) {
  uint32_t callee = 0;
  if (const int32_t failed = Guarded([&] { callee = CalleeOf(*function); })) return failed;
  IKoralSchedule *queue = GetTaskQueue();
  TaskArguments cells = queue->AllocArgCells(argumentCount);
  for (int32_t i = 0; i < argumentCount; ++i) CVar::Assign(*arguments[i], *cells[static_cast<size_t>(i)]);
  SetErrorWord(0);
  TaskResult value = queue->RunNow(nullptr, callee, std::move(cells));
  if (!value) return GetErrorWord() ? Failed() : 0;
  if (result) CVar::Assign(**value, *result);
  return 0;
}

// ---- 19 to 28: setting cells, members and elements; evaluation ----

void KoralExternManager::SetLogical(CVar *cell, int32_t value) { CVar::SetLogical(*cell, value != 0); }

void KoralExternManager::SetNumber(CVar *cell, uint32_t mantissaLow, uint32_t mantissaHigh, uint16_t signExponent) {
  // The 80-bit float's bytes: the 64-bit mantissa, low word first, then the
  // sign and exponent.
  long double x = 0;
  unsigned char bytes[10];
  std::memcpy(bytes, &mantissaLow, 4);
  std::memcpy(bytes + 4, &mantissaHigh, 4);
  std::memcpy(bytes + 8, &signExponent, 2);
  std::memcpy(&x, bytes, sizeof bytes);
  CVar::SetFloat(*cell, x);
}

void KoralExternManager::SetInteger(CVar *cell, int32_t value) { CVar::SetInt(*cell, value); }

void KoralExternManager::SetText(CVar *cell, const char *text) { CVar::SetCString(*cell, text ? text : ""); }

// The string's length is n from the start: the plug-in fills the n
// characters. The buffer starts cleared, so no stale memory shows through
// what it leaves unfilled.
char *KoralExternManager::MakeTextBuffer(CVar *cell, int32_t n) {
  CVar::AllocString(*cell, n);
  TextRecord *text = CVar::TextRecordOf(*cell);
  std::memset(text->text, 0, static_cast<size_t>(text->length) + 1);
  return text->text;
}

// No check and no error, but no stray pointer either: a cell that holds no
// string has no text.
char *KoralExternManager::CellText(CVar *cell) {
  return CVar::IsStringTag(cell->tag) ? CVar::TextRecordOf(*cell)->text : nullptr;
}

int32_t KoralExternManager::SetProperty(CVar *object, const char *name, CVar *value) {
  return Guarded([&] {
    IBDispatch *dispatch = DispatchOfCell(*object);
    PutValueAt(dispatch, FindMemberOrFail(dispatch, InternNameCopy(name), true), *value);
  });
}

int32_t KoralExternManager::SetElement(CVar *object, int32_t keyCount, CVar **keys, CVar *value) {
  return Guarded([&] {
    IBDispatch *dispatch = DispatchOfCell(*object);
    const ElementKeys found(keyCount, keys);
    PutValueAt(dispatch, found.Find(dispatch), *value);
  });
}

int32_t KoralExternManager::Evaluate(CVar *result, const char *expression) {
  ScopedCell value;
  SetErrorWord(0);
  if (EvaluateExpressionText(expression ? expression : "", *value))
    CVar::Assign(*value, *result);
  else if (const uint16_t number = GetErrorWord())
    ShowErrorMessage(number, ::GetErrorText().c_str(), nullptr);
  return 0;
}

void KoralExternManager::Copy(CVar *target, CVar *source) { CVar::Assign(*source, *target); }

// ---- The end of a plug-in function that raised ----

void RaiseExternReturnError() {
  const uint16_t number = GetErrorWord();
  const std::string text = GetErrorText();
  RaiseErrorText(number ? number : kErrorExternFunction, text.c_str());
}

void ShowExternReturnError() {
  const uint16_t number = GetErrorWord();
  ShowErrorMessage(number ? number : kErrorExternFunction, GetErrorText().c_str(), nullptr);
}

// ---- NativeThisScope ----

CVar *NativeThisScope::InnermostCell() {
  NativeThisScope *scope = s_innermost;
  if (!scope || !scope->m_object) return nullptr;
  if (!scope->m_filled) {
    CVar::Init(scope->m_cell);
    CVar::SetObject(scope->m_cell, scope->m_object);
    scope->m_filled = true;
  }
  return &scope->m_cell;
}
