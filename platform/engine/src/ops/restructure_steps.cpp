// Steps shared by the drivers' restructures (see restructure_steps.h).
#include "platform/engine/src/ops/restructure_steps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/ops/host_calls.h"
#include "platform/engine/src/ops/record_mover.h"

namespace {

// Gives a table restructure its groundwork: it announces losses to the host, picks unused file
// names, reads the descriptor's options and works out which old field feeds each new one.
// PlanFields turns the descriptor's field operations into two parallel lists, the new fields and
// their source numbers, and sends a notice whenever a changed field may lose values. NewNumber
// later searches the second list backwards, from old number to new.
constexpr uint16_t kNoticeFieldLoses = 10002, kNoticeIndexLost = 10027;
constexpr uint32_t kNoticeField = 1, kNoticeIndex = 4;

void Notice(uint16_t code, uint32_t kind, const std::string &name) {
  EngineBatchNotice n{};
  n.code = code;
  n.kind = kind;
  CopyText(n.name, name, 32);
  CallHost(kHostRestructureNotice, &n, sizeof n);  // a notice: the losses go to the problem table
}

// Whether a changed field may lose values: a narrower or other type.
bool Loses(const LogicalShape &from, const LogicalShape &to) {
  if (from.type != to.type) return true;
  // One shrinking measure is enough: units 10 and 2 changed to 12 and 1 count as a loss, since 1 <
  // 2.
  return to.units1 < from.units1 || to.units2 < from.units2;
}

}  // namespace

void NoticeFieldLoses(const std::string &field) { Notice(kNoticeFieldLoses, kNoticeField, field); }
void NoticeIndexLost(const std::string &index) { Notice(kNoticeIndexLost, kNoticeIndex, index); }

// The trailing slash is kept so that a stem can be appended directly. Without a slash, npos + 1
// wraps to 0 and the result is empty.
std::string DirectoryOf(const std::string &path) { return path.substr(0, path.find_last_of('/') + 1); }

std::string ScratchStem(const std::string &directory, const std::vector<std::string> &extensions, bool reserve) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string stem = directory + "VLM";
    // sizeof counts the terminating NUL, so one is taken off to draw from the 36 characters only.
    for (int i = 0; i < 6; ++i) stem += kLetters[device() % (sizeof kLetters - 1)];
    bool free = true;
    for (const std::string &e : extensions) free = free && access((stem + e).c_str(), F_OK) != 0;
    if (!free) continue;
    if (!reserve) return stem;
    // O_EXCL closes the gap between the check above and the creation: if another process made the
    // file meanwhile, EEXIST leads to a new stem, while other errors end the search.
    int fd = open((stem + extensions.front()).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return stem;
    }
    if (errno != EEXIST) FailOs(errno, stem + extensions.front());
  }
  Fail(kEngNotApplicable, "No free scratch name in the table's directory.");
}

std::vector<RestructureOption> GivenOptions(const EngineTableDescriptor &d) {
  std::vector<RestructureOption> options;
  for (uint16_t i = 0; i < d.optionCount && d.options && d.optionData; ++i) {
    const EngineFieldDescriptor &o = d.options[i];
    // Both texts may fill their space without a NUL, so the reads are bounded; a length of 0
    // allows up to 32 bytes.
    options.push_back({UpperAscii(std::string(o.name, strnlen(o.name, sizeof o.name))),
                       std::string(d.optionData + o.offset, strnlen(d.optionData + o.offset, o.length ? o.length : 32))});
  }
  return options;
}

uint16_t FieldPlan::NewNumber(uint16_t old) const {
  // With map {3, 0, 1}, old field 1 gives 3 and old field 2 gives 0.
  for (size_t f = 0; f < map.size(); ++f)
    if (map[f] == old) return uint16_t(f + 1);
  return 0;
}

FieldPlan PlanFields(const EngineTableDescriptor &d, const std::vector<EngineFieldDescriptor> &old,
                     const std::string &driver) {
  FieldPlan p;
  if (!d.fieldCount) {
    p.fields = old;
    for (size_t i = 0; i < old.size(); ++i) p.map.push_back(uint16_t(i + 1));
    return p;
  }
  if (!d.fields) Fail(kEngBadField, "Field descriptors are required.");
  for (uint16_t i = 0; i < d.fieldCount; ++i) {
    const EngineFieldDescriptor &f = d.fields[i];
    // Without an operations array, a field with a number is a change and one numbered 0 is an
    // addition.
    uint32_t op = d.fieldOperations ? d.fieldOperations[i] : f.number ? kRestructureModify : kRestructureAdd;
    if (op == kRestructureDrop) continue;
    if (op != kRestructureKeep && op != kRestructureAdd && op != kRestructureModify)
      FailWith(kEngBadField, kContextField, f.name, "Unknown field operation.");
    uint16_t from = op == kRestructureAdd ? 0 : f.number;
    // Numbers are 1-based; this check keeps the old[from - 1] reads below within bounds.
    if (op != kRestructureAdd && (from == 0 || from > old.size()))
      FailWith(kEngBadField, kContextField, f.name, "A kept or changed field names no field of the table.");
    // A kept field takes the old descriptor whole, ignoring whatever else the caller filled in.
    EngineFieldDescriptor field = op == kRestructureKeep ? old[from - 1] : f;
    if (op == kRestructureModify && Loses(ShapeOf(driver, old[from - 1]), ShapeOf(driver, field))) NoticeFieldLoses(field.name);
    p.fields.push_back(field);
    p.map.push_back(from);
  }
  return p;
}

RestructureCursor::RestructureCursor(ENGHandle database, const std::string &file, const char *driver, uint16_t readOnly,
                                     uint32_t translation) {
  Check(EngineOpenTableCursor(database, file.c_str(), driver, nullptr, nullptr, 0, readOnly, 1, translation, 0, nullptr,
                              &handle_));
}
