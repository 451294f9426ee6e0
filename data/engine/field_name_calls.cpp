// The conversions go through the engine's own name conversion of the
// driver (engine_charset.h), which refuses a character the set lacks; the
// sets are compared as the table driver compares them (CTableCharset).
#include "data/engine/field_name_calls.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/engine/engine_charset.h"
#include "data/engine/engine_transfer_calls.h"
#include "data/engine/table_charset.h"
#include "foundation/locale.h"

namespace {

using FieldNameConversion = uint16_t (*)(const char *, char *);

template <size_t N>
uint16_t ConvertText(FieldNameConversion convert, const std::string &driver, char (&text)[N]) {
  text[N - 1] = '\0';
  return convert(driver.c_str(), text);
}

template <typename Record, typename Texts>
uint16_t ConvertEach(const std::string &driver, Record *records, uint16_t count, FieldNameConversion convert, Texts texts) {
  if (driver.empty()) return 0;
  uint16_t result = 0;
  for (uint16_t n = 0; n < count; ++n)
    if (const uint16_t failed = texts(convert, driver, records[n])) result = failed;
  return result;
}

// Our engine checks names for a driver from their ANSI form (it knows
// which of them the driver's set holds), so they reach it in ANSI.
uint16_t ProgramToAnsi(const char *, char *text) {
  const std::string given = text;
  LocaleNativeToAnsi(text);
  std::string back = text;
  LocaleAnsiToNative(back.data());
  return back == given ? 0 : kNameNotRepresentable;
}

uint16_t DescriptorName(FieldNameConversion convert, const std::string &driver, EngineFieldDescriptor &d) {
  return ConvertText(convert, driver, d.name);
}

uint16_t CheckTexts(FieldNameConversion convert, const std::string &driver, EngineValidityCheck &check) {
  uint16_t result = 0;
  for (char(*text)[256] : {&check.minimum, &check.maximum, &check.defaultValue})
    if (const uint16_t failed = ConvertText(convert, driver, *text)) result = failed;
  return result;
}

}  // namespace

std::string DriverToConvertFor(const std::string &languageDriver) {
  CTableCharset charset;
  if (languageDriver.empty() || charset.Open(languageDriver) != 0 || !charset.Differs()) return {};
  return languageDriver;
}

std::string CursorDriverToConvert(ENGHandle cursor) {
  EngineLanguageDriverDescriptor *descriptor = nullptr;
  if (EngineGetCursorLanguageDriver(cursor, &descriptor) != 0 || !descriptor) return {};
  return DriverToConvertFor(std::string(descriptor->name, strnlen(descriptor->name, sizeof descriptor->name)));
}

uint16_t FieldNamesToDriver(const std::string &driver, EngineFieldDescriptor *descriptors, uint16_t count) {
  return ConvertEach(driver, descriptors, count, ConvertNameToDriver, DescriptorName);
}

uint16_t FieldNamesFromDriver(const std::string &driver, EngineFieldDescriptor *descriptors, uint16_t count) {
  return ConvertEach(driver, descriptors, count, ConvertNameFromDriver, DescriptorName);
}

uint16_t ValidityTextsToDriver(const std::string &driver, EngineValidityCheck *checks, uint16_t count) {
  return ConvertEach(driver, checks, count, ConvertNameToDriver, CheckTexts);
}

uint16_t ValidityTextsFromDriver(const std::string &driver, EngineValidityCheck *checks, uint16_t count) {
  return ConvertEach(driver, checks, count, ConvertNameFromDriver, CheckTexts);
}

uint16_t GetFieldDescriptorsWithCharset(ENGHandle cursor, EngineFieldDescriptor *descriptors) {
  EngineCursorProperties properties{};
  uint16_t result = EngineGetCursorProperties(cursor, &properties);
  if (result == 0) result = EngineGetFieldDescriptors(cursor, descriptors);
  if (result) return result;
  return FieldNamesFromDriver(CursorDriverToConvert(cursor), descriptors, properties.fields);
}

uint16_t Ordinal257WithCharset(ENGHandle cursor, uint16_t count, const EngineFieldDescriptor *descriptors) {
  std::vector<EngineFieldDescriptor> copy(descriptors, descriptors + count);
  if (const uint16_t failed = FieldNamesToDriver(CursorDriverToConvert(cursor), copy.data(), count)) return failed;
  return EngineOrdinal257(cursor, count, copy.data());
}

uint16_t Ordinal879WithCharset(const EngineDriverDescription &driver, uint16_t count, EngineFieldDescriptor *fields,
                               const char *languageDriver, uint16_t reserved) {
  std::vector<EngineFieldDescriptor> copy(fields, fields + count);
  const bool named = languageDriver && *languageDriver;
  if (named)
    for (EngineFieldDescriptor &d : copy)
      if (ConvertText(ProgramToAnsi, "", d.name)) return kNameNotRepresentable;
  const uint16_t result = CallEngine(879, &driver, count, copy.data(), languageDriver, reserved);
  if (named)
    for (EngineFieldDescriptor &d : copy) LocaleAnsiToNative(d.name);
  std::copy(copy.begin(), copy.end(), fields);
  return result;
}

uint16_t CallEngineWithKeyCharset(const char *driverType, const char *text, char *out, uint16_t kind,
                                  const char *languageDriver) {
  const bool named = languageDriver && *languageDriver;
  char converted[kEngineNameLength] = {};
  std::strncpy(converted, text, sizeof converted - 1);
  if (named && ProgramToAnsi("", converted)) return kNameNotRepresentable;
  const uint16_t result = CallEngine(880, driverType, static_cast<const char *>(converted), out, kind, languageDriver);
  if (result == 0 && named && out) LocaleAnsiToNative(out);
  return result;
}
