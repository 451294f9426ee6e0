// The shared reading of a search key's field count and partial length.
#include "platform/engine/src/key_shape.h"

#include <string>

#include "platform/engine/src/engine_error.h"

KeyShape ReadKeyShape(size_t keyFields, uint16_t fields, uint16_t partial) {
  KeyShape shape;
  if (!partial) {
    shape.whole = fields && fields < keyFields ? fields : keyFields;
    return shape;
  }
  if (fields >= keyFields)
    Fail(kEngValueOutOfRange, "A partial key names field " + std::to_string(fields + 1) + " of a key of " +
                                  std::to_string(keyFields) + ".");
  shape.whole = fields;
  shape.partial = partial;
  return shape;
}
