// Koral restructure. The old table is held exclusively from the first read
// to the last rename, and only read: every write goes to the new family,
// which a failure removes again, so a failure at any step leaves the old
// table as it was. The renames move the old family to backup names and the
// new one into its place under the journal, which removes the backups last.
#include "platform/engine/src/ops/restructure.h"

#include <unistd.h>

#include <cctype>
#include <cstring>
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
#include "platform/engine/src/ops/restructure_steps.h"
#include "platform/engine/src/paradox/paradox_cursor.h"
#include "platform/engine/src/path_map.h"
#include "platform/engine/src/rename_journal.h"
#include "platform/engine/src/table_files.h"

namespace {

void RemoveFamily(const std::string &tablePath) {
  size_t dot = tablePath.find_last_of("./");
  std::string stem = dot != std::string::npos && tablePath[dot] == '.' ? tablePath.substr(0, dot) : tablePath;
  for (const char *e : {".DBF", ".DBT", ".MDX", ".dbf", ".dbt", ".mdx"}) unlink((stem + e).c_str());
}

// The descriptor's options, with the old table's level and language driver
// where it names none.
std::vector<RestructureOption> OptionsOf(const EngineTableDescriptor &d, const EngineCursorProperties &old) {
  std::vector<RestructureOption> options = GivenOptions(d);
  bool level = false, driver = false;
  for (const RestructureOption &x : options) {
    level = level || x.name == "LEVEL";
    driver = driver || x.name == "LANGDRIVER";
  }
  if (!level) options.push_back({"LEVEL", std::to_string(old.tableLevel)});
  if (!driver) options.push_back({"LANGDRIVER", std::string(old.languageDriver, strnlen(old.languageDriver, 32))});
  return options;
}

// A kept backup: the member's own name with ".DBK" (table), ".MBK" (memo
// file) or ".TBK" (production index), in the case of its extension; an
// existing backup of that name is replaced by the rename.
std::string KeptBackupPath(const FamilyMember &m) {
  size_t dot = m.linuxPath.find_last_of("./");
  std::string stem = dot != std::string::npos && m.linuxPath[dot] == '.' ? m.linuxPath.substr(0, dot) : m.linuxPath;
  bool lower = dot != std::string::npos && m.linuxPath[dot] == '.' && dot + 1 < m.linuxPath.size() &&
               std::islower(static_cast<unsigned char>(m.linuxPath[dot + 1]));
  std::string extension = m.kind == 1 ? ".DBK" : m.kind == 2 ? ".MBK" : ".TBK";
  if (lower)
    for (char &c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return stem + extension;
}

struct Plan : FieldPlan {
  std::vector<EngineIndexDescription> indexes;
};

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
      ops.push_back(d.indexOperations ? d.indexOperations[i] : kRestructureAdd);
    }
  } else {
    for (uint16_t n = 1; n <= oldCount; ++n) {
      EngineIndexDescription x{};
      Check(EngineGetIndexDescription(old, n, &x));
      given.push_back(x);
      ops.push_back(kRestructureKeep);
    }
  }
  for (size_t i = 0; i < given.size(); ++i) {
    if (ops[i] == kRestructureDrop) continue;
    EngineIndexDescription x = given[i];
    std::string tag(x.tagName, strnlen(x.tagName, sizeof x.tagName));
    if (ops[i] == kRestructureKeep && !x.expression) {
      bool kept = true;
      for (uint16_t k = 0; k < x.keyFieldCount && k < 16; ++k) {
        x.keyFields[k] = p.NewNumber(x.keyFields[k]);
        kept = kept && x.keyFields[k];
      }
      if (!kept) {
        NoticeIndexLost(tag);
        continue;
      }
    }
    std::memset(x.indexName, 0, sizeof x.indexName);
    if (tag.empty()) Fail(kEngBadIndexDescriptor, "An index of a restructured table needs a tag name.");
    p.indexes.push_back(x);
  }
}

void CreateTable(ENGHandle database, const std::string &windowsFile, const Plan &p,
                 const std::vector<RestructureOption> &options) {
  std::vector<EngineFieldDescriptor> optionDescriptors;
  std::string data;
  for (const RestructureOption &o : options) {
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

}  // namespace

Restructure RestructureOf(const std::string &driver) {
  if (driver == "KORAL") return &RestructureKoralTable;
  if (driver == "PARADOX") return &RestructureParadoxTable;
  FailWith(kEngNotApplicable, kContextDriver, driver, "Restructuring tables of driver " + driver + ": not implemented yet.");
}

void RestructureKoralTable(const RestructureRequest &r) {
  const EngineTableDescriptor &d = *r.descriptor;
  if (d.protectedTable || d.password[0] || d.securityCount || d.validityCheckCount || d.referentialCount)
    Fail(kEngNotApplicable, "Protection, validity checks and integrity rules of Koral tables: not implemented yet.");
  RestructureCursor old(r.database, r.windowsFile, "KORAL", 1, 0);  // held exclusively until the family is replaced
  EngineCursorProperties properties{};
  Check(EngineGetCursorProperties(old.Handle(), &properties));
  std::vector<EngineFieldDescriptor> oldFields(properties.fields);
  Check(EngineGetFieldDescriptors(old.Handle(), oldFields.data()));
  // A packed restructure leaves deleted records behind; otherwise they come marked.
  Check(EngineSetProperty(old.Handle(), kPropCursorDeletedVisible, d.packFlag ? 0 : 1));
  Plan plan;
  static_cast<FieldPlan &>(plan) = PlanFields(d, oldFields, "KORAL");
  PlanIndexes(d, old.Handle(), properties.indexes, plan);

  std::string directory = DirectoryOf(r.linuxPath);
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
      RestructureCursor made(r.database, windowsTarget, "KORAL", 0, 2);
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
    auto backupOf = [&](const FamilyMember &m) {
      return r.keepBackups ? KeptBackupPath(m) : MemberPathFor(m, backup + ".DBF");
    };
    RenameJournal::Renames renames;
    for (const FamilyMember &m : before) renames.emplace_back(m.linuxPath, backupOf(m));
    for (const FamilyMember &m : after) {
      RenameInside(m, r.linuxPath);
      renames.emplace_back(m.linuxPath, MemberPathFor(m, r.linuxPath));
    }
    // Nobody opens the new family between its rename and our leaving: it is held as the old one is.
    LockFamily holding(target);
    holding.OpenExclusive(0);
    if (!r.keepBackups)
      for (const FamilyMember &m : before) renames.emplace_back(backupOf(m), "");
    RenameJournal::Replace(r.linuxPath, renames);
  } catch (...) {
    RemoveFamily(target);
    throw;
  }
}

ENGINE_API ENGResult EngineRestructureTable(ENGHandle database, uint16_t count, const EngineTableDescriptor *descriptor,
                                            const char *saveAs, char *keyViolationTable, char *problemTable,
                                            uint16_t keepBackups) {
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
    r.keepBackups = keepBackups != 0;
    RestructureOf(IsParadoxTableName(r.windowsFile, driverType) ? "PARADOX" : "KORAL")(r);
  });
}
