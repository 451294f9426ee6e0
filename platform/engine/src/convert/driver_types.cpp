// The type map between drivers. A Koral table has text, numbers with
// fixed decimals, dates, logicals and memo-style BLOBs; a Paradox table has
// integers, doubles, BCD, times and timestamps besides. The nearest field is
// the one that holds every value of the source type, a memo when a text is
// wider than the driver's character fields.
#include "platform/engine/src/convert/driver_types.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/src/configuration.h"
#include "platform/engine/src/drivers.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/paradox/paradox_cursor.h"
#include "platform/engine/src/text/text_table.h"

namespace {

// Subtype values compared with LogicalShape::subtype below. They choose between physical types
// that share one logical type, such as the money and plain forms of a float.
constexpr uint16_t kSubtypeMoney = 21, kSubtypeFormatted = 24, kSubtypeAutoIncrement = 29;

// Starts a destination descriptor with only the source's number and name; type, sizes and length
// stay zero for the driver's function to fill in, so no physical detail of the source driver leaks
// through.
EngineFieldDescriptor Named(const EngineFieldDescriptor &source) {
  EngineFieldDescriptor d{};
  d.number = source.number;
  std::memcpy(d.name, source.name, sizeof d.name);
  // The whole array is copied whatever it holds, so the last byte is cleared to guarantee an end
  // for the later uses of d.name as a C string.
  d.name[sizeof d.name - 1] = 0;
  return d;
}

// Picks the Koral field for a shape. Width and length are the same number here, which is why set
// writes both from one argument; places goes to units2 and is zero unless given. A shape without a
// counterpart fails and names the field.
EngineFieldDescriptor KoralField(EngineFieldDescriptor d, const LogicalShape &s) {
  auto set = [&](uint16_t type, int width, int places = 0) {
    d.type = type;
    d.units1 = int16_t(width);
    d.units2 = int16_t(places);
    d.length = uint16_t(width);
  };
  switch (s.type) {
    case kTypeString:
      // A character field takes up to 254 characters: 254 stays a character field of that width,
      // 255 becomes a memo, whose width of 10 is unrelated to the text's length. A text without a
      // width gets 10.
      if (s.units1 > 254) set(kKoralMemo, 10);
      else set(kKoralCharacter, s.units1 > 0 ? s.units1 : 10);
      break;
    case kTypeDate: set(kKoralDate, 8); break;
    case kTypeBool: set(kKoralLogical, 1); break;
    // Widths are the longest text of the type, sign included: "-32767" takes 6 characters and
    // "-2147483647" takes 11.
    case kTypeShort: set(kKoralNumeric, 6); break;
    case kTypeLong: set(kKoralNumeric, 11); break;
    case kTypeFloat:
      // A known width is kept within 20 digits and 18 places, so a shape of 25 and 20 becomes 20
      // and 18. Without a width the field takes the full 20, with 2 places for money and 4
      // otherwise.
      if (s.units1 > 0) set(kKoralNumeric, std::min<int>(s.units1, 20), std::clamp<int>(s.units2, 0, 18));
      else set(kKoralNumeric, 20, s.subtype == kSubtypeMoney ? 2 : 4);
      break;
    case kTypeBcd: set(kKoralNumeric, 20, std::clamp<int>(s.units2, 0, 18)); break;
    // Koral has no time or timestamp field, so these become text wide enough for the engine's
    // spelling: "HH:MM:SS.mmm" is 12 characters, and a date of 10, a space and a time make 23.
    case kTypeTime: set(kKoralCharacter, 12); break;
    case kTypeTimestamp: set(kKoralCharacter, 23); break;
    case kTypeBlob:
      set(s.subtype == kSubtypeOle ? kKoralOle : s.subtype == kSubtypeMemo || s.subtype == kSubtypeFormatted ? kKoralMemo
                                                                                                               : kKoralBinary,
          10);
      break;
    case kTypeBytes: case kTypeVarBytes: set(kKoralBinary, 10); break;
    case kTypeLockInfo: set(kKoralLockInfo, std::clamp<int>(s.units1, 8, 24)); break;
    default: FailWith(kEngNotApplicable, kContextField, d.name, "Koral tables have no field for this type.");
  }
  return d;
}

// Picks the Paradox field for a shape. Most types have a fixed size and leave units1 and units2 at
// zero; text, bytes and BLOBs carry a size in units1, BCD its places in units2. The width and
// places of a float are dropped.
EngineFieldDescriptor ParadoxField(EngineFieldDescriptor d, const LogicalShape &s) {
  d.units1 = d.units2 = 0;
  switch (s.type) {
    case kTypeString:
      // Text of up to 255 characters stays an alpha field; 256 or more becomes a memo with a
      // leader of 10. A missing width becomes 10.
      if (s.units1 > 255) d.type = 0x106, d.units1 = 10;
      else d.type = 0x101, d.units1 = int16_t(s.units1 > 0 ? s.units1 : 10);
      break;
    case kTypeDate: d.type = 0x104; break;
    case kTypeBool: d.type = 0x10E; break;
    case kTypeShort: d.type = 0x105; break;
    case kTypeLong: d.type = s.subtype == kSubtypeAutoIncrement ? 0x10F : 0x10B; break;
    case kTypeFloat: d.type = s.subtype == kSubtypeMoney ? 0x103 : 0x102; break;
    case kTypeBcd: d.type = 0x110, d.units2 = int16_t(std::clamp<int>(s.units2, 0, 32)); break;
    case kTypeTime: d.type = 0x10C; break;
    case kTypeTimestamp: d.type = 0x10D; break;
    case kTypeBytes: case kTypeVarBytes: d.type = 0x111, d.units1 = int16_t(std::clamp<int>(s.units1, 1, 255)); break;
    case kTypeBlob:
      d.type = s.subtype == kSubtypeMemo ? 0x106 : s.subtype == kSubtypeFormatted ? 0x108 : s.subtype == kSubtypeOle ? 0x109
               : s.subtype == kSubtypeGraphic ? 0x10A : 0x107;
      // For a BLOB units1 is the leader, the part ShapeOf reads back through Leader(). A value
      // outside 1 to 240 is replaced by 10 instead of being clamped, so 300 gives 10, not 240.
      d.units1 = int16_t(s.units1 >= 1 && s.units1 <= 240 ? s.units1 : 10);
      break;
    default: FailWith(kEngNotApplicable, kContextField, d.name, "Paradox tables have no field for this type.");
  }
  // The length follows from type and units, so this comes after the switch has set them.
  d.length = ParadoxFieldFrom(d).length;
  return d;
}

// A text table's fields are the logical types with their widths in units1
// and decimals in units2; a date takes the width of the session's date format.
EngineFieldDescriptor TextTableField(EngineFieldDescriptor d, const LogicalShape &s) {
  switch (s.type) {
    case kTypeString: case kTypeBool: case kTypeShort: case kTypeLong: d.units1 = s.units1; break;
    case kTypeFloat: case kTypeBcd: d.units1 = s.units1, d.units2 = s.units2; break;
    case kTypeDate: break;
    default: FailWith(kEngBadField, kContextField, d.name, "Text tables hold character, date, logical and number fields.");
  }
  // A text table has no BCD type: the field becomes a float that keeps the width and places set
  // above, and the BCD subtype is dropped because it would mean something else on a float.
  d.type = s.type == kTypeBcd ? uint16_t(kTypeFloat) : s.type;
  d.subtype = s.type == kTypeBcd ? 0 : s.subtype;
  return d;
}

}  // namespace

