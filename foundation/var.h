// The script value cell. Every variable, value-stack slot, property slot,
// argument and constant is one `CVar`: a type tag, a payload, two bytes of
// marks and a read-only byte. Whether a cell holds a counted reference (to an
// object, to the String or Date object behind a string or date, to a memory
// block) is decided by one table of flag words indexed by the tag, so copying
// and releasing never needs a switch over every tag.
//
// In memory the payload's words are native-sized (objects and blocks are
// 64-bit pointers), in the positions the stored 20-byte form gives them:
// word 0 at offset 0, words 1 and 2 from offset 8, the record pointer (word 3)
// at offset 24. The stored form itself is written and read by stored_cell.h.
#pragma once

#include <cstdint>

#include "foundation/dates.h"  // DatePair, kBlankDay, kBlankTime

class ISupports;
class IBDispatch;

// The text record of a string: the NUL-terminated text and its length.
struct TextRecord {
  char *text;
  int32_t length;
};


enum VarTag : uint8_t {
  TAG_RAW = 0,  // operand counts, name ids, code addresses on the value stack
  TAG_FIELD_FIRST = 1,   // 1-20: reference to a field of an open table
  TAG_FIELD_CHAR = 1,
  TAG_FIELD_DATE = 2,
  TAG_FIELD_MEMO = 3,
  TAG_FIELD_LOGICAL = 4,
  TAG_FIELD_TIME = 10,
  TAG_FIELD_TIMESTAMP = 11,
  TAG_FIELD_LAST = 20,
  TAG_SQL_FIRST = 21,    // 21-31: the same for SQL tables
  TAG_SQL_CHAR = 25,
  TAG_SQL_LAST = 31,
  TAG_INT = 32,
  TAG_FLOAT = 33,
  TAG_LOGICAL = 34,
  TAG_DATE = 35,
  TAG_STRING = 36,
  TAG_TIME = 37,
  TAG_DATETIME = 38,
  TAG_OBJECT = 43,
  TAG_CODEBLOCK = 44,
  TAG_FUNCTION = 45,
  TAG_NAMEREF = 46,
  TAG_FIELD_BY_NAME = 47,
  TAG_POINTER_PAIR = 48,
  TAG_BLANK_INT = 50,
  TAG_BLANK_FLOAT = 51,
  TAG_BLANK_LOGICAL = 52,
  TAG_BLANK_DATE = 53,
  TAG_BLANK_STRING = 54,
  TAG_BLANK_TIME = 55,
  TAG_BLANK_DATETIME = 56,
  TAG_BLANK_POINTER_PAIR = 57,
  TAG_BLANK_FUNCTION = 58,
  TAG_NULL = 59,
  TAG_BLANK = 60,  // blank without type
  TAG_REFERENCE = 61,
  TAG_CALL_MARKER = 62,
  TAG_MOVED_STRING = 63,
};

// Bits of `TagFlags`.
constexpr uint32_t TF_NUMERIC = 0x1;
constexpr uint32_t TF_LOGICAL = 0x2;
constexpr uint32_t TF_CHARACTER = 0x4;
constexpr uint32_t TF_DATE = 0x8;
constexpr uint32_t TF_MEMO = 0x10;
constexpr uint32_t TF_TIME = 0x20;
constexpr uint32_t TF_CODE = 0x40;
constexpr uint32_t TF_OBJECT = 0x80;
constexpr uint32_t TF_BLANK = 0x100;
constexpr uint32_t TF_SCRIPT = 0x200;
constexpr uint32_t TF_TABLE_FIELD = 0x400;
constexpr uint32_t TF_SQL_FIELD = 0x800;
constexpr uint32_t TF_FLOAT = 0x1000;
constexpr uint32_t TF_HOLDS_BLOCK = 0x2000;
constexpr uint32_t TF_HOLDS_OBJECT = 0x4000;
// Only cells whose flags have one of these bits hold a reference.
constexpr uint32_t TF_REFERENCE = 0x6040;
constexpr uint32_t TF_FIELD = TF_TABLE_FIELD | TF_SQL_FIELD;

[[gnu::visibility("hidden")]] extern const uint32_t TagFlags[64];  // hidden: only the program links it

// Bits of the marks byte. Bits 0 and 1 are set and cleared together.
constexpr uint8_t kMarkTextNotOwned = 0x03;
constexpr uint8_t kMarkWatched = 0x04;

// A code reference (tag 44 word 0, and the code entries of wrappers): a
// function name id when 0xFFFF or less, else the handle of a compiled code
// block in the memory-block registry.
constexpr uint32_t kMaxNameIdCodeRef = 0xFFFF;

