// Validity checks and integrity links of Paradox tables (see
// paradox_checks.h). Minimum, maximum and default values are kept in the
// engine's value forms; they are put into a scratch record with the
// field's own encoding, which orders every type by its bytes (alpha by the
// language driver), so that a check is one comparison of field bytes.
#include "platform/engine/src/paradox/paradox_checks.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "platform/engine/src/dates.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/language_driver.h"
#include "platform/engine/src/paradox/paradox_family.h"

namespace {

// Takes two whole records and adds the field's offset itself. The result is cut to -1, 0 or 1,
// since memcmp promises a sign and no particular size: 37 becomes 1.
int CompareField(ParadoxTable &t, const PxField &f, const uint8_t *a, const uint8_t *b) {
  int r = f.type == kPxAlpha ? t.Driver().Compare(a + f.offset, b + f.offset, f.length)
                             : std::memcmp(a + f.offset, b + f.offset, f.length);
  return r < 0 ? -1 : r > 0;
}

// Compares stored bytes, not language order, so an alpha value that changes in letter case alone
// counts as changed even where the driver would sort both forms as equal.
bool SameBytes(const PxField &f, const uint8_t *a, const uint8_t *b) {
  return std::memcmp(a + f.offset, b + f.offset, f.length) == 0;
}

// The other table is opened with t's own lock wait and passwords, so a protected neighbour has to
// accept a password t already carries. Write access is asked for by cascading links alone.
std::shared_ptr<ParadoxTable> OpenBeside(ParadoxTable &t, const char *name, bool writable) {
  ParadoxOpenRequest r;
  r.linuxPath = ParadoxTableBeside(t.Path(), name);
  r.readOnly = !writable;
  r.waitMs = t.WaitMs();
  r.passwords = t.Passwords();
  return ParadoxTable::Open(r);
}

// Whether the lookup table holds the field's value in its first field.
bool InLookupTable(ParadoxTable &t, const EngineValidityCheck &check, const PxField &f, const uint8_t *record) {
  std::shared_ptr<ParadoxTable> lookup = OpenBeside(t, check.lookupTable, false);
  const PxField &first = lookup->Header().fields.front();
  // Outside alpha the lengths must agree, because the code below compares or copies f.length bytes
  // of the lookup's first field. Alpha fields may differ in length, as they are compared as text.
  if (first.type != f.type || (f.type != kPxAlpha && first.length != f.length)) return false;
  std::vector<uint8_t> probe(lookup->Header().recordSize), row(lookup->Header().recordSize);
  auto same = [&](const uint8_t *candidate) {
    return f.type == kPxAlpha ? PxGetText(first, candidate) == PxGetText(f, record)
                              : std::memcmp(candidate, record + f.offset, f.length) == 0;
  };
  // With a one-field key the index can answer at once. A longer key would need values for its
  // other fields, and alpha fields may differ in length, so both go through the scan below.
  if (lookup->Header().Keyed() && lookup->Header().keyFields == 1 && f.type != kPxAlpha) {
    std::memcpy(probe.data(), record + f.offset, f.length);
    bool exact = false;
    lookup->Seek(probe.data(), &exact);
    return exact;
  }
  for (uint32_t n = 1; n <= lookup->RecordCount(); ++n) {
    lookup->ReadRecord(n, row.data());
    if (same(row.data())) return true;
  }
  return false;
}

// The checks of one field on its bytes in record.
void CheckField(ParadoxTable &t, const EngineValidityCheck &check, const uint8_t *record) {
  const PxField &f = t.Header().fields[check.field - 1];
  // A blank value answers to the required check alone; bounds and lookup table are not applied to
  // it.
  if (PxIsBlank(f, record)) {
    if (check.required) FailWith(kEngRequiredField, kContextField, f.name, "Field " + f.name + " needs a value.");
    return;
  }
  // A full record is needed because the bound is written at the field's own offset. The buffer
  // serves the minimum first and then the maximum.
  std::vector<uint8_t> bound(t.Header().recordSize);
  if (check.hasMinimum) {
    ParadoxPutValue(f, bound.data(), check.minimum);
    // The bounds themselves are allowed: with a minimum of 10, the value 10 compares as 0 and
    // passes, while 9 compares as -1 and fails.
    if (CompareField(t, f, record, bound.data()) < 0)
      FailWith(kEngBelowMinimum, kContextField, f.name, "The value of " + f.name + " is below its minimum.");
  }
  if (check.hasMaximum) {
    ParadoxPutValue(f, bound.data(), check.maximum);
    if (CompareField(t, f, record, bound.data()) > 0)
      FailWith(kEngAboveMaximum, kContextField, f.name, "The value of " + f.name + " is above its maximum.");
  }
  if (check.lookupTable[0] && !InLookupTable(t, check, f, record))
    FailWith(kEngNotInLookupTable, kContextField, f.name, "The value of " + f.name + " is not in its lookup table.");
}

// The master's record a dependent's link fields name must exist (blank
// link fields name none).
void CheckMasterHas(ParadoxTable &t, const EngineReferentialIntegrity &link, const uint8_t *record) {
  const auto &fields = t.Header().fields;
  // The link counts as blank when its fields are blank together; a single filled field is enough
  // to make the master lookup necessary.
  bool blank = true;
  for (uint16_t k = 0; k < link.fieldCount; ++k) blank = blank && PxIsBlank(fields[link.fields[k] - 1], record);
  if (blank) return;
  std::shared_ptr<ParadoxTable> master = OpenBeside(t, link.otherTable, false);
  const PxHeader &m = master->Header();
  std::vector<uint8_t> probe(m.recordSize);
  for (uint16_t k = 0; k < link.fieldCount; ++k) {
    if (link.otherFields[k] > m.fields.size()) FailWith(kEngNotATableOfDriver, kContextTable, master->Path());
    const PxField &to = m.fields[link.otherFields[k] - 1], &from = fields[link.fields[k] - 1];
    // Copies the shorter of the two lengths, so neither record is overrun; the rest of a longer
    // master field stays zero from the fresh buffer.
    std::memcpy(probe.data() + to.offset, record + from.offset, std::min(to.length, from.length));
  }
  bool exact = false;
  // A master without a key cannot be searched this way: exact stays false and the record is
  // refused as having no master.
  if (m.Keyed()) master->Seek(probe.data(), &exact);
  if (!exact)
    FailWith(kEngMasterRecordMissing, kContextTable, master->Path(), "The master table has no record for this key.");
}

}  // namespace

