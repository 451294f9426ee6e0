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
#include <fstream>
#include <sstream>

#include "platform/engine/src/engine_error.h"

namespace {

std::string DirectoryOf(const std::string &path) {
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

void Apply(const std::string &journal, const RenameJournal::Renames &renames) {
  size_t start = 0;
  for (size_t i = renames.size(); i-- > 0;) {
    if (!Exists(renames[i].first) && Exists(renames[i].second)) {
      start = i + 1;
      break;
    }
  }
  for (size_t i = start; i < renames.size(); ++i)
    if (std::rename(renames[i].first.c_str(), renames[i].second.c_str()) != 0) FailOs(errno, renames[i].first);
  SyncPath(DirectoryOf(journal), O_RDONLY | O_DIRECTORY);
  if (unlink(journal.c_str()) != 0) FailOs(errno, journal);
}

}  // namespace

std::string RenameJournal::PathFor(const std::string &tablePath) {
  size_t dot = tablePath.rfind('.');
  size_t slash = tablePath.rfind('/');
  std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? tablePath.substr(0, dot)
                                                                                             : tablePath;
  return stem + ".rsj";
}

void RenameJournal::Write(const std::string &tablePath, const Renames &renames) {
  std::string journal = PathFor(tablePath);
  std::string temporary = journal + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const auto &[from, to] : renames) {
      if (from.find_first_of("\t\n") != std::string::npos || to.find_first_of("\t\n") != std::string::npos)
        Fail(kEngInvalidName, "A file name holds a tab or a line break.");
      out << from << '\t' << to << '\n';
    }
    if (!out.flush()) FailOs(errno ? errno : EIO, temporary);
  }
  SyncPath(temporary, O_RDONLY);
  // The journal appears whole or not at all.
  if (std::rename(temporary.c_str(), journal.c_str()) != 0) FailOs(errno, journal);
  SyncPath(DirectoryOf(journal), O_RDONLY | O_DIRECTORY);
}

void RenameJournal::Replace(const std::string &tablePath, const Renames &renames) {
  Write(tablePath, renames);
  Apply(PathFor(tablePath), renames);
}

bool RenameJournal::Recover(const std::string &tablePath) {
  std::string journal = PathFor(tablePath);
  std::ifstream in(journal);
  if (!in) return false;
  Renames renames;
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos) renames.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  Apply(journal, renames);
  return true;
}
