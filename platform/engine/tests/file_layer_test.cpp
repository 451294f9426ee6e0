// The file layer: table names mapped to Linux files, one registry entry per
// file, the block cache's read-ahead, write-back and eviction, the change stamp that keeps a shared file's cache
// coherent with another process's writes, and the rename journal's recovery.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "platform/engine/src/file_registry.h"
#include "platform/engine/src/path_map.h"
#include "platform/engine/src/fault_points.h"
#include "platform/engine/src/rename_journal.h"
#include "platform/engine/src/security/crypto.h"
#include "platform/engine/tests/child_process.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "tests/support/platform/temp_dir.h"

namespace {

std::string Bytes(BlockCache &cache, uint64_t offset, size_t n) {
  std::string out(n, '\0');
  cache.Read(offset, out.data(), n);
  return out;
}

// What another process sees in the file.
std::string OnDisk(const std::string &path, off_t offset, size_t n) {
  std::string out(n, '\0');
  int fd = open(path.c_str(), O_RDONLY);
  out.resize(size_t(std::max<ssize_t>(0, pread(fd, out.data(), n, offset))));
  close(fd);
  return out;
}

void Overwrite(const std::string &path, off_t offset, const std::string &bytes) {
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), ssize_t(bytes.size()));
  close(fd);
}

TEST(EngineFileLayer, OneRegistryEntryPerFile) {
  TempDir temp;
  std::string path = temp.write("t.dbf", "abc");
  ASSERT_EQ(link(path.c_str(), (temp / "u.dbf").c_str()), 0);
  size_t before = FileRegistry::OpenCount();
  auto a = FileRegistry::Open(path, false);
  auto b = FileRegistry::Open(temp.path() + "/./u.dbf", true);
  EXPECT_EQ(a, b) << "another name of the same file, and a read-only entry opened again for writing";
  EXPECT_TRUE(a->Writable());
  EXPECT_EQ(FileRegistry::OpenCount(), before + 1);
  a.reset();
  b.reset();
  EXPECT_EQ(FileRegistry::OpenCount(), before);
  EXPECT_EQ(ResultOf([&] { FileRegistry::Open(temp / "none.dbf", false); }), kEngFileNotFound);
}

TEST(EngineFileLayer, SequentialReadsWidenAndWritesWaitForTheFlush) {
  TempDir temp;
  std::string content;
  for (int i = 0; i < 64 * 100; ++i) content += char('a' + i % 26);
  std::string path = temp.write("t.dbf", content);
  auto file = FileRegistry::Open(path, true, 64);  // 100 blocks of 64 bytes
  BlockCache &cache = file->Cache();
  std::string all(content.size(), '\0');
  for (size_t at = 0; at < content.size(); at += 64) cache.Read(at, &all[at], 64);
  EXPECT_EQ(all, content);
  EXPECT_LT(cache.ReadCalls(), 15u) << "one pread per widening window, not one per block";

  cache.Write(6398, "XYZW", 4);  // crosses the end: the file grows
  EXPECT_EQ(cache.Size(), 6402u);
  EXPECT_EQ(Bytes(cache, 6398, 6), std::string("XYZW\0\0", 6)) << "beyond the end reads as zeros";
  EXPECT_EQ(OnDisk(path, 6398, 4), "cd") << "not written before the flush";
  cache.Flush();
  EXPECT_EQ(OnDisk(path, 6398, 4), "XYZW");
}

// The process's cache budget, set for one test.
struct Budget {
  explicit Budget(size_t bytes) { BlockCache::SetBudget(bytes); }
  ~Budget() { BlockCache::SetBudget(64u * 1024 * 1024); }
};

TEST(EngineFileLayer, EvictionWritesDirtyBlocksAndSparesPinnedOnes) {
  TempDir temp;
  std::string path = temp.write("t.dbf", std::string(64 * 40, '.'));
  auto file = FileRegistry::Open(path, true, 64);
  BlockCache &cache = file->Cache();
  Budget budget(64 * 4);
  {
    BlockCache::Pin pinned = cache.Get(0);
    std::memcpy(pinned.Data(), "P", 1);
    cache.Write(64 * 10, "dirty", 5);
    for (uint64_t b = 20; b < 40; ++b) cache.Get(b);  // pressure
    EXPECT_EQ(pinned.Data()[0], 'P') << "a pinned block is never evicted";
  }
  EXPECT_EQ(OnDisk(path, 64 * 10, 5), "dirty") << "the evicted dirty block went to the file";
}

