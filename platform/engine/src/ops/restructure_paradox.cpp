// Paradox restructure. As for Koral tables, the old family is only read and
// held (alone in this process, no writer elsewhere) until the last rename;
// the new family is built under a scratch name with the fields, primary
// key, secondary indexes, checks and password asked for; the records move
// into it through its key (a changed key orders them anew, duplicates go to
// the key-violation table); then one journal renames the new family into
// place together with the .VAL of every table at the other end of an
// integrity link that changed, so a failure at any step leaves every file
// as it was.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/fault_points.h"
#include "platform/engine/src/language_driver.h"
#include "platform/engine/src/lock_family.h"
#include "platform/engine/src/ops/record_mover.h"
#include "platform/engine/src/ops/restructure.h"
#include "platform/engine/src/ops/restructure_steps.h"
#include "platform/engine/src/paradox/paradox_checks.h"
#include "platform/engine/src/paradox/paradox_cursor.h"
#include "platform/engine/src/paradox/paradox_family.h"
#include "platform/engine/src/paradox/paradox_indexes.h"
#include "platform/engine/src/paradox/paradox_links.h"
#include "platform/engine/src/path_map.h"
#include "platform/engine/src/rename_journal.h"
#include "platform/engine/src/table_files.h"

namespace {

const std::vector<std::string> kScratchExtensions{".DB", ".PX", ".MB", ".VAL"};

std::string FileName(const std::string &path) { return path.substr(path.find_last_of('/') + 1); }
std::string NameOf(const char *text, size_t size) { return std::string(text, strnlen(text, size)); }

template <typename T>
std::vector<std::pair<uint32_t, T>> Operations(const void *items, const uint32_t *operations, uint16_t count) {
  std::vector<std::pair<uint32_t, T>> list;
  const auto *given = static_cast<const T *>(items);
  if (count && !given) Fail(kEngBadField, "Descriptors are required with their count.");
  for (uint16_t i = 0; i < count; ++i) {
    uint32_t op = operations ? operations[i] : kRestructureAdd;
    if (op != kRestructureKeep && op != kRestructureAdd && op != kRestructureModify && op != kRestructureDrop)
      Fail(kEngBadField, "Unknown restructure operation.");
    list.emplace_back(op, given[i]);
  }
  return list;
}

// The indexes of the new table: the old table's own (following their
// fields; one whose field is gone is lost, and the host hears of it), then
// the descriptor's operations on them: add, change (the index of that name,
// or the primary key) and drop. Indexes it does not name are kept.
struct IndexPlan {
  bool keyed = false;
  EngineIndexDescription primary{};
  std::vector<EngineIndexDescription> secondaries;
};

IndexPlan PlanIndexes(const EngineTableDescriptor &d, ParadoxCursor &old, const FieldPlan &p) {
  IndexPlan plan;
  for (uint16_t n = 1; n <= ParadoxIndexCount(old); ++n) {
    EngineIndexDescription x{};
    ParadoxDescribeIndex(old, n, x);
    bool kept = true;
    for (uint16_t k = 0; k < x.keyFieldCount && k < 16; ++k) {
      x.keyFields[k] = p.NewNumber(x.keyFields[k]);
      kept = kept && x.keyFields[k];
    }
    std::string name = x.primary ? "primary key" : NameOf(x.indexName, sizeof x.indexName);
    if (!kept) {
      NoticeIndexLost(name);
      continue;
    }
    if (x.primary) plan.keyed = true, plan.primary = x;
    else plan.secondaries.push_back(x);
  }
  auto named = [&](const EngineIndexDescription &x) {
    std::string name = NameOf(x.indexName, sizeof x.indexName);
    if (name.empty() && x.keyFieldCount == 1 && x.keyFields[0] >= 1 && x.keyFields[0] <= p.fields.size())
      name = NameOf(p.fields[x.keyFields[0] - 1].name, sizeof p.fields[0].name);
    return name;
  };
  for (auto [op, x] : Operations<EngineIndexDescription>(d.indexes, d.indexOperations, d.indexCount)) {
    if (op == kRestructureKeep) continue;
    if (x.primary) {
      if (op == kRestructureDrop) {
        if (!plan.keyed) Fail(kEngIndexNotFound, "The table has no primary key.");
        plan.keyed = false;
      } else {
        plan.keyed = true, plan.primary = x;
      }
      continue;
    }
    std::string name = named(x);
    auto it = std::find_if(plan.secondaries.begin(), plan.secondaries.end(), [&](const EngineIndexDescription &s) {
      return strcasecmp(named(s).c_str(), name.c_str()) == 0;
    });
    bool exists = it != plan.secondaries.end();
    if (op == kRestructureAdd && exists) FailWith(kEngIndexExists, kContextObject, name, "Index " + name + " exists.");
    if (op != kRestructureAdd && !exists) FailWith(kEngIndexNotFound, kContextObject, name, "No index " + name + ".");
    if (exists) plan.secondaries.erase(it);
    if (op != kRestructureDrop) plan.secondaries.push_back(x);
  }
  if (plan.keyed) {
    const EngineIndexDescription &x = plan.primary;
    if (!x.keyFieldCount || x.keyFieldCount > 16) Fail(kEngBadIndexDescriptor, "A primary key has 1 to 16 fields.");
    for (uint16_t k = 0; k < x.keyFieldCount; ++k)
      if (x.keyFields[k] != k + 1) Fail(kEngBadIndexDescriptor, "A primary key is made of the leading fields in order.");
  } else if (!plan.secondaries.empty()) {
    Fail(kEngBadIndexDescriptor, "Secondary indexes need a primary key.");
  }
  return plan;
}

// The checks of the new table: the old ones of the fields that stay, then
// the descriptor's operations by field (new numbers): add or change the
// field's check, drop it. Checks it does not name are kept.
std::vector<EngineValidityCheck> PlanChecks(const EngineTableDescriptor &d, const PxValidity &old, const FieldPlan &p) {
  std::vector<EngineValidityCheck> checks;
  for (EngineValidityCheck c : old.checks)
    if ((c.field = p.NewNumber(c.field))) checks.push_back(c);
  for (const auto &[op, given] : Operations<EngineValidityCheck>(d.validityChecks, d.validityCheckOperations, d.validityCheckCount)) {
    if (op == kRestructureKeep) continue;
    const EngineValidityCheck &c = given;
    auto it = std::find_if(checks.begin(), checks.end(), [&](const EngineValidityCheck &x) { return x.field == c.field; });
    if (op == kRestructureDrop && it == checks.end())
      FailWith(kEngBadField, kContextField, std::to_string(c.field), "The field has no check to drop.");
    if (it != checks.end()) checks.erase(it);
    if (op != kRestructureDrop) checks.push_back(c);
  }
  return checks;
}

// A table at the other end of a link, held open (read only) while the
// restructure runs, with the links its .VAL will hold afterwards.
struct Partner {
  std::shared_ptr<ParadoxTable> table;
  PxValidity validity;
  bool changed = false;
};

class Links {
 public:
  Links(const RestructureRequest &r, ParadoxTable &old) : r_(r), old_(old) {}

