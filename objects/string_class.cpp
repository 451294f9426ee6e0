// The members of the String and StringEx classes, their class descriptors
// and their constructors. Every method answers a new value; the object's
// text changes only through the `string` property.
#include "objects/string_class.h"

#include "foundation/locale.h"
#include "foundation/res_string.h"
#include "foundation/text_helpers.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "foundation/interface_ids.h"
#include "objects/method_arguments.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"
#include "foundation/runtime_error.h"
#include "script/vm/conversions.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {
// Resource text of the negative-count errors.
constexpr UINT kNegativeCountText = 20568;
// The longest text a string value may hold.
constexpr int64_t kMaxStringLength = 2147483646;

// The length is handed over explicitly instead of being measured up to a NUL, which lets Chr(0)
// answer a text of one character. An empty view may bring a null pointer with length 0.
void SetText(CVar &result, std::string_view text) {
  CVar::SetString(result, text.data(), static_cast<int32_t>(text.size()));
}

// The first position at or after `start` where `sought` occurs, or -1.
int32_t FindFrom(std::string_view text, std::string_view sought, int32_t start) {
  if (start < 0) return -1;
  const int64_t length = static_cast<int64_t>(text.size());
  // Added in 64 bits, as a large start plus the sought length can pass the 32-bit range. Past this
  // test, start lies within the text.
  if (start + static_cast<int64_t>(sought.size()) > length) return -1;
  // An empty sought text is found at any position before the end but not at the end itself: in
  // "abc" a start of 2 gives 2 and a start of 3 gives -1, where string_view::find would give 3.
  if (sought.empty()) return start < length ? start : -1;
  const size_t found = text.find(sought, static_cast<size_t>(start));
  return found == std::string_view::npos ? -1 : static_cast<int32_t>(found);
}

// The part of `text` of `count` characters from `start`, both clamped.
std::string_view Part(std::string_view text, int64_t start, int64_t count) {
  const int64_t length = static_cast<int64_t>(text.size());
  // The start is clamped first because the limit for the count depends on it; with a start beyond
  // the end, length - start would be negative and no valid upper bound. For "hello", start 3 and
  // count 10 become 3 and 2, which gives "lo".
  start = std::clamp<int64_t>(start, 0, length);
  count = std::clamp<int64_t>(count, 0, length - start);
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

// An attribute value as the HTML helpers write it: the text of the value
// with the characters that end or open mark-up written as entities, so that
// no value can close the attribute or the tag.
std::string AttributeText(const CVar &value) { return EscapeHtmlText(ArgumentText(value)); }
}  // namespace

// ---- CStringObject: properties ----

void CStringObject::String(CVar &cell, int set) {
  // One function serves both directions of the property: with set zero the cell receives the text,
  // otherwise the text is taken from the cell.
  if (!set) {
    CVar::SetString(cell, m_pair.text, m_pair.length);
    return;
  }
  // The value may be this object's own text.
  const std::string text(ArgumentText(cell));
  // Must come before the copy, which relies on m_pair.text having room for the text and its
  // closing NUL.
  SetStringLength(static_cast<int32_t>(text.size()));
  std::memcpy(m_pair.text, text.c_str(), text.size() + 1);
}

// ---- CStringObject: HTML helpers ----

void CStringObject::Enclose(CVar &result, const char *open, const char *close) {
  // Only attribute values are escaped, by the callers; the object's own text goes in as it stands,
  // so the result of one helper can be wrapped by another without its mark-up being changed.
  std::string text(open);
  // Appending from a null pointer is not allowed, so a null text is replaced by an empty one; this
  // relies on the length being 0 in that case.
  text.append(m_pair.text ? m_pair.text : "", static_cast<size_t>(m_pair.length));
  text += close;
  SetText(result, text);
}

void CStringObject::Anchor(CVar *result, CVar *name) {
  // The joined opening tag is a temporary that lives until the end of the full expression, so its
  // c_str() stays valid throughout the call.
  Enclose(*result, ("<A NAME=\"" + AttributeText(*name) + "\">").c_str(), "</A>");
}

