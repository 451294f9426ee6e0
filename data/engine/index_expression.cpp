// Expression keys computed by the script's virtual machine. The expression
// is compiled once into a code block; each key is the block's value on the
// engine's record, evaluated in the table's work area with the driver's
// record pointed at the engine's buffer. Nothing is raised out of a
// callback: a failure answers 2, and a script error is left pending for
// the driver to raise after the engine call.
#include "data/engine/index_expression.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_values.h"
#include "data/engine/key_bcd_text.h"
#include "data/engine/sized_blocks.h"
#include "data/engine/table_charset.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/compiler_messages.h"
#include "foundation/memory_block.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/command_strings.h"
#include "script/vm/conversions.h"

namespace {

constexpr uint32_t kDone = 0;
constexpr uint32_t kFailed = 2;
constexpr size_t kExpressionSize = 221;
constexpr size_t kLanguageDriverSize = 32;
constexpr size_t kDescriptorSize = sizeof(EngineFieldDescriptor);
constexpr uint16_t kAreaGone = 0xFFFF;
constexpr uint8_t kLogicalFieldTag = 23;  // a logical field as the key callbacks read it
constexpr int kTypeMismatchError = 163;
constexpr int kLogicalTypeText = 132;     // compiler text "logical"


struct IndexContext {
  EngineIndexObject object;
  std::string expression;
  std::string languageDriver;
  CTableCharset charset;  // the table's set, in which the engine keeps the expression
  CVar code;              // the compiled expression
  EngineFieldDescriptor *fields = nullptr;
  uint16_t fieldCount = 0;
  bool keyTypeGiven = false;
  int16_t keyLength = 0;
  int16_t keyType = 0;
  CallbackDriverContext driver;
  CMerlaDriver *matchedDriver = nullptr;         // a table's driver found to read the described fields
  std::unique_ptr<CMerlaDriver> describedDriver;  // lent for the described fields when no table's driver does
};

IndexContext &ContextOf(EngineIndexObject *index) { return *static_cast<IndexContext *>(index->context); }

// The engine hands back the expression in the table's set; the script
// compiler reads the program's.
bool CompileKeyExpression(const IndexContext &context, const char *expression, CVar &code) {
  std::string text(expression);
  context.charset.ToProgram(text.data(), text.data(), static_cast<int32_t>(text.size()), true);
  return MakeXbaseBlockFromText(text.c_str(), code);
}

void Release(IndexContext *context) {
  CVar::Release(context->code);
  FreeBlock(context->fields, static_cast<uint32_t>(context->fieldCount * kDescriptorSize));
  delete context;
}

// The code and constant pool of a compiled block, as stored.
std::vector<uint8_t> CompiledBytes(const CVar &block) {
  const auto *data = static_cast<const uint8_t *>(GetMemoryBlockRegistry()->DataOf(CVar::GetCodeBlock(block)));
  if (!data) return {};
  uint32_t total = 0;
  std::memcpy(&total, data + 4, sizeof total);
  return std::vector<uint8_t>(data + kCodeBlockHeader, data + kCodeBlockHeader + total);
}

// Leaves a script error pending for the driver that called the engine.
void KeepPendingError() {
  PendingError &pending = PendingRuntimeError();
  if (pending.number == 0 && GetErrorWord()) pending = PendingError{GetErrorWord(), GetErrorText()};
  SetErrorWord(0);
}

// A driver outside the work areas stands in the reserved internal area
// while it evaluates, so that the expression's names are its fields.
class InternalAreaStandIn {
 public:
  explicit InternalAreaStandIn(CMerlaDriver &driver)
      : m_previous(CurrentContext().areas[kScratchWorkArea]) {
    SetAreaSlot(CurrentContext(), kScratchWorkArea, static_cast<int16_t>(driver.GetDriverSlot()));
  }
  ~InternalAreaStandIn() { SetAreaSlot(CurrentContext(), kScratchWorkArea, m_previous); }
  InternalAreaStandIn(const InternalAreaStandIn &) = delete;
  InternalAreaStandIn &operator=(const InternalAreaStandIn &) = delete;

