// Setting checks and links (see paradox_links.h). When a table is created
// with a link, the master's .VAL is written first, so that a failure in
// between leaves a master that knows a dependent which does not yet check
// it, never the reverse; a restructure writes both under its journal.
#include "platform/engine/src/paradox/paradox_links.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/paradox/paradox_checks.h"
#include "platform/engine/src/paradox/paradox_cursor.h"

namespace {

// The other table is opened with the wait time and passwords of t, so a protected partner opens
// only if one of those passwords fits it.
std::shared_ptr<ParadoxTable> OpenOther(ParadoxTable &t, const char *name) {
  ParadoxOpenRequest r;
  r.linuxPath = ParadoxTableBeside(t.Path(), name);
  r.waitMs = t.WaitMs();
  r.passwords = t.Passwords();
  return ParadoxTable::Open(r);
}

std::string ParadoxLinksFileName(const std::string &path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

void ParadoxSetChecks(ParadoxTable &t, const std::vector<EngineValidityCheck> &checks) {
  const auto &fields = t.Header().fields;
  // A throwaway record: values are converted into it only to learn whether they fit their field.
  std::vector<uint8_t> scratch(t.Header().recordSize);
  // Work goes on in a copy that keeps the links and starts the checks anew. Nothing reaches the
  // table until SetValidity at the end, so one bad check leaves all the old ones in force.
  PxValidity v = t.Validity();
  v.checks.clear();
  for (const EngineValidityCheck &c : checks) {
    // CheckOf looks in the list being built, so a second check for the same field is caught as
    // soon as it comes up.
    if (!c.field || c.field > fields.size() || v.CheckOf(c.field))
      FailWith(kEngBadField, kContextField, std::to_string(c.field), "A check names no field, or one twice.");
    const PxField &f = fields[c.field - 1];
    if (c.hasDefault > 3 || c.hasMinimum > 1 || c.hasMaximum > 1 || c.required > 1 || c.lookupType > 3)
      FailWith(kEngBadField, kContextField, f.name, "The check of " + f.name + " has unknown flags.");
    bool timeLike = f.type == kPxDate || f.type == kPxTime || f.type == kPxTimestamp;
    if (f.IsBlob() && (c.hasMinimum || c.hasMaximum || c.hasDefault || c.lookupTable[0]))
      FailWith(kEngBadField, kContextField, f.name, "BLOB fields take the required check only.");
    // Of the default kinds, 1 carries a value of its own, which is converted below; 2 and 3 carry
    // none and need a date or time field.
    if (c.hasDefault >= 2 && !timeLike)
      FailWith(kEngBadField, kContextField, f.name, "Only date and time fields default to today or now.");
    EngineValidityCheck kept = c;
    // Texts end inside their arrays, and each value fits its field.
    kept.minimum[sizeof kept.minimum - 1] = kept.maximum[sizeof kept.maximum - 1] = 0;
    kept.defaultValue[sizeof kept.defaultValue - 1] = kept.picture[sizeof kept.picture - 1] = 0;
    kept.lookupTable[sizeof kept.lookupTable - 1] = 0;
    if (c.hasMinimum) ParadoxPutValue(f, scratch.data(), kept.minimum);
    if (c.hasMaximum) ParadoxPutValue(f, scratch.data(), kept.maximum);
    if (c.hasDefault == 1) ParadoxPutValue(f, scratch.data(), kept.defaultValue);
    v.checks.push_back(kept);
  }
  t.SetValidity(v);
}

// Plans both sides without writing either: link is a local copy, and the pair is returned for the
// caller to number and store.
PxLinkPair ParadoxPlanLink(ParadoxTable &t, const std::string &tableFile, EngineReferentialIntegrity link,
                           const ParadoxTable &master) {
  const PxHeader &h = t.Header();
  link.ruleName[sizeof link.ruleName - 1] = link.otherTable[sizeof link.otherTable - 1] = 0;
  std::string name = link.ruleName;
  if (name.empty()) Fail(kEngBadField, "An integrity link needs a name.");
  if (link.modifyRule > 1 || link.deleteRule > 1 || link.fieldCount < 1 || link.fieldCount > 16)
    Fail(kEngBadField, "Link " + name + " is not a link of Paradox tables.");
  const PxHeader &m = master.Header();
  // The field count must equal the master's key: a key of two fields cannot be linked through its
  // first field alone.
  if (!m.Keyed() || m.keyFields != link.fieldCount)
    Fail(kEngBadField, "Link " + name + " must name the master's whole primary key.");
  for (uint16_t k = 0; k < link.fieldCount; ++k) {
    // The master's fields must read 1, 2, 3 and so on, while the dependent's may be any of its
    // fields in any order.
    if (!link.fields[k] || link.fields[k] > h.fields.size() || link.otherFields[k] != k + 1)
      Fail(kEngBadField, "Link " + name + " must name the master's primary key fields in order.");
    // Type and length must both agree, since the dependent's stored bytes serve as the master's
    // key.
    const PxField &mine = h.fields[link.fields[k] - 1], &theirs = m.fields[k];
    if (mine.type != theirs.type || mine.length != theirs.length)
      FailWith(kEngBadField, kContextField, mine.name, "Field " + mine.name + " differs from the master's key field.");
  }
  link.type = 1;
  // Every record must have its master before the link holds.
  PxValidity probe;
  // The probe holds the new link alone, so existing records are tested against it and not again
  // against the table's other links.
  probe.links.push_back(link);
  std::vector<uint8_t> record(h.recordSize);
  // This reads the whole dependent table and stops at the first record that fails, so the time
  // taken grows with the table.
  for (uint32_t n = 1; n <= t.RecordCount(); ++n) {
    t.ReadRecord(n, record.data());
    ParadoxCheckLinks(t, probe, record.data());
  }
  // The master's side is the same link seen from the other end, with type 0 and the field lists
  // swapped. If the dependent's fields 3 and 5 refer to key fields 1 and 2, the master keeps
  // fields 1, 2 and otherFields 3, 5.
  EngineReferentialIntegrity back = link;
  back.type = 0;
  // Cleared in full, so that no tail of the master's name stays behind a shorter table name.
  std::memset(back.otherTable, 0, sizeof back.otherTable);
  CopyText(back.otherTable, tableFile, sizeof back.otherTable);
  for (uint16_t k = 0; k < link.fieldCount; ++k) back.fields[k] = link.otherFields[k], back.otherFields[k] = link.fields[k];
  return {link, back};
}

void ParadoxAddLink(ParadoxTable &t, EngineReferentialIntegrity link) {
  link.ruleName[sizeof link.ruleName - 1] = 0;
  // Names are compared without case and only within this table's own links; the master may already
  // hold a link of that name from another dependent.
  for (const auto &l : t.Validity().links)
    if (strcasecmp(l.ruleName, link.ruleName) == 0)
      FailWith(kEngIndexExists, kContextObject, link.ruleName, std::string("Link ") + link.ruleName + " exists.");
  link.otherTable[sizeof link.otherTable - 1] = 0;
  std::shared_ptr<ParadoxTable> master = OpenOther(t, link.otherTable);
  PxLinkPair pair = ParadoxPlanLink(t, ParadoxLinksFileName(t.Path()), link, *master);
  PxValidity mv = master->Validity();
  // Each side numbers the link by its place in its own list, so the two may differ: a master with
  // two links gives it 3, a dependent with none gives it 1.
  pair.master.number = uint16_t(mv.links.size() + 1);
  mv.links.push_back(pair.master);
  master->SetValidity(mv);
  PxValidity v = t.Validity();
  pair.dependent.number = uint16_t(v.links.size() + 1);
  v.links.push_back(pair.dependent);
  t.SetValidity(v);
}

// Changes only the v passed in; writing it to the table is the caller's part. At most one link is
// removed in a call.
bool ParadoxRemoveLink(PxValidity &v, const std::string &ruleName, const std::string &tablePath,
                       const std::string &naming) {
  auto it = std::find_if(v.links.begin(), v.links.end(), [&](const EngineReferentialIntegrity &l) {
    // A master can hold links of the same name from several dependents. naming then picks the one
    // whose other table resolves to that file name; when it is empty, the first link with the
    // rule's name is taken.
    return strcasecmp(l.ruleName, ruleName.c_str()) == 0 &&
           (naming.empty() || strcasecmp(ParadoxLinksFileName(ParadoxTableBeside(tablePath, l.otherTable)).c_str(), naming.c_str()) == 0);
  });
  if (it == v.links.end()) return false;
  v.links.erase(it);
  // The numbers are closed up again: removing link 2 of 3 leaves 1 and 2. ParadoxAddLink counts on
  // this, as it gives a new link the list's size plus one.
  for (size_t i = 0; i < v.links.size(); ++i) v.links[i].number = uint16_t(i + 1);
  return true;
}