void CStringObject::Link(CVar *result, CVar *address) {
  Enclose(*result, ("<A HREF=\"" + AttributeText(*address) + "\">").c_str(), "</A>");
}

void CStringObject::FontColor(CVar *result, CVar *color) {
  Enclose(*result, ("<FONT COLOR=\"" + AttributeText(*color) + "\">").c_str(), "</FONT>");
}

void CStringObject::FontSize(CVar *result, CVar *size) {
  // A numeric size is converted to a whole number and written in plain digits, which need no
  // escaping. Any other value is written as escaped text.
  const std::string value = (CVar::Flags(*size) & TF_NUMERIC) ? std::to_string(ValueToInt32(*size))
                                                               : AttributeText(*size);
  Enclose(*result, ("<FONT SIZE=\"" + value + "\">").c_str(), "</FONT>");
}

// This helper and those below it pass fixed tags and take no argument, so there is nothing to
// escape.
void CStringObject::Big(CVar *result) { Enclose(*result, "<BIG>", "</BIG>"); }
void CStringObject::Blink(CVar *result) { Enclose(*result, "<BLINK>", "</BLINK>"); }
void CStringObject::Bold(CVar *result) { Enclose(*result, "<B>", "</B>"); }
void CStringObject::Fixed(CVar *result) { Enclose(*result, "<TT>", "</TT>"); }
void CStringObject::Italics(CVar *result) { Enclose(*result, "<I>", "</I>"); }
void CStringObject::Small(CVar *result) { Enclose(*result, "<SMALL>", "</SMALL>"); }
void CStringObject::Strike(CVar *result) { Enclose(*result, "<STRIKE>", "</STRIKE>"); }
void CStringObject::Sub(CVar *result) { Enclose(*result, "<SUB>", "</SUB>"); }
void CStringObject::Sup(CVar *result) { Enclose(*result, "<SUP>", "</SUP>"); }

// ---- CStringObject: characters, searches and parts ----

namespace {
// Returns a view into the record without copying, valid only until the object's text changes. A
// null text or a length of 0 or less gives an empty view, so callers need no check of their own.
std::string_view TextOf(const TextRecord &pair) {
  if (!pair.text || pair.length <= 0) return {};
  return {pair.text, static_cast<size_t>(pair.length)};
}
}  // namespace

void CStringObject::CharAt(CVar *result, int32_t position) {
  // The range test is needed because Part clamps: position -1 would become 0 and answer the first
  // character. Outside the text the answer is empty, without an error.
  SetText(*result, position < 0 || position >= m_pair.length ? std::string_view() : Part(TextOf(m_pair), position, 1));
}

void CStringObject::IndexOf(CVar &result, const CMethodArguments &arguments) {
  // On a wrong argument count the method returns without touching the result.
  if (!arguments.CheckCount(1, 2)) return;
  // Copied, so that the sought text does not depend on the argument's storage while the next
  // argument is converted.
  const std::string sought(ArgumentText(arguments[0]));
  const int32_t start = arguments.Has(1) ? ValueToInt32(arguments[1]) : 0;
  CVar::SetInt(result, FindFrom(TextOf(m_pair), sought, start));
}

void CStringObject::LastIndexOf(CVar &result, const CMethodArguments &arguments) {
  if (!arguments.CheckCount(1, 2)) return;
  const std::string sought(ArgumentText(arguments[0]));
  // Without a second argument the search covers the whole text, as no match can begin after its
  // length.
  const int32_t start = arguments.Has(1) ? ValueToInt32(arguments[1]) : m_pair.length;
  const std::string_view text = TextOf(m_pair);
  int32_t found = FindFrom(text, sought, 0);
  // The first match already lies beyond the limit, so no match can begin at or before it.
  if (start < found) {
    found = -1;
  } else if (found != -1 && found != start) {
    // Walks forward from match to match, one position at a time so that overlapping matches count,
    // and keeps the last one not beyond start. For "an" in "banana" with start 4, found goes from
    // 1 to 3 and the next search gives -1, so the answer is 3; with start 2 it stays 1.
    for (int32_t next; (next = FindFrom(text, sought, found + 1)) != -1 && next <= start;) found = next;
  }
  CVar::SetInt(result, found);
}