  // The old links, their fields following the plan, and the descriptor's
  // operations: dropped links leave both tables, added ones wait for the
  // new table's records (AddNew). A table's primary key cannot change
  // while it is a master, nor a dependent's link fields lose their field.
  void Plan(const EngineTableDescriptor &d, const FieldPlan &p, const IndexPlan &indexes) {
    auto operations = Operations<EngineReferentialIntegrity>(d.referentialLinks, d.referentialOperations, d.referentialCount);
    std::vector<std::string> dropped;
    for (auto &[op, link] : operations) {
      link.ruleName[sizeof link.ruleName - 1] = link.otherTable[sizeof link.otherTable - 1] = 0;
      if (op == kRestructureDrop || op == kRestructureModify) dropped.push_back(link.ruleName);
    }
    for (const std::string &name : dropped) {
      auto it = std::find_if(old_.Validity().links.begin(), old_.Validity().links.end(),
                             [&](const EngineReferentialIntegrity &l) { return strcasecmp(l.ruleName, name.c_str()) == 0; });
      if (it == old_.Validity().links.end()) FailWith(kEngNotApplicable, kContextObject, name, "No integrity link " + name + ".");
      Partner &other = PartnerOf(it->otherTable);
      ParadoxRemoveLink(other.validity, name, other.table->Path(), FileName(r_.linuxPath));
      other.changed = true;
    }
    const PxHeader &h = old_.Header();
    for (EngineReferentialIntegrity link : old_.Validity().links) {
      if (std::any_of(dropped.begin(), dropped.end(), [&](const std::string &n) { return strcasecmp(n.c_str(), link.ruleName) == 0; }))
        continue;
      bool moved = false;
      for (uint16_t k = 0; k < link.fieldCount && k < 16; ++k) {
        uint16_t now = p.NewNumber(link.fields[k]);
        const PxField &was = h.fields[link.fields[k] - 1];
        PxField is = now ? ParadoxFieldFrom(p.fields[now - 1]) : PxField{};
        if (!now || is.type != was.type || is.length != was.length)
          FailWith(kEngBadField, kContextField, h.fields[link.fields[k] - 1].name,
                   std::string("Field ") + h.fields[link.fields[k] - 1].name + " belongs to integrity link " + link.ruleName +
                       ": drop the link first.");
        moved = moved || now != link.fields[k];
        link.fields[k] = now;
      }
      if (link.type == 0 && (!indexes.keyed || indexes.primary.keyFieldCount != link.fieldCount || moved))
        FailWith(kEngBadField, kContextObject, link.ruleName,
                 std::string("The primary key of a master of link ") + link.ruleName + " cannot change: drop the link first.");
      if (moved) {  // the other table names our fields by number
        Partner &other = PartnerOf(link.otherTable);
        for (EngineReferentialIntegrity &back : other.validity.links)
          if (strcasecmp(back.ruleName, link.ruleName) == 0 &&
              strcasecmp(FileName(ParadoxTableBeside(other.table->Path(), back.otherTable)).c_str(), FileName(r_.linuxPath).c_str()) == 0)
            std::memcpy(back.otherFields, link.fields, sizeof back.otherFields);
        other.changed = true;
      }
      kept_.push_back(link);
    }
    for (const auto &[op, link] : operations)
      if (op == kRestructureAdd || op == kRestructureModify) added_.push_back(link);
    if ((!added_.empty() || !partners_.empty()) && !r_.saveAs.empty())
      Fail(kEngNotApplicable, "Integrity links change only when a table is restructured in place.");
  }

