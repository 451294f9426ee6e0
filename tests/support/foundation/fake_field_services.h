// A table layer in memory for tests of code that reaches table fields: the
// driver slot of a field reference names one field whose contents are a
// byte string, and every call is counted or logged, so that a test sees
// which ranges were read and written and which records were logged. It is
// the current field services for its own lifetime.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/field_reference.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"

class FakeFieldServices : public IFieldRefServices {
 public:
  FakeFieldServices() : previous_(SetFieldRefServices(this)) {}
  ~FakeFieldServices() override { SetFieldRefServices(previous_); }
  FakeFieldServices(const FakeFieldServices &) = delete;
  FakeFieldServices &operator=(const FakeFieldServices &) = delete;

  std::map<int16_t, std::string> fields;  // by driver slot
  std::vector<uint32_t> reads, writes;    // the count of each range call
  std::vector<std::string> log;           // the other calls, in order
  uint16_t sizeResult = 0;                // what SetBlobFieldSize answers
  uint16_t writeResult = 0;               // what WriteBlobField answers
  bool eofOrBof = false;

  std::string &Field(const CVar &ref) { return fields[CVar::FieldSlot(ref)]; }

  void FieldRefToValue(CVar &cell) override {
    std::string text = Field(cell);
    CVar::Init(cell);
    CVar::SetString(cell, text.data(), (int32_t)text.size());
  }
  void MemoFieldToString(CVar &cell) override { FieldRefToValue(cell); }
  int32_t GetFieldRefText(const CVar &ref, char *buffer, int32_t offset, int32_t width, int) override {
    std::string text = Field(ref).substr((size_t)offset, (size_t)width);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    return (int32_t)text.size();
  }
  void AssignFieldRefValue(const CVar &ref, const CVar &value) override {
    const TextRecord *text = CVar::TextRecordOf(value);
    Field(ref).assign(text->text, (size_t)text->length);
    log.push_back("assign");
  }
  std::string FormatFieldRefValue(const CVar &ref) override { return Field(ref); }
  std::string GetBlobPlaceholderText(const CVar &ref) override { return Field(ref).empty() ? "memo" : "MEMO"; }
  char GetFieldRefTypeLetter(const CVar &) override { return 'M'; }
  std::string GetFieldRefName(const CVar &) override { return "NOTES"; }
  uint32_t OpenBlobField(const CVar &ref, int mode) override {
    log.push_back("open " + std::to_string(mode));
    return (uint32_t)Field(ref).size();
  }
  uint32_t ReadBlobField(const CVar &ref, uint32_t offset, uint32_t count, void *buffer) override {
    reads.push_back(count);
    const std::string &data = Field(ref);
    if (offset >= data.size()) return 0;
    uint32_t n = std::min<uint32_t>(count, (uint32_t)data.size() - offset);
    std::memcpy(buffer, data.data() + offset, n);
    return n;
  }
  uint16_t WriteBlobField(const CVar &ref, uint32_t offset, uint32_t count, const void *data) override {
    writes.push_back(count);
    if (writeResult) return writeResult;
    std::string &field = Field(ref);
    if (field.size() < offset + count) field.resize(offset + count);
    std::memcpy(field.data() + offset, data, count);
    return 0;
  }
  uint16_t SetBlobFieldSize(const CVar &ref, uint32_t size) override {
    log.push_back("size " + std::to_string(size));
    if (sizeResult) return sizeResult;
    Field(ref).resize(size);
    return 0;
  }
  void FreeBlobField(const CVar &) override { log.push_back("free"); }
  uint16_t GetSlotWorkArea(int16_t slot) override { return (uint16_t)(slot + 1); }
  bool IsAreaEofOrBof(uint16_t) override { return eofOrBof; }
  void LogFieldRefChange(const CVar &) override { log.push_back("log field"); }
  void LogAreaChange(uint16_t workArea) override { log.push_back("log area " + std::to_string(workArea)); }
  // Engine results come back as error 45 with the result as text.
  void RaiseEngineError(uint16_t code) override {
    if (code) RaiseErrorText(45, std::to_string(code).c_str());
  }

 private:
  IFieldRefServices *previous_;
};