 private:
  int16_t m_previous;
};

// Evaluates the context's expression on a record (none: on the driver's
// current record) in the table's work area; false with the error pending.
bool Evaluate(IndexContext &context, CMerlaDriver &driver, const void *record, CVar &value) {
  const uint16_t selected = CurrentWorkArea();
  std::optional<InternalAreaStandIn> standIn;
  if (driver.GetWorkArea() < kWorkAreaCount) {
    SelectWorkArea(driver.GetWorkArea());
  } else {
    standIn.emplace(driver);
    SelectWorkArea(kScratchWorkArea);
  }
  bool ran;
  {
    std::optional<FilterEvaluationScope> scope;
    std::optional<ConditionEvaluationScope> own;
    if (record) scope.emplace(driver, static_cast<uint8_t *>(const_cast<void *>(record)));
    else own.emplace(driver);
    ran = EvalCodeBlockValue(CVar::GetCodeBlock(context.code), value);
  }
  SelectWorkArea(selected);
  if (!ran) KeepPendingError();
  return ran;
}

// A driver without fields of its own (one lent for an engine call, or a
// table closed for the call) reads the fields the engine described for the
// expression while a key is made through it.
class DescribedFields {
 public:
  DescribedFields(CMerlaDriver &driver, const IndexContext &context)
      : m_driver(driver), m_borrowed(driver.BorrowKeyFields(context.fields, context.fieldCount)) {}
  ~DescribedFields() {
    if (m_borrowed) m_driver.ReturnKeyFields();
  }
  DescribedFields(const DescribedFields &) = delete;
  DescribedFields &operator=(const DescribedFields &) = delete;

