// Name and field checks for tables still to be created: a name of each
// kind (table, field, index file, tag) checked and normalised for the
// Koral driver, and a whole field list checked as a create would check it.
// Every character must exist in the language driver's set.
#include <cstring>
#include <string>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/koral/koral_table.h"
#include "platform/engine/src/koral/mdx_file.h"
#include "platform/engine/src/language_driver.h"

namespace {

// Checks names and field lists before a table is created and hands back the normalised form. Both
// exported calls run inside Guarded, refuse drivers other than Koral, resolve the language driver
// and pass names through CheckedName, which returns the kept form or throws. The single-name call
// copies that form out. The field-list call uses CheckedName just for its failure, then builds a
// header, lays it out and writes the results back to the caller's descriptors.
enum NameKind : uint16_t { kTableName = 0, kFieldName = 1, kIndexName = 2, kTagName = 3 };

void RequireKoral(const std::string &driverType) {
  std::string driver = UpperAscii(driverType);
  if (!driver.empty() && driver != "KORAL")
    FailWith(kEngNotApplicable, kContextDriver, driver, "Names for driver " + driver + ": not implemented yet.");
}

const LanguageDriver &DriverOrDefault(const std::string &name) {
  // An empty name selects the driver for id 0, while an unknown name is an error and never falls
  // back to that default.
  if (name.empty()) return KoralTable::DriverFor(0);
  const LanguageDriver *driver = LanguageDriver::Find(name);
  if (!driver) FailWith(kEngUnknownLanguageDriver, kContextObject, name);
  return *driver;
}

[[noreturn]] void Invalid(const std::string &name, const std::string &why) {
  FailWith(kEngInvalidName, kContextObject, name, "Invalid name " + name + ": " + why + ".");
}

// The name as the driver keeps it: field and tag names upper-cased, file
// names (tables, index files) as given.
std::string CheckedName(const std::string &text, uint16_t kind, const LanguageDriver &driver) {
  if (text.empty()) Invalid(text, "it is empty");
  std::string stored(text.size(), '\0');
  // A true result from Translate means a character has no counterpart in the driver's set. This
  // runs before the kind is looked at, so it holds for tables, fields, index files and tags alike.
  if (Translate(driver.FromAnsi(), reinterpret_cast<uint8_t *>(stored.data()),
                reinterpret_cast<const uint8_t *>(text.data()), text.size()))
    Invalid(text, std::string("a character does not exist in ") + driver.Entry().name);
  if (kind == kTagName) {
    // Tags are upper-cased by the language driver in its own character set, so the validity check
    // sees the stored form; the result is then translated back to ANSI for the caller.
    const std::string upper = driver.UpperText(stored);
    if (!ValidTagName(upper, driver)) Invalid(text, "at most 10 characters, a letter first, then letters, digits and \"_\" only");
    std::string ansi(upper.size(), '\0');
    Translate(driver.ToAnsi(), reinterpret_cast<uint8_t *>(ansi.data()), reinterpret_cast<const uint8_t *>(upper.data()),
              upper.size());
    return ansi;
  }
  if (kind == kFieldName) {
    std::string upper = UpperAscii(text);
    if (upper.size() > 10) Invalid(text, "longer than 10 characters");
    // The lock field's reserved name skips the letter rule but not the length limit above.
    if (upper != DbfHeader::kLockFieldName && !ValidFieldName(upper))
      Invalid(text, "a letter first, then letters, digits and \"_\" only");
    return upper;
  }
  if (kind != kTableName && kind != kIndexName) Fail(kEngNotApplicable, "The name kind is 0 to 3.");
  if (text.size() > 259) Invalid(text, "longer than a file name may be");
  for (char c : text)
    if (uint8_t(c) < 0x20 || std::strchr("*?\"<>|", c)) Invalid(text, "a character no file name may hold");
  return text;
}

}  // namespace

ENGINE_API ENGResult EngineOrdinal880(const char *driverType, const char *text, char *out, uint16_t kind,
                                      const char *languageDriver) {
  return Guarded([&] {
    Require(text);
    RequireKoral(TextArgument(driverType));
    std::string name = CheckedName(text, kind, DriverOrDefault(TextArgument(languageDriver)));
    // A null out makes this a pure check. Otherwise the buffer must hold the terminator too: up to
    // 11 bytes for a field name, 260 for a table or index file.
    if (out) std::memcpy(out, name.c_str(), name.size() + 1);
  });
}

ENGINE_API ENGResult EngineOrdinal879(const EngineDriverDescription *driver, uint16_t count,
                                      EngineFieldDescriptor *fields, const char *languageDriver, uint16_t) {
  return Guarded([&] {
    Require(driver);
    if (count) Require(fields);
    RequireKoral(std::string(driver->name, strnlen(driver->name, sizeof driver->name)));
    const LanguageDriver &ld = DriverOrDefault(TextArgument(languageDriver));
    DbfHeader header;
    for (uint16_t i = 0; i < count; ++i) {
      // A name may fill its array with no terminator, hence the bounded length.
      std::string name(fields[i].name, strnlen(fields[i].name, sizeof fields[i].name));
      try {
        CheckedName(name, kFieldName, ld);
      } catch (const EngineError &) {
        FailWith(kEngBadField, kContextField, name, "Field name " + name + " is not valid.");
      }
      header.fields.push_back(FieldFrom(fields[i]));
    }
    // The limits of every type, and no name twice.
    LayOutFields(header);
    // Write-back waits until the whole list has passed, so a failing list leaves the caller's
    // descriptors unchanged.
    for (uint16_t i = 0; i < count; ++i) {
      const DbfField &f = header.fields[i];
      CopyText(fields[i].name, f.name, sizeof fields[i].name);
      fields[i].units1 = f.length;
      fields[i].units2 = f.decimals;
    }
  });
}