// The folder in name is dropped and .DB is added when there is no extension: C:\DATA\Customer
// beside /srv/tables/orders.DB becomes /srv/tables/Customer.DB. An exact file name wins over one
// that differs in case, and with no match the built path is returned as it is.
std::string ParadoxTableBeside(const std::string &tablePath, const std::string &name) {
  size_t cut = name.find_last_of("\\/:");
  std::string leaf = cut == std::string::npos ? name : name.substr(cut + 1);
  if (leaf.find('.') == std::string::npos) leaf += ".DB";
  size_t slash = tablePath.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : tablePath.substr(0, slash);
  std::string path = folder + "/" + leaf;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return path;
  if (DIR *dir = ::opendir(folder.c_str())) {  // names compare without case, as on the system they come from
    while (dirent *e = ::readdir(dir))
      if (strcasecmp(e->d_name, leaf.c_str()) == 0) path = folder + "/" + e->d_name;
    ::closedir(dir);
  }
  return path;
}

// Type 1 marks a link where t is the dependent. The links come from v and not from t, so a set
// that t does not hold yet can be tried against its records.
void ParadoxCheckLinks(ParadoxTable &t, const PxValidity &v, const uint8_t *record) {
  for (const EngineReferentialIntegrity &link : v.links)
    if (link.type == 1) CheckMasterHas(t, link, record);
}

bool ParadoxFieldHasChecks(ParadoxTable &t, uint16_t field) { return t.Validity().CheckOf(field) != nullptr; }

void ParadoxCheckValue(ParadoxCursor &c, int16_t field, const void *value) {
  ParadoxCheckField(c, field);
  const EngineValidityCheck *check = c.table->Validity().CheckOf(uint16_t(field));
  // Leaving before the value is encoded matters for BLOB fields, since ParadoxPutValue refuses a
  // value for them; without checks they pass here.
  if (!check) return;
  std::vector<uint8_t> record(c.table->Header().recordSize);
  ParadoxPutValue(c.table->Header().fields[size_t(field - 1)], record.data(), value);
  CheckField(*c.table, *check, record.data());
}