  // The added links, checked against the new table's records and its
  // masters; the new table's links written into its .VAL.
  void AddNew(ParadoxTable &made) {
    std::vector<EngineReferentialIntegrity> links = kept_;
    for (const EngineReferentialIntegrity &link : added_) {
      if (link.type != 1) Fail(kEngBadField, "Links are added to the dependent table.");
      for (const EngineReferentialIntegrity &l : links)
        if (strcasecmp(l.ruleName, link.ruleName) == 0)
          FailWith(kEngIndexExists, kContextObject, link.ruleName, std::string("Link ") + link.ruleName + " exists.");
      Partner &master = PartnerOf(link.otherTable);
      PxLinkPair pair = ParadoxPlanLink(made, FileName(r_.linuxPath), link, *master.table);
      master.validity.links.push_back(pair.master);
      master.changed = true;
      links.push_back(pair.dependent);
    }
    for (size_t i = 0; i < links.size(); ++i) links[i].number = uint16_t(i + 1);
    for (auto &[path, partner] : partners_)
      for (size_t i = 0; i < partner.validity.links.size(); ++i) partner.validity.links[i].number = uint16_t(i + 1);
    PxValidity v = made.Validity();
    v.links = links;
    made.SetValidity(v);
  }

  // The other tables' new .VAL files under scratch names, and the renames
  // that put them in place (the old ones to backups, removed last).
  void Stage(RenameJournal::Renames &renames, RenameJournal::Renames &removals) {
    for (auto &[path, partner] : partners_) {
      if (!partner.changed) continue;
      std::string current = PxSiblingPath(path, "VAL");
      std::string scratch = ScratchStem(DirectoryOf(path), kScratchExtensions, true);
      scratchStems_.push_back(scratch);
      FaultPoint("write");
      WritePxValidity(scratch + ".DB", partner.validity, partner.table->Cipher().get());
      if (access(current.c_str(), F_OK) == 0) {
        std::string backup = ScratchStem(DirectoryOf(path), kScratchExtensions, false) + ".VAL";
        renames.emplace_back(current, backup);
        removals.emplace_back(backup, "");
      }
      if (!partner.validity.Empty()) renames.emplace_back(scratch + ".VAL", current);
      removals.emplace_back(scratch + ".DB", "");
    }
  }