 private:
  CMerlaDriver &m_driver;
  bool m_borrowed;
};

// Key type and length from the type of the expression's value.
bool ChooseKeyType(const CVar &value, bool bcd, int16_t &type, int16_t &length) {
  const int16_t numberType = bcd ? kIndexKeyBcd : kIndexKeyDouble;
  const int16_t numberLength = bcd ? 12 : 8;
  switch (value.tag) {
    case 21:
    case 22:
      type = bcd ? kIndexKeyBcd : kIndexKeyNumericField;
      length = bcd ? 12 : static_cast<int16_t>(ReadFieldRef(value).width);
      return true;
    case 23: type = kIndexKeyLogical, length = static_cast<int16_t>(ReadFieldRef(value).width); return true;
    case 24: type = kIndexKeyDate, length = static_cast<int16_t>(ReadFieldRef(value).width); return true;
    case 25: type = kIndexKeyCharacter, length = static_cast<int16_t>(ReadFieldRef(value).width); return true;
    case TAG_INT:
    case TAG_FLOAT:
    case TAG_BLANK_INT:
    case TAG_BLANK_FLOAT: type = numberType, length = numberLength; return true;
    case TAG_LOGICAL:
    case TAG_BLANK_LOGICAL: type = kIndexKeyLogical, length = 1; return true;
    case TAG_DATE:
    case TAG_BLANK_DATE: type = kIndexKeyDate, length = 8; return true;
    case TAG_STRING:
    case TAG_BLANK_STRING: type = kIndexKeyCharacter, length = static_cast<int16_t>(StoreTextOf(value, 0x7FFF).size()); return true;
    default: return false;
  }
}

void PutNumber(long double number, bool bcd, uint8_t *key) {
  if (bcd) return LongDoubleToKeyBcd(number, key);
  const double d = static_cast<double>(number);
  std::memcpy(key, &d, sizeof d);
}

// Writes the value's key by the index's key type.
void WriteKey(const IndexContext &context, CMerlaDriver &driver, const CVar &value, uint8_t *key) {
  const bool bcd = context.keyType == kIndexKeyBcd;
  const size_t length = static_cast<size_t>(context.keyLength);
  switch (value.tag) {
    case 21:
    case 22: {
      const std::string text = driver.GetFieldRawText(value);
      if (bcd) return ParseKeyBcd(text, key);
      return PutNumber(std::strtold(text.c_str(), nullptr), false, key);
    }
    case 23: key[0] = driver.GetLogical(value) ? 'T' : 'F'; return;
    case 24: {
      const int32_t day = driver.GetDate(value);
      return PutNumber(day == kBlankDay ? kBlankDateKeyValue : day, false, key);
    }
    case 25: {
      // Keys hold the table's own bytes: a field of this table is copied
      // as stored, any other text is converted into the table's set.
      const FieldRefParts parts = ReadFieldRef(value);
      std::memset(key, ' ', length);
      if (parts.slot == static_cast<int16_t>(driver.OwnerSlot())) {
        if (const uint8_t *bytes = driver.GetFieldReadPointer(value))
          std::memcpy(key, bytes, std::min<size_t>(length, parts.width));
        return;
      }
      const std::string text = StoreTextOf(value, static_cast<int32_t>(length));
      driver.ToTableChars(text.data(), reinterpret_cast<char *>(key),
                          static_cast<int32_t>(std::min(length, text.size())));
      return;
    }
    case TAG_INT:
    case TAG_FLOAT: return PutNumber(ValueToFloat(value), bcd, key);
    case TAG_BLANK_INT:
    case TAG_BLANK_FLOAT: return PutNumber(0, bcd, key);
    case TAG_LOGICAL: key[0] = ValueToLogical(value) ? 'T' : 'F'; return;
    case TAG_BLANK_LOGICAL: key[0] = 'F'; return;
    case TAG_DATE: return PutNumber(CVar::DatePairOf(value)->day, false, key);
    case TAG_BLANK_DATE: return PutNumber(kBlankDateKeyValue, false, key);
    case TAG_STRING: {
      const std::string text = StoreTextOf(value, static_cast<int32_t>(length));
      std::memset(key, ' ', length);
      driver.ToTableChars(text.data(), reinterpret_cast<char *>(key),
                          static_cast<int32_t>(std::min(length, text.size())));
      return;
    }
    default: std::memset(key, ' ', length); return;
  }
}

// Whether two names of a table name the same one: the whole names, or only
// their base names when one was taken before the open made it a full name.
bool SameTableName(const char *a, const char *b) {
  if (strcasecmp(a, b) == 0) return true;
  auto base = [](std::string name) {
    const size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    return name.substr(0, name.find('.'));
  };
  const bool bothFull = std::strpbrk(a, "\\/:") && std::strpbrk(b, "\\/:");
  return !bothFull && strcasecmp(base(a).c_str(), base(b).c_str()) == 0;
}

// The driver the context's work area holds, when it still holds the table;
// a driver outside the work areas (lent for the keys of a table no area
// holds, for as long as its cursor lives) is the context's own.
CMerlaDriver *LiveDriver(IndexContext &context) {
  CallbackDriverContext &caller = context.driver;
  CMerlaDriver *area = caller.workArea < kWorkAreaCount ? GetAreaDriver(caller.workArea) : caller.driver;
  if (!area || !caller.tableName[0] || !SameTableName(area->GetTableNameBuffer(), caller.tableName)) {
    caller.workArea = kAreaGone;
    caller.driver = nullptr;
    return nullptr;
  }
  // The selected area's driver when it holds the same table: of the same
  // database and by its whole name, since another database may hold a
  // table of that name with other fields.
  CMerlaDriver *selected = GetAreaDriver(CurrentWorkArea());
  if (selected && selected != area && selected->GetDatabaseHandle() == area->GetDatabaseHandle() &&
      strcasecmp(selected->GetTableNameBuffer(), area->GetTableNameBuffer()) == 0)
    return selected;
  return area;
}

// Whether an open driver's record layout is the one the engine described
// for the index: the same fields, by name, at the same places and widths.
bool ReadsDescribedFields(const CMerlaDriver &driver, const IndexContext &context) {
  if (!driver.IsOpen()) return true;  // a closed driver borrows the described fields
  const std::vector<EngineFieldDescriptor> &own = driver.FieldDescriptors();
  if (own.size() != context.fieldCount) return false;
  for (uint16_t n = 0; n < context.fieldCount; ++n) {
    const EngineFieldDescriptor &a = own[n], &b = context.fields[n];
    if (strncasecmp(a.name, b.name, sizeof a.name) != 0 || a.offset != b.offset || a.length != b.length) return false;
  }
  return true;
}

// The driver a key is made through: the table's own driver while it reads
// the fields the engine described, else one lent for those fields that the
// index keeps for its life. The engine also opens tables that no work area
// holds (the tables of an SQL statement, a clone) while the callback context
// still names the table worked on last: that table's fields, or none once
// its area has let it go, would make wrong keys or none, and a tag left
// without a key for a record it holds goes stale.
CMerlaDriver *KeyDriver(IndexContext &context) {
  if (context.describedDriver) return context.describedDriver.get();
  CMerlaDriver *driver = LiveDriver(context);
  if (driver && (driver == context.matchedDriver || ReadsDescribedFields(*driver, context))) {
    context.matchedDriver = driver;
    return driver;
  }
  context.describedDriver = std::make_unique<CMerlaDriver>(kNoWorkArea);
  context.describedDriver->LendForCallbacks(context.driver.tableName);
  return context.describedDriver.get();
}

uint32_t Build(const CallbackDriverContext &caller, EngineIndexExpressionRequest &request) {
  auto context = new IndexContext;
  CVar::Init(context->code);
  context->expression.assign(request.expression, strnlen(request.expression, kExpressionSize));
  context->languageDriver.assign(request.languageDriver, strnlen(request.languageDriver, kLanguageDriverSize));
  context->fields = request.fields;
  context->fieldCount = request.fieldCount;
  context->driver = caller;
  // The request's text buffers are copied: they go back here (the engine
  // never frees what the host allocated).
  FreeBlock(request.expression, kExpressionSize);
  FreeBlock(request.languageDriver, kLanguageDriverSize);
  request.expression = request.languageDriver = nullptr;
  request.fields = nullptr;
  context->object = EngineIndexObject{MerlaIndexObjectKeyGenCB,   MerlaIndexObjectRecFilterCB,
                                      MerlaIndexObjectKeyInfoCB,  MerlaIndexObjectExprEqualCB,
                                      MerlaIndexObjectSetExactCB, MerlaIndexObjectGetExactCB,
                                      MerlaIndexObjectKeyEndCB,   context};
  if (context->charset.Open(context->languageDriver) != 0) {
    Release(context);
    return kFailed;
  }
  if (!CompileKeyExpression(*context, context->expression.c_str(), context->code)) {
    KeepPendingError();
    Release(context);
    return kFailed;
  }
  context->keyType = request.keyType;
  context->keyLength = request.keyLength;
  context->keyTypeGiven = request.keyType != 0;
  CMerlaDriver *driver = KeyDriver(*context);
  // The value on the current record, with field reads answering their
  // placeholders, gives the key's type and length.
  CVar value;
  CVar::Init(value);
  const bool borrowed = driver->BorrowKeyFields(context->fields, context->fieldCount);
  ++KeyProbeMode;
  const bool ran = Evaluate(*context, *driver, nullptr, value);
  --KeyProbeMode;
  if (borrowed) driver->ReturnKeyFields();
  int16_t type = 0, length = 0;
  const bool typed = ran && ChooseKeyType(value, request.bcdKeys != 0, type, length);
  CVar::Release(value);
  if (!typed) {
    Release(context);
    return kFailed;
  }
  context->keyType = type;
  context->keyLength = length;
  request.indexObject = &context->object;
  return kDone;
}

}  // namespace

