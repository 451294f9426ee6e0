// Koral restructure. The old table is held exclusively from the first read
// to the last rename, and only read: every write goes to the new family,
// which a failure removes again, so a failure at any step leaves the old
// table as it was. The renames move the old family to backup names and the
// new one into its place under the journal, which removes the backups last.
#include "platform/engine/src/ops/restructure.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "platform/engine/include/corda/properties.h"
#include "platform/engine/src/configuration.h"
#include "platform/engine/src/convert/driver_types.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/fault_points.h"
#include "platform/engine/src/koral/table_family.h"
#include "platform/engine/src/lock_family.h"
#include "platform/engine/src/ops/host_calls.h"
#include "platform/engine/src/ops/record_mover.h"
#include "platform/engine/src/paradox/paradox_cursor.h"
#include "platform/engine/src/path_map.h"
#include "platform/engine/src/rename_journal.h"
#include "platform/engine/src/table_files.h"

namespace {

enum Operation : uint32_t { kKeep = 0, kAdd = 1, kModify = 3, kDrop = 4 };
constexpr uint16_t kNoticeFieldLoses = 10002, kNoticeIndexLost = 10027;
constexpr uint32_t kNoticeField = 1, kNoticeIndex = 4;

void Notice(uint16_t code, uint32_t kind, const std::string &name) {
  EngineBatchNotice n{};
  n.code = code;
  n.kind = kind;
  CopyText(n.name, name, 32);
  CallHost(kHostRestructureNotice, &n, sizeof n);  // a notice: the losses go to the problem table
}

std::string Directory(const std::string &path) { return path.substr(0, path.find_last_of('/') + 1); }
std::string Extension(const std::string &path) {
  size_t dot = path.find_last_of("./");
  return dot != std::string::npos && path[dot] == '.' ? path.substr(dot) : "";
}

// "VLM" and six random characters, free for every extension given; the
// table's own name is taken exclusively so that no other restructure picks it.
std::string ScratchStem(const std::string &directory, const std::vector<std::string> &extensions, bool reserve) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string stem = directory + "VLM";
    for (int i = 0; i < 6; ++i) stem += kLetters[device() % (sizeof kLetters - 1)];
    bool free = true;
    for (const std::string &e : extensions) free = free && access((stem + e).c_str(), F_OK) != 0;
    if (!free) continue;
    if (!reserve) return stem;
    int fd = open((stem + extensions.front()).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return stem;
    }
    if (errno != EEXIST) FailOs(errno, stem + extensions.front());
  }
  Fail(kEngNotApplicable, "No free scratch name in the table's directory.");
}

void RemoveFamily(const std::string &tablePath) {
  for (const char *e : {".DBF", ".DBT", ".MDX", ".dbf", ".dbt", ".mdx"}) {
    std::string path = tablePath.substr(0, tablePath.size() - Extension(tablePath).size()) + e;
    unlink(path.c_str());
  }
}

struct Option {
  std::string name, value;
};

// The descriptor's options, with the old table's level and language driver
// where it names none.
std::vector<Option> OptionsOf(const EngineTableDescriptor &d, const EngineCursorProperties &old) {
  std::vector<Option> options;
  bool level = false, driver = false;
  for (uint16_t i = 0; i < d.optionCount && d.options && d.optionData; ++i) {
    const EngineFieldDescriptor &o = d.options[i];
    Option x{UpperAscii(std::string(o.name, strnlen(o.name, sizeof o.name))),
             std::string(d.optionData + o.offset, strnlen(d.optionData + o.offset, o.length ? o.length : 32))};
    level = level || x.name == "LEVEL";
    driver = driver || x.name == "LANGDRIVER";
    options.push_back(x);
  }
  if (!level) options.push_back({"LEVEL", std::to_string(old.tableLevel)});
  if (!driver) options.push_back({"LANGDRIVER", std::string(old.languageDriver, strnlen(old.languageDriver, 32))});
  return options;
}

// Whether a changed field may lose values: a narrower or other type.
bool Loses(const LogicalShape &from, const LogicalShape &to) {
  if (from.type != to.type) return true;
  return to.units1 < from.units1 || to.units2 < from.units2;
}

struct Plan {
  std::vector<EngineFieldDescriptor> fields;
  std::vector<uint16_t> map;  // per new field: the old field, 0 for a new one
  std::vector<EngineIndexDescription> indexes;
};

