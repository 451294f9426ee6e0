// The edit context's template rules: literal positions, numeric templates,
// the function codes and the characters each template letter accepts.
#include "controls/entry_context.h"

#include <cctype>
#include <cstring>

#include "controls/entry_owner.h"
#include "foundation/compiler_messages.h"
#include "foundation/locale.h"
#include "foundation/picture_dates.h"
#include "foundation/runtime_settings.h"
#include "foundation/var.h"

namespace {

// Decides which template positions are fixed, what may be typed at the others and how the function
// codes change the template and the alignment flags. SetTemplate stores the picture and calls
// ParseFunctions, which may take a template out of the functions and refreshes the cached literal
// flag; after SetFunctions alone, ParseFunctions still has to run. AcceptChar then checks a typed
// character against the template letter at the caret and after that against the function codes.
// Questions about the value go to the owner, and without an owner they answer as unbound and
// unlinked.
constexpr const char *kEntryTemplateLetters = "ALNXYalnxy9#!$*";
// At most five digits of a scroll width are read, so it cannot exceed 99999 or overflow.
constexpr int kEntryScrollDigits = 5;

bool EntryIsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// A null value has no kind bits, so the type tests below answer false for it.
uint32_t EntryKindBits(const CVar *value) { return value ? CVar::Flags(*value) : 0; }

}  // namespace

// Both bits are masked and compared with one, so a value carrying date and time together is not
// taken for a plain date.
bool EntryValueIsDate(const CVar *value) { return (EntryKindBits(value) & (TF_DATE | TF_TIME)) == TF_DATE; }
bool EntryValueIsTime(const CVar *value) { return (EntryKindBits(value) & (TF_DATE | TF_TIME)) == TF_TIME; }
bool EntryValueIsDateTime(const CVar *value) {
  return (EntryKindBits(value) & (TF_DATE | TF_TIME)) == (TF_DATE | TF_TIME);
}
bool EntryValueIsNumeric(const CVar *value) { return (EntryKindBits(value) & TF_NUMERIC) != 0; }
bool EntryValueIsString(const CVar *value) {
  // A value that carries the memo bit as well does not count as a string.
  return (EntryKindBits(value) & (TF_CHARACTER | TF_MEMO)) == TF_CHARACTER;
}

std::string BuildDateTemplate() { return BuildDateTemplateFromFormat(); }

const CVar *CEntryContext::BoundValue() const { return m_pOwner ? m_pOwner->BoundValue() : nullptr; }
bool CEntryContext::IsDataLinked() const { return m_pOwner && m_pOwner->IsDataLinked(); }
const CVar *CEntryContext::LinkedValue() const { return m_pOwner ? m_pOwner->LinkedValue() : nullptr; }

void CEntryContext::SetText(const std::string &text) {
  if (text == m_text) return;
  m_text = text;
  // The limit only grows here: a text of 5000 characters raises 4096 to 5000, and a shorter text
  // later leaves it there.
  if (static_cast<int32_t>(m_text.size()) > m_nMaxLength) m_nMaxLength = static_cast<int32_t>(m_text.size());
}

void CEntryContext::SetMaxLength(int32_t maxLength) {
  if (maxLength == m_nMaxLength) return;
  m_nMaxLength = maxLength;
  // A negative maximum is stored but cuts nothing.
  if (maxLength >= 0 && static_cast<int32_t>(m_text.size()) > maxLength) m_text.resize(static_cast<size_t>(maxLength));
}

void CEntryContext::SetTemplate(const std::string &pictureTemplate) {
  m_template = pictureTemplate;
  m_nScrollWidth = 0;
  ParseFunctions();
  // Set after parsing, because the R function may just have supplied a template, and that one
  // counts as given.
  m_bDefaultTemplate = m_template.empty() ? 1 : 0;
}

bool CEntryContext::IsLiteral(int32_t position) const {
  if (position < 0 || position >= static_cast<int32_t>(m_template.size())) return false;
  char letter = m_template[static_cast<size_t>(position)];
  // For a linked date the run-time separator is fixed even if it is also one of the template
  // letters.
  if (letter == GetRuntimeSettings().dateSeparator && IsDataLinked() && EntryValueIsDate(LinkedValue())) return true;
  // strchr also finds the terminator of the letter list, so a zero character needs its own test to
  // count as a literal.
  return std::strchr(kEntryTemplateLetters, letter) == nullptr || letter == '\0';
}

bool CEntryContext::HasLiterals() const {
  for (int32_t i = 0; i < static_cast<int32_t>(m_template.size()); ++i)
    if (IsLiteral(i)) return true;
  return false;
}

bool CEntryContext::IsNumericTemplate() const {
  if (m_template.empty()) return false;
  int points = 0;
  for (char ch : m_template) {
    if (!std::strchr("9#.,$*", ch) || ch == '\0') return false;
    // Adds 1 for each point: "9,999.99" passes and "9.9.9" does not.
    points += ch == '.';
  }
  return points <= 1;
}

