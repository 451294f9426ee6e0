// Field values of text tables: the text a date, number or logical value
// takes under the session's date and number formats, and the value such a
// text stands for. Text tables keep every field as text of a fixed width;
// these are the conversions between that text and logical values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/include/corda/records.h"

// The field types a text table's layout may name (the logical types).
enum TextFieldType : uint16_t {
  kTextString = 1,
  kTextDate = 2,
  kTextLogical = 4,
  kTextShort = 5,
  kTextLong = 6,
  kTextFloat = 7,
};

// The widest text a date takes under the format.
uint16_t DateWidth(const EngineDateFormat &format);
std::string FormatDate(int32_t date, const EngineDateFormat &format);
// The engine date of a text (blanks are no date: nullopt); kEngInvalidDate
// for a text that is not a date of the format.
std::optional<int32_t> ParseDate(const std::string &text, const EngineDateFormat &format);

// A number with the decimals given, under the format's decimal separator
// and leading-zero rule.
std::string FormatNumber(double value, int decimals, const EngineNumberFormat &format);
// The number a text stands for (blanks: nullopt); kEngValueOutOfRange for a
// text that is not one.
std::optional<double> ParseNumber(const std::string &text, const EngineNumberFormat &format);

// The text without leading and trailing blanks.
std::string Trimmed(const std::string &text);