void CStringObject::Substring(CVar *result, int32_t a, int32_t b) {
  // Negative bounds count as 0 and the bounds may come in either order; the higher one is
  // exclusive. For "abcdef", 5 and 2 give start 2 and count 3, so "cde". Part cuts off whatever
  // lies past the end.
  a = std::max(a, 0);
  b = std::max(b, 0);
  const int32_t start = std::min(a, b);
  SetText(*result, Part(TextOf(m_pair), start, int64_t(std::max(a, b)) - start));
}

void CStringObject::ToLowerCase(CVar *result) {
  // The case change works in place, so it is done on a copy and the object's text stays as it was.
  std::string text(TextOf(m_pair));
  BufferToLower(text.data(), static_cast<int>(text.size()));
  SetText(*result, text);
}

void CStringObject::ToUpperCase(CVar *result) {
  std::string text(TextOf(m_pair));
  BufferToUpper(text.data(), static_cast<int>(text.size()));
  SetText(*result, text);
}

// ---- CStringExObject ----

void *CStringExObject::GetInterface(int id) {
  // The extended interface is answered here and any other id goes to the base class, so a StringEx
  // object also serves the method rows that ask for IID_IStringObject.
  if (id == IID_IStringExObject) return static_cast<IStringExObject *>(this);
  return CStringObject::GetInterface(id);
}

ISupports *CStringExObject::GetScriptObject() {
  // Static, so one class map pointer serves all StringEx objects, while m_wrapper belongs to the
  // object.
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, StringExClass(), classMap);
}

// The empty text's terminating NUL is its first character, which no class
// admits.
int32_t CStringExObject::IsAlpha() { return m_pair.text && CharIsAlpha(m_pair.text[0]); }
// Only the first character decides: "aB" is judged by its "a" alone.
int32_t CStringExObject::IsLower() { return m_pair.text && CharIsLower(m_pair.text[0]); }
int32_t CStringExObject::IsUpper() { return m_pair.text && CharIsUpper(m_pair.text[0]); }

// Part does the limiting: a negative n gives an empty text, and an n beyond the length gives the
// whole text.
void CStringExObject::Left(CVar *result, int32_t n) { SetText(*result, Part(TextOf(m_pair), 0, n)); }

void CStringExObject::Right(CVar *result, int32_t n) {
  // Clamped before use because n serves both as the count and to work out the start. For "hello",
  // 2 gives start 3 and "lo", while 9 becomes 5 and gives the whole text.
  n = std::clamp(n, 0, m_pair.length);
  SetText(*result, Part(TextOf(m_pair), m_pair.length - n, n));
}

void CStringExObject::LeftTrim(CVar *result) {
  std::string_view text = TextOf(m_pair);
  // In a text of blanks only, the search gives npos, and min turns that into the full size so that
  // everything is removed. Only the space character is trimmed, and MemoLengthMode turns trimming
  // off.
  if (!MemoLengthMode) text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  SetText(*result, text);
}

void CStringExObject::RightTrim(CVar *result) {
  std::string_view text = TextOf(m_pair);
  // When there is nothing but blanks, npos + 1 wraps around to 0 and the result is empty.
  if (!MemoLengthMode) text = text.substr(0, text.find_last_not_of(' ') + 1);
  SetText(*result, text);
}

void CStringExObject::ToProperCase(CVar *result) {
  std::string text(TextOf(m_pair));
  // Source and destination are the same buffer and no length is passed, so the call relies on the
  // closing NUL. The result keeps the size the text had before.
  CapitalizeWords(text.data(), text.c_str());
  SetText(*result, text);
}

