// Value text. Type letters come from the tag and, for most tags, from the
// tag's flag word, so field references and blanks take the letter of the
// type they stand for.
#include "foundation/value_text.h"

#include <algorithm>

#include "foundation/dates.h"
#include "foundation/number_text.h"
#include "foundation/res_string.h"
#include "foundation/runtime_settings.h"
#include "foundation/value_objects.h"
#include "foundation/times.h"
#include "foundation/interface_ids.h"
#include "platform/mfc/supports.h"
#include "foundation/compiler_messages.h"
#include "foundation/field_reference.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"

namespace {

// Resource texts of values that show no contents.
constexpr UINT kIdBlankDate = 34000;
constexpr UINT kIdBlankTime = 34002;
constexpr UINT kIdArray = 34003;
constexpr UINT kIdWindow = 34004;
constexpr UINT kIdObject = 34005;
constexpr UINT kIdFunction = 34006;
constexpr UINT kIdPointer = 34007;
constexpr int kValueTextLength = 255;

constexpr int kValueTextErrorTypeMismatch = 163;

// SQL field references of numbers and of dates.
constexpr uint8_t kSqlNumericTags[] = {21, 22};
constexpr uint8_t kSqlDateTag = 24;
constexpr uint8_t kDateTimeFieldTag = 11;

std::string Resource(UINT id) { return LoadResourceText(id, kValueTextLength); }

// The compiler message that names each type letter. Memo, binary and float
// share the entries that name the engine's field types of those kinds.
struct TypeName {
  // Compared as a whole text, so D and DT stay apart and the order of the table does not matter.
  const char *letters;
  int message;
};
constexpr TypeName kTypeNames[] = {
    {"N", 130},  {"C", 131},  {"L", 132},  {"D", 133},  {"A", 134},  {"O", 136},  {"FP", 137}, {"BM", 138},
    {"CB", 139}, {"M", 135},  {"B", 141},  {"G", 142},  {"F", 129},  {"T", 149},  {"DT", 150}, {"U", 160},
};

}  // namespace

// Tags whose letters the flags cannot settle are handled first; the others fall through to the
// flag tests. The letters are always worked out, and the name is looked up from them, so both
// forms agree.
std::string GetValueTypeName(const CVar &value, bool letters) {
  std::string type;
  const uint32_t flags = CVar::Flags(value);
  switch (value.tag) {
    // Date-time kinds go by tag because the flag tests below have no case for them.
    case kDateTimeFieldTag:
    case TAG_DATETIME:
    case TAG_BLANK_DATETIME:
      type = "DT";
      break;
    case TAG_OBJECT:
      // An array is an object that answers to the array interface; a null object pointer counts as
      // a plain object.
      type = value.w0.object && value.w0.object->GetInterface(IID_IArrayInfo) ? "A" : "O";
      break;
    case TAG_CODEBLOCK:
      type = "CB";
      break;
    case TAG_FUNCTION:
    case TAG_BLANK_FUNCTION:
      type = "FP";
      break;
    case TAG_POINTER_PAIR:
    case TAG_BLANK_POINTER_PAIR:
      type = "BM";
      break;
    case TAG_NULL:
      type = "U";
      break;
    case TAG_FLOAT:
    case TAG_BLANK_FLOAT:
      type = "N";
      break;
    default:
      // The order matters when a flag word holds several of these bits: float wins over numeric,
      // and memo over character. A memo-type field supplies its own letter.
      if (flags & TF_FLOAT) type = "F";
      else if (flags & TF_NUMERIC) type = "N";
      else if (flags & TF_LOGICAL) type = "L";
      else if (flags & TF_DATE) type = "D";
      else if (flags & TF_TIME) type = "T";
      else if (flags & TF_MEMO) type = std::string(1, GetFieldRefTypeLetter(value));
      else if (flags & TF_CHARACTER) type = "C";
      else type = "U";
      break;
  }
  return letters ? type : GetTypeLettersName(type);
}

std::string GetTypeLettersName(const std::string &letters) {
  for (const TypeName &name : kTypeNames)
    if (letters == name.letters) return CompilerMessage(name.message);
  // The same message as for U, so unknown letters read as the undefined type.
  return CompilerMessage(160);
}

