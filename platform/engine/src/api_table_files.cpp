// Table families as files: copy (under a table read lock, so no record
// is being changed meanwhile), rename and delete (nobody may have the
// table open), empty, and the lists of a family's files and of a
// database's tables.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/dates.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/koral/table_family.h"
#include "platform/engine/src/lock_family.h"
#include "platform/engine/src/paradox/paradox_cursor.h"
#include "platform/engine/src/paradox/paradox_family.h"
#include "platform/engine/src/path_map.h"
#include "platform/engine/src/rename_journal.h"
#include "platform/engine/src/sql/server_driver.h"
#include "platform/engine/src/sql/sql_connection.h"
#include "platform/engine/src/table_files.h"

namespace {

struct NamedTable {
  const Database &db;
  std::string linuxPath;
};

NamedTable Named(ENGHandle database, const char *table, const char *driverType, bool mustExist) {
  const Database &db = DatabaseOf(database);
  std::string file = TableFile(db, TextArgument(table), TextArgument(driverType));
  RenameJournal::Recover(LinuxFilePath(file, db.directory, false));
  return {db, LinuxFilePath(file, db.directory, mustExist)};
}

bool ApiTableFilesExists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A table's files as its driver knows them, where each goes under another
// name, and the names kept inside them.
struct Family {
  bool paradox = false;
  std::string tablePath;
  std::vector<FamilyMember> members;

  explicit Family(const std::string &path) : paradox(IsParadoxTableName(path, "")), tablePath(path) {
    members = paradox ? ParadoxFamily(path) : KoralFamily(path);
  }
  std::string Target(const FamilyMember &m, const std::string &table) const {
    return paradox ? ParadoxMemberPathFor(m, table) : MemberPathFor(m, table);
  }
  void RenameInside(const FamilyMember &m, const std::string &table) const {
    if (paradox) ParadoxRenameInside(m, table);
    else ::RenameInside(m, table);
  }
  // Partners of a Paradox table's integrity links name it by its file.
  void RequireUnlinked() const {
    if (!paradox) return;
    std::vector<std::string> links = ParadoxLinkNames(tablePath);
    if (!links.empty())
      FailWith(kEngNotApplicable, kContextObject, links.front(),
               "The table takes part in integrity link " + links.front() + ": drop the link first.");
  }
};

// kEngTableExists / kEngFamilyFileExists for a destination member already there.
void RequireFree(const Family &family, const std::string &destination) {
  for (const FamilyMember &m : family.members) {
    std::string target = family.Target(m, destination);
    if (ApiTableFilesExists(target)) FailWith(m.kind == 1 ? kEngTableExists : kEngFamilyFileExists, kContextFile, WindowsFileName(target));
  }
}

std::string CopiedTableName(const std::string &name) {
  size_t from = name.find_first_not_of(" \t"), to = name.find_last_not_of(" \t");
  return from == std::string::npos ? std::string() : name.substr(from, to - from + 1);
}

// A copy onto its own source would delete or truncate what it reads: the
// same file by any spelling of its name (the same inode; for a destination
// not there yet, the same full name but for case).
void RequireOtherThanSource(const std::string &source, const std::string &destination) {
  struct stat a, b;
  bool same = ::stat(source.c_str(), &a) == 0 && ::stat(destination.c_str(), &b) == 0
                  ? a.st_dev == b.st_dev && a.st_ino == b.st_ino
                  : strcasecmp(source.c_str(), destination.c_str()) == 0;
  if (same)
    FailWith(kEngCopyOntoSource, kContextTable, WindowsFileName(destination),
             "The table " + WindowsFileName(source) + " cannot be copied onto itself.");
}

void CopyFile(const std::string &from, const std::string &to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) FailOs(errno, from);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    int e = errno;
    ::close(in);
    FailOs(e, to);
  }
  std::vector<uint8_t> buffer(1 << 16);
  int failure = 0;
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) failure = errno;
      break;
    }
    for (ssize_t done = 0; done < n && !failure;) {
      ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) failure = w < 0 ? errno : ENOSPC;
      else done += w;
    }
    if (failure) break;
  }
  if (!failure && ::fsync(out) != 0) failure = errno;
  ::close(in);
  ::close(out);
  if (failure == ENOSPC) Fail(kEngDiskFull);
  if (failure) FailOs(failure, to);
}

}  // namespace