// Stricter than IsNumericTemplate: exactly one point, no '#', and commas only to the left of the
// point. "$9,999.99" passes, "9999" fails for want of a point. The value must also be linked or
// numeric, and a bound date rules it out.
bool CEntryContext::IsNumericEntryTemplate() const {
  size_t point = m_template.find('.');
  if (point == std::string::npos || m_template.find('.', point + 1) != std::string::npos) return false;
  for (size_t i = 0; i < m_template.size(); ++i) {
    char ch = m_template[i];
    if (ch == ',' && i > point) return false;
    if (ch != '.' && ch != ',' && ch != '9' && ch != '$' && ch != '*') return false;
  }
  const CVar *bound = BoundValue();
  if (EntryValueIsDate(bound) || EntryValueIsDateTime(bound)) return false;
  return IsDataLinked() || EntryValueIsNumeric(bound);
}

// Searches the whole function string without regard to case, so whatever stands in it counts as a
// code.
bool CEntryContext::HasFunction(char letter) const {
  char wanted = CharToUpper(letter);
  for (char ch : m_functions)
    if (CharToUpper(ch) == wanted) return true;
  return false;
}

void CEntryContext::ParseFunctions() {
  // Cleared first, so alignment from an earlier function string does not linger.
  m_dwFlags &= ~(kEntryRightJustified | kEntryCentred);
  size_t r = m_functions.find_first_of("Rr");
  // Text after R is the template when none was given: "R99-99" leaves the functions "R" and the
  // template "99-99". This comes before the upper-casing below so the template keeps its case.
  if (r != std::string::npos && m_bDefaultTemplate && r + 1 < m_functions.size()) {
    m_template = m_functions.substr(r + 1);
    m_functions.resize(r + 1);
  }
  for (char &ch : m_functions) ch = CharToUpper(ch);
  size_t s = m_functions.find('S');
  if (s != std::string::npos) {
    int32_t width = 0;
    // "S12" gives 12; an S without digits gives 0.
    for (size_t i = s + 1; i < m_functions.size() && i <= s + kEntryScrollDigits && EntryIsDigit(m_functions[i]); ++i)
      width = width * 10 + (m_functions[i] - '0');
    m_nScrollWidth = width;
  }
  if (m_functions.find('J') != std::string::npos)
    m_dwFlags |= kEntryRightJustified;
  else if (m_functions.find('I') != std::string::npos)
    m_dwFlags |= kEntryCentred;
  // Comes last because the R function may have replaced the template.
  m_bHasLiterals = HasLiterals() ? 1 : 0;
}

bool CEntryContext::AcceptChar(char &ch) const {
  const RuntimeSettings &settings = GetRuntimeSettings();
  const int32_t position = m_nCaret;
  const CVar *bound = BoundValue();
  const bool linked = IsDataLinked();
  // An unlinked edit counts as character and numeric at once: 'A' then insists on letters, and '9'
  // also takes signs and the decimal point.
  const bool characterValue = !linked || EntryValueIsString(bound);
  const bool numericValue = !linked || EntryValueIsNumeric(bound);
  const auto isNumberChar = [&](char c) {
    return EntryIsDigit(c) || c == ' ' || c == '+' || c == '-' || c == settings.decimalPoint;
  };
  bool accepted = true;
  char candidate = ch;
  // Beyond the end of the template no letter applies, and only the function codes below restrict
  // the character.
  if (position < static_cast<int32_t>(m_template.size())) {
    if (IsLiteral(position)) {
      accepted = false;
    } else {
      switch (CharToUpper(m_template[static_cast<size_t>(position)])) {
        case '!':
          candidate = CharToUpper(candidate);
          break;
        case 'X':
          break;
        case '#':
          accepted = isNumberChar(candidate);
          break;
        case '$':
        case '*':
          accepted = EntryIsDigit(candidate) || candidate == '-';
          break;
        case '9':
          accepted = numericValue ? EntryIsDigit(candidate) || candidate == '-' || candidate == '+' ||
                                        candidate == settings.decimalPoint
                                  : EntryIsDigit(candidate);
          break;
        case 'A':
          // A linked value that is not a string lets any character through here.
          accepted = !characterValue || CharIsAlpha(candidate);
          break;
        case 'L':
        case 'Y':
          // Raised before comparing, so a typed 't' is accepted and handed back as 'T'.
          candidate = CharToUpper(candidate);
          accepted = candidate == YesLetter() || candidate == NoLetter() || candidate == 'T' || candidate == 'F';
          break;
        case 'N':
          accepted = CharIsAlphaNumeric(candidate) || candidate == '_';
          break;
        default:
          accepted = false;
      }
    }
  }
  if (accepted && characterValue && HasFunction('A')) accepted = CharIsAlpha(candidate);
  if (accepted && characterValue && (HasFunction('D') || HasFunction('E'))) accepted = EntryIsDigit(candidate);
  if (accepted && HasFunction('!')) candidate = CharToUpper(candidate);
  if (accepted && HasFunction('#')) accepted = isNumberChar(candidate);
  if (accepted) {
    ch = candidate;
  } else if (position >= 0 && position < static_cast<int32_t>(m_text.size())) {
    // Past the end of the text there is nothing to hand back, and the refused character stays as
    // typed.
    ch = m_text[static_cast<size_t>(position)];
  }
  return accepted;
}
