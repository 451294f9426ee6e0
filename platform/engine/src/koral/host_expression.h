// Index keys the host computes: an expression that is not a field name goes
// to the callback the host registered for type 14 (with its client data,
// the host's callback context). Type 14 has the host allocate the request's
// buffers, the engine fills them (expression, fields, language driver), and
// type 15 has the host compile the expression into an index object whose
// KeyGen makes each record's key; KeyEnd releases it when the index closes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/include/corda/records.h"
#include "platform/engine/src/koral/dbf_header.h"
#include "platform/engine/src/koral/key_codec.h"

class LanguageDriver;

class HostExpression {
 public:
  // kEngBadKeyExpression when no host evaluates expressions or it refuses
  // this one; the key kind and length come from the index object. With bcd
  // numeric keys are asked for as packed decimals (multiple-index files).
  static std::unique_ptr<HostExpression> Open(const std::string &expression, const DbfHeader &header,
                                              const LanguageDriver &driver, bool bcd = false);
  ~HostExpression();
  HostExpression(const HostExpression &) = delete;
  HostExpression &operator=(const HostExpression &) = delete;

  KeyOrder Order() const { return order_; }
  uint16_t KeyType() const { return keyType_; }
  // The record's key; kEngCallbackFailed when the host's evaluation fails
  // (its error is pending in the host).
  void KeyOf(const uint8_t *record, uint32_t recordNumber, uint8_t *key) const;
  // A FOR condition's verdict on a record (the object compiled from the
  // condition's text); kEngCallbackFailed as KeyOf.
  bool Accepts(const uint8_t *record, uint32_t recordNumber) const;

 private:
  HostExpression() = default;
  EngineIndexObject *object_ = nullptr;
  KeyOrder order_;
  uint16_t keyType_ = 0;
};
