// Concatenation. The general way reads each operand's text into a string and
// makes a new String object of the join; a short join of texts and whole
// numbers is put together in place, and one a statement stores straight
// into a variable reuses the variable's String object when nothing can tell
// it from a new one, so that a loop building a label per pass allocates
// nothing.
#include "script/vm/concatenation.h"

#include "foundation/field_reference.h"
#include "foundation/value_objects.h"
#include "foundation/value_text.h"
#include "foundation/var.h"
#include "platform/mfc/supports.h"
#include "script/vm/value_stack.h"
#include "script/vm/vm_errors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

// Concatenations longer than this raise error 181.
constexpr int64_t kMaxStringLength = 2147483646;
// Joins up to this length are put together on the native stack.
constexpr size_t kShortJoin = 256;

// The joined text replaces the left operand; the right one is dropped.
void FinishConcatenation(CVar &left, const CVar &right, const char *text, size_t length, bool blank) {
  if (static_cast<int64_t>(length) > kMaxStringLength) RaiseStatementError(181);
  if (blank) {
    const bool null = left.tag == TAG_NULL || right.tag == TAG_NULL;
    CVar::SetBlank(left, null ? TAG_NULL : TAG_BLANK_STRING, static_cast<int32_t>(length));
  } else {
    CVar::SetString(left, text, static_cast<int32_t>(length));
  }
  DropTop();
}

// Both pieces, when both operands give one and the join is short, into
// `joined`; its length, or -1.
int32_t JoinShortPieces(const CVar &left, const CVar &right, char (&joined)[kShortJoin]) {
  ConcatPiece first, second;
  if (!ConcatPieceOf(left, first) || !ConcatPieceOf(right, second) || first.length + second.length > kShortJoin)
    return -1;
  std::memcpy(joined, first.text, first.length);
  std::memcpy(joined + first.length, second.text, second.length);
  return static_cast<int32_t>(first.length + second.length);
}

// The digits of a whole number written backwards, two at a time, ending
// just before `end`; where they start.
char *DigitsBefore(char *end, int32_t n) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  while (magnitude >= 100) {
    end -= 2;
    std::memcpy(end, kPairs + magnitude % 100 * 2, 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    end -= 2;
    std::memcpy(end, kPairs + magnitude * 2, 2);
  } else {
    *--end = static_cast<char>('0' + magnitude);
  }
  if (n < 0) *--end = '-';
  return end;
}

// An owned text: the one kind of operand here that holds a reference (of its
// String object).
bool IsOwnedText(const CVar &operand) { return operand.tag == TAG_STRING && !(operand.marks & kMarkTextNotOwned); }

}  // namespace

std::string ConcatText(const CVar &cell, bool *blank) {
  const uint32_t flags = CVar::Flags(cell);
  if (flags & TF_BLANK) *blank = true;
  if (cell.tag == TAG_STRING || cell.tag == TAG_BLANK_STRING) {
    const TextRecord *text = CVar::TextRecordOf(cell);
    return std::string(text->text ? text->text : "", static_cast<size_t>(std::max(text->length, 0)));
  }
  if ((flags & TF_FIELD) && (flags & (TF_CHARACTER | TF_MEMO))) {
    CVar value = cell;
    if (flags & TF_MEMO)
      MemoFieldToString(value);
    else
      FieldRefToValue(value);
    bool valueBlank = CVar::Flags(value) & TF_BLANK;
    std::string text = ConcatText(value, &valueBlank);
    // An empty memo is an empty text, not a blank value: a text joined to
    // it is kept whole.
    if (!(flags & TF_MEMO) && (valueBlank || CVar::FieldIsBlank(cell))) *blank = true;
    CVar::Release(value);
    return text;
  }
  std::string text = FormatValueToText(cell, false);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

bool ConcatPieceOf(const CVar &cell, ConcatPiece &piece) {
  if (CVar::Flags(cell) & (TF_FIELD | TF_BLANK)) return false;
  if (cell.tag == TAG_STRING) {
    const TextRecord *text = CVar::TextRecordOf(cell);
    piece.text = text->text ? text->text : "";
    piece.length = static_cast<size_t>(std::max(text->length, 0));
    return true;
  }
  if (cell.tag == TAG_INT) {
    char *end = piece.digits + sizeof piece.digits;
    piece.text = DigitsBefore(end, cell.w0.n);
    piece.length = static_cast<size_t>(end - piece.text);
    return true;
  }
  return false;
}

void Concatenate(CVar &left, CVar &right) {
  char joined[kShortJoin];
  if (const int32_t length = JoinShortPieces(left, right, joined); length >= 0) {
    FinishConcatenation(left, right, joined, static_cast<size_t>(length), false);
    return;
  }
  bool blank = false;
  std::string text = ConcatText(left, &blank);
  text += ConcatText(right, &blank);
  FinishConcatenation(left, right, text.data(), text.size(), blank);
}

bool ConcatenateIntoVariable() {
  const CVar &reference = Below(2), &left = Below(1), &right = Top();
  // Two whole numbers add; a text on one side joins.
  if (reference.tag != TAG_REFERENCE || (left.tag != TAG_STRING && right.tag != TAG_STRING)) return false;
  CVar &target = *reference.w0.cell;
  // Assignment raises for a read-only variable and tells a watcher: the
  // general way does both.
  if (target.tag != TAG_STRING || target.readOnly || (target.marks & (kMarkTextNotOwned | kMarkWatched)))
    return false;
  char joined[kShortJoin];
  const int32_t length = JoinShortPieces(left, right, joined);
  ISupports *object = target.w0.object;
  const int32_t holders = 1 + (IsOwnedText(left) && left.w0.object == object) +
                          (IsOwnedText(right) && right.w0.object == object);
  if (length < 0 || !ValueObjects().TextReplaceableInPlace(object, holders)) return false;
  auto *record = static_cast<TextRecord *>(target.record);
  if (record->length != length) ValueObjects().SetStringLength(object, length);
  std::memcpy(record->text, joined, static_cast<size_t>(length));
  record->text[length] = 0;
  // The new value's byte that is copied with it is the left operand's: the
  // join is made in the left operand's cell.
  target.reserved = left.reserved;
  for (const CVar *operand : {&left, &right})
    if (IsOwnedText(*operand) && operand->w0.object) operand->w0.object->Release();
  Registers().sp -= 3;
  return true;
}