// One budget and one CLOCK for the files of the process: a table streamed
// through the cache once must not leave an index that is read again and
// again a single block to cycle through.
TEST(EngineFileLayer, EvictionIsSharedByTheFilesOfTheProcess) {
  TempDir temp;
  std::string tablePath = temp.write("t.dbf", std::string(64 * 40, '.'));
  std::string indexPath = temp.write("t.mdx", std::string(64 * 8, '.'));
  auto table = FileRegistry::Open(tablePath, true, 64);
  auto index = FileRegistry::Open(indexPath, true, 64);
  Budget budget(64 * 6);
  {
    BlockCache::Pin pinned = table->Cache().Get(30);
    table->Cache().Write(64 * 30, "late", 4);
    table->Cache().Write(0, "head", 4);
    table->Cache().Write(64 * 9, "dirty", 5);
    for (uint64_t b = 10; b < 14; ++b) table->Cache().Get(b * 2);  // fills the budget, one block at a time
    for (int round = 0; round < 20; ++round)
      for (uint64_t b = 0; b < 6; b += 2) index->Cache().Get(b);  // apart, so each is a read of its own
    EXPECT_EQ(index->Cache().ReadCalls(), 3u) << "the index's blocks stay; the table's give way";
    EXPECT_EQ(OnDisk(tablePath, 64 * 9, 5), "dirty") << "the table's evicted dirty block went to its file";
    EXPECT_EQ(OnDisk(tablePath, 0, 4), "head");
    EXPECT_EQ(OnDisk(tablePath, 64 * 30, 4), "late")
        << "a header block evicted goes out after the file's other changes, even a pinned block's";
  }
  index.reset();  // its blocks leave the ring; the table's cache goes on with it
  for (uint64_t b = 0; b < 40; ++b) table->Cache().Get(b);
  EXPECT_EQ(Bytes(table->Cache(), 64 * 9, 5), "dirty");
}

// Evicted blocks' memory serves the next blocks of their size; what it held
// must not show through where a file grows past its old end.
TEST(EngineFileLayer, AFileGrownIntoRecycledMemoryHoldsZerosInItsGap) {
  TempDir temp;
  std::string fullPath = temp.write("full.dbf", std::string(64 * 8, 'x'));
  std::string shortPath = temp.write("short.dbf", std::string(64 + 10, 'y'));
  auto full = FileRegistry::Open(fullPath, true, 64);
  auto grown = FileRegistry::Open(shortPath, true, 64);
  Budget budget(64 * 4);
  for (uint64_t b = 0; b < 8; b += 2) full->Cache().Get(b);
  for (uint64_t b = 1; b < 8; b += 2) full->Cache().Get(b);  // the first four go, their memory kept
  grown->Cache().Write(64 + 40, "Z", 1);
  EXPECT_EQ(Bytes(grown->Cache(), 64, 41), std::string(10, 'y') + std::string(30, '\0') + "Z");
  grown->Cache().Flush();
  EXPECT_EQ(OnDisk(shortPath, 64, 41), std::string(10, 'y') + std::string(30, '\0') + "Z");
}

// A file first opened in the clear and then as a protected table's: what
// was cached in the clear is forgotten, and the bytes come through the cipher.
TEST(EngineFileLayer, AFileOpenedAgainWithItsCipherForgetsItsClearBlocks) {
  TempDir temp;
  std::string path = temp.write("t.dbf", std::string(512 * 4, 'c'));
  auto clear = FileRegistry::Open(path, true, 512);
  EXPECT_EQ(Bytes(clear->Cache(), 512, 4), "cccc");
  std::vector<uint8_t> key(XtsFileCipher::kKeySize);
  for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i);  // XTS refuses two equal halves
  auto cipher = std::make_shared<XtsFileCipher>(key, 1, 0);
  auto secret = FileRegistry::Open(path, true, 512, cipher);
  ASSERT_EQ(secret, clear);
  std::string plain(512, '\0');
  cipher->Decrypt(1, reinterpret_cast<const uint8_t *>(std::string(512, 'c').data()),
                  reinterpret_cast<uint8_t *>(plain.data()));
  EXPECT_EQ(Bytes(secret->Cache(), 512, 512), plain);
}