  // After a failure: the scratch files Stage made.
  void RemoveScratch() {
    for (const std::string &stem : scratchStems_)
      for (const std::string &e : kScratchExtensions) unlink((stem + e).c_str());
  }

  // After the renames: tables open in this process see their new links.
  void Reload() {
    for (auto &[path, partner] : partners_)
      if (partner.changed) partner.table->ReloadValidity();
  }

 private:
  Partner &PartnerOf(const char *name) {
    std::string path = ParadoxTableBeside(r_.linuxPath, name);
    if (FileName(path) == FileName(r_.linuxPath)) Fail(kEngNotApplicable, "A table linked to itself is not restructured.");
    auto it = partners_.find(path);
    if (it != partners_.end()) return it->second;
    std::string val = PxSiblingPath(path, "VAL");
    if (access(val.c_str(), F_OK) == 0 && !PxIsOurValidityFile(val))
      FailWith(kEngNotApplicable, kContextFile, val, "Another program's validity file is not changed.");
    ParadoxOpenRequest o;
    o.linuxPath = path;
    o.readOnly = true;
    o.waitMs = old_.WaitMs();
    o.passwords = old_.Passwords();
    Partner partner;
    partner.table = ParadoxTable::Open(o);
    partner.validity = partner.table->Validity();
    return partners_.emplace(path, std::move(partner)).first->second;
  }

  const RestructureRequest &r_;
  ParadoxTable &old_;
  std::vector<EngineReferentialIntegrity> kept_, added_;
  std::map<std::string, Partner> partners_;
  std::vector<std::string> scratchStems_;
};

// The password of the new table: the one given; none when the descriptor
// asks for nothing but that (removing protection); else the old table's.
std::string PasswordFor(const EngineTableDescriptor &d, const ParadoxTable &old) {
  std::string given = NameOf(d.password, sizeof d.password);
  if (!given.empty()) return given;
  if (d.protectedTable) Fail(kEngBadField, "A protected table needs a password.");
  bool onlyProtection = !d.fieldCount && !d.indexCount && !d.validityCheckCount && !d.referentialCount &&
                        !d.optionCount && !d.packFlag;
  return onlyProtection ? "" : old.UnlockingPassword();
}

// The new table's password among the session's while its cursor opens it.
class SessionPassword {
 public:
  explicit SessionPassword(const std::string &password) : list_(CurrentSession().passwords) {
    lent_ = !password.empty() && std::find(list_.begin(), list_.end(), password) == list_.end();
    if (lent_) list_.push_back(password);
  }
  ~SessionPassword() {
    if (lent_) list_.pop_back();
  }
  SessionPassword(const SessionPassword &) = delete;
  SessionPassword &operator=(const SessionPassword &) = delete;

 private:
  std::vector<std::string> &list_;
  bool lent_ = false;
};

void RestructureParadoxRemoveFamily(const std::string &tablePath) {
  if (access(tablePath.c_str(), F_OK) != 0) return;
  for (const FamilyMember &m : ParadoxFamily(tablePath)) unlink(m.linuxPath.c_str());
}

}  // namespace

