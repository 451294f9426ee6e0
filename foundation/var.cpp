// Initialising, copying, releasing and assigning script value cells. Setters
// build the new value completely (with its references) before they release
// the old one, so a cell can be set from what it held itself.
#include "foundation/var.h"

#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/set_parent.h"
#include "foundation/field_reference.h"
#include "foundation/runtime_error.h"
#include "foundation/shared_values.h"
#include "foundation/value_objects.h"
#include "foundation/watched_cells.h"
#include "foundation/memory_block.h"
#include "platform/mfc/supports.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

const uint32_t TagFlags[64] = {
    0x0,    0x404,  0x408,  0x414,  0x402,  0x401,  0x401,  0x1401,  // 0-7
    0x401,  0x404,  0x420,  0x428,  0x401,  0x401,  0x1401, 0x404,   // 8-15
    0x400,  0x400,  0x400,  0x400,  0x400,  0x801,  0x1801, 0x802,   // 16-23
    0x808,  0x804,  0x814,  0x828,  0x1801, 0x801,  0x801,  0x800,   // 24-31
    0x201,  0x1201, 0x202,  0x4208, 0x4204, 0x4220, 0x4228, 0x200,   // 32-39
    0x4200, 0x4208, 0x4204, 0x4280, 0x2240, 0x240,  0x200,  0x800,   // 40-47
    0x2200, 0x200,  0x301,  0x1301, 0x302,  0x4308, 0x4304, 0x4320,  // 48-55
    0x4328, 0x300,  0x300,  0x32F,  0x300,  0x200,  0x200,  0x200,   // 56-63
};