// Normalises the name to upper case, so the other functions here can compare it exactly. An empty
// name passes through and stands for the generic logical types.
std::string DriverTypeName(const char *driver) {
  std::string name = UpperAscii(TextArgument(driver));
  if (name.empty() || name == "KORAL" || name == "PARADOX") return name;
  if (IsTextDriver(name)) {
    TextFormOf(name);  // refuses a malformed text driver type
    return name;
  }
  // Separates the two refusals: a name FindDriver does not know is an unknown driver, and one it
  // knows but this map does not cover is not applicable.
  if (!FindDriver(name.c_str())) FailWith(kEngUnknownDriver, kContextDriver, name);
  FailWith(kEngNotApplicable, kContextDriver, name, "Field types of driver " + name + ": not implemented yet.");
}

// The first half of a translation; FieldForDriver is the second. Types below 0x100 are logical for
// every driver, so a caller may mix them with physical types in one descriptor array. Their sizes
// are taken as given.
LogicalShape ShapeOf(const std::string &driver, const EngineFieldDescriptor &d) {
  LogicalShape s;
  if (d.type < 0x100 || driver.empty()) {
    // With an empty driver name a physical type lands here too, and the upper bound refuses it.
    if (d.type < 1 || d.type > kLogicalTypeCount)
      FailWith(kEngBadField, kContextField, d.name, "Field " + std::string(d.name) + " has no logical type.");
    s.type = d.type;
    s.subtype = d.subtype;
    s.units1 = d.units1;
    s.units2 = d.units2;
    return s;
  }
  if (driver == "KORAL") {
    DbfField f = FieldFrom(d);
    if (d.type == kKoralLockInfo) {  // a character field by its letter; only its type tells it apart
      s.type = kTypeLockInfo;
      s.units1 = f.length;
      return s;
    }
    s.type = LogicalType(f);
    s.subtype = LogicalSubtypeOf(f);
    s.units1 = f.length;
    // Only the N and F letters have decimals; for other letters the count is not passed on as
    // places.
    s.units2 = f.letter == 'N' || f.letter == 'F' ? f.decimals : 0;
    return s;
  }
  if (driver != "PARADOX")
    FailWith(kEngNotApplicable, kContextDriver, driver, "Field types of driver " + driver + ": not implemented yet.");
  PxField f = ParadoxFieldFrom(d);
  ParadoxLogicalTypeOf(f, s.type, s.subtype);
  // units1 means a width for alpha and bytes fields and the leader for BLOBs; the remaining types
  // report zero. For BCD the field's size is its number of places, so it goes to units2 and units1
  // stays zero.
  s.units1 = int16_t(f.type == kPxAlpha || f.type == kPxBytes ? f.size : f.IsBlob() ? f.Leader() : 0);
  s.units2 = int16_t(f.type == kPxBcd ? f.size : 0);
  return s;
}

