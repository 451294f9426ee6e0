// A table replaced by a new one made beside it (a copy or a sort onto a
// table that may already be there): the new family is made under a scratch
// name, and only once it is whole does the rename journal put it in the old
// family's place. From the moment the scratch name is chosen, a journal of
// the target, held while the scratch is filled, lists the scratch files for
// removal: a process that dies meanwhile leaves the old table as it was, and
// the target's next open sweeps the scratch away.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/table_family.h"
#include "platform/engine/src/lock_family.h"
#include "platform/engine/src/ops/restructure_steps.h"
#include "platform/engine/src/paradox/paradox_cursor.h"
#include "platform/engine/src/paradox/paradox_family.h"
#include "platform/engine/src/path_map.h"
#include "platform/engine/src/rename_journal.h"
#include "platform/engine/src/table_files.h"

namespace {

// A replacement under way: the target's journal (held, listing the scratch
// for removal) and the old family held exclusively, so that nobody opens
// what is about to go.
struct PendingReplacement {
  std::string scratch;
  int intent = -1;
  std::unique_ptr<LockFamily> target;
};

std::mutex g_pendingLock;
std::map<std::string, PendingReplacement> g_pending;  // by the target's Linux path

bool Exists(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string ExtensionOf(const std::string &path) {
  size_t dot = path.find_last_of("./");
  return dot != std::string::npos && path[dot] == '.' ? path.substr(dot) : std::string();
}

std::vector<std::string> MemberExtensions(bool paradox, const std::string &tableExtension) {
  if (paradox) return {tableExtension, ".MB", ".PX", ".VAL"};
  return {tableExtension, ".DBT", ".MDX"};
}

std::vector<FamilyMember> FamilyOf(bool paradox, const std::string &path) {
  if (!Exists(path)) return {};
  return paradox ? ParadoxFamily(path) : KoralFamily(path);
}

std::string MemberPath(bool paradox, const FamilyMember &m, const std::string &tablePath) {
  return paradox ? ParadoxMemberPathFor(m, tablePath) : MemberPathFor(m, tablePath);
}

void RemoveScratch(bool paradox, const std::string &scratch) {
  std::vector<FamilyMember> members = FamilyOf(paradox, scratch);
  for (auto it = members.rbegin(); it != members.rend(); ++it) unlink(it->linuxPath.c_str());
  unlink(scratch.c_str());
}

PendingReplacement Take(const std::string &target) {
  std::lock_guard<std::mutex> hold(g_pendingLock);
  auto found = g_pending.find(target);
  if (found == g_pending.end()) Fail(kEngNotApplicable, "No replacement of the table is under way.");
  PendingReplacement p = std::move(found->second);
  g_pending.erase(found);
  return p;
}

void Begin(const std::string &target, bool paradox, char *scratchName) {
  {
    std::lock_guard<std::mutex> hold(g_pendingLock);
    if (g_pending.count(target)) Fail(kEngNotApplicable, "The table is already being replaced.");
  }
  PendingReplacement p;
  // Refused while anyone has the old table open, before anything is made.
  if (Exists(target)) {
    p.target = std::make_unique<LockFamily>(target);
    p.target->OpenExclusive(LockWaitMs());
  }
  std::string extension = ExtensionOf(target);
  if (extension.empty()) extension = paradox ? ".DB" : ".DBF";
  std::vector<std::string> extensions = MemberExtensions(paradox, extension);
  std::string stem = ScratchStem(DirectoryOf(target), extensions, false);
  p.scratch = stem + extension;
  RenameJournal::Renames removals;
  for (const std::string &e : extensions) removals.emplace_back(stem + e, "");
  if (paradox)
    for (int n = 1; n <= 15; ++n)
      for (const char *kind : {".X", ".Y"}) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", n);
        removals.emplace_back(stem + kind + two, "");
      }
  p.intent = RenameJournal::WriteHeld(target, removals);
  CopyText(scratchName, WindowsFileName(p.scratch), 261);
  std::lock_guard<std::mutex> hold(g_pendingLock);
  g_pending.emplace(target, std::move(p));
}

void PutInPlace(const std::string &target, bool paradox) {
  PendingReplacement p = Take(target);
  try {
    std::vector<FamilyMember> before = FamilyOf(paradox, target), after = FamilyOf(paradox, p.scratch);
    if (after.empty()) FailWith(kEngFileNotFound, kContextFile, WindowsFileName(p.scratch), "The new table was not made.");
    std::vector<std::string> extensions = MemberExtensions(paradox, ExtensionOf(target));
    std::string backup = ScratchStem(DirectoryOf(target), extensions, false) + ExtensionOf(target);
    RenameJournal::Renames renames;
    for (const FamilyMember &m : before) renames.emplace_back(m.linuxPath, MemberPath(paradox, m, backup));
    for (const FamilyMember &m : after) {
      if (paradox)
        ParadoxRenameInside(m, target);
      else
        RenameInside(m, target);
      renames.emplace_back(m.linuxPath, MemberPath(paradox, m, target));
    }
    for (const FamilyMember &m : before) renames.emplace_back(MemberPath(paradox, m, backup), "");
    // Nobody opens the new family between its rename and our leaving.
    LockFamily holding(p.scratch);
    holding.OpenExclusive(0);
    RenameJournal::Replace(target, renames);
  } catch (...) {
    RemoveScratch(paradox, p.scratch);
    unlink(RenameJournal::PathFor(target).c_str());
    close(p.intent);
    throw;
  }
  close(p.intent);
}

void Abandon(const std::string &target, bool paradox) {
  PendingReplacement p = Take(target);
  RemoveScratch(paradox, p.scratch);
  unlink(RenameJournal::PathFor(target).c_str());
  close(p.intent);
}

}  // namespace

ENGINE_API ENGResult EngineReplaceTable(ENGHandle database, const char *table, const char *driverType, uint16_t step,
                                        char *scratchName) {
  return Guarded([&] {
    const Database &db = DatabaseOf(database);
    std::string file = TableFile(db, TextArgument(table), TextArgument(driverType));
    std::string target = LinuxFilePath(file, db.directory, false);
    bool paradox = IsParadoxTableName(file, TextArgument(driverType));
    switch (step) {
      case 0:
        Require(scratchName);
        RenameJournal::Recover(target);
        return Begin(target, paradox, scratchName);
      case 1: return PutInPlace(target, paradox);
      case 2: return Abandon(target, paradox);
      default: Fail(kEngNotApplicable, "The step is 0, 1 or 2.");
    }
  });
}
