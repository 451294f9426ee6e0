// The rename journal. Renames run in the listed order, so recovery looks for
// the last one that is done (its source gone, its target there) and goes on
// after it; looking from the end keeps a later rename that reuses an earlier
// one's source name from being taken for undone. The directory is synced
// after the renames so that they, not only the journal's removal, reach the
// disk.
#include "platform/engine/src/rename_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/fault_points.h"

namespace {

std::string RenameJournalDirectoryOf(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

void SyncPath(const std::string &path, int flags) {
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) FailOs(errno, path);
  int rc = fsync(fd);
  int error = errno;
  close(fd);
  if (rc != 0) FailOs(error, path);
}

bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Locks a journal's file for its writer (true), or reports that another
// description holds it (false).
bool LockJournal(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

void Apply(const std::string &journal, const RenameJournal::Renames &renames, bool undoOnFailure) {
  size_t start = 0;
  for (size_t i = renames.size(); i-- > 0;) {
    if (renames[i].second.empty()) continue;  // a removal says nothing of how far the renames went
    if (!Exists(renames[i].first) && Exists(renames[i].second)) {
      start = i + 1;
      break;
    }
  }
  // Nothing done and the first file gone: the journal outlived its renames
  // (or was never followed); renaming now could move files that are not its own.
  bool stale = start == 0 && !renames.empty() && !Exists(renames[0].first);
  for (size_t i = start; i < renames.size() && !stale; ++i) {
    if (renames[i].second.empty()) continue;
    int failure = 0;
    try {
      FaultPoint("rename");
      if (std::rename(renames[i].first.c_str(), renames[i].second.c_str()) != 0) failure = errno;
    } catch (const EngineError &) {
      failure = EIO;
    }
    if (!failure) continue;
    if (undoOnFailure) {
      for (size_t j = i; j-- > start;) std::rename(renames[j].second.c_str(), renames[j].first.c_str());
      unlink(journal.c_str());
    }
    FailOs(failure, renames[i].first);
  }
  // What the renames set aside goes last: once it is gone the family is whole under its new names.
  for (const auto &[from, to] : renames)
    if (to.empty() && !stale) unlink(from.c_str());
  SyncPath(RenameJournalDirectoryOf(journal), O_RDONLY | O_DIRECTORY);
  if (unlink(journal.c_str()) != 0) FailOs(errno, journal);
}

// Writes and syncs the journal; with keep, returns its descriptor locked
// (the caller closes it when the renames are done), else -1.
int WriteJournal(const std::string &tablePath, const RenameJournal::Renames &renames, bool keep) {
  std::string journal = RenameJournal::PathFor(tablePath);
  std::string temporary = journal + ".new";
  for (const auto &[from, to] : renames)
    if (from.find_first_of("\t\n") != std::string::npos || to.find_first_of("\t\n") != std::string::npos)
      Fail(kEngInvalidName, "A file name holds a tab or a line break.");
  std::string text;
  for (const auto &[from, to] : renames) text += from + '\t' + to + '\n';
  int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) FailOs(errno, temporary);
  // Locked before it has its name: no open ever sees the journal unlocked
  // while it is live, nor takes it for one a dead writer left unfinished.
  bool fine = LockJournal(fd) && write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
  int error = errno ? errno : EIO;
  if (fine) {
    try {
      FaultPoint("journal");
    } catch (const EngineError &) {
      fine = false;
      error = EIO;
    }
  }
  if (!fine || std::rename(temporary.c_str(), journal.c_str()) != 0) {
    if (fine) error = errno;
    close(fd);
    unlink(temporary.c_str());
    FailOs(error, journal);
  }
  SyncPath(RenameJournalDirectoryOf(journal), O_RDONLY | O_DIRECTORY);
  if (keep) return fd;
  close(fd);
  return -1;
}

}  // namespace

std::string RenameJournal::PathFor(const std::string &tablePath) {
  size_t dot = tablePath.rfind('.');
  size_t slash = tablePath.rfind('/');
  std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? tablePath.substr(0, dot)
                                                                                             : tablePath;
  return stem + ".rsj";
}

void RenameJournal::Write(const std::string &tablePath, const Renames &renames) { WriteJournal(tablePath, renames, false); }

int RenameJournal::WriteHeld(const std::string &tablePath, const Renames &renames) {
  return WriteJournal(tablePath, renames, true);
}

void RenameJournal::Replace(const std::string &tablePath, const Renames &renames) {
  int fd = WriteJournal(tablePath, renames, true);
  try {
    Apply(PathFor(tablePath), renames, true);
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
}

namespace {

// A journal whose writer died before it took the journal's name was never
// followed by anything: it goes, unless its writer is still at work.
void RemoveUnfinishedJournal(const std::string &journal) {
  std::string temporary = journal + ".new";
  int fd = open(temporary.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  if (LockJournal(fd)) unlink(temporary.c_str());
  close(fd);
}

}  // namespace

bool RenameJournal::Recover(const std::string &tablePath) {
  std::string journal = PathFor(tablePath);
  RemoveUnfinishedJournal(journal);
  int fd = open(journal.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  if (!LockJournal(fd)) {  // its renames are running right now
    close(fd);
    return false;
  }
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  Renames renames;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    size_t tab = line.find('\t');
    if (tab != std::string::npos) renames.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    at = end + 1;
  }
  try {
    Apply(journal, renames, false);
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
  return true;
}