// Dispatches on the normalised name; what falls through the three drivers is answered in generic
// logical types. keepSizes matters only on that last path.
EngineFieldDescriptor FieldForDriver(const std::string &driver, const EngineFieldDescriptor &source,
                                     const LogicalShape &shape, bool keepSizes) {
  EngineFieldDescriptor d = Named(source);
  if (driver == "KORAL") return KoralField(d, shape);
  if (driver == "PARADOX") return ParadoxField(d, shape);
  if (IsTextDriver(driver)) return TextTableField(d, shape);
  d.type = shape.type;
  d.subtype = shape.subtype;
  // Generic types carry only the sizes that mean something for them.
  switch (shape.type) {
    case kTypeString: case kTypeBytes: case kTypeVarBytes: case kTypeLockInfo: case kTypeBlob: d.units1 = shape.units1; break;
    case kTypeBcd: d.units1 = shape.units1, d.units2 = shape.units2; break;
    case kTypeFloat:
      // Width and places survive only when the caller asked for them and the float has fixed
      // decimals. Otherwise both stay zero, and KoralField would later choose its defaults for
      // such a field.
      if (keepSizes && shape.subtype == kSubtypeFixedDecimals) d.units1 = shape.units1, d.units2 = shape.units2;
      break;
  }
  // The length is that of the value in logical form, not in a record: a text of 20 characters
  // gives 21, for its closing zero.
  d.length = uint16_t(FormSize(shape));
  return d;
}
