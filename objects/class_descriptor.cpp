// The value-type switch shared by reading and writing properties: which
// form a value of each type takes on its way to or from the accessor.
#include "objects/class_descriptor.h"

namespace {
PropertyTravel TravelOf(int32_t type) {
  switch (type) {
    case 1: case 8: case 32: case 33: return PropertyTravel::Integer;
    case 2: return PropertyTravel::Logical;
    case 3: return PropertyTravel::Number;
    case 4: return PropertyTravel::Object;
    case 6: case 29: return PropertyTravel::Cell;
    case 5: case 7: case 9: case 18: case 19: case 20: case 21: case 22: case 23: case 24: case 26: case 27: case 28:
    case 30:
      return PropertyTravel::Text;
    default: return PropertyTravel::None;  // 0, 10 to 13, 16, 17, 25, 31, 34 and above
  }
}
}  // namespace

PropertyTravel ReadTravelOf(int32_t type) {
  switch (type) {
    case kPropTypeValueOrText: return PropertyTravel::Cell;
    case kPropTypeTextReadOnly: return PropertyTravel::Text;
    default: return TravelOf(type);
  }
}

PropertyTravel WriteTravelOf(int32_t type) {
  switch (type) {
    case kPropTypeValueOrText: return PropertyTravel::Text;
    case kPropTypeTextReadOnly: return PropertyTravel::None;
    default: return TravelOf(type);
  }
}