void RestructureParadoxTable(const RestructureRequest &r) {
  const EngineTableDescriptor &d = *r.descriptor;
  if (d.securityCount) Fail(kEngNotApplicable, "Security records belong to Koral tables.");
  RestructureCursor old(r.database, r.windowsFile, "PARADOX", 1, 0);  // held alone until the family is replaced
  ParadoxCursor &oc = ParadoxCursorOf(old.Handle());
  ParadoxTable &table = *oc.table;
  std::vector<EngineFieldDescriptor> oldFields(table.Header().fields.size());
  ParadoxDescribe(oc, oldFields.data());
  FieldPlan fields = PlanFields(d, oldFields, "PARADOX");
  IndexPlan indexes = PlanIndexes(d, oc, fields);
  std::vector<EngineValidityCheck> checks = PlanChecks(d, table.Validity(), fields);
  Links links(r, table);
  links.Plan(d, fields, indexes);

  ParadoxCreateRequest create;
  create.blockSize = uint16_t(table.Header().BlockSize());
  create.languageDriver = table.Driver().Entry().name;
  for (const RestructureOption &o : GivenOptions(d)) {
    if (o.name == "LEVEL" && o.value != "7") Fail(kEngNotApplicable, "Paradox tables are made at level 7.");
    if (o.name == "BLOCK SIZE") create.blockSize = uint16_t(std::atoi(o.value.c_str()));
    if (o.name == "LANGDRIVER") create.languageDriver = o.value;
  }
  std::vector<EngineIndexDescription> indexList;
  if (indexes.keyed) indexList.push_back(indexes.primary);
  for (const EngineIndexDescription &x : indexes.secondaries) {
    EngineIndexDescription s{};  // the fields and the name: the rest is the driver's
    std::memcpy(s.indexName, x.indexName, sizeof s.indexName);
    s.keyFieldCount = x.keyFieldCount;
    std::memcpy(s.keyFields, x.keyFields, sizeof s.keyFields);
    s.unique = x.unique, s.descending = x.descending, s.caseInsensitive = x.caseInsensitive;
    indexList.push_back(s);
  }
  std::string password = PasswordFor(d, table);
  EngineTableDescriptor made{};
  made.fieldCount = uint16_t(fields.fields.size());
  made.fields = fields.fields.data();
  made.indexCount = uint16_t(indexList.size());
  made.indexes = indexList.data();
  made.validityCheckCount = uint16_t(checks.size());
  made.validityChecks = checks.data();

  std::string directory = DirectoryOf(r.linuxPath);
  const Database &db = DatabaseOf(r.database);
  std::string target = r.saveAs.empty() ? ScratchStem(directory, kScratchExtensions, true) + ".DB"
                                        : LinuxFilePath(TableFile(db, r.saveAs, "PARADOX"), db.directory, false);
  create.linuxPath = target;
  create.overwrite = r.saveAs.empty();  // the scratch name's reserved file
  create.tableName = FileName(r.saveAs.empty() ? r.linuxPath : target);
  std::string windowsTarget = WindowsFileName(target);
  bool ours = r.saveAs.empty();  // the scratch name is ours from the start, a save-as name once made
  try {
    FaultPoint("write");
    made.protectedTable = !password.empty();
    CopyText(made.password, password, sizeof made.password);
    ParadoxCreateFamily(create, made);
    std::memset(made.password, 0, sizeof made.password);
    ours = true;
    {
      SessionPassword lent(password);
      RestructureCursor into(r.database, windowsTarget, "PARADOX", 0, 2);
      MoveSide from(old.Handle()), to(into.Handle());
      std::string windowsDirectory = windowsTarget.substr(0, windowsTarget.find_last_of('\\'));
      SideTable problems(SideTable::kProblems, r.problemTable, windowsDirectory, "PARADOX");
      SideTable keyViolations(SideTable::kKeyViolations, r.keyViolationTable, windowsDirectory, "PARADOX");
      MoveRequest q;
      q.map = fields.map;
      q.problems = &problems;
      q.keyViolations = &keyViolations;
      q.what = "Restructuring";
      MoveCounts counts;
      MoveRecords(from, to, q, counts);
      FaultPoint("write");
      links.AddNew(*ParadoxCursorOf(into.Handle()).table);
      // The new family reaches the disk before it replaces the old one, and a
      // write that fails stops the restructure here instead of at a close that
      // cannot report it.
      ParadoxCursorOf(into.Handle()).table->Flush(true);
    }
    if (!r.saveAs.empty()) return;
    // The new family under the old names, the old one to backup names and
    // the other tables' .VAL files, all under one journal.
    std::vector<FamilyMember> before = ParadoxFamily(r.linuxPath), after = ParadoxFamily(target);
    std::string backup = ScratchStem(directory, kScratchExtensions, false) + ".DB";
    RenameJournal::Renames renames, removals;
    for (const FamilyMember &m : before) {
      renames.emplace_back(m.linuxPath, ParadoxMemberPathFor(m, backup));
      removals.emplace_back(ParadoxMemberPathFor(m, backup), "");
    }
    for (const FamilyMember &m : after) renames.emplace_back(m.linuxPath, ParadoxMemberPathFor(m, r.linuxPath));
    links.Stage(renames, removals);
    renames.insert(renames.end(), removals.begin(), removals.end());
    // Nobody opens the new family between its rename and our leaving: it is held as the old one is.
    LockFamily holding(target);
    holding.OpenExclusive(0);
    RenameJournal::Replace(r.linuxPath, renames);
  } catch (...) {
    std::memset(made.password, 0, sizeof made.password);
    links.RemoveScratch();
    if (ours) RestructureParadoxRemoveFamily(target);
    throw;
  }
  links.Reload();
}
