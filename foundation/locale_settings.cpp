// The locale-derived settings read through GetLocaleInfoA.
#include "foundation/locale_settings.h"

#include <cstring>
#include <string>

#include "foundation/runtime_settings.h"
#include "platform/win32/nls/locale_info.h"
#include "foundation/compiler_messages.h"

namespace {

constexpr int kMessageAm = 68;
constexpr int kMessagePm = 69;

// The value of a kind, or false when the locale does not give it.
bool Read(LCTYPE type, std::string &out) {
  char text[80];
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof text) <= 0) return false;
  out = text;
  return true;
}

// The first character of a kind's value.
void ReadCharacter(LCTYPE type, char &out) {
  std::string text;
  if (Read(type, text) && !text.empty()) out = text[0];
}

// A flag that is on when the kind's value is "1".
void ReadFlag(LCTYPE type, bool &out) {
  std::string text;
  if (Read(type, text)) out = text == "1";
}

// At most `size` - 1 characters of a kind's value.
void ReadText(LCTYPE type, char *out, size_t size) {
  std::string text;
  if (!Read(type, text)) return;
  std::strncpy(out, text.substr(0, size - 1).c_str(), size);
}

void CopyText(char *out, size_t size, const char *text) {
  std::strncpy(out, std::string(text).substr(0, size - 1).c_str(), size);
}

void ReadCurrency(RuntimeSettings &settings) {
  std::string position, symbol;
  int digit = 0;
  if (Read(LOCALE_ICURRENCY, position) && !position.empty() && position[0] >= '0' && position[0] <= '9') {
    digit = position[0] - '0';
    settings.currencyLeft = digit % 2 == 0;
  }
  if (!Read(LOCALE_SCURRENCY, symbol)) return;
  symbol = symbol.substr(0, sizeof settings.currencySymbol - 1);
  // A blank between symbol and amount belongs to the symbol, on the
  // amount's side.
  if (digit >= 2) symbol = settings.currencyLeft ? symbol + " " : " " + symbol;
  CopyText(settings.currencySymbol, sizeof settings.currencySymbol, symbol.c_str());
}

}  // namespace

void ReadLocaleSettings() {
  RuntimeSettings &settings = GetRuntimeSettings();
  ReadCurrency(settings);
  ReadCharacter(LOCALE_SDATE, settings.dateSeparator);
  std::string order;
  if (Read(LOCALE_IDATE, order)) settings.dateFormat = order == "1" ? 10 : order == "2" ? 8 : 9;
  ReadFlag(LOCALE_ICENTURY, settings.century);
  ReadCharacter(LOCALE_SDECIMAL, settings.decimalPoint);
  ReadCharacter(LOCALE_STHOUSAND, settings.thousandsSeparator);
  std::string digits;
  if (Read(LOCALE_IDIGITS, digits) && !digits.empty() && digits[0] >= '0' && digits[0] <= '9')
    settings.decimals = digits[0] - '0';
  ReadCharacter(LOCALE_STIME, settings.timeSeparator);
  CopyText(settings.amText, sizeof settings.amText, CompilerMessage(kMessageAm));
  CopyText(settings.pmText, sizeof settings.pmText, CompilerMessage(kMessagePm));
  ReadText(LOCALE_S1159, settings.amText, sizeof settings.amText);
  ReadText(LOCALE_S2359, settings.pmText, sizeof settings.pmText);
  ReadFlag(LOCALE_ITIME, settings.hours24);
  ReadFlag(LOCALE_ITLZERO, settings.hourLeadingZero);
}