Plan PlanFields(const EngineTableDescriptor &d, const std::vector<EngineFieldDescriptor> &old,
                const std::vector<LogicalShape> &oldShapes) {
  Plan p;
  if (!d.fieldCount) {
    p.fields = old;
    for (size_t i = 0; i < old.size(); ++i) p.map.push_back(uint16_t(i + 1));
    return p;
  }
  if (!d.fields) Fail(kEngBadField, "Field descriptors are required.");
  for (uint16_t i = 0; i < d.fieldCount; ++i) {
    const EngineFieldDescriptor &f = d.fields[i];
    uint32_t op = d.fieldOperations ? d.fieldOperations[i] : f.number ? kModify : kAdd;
    if (op == kDrop) continue;
    if (op != kKeep && op != kAdd && op != kModify) FailWith(kEngBadField, kContextField, f.name, "Unknown field operation.");
    uint16_t from = op == kAdd ? 0 : f.number;
    if (op != kAdd && (from == 0 || from > old.size()))
      FailWith(kEngBadField, kContextField, f.name, "A kept or changed field names no field of the table.");
    EngineFieldDescriptor field = op == kKeep ? old[from - 1] : f;
    if (op == kModify && Loses(oldShapes[from - 1], ShapeOf("KORAL", field))) Notice(kNoticeFieldLoses, kNoticeField, field.name);
    p.fields.push_back(field);
    p.map.push_back(from);
  }
  return p;
}

// Kept indexes follow their fields to their new numbers; one whose field is
// gone cannot be kept (the host hears of it). Every index becomes a tag of
// the new table's production index.
void PlanIndexes(const EngineTableDescriptor &d, ENGHandle old, uint16_t oldCount, Plan &p) {
  std::vector<EngineIndexDescription> given;
  std::vector<uint32_t> ops;
  if (d.indexCount) {
    const auto *indexes = static_cast<const EngineIndexDescription *>(d.indexes);
    if (!indexes) Fail(kEngBadIndexDescriptor, "Index descriptors are required.");
    for (uint16_t i = 0; i < d.indexCount; ++i) {
      given.push_back(indexes[i]);
      ops.push_back(d.indexOperations ? d.indexOperations[i] : kAdd);
    }
  } else {
    for (uint16_t n = 1; n <= oldCount; ++n) {
      EngineIndexDescription x{};
      Check(EngineGetIndexDescription(old, n, &x));
      given.push_back(x);
      ops.push_back(kKeep);
    }
  }
  for (size_t i = 0; i < given.size(); ++i) {
    if (ops[i] == kDrop) continue;
    EngineIndexDescription x = given[i];
    std::string tag(x.tagName, strnlen(x.tagName, sizeof x.tagName));
    if (ops[i] == kKeep && !x.expression) {
      bool kept = true;
      for (uint16_t k = 0; k < x.keyFieldCount && k < 16; ++k) {
        uint16_t now = 0;
        for (size_t f = 0; f < p.map.size(); ++f)
          if (p.map[f] == x.keyFields[k]) now = uint16_t(f + 1);
        kept = kept && now;
        x.keyFields[k] = now;
      }
      if (!kept) {
        Notice(kNoticeIndexLost, kNoticeIndex, tag);
        continue;
      }
    }
    std::memset(x.indexName, 0, sizeof x.indexName);
    if (tag.empty()) Fail(kEngBadIndexDescriptor, "An index of a restructured table needs a tag name.");
    p.indexes.push_back(x);
  }
}

void CreateTable(ENGHandle database, const std::string &windowsFile, const Plan &p, const std::vector<Option> &options) {
  std::vector<EngineFieldDescriptor> optionDescriptors;
  std::string data;
  for (const Option &o : options) {
    EngineFieldDescriptor x{};
    CopyText(x.name, o.name, sizeof x.name);
    x.offset = uint16_t(data.size());
    x.length = uint16_t(o.value.size() + 1);
    data += o.value + '\0';
    optionDescriptors.push_back(x);
  }
  EngineTableDescriptor t{};
  CopyText(t.tableName, windowsFile, sizeof t.tableName);
  CopyText(t.driverType, "KORAL", sizeof t.driverType);
  t.fieldCount = uint16_t(p.fields.size());
  t.fields = p.fields.data();
  t.indexCount = uint16_t(p.indexes.size());
  t.indexes = p.indexes.data();
  t.optionCount = uint16_t(optionDescriptors.size());
  t.options = optionDescriptors.data();
  t.optionData = data.data();
  FaultPoint("write");
  Check(EngineCreateTable(database, 1, &t));
}

class Cursor {
 public:
  Cursor(ENGHandle database, const std::string &file, uint16_t readOnly, uint32_t translation) {
    Check(EngineOpenTableCursor(database, file.c_str(), "KORAL", nullptr, nullptr, 0, readOnly, 1, translation, 0,
                                nullptr, &handle_));
  }
  ~Cursor() { Close(); }
  void Close() {
    if (handle_) EngineCloseHandle(&handle_);
  }
  ENGHandle Handle() const { return handle_; }

 private:
  ENGHandle handle_ = 0;
};

}  // namespace

Restructure RestructureOf(const std::string &driver) {
  if (driver == "KORAL") return &RestructureKoralTable;
  FailWith(kEngNotApplicable, kContextDriver, driver, "Restructuring tables of driver " + driver + ": not implemented yet.");
}