ENGINE_API ENGResult EngineCopyTable(ENGHandle database, uint16_t overwrite, const char *source, const char *driverType,
                                     const char *destination) {
  return Guarded([&] {
    if (IsServerDatabase(database)) {
      ServerDriver &server = ServerOf(database);
      // Unquoted names of one table differ at most in case.
      if (strcasecmp(CopiedTableName(TextArgument(source)).c_str(), CopiedTableName(TextArgument(destination)).c_str()) == 0)
        FailWith(kEngCopyOntoSource, kContextTable, TextArgument(destination),
                 "The table " + TextArgument(source) + " cannot be copied onto itself.");
      if (overwrite) server.DropTable(TextArgument(destination), true);
      return server.CopyTable(TextArgument(source), TextArgument(destination));
    }
    NamedTable from = Named(database, source, driverType, true);
    NamedTable to = Named(database, destination, driverType, false);
    Family family(from.linuxPath);
    RequireOtherThanSource(from.linuxPath, to.linuxPath);
    bool linked = family.paradox && !ParadoxLinkNames(from.linuxPath).empty();  // before anything is written
    // A read lock over every record: nobody is halfway through a change.
    LockFamily reading(from.linuxPath);
    reading.OpenShared(LockWaitMs());
    reading.LockTable(false, LockWaitMs());
    std::unique_ptr<LockFamily> replaced;
    if (!overwrite) {
      RequireFree(family, to.linuxPath);
    } else if (ApiTableFilesExists(to.linuxPath)) {
      replaced = std::make_unique<LockFamily>(to.linuxPath);
      replaced->OpenExclusive(0);
      // Files of the replaced family that the copy does not bring would be
      // taken for the copy's own (a secondary index of other records).
      if (family.paradox)
        for (const FamilyMember &old : ParadoxFamily(to.linuxPath)) {
          bool brought = false;
          for (const FamilyMember &m : family.members) brought = brought || family.Target(m, to.linuxPath) == old.linuxPath;
          if (!brought && ::unlink(old.linuxPath.c_str()) != 0 && errno != ENOENT) FailOs(errno, old.linuxPath);
        }
    }
    for (const FamilyMember &m : family.members) {
      std::string target = family.Target(m, to.linuxPath);
      CopyFile(m.linuxPath, target);
      family.RenameInside({target, m.kind}, to.linuxPath);
    }
    if (linked) ParadoxUnlinkCopy(to.linuxPath);
  });
}

ENGINE_API ENGResult EngineRenameTable(ENGHandle database, const char *oldName, const char *driverType,
                                       const char *newName) {
  return Guarded([&] {
    if (IsServerDatabase(database)) return ServerOf(database).RenameTable(TextArgument(oldName), TextArgument(newName));
    NamedTable from = Named(database, oldName, driverType, true);
    NamedTable to = Named(database, newName, driverType, false);
    Family family(from.linuxPath);
    LockFamily alone(from.linuxPath);
    alone.OpenExclusive(LockWaitMs());
    family.RequireUnlinked();
    RequireFree(family, to.linuxPath);
    // Through the journal under the new name, the table first: after a crash
    // the next open of the new name completes the family.
    RenameJournal::Renames renames;
    for (const FamilyMember &m : family.members) renames.emplace_back(m.linuxPath, family.Target(m, to.linuxPath));
    RenameJournal::Replace(to.linuxPath, renames);
    for (const FamilyMember &m : family.members) family.RenameInside({family.Target(m, to.linuxPath), m.kind}, to.linuxPath);
  });
}