void CStringExObject::Stuff(CVar &result, const CMethodArguments &arguments) {
  if (!arguments.CheckCount(2, 3)) return;
  const int32_t start = ValueToInt32(arguments[0]);
  const int32_t count = ValueToInt32(arguments[1]);
  // Refused before anything is cut: a negative count would put the start of the tail before the
  // insertion point and repeat characters.
  if (count < 0) {
    RaiseErrorText(158, LoadResString(kNegativeCountText));
    return;
  }
  // Without a third argument nothing is inserted, so the call only deletes.
  const std::string inserted(arguments.Has(2) ? ArgumentText(arguments[2]) : std::string_view());
  const std::string_view text = TextOf(m_pair);
  // A negative start inserts at the front, and one past the end appends. For "abcdef" with start
  // 2, count 3 and "X", the pieces are "ab", "X" and "f", which gives "abXf".
  const int64_t at = std::clamp<int64_t>(start, 0, m_pair.length);
  std::string stuffed(Part(text, 0, at));
  stuffed += inserted;
  // at is 64 bits wide, so adding a very large count cannot overflow. The length passed as the
  // count is merely large enough, since Part reduces it to what is left.
  stuffed += Part(text, at + count, m_pair.length);
  SetText(result, stuffed);
}

void CStringExObject::Chr(CVar *result, int32_t code) {
  // One character is one byte, so codes outside 0 to 255 raise error 164 instead of being cut down
  // to a byte.
  if (code < 0 || code > 255) {
    RaiseError(164);
    return;
  }
  const char c = static_cast<char>(code);
  SetText(*result, std::string_view(&c, 1));
}

int32_t CStringExObject::Asc(CVar *text) {
  const std::string_view value = ArgumentText(*text);
  // The cast keeps bytes above 127 positive where char is signed: 0xE9 gives 233, not -23. An
  // empty text answers 0, the same as a text that starts with NUL.
  return value.empty() ? 0 : static_cast<unsigned char>(value[0]);
}

void CStringExObject::Replicate(CVar &result, const CMethodArguments &arguments) {
  if (!arguments.CheckCount(1, 2)) return;
  const std::string text(ArgumentText(arguments[0]));
  const int32_t count = arguments.Has(1) ? ValueToInt32(arguments[1]) : 1;
  if (count < 0) {
    RaiseError(158);
    return;
  }
  // Multiplied in 64 bits and tested before the narrowing below: 100000 characters 30000 times
  // would be 3000000000, which is over the limit and raises 181. After this test the 32-bit
  // product cannot overflow.
  if (static_cast<int64_t>(text.size()) * count > kMaxStringLength) {
    RaiseError(181);
    return;
  }
  // The result is filled in place, without building a second string first. The allocation must
  // leave room for the NUL written after the last copy.
  CVar::AllocString(result, static_cast<int32_t>(text.size()) * count);
  char *out = CVar::TextRecordOf(result)->text;
  // An empty text repeats to nothing however large the count.
  if (!text.empty())
    for (int32_t i = 0; i < count; ++i, out += text.size()) std::memcpy(out, text.data(), text.size());
  *out = 0;
}

void CStringExObject::Space(CVar *result, int32_t n) {
  // Must be refused before the cast to size_t below, which would turn a negative count into a huge
  // one.
  if (n < 0) {
    RaiseErrorText(158, LoadResString(kNegativeCountText));
    return;
  }
  // For a 32-bit n this stops exactly one value, 2147483647. The NUL goes to text[n], one place
  // after the blanks.
  if (n > kMaxStringLength) {
    RaiseError(181);
    return;
  }
  CVar::AllocString(*result, n);
  char *text = CVar::TextRecordOf(*result)->text;
  std::memset(text, ' ', static_cast<size_t>(n));
  text[n] = 0;
}

// ---- Class descriptors ----

