// The steps every driver's restructure shares: notices to the host, scratch
// names beside the table, the descriptor's options, the plan of the new
// table's fields (which old field each one takes its values from), and a
// cursor that closes itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/convert/driver_types.h"

enum RestructureOperation : uint32_t { kRestructureKeep = 0, kRestructureAdd = 1, kRestructureModify = 3, kRestructureDrop = 4 };

// Callback 8: a changed field that may lose values, an index that is lost.
void NoticeFieldLoses(const std::string &field);
void NoticeIndexLost(const std::string &index);

std::string DirectoryOf(const std::string &path);
// "VLM" and six random characters, free for every extension given; with
// reserve, the first extension's file is made exclusively so that no other
// restructure picks the same stem.
std::string ScratchStem(const std::string &directory, const std::vector<std::string> &extensions, bool reserve);

struct RestructureOption {
  std::string name, value;  // name in capitals
};
std::vector<RestructureOption> GivenOptions(const EngineTableDescriptor &d);

struct FieldPlan {
  std::vector<EngineFieldDescriptor> fields;
  std::vector<uint16_t> map;  // per new field: the old field, 0 for a new one
  // The new number of old field n (1-based), 0 when it is dropped.
  uint16_t NewNumber(uint16_t old) const;
};
// Fields with operations 0 keep / 1 add / 3 modify / 4 drop; a kept or
// changed field names its former number, fields left out are dropped and no
// fields at all keeps them all. A changed field of another type or
// narrower is announced (callback 8).
FieldPlan PlanFields(const EngineTableDescriptor &d, const std::vector<EngineFieldDescriptor> &old,
                     const std::string &driver);

class RestructureCursor {
 public:
  RestructureCursor(ENGHandle database, const std::string &file, const char *driver, uint16_t readOnly,
                    uint32_t translation);
  ~RestructureCursor() { Close(); }
  RestructureCursor(const RestructureCursor &) = delete;
  RestructureCursor &operator=(const RestructureCursor &) = delete;
  void Close() {
    if (handle_) EngineCloseHandle(&handle_);
  }
  ENGHandle Handle() const { return handle_; }

 private:
  ENGHandle handle_ = 0;
};