// A cell declared without an initialiser is logical false, as `Init` makes
// it: a cell that was never set is safe to set or release. The initialisers
// leave the layout and the size as they were.
struct CVar {
  union Word0 {
    int32_t n;               // raw, integer, logical, name ids
    uint32_t codeRef;        // tag 44
    ISupports *object;       // objects, and the String and Date objects of strings and dates
    void *block;             // tag 48: a memory block
    CVar *cell;              // tag 61; the variable pool's free-list link
    const char *emptyText;   // tag 57
    // Empty braces would zero only `n`, the first member: the upper half
    // of a pointer member could hold whatever the stack held before.
  } w0{.block = nullptr};
  union Words12 {
    struct {
      IBDispatch *dispatch;  // the object's interface 2
      uint32_t member;       // word 2: a member handle makes tag 43 a member reference
    } obj;
    struct {
      ISupports *object;     // tags 44, 45: the bound object or null
      IBDispatch *dispatch;
    } bound;
    TextRecord text;         // a string whose text the cell does not own, and null
    struct {
      CVar *field;           // tag 46: the field binding it carries (a tag-47 entry)
      uint8_t isVariable;    // tag 46: the name is a variable (passed by reference)
      uint8_t hasField;      // tag 46: `field` is set
    } nameRef;
    DatePair date;           // an inline date
    void *second;            // tag 48
    // Zeroed through a member that covers both words (see `w0`).
  } w12{.bound = {nullptr, nullptr}};
  // The record of an owned string or date (word 3). Strings not owned and
  // inline dates keep their record in words 1 and 2: read records through
  // `TextRecordOf` and `DatePairOf`.
  void *record = nullptr;
  uint8_t tag = TAG_LOGICAL;
  uint8_t reserved = 0;  // copied with the value, never set
  uint8_t marks = 0;
  uint8_t readOnly = 0;  // non-zero: assignment raises 192

  // ---- Initialisation and tags ----
  // Logical false; read-only byte 0 and the watched mark cleared. Releases
  // nothing.
  static void Init(CVar &cell);
  static void SetTag(CVar &cell, uint8_t tag);
  // Releases what the cell holds, then logical false.
  static void Clear(CVar &cell);

  // ---- Reference counting ----
  static uint32_t Flags(const CVar &cell) { return TagFlags[cell.tag & 63]; }
  static bool HoldsReference(const CVar &cell) { return Flags(cell) & TF_REFERENCE; }
  // Drops one reference of what the cell holds; tag and payload stay.
  static void Release(CVar &cell);
  // Adds one reference of what the cell holds (after a raw copy).
  static void AddRefOwned(CVar &cell);

  // ---- Setters ----
  // Each releases what the cell held, except SetStringRef and the three
  // inline date setters, which are for fresh cells.
  static void SetInt(CVar &cell, int32_t n);
  static void SetLogical(CVar &cell, int b);
  static void SetFloat(CVar &cell, long double x);
  static void SetString(CVar &cell, const char *text, int32_t n);
  static void SetCString(CVar &cell, const char *text);
  // An owned string with a buffer of n + 1 bytes holding "" and a length word
  // of n; the caller fills the buffer.
  static void AllocString(CVar &cell, int32_t n);
  static void SetStringRef(CVar &cell, const char *text, int32_t length);
  static void SetStringObject(CVar &cell, ISupports *object);
  static void SetDate(CVar &cell, int32_t day);
  static void SetTime(CVar &cell, int32_t ms);
  static void SetDateTime(CVar &cell, int32_t day, int32_t ms);
  static void SetDateConst(CVar &cell, int32_t day);
  static void SetTimeConst(CVar &cell, int32_t ms);
  static void SetDateTimeConst(CVar &cell, int32_t day, int32_t ms);
  static void SetDateTimeObject(CVar &cell, ISupports *object);
  static void SetObject(CVar &cell, ISupports *object);
  // The same for an object whose script face the caller knows, taking over
  // the caller's reference instead of adding one.
  static void TakeObject(CVar &cell, ISupports *object, IBDispatch *dispatch);
  static void SetFunctionRef(CVar &cell, int16_t nameId, ISupports *object);
  static void SetCodeBlock(CVar &cell, uint32_t codeRef, ISupports *object);
  static void SetCodeOrFunction(CVar &cell, uint32_t codeRef, ISupports *object);
  // Takes over the caller's reference of the block.
  static void SetPointerPair(CVar &cell, void *block, void *second);
  // 53, 55, 56: a new Date object with the blank day and time; 54: an owned
  // buffer of n blanks with a length word of 0; 59: null; else the tag alone.
  static void SetBlank(CVar &cell, uint8_t tag, int32_t n);
  static void SetEmptyOfType(CVar &cell, uint8_t tag);
  // Gives a string cell a text of its own before the text is changed in place.
  static void MakeUnique(CVar &cell);