extern "C" uint32_t MerlaIndexExpressionCB(uint32_t type, uintptr_t clientData, void *record) {
  if (EngineIndexCallbacksSuppressed() || !record) return kFailed;
  auto &request = *static_cast<EngineIndexExpressionRequest *>(record);
  if (type == kCallbackIndexExpression) {
    request.expression = static_cast<char *>(AllocBlock(kExpressionSize));
    request.fields = static_cast<EngineFieldDescriptor *>(AllocBlock(static_cast<uint32_t>(request.fieldCount * kDescriptorSize)));
    request.languageDriver = static_cast<char *>(AllocBlock(kLanguageDriverSize));
    return kDone;
  }
  if (type != kCallbackIndexBuild || !request.expression || !clientData) return kFailed;
  return Build(*reinterpret_cast<const CallbackDriverContext *>(clientData), request);
}

extern "C" uint32_t MerlaIndexObjectKeyGenCB(EngineIndexObject *index, const void *record, uint32_t, void *key) {
  IndexContext &context = ContextOf(index);
  CMerlaDriver *driver = KeyDriver(context);
  DescribedFields fields(*driver, context);
  CVar value;
  CVar::Init(value);
  const bool ran = Evaluate(context, *driver, record, value);
  if (ran) {
    FilterEvaluationScope scope(*driver, static_cast<uint8_t *>(const_cast<void *>(record)));
    WriteKey(context, *driver, value, static_cast<uint8_t *>(key));
  }
  CVar::Release(value);
  return ran ? kDone : kFailed;
}

