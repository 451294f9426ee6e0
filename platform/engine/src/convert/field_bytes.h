// A field's bytes in a driver's record buffer read into a logical value and
// written back from one: the driver-specific ends of a conversion. Texts
// pass through ANSI, so two ends with different language drivers convert
// the character set on the way.
#pragma once

#include <string>

#include "platform/engine/include/corda/records.h"
#include "platform/engine/src/convert/logical_values.h"

class LanguageDriver;

struct FieldBytes {
  std::string driver;  // "KORAL" or "PARADOX"
  EngineFieldDescriptor descriptor{};
  LogicalShape shape;
  const LanguageDriver *languageDriver = nullptr;
  uint16_t length = 0;  // bytes of the field in the record

  // The end for a descriptor of the driver; a null or empty language
  // driver name takes the driver's configured one.
  static FieldBytes Of(const std::string &driver, const char *languageDriver, const EngineFieldDescriptor &d);
  LogicalValue Read(const uint8_t *bytes) const;
  // kEngValueOutOfRange when the value does not fit the field.
  void Write(const LogicalValue &value, uint8_t *bytes) const;
  // Whether a field's bytes mean the same in both (a copy converts).
  bool SameStorage(const FieldBytes &other) const;
};