namespace {
// The text of null and of the blank pointer pair.
char emptyText[1] = {0};

// The text that `GetText` makes of values that are not strings: at most 254
// characters and a NUL.
constexpr size_t kGetTextBuffer = 255;

void *BlockOfCodeRef(uint32_t codeRef) {
  return codeRef > kMaxNameIdCodeRef ? GetMemoryBlockRegistry()->DataOf(codeRef) : nullptr;
}

// Adds or drops one reference of everything the cell holds; tag and payload
// stay. Inline dates and strings whose text the cell does not own hold none.
void CountReferences(CVar &cell, bool add) {
  if (!CVar::HoldsReference(cell)) return;
  auto object = [add](ISupports *held) {
    if (!held) return;
    if (add)
      held->AddRef();
    else
      held->Release();
  };
  auto block = [add](void *held) {
    if (!held) return;
    if (add)
      GetMemoryBlockRegistry()->AddRef(held);
    else
      GetMemoryBlockRegistry()->Release(held);
  };
  if (CVar::IsDateTag(cell.tag)) {
    if (cell.w0.object != SharedDateObject()) object(cell.w0.object);
    return;
  }
  switch (cell.tag) {
    case TAG_STRING: case TAG_BLANK_STRING:
      if (!(cell.marks & 1)) object(cell.w0.object);
      break;
    case TAG_OBJECT:
      object(cell.w0.object);
      break;
    case TAG_CODEBLOCK:
      block(BlockOfCodeRef(cell.w0.codeRef));
      object(cell.w12.bound.object);
      break;
    case TAG_FUNCTION:
      object(cell.w12.bound.object);
      break;
    case TAG_POINTER_PAIR:
      block(cell.w0.block);
      break;
    default:
      break;
  }
}

// Moves a freshly built value (with its references) into the cell after
// releasing what the cell held. Marks and the read-only byte stay.
void Replace(CVar &cell, const CVar &fresh) {
  CVar::Release(cell);
  cell.w0 = fresh.w0;
  cell.w12 = fresh.w12;
  cell.record = fresh.record;
  cell.tag = fresh.tag;
}

void SetTextMarks(CVar &cell, bool notOwned) {
  cell.marks = notOwned ? (cell.marks | kMarkTextNotOwned) : (cell.marks & ~kMarkTextNotOwned);
}

// Null holds the empty text, not owned.
void NullPayload(CVar &cell) {
  CVar::SetStringRef(cell, emptyText, 0);
  cell.tag = TAG_NULL;
}

// Words 0 to 3 of a value held through an object: the object, its interface
// 2, no member, and the record of its text or date (null for other objects).
void SetObjectWords(CVar &cell, ISupports *object, IBDispatch *dispatch, void *record) {
  cell.w0.object = object;
  cell.w12.obj.dispatch = dispatch;
  cell.w12.obj.member = 0;
  cell.record = record;
}

// Makes the cell hold a new reference of `object` under `tag`.
void SetHeldObject(CVar &cell, uint8_t tag, ISupports *object, IBDispatch *dispatch, void *record) {
  object->AddRef();
  CVar fresh{};
  SetObjectWords(fresh, object, dispatch, record);
  fresh.tag = tag;
  Replace(cell, fresh);
}

// A new Date object holding `pair`, owned by `fresh` under `tag`.
void NewDateValue(CVar &fresh, uint8_t tag, DatePair pair) {
  DatePair *record = nullptr;
  ISupports *script = ValueObjects().NewDateObject(pair, &record);
  SetObjectWords(fresh, script, GetInterfaceAs<IBDispatch>(script, IID_IBDispatch), record);
  fresh.tag = tag;
}

void SetNewDate(CVar &cell, uint8_t tag, DatePair pair) {
  CVar fresh{};
  NewDateValue(fresh, tag, pair);
  Replace(cell, fresh);
}

void SetInlineDate(CVar &cell, uint8_t tag, int32_t day, int32_t ms) {
  cell.w0.object = SharedDateObject();
  cell.w12.date = DatePair{day, ms};
  cell.record = nullptr;
  cell.tag = tag;
}

// Replaces the cell's value by a string of its own under `tag`: a new buffer
// of n + 1 bytes that `fill` writes, and a length word of `length`. The old
// value goes only after the buffer is filled, so `fill` may read it.
template <class Fill>
void SetOwnedString(CVar &cell, uint8_t tag, int32_t n, int32_t length, Fill fill) {
  CVar fresh{};
  CVar::AllocText(fresh, n + 1);
  fill(fresh.w12.text.text);
  fresh.w12.text.length = length;
  fresh.tag = tag;
  CVar::WrapStringObject(fresh);
  Replace(cell, fresh);
  SetTextMarks(cell, false);
}

// An owned copy of `length` bytes of `text` (nothing for a null text or a
// negative length) under `tag`.
void SetStringCopy(CVar &cell, uint8_t tag, const char *text, int32_t length) {
  if (!text || length < 0) length = 0;
  SetOwnedString(cell, tag, length, length, [&](char *buffer) {
    if (length > 0) std::memcpy(buffer, text, length);
    buffer[length] = 0;
  });
}

// The reference count of an object, read by adding and dropping one.
int32_t ObjectRefCount(ISupports *object) {
  int32_t count = object->AddRef();
  object->Release();
  return count - 1;
}

// Assignment of a string whose text `from` does not own: `to` reuses its own
// String object when nobody else holds it, else gets a new one.
void AssignTextCopy(const char *text, int32_t length, CVar &to) {
  if (!text || length < 0) length = 0;
  if (CVar::IsStringTag(to.tag) && !(to.marks & 1) && to.w0.object && ObjectRefCount(to.w0.object) <= 1) {
    if (TextRecord *pair = ValueObjects().StringRecordOf(to.w0.object)) {
      // The source may lie inside the buffer about to be replaced.
      std::string keep;
      if (text && pair->text && text >= pair->text && text <= pair->text + pair->length) {
        keep.assign(text, length);
        text = keep.data();
      }
      ValueObjects().SetStringLength(to.w0.object, length);
      if (length > 0) std::memmove(pair->text, text, length);
      pair->text[length] = 0;
      to.tag = TAG_STRING;
      return;
    }
  }
  SetStringCopy(to, TAG_STRING, text, length);
}
}  // namespace

// ---- CVar::Init ----
void CVar::Init(CVar &cell) {
  cell.tag = TAG_LOGICAL;
  cell.w0.n = 0;
  cell.readOnly = 0;
  cell.marks &= ~kMarkWatched;
}

// ---- CVar::SetTag ----
void CVar::SetTag(CVar &cell, uint8_t tag) {
  cell.tag = tag;
  cell.readOnly = 0;
  cell.marks &= ~kMarkWatched;
}

// ---- CVar::Clear ----
void CVar::Clear(CVar &cell) {
  Release(cell);
  cell.tag = TAG_LOGICAL;
  cell.w0.n = 0;
}

// ---- CVar::Release ----
void CVar::Release(CVar &cell) { CountReferences(cell, false); }

