// One entry per file per process: every cursor on a table shares the file's
// descriptor and block cache, found by device and inode, so two names of one
// file (a link, a different case on the way) still meet. Locks are not taken
// on this descriptor but on each lock family's own (lock_family.h).
//
// In shared use the cache is kept coherent with other processes by the
// change stamp: a 32-bit counter in header bytes 20-23 that every writer
// bumps after its writes, under the lock it holds. The first page of the
// file is mapped, so reading the stamp (with the record count at bytes 4-7
// and the last-update date at bytes 1-3, which writers that know no stamp
// still change) costs no system call; a difference drops the cached blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/src/block_cache.h"

class SharedFile {
 public:
  ~SharedFile();
  SharedFile(const SharedFile &) = delete;
  SharedFile &operator=(const SharedFile &) = delete;

  const std::string &Path() const { return path_; }
  bool Writable() const { return writable_; }
  BlockCache &Cache() { return *cache_; }

  // Shared use turns the stamp checks on; what was cached before is read
  // again. On a file already shared it is one more check.
  void SetShared(bool shared);
  bool Shared() const { return shared_; }
  // Drops the cached blocks when another process changed the file since the
  // last check. Free in exclusive use.
  void CheckCoherence();
  // Writes our changes out and bumps the stamp so that others drop theirs.
  void PublishChanges();
  // Drops the clean cached blocks unconditionally (after taking a lock).
  void DropCache();
  // Counts the changes by other processes noticed so far, so that what is
  // derived from the file elsewhere (index pages) knows to re-read.
  uint64_t Generation() const { return generation_; }

  // Reads and writes go to another file from now on, a copy of this one's
  // bytes the caller made, with the cache kept as it is; answers a
  // descriptor of the file left, which Return takes back. Two names of one
  // file still meet: the entry is found by the copy's identity from now on.
  int Redirect(const std::string &copyPath);
  // Back to the file Redirect left, every cached block forgotten, written
  // back or not: what was written to the copy is given up.
  void Return(int left);

 private:
  friend class FileRegistry;
  SharedFile(std::string path, int descriptor, bool writable, size_t blockSize);
  uint64_t Signature() const;
  void MapHeader();
  void Unmap();
  // Moves the registry's entry to the identity of the file behind `to`,
  // then makes the entry's descriptor that file.
  void Adopt(int to);

  std::string path_;
  int descriptor_;
  bool writable_;
  std::unique_ptr<BlockCache> cache_;
  bool shared_ = false;
  const uint8_t *header_ = nullptr;  // the mapped first page, or null
  uint64_t seen_ = 0;
  uint64_t generation_ = 0;
};

class FileRegistry {
 public:
  // The process's entry for the file, opened for writing when asked
  // (kEngFileNotFound, kEngCannotOpenForWriting and OS errors otherwise);
  // a protected table's file is read through its cipher from the start.
  static std::shared_ptr<SharedFile> Open(const std::string &linuxPath, bool writable,
                                          size_t blockSize = BlockCache::kDefaultBlockSize,
                                          std::shared_ptr<const FileCipher> cipher = nullptr);
  // How many files the process has open through the registry.
  static size_t OpenCount();

 private:
  static std::shared_ptr<SharedFile> OpenPlain(const std::string &linuxPath, bool writable, size_t blockSize);
};
