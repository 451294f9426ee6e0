// Type translation between drivers and value converters for field pairs
// (129, 1053, 1079, 1089). Converters are kept per distinct field pair, so
// asking again for the same pair hands out the same converter and the
// engine's memory does not grow with the number of asks.
#include <map>
#include <memory>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/convert/driver_types.h"
#include "platform/engine/src/convert/field_bytes.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/language_driver.h"

namespace {

// One cached conversion: the two field ends and the entry handed to callers. The entry's context
// points back at this object, so ConvertField finds both ends from the context alone. The object
// therefore has to stay at one address for as long as a caller may use the entry, which is why
// ConverterFor keeps it behind a unique_ptr.
struct PairConverter {
  EngineFieldConverter entry{};
  FieldBytes from, to;
};

// The function behind each converter entry. It reads the source bytes into a logical value with
// the source end, converts that to the destination's shape, and writes it with the destination
// end. Both pointers address the field itself, not the start of the record. Nothing is written to
// the destination until reading and conversion have succeeded.
uint16_t ConvertField(void *context, const void *source, void *destination) {
  auto *c = static_cast<PairConverter *>(context);
  return Guarded([&] {
    if (!source || !destination) Fail(kEngNotApplicable, "A converter needs both fields' bytes.");
    c->to.Write(ConvertValue(c->from.Read(static_cast<const uint8_t *>(source)), c->to.shape),
                static_cast<uint8_t *>(destination));
  });
}

// Everything that changes how bytes are read or written has to be part of this key, or two
// different fields would share a converter. Name and number of the field are left out: two text
// fields of width 10 share a key whatever they are called, while widths 10 and 12 give different
// keys through units1.
std::string KeyOf(const FieldBytes &e) {
  const LogicalShape &s = e.shape;
  return e.driver + "/" + e.languageDriver->Entry().name + "/" + std::to_string(e.descriptor.type) + "/" +
         std::to_string(s.type) + "/" + std::to_string(s.subtype) + "/" + std::to_string(s.units1) + "/" +
         std::to_string(s.units2);
}

const EngineFieldConverter *ConverterFor(FieldBytes from, FieldBytes to) {
  static std::map<std::string, std::unique_ptr<PairConverter>> converters;
  auto &slot = converters[KeyOf(from) + "|" + KeyOf(to)];
  // A null slot means the pair is asked for the first time. The key was built before this point,
  // so moving the two ends into the new object cannot disturb it.
  if (!slot) {
    slot = std::make_unique<PairConverter>();
    slot->from = std::move(from);
    slot->to = std::move(to);
    slot->entry = {&ConvertField, slot.get()};
  }
  return &slot->entry;
}

// Goes through the logical shape for each descriptor: ShapeOf reads the source driver's type,
// FieldForDriver picks the destination's. A count of zero succeeds even with null arrays, though
// both driver names are still checked. Each result is built as a value before it is assigned, so
// source and destination may be the same array. When one descriptor is refused, the ones before it
// have already been written.
void Translate(const char *sourceDriver, uint16_t count, const EngineFieldDescriptor *source,
               const char *destinationDriver, EngineFieldDescriptor *destination, bool keepSizes) {
  if (count && (!source || !destination)) Fail(kEngNotApplicable, "Descriptors are required.");
  std::string from = DriverTypeName(sourceDriver), to = DriverTypeName(destinationDriver);
  for (uint16_t i = 0; i < count; ++i)
    destination[i] = FieldForDriver(to, source[i], ShapeOf(from, source[i]), keepSizes);
}

}  // namespace

ENGINE_API ENGResult EngineOrdinal129(uint32_t, const EngineFieldDescriptor *fieldA, uint32_t,
                                      const EngineFieldDescriptor *fieldB, uint32_t, uint16_t) {
  // The database layer asks about every pair of types as it starts, and
  // "does not convert" is the common answer: both outcomes are recorded as
  // an operation run through Guarded would record them, without its frame
  // or a throw.
  CurrentErrors().Clear();
  if (!fieldA || !fieldB) return RecordRefusal(kEngNotApplicable, kRequiredArgumentMissing);
  if (Converts(fieldA->type, fieldB->type)) return kEngOk;
  std::string detail;
  detail.reserve(48);
  detail.append("Type ").append(std::to_string(fieldA->type));
  detail.append(" does not convert to type ").append(std::to_string(fieldB->type)).append(".");
  return RecordRefusal(kEngNotApplicable, std::move(detail));
}

ENGINE_API ENGResult EngineOrdinal1053(const char *sourceDriver, const char *sourceLanguageDriver,
                                       const EngineFieldDescriptor *source, const char *destinationDriver,
                                       const char *destinationLanguageDriver,
                                       const EngineFieldDescriptor *destination,
                                       const EngineFieldConverter **converter, uint16_t *noConversion) {
  return Guarded([&] {
    Require(source);
    Require(destination);
    Require(converter);
    FieldBytes from = FieldBytes::Of(DriverTypeName(sourceDriver), sourceLanguageDriver, *source);
    FieldBytes to = FieldBytes::Of(DriverTypeName(destinationDriver), destinationLanguageDriver, *destination);
    // Asked before ConverterFor, so a refused pair never takes a place in the cache. BLOB types
    // have no row in the converter table and end here with a message of their own, although
    // EngineOrdinal129 answers yes for BLOB pairs.
    if (!HasValueConverter(from.shape.type, to.shape.type))
      Fail(kEngNotApplicable, from.shape.type == kTypeBlob || to.shape.type == kTypeBlob
                                  ? "BLOB values move through BLOB handles."
                                  : "No conversion between these field types.");
    // SameStorage has to be asked before the next statement, which moves both ends away.
    if (noConversion) *noConversion = from.SameStorage(to);
    *converter = ConverterFor(std::move(from), std::move(to));
  });
}

ENGINE_API ENGResult EngineTranslateFieldDescriptorsBetweenDrivers(const char *sourceDriver, uint16_t count,
                                                                   const EngineFieldDescriptor *source,
                                                                   const char *destinationDriver, uintptr_t,
                                                                   EngineFieldDescriptor *destination, uint16_t) {
  return Guarded([&] { Translate(sourceDriver, count, source, destinationDriver, destination, false); });
}

ENGINE_API ENGResult EngineOrdinal1079(const char *sourceDriver, uint16_t count, const EngineFieldDescriptor *source,
                                       const char *destinationDriver, EngineFieldDescriptor *result, uint16_t,
                                       uint16_t keepSizes) {
  return Guarded([&] { Translate(sourceDriver, count, source, destinationDriver, result, keepSizes != 0); });
}