ENGINE_API ENGResult EngineDeleteTable(ENGHandle database, const char *table, const char *driverType) {
  return Guarded([&] {
    if (IsServerDatabase(database)) return ServerOf(database).DropTable(TextArgument(table), false);
    NamedTable named = Named(database, table, driverType, true);
    Family family(named.linuxPath);
    LockFamily alone(named.linuxPath);
    alone.OpenExclusive(LockWaitMs());
    family.RequireUnlinked();
    // The table last: a failure leaves it there to be deleted again.
    for (auto it = family.members.rbegin(); it != family.members.rend(); ++it)
      if (::unlink(it->linuxPath.c_str()) != 0 && errno != ENOENT) FailOs(errno, it->linuxPath);
  });
}

ENGINE_API ENGResult EngineOpenTableFamilyListCursor(ENGHandle database, const char *table, const char *driverType,
                                                     ENGHandle *list) {
  return Guarded([&] {
    Require(list);
    NamedTable named = Named(database, table, driverType, true);
    Family family(named.linuxPath);
    *list = OpenList([&](ListCursor &l) {
      l.recordSize = sizeof(EngineFamilyListRecord);
      for (const FamilyMember &m : family.members) {
        EngineFamilyListRecord r{};
        CopyText(r.fileName, WindowsFileName(m.linuxPath), sizeof r.fileName);
        r.memberKind = m.kind;
        l.Append(r);
      }
    });
  });
}

ENGINE_API ENGResult EngineOpenTableListCursor(ENGHandle database, uint16_t extended, uint16_t systemTables,
                                               const char *pattern, ENGHandle *list) {
  return Guarded([&] {
    Require(list);
    const Database &db = DatabaseOf(database);
    if (db.type != "STANDARD") return OpenServerTableList(database, systemTables, pattern, list);
    std::string directory = LinuxDirectoryPath(db.directory);
    std::string wanted = TextArgument(pattern);
    if (wanted.empty()) wanted = "*";
    std::vector<EngineTableListRecord> found;
    if (DIR *d = ::opendir(directory.c_str())) {
      while (dirent *e = ::readdir(d)) {
        std::string file = e->d_name;
        size_t dot = file.rfind('.');
        // Only tables the engine can open are listed: Koral and Paradox tables.
        std::string extension = dot == std::string::npos ? "" : UpperAscii(file.substr(dot + 1));
        if (dot == 0 || (extension != "DBF" && extension != "DB")) continue;
        bool paradox = extension == "DB";
        std::string stem = file.substr(0, dot);
        if (fnmatch(wanted.c_str(), file.c_str(), FNM_CASEFOLD) != 0 && fnmatch(wanted.c_str(), stem.c_str(), FNM_CASEFOLD) != 0)
          continue;
        std::string path = directory + "/" + file;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        EngineTableListRecord r{};
        CopyText(r.name, stem, sizeof r.name);
        CopyText(r.extension, file.substr(dot + 1), sizeof r.extension);
        std::tm local{};
        localtime_r(&st.st_mtime, &local);
        int32_t date = 0;  // the record is packed: no reference into it
        EncodeDate(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, date);
        r.date = date;
        r.time = uint32_t(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000);
        r.sizeKb = int32_t((st.st_size + 1023) / 1024);
        if (extended) {
          uint8_t count[4] = {};
          int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
          // The count sits at byte 4 of a .dbf header and at byte 6 of a .DB one.
          if (fd >= 0 && ::pread(fd, count, 4, paradox ? 6 : 4) == 4) r.recordCount = int32_t(count[0] | count[1] << 8 | count[2] << 16 | uint32_t(count[3]) << 24);
          if (fd >= 0) ::close(fd);
        }
        found.push_back(r);
      }
      ::closedir(d);
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return strcasecmp(a.name, b.name) < 0; });
    *list = OpenList([&](ListCursor &l) {
      l.recordSize = sizeof(EngineTableListRecord);
      for (const auto &r : found) l.Append(r);
    });
  });
}
