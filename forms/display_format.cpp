// The display text of a value under a template and function codes.
#include "forms/display_format.h"

#include <cstdlib>
#include <cstring>

#include "foundation/compiler_messages.h"
#include "foundation/field_reference.h"
#include "foundation/name_table.h"
#include "foundation/picture_dates.h"
#include "foundation/picture_format.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/scoped_cell.h"
#include "foundation/value_text.h"
#include "foundation/var.h"

namespace {

// Turns a value into display text in two stages. FormatValueForDisplay settles the template and
// the DATE format, then FormatDisplayText picks a formatter by the value's type flags, or by its
// tag when none of the tested flags applies. A plain field is first resolved to its value and then
// sent through the second stage again. The DATE format is shared runtime state: code E changes it
// for the length of one call.
constexpr int kErrorUnsupportedType = 188;
constexpr uint8_t kDateFormatOfCodeE = 3;
constexpr size_t kCodeBlockShown = 252;
constexpr int kObjectText = 136;
constexpr int kFunctionText = 137;
constexpr int kPointerText = 138;

// Puts the format back in its destructor, so early returns and errors thrown during formatting
// restore it too.
class DisplayDateFormatKeeper {
 public:
  DisplayDateFormatKeeper() : m_saved(GetRuntimeSettings().dateFormat) {}
  ~DisplayDateFormatKeeper() { GetRuntimeSettings().dateFormat = m_saved; }
  DisplayDateFormatKeeper(const DisplayDateFormatKeeper &) = delete;
  DisplayDateFormatKeeper &operator=(const DisplayDateFormatKeeper &) = delete;

 private:
  uint8_t m_saved;
};

// Clearing bit 0x20 folds lower case to upper, so "e" (0x65) matches 'E' (0x45). The code asked
// for must itself be upper case.
bool HasCode(const char *codes, char code) {
  if (!codes) return false;
  for (const char *c = codes; *c; ++c)
    if ((*c & ~0x20) == code) return true;
  return false;
}

// The number after the first "S" of the codes, 0 without one.
int ScrollWidthOf(const char *codes) {
  if (!codes) return 0;
  // Reading stops at the first character that is no digit: "S12!" gives 12, and "S!" gives 0,
  // which counts as no width.
  for (const char *c = codes; *c; ++c)
    if ((*c & ~0x20) == 'S') return std::atoi(c + 1);
  return 0;
}

// Declared ahead because it and FormatFieldForDisplay call each other.
int FormatDisplayText(const char *pictureTemplate, const char *codes, int flags, const CVar &value,
                      std::string &output);

int FormatFieldForDisplay(const char *pictureTemplate, const char *codes, int flags, const CVar &field,
                          std::string &output) {
  // The field reference is resolved in place, so this works on a copy and leaves the caller's
  // value a reference.
  ScopedCell copy;
  CVar::Assign(field, *copy);
  FieldRefToValue(*copy);
  return FormatDisplayText(pictureTemplate, codes, flags, *copy, output);
}

int FormatDisplayText(const char *pictureTemplate, const char *codes, int flags, const CVar &value,
                      std::string &output) {
  // A null shows as a blank logical does.
  if (value.tag == TAG_NULL) {
    output = " ";
    return 0;
  }
  const uint32_t typeFlags = CVar::Flags(value);
  // A memo field carries on to the next branch, which takes the reference itself and ignores
  // template and codes.
  if (typeFlags & TF_FIELD && !(typeFlags & TF_MEMO))
    return FormatFieldForDisplay(pictureTemplate, codes, flags, value, output);
  if (typeFlags & TF_MEMO) {
    output = FormatMemoText(value);
    return 0;
  }
  if (typeFlags & TF_CHARACTER) {
    output = FormatCharacterPicture(pictureTemplate, codes, kPictureDisplay, value);
    const int width = ScrollWidthOf(codes);
    // The width is returned even when the text is shorter: "abc" under "S5" stays "abc" and
    // answers 5. Without the flag the text stays whole and the answer is 0.
    if (flags & kDisplayCutAtScrollWidth && width > 0) {
      if (output.size() > static_cast<size_t>(width)) output.resize(static_cast<size_t>(width));
      return width;
    }
    return 0;
  }
  // A value flagged both numeric and logical is left for the logical branch.
  if (typeFlags & TF_NUMERIC && !(typeFlags & TF_LOGICAL)) {
    output = FormatNumberPicture(pictureTemplate, codes, kPictureDisplay, value);
    return 0;
  }
  if (typeFlags & TF_LOGICAL) {
    // Tested before the template, so a blank logical shows one space under any template.
    if (typeFlags & TF_BLANK) {
      output = " ";
      return 0;
    }
    output = pictureTemplate ? FormatLogicalPicture(pictureTemplate, codes, kPictureDisplay, value)
                             : (value.w0.n ? "true" : "false");
    return 0;
  }
  if (typeFlags & (TF_DATE | TF_TIME)) {
    output = FormatDatePicture(pictureTemplate, codes, kPictureDisplay, value);
    return 0;
  }
  switch (value.tag) {
    case TAG_OBJECT: output = CompilerMessage(kObjectText); return 0;
    case TAG_FUNCTION:
      output = std::string(CompilerMessage(kFunctionText)) + ": " + NameText(CVar::GetFunctionIndex(value));
      return 0;
    case TAG_POINTER_PAIR: output = CompilerMessage(kPointerText); return 0;
    case TAG_CODEBLOCK: {
      const char *source = CVar::GetCodeBlockSource(value);
      std::string text = source ? source : "";
      // The limit leaves out the braces: a source of 300 characters shows its first 252, 254 with
      // the braces.
      if (text.size() > kCodeBlockShown) text.resize(kCodeBlockShown);
      output = "{" + text + "}";
      return 0;
    }
    default: RaiseErrorText(kErrorUnsupportedType, GetValueTypeName(value, false).c_str()); return 0;
  }
}

}  // namespace

