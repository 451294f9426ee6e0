// Both drivers' field codecs applied to one field at offset 0, so that a
// converter works on the bytes of a field wherever the record holds it.
#include "platform/engine/src/convert/field_bytes.h"

#include <cstring>
#include <vector>

#include "platform/engine/src/configuration.h"
#include "platform/engine/src/convert/driver_types.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/language_driver.h"
#include "platform/engine/src/paradox/paradox_cursor.h"
#include "platform/engine/src/paradox/px_values.h"

namespace {

// A converter is handed a pointer to the field, not to the record, so the offset derived from the
// descriptor has to be cleared or the codec would step past the field.
DbfField KoralAtZero(const EngineFieldDescriptor &d) {
  DbfField f = FieldFrom(d);
  f.offset = 0;
  return f;
}

// Maps byte for byte, so the result has the length of the input. Read uses it towards ANSI and
// Write away from it.
std::string FieldBytesTranslated(const Translation &t, const std::string &text) {
  std::string out(text.size(), '\0');
  Translate(t, reinterpret_cast<uint8_t *>(out.data()), reinterpret_cast<const uint8_t *>(text.data()), text.size());
  return out;
}

}  // namespace

// Resolves everything a conversion needs once, so Read and Write can run later without a lookup.
// Only the two table drivers have codecs here; the generic and text drivers are refused first.
FieldBytes FieldBytes::Of(const std::string &driver, const char *languageDriver, const EngineFieldDescriptor &d) {
  FieldBytes e;
  e.driver = driver;
  if (driver != "KORAL" && driver != "PARADOX")
    FailWith(kEngNotApplicable, kContextDriver, driver, "Field converters for driver " + driver + ": not implemented yet.");
  e.descriptor = d;
  e.shape = ShapeOf(driver, d);
  std::string ld = TextArgument(languageDriver);
  // The language driver is settled in three steps: the caller's name, then LANGDRIVER from the
  // driver's INIT section, then a fixed default per driver. A name that is found nowhere fails
  // instead of falling back further.
  if (ld.empty()) ld = Engine().configuration.Value("DRIVERS\\" + driver + "\\INIT", "LANGDRIVER");
  if (ld.empty()) ld = driver == "KORAL" ? "KR1252BIN" : "PX437BIN";
  e.languageDriver = LanguageDriver::Find(ld);
  if (!e.languageDriver) FailWith(kEngUnknownLanguageDriver, kContextObject, ld);
  e.length = driver == "KORAL" ? KoralAtZero(d).length : ParadoxFieldFrom(d).length;
  return e;
}

// The Koral codec produces the logical form, a buffer that ReadValueForm then unpacks; the Paradox
// codec yields each value directly. Only alpha text is translated on the Paradox side: bytes
// fields must arrive unchanged.
LogicalValue FieldBytes::Read(const uint8_t *bytes) const {
  if (driver == "KORAL") {
    DbfField f = KoralAtZero(descriptor);
    std::vector<uint8_t> form(FormSize(shape) + f.length + 1);
    bool blank = FieldBlank(f, bytes);
    // A blank field is not decoded. The form stays zeroed, and ReadValueForm does not look at it
    // when blank is set.
    if (!blank) GetLogical(f, bytes, *languageDriver, form.data());
    return ReadValueForm(shape, form.data(), blank);
  }
  PxField f = ParadoxFieldFrom(descriptor);
  LogicalValue v;
  v.type = shape.type;
  v.blank = PxIsBlank(f, bytes);
  if (v.blank) return v;
  switch (f.type) {
    case kPxAlpha: v.text = FieldBytesTranslated(languageDriver->ToAnsi(), PxGetText(f, bytes)); break;
    case kPxBytes: v.text = PxGetText(f, bytes); break;
    case kPxNumber: case kPxCurrency: case kPxTimestamp: v.number = PxGetDouble(f, bytes); break;
    case kPxLogical: v.whole = PxGetLogical(f, bytes); break;
    case kPxBcd: v.text = PxGetBcd(f, bytes); break;
    default:
      if (f.IsBlob()) Fail(kEngNotApplicable, "BLOB values move through BLOB handles.");
      v.whole = PxGetInteger(f, bytes);
  }
  return v;
}

// The mirror of Read. Blank is dealt with before anything else on both paths, because a blank
// value has no content that could be encoded. The value must already have the type of this end's
// shape, which ConvertValue sees to.
void FieldBytes::Write(const LogicalValue &v, uint8_t *bytes) const {
  if (driver == "KORAL") {
    DbfField f = KoralAtZero(descriptor);
    if (v.blank) return PutPhysical(f, bytes, nullptr);
    std::vector<uint8_t> form(FormSize(shape) + f.length + 1);
    WriteValueForm(v, shape, form.data());
    return PutLogical(f, bytes, *languageDriver, form.data());
  }
  PxField f = ParadoxFieldFrom(descriptor);
  if (v.blank) return PxPutBlank(f, bytes);
  switch (f.type) {
    case kPxAlpha: return PxPutText(f, bytes, FieldBytesTranslated(languageDriver->FromAnsi(), v.text));
    case kPxBytes: return PxPutText(f, bytes, v.text);
    case kPxNumber: case kPxCurrency: case kPxTimestamp: return PxPutDouble(f, bytes, v.number);
    case kPxLogical: return PxPutLogical(f, bytes, v.whole != 0);
    case kPxBcd: return PxPutBcd(f, bytes, v.text);
  }
  // Types with their own codec call have returned inside the switch. What remains is a BLOB, which
  // is refused, or a type stored as an integer, such as a date or time.
  if (f.IsBlob()) Fail(kEngNotApplicable, "BLOB values move through BLOB handles.");
  PxPutInteger(f, bytes, v.whole);
}

// Every property has to agree, so two text fields of widths 10 and 12 differ, and so do equal
// fields under different language drivers. BLOBs never count as the same, even with equal shapes,
// since a plain copy does not carry their values.
bool FieldBytes::SameStorage(const FieldBytes &o) const {
  return driver == o.driver && length == o.length && shape.type == o.shape.type && shape.subtype == o.shape.subtype &&
         shape.units1 == o.shape.units1 && shape.units2 == o.shape.units2 && languageDriver == o.languageDriver &&
         (ShapeOf(driver, descriptor).type != kTypeBlob);
}