void ParadoxInitialiseRecord(ParadoxCursor &c, uint8_t *record) {
  ParadoxTable &t = *c.table;
  std::memset(record, 0, t.Header().recordSize);  // every field blank
  for (const EngineValidityCheck &check : t.Validity().checks) {
    const PxField &f = t.Header().fields[check.field - 1];
    if (check.hasDefault == 1) {
      ParadoxPutValue(f, record, check.defaultValue);
      continue;
    }
    if (check.hasDefault != 2 && check.hasDefault != 3) continue;
    // "today" and "now", in local time.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int32_t day = 0;
    EncodeDate(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, day);
    // Milliseconds since local midnight: 13:45:30 gives (13 * 60 + 45) * 60 + 30 = 49530 seconds,
    // so 49530000.
    int64_t ms = ((int64_t(local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec) * 1000;
    if (f.type == kPxDate) PxPutInteger(f, record, day);
    else if (f.type == kPxTime) PxPutInteger(f, record, ms);
    else if (f.type == kPxTimestamp) PxPutDouble(f, record, double(day) * kMsPerDay + double(ms));
  }
}

void ParadoxCheckRecord(ParadoxTable &t, const uint8_t *old, const uint8_t *record) {
  const PxValidity &v = t.Validity();
  const auto &fields = t.Header().fields;
  // A change answers for the fields it changes only.
  for (const EngineValidityCheck &check : v.checks)
    if (!old || !SameBytes(fields[check.field - 1], old, record)) CheckField(t, check, record);
  for (const EngineReferentialIntegrity &link : v.links) {
    if (link.type != 1) continue;
    // An insert has no old record and counts as changed. Otherwise one changed link field is
    // enough to test the whole link again.
    bool changed = !old;
    for (uint16_t k = 0; k < link.fieldCount && !changed; ++k) changed = !SameBytes(fields[link.fields[k] - 1], old, record);
    if (changed) CheckMasterHas(t, link, record);
  }
}

// Works in two stages so that a refusal comes before the table is touched: the dependents are
// found and restricted links fail now, while cascading work is packed into the returned action.
// With nothing to cascade that action does nothing.
std::function<void()> ParadoxApplyMasterLinks(ParadoxTable &t, const uint8_t *old, const uint8_t *record) {
  const auto &fields = t.Header().fields;
  std::vector<std::function<void()>> cascades;
  for (const EngineReferentialIntegrity &link : t.Validity().links) {
    if (link.type != 0) continue;
    // A delete passes no record and affects the link in any case; a change that leaves the link
    // fields alone skips it.
    bool changed = !record;
    for (uint16_t k = 0; k < link.fieldCount && !changed; ++k) changed = !SameBytes(fields[link.fields[k] - 1], old, record);
    if (!changed) continue;
    bool cascade = record ? link.modifyRule == 1 : link.deleteRule == 1;
    std::shared_ptr<ParadoxTable> dependent = OpenBeside(t, link.otherTable, cascade);
    ParadoxChangeLog *log = cascade ? t.WriterLog() : nullptr;
    if (log) log->Join(dependent);  // its changes are the transaction's too
    const PxHeader &d = dependent->Header();
    for (uint16_t k = 0; k < link.fieldCount; ++k)
      if (link.otherFields[k] > d.fields.size()) FailWith(kEngNotATableOfDriver, kContextTable, dependent->Path());
    // The dependents: records whose link fields hold old's key.
    std::vector<std::vector<uint8_t>> marks;
    std::vector<uint8_t> row(d.recordSize);
    for (uint32_t n = 1; n <= dependent->RecordCount(); ++n) {
      dependent->ReadRecord(n, row.data());
      bool match = true;
      for (uint16_t k = 0; k < link.fieldCount && match; ++k) {
        const PxField &mine = fields[link.fields[k] - 1], &theirs = d.fields[link.otherFields[k] - 1];
        match = mine.length == theirs.length && std::memcmp(old + mine.offset, row.data() + theirs.offset, mine.length) == 0;
      }
      // Bookmarks are kept instead of record numbers, because the cascade's own updates and
      // deletes shift the numbers of the records still to come.
      if (match) marks.push_back(dependent->Bookmark(n));
    }
    if (marks.empty()) continue;
    if (!cascade)
      FailWith(kEngDetailRecordsExist, kContextTable, dependent->Path(), "Records of " + dependent->Path() + " depend on it.");
    // Copies the new record, since the action runs later, after the caller's change. An empty
    // vector tells the action to delete.
    std::vector<uint8_t> now = record ? std::vector<uint8_t>(record, record + t.Header().recordSize) : std::vector<uint8_t>{};
    // Everything is captured by value: the shared pointer keeps the dependent table open until the
    // action is gone, and the field list no longer hangs on t's header.
    cascades.push_back([dependent, marks, now, link, fields] {
      const PxHeader &h = dependent->Header();
      std::vector<uint8_t> row(h.recordSize);
      for (const auto &mark : marks) {
        uint32_t n = dependent->SequenceOf(mark);
        if (now.empty()) {
          dependent->Delete(n);
          continue;
        }
        dependent->ReadRecord(n, row.data());
        for (uint16_t k = 0; k < link.fieldCount; ++k) {
          const PxField &mine = fields[link.fields[k] - 1], &theirs = h.fields[link.otherFields[k] - 1];
          // Copying mine.length bytes fits the dependent's field, because a record was marked only
          // if both lengths were equal.
          std::memcpy(row.data() + theirs.offset, now.data() + mine.offset, mine.length);
        }
        dependent->Update(n, row.data());
      }
      dependent->Flush();
    });
  }
  return [cascades] {
    for (const auto &run : cascades) run();
  };
}


ENGHandle ParadoxOpenValidityList(const std::string &linuxPath) {
  PxValidity v = ParadoxValidityOf(linuxPath);
  return OpenList([&](ListCursor &l) {
    l.recordSize = sizeof(EngineValidityCheck);
    for (const EngineValidityCheck &c : v.checks) l.Append(c);
  });
}

ENGHandle ParadoxOpenLinkList(const std::string &linuxPath) {
  PxValidity v = ParadoxValidityOf(linuxPath);
  return OpenList([&](ListCursor &l) {
    l.recordSize = sizeof(EngineReferentialIntegrity);
    for (const EngineReferentialIntegrity &r : v.links) l.Append(r);
  });
}