std::string FormatValueToText(const CVar &value, bool objectName) {
  const uint32_t flags = CVar::Flags(value);
  const RuntimeSettings &settings = GetRuntimeSettings();
  // Field references are settled before the switch, and each path in here returns. The switch
  // reads values held in the cell itself, whereas a field's text comes through the field reference
  // functions.
  if (flags & TF_FIELD) {
    if (flags & TF_MEMO) return GetBlobPlaceholderText(value);
    if (std::count(std::begin(kSqlNumericTags), std::end(kSqlNumericTags), value.tag)) {
      // Zero-filled, so the text is terminated even if the read adds no NUL, provided the field is
      // at most 255 wide.
      char text[kValueTextLength + 1] = {};
      GetFieldRefText(value, text, 0, CVar::FieldWidth(value), 0);
      // The raw text is formatted with the field's own width and decimals, not with the decimals
      // setting that a float value uses.
      return FormatNumberString(text, CVar::FieldWidth(value), CVar::FieldDecimals(value));
    }
    if (value.tag == kSqlDateTag) {
      DateDigits digits{};
      char text[kValueTextLength + 1] = {};
      GetFieldRefText(value, text, 0, sizeof digits.digits, 0);
      // Copies exactly as many characters as the digit array holds, without a NUL, because the
      // array has no room for one.
      std::copy(text, text + sizeof digits.digits, digits.digits);
      return FormatDateParts(digits);
    }
    return FormatFieldRefValue(value);
  }
  switch (value.tag) {
    case TAG_INT:
      return FormatPaddedInt(value.w0.n, 10, ' ');
    case TAG_FLOAT:
      return FormatNumber(CVar::GetFloat(value), 0, settings.decimals);
    case TAG_LOGICAL:
      return value.w0.n ? "true" : "false";
    case TAG_DATE: {
      int32_t day = CVar::DatePairOf(value)->day;
      return day == kBlankDay ? Resource(kIdBlankDate) : FormatDate(day);
    }
    case TAG_STRING: {
      const TextRecord *text = CVar::TextRecordOf(value);
      // Built from the stored length, so NUL bytes inside a string value are kept.
      return std::string(text->text, text->length);
    }
    case TAG_TIME: {
      int32_t ms = CVar::DatePairOf(value)->ms;
      return ms == kBlankTime ? Resource(kIdBlankTime) : FormatTime(ms, settings.hours24);
    }
    case TAG_DATETIME: {
      DatePair pair = *CVar::DatePairOf(value);
      return pair.day == kBlankDay ? Resource(kIdBlankTime) : FormatDateTime(pair);
    }
    case TAG_OBJECT: {
      ISupports *object = value.w0.object;
      // The array test comes before the window test and the name, so an array shows the array text
      // even when a path is asked for.
      if (object && object->GetInterface(IID_IArrayInfo)) return Resource(kIdArray);
      if (object && object->GetInterface(IID_CWnd)) return Resource(kIdWindow);
      // An object without a name has no path to show.
      if (object && objectName) {
        std::string path = ValueObjects().ObjectPathOf(object);
        if (!path.empty()) return path;
      }
      return Resource(kIdObject);
    }
    case TAG_CODEBLOCK: {
      // A code block without source text shows as {}.
      const char *source = CVar::GetCodeBlockSource(value);
      return std::string("{") + (source ? source : "") + "}";
    }
    case TAG_FUNCTION:
      return Resource(kIdFunction) + ": " + NameText(CVar::GetFunctionIndex(value));
    case TAG_POINTER_PAIR:
      return Resource(kIdPointer);
    default:
      // Blank kinds end here as empty text, so only a tag with neither a case above nor the blank
      // flag raises the error, whose message carries the type's name.
      if (flags & TF_BLANK || value.tag == TAG_BLANK) return "";
      RaiseErrorText(kValueTextErrorTypeMismatch, GetValueTypeName(value, false).c_str());
      return "";
  }
}

void FormatValueToCString(CString &string, const CVar &value, bool objectName) {
  std::string text = FormatValueToText(value, objectName);
  // Passing the length keeps text after an embedded NUL, which a plain C string conversion would
  // cut off.
  string = CString(text.data(), static_cast<int>(text.size()));
}