namespace {
// Marked read-only: a script changes the length only by assigning the string property, whose row
// below carries no such flag.
PropertyDescriptor stringClassLengthRow = PlainPropertyRow(kPropIdStringLength, "length", kPropTypeInteger, kPropReadOnly,
                                                IID_IStringObject, Accessor<&IStringObject::Length>);
PropertyDescriptor stringRow = PlainPropertyRow(kPropIdStringString, "string", kPropTypeValue, 0, IID_IStringObject,
                                                Accessor<&IStringObject::String>);
// Both class descriptors use this list, which ends at the null pointer; a new row must go before
// it.
PropertyDescriptor *const stringProperties[] = {&ClassNameRow, &stringClassLengthRow, &stringRow, nullptr};

// In each of these arrays the result's type comes first and the argument types follow. The
// signatures below count the result too, so charAt, with one integer argument, uses resultInt with
// count 2. A count must match the length of its array.
constexpr int32_t resultTypes[] = {kTypeValue};
constexpr int32_t resultValueTypes[] = {kTypeValue, kTypeValue};
constexpr int32_t resultIntTypes[] = {kTypeValue, kTypeInt32};
constexpr int32_t resultTwoIntTypes[] = {kTypeValue, kTypeInt32, kTypeInt32};
constexpr int32_t logicalTypes[] = {kTypeLogical};
constexpr int32_t intValueTypes[] = {kTypeInt32, kTypeValue};
constexpr NativeSignature result = {1, resultTypes};
constexpr NativeSignature resultValue = {2, resultValueTypes};
constexpr NativeSignature resultInt = {2, resultIntTypes};
constexpr NativeSignature resultTwoInts = {3, resultTwoIntTypes};
constexpr NativeSignature logical = {1, logicalTypes};
constexpr NativeSignature intOfValue = {2, intValueTypes};
// Only the result is described, and the flag marks the rest as variable. The methods using this
// signature check the argument count themselves through CheckCount.
constexpr NativeSignature stringClassValueVarArgs = {1 | kSignatureVarArgs, resultTypes};

// Each row joins a script name to a method and to the signature that describes its parameters, so
// changing a method's parameters means changing its signature here as well. The row with the null
// name ends the table.
MethodDescriptor stringMethods[] = {
    {-1, "anchor", IID_IStringObject, MethodEntry<&IStringObject::Anchor>(), &resultValue},
    {-1, "big", IID_IStringObject, MethodEntry<&IStringObject::Big>(), &result},
    {-1, "blink", IID_IStringObject, MethodEntry<&IStringObject::Blink>(), &result},
    {-1, "bold", IID_IStringObject, MethodEntry<&IStringObject::Bold>(), &result},
    {-1, "charAt", IID_IStringObject, MethodEntry<&IStringObject::CharAt>(), &resultInt},
    {-1, "fixed", IID_IStringObject, MethodEntry<&IStringObject::Fixed>(), &result},
    {-1, "fontcolor", IID_IStringObject, MethodEntry<&IStringObject::FontColor>(), &resultValue},
    {-1, "fontsize", IID_IStringObject, MethodEntry<&IStringObject::FontSize>(), &resultValue},
    {-1, "indexOf", IID_IStringObject, VarArgsValueOperation<&IStringObject::IndexOf>(), &stringClassValueVarArgs},
    {-1, "italics", IID_IStringObject, MethodEntry<&IStringObject::Italics>(), &result},
    {-1, "lastIndexOf", IID_IStringObject, VarArgsValueOperation<&IStringObject::LastIndexOf>(),
     &stringClassValueVarArgs},
    {-1, "link", IID_IStringObject, MethodEntry<&IStringObject::Link>(), &resultValue},
    {-1, "small", IID_IStringObject, MethodEntry<&IStringObject::Small>(), &result},
    {-1, "strike", IID_IStringObject, MethodEntry<&IStringObject::Strike>(), &result},
    {-1, "sub", IID_IStringObject, MethodEntry<&IStringObject::Sub>(), &result},
    {-1, "substring", IID_IStringObject, MethodEntry<&IStringObject::Substring>(), &resultTwoInts},
    {-1, "sup", IID_IStringObject, MethodEntry<&IStringObject::Sup>(), &result},
    {-1, "toLowerCase", IID_IStringObject, MethodEntry<&IStringObject::ToLowerCase>(), &result},
    {-1, "toUpperCase", IID_IStringObject, MethodEntry<&IStringObject::ToUpperCase>(), &result},
    {0, nullptr, 0, nullptr, nullptr},
};

// StringEx has String's methods and its own.
std::vector<MethodDescriptor> stringExMethods = [] {
  const MethodDescriptor own[] = {
      {-1, "isAlpha", IID_IStringExObject, MethodEntry<&IStringExObject::IsAlpha>(), &logical},
      {-1, "isLower", IID_IStringExObject, MethodEntry<&IStringExObject::IsLower>(), &logical},
      {-1, "isUpper", IID_IStringExObject, MethodEntry<&IStringExObject::IsUpper>(), &logical},
      {-1, "left", IID_IStringExObject, MethodEntry<&IStringExObject::Left>(), &resultInt},
      {-1, "leftTrim", IID_IStringExObject, MethodEntry<&IStringExObject::LeftTrim>(), &result},
      {-1, "toProperCase", IID_IStringExObject, MethodEntry<&IStringExObject::ToProperCase>(), &result},
      {-1, "right", IID_IStringExObject, MethodEntry<&IStringExObject::Right>(), &resultInt},
      {-1, "rightTrim", IID_IStringExObject, MethodEntry<&IStringExObject::RightTrim>(), &result},
      {-1, "stuff", IID_IStringExObject, VarArgsValueOperation<&IStringExObject::Stuff>(), &stringClassValueVarArgs},
      {-1, "chr", IID_IStringExObject, MethodEntry<&IStringExObject::Chr>(), &resultInt},
      {-1, "asc", IID_IStringExObject, MethodEntry<&IStringExObject::Asc>(), &intOfValue},
      {-1, "replicate", IID_IStringExObject, VarArgsValueOperation<&IStringExObject::Replicate>(),
       &stringClassValueVarArgs},
      {-1, "space", IID_IStringExObject, MethodEntry<&IStringExObject::Space>(), &resultInt},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The end row of String's table is left out; otherwise a walk through the joined table would
  // stop before StringEx's own methods. The end row of the own table is copied below and closes
  // the whole list.
  std::vector<MethodDescriptor> methods(std::begin(stringMethods), std::end(stringMethods) - 1);
  methods.insert(methods.end(), std::begin(own), std::end(own));
  return methods;
}();

constexpr int32_t stringClassNoEvents[] = {kEndOfEvents};
const ClassDescriptor stringClass = {"String", stringProperties, stringMethods, stringClassNoEvents};
// Keeps a raw pointer into the vector, so the vector must be filled before this line and must not
// grow later. Variables with dynamic initialization in one source file are set up in order of
// definition, so this descriptor has to stay below it.
const ClassDescriptor stringExClass = {"StringEx", stringProperties, stringExMethods.data(), stringClassNoEvents};

// ---- Constructors ----

// The text of the one argument, or none.
template <typename Object>
ISupports *NewStringOf(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  // The arguments are read only after va_end, so this constructor must take all it needs from the
  // list.
  CMethodArguments arguments(count, list);
  va_end(list);
  // More than one argument yields a null object, before anything has been allocated.
  if (!arguments.CheckCount(0, 1)) return nullptr;
  // With no argument the object is built from a null pointer and length 0.
  const std::string_view text = arguments.Has(0) ? ArgumentText(arguments[0]) : std::string_view();
  auto *object = new Object(text.data(), static_cast<int32_t>(text.size()));
  return HandOverToFace(*object, object->GetScriptObject());
}

constexpr int32_t stringObjectResult[] = {kTypeStringObject};
// Follows the signatures' pattern: the one described type is the result, and the optional text
// comes in as a variable argument, checked in NewStringOf.
const BuiltinDescriptor stringConstructor = {"String::String", NativeEntryOf(&NewStringOf<CStringObject>),
                                             1 | kBuiltinVarArgs, stringObjectResult};
const BuiltinDescriptor stringExConstructor = {"StringEx::StringEx",
                                               NativeEntryOf(&NewStringOf<CStringExObject>),
                                               1 | kBuiltinVarArgs, stringObjectResult};
// Registration happens as a side effect of initializing these two constants, whose values are not
// read here. They stand after the descriptors they register, so those are already set up.
[[maybe_unused]] const bool stringRegistered = RegisterBuiltinDescriptor(stringConstructor);
[[maybe_unused]] const bool stringExRegistered = RegisterBuiltinDescriptor(stringExConstructor);
}  // namespace

// Gives code outside the unnamed namespace access to the descriptors, which have static storage,
// so the reference stays good while the program runs.
const ClassDescriptor &StringClass() { return stringClass; }
const ClassDescriptor &StringExClass() { return stringExClass; }
