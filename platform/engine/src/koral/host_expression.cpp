// The engine's side of the index-expression protocol.
#include "platform/engine/src/koral/host_expression.h"

#include <cstring>
#include <vector>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/koral/key_bcd.h"
#include "platform/engine/src/language_driver.h"
#include "platform/engine/src/session.h"

namespace {

[[noreturn]] void Refused(const std::string &expression, const std::string &why) {
  FailWith(kEngBadKeyExpression, kContextIndex, expression, "Key expression " + expression + ": " + why + ".");
}

}  // namespace

std::unique_ptr<HostExpression> HostExpression::Open(const std::string &expression, const DbfHeader &header,
                                                     const LanguageDriver &driver, bool bcd) {
  Session &session = CurrentSession();
  auto found = session.callbacks.find({0, kCallbackIndexExpression});
  if (found == session.callbacks.end()) Refused(expression, "no host evaluates index expressions");
  const CallbackRegistration host = found->second;
  if (expression.size() > 220) Refused(expression, "longer than 220 characters");

  EngineIndexExpressionRequest request{};
  request.fieldCount = uint16_t(header.fields.size());
  request.bcdKeys = bcd ? 1 : 0;
  if (host.function(kCallbackIndexExpression, host.clientData, &request) != 0 || !request.expression ||
      !request.fields || !request.languageDriver)
    Refused(expression, "the host refused it");
  std::memcpy(request.expression, expression.c_str(), expression.size() + 1);
  std::strncpy(request.languageDriver, driver.Entry().name, 31);
  for (size_t i = 0; i < header.fields.size(); ++i) {
    const DbfField &f = header.fields[i];
    EngineFieldDescriptor d{};
    d.number = uint16_t(i + 1);
    std::strncpy(d.name, f.name.c_str(), sizeof d.name - 1);
    d.type = f.PhysicalType();
    d.units1 = f.length;
    d.units2 = f.decimals;
    d.offset = f.offset;
    d.length = f.length;
    request.fields[i] = d;
  }
  if (host.function(kCallbackIndexBuild, host.clientData, &request) != 0 || !request.indexObject)
    Refused(expression, "the host could not compile it");

  std::unique_ptr<HostExpression> x(new HostExpression);
  x->object_ = request.indexObject;
  int16_t type = 0, length = 0;
  if (x->object_->keyInfo) x->object_->keyInfo(x->object_, &type, &length, nullptr, nullptr);
  switch (type) {
    case kIndexKeyCharacter:
      if (length < 1 || length > 240) Refused(expression, "its key length is out of range");
      x->order_ = KeyOrder{KeyKind::Character, uint16_t(length), &driver, false};
      x->keyType_ = kKeyTypeCharacter;
      break;
    case kIndexKeyNumericField:
    case kIndexKeyDouble:
    case kIndexKeyDate:
      x->order_ = KeyOrder{KeyKind::Double, 8, nullptr, false};
      x->keyType_ = type == kIndexKeyDate ? kKeyTypeDate : kKeyTypeDouble;
      break;
    case kIndexKeyBcd:
      if (!bcd) Refused(expression, "a single-index file holds no packed-decimal keys");
      x->order_ = KeyOrder{KeyKind::Bcd, kKeyBcdLength, nullptr, false};
      x->keyType_ = kKeyTypeBcd;
      break;
    case kIndexKeyLogical:
      x->order_ = KeyOrder{KeyKind::Logical, 1, nullptr, false};
      x->keyType_ = kKeyTypeLogical;
      break;
    default: Refused(expression, "its key type " + std::to_string(type) + " is not one an index file holds");
  }
  return x;
}

HostExpression::~HostExpression() {
  if (object_ && object_->keyEnd) object_->keyEnd(object_);
}

void HostExpression::KeyOf(const uint8_t *record, uint32_t recordNumber, uint8_t *key) const {
  std::memset(key, order_.kind == KeyKind::Character ? ' ' : 0, order_.length);
  if (!object_->keyGen || object_->keyGen(object_, record, recordNumber, key) != 0)
    Fail(kEngCallbackFailed, "The host could not make a record's key.");
}

bool HostExpression::Accepts(const uint8_t *record, uint32_t recordNumber) const {
  int32_t verdict = 0;
  if (!object_->recFilter || object_->recFilter(object_, record, recordNumber, &verdict) != 0)
    Fail(kEngCallbackFailed, "The host could not test a record against an index condition.");
  return verdict == 1;
}