int FormatValueForDisplay(const char *pictureTemplate, const char *codes, int flags, const CVar &value,
                          std::string &output) {
  // The steps below test only the pointer, so an empty template has to become null here to get the
  // default one.
  if (pictureTemplate && !*pictureTemplate) pictureTemplate = nullptr;
  // Must stand before the first write to the DATE format below, or it would save the changed one.
  DisplayDateFormatKeeper keeper;
  // Owns the characters that pictureTemplate may point to, so it has to live until the final call
  // returns.
  std::string chosen;
  const bool dateLike = value.tag == TAG_DATE || value.tag == TAG_BLANK_DATE || value.tag == TAG_DATETIME ||
                        value.tag == TAG_BLANK_DATETIME;
  if (dateLike) {
    // Set before the template is built: the builder takes no argument, so it can learn of the
    // format only through the settings.
    if (HasCode(codes, 'E')) GetRuntimeSettings().dateFormat = kDateFormatOfCodeE;
    if (!pictureTemplate) {
      chosen = value.tag == TAG_DATE || value.tag == TAG_BLANK_DATE ? BuildDateTemplateFromFormat()
                                                                     : BuildDateTimeTemplate();
      pictureTemplate = chosen.c_str();
    }
  } else if (!(CVar::Flags(value) & TF_NUMERIC) && (HasCode(codes, 'E') || HasCode(codes, 'D'))) {
    // A number keeps its own template under "E" and "D"; other values take
    // the date template.
    if (HasCode(codes, 'E')) GetRuntimeSettings().dateFormat = kDateFormatOfCodeE;
    // This replaces a template the caller gave as well. Code D alone gets here with the DATE
    // format unchanged.
    chosen = BuildDateTemplateFromFormat();
    pictureTemplate = chosen.c_str();
  }
  return FormatDisplayText(pictureTemplate, codes, flags, value, output);
}