TEST(EngineFileLayer, AStampChangeDropsCachedBlocks) {
  TempDir temp;
  std::string header(32, '\0');
  std::string path = temp.write("t.dbf", header + "record one ");
  auto file = FileRegistry::Open(path, true);
  file->SetShared(true);
  EXPECT_EQ(Bytes(file->Cache(), 32, 10), "record one");

  // A writer that changes data without telling anyone is not seen: the
  // block is cached.
  Overwrite(path, 32, "record two");
  file->CheckCoherence();
  EXPECT_EQ(Bytes(file->Cache(), 32, 10), "record one");

  // Another process writes and publishes its change: the stamp moves and
  // the cached blocks go.
  ASSERT_EQ(InChild([&] {
              auto theirs = FileRegistry::Open(path, true);
              theirs->SetShared(true);
              theirs->Cache().Write(32, "record six", 10);
              theirs->PublishChanges();
            }),
            kEngOk);
  file->CheckCoherence();
  EXPECT_EQ(Bytes(file->Cache(), 32, 10), "record six");

  // A writer that knows no stamp still changes the record count.
  Overwrite(path, 32, "record ten");
  Overwrite(path, 4, std::string("\x01\0\0\0", 4));
  file->CheckCoherence();
  EXPECT_EQ(Bytes(file->Cache(), 32, 10), "record ten");

  // Our own publication does not drop our cache.
  file->Cache().Write(32, "record 11 ", 10);
  file->PublishChanges();
  uint64_t reads = file->Cache().ReadCalls();
  file->CheckCoherence();
  EXPECT_EQ(Bytes(file->Cache(), 32, 10), "record 11 ");
  EXPECT_EQ(file->Cache().ReadCalls(), reads);
}

// A table opened shared reads its header and the file's size before it
// takes the stamp; another process appending in between must not leave
// the size (and so the record count) behind the stamp taken.
TEST(EngineFileLayer, TurningSharedForgetsWhatWasReadBeforeTheStamp) {
  TempDir temp;
  std::string path = temp.write("t.dbf", std::string(32, '\0'));
  auto file = FileRegistry::Open(path, true);
  EXPECT_EQ(Bytes(file->Cache(), 4, 4), std::string(4, '\0'));
  file->Cache().DropClean();
  Overwrite(path, 32, "record one");
  Overwrite(path, 4, std::string("\x01\0\0\0", 4));
  file->SetShared(true);
  file->CheckCoherence();
  EXPECT_EQ(file->Cache().Size(), 42u);
  EXPECT_EQ(Bytes(file->Cache(), 32, 10), "record one");
}

// A second family of the process opening the file shared does not take
// another process's change as seen: the first family's cache and indexes
// (through the generation) still learn of it.
TEST(EngineFileLayer, ASecondSharedOpenKeepsAnotherProcesssChangeUnseen) {
  TempDir temp;
  std::string path = temp.write("t.dbf", std::string(32, '\0') + "record one");
  auto file = FileRegistry::Open(path, true);
  file->SetShared(true);
  EXPECT_EQ(Bytes(file->Cache(), 32, 10), "record one");
  uint64_t generation = file->Generation();
  Overwrite(path, 32, "record two");
  Overwrite(path, 4, std::string("\x01\0\0\0", 4));
  FileRegistry::Open(path, true)->SetShared(true);
  EXPECT_GT(file->Generation(), generation);
  EXPECT_EQ(Bytes(file->Cache(), 32, 10), "record two");
}

// A lock's re-read takes the locked bytes from the file and keeps the rest
// of the block as cached; bytes we changed and have not written stay ours.
TEST(EngineFileLayer, ARereadTakesOnlyItsRangeFromTheFile) {
  TempDir temp;
  std::string path = temp.write("t.dbf", std::string(32, '\0') + "one two three four");
  auto file = FileRegistry::Open(path, true);
  EXPECT_EQ(Bytes(file->Cache(), 32, 18), "one two three four");
  Overwrite(path, 32, "ONE TWO THREE FOUR");
  file->Cache().Write(46, "four", 4);
  file->Cache().Reread(36, 14);  // "two three four"
  EXPECT_EQ(Bytes(file->Cache(), 32, 18), "one TWO THREE four");
  file->Cache().Reread(32, 3);
  EXPECT_EQ(Bytes(file->Cache(), 32, 18), "ONE TWO THREE four");
  EXPECT_EQ(file->Cache().ReadCalls(), 3u) << "the block was not read again";
}

