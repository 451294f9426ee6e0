// Search values of the find and locate dialogs.
#include "controls/search_value.h"

#include "foundation/dialog_value_helpers.h"
#include "foundation/prompts.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/var.h"

namespace {

constexpr int kTypeMismatchError = 163;

// A text of nothing but blanks becomes empty.
void TrimTrailingBlanks(std::string &text) {
  const size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
}

// Evaluates quietly: the value's type classes, or false with
// the pending error taken into `error`.
bool EvaluateSearchText(const std::string &text, uint32_t *classes, int *error) {
  CVar value{};
  CVar::Init(value);
  bool namesField = false;
  const bool evaluated = RuntimeHost().EvaluateExpression(text.c_str(), value, namesField);
  *classes = evaluated ? CVar::Flags(value) & 0xFF : 0;
  *error = evaluated ? 0 : GetErrorWord();
  if (!evaluated) {
    SetErrorWord(0);
    SetErrorText(nullptr);
  }
  CVar::Clear(value);
  return evaluated;
}

}  // namespace

// The separators are tried in the order of the list, not of the text, and the first kind present
// decides alone. "12/31/99" passes; "1/2/3-4" fails, because its single "-" is found before the
// slashes are tried.
bool LooksLikeDate(const std::string &text) {
  if (text.size() < 6 || text.size() > 10) return false;
  for (char separator : {'-', '/', '.'}) {
    const size_t first = text.find(separator);
    if (first != std::string::npos) return text.find(separator, first + 1) != std::string::npos;
  }
  return false;
}

bool QuoteSearchValue(std::string &text, int kind) {
  char open, close;
  if (kind == kQuoteCharacter) {
    const bool hasDouble = text.find('"') != std::string::npos, hasSingle = text.find('\'') != std::string::npos;
    if (hasDouble && hasSingle) return false;
    open = close = hasDouble ? '\'' : '"';
  } else {
    if (!LooksLikeDate(text)) return false;
    open = '{';
    close = '}';
  }
  text = open + text + close;
  return true;
}

// Tries the text as an expression first and as a literal second. The message of the first failure
// is kept back and shown only if no literal can be made either.
bool ValidateSearchValue(std::string &text, uint32_t acceptedClasses, HWND owner) {
  uint32_t classes = 0;
  int error = 0;
  std::string message;
  bool result = false;
  if (!EvaluateSearchText(text, &classes, &error)) {
    message = FormatErrorText(error, "");
  } else {
    // A memo value passes when the field's classes name memos themselves.
    result = (classes & acceptedClasses & 0xFF) != 0;
    if (!result) message = FormatErrorText(kTypeMismatchError, ExpectedKindNames(acceptedClasses).c_str());
  }
  // Numeric and logical fields get no second try, as quotes or braces cannot make a value of those
  // kinds.
  if (!result && (acceptedClasses & (kExpectCharacter | kExpectDate | kExpectMemo))) {
    const size_t length = text.size();
    std::string literal = text;
    TrimTrailingBlanks(literal);
    // When dates are accepted along with characters, the date form is the one tried.
    result = QuoteSearchValue(literal, (acceptedClasses & kExpectDate) ? kQuoteDate : kQuoteCharacter);
    if (result) {
      // Keeps the caller's field width: "Smith" padded to 10 is trimmed to 5, grows to 7 with its
      // quotes and is filled up to 10 again. A literal longer than the old text is not cut.
      if (literal.size() < length) literal.resize(length, ' ');
      text = literal;
    }
  }
  if (!result) ShowErrorBox(message, owner);
  return result;
}

void PrepareSearchValue(std::string &text) {
  TrimTrailingBlanks(text);
  uint32_t classes = 0;
  int error = 0;
  // The classes count only after a successful evaluation, hence the order of the tests. A text
  // holding both kinds of quotes cannot be quoted and stays as trimmed.
  if (!EvaluateSearchText(text, &classes, &error) || (classes & kExpectCharacter)) QuoteSearchValue(text, kQuoteCharacter);
}
