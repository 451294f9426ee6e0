// Whole-family rewrites through a scratch copy. Every file of the family
// (and every other index file open on it) is copied to a scratch name
// beside it, the process's entries of those files are pointed at the
// copies with their caches kept (the bytes are the same), the rewrite runs
// as it would in place, the copies are made durable, and the rename journal
// puts them in the originals' places. Until that journal is written the
// originals are never touched, so a crash leaves them as they were, and a
// first journal, held while the copies are made, has the next open remove
// the copies; once the renames' journal is written the next open completes
// them. A failure before the renames are done points the entries
// back at the originals and forgets what the rewrite wrote.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/fault_points.h"
#include "platform/engine/src/file_registry.h"
#include "platform/engine/src/koral/koral_table.h"
#include "platform/engine/src/lock_family.h"
#include "platform/engine/src/ops/restructure_steps.h"
#include "platform/engine/src/rename_journal.h"

namespace {

struct ScratchMember {
  std::shared_ptr<SharedFile> file;
  uint64_t bytes = 0;  // what is copied
  std::string scratch, backup;
  bool made = false;  // the scratch file is ours to remove
  int left = -1;  // the original, while the entry points at the copy
};

std::string ScratchExtensionOf(const std::string &path) {
  size_t dot = path.find_last_of("./");
  return dot != std::string::npos && path[dot] == '.' ? path.substr(dot) : ".TMP";
}

// Copies the first `bytes` bytes in the kernel where it can.
void CopyForScratch(const std::string &from, const std::string &to, uint64_t bytes) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) FailOs(errno, from);
  int out = open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (out < 0) {
    int error = errno;
    close(in);
    FailOs(error, to);
  }
  int error = 0;
  uint64_t done = 0;
  bool kernel = true;
  std::vector<char> buffer;
  while (done < bytes && !error) {
    size_t chunk = size_t(std::min<uint64_t>(bytes - done, 1u << 30));
    ssize_t n = -1;
    if (kernel) {
      n = copy_file_range(in, nullptr, out, nullptr, chunk, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        kernel = false;
        continue;
      }
    } else {
      buffer.resize(1u << 20);
      n = pread(in, buffer.data(), std::min(chunk, buffer.size()), off_t(done));
      if (n > 0 && pwrite(out, buffer.data(), size_t(n), off_t(done)) != n) n = -1;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n == 0) break;  // the file is shorter: what there is was copied
    if (n > 0) done += uint64_t(n);
  }
  close(in);
  if (close(out) != 0 && !error) error = errno;
  if (error == ENOSPC || error == EDQUOT) Fail(kEngDiskFull, "The disk filled while " + to + " was written.");
  if (error) FailOs(error, to);
}

uint64_t SizeOfScratchSource(const std::string &path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) FailOs(errno, path);
  return uint64_t(st.st_size);
}

}  // namespace

void KoralTable::RewriteInScratch(const std::string &what, bool emptying, const std::function<void()> &rewrite) {
  Flush(false);  // the originals whole on disk: the copies start from them
  std::vector<ScratchMember> members;
  auto add = [&](const std::shared_ptr<SharedFile> &file, uint64_t keep) {
    for (const ScratchMember &m : members)
      if (m.file == file) return;
    ScratchMember m;
    m.file = file;
    m.bytes = std::min(keep, SizeOfScratchSource(file->Path()));
    members.push_back(std::move(m));
  };
  add(dbf_, emptying ? header_.headerLength : UINT64_MAX);
  if (memoFile_) add(memoFile_, emptying ? std::max<uint64_t>(512, memo_ ? memo_->BlockSize() : 512) : UINT64_MAX);
  for (const auto &index : indexes_) add(index->Storage(), UINT64_MAX);

  // The copies must fit beside the table before anything is written.
  uint64_t needed = 0;
  for (const ScratchMember &m : members) needed += m.bytes;
  std::string directory = DirectoryOf(dbf_->Path());
  struct statvfs room {};
  if (statvfs(directory.empty() ? "." : directory.c_str(), &room) == 0) {
    uint64_t free = uint64_t(room.f_bavail) * room.f_frsize;
    if (free < needed + needed / 16 + (1u << 20))
      FailWith(kEngDiskFull, kContextTable, windowsPath_,
               what + " of " + windowsPath_ + " needs room for a copy of its files beside it (" +
                   std::to_string(needed / 1024 + 1) + " KB); the disk has " + std::to_string(free / 1024) +
                   " KB free.");
  }

  uint32_t incarnation = incarnation_;
  bool changed = changed_;
  std::unique_ptr<LockFamily> held;
  bool replaced = false;
  int intent = -1;  // the journal that removes the copies should we die before the renames
  try {
    RenameJournal::Renames removals;
    for (ScratchMember &m : members) {
      std::string extension = ScratchExtensionOf(m.file->Path());
      m.scratch = ScratchStem(DirectoryOf(m.file->Path()), {extension}, false) + extension;
      removals.emplace_back(m.scratch, "");
    }
    // The journal that removes the copies comes before the first of them,
    // so that a crash leaves none the next open does not sweep away.
    intent = RenameJournal::WriteHeld(dbf_->Path(), removals);
    for (ScratchMember &m : members) {
      const std::string &path = m.file->Path();
      int made = open(m.scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (made < 0) FailOs(errno, m.scratch);
      close(made);
      m.made = true;
      FaultPoint("write");
      CopyForScratch(path, m.scratch, m.bytes);
      m.left = m.file->Redirect(m.scratch);
      // Only the headers were copied: nothing cached beyond them may be trusted.
      if (emptying) m.file->Cache().DropClean();
    }
    // The copy of the table is held exclusively before it takes the table's
    // name, so that nobody opens it between the rename and our leaving.
    held = std::make_unique<LockFamily>(members.front().scratch);
    held->OpenExclusive(0);
    rewrite();
    FaultPoint("write");
    Flush(true);
    RenameJournal::Renames renames;
    for (ScratchMember &m : members) {
      std::string extension = ScratchExtensionOf(m.file->Path());
      m.backup = ScratchStem(DirectoryOf(m.file->Path()), {extension}, false) + extension;
      renames.emplace_back(m.file->Path(), m.backup);
    }
    for (const ScratchMember &m : members) renames.emplace_back(m.scratch, m.file->Path());
    for (const ScratchMember &m : members) renames.emplace_back(m.backup, "");
    RenameJournal::Replace(dbf_->Path(), renames);
    replaced = true;
  } catch (...) {
    if (!replaced) {
      for (ScratchMember &m : members) {
        if (m.left >= 0) {
          try {
            m.file->Return(m.left);
          } catch (...) {
            // The descriptor could not be put back: the entry keeps the copy,
            // which is left on disk for what still reads it.
            continue;
          }
        }
        if (m.made) unlink(m.scratch.c_str());
      }
      if (intent >= 0) unlink(RenameJournal::PathFor(dbf_->Path()).c_str());
      held.reset();
      incarnation_ = incarnation;
      changed_ = changed;
      // What the rewrite changed in memory is read again from the originals.
      if (memo_) memo_ = std::make_unique<MemoFile>(memoFile_, memo_->Style());
      for (auto &index : indexes_) index->Reload();
    }
    if (intent >= 0) close(intent);
    throw;
  }
  close(intent);
  for (ScratchMember &m : members) close(m.left);
  held->Renamed(dbf_->Path());
  locks_ = std::move(held);  // the old family's locks go with the file left behind
}
