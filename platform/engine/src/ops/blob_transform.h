// BLOB values between fields of different subtypes (a Paradox memo into a
// Koral memo, an OLE object between formats) through the host's type-19
// protocol: the host negotiates the pair and hands back a conversion
// function that names one action at a time for the engine to carry out.
// Without a host, or when it declines the pair, the bytes are copied as
// they are.
#pragma once

#include <cstdint>
#include <string>

class LanguageDriver;

// The value for the destination field; fromType and toType are the fields'
// physical types. translate asks for the character translation between the
// two language drivers (offered to the host as the 256-byte table).
// kEngValueOutOfRange when the host stops at a control character it does
// not accept (the record is then a problem record).
std::string TransformBlob(const std::string &source, uint16_t fromType, uint16_t toType, const LanguageDriver &from,
                          const LanguageDriver &to, bool translate);