// ---- CVar::AddRefOwned ----
void CVar::AddRefOwned(CVar &cell) { CountReferences(cell, true); }

// ---- Setters ----
void CVar::SetInt(CVar &cell, int32_t n) {
  Release(cell);
  cell.tag = TAG_INT;
  cell.w0.n = n;
}

void CVar::SetLogical(CVar &cell, int b) {
  Release(cell);
  cell.tag = TAG_LOGICAL;
  cell.w0.n = b ? 1 : 0;
}

void CVar::SetFloat(CVar &cell, long double x) {
  Release(cell);
  // Bytes 0-9 hold the 80-bit extended real: the 64-bit mantissa, then the
  // sign and exponent.
  cell.w0.block = nullptr;
  cell.w12.second = nullptr;
  std::memcpy(&cell, &x, 10);
  cell.tag = TAG_FLOAT;
}

void CVar::SetString(CVar &cell, const char *text, int32_t n) { SetStringCopy(cell, TAG_STRING, text, n); }

void CVar::SetCString(CVar &cell, const char *text) {
  SetString(cell, text ? text : "", text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

void CVar::AllocString(CVar &cell, int32_t n) {
  if (n < 0) n = 0;
  SetOwnedString(cell, TAG_STRING, n, n, [](char *buffer) { buffer[0] = 0; });
}

void CVar::SetStringRef(CVar &cell, const char *text, int32_t length) {
  cell.w0.object = SharedStringObject();
  cell.w12.text = TextRecord{const_cast<char *>(text), length};
  cell.record = nullptr;
  cell.tag = TAG_STRING;
  SetTextMarks(cell, true);
}

void CVar::SetStringObject(CVar &cell, ISupports *object) {
  auto *dispatch = GetInterfaceAs<IBDispatch>(object, IID_IBDispatch);
  TextRecord *record = dispatch ? ValueObjects().StringRecordOf(object) : nullptr;
  if (!record) {
    Clear(cell);
    return;
  }
  SetHeldObject(cell, TAG_STRING, object, dispatch, record);
  SetTextMarks(cell, false);
}

void CVar::SetDate(CVar &cell, int32_t day) { SetNewDate(cell, TAG_DATE, DatePair{day, 0}); }

void CVar::SetTime(CVar &cell, int32_t ms) { SetNewDate(cell, TAG_TIME, DatePair{0, ms}); }

void CVar::SetDateTime(CVar &cell, int32_t day, int32_t ms) {
  SetNewDate(cell, TAG_DATETIME, DatePair{day, ms});
}

void CVar::SetDateConst(CVar &cell, int32_t day) { SetInlineDate(cell, TAG_DATE, day, 0); }

void CVar::SetTimeConst(CVar &cell, int32_t ms) { SetInlineDate(cell, TAG_TIME, 0, ms); }

void CVar::SetDateTimeConst(CVar &cell, int32_t day, int32_t ms) {
  SetInlineDate(cell, TAG_DATETIME, day, ms);
}

void CVar::SetDateTimeObject(CVar &cell, ISupports *object) {
  auto *dispatch = GetInterfaceAs<IBDispatch>(object, IID_IBDispatch);
  DatePair *record = dispatch ? ValueObjects().DateRecordOf(object) : nullptr;
  if (!record) {
    Clear(cell);
    return;
  }
  SetHeldObject(cell, TAG_DATETIME, object, dispatch, record);
}

void CVar::SetObject(CVar &cell, ISupports *object) {
  auto *dispatch = GetInterfaceAs<IBDispatch>(object, IID_IBDispatch);
  if (!dispatch) {
    // A cell that held a reference is left logical false; any other keeps
    // its value.
    if (HoldsReference(cell)) Clear(cell);
    return;
  }
  SetHeldObject(cell, TAG_OBJECT, object, dispatch, nullptr);
}

void CVar::TakeObject(CVar &cell, ISupports *object, IBDispatch *dispatch) {
  CVar fresh{};
  SetObjectWords(fresh, object, dispatch, nullptr);
  fresh.tag = TAG_OBJECT;
  Replace(cell, fresh);
}

namespace {
// Words 1 and 2 of a function reference or code block bound to `object`, with
// the object's reference added.
void BindObject(CVar &fresh, ISupports *object) {
  fresh.w12.bound.object = nullptr;
  fresh.w12.bound.dispatch = nullptr;
  if (!object) return;
  object->AddRef();
  fresh.w12.bound.object = object;
  fresh.w12.bound.dispatch = GetInterfaceAs<IBDispatch>(object, IID_IBDispatch);
}
}  // namespace

void CVar::SetFunctionRef(CVar &cell, int16_t nameId, ISupports *object) {
  if (nameId == 0) {
    Clear(cell);
    return;
  }
  CVar fresh{};
  fresh.w0.n = static_cast<uint16_t>(nameId);
  BindObject(fresh, object);
  fresh.tag = TAG_FUNCTION;
  Replace(cell, fresh);
}

void CVar::SetCodeBlock(CVar &cell, uint32_t codeRef, ISupports *object) {
  CVar fresh{};
  fresh.w0.codeRef = codeRef;
  if (void *block = BlockOfCodeRef(codeRef)) GetMemoryBlockRegistry()->AddRef(block);
  BindObject(fresh, object);
  fresh.tag = TAG_CODEBLOCK;
  Replace(cell, fresh);
}

void CVar::SetCodeOrFunction(CVar &cell, uint32_t codeRef, ISupports *object) {
  if (codeRef > kMaxNameIdCodeRef)
    SetCodeBlock(cell, codeRef, object);
  else
    SetFunctionRef(cell, static_cast<int16_t>(codeRef), object);
}

void CVar::SetPointerPair(CVar &cell, void *block, void *second) {
  CVar fresh{};
  fresh.w0.block = block;
  fresh.w12.second = second;
  fresh.tag = TAG_POINTER_PAIR;
  Replace(cell, fresh);
  SetTextMarks(cell, false);
}

void CVar::SetBlank(CVar &cell, uint8_t tag, int32_t n) {
  switch (tag) {
    case TAG_BLANK_DATE: case TAG_BLANK_TIME: case TAG_BLANK_DATETIME:
      SetNewDate(cell, tag, DatePair{kBlankDay, kBlankTime});
      return;
    case TAG_BLANK_STRING:
      if (n < 0) n = 0;
      SetOwnedString(cell, TAG_BLANK_STRING, n, 0, [n](char *buffer) {
        std::memset(buffer, ' ', n);
        buffer[n] = 0;
      });
      return;
    case TAG_NULL:
      Release(cell);
      NullPayload(cell);
      return;
    default:
      Release(cell);
      cell.tag = tag;
      return;
  }
}

void CVar::SetEmptyOfType(CVar &cell, uint8_t tag) {
  uint32_t flags = TagFlags[tag & 63];
  if (flags & TF_CHARACTER)
    SetString(cell, "", 0);
  else if (flags & TF_LOGICAL)
    SetLogical(cell, 0);
  else if ((flags & (TF_DATE | TF_TIME)) == (TF_DATE | TF_TIME))
    SetDateTime(cell, kBlankDay, kBlankTime);
  else if (flags & TF_TIME)
    SetTime(cell, kBlankTime);
  else if (flags & TF_DATE)
    SetDate(cell, kBlankDay);
  else if (flags & TF_FLOAT)
    SetBlank(cell, TAG_BLANK_FLOAT, 0);
  else if (flags & TF_NUMERIC)
    SetBlank(cell, TAG_BLANK_INT, 0);
}

void CVar::MakeUnique(CVar &cell) {
  if (!IsStringTag(cell.tag)) return;
  if (!(cell.marks & 1) && cell.w0.object && ObjectRefCount(cell.w0.object) <= 1) return;
  const TextRecord *text = TextRecordOf(cell);
  SetStringCopy(cell, cell.tag, text->text, text->length);
}

// ---- Text storage ----
void CVar::AllocText(CVar &cell, int32_t n) {
  cell.w0.object = SharedStringObject();
  cell.w12.text.text = static_cast<char *>(AllocTextBlock(n));
  cell.w12.text.length = 0;
  cell.record = nullptr;
}

void CVar::WrapStringObject(CVar &cell) {
  TextRecord *record = nullptr;
  ISupports *script = ValueObjects().NewStringObject(cell.w12.text, &record);
  SetObjectWords(cell, script, GetInterfaceAs<IBDispatch>(script, IID_IBDispatch), record);
  SetTextMarks(cell, false);
}

// ---- CVar::Assign ----
void CVar::Assign(const CVar &from, CVar &target) {
  CVar *to = &target;
  // A member reference stands for a member of its owner: the owner stores it.
  if (to->tag == TAG_OBJECT && to->w12.obj.member != 0) {
    ISupports *owner = to->w0.object;
    if (from.tag == TAG_OBJECT) {
      auto *child = GetInterfaceAs<ISetParent>(from.w0.object, IID_ISetParent);
      if (child && (owner->GetInterface(IID_IReport) || owner->GetInterface(IID_IControlContainer)))
        child->SetParent(owner);
    }
    to->w12.obj.dispatch->PutValue(to->w12.obj.member, from);
    return;
  }
  if (to->tag == TAG_REFERENCE) to = to->w0.cell;
  if (to->readOnly) RaiseError(192);

  // Numbers and logicals into a cell holding no reference, the most common
  // assignment: nothing to count, convert or let go.
  if (IsPlainNumber(from.tag) && !HoldsReference(*to)) {
    CopyPlainNumber(from, *to);
    if (to->marks & kMarkWatched) NotifyWatchedCell(to, 1);
    return;
  }

  if (IsStringTag(from.tag) && (from.marks & 1)) {
    const TextRecord *text = TextRecordOf(from);
    AssignTextCopy(text->text, text->length, *to);
  } else if (IsStringTag(from.tag)) {
    CVar copy = from;
    AddRefOwned(copy);
    Replace(*to, copy);
    to->reserved = from.reserved;
    to->marks = (to->marks & ~kMarkTextNotOwned) | (from.marks & kMarkTextNotOwned);
  } else if (from.tag == TAG_SQL_CHAR) {
    int32_t width = FieldWidth(from);
    std::string text(width + 1, '\0');
    // The read ends the text where the field's characters end; the rest of
    // the buffer is no part of the value.
    const int32_t length = GetFieldRefText(from, text.data(), 0, width, 0);
    AssignTextCopy(text.data(), std::clamp<int32_t>(length, 0, width), *to);
  } else {
    CVar copy = from;
    uint32_t flags = Flags(copy);
    if (flags & TF_FIELD) {
      if (flags & TF_MEMO)
        MemoFieldToString(copy);
      else
        FieldRefToValue(copy);
    } else if (IsDateTag(copy.tag) && copy.w0.object == SharedDateObject()) {
      NewDateValue(copy, copy.tag, copy.w12.date);
    } else {
      AddRefOwned(copy);
    }
    Replace(*to, copy);
    to->reserved = from.reserved;
    if (copy.tag == TAG_NULL || copy.tag == TAG_BLANK_POINTER_PAIR) SetTextMarks(*to, true);
  }
  if (to->marks & kMarkWatched) NotifyWatchedCell(to, 1);
}

// ---- Getters ----
ISupports *CVar::GetObject(const CVar &cell) {
  if (!(Flags(cell) & TF_HOLDS_OBJECT)) RaiseTypeError(136);
  return cell.w0.object;
}

uint32_t CVar::GetCodeBlock(const CVar &cell) {
  if (cell.tag != TAG_CODEBLOCK) RaiseTypeError(139);
  return cell.w0.codeRef;
}

const char *CVar::GetCodeBlockSource(const CVar &cell) {
  auto *block = static_cast<const char *>(BlockOfCodeRef(GetCodeBlock(cell)));
  if (!block) return nullptr;
  // Block layout: flags, total size of code and pool, pool size, code size
  // (32 bits each), the code, the pool, then the source text.
  int32_t total;
  std::memcpy(&total, block + 4, sizeof total);
  return block + 16 + total;
}

int16_t CVar::GetFunctionIndex(const CVar &cell) {
  if (cell.tag != TAG_FUNCTION) RaiseTypeError(137);
  return static_cast<int16_t>(cell.w0.n & 0xFFFF);
}

uint32_t CVar::GetCodeRef(const CVar &cell) {
  if (cell.tag == TAG_CODEBLOCK) return cell.w0.codeRef;
  return static_cast<uint16_t>(GetFunctionIndex(cell));
}

const char *CVar::GetText(const CVar &cell) {
  uint32_t flags = Flags(cell);
  if ((flags & TF_CHARACTER) && (flags & TF_SCRIPT)) return TextRecordOf(cell)->text;
  if (!(flags & TF_FIELD) || !(flags & (TF_CHARACTER | TF_MEMO))) RaiseTypeError(131);
  static std::array<char, kGetTextBuffer> buffer;
  CVar copy = cell;
  if (flags & TF_MEMO)
    MemoFieldToString(copy);
  else
    FieldRefToValue(copy);
  const TextRecord *text = TextRecordOf(copy);
  size_t n = std::min<size_t>(text->text ? std::max(text->length, 0) : 0, kGetTextBuffer - 1);
  if (n) std::memcpy(buffer.data(), text->text, n);
  buffer[n] = 0;
  Release(copy);
  return buffer.data();
}

long double CVar::GetFloat(const CVar &cell) {
  long double x = 0;
  std::memcpy(&x, &cell, 10);
  return x;
}

DatePair *CVar::DatePairOf(CVar &cell) {
  if (cell.w0.object == SharedDateObject()) return &cell.w12.date;  // inline
  return static_cast<DatePair *>(cell.record);
}

const DatePair *CVar::DatePairOf(const CVar &cell) { return DatePairOf(const_cast<CVar &>(cell)); }

// ---- BlankValueOfType ----
void CVar::BlankValueOfType(CVar &cell) {
  if (Flags(cell) & TF_BLANK) return;
  switch (cell.tag) {
    case 1: case 3: case 9: case 15: case 25: case 26:
      SetBlank(cell, TAG_BLANK_STRING, FieldWidth(cell));
      return;
    case 2: case 24: case TAG_DATE:
      SetBlank(cell, TAG_BLANK_DATE, 0);
      return;
    case 10: case TAG_TIME:
      SetBlank(cell, TAG_BLANK_TIME, 0);
      return;
    case 11: case TAG_DATETIME:
      SetBlank(cell, TAG_BLANK_DATETIME, 0);
      return;
    case 4: case 23: case TAG_LOGICAL:
      cell.tag = TAG_BLANK_LOGICAL;
      return;
    case 5: case 6: case 7: case 8: case 21: case 22:
      cell.tag = FieldWidth(cell) < 9 && FieldDecimals(cell) == 0 ? TAG_BLANK_INT : TAG_BLANK_FLOAT;
      return;
    case TAG_FLOAT:
      cell.tag = TAG_BLANK_FLOAT;
      return;
    case TAG_INT:
      cell.tag = TAG_BLANK_INT;
      return;
    case TAG_STRING:
      cell.tag = TAG_BLANK_STRING;
      return;
    case TAG_FUNCTION:
      Clear(cell);
      cell.tag = TAG_BLANK_FUNCTION;
      return;
    case TAG_POINTER_PAIR:
      SetBlankPointerPair(cell);
      return;
    default:
      Clear(cell);
      NullPayload(cell);
      return;
  }
}

void CVar::SetBlankPointerPair(CVar &cell) {
  Clear(cell);
  cell.w12.second = nullptr;
  cell.w0.emptyText = emptyText;
  SetTextMarks(cell, true);
  cell.tag = TAG_BLANK_POINTER_PAIR;
}

// ---- Field references ----
namespace {
uint8_t *Bytes(CVar &cell) { return reinterpret_cast<uint8_t *>(&cell); }
const uint8_t *Bytes(const CVar &cell) { return reinterpret_cast<const uint8_t *>(&cell); }
}  // namespace

void CVar::SetFieldRef(CVar &cell, uint8_t tag, int16_t slot, uint16_t width, uint8_t decimals) {
  Release(cell);
  cell.w0.block = nullptr;
  cell.w12.second = nullptr;
  cell.w12.bound.dispatch = nullptr;
  cell.record = nullptr;
  std::memcpy(Bytes(cell), &slot, 2);
  Bytes(cell)[5] = decimals;
  std::memcpy(Bytes(cell) + 10, &width, 2);
  cell.tag = tag;
}

int16_t CVar::FieldSlot(const CVar &cell) {
  int16_t slot;
  std::memcpy(&slot, Bytes(cell), 2);
  return slot;
}

uint16_t CVar::FieldWidth(const CVar &cell) {
  uint16_t width;
  std::memcpy(&width, Bytes(cell) + 10, 2);
  return width;
}

uint8_t CVar::FieldDecimals(const CVar &cell) { return Bytes(cell)[5]; }

bool CVar::FieldIsBlank(const CVar &cell) { return Bytes(cell)[4] & 0x04; }

void CVar::SetFieldBlank(CVar &cell, bool blank) {
  Bytes(cell)[4] = blank ? (Bytes(cell)[4] | 0x04) : (Bytes(cell)[4] & ~0x04);
}