extern "C" uint32_t MerlaIndexObjectRecFilterCB(EngineIndexObject *index, const void *record, uint32_t,
                                                int32_t *holds) {
  IndexContext &context = ContextOf(index);
  CMerlaDriver *driver = KeyDriver(context);
  DescribedFields fields(*driver, context);
  CVar value;
  CVar::Init(value);
  bool ran = Evaluate(context, *driver, record, value);
  bool truth = false;
  if (ran) {
    // Judged as a logical, never written as a key: a condition of another
    // type is error 163, not a number written into its one-byte verdict.
    FilterEvaluationScope scope(*driver, static_cast<uint8_t *>(const_cast<void *>(record)));
    if (value.tag == kLogicalFieldTag) {
      truth = driver->GetLogical(value);
    } else if (value.tag == TAG_LOGICAL || value.tag == TAG_BLANK_LOGICAL) {
      truth = value.tag == TAG_LOGICAL && ValueToLogical(value) != 0;
    } else {
      SetErrorWord(kTypeMismatchError);
      SetErrorText(CompilerMessage(kLogicalTypeText));
      KeepPendingError();
      ran = false;
    }
  }
  CVar::Release(value);
  if (holds) *holds = truth ? 1 : 0;
  return ran ? kDone : kFailed;
}

extern "C" uint32_t MerlaIndexObjectKeyInfoCB(EngineIndexObject *index, int16_t *keyType, int16_t *keyLength, void *,
                                              void *) {
  const IndexContext &context = ContextOf(index);
  if (keyType) *keyType = context.keyType;
  if (keyLength) *keyLength = context.keyLength;
  return kDone;
}

extern "C" uint32_t MerlaIndexObjectExprEqualCB(EngineIndexObject *index, const char *expression) {
  const IndexContext &context = ContextOf(index);
  CVar other;
  CVar::Init(other);
  const bool compiled = expression && CompileKeyExpression(context, expression, other);
  if (!compiled) SetErrorWord(0);
  const bool equal = compiled && CompiledBytes(other) == CompiledBytes(context.code);
  CVar::Release(other);
  return equal ? 1 : 0;
}

extern "C" uint32_t MerlaIndexObjectSetExactCB(void *, void *, void *) { return kDone; }
extern "C" uint32_t MerlaIndexObjectGetExactCB(void *, void *, void *) { return kDone; }

extern "C" uint32_t MerlaIndexObjectKeyEndCB(EngineIndexObject *index) {
  Release(&ContextOf(index));
  return kDone;
}