void RestructureKoralTable(const RestructureRequest &r) {
  const EngineTableDescriptor &d = *r.descriptor;
  if (d.protectedTable || d.password[0] || d.securityCount || d.validityCheckCount || d.referentialCount)
    Fail(kEngNotApplicable, "Protection, validity checks and integrity rules of Koral tables: not implemented yet.");
  Cursor old(r.database, r.windowsFile, 1, 0);  // held exclusively until the family is replaced
  EngineCursorProperties properties{};
  Check(EngineGetCursorProperties(old.Handle(), &properties));
  std::vector<EngineFieldDescriptor> oldFields(properties.fields);
  Check(EngineGetFieldDescriptors(old.Handle(), oldFields.data()));
  // A packed restructure leaves deleted records behind; otherwise they come marked.
  Check(EngineSetProperty(old.Handle(), kPropCursorDeletedVisible, d.packFlag ? 0 : 1));
  std::vector<LogicalShape> oldShapes;
  for (const EngineFieldDescriptor &f : oldFields) oldShapes.push_back(ShapeOf("KORAL", f));
  Plan plan = PlanFields(d, oldFields, oldShapes);
  PlanIndexes(d, old.Handle(), properties.indexes, plan);

  std::string directory = Directory(r.linuxPath);
  std::string target;
  if (!r.saveAs.empty()) {
    target = LinuxFilePath(TableFile(DatabaseOf(r.database), r.saveAs, "KORAL"), DatabaseOf(r.database).directory, false);
  } else {
    target = ScratchStem(directory, {".DBF", ".DBT", ".MDX"}, true) + ".DBF";
  }
  std::string windowsTarget = WindowsFileName(target);
  try {
    CreateTable(r.database, windowsTarget, plan, OptionsOf(d, properties));
    {
      Cursor made(r.database, windowsTarget, 0, 2);
      MoveSide from(old.Handle()), to(made.Handle());
      std::string windowsDirectory = windowsTarget.substr(0, windowsTarget.find_last_of('\\'));
      SideTable problems(SideTable::kProblems, r.problemTable, windowsDirectory, "KORAL");
      SideTable keyViolations(SideTable::kKeyViolations, r.keyViolationTable, windowsDirectory, "KORAL");
      MoveRequest q;
      q.map = plan.map;
      q.keepDeletedMarks = !d.packFlag;
      q.problems = &problems;
      q.keyViolations = &keyViolations;
      q.what = "Restructuring";
      MoveCounts counts;
      MoveRecords(from, to, q, counts);
    }
    if (!r.saveAs.empty()) return;
    // The new family under the old names: the old members to backup names,
    // the new ones into their places, all under one journal.
    std::vector<FamilyMember> before = KoralFamily(r.linuxPath), after = KoralFamily(target);
    std::string backup = ScratchStem(directory, {".DBF", ".DBT", ".MDX"}, false);
    RenameJournal::Renames renames;
    for (const FamilyMember &m : before) renames.emplace_back(m.linuxPath, MemberPathFor(m, backup + ".DBF"));
    for (const FamilyMember &m : after) {
      RenameInside(m, r.linuxPath);
      renames.emplace_back(m.linuxPath, MemberPathFor(m, r.linuxPath));
    }
    // Nobody opens the new family between its rename and our leaving: it is held as the old one is.
    LockFamily holding(target);
    holding.OpenExclusive(0);
    for (const FamilyMember &m : before) renames.emplace_back(MemberPathFor(m, backup + ".DBF"), "");
    RenameJournal::Replace(r.linuxPath, renames);
  } catch (...) {
    RemoveFamily(target);
    throw;
  }
}

ENGINE_API ENGResult EngineRestructureTable(ENGHandle database, uint16_t count, const EngineTableDescriptor *descriptor,
                                            const char *saveAs, char *keyViolationTable, char *problemTable, uint16_t) {
  return Guarded([&] {
    Require(descriptor);
    if (count != 1) Fail(kEngNotApplicable, "One table is restructured at a time.");
    const Database &db = DatabaseOf(database);
    std::string driverType(descriptor->driverType, strnlen(descriptor->driverType, sizeof descriptor->driverType));
    RestructureRequest r;
    r.database = database;
    r.descriptor = descriptor;
    r.windowsFile = TableFile(db, TextArgument(descriptor->tableName), driverType);
    RenameJournal::Recover(LinuxFilePath(r.windowsFile, db.directory, false));
    r.linuxPath = LinuxFilePath(r.windowsFile, db.directory, true);
    r.saveAs = TextArgument(saveAs);
    r.keyViolationTable = keyViolationTable;
    r.problemTable = problemTable;
    RestructureOf(IsParadoxTableName(r.windowsFile, driverType) ? "PARADOX" : "KORAL")(r);
  });
}