  // ---- Text storage ----
  // Word 1 gets a text block of n bytes and word 0 the shared String object;
  // `WrapStringObject` then hands the text record to a new String object that
  // the cell owns.
  static void AllocText(CVar &cell, int32_t n);
  static void WrapStringObject(CVar &cell);

  // ---- Assignment ----
  // Copies the value of `from` into `to`: source first, target second.
  static void Assign(const CVar &from, CVar &to);
  // Assign with its most common case inline, for a caller that stores a value
  // per call: a number or logical into a plain cell that holds no reference
  // (an object or member reference holds one), is no reference to another
  // cell, is not read-only and is not watched takes the value's words;
  // anything else is Assign's.
  static void AssignPlainInline(const CVar &from, CVar &to) {
    if (IsPlainNumber(from.tag) && !HoldsReference(to) && to.tag != TAG_REFERENCE && !to.readOnly &&
        !(to.marks & kMarkWatched))
      CopyPlainNumber(from, to);
    else
      Assign(from, to);
  }

  // ---- Getters ----
  static ISupports *GetObject(const CVar &cell);
  static uint32_t GetCodeBlock(const CVar &cell);
  // The source text kept behind a code block's code and constants; null for a
  // function name id.
  static const char *GetCodeBlockSource(const CVar &cell);
  static int16_t GetFunctionIndex(const CVar &cell);
  static uint32_t GetCodeRef(const CVar &cell);
  // The text of a string; character and memo fields are read into one shared
  // 255-byte buffer, overwritten by the next such call.
  static const char *GetText(const CVar &cell);
  static long double GetFloat(const CVar &cell);
  // Inline: the dispatch loop reads texts' lengths and bytes through it.
  static TextRecord *TextRecordOf(CVar &cell) {
    if (cell.tag == TAG_NULL || (cell.marks & 1)) return &cell.w12.text;
    return static_cast<TextRecord *>(cell.record);
  }
  static const TextRecord *TextRecordOf(const CVar &cell) { return TextRecordOf(const_cast<CVar &>(cell)); }
  static DatePair *DatePairOf(CVar &cell);
  static const DatePair *DatePairOf(const CVar &cell);

  // Replaces a value by the blank of its type; blanks stay as they are.
  static void BlankValueOfType(CVar &cell);
  // Releases what the cell held and makes it the blank pointer pair (tag 57).
  static void SetBlankPointerPair(CVar &cell);

  static bool IsStringTag(uint8_t tag) { return tag == TAG_STRING || tag == TAG_BLANK_STRING; }
  // Numbers and logicals: values that hold nothing to count, convert or let go.
  static bool IsPlainNumber(uint8_t tag) { return tag == TAG_INT || tag == TAG_FLOAT || tag == TAG_LOGICAL; }
  // A plain number's words into a cell holding no reference; the cell keeps
  // its marks and read-only byte.
  static void CopyPlainNumber(const CVar &from, CVar &to) {
    to.w0 = from.w0;
    to.w12 = from.w12;
    to.record = from.record;
    to.tag = from.tag;
    to.reserved = from.reserved;
  }
  // Dates, times and their blanks: the tags whose value is a date record.
  static bool IsDateTag(uint8_t tag) {
    return tag == TAG_DATE || tag == TAG_TIME || tag == TAG_DATETIME || tag == TAG_BLANK_DATE ||
           tag == TAG_BLANK_TIME || tag == TAG_BLANK_DATETIME;
  }

  // ---- Field references (tags 1-31 and 47) ----
  // The table layer builds them; these read and write the parts of the
  // payload that the value layer uses: the work area's driver slot (low 16
  // bits of word 0), the blank bit (bit 2 of byte 4), the decimals (byte 5)
  // and the width (u16 at bytes 10-11).
  static void SetFieldRef(CVar &cell, uint8_t tag, int16_t slot, uint16_t width, uint8_t decimals);
  static int16_t FieldSlot(const CVar &cell);
  static uint16_t FieldWidth(const CVar &cell);
  static uint8_t FieldDecimals(const CVar &cell);
  static bool FieldIsBlank(const CVar &cell);
  static void SetFieldBlank(CVar &cell, bool blank);
};

// Argument lists hold pointers to cells under this name.
using VarType = CVar;