TEST(EngineFileLayer, TheRenameJournalCompletesAReplacementAfterACrash) {
  // Replacing ORDERS.DBF by a rebuilt NEW.DBF, keeping the old one as a backup.
  for (int crashedAfter = 0; crashedAfter <= 2; ++crashedAfter) {
    TempDir temp;
    std::string table = temp.write("ORDERS.DBF", "old");
    temp.write("NEW.DBF", "new");
    RenameJournal::Renames renames = {{table, temp / "ORDERS.BAK"}, {temp / "NEW.DBF", table}};
    RenameJournal::Write(table, renames);
    for (int i = 0; i < crashedAfter; ++i) ASSERT_EQ(rename(renames[i].first.c_str(), renames[i].second.c_str()), 0);

    EXPECT_TRUE(RenameJournal::Recover(table)) << crashedAfter;
    EXPECT_EQ(TempDir::read(table), "new") << crashedAfter;
    EXPECT_EQ(TempDir::read(temp / "ORDERS.BAK"), "old") << crashedAfter;
    EXPECT_NE(access((temp / "ORDERS.rsj").c_str(), F_OK), 0) << "the journal is gone";
    EXPECT_FALSE(RenameJournal::Recover(table));
  }
  TempDir temp;
  std::string table = temp.write("T.DBF", "old");
  temp.write("T.NEW", "new");
  RenameJournal::Replace(table, {{temp / "T.NEW", table}});
  EXPECT_EQ(TempDir::read(table), "new");
  EXPECT_NE(access((temp / "T.rsj").c_str(), F_OK), 0);
}

TEST(EngineFileLayer, AFailedReplacePutsBackWhatItRenamed) {
  // The second rename fails: the first is undone and the journal removed.
  static int renamesLeft;
  SetFaultHook([](const char *step) {
    if (std::string(step) == "rename" && renamesLeft-- == 0) Fail(kEngDiskFull);
  });
  renamesLeft = 1;
  TempDir temp;
  std::string table = temp.write("T.DBF", "old"), memo = temp.write("T.DBT", "old memo");
  temp.write("N.DBF", "new");
  temp.write("N.DBT", "new memo");
  RenameJournal::Renames renames = {{table, temp / "B.DBF"}, {memo, temp / "B.DBT"}, {temp / "N.DBF", table},
                                    {temp / "N.DBT", memo}};
  EXPECT_EQ(ResultOf([&] { RenameJournal::Replace(table, renames); }), kEngOsErrorBase | EIO);
  SetFaultHook(nullptr);
  EXPECT_EQ(TempDir::read(table), "old");
  EXPECT_EQ(TempDir::read(memo), "old memo");
  EXPECT_EQ(TempDir::read(temp / "N.DBF"), "new");
  EXPECT_NE(access((temp / "T.rsj").c_str(), F_OK), 0);

  // A journal none of whose renames happened and whose first file is gone is
  // left over from elsewhere: it is dropped, nothing renamed.
  RenameJournal::Write(temp / "X.DBF", {{temp / "GONE.DBF", temp / "X.DBF"}, {temp / "N.DBT", temp / "X.DBT"}});
  EXPECT_TRUE(RenameJournal::Recover(temp / "X.DBF"));
  EXPECT_EQ(TempDir::read(temp / "N.DBT"), "new memo");
  EXPECT_NE(access((temp / "X.rsj").c_str(), F_OK), 0);
}

TEST(EngineFileLayer, TableNamesMapThroughTheWindowsPathModel) {
  DriveMapFixture drives;
  TempDir temp;
  std::string table = temp.write("Data/Orders.dbf", "x");
  std::string directory = WindowsName(temp / "data");
  struct Case {
    std::string name;
    bool mustExist;
    ENGResult result;
    std::string linuxPath;
  } cases[] = {
      {"ORDERS.DBF", true, kEngOk, table},                               // relative, any case
      {WindowsName(temp.path()) + "\\DATA\\orders.dbf", true, kEngOk, table},  // full
      {"NEW.DBF", false, kEngOk, temp / "Data/NEW.DBF"},                 // to be created
      {"NEW.DBF", true, kEngFileNotFound, ""},
      {"MISSING\\X.DBF", false, kEngPathNotFound, ""},
      {"NUL.DBF", false, kEngReservedName, ""},
  };
  for (const auto &c : cases) {
    std::string path;
    EXPECT_EQ(ResultOf([&] { path = LinuxFilePath(c.name, directory, c.mustExist); }), c.result) << c.name;
    EXPECT_EQ(path, c.linuxPath) << c.name;
  }
}

}  // namespace
