// A test host for expression keys: it compiles UPPER(NAME), DTOS(BORN)+CITY
// and conditions of the form FIELD='VALUE' into index objects, the way the
// system's index callbacks do, and counts the objects alive. Registered
// as the type-14 callback with the host as client data.
#pragma once

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/include/corda/records.h"

namespace index_test_host {

struct TestHost {
  bool refuse = false;
  bool failKeys = false;
  int objectsAlive = 0;
  // The buffers a prepare request asks for (type 14), kept until the build.
  std::vector<char> expression, driver;
  std::vector<EngineFieldDescriptor> fields;
};

struct TestIndex {
  EngineIndexObject object;
  TestHost *host;
  std::vector<std::pair<uint16_t, uint16_t>> parts;  // (offset, length) of the fields the key joins
  bool upper;
  std::string text;    // the expression as compiled (blanks out, upper case)
  std::string equals;  // a condition FIELD='VALUE': the value its one field must hold
};

inline const EngineFieldDescriptor *FieldNamed(const TestHost &host, const char *name) {
  for (const EngineFieldDescriptor &f : host.fields)
    if (std::strcmp(f.name, name) == 0) return &f;
  return nullptr;
}

// UPPER as the C locale has it (a to z only), without a library call per
// byte: the benchmark times the engine, not this stand-in for the VM.
inline uint32_t KeyGen(EngineIndexObject *object, const void *record, uint32_t, void *key) {
  auto *index = static_cast<TestIndex *>(object->context);
  if (index->host->failKeys) return 2;
  auto *out = static_cast<uint8_t *>(key);
  for (auto [offset, length] : index->parts) {
    const uint8_t *in = static_cast<const uint8_t *>(record) + offset;
    if (index->upper) {
      for (uint16_t i = 0; i < length; ++i) out[i] = in[i] >= 'a' && in[i] <= 'z' ? uint8_t(in[i] - 'a' + 'A') : in[i];
    } else {
      std::memcpy(out, in, length);
    }
    out += length;
  }
  return 0;
}

// A condition: the field's bytes equal the value, blank-padded.
inline uint32_t RecFilter(EngineIndexObject *object, const void *record, uint32_t, int32_t *verdict) {
  auto *index = static_cast<TestIndex *>(object->context);
  if (index->host->failKeys) return 2;
  auto [offset, length] = index->parts.at(0);
  std::string value = index->equals;
  value.resize(length, ' ');
  *verdict = std::memcmp(static_cast<const uint8_t *>(record) + offset, value.data(), length) == 0;
  return 0;
}

inline std::string Compiled(const char *expression) {
  std::string text;
  for (const char *c = expression; *c; ++c)
    if (*c != ' ') text += char(std::toupper(uint8_t(*c)));
  return text;
}

inline uint32_t ExprEqual(EngineIndexObject *object, const char *expression) {
  return static_cast<TestIndex *>(object->context)->text == Compiled(expression) ? 1 : 0;
}

inline uint32_t KeyInfo(EngineIndexObject *object, int16_t *type, int16_t *length, void *, void *) {
  auto *index = static_cast<TestIndex *>(object->context);
  *type = kIndexKeyCharacter;
  *length = 0;
  for (auto part : index->parts) *length = int16_t(*length + part.second);
  return 0;
}

inline uint32_t KeyEnd(EngineIndexObject *object) {
  auto *index = static_cast<TestIndex *>(object->context);
  --index->host->objectsAlive;
  delete index;
  return 0;
}

inline uint32_t IndexExpressionCallback(uint32_t type, uintptr_t clientData, void *record) {
  auto *host = reinterpret_cast<TestHost *>(clientData);
  auto *request = static_cast<EngineIndexExpressionRequest *>(record);
  if (host->refuse) return 2;
  if (type == kCallbackIndexExpression) {
    host->expression.assign(221, 0);
    host->driver.assign(32, 0);
    host->fields.assign(request->fieldCount, EngineFieldDescriptor{});
    request->expression = host->expression.data();
    request->languageDriver = host->driver.data();
    request->fields = host->fields.data();
    return 0;
  }
  std::string text = Compiled(request->expression);
  auto index = std::make_unique<TestIndex>();
  index->host = host;
  index->text = text;
  std::vector<std::string> names;
  size_t quote = text.find("='");
  if (quote != std::string::npos && text.back() == '\'') {
    names = {text.substr(0, quote)};
    index->equals = text.substr(quote + 2, text.size() - quote - 3);
    index->upper = false;
  } else if (text == "UPPER(NAME)") {
    names = {"NAME"};
    index->upper = true;
  } else if (text == "DTOS(BORN)+CITY") {
    names = {"BORN", "CITY"};
    index->upper = false;
  } else {
    return 2;  // not an expression this host compiles
  }
  for (const std::string &name : names) {
    const EngineFieldDescriptor *f = FieldNamed(*host, name.c_str());
    if (!f) return 2;
    index->parts.push_back({f->offset, f->length});
  }
  index->object = EngineIndexObject{KeyGen, RecFilter, KeyInfo, ExprEqual, nullptr, nullptr, KeyEnd, index.get()};
  request->indexObject = &index->object;
  ++host->objectsAlive;
  index.release();
  return 0;
}

}  // namespace index_test_host
