// Memo files and BLOBs: the BLOB operations with their result codes through
// the library, a table of memo operation sequences checked byte for byte in
// both memo styles, damaged memo files refused, and the promise that
// exclusive use reads records without a system call each.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/file_registry.h"
#include "platform/engine/src/koral/koral_table.h"
#include "platform/engine/src/koral/memo_file.h"
#include "platform/engine/tests/koral_fixture.h"

namespace {

class KoralBlobs : public KoralTables {
 protected:
  void SetUp() override {
    KoralTables::SetUp();
    ASSERT_EQ(Create("NOTES", {{"NAME", 513, 4, 0}, {"NOTE", 515, 10, 0}}, 4), kEngOk);
    ASSERT_EQ(Open("NOTES", cursor_), kEngOk);
    record_ = Blank(cursor_);
  }
  std::string ReadBlob(ENGHandle cursor, std::vector<uint8_t> &record) {
    EXPECT_EQ(ENG_OP(EngineOpenBLOBField)(cursor, record.data(), 2, 1), kEngOk);
    uint32_t size = 0, got = 0;
    EXPECT_EQ(ENG_OP(EngineGetBLOBSize)(cursor, record.data(), 2, &size), kEngOk);
    std::string value(size, '\0');
    EXPECT_EQ(ENG_OP(EngineReadBLOBBytes)(cursor, record.data(), 2, 0, size, value.data(), &got), kEngOk);
    EXPECT_EQ(ENG_OP(EngineFreeBLOBField)(cursor, record.data(), 2), kEngOk);
    return value;
  }
  ENGHandle cursor_ = 0;
  std::vector<uint8_t> record_;
};

TEST_F(KoralBlobs, WriteReadTruncateAndTheirResults) {
  auto open = ENG_OP(EngineOpenBLOBField);
  auto write = ENG_OP(EngineWriteBLOBBytes);
  ASSERT_EQ(open(cursor_, record_.data(), 2, 0), kEngOk);
  EXPECT_EQ(open(cursor_, record_.data(), 2, 0), kEngBlobAlreadyOpen);
  std::string big(70000, 'z');
  ASSERT_EQ(write(cursor_, record_.data(), 2, 0, uint32_t(big.size()), big.data()), kEngOk);
  ASSERT_EQ(write(cursor_, record_.data(), 2, 3, 4, "abcd"), kEngOk);
  EXPECT_EQ(write(cursor_, record_.data(), 2, 80000, 1, "x"), kEngBlobOffsetBeyondSize);
  EXPECT_NE(std::string(reinterpret_cast<char *>(record_.data()) + 5, 10), "          ")
      << "the buffer points at the new value";
  ASSERT_EQ(ENG_OP(EngineTruncateBLOB)(cursor_, record_.data(), 2, 10), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(cursor_, record_.data(), 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(cursor_, record_.data()), kEngOk);
  EXPECT_EQ(ReadBlob(cursor_, record_), "zzzabcdzzz");

  // Reading past the end; writing a BLOB opened read-only.
  ASSERT_EQ(open(cursor_, record_.data(), 2, 1), kEngOk);
  char byte;
  uint32_t got = 0;
  EXPECT_EQ(ENG_OP(EngineReadBLOBBytes)(cursor_, record_.data(), 2, 11, 1, &byte, &got), kEngBlobOffsetBeyondSize);
  EXPECT_EQ(write(cursor_, record_.data(), 2, 0, 1, "x"), kEngBlobReadOnly);
  EXPECT_EQ(ENG_OP(EngineTruncateBLOB)(cursor_, record_.data(), 2, 0), kEngBlobReadOnly);
  ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(cursor_, record_.data(), 2), kEngOk);

  // A buffer whose pointer is not the stored one: the record changed since.
  std::vector<uint8_t> stale = record_;
  ASSERT_EQ(open(cursor_, record_.data(), 2, 0), kEngOk);
  ASSERT_EQ(write(cursor_, record_.data(), 2, 0, 5, "fresh"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineTruncateBLOB)(cursor_, record_.data(), 2, 5), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(cursor_, record_.data(), 2), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(cursor_, record_.data(), 0), kEngOk);
  EXPECT_EQ(open(cursor_, stale.data(), 2, 1), kEngRecordChangedOnDisk);
  EXPECT_EQ(ReadBlob(cursor_, record_), "fresh");
  EXPECT_EQ(open(cursor_, record_.data(), 1, 1), kEngBadField) << "NAME is no BLOB";

  // A read-only cursor cannot open a BLOB for writing.
  ENGHandle reader = 0;
  ASSERT_EQ(Open("NOTES", reader, 1, 0), kEngLockedByAnother) << "the table is ours alone";
  ASSERT_EQ(ENG_OP(EngineCloneCursor)(cursor_, 1, 0, &reader), kEngOk);
  EXPECT_EQ(open(reader, record_.data(), 2, 0), kEngCannotOpenForWriting);
}

TEST_F(KoralBlobs, AnEditNeverWrittenLeavesTheStoredValue) {
  auto open = ENG_OP(EngineOpenBLOBField);
  ASSERT_EQ(open(cursor_, record_.data(), 2, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineWriteBLOBBytes)(cursor_, record_.data(), 2, 0, 6, "stored"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(cursor_, record_.data(), 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(cursor_, record_.data()), kEngOk);

  // A shorter value would fit the old blocks; it still goes elsewhere until
  // the record is written, so abandoning the edit loses nothing.
  std::vector<uint8_t> edit = record_;
  ASSERT_EQ(open(cursor_, edit.data(), 2, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineTruncateBLOB)(cursor_, edit.data(), 2, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineWriteBLOBBytes)(cursor_, edit.data(), 2, 0, 3, "new"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(cursor_, edit.data(), 0), kEngOk);
  std::vector<uint8_t> stored = Blank(cursor_);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(cursor_, 0, stored.data(), nullptr), kEngOk);
  EXPECT_EQ(ReadBlob(cursor_, stored), "stored");
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(cursor_, edit.data(), 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(cursor_, 0, stored.data(), nullptr), kEngOk);
  EXPECT_EQ(ReadBlob(cursor_, stored), "new");
}

TEST_F(KoralBlobs, MemoFileMissingNamesTheFile) {
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor_), kEngOk);
  ASSERT_EQ(::unlink(Path("NOTES.DBT").c_str()), 0);
  ENGHandle cursor = 0;
  EXPECT_EQ(Open("NOTES", cursor), kEngMemoFileMissing);
  EXPECT_NE(Context(7).find("NOTES.DBT"), std::string::npos) << Context(7);
}

// A damaged member of the family is refused with its name and the reason,
// never a crash: a memo file cut short under the records pointing into it,
// and a production index that is a directory or cannot be read.
TEST_F(KoralBlobs, DamagedMembersAreNamedWithTheirReason) {
  ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(cursor_, record_.data(), 2, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineWriteBLOBBytes)(cursor_, record_.data(), 2, 0, 5, "hello"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(cursor_, record_.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(cursor_, record_.data(), 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor_), kEngOk);
  ASSERT_EQ(::truncate(Path("NOTES.DBT").c_str(), 512), 0);
  ENGHandle c = 0;
  ASSERT_EQ(Open("NOTES", c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, record_.data(), nullptr), kEngOk);
  ENGResult read = ENG_OP(EngineOpenBLOBField)(c, record_.data(), 2, 1);
  if (read == kEngOk) {
    uint32_t size = 0;
    read = ENG_OP(EngineGetBLOBSize)(c, record_.data(), 2, &size);
  }
  EXPECT_EQ(read, kEngNotATableOfDriver);
  EXPECT_EQ(StackEntry(1).second, "memo block 1 lies outside NOTES.DBT");
  EXPECT_EQ(Context(7), "NOTES.DBT");
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);

  EngineIndexDescription tag{};
  std::strcpy(tag.tagName, "NAME");
  tag.keyFieldCount = 1, tag.keyFields[0] = 1;
  ASSERT_EQ(Create("P", {{"NAME", 513, 4, 0}}, 4, {tag}), kEngOk);
  struct Case {
    const char *what;
    std::function<void()> damage;
    const char *reason;
  } cases[] = {
      {"a directory", [&] {
         ASSERT_EQ(::unlink(Path("P.MDX").c_str()), 0);
         ASSERT_EQ(::mkdir(Path("P.MDX").c_str(), 0755), 0);
       },
       "Is a directory"},
      {"unreadable", [&] {
         ASSERT_EQ(::rmdir(Path("P.MDX").c_str()), 0);
         temp_.write("P.MDX", "x");
         ASSERT_EQ(::chmod(Path("P.MDX").c_str(), 0), 0);
       },
       ""},
  };
  for (const Case &k : cases) {
    k.damage();
    if (*k.reason == 0 && ::geteuid() == 0) continue;  // permissions do not stop root
    EXPECT_NE(Open("P", c), kEngOk) << k.what;
    EXPECT_NE(Context(7).find("P.MDX"), std::string::npos) << k.what << ": " << Context(7);
    EXPECT_NE(StackEntry(1).second.find("P.MDX cannot be opened"), std::string::npos) << StackEntry(1).second;
    EXPECT_NE(StackEntry(1).second.find(k.reason), std::string::npos) << StackEntry(1).second;
  }
}

// A sequence of memo operations on one value and the file it leaves. Each
// step writes a value of the given length (0: empty) over the last one.
struct MemoSequence {
  const char *what;
  MemoStyle style;
  std::vector<size_t> lengths;
  std::vector<uint32_t> blocks;  // the value's block after each step
  uint64_t fileSize;
  std::vector<std::pair<uint32_t, uint32_t>> freeRuns;
};

class MemoSequences : public ::testing::TestWithParam<MemoSequence> {};

TEST_P(MemoSequences, LeaveTheExpectedBytes) {
  const MemoSequence &s = GetParam();
  TempDir temp;
  std::vector<uint8_t> header = MemoFile::NewHeader(s.style, 512, "T");
  std::string path = temp.write("T.DBT", std::string(header.begin(), header.end()));
  {
    MemoFile memo(FileRegistry::Open(path, true), s.style);
    uint32_t block = 0;
    for (size_t i = 0; i < s.lengths.size(); ++i) {
      std::vector<uint8_t> value(s.lengths[i]);
      for (size_t j = 0; j < value.size(); ++j) value[j] = uint8_t('a' + (i + j) % 26);
      block = memo.Write(block, value);
      EXPECT_EQ(block, s.blocks[i]) << "step " << i;
      EXPECT_EQ(memo.Read(block), value) << "step " << i;
    }
    EXPECT_EQ(memo.FreeRuns(), s.freeRuns);
    memo.File().Cache().Flush();
  }
  std::string bytes = TempDir::read(path);
  ASSERT_EQ(bytes.size(), s.fileSize);
  uint32_t block = s.blocks.back();
  size_t length = s.lengths.back();
  if (block == 0) return;
  const char *at = bytes.data() + size_t(block) * 512;
  if (s.style == MemoStyle::IV) {
    EXPECT_EQ(std::string(at, 4), std::string("\xFF\xFF\x08\x00", 4));
    uint32_t stored = uint8_t(at[4]) | uint8_t(at[5]) << 8 | uint8_t(at[6]) << 16;
    EXPECT_EQ(stored, length + 8) << "the length counts the 8 leading bytes";
    EXPECT_EQ(at[8 + length], '\x1F');
  } else {
    EXPECT_EQ(std::string(at + length, 2), "\x1A\x1A");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MemoSequences,
    ::testing::Values(
        // III never reuses: the file's last value grows where it is, any
        // other moves to the end; shorter values stay.
        MemoSequence{"III append", MemoStyle::III, {100}, {1}, 1024, {}},
        MemoSequence{"III grow", MemoStyle::III, {100, 1300}, {1, 1}, 2048, {}},
        MemoSequence{"III grow not last", MemoStyle::III, {1300, 10, 2000}, {1, 1, 4}, 4096, {}},
        MemoSequence{"III rewrite shorter", MemoStyle::III, {1300, 10}, {1, 1}, 2048, {}},
        MemoSequence{"III truncate to empty", MemoStyle::III, {100, 0}, {1, 0}, 1024, {}},
        // IV frees what a value leaves and reuses it first fit.
        MemoSequence{"IV append", MemoStyle::IV, {100}, {1}, 1024, {}},
        MemoSequence{"IV grow", MemoStyle::IV, {100, 1300}, {1, 1}, 2048, {}},
        MemoSequence{"IV grow not last", MemoStyle::IV, {1300, 10, 2000}, {1, 1, 4}, 4096, {{1, 1}, {2, 2}}},
        MemoSequence{"IV rewrite shorter", MemoStyle::IV, {1300, 10}, {1, 1}, 2048, {{2, 2}}},
        MemoSequence{"IV grow empty then reuse", MemoStyle::IV, {1300, 2000, 0, 600}, {1, 1, 0, 1}, 2560, {{3, 2}}},
        MemoSequence{"IV truncate to empty", MemoStyle::IV, {1300, 0}, {1, 0}, 2048, {{1, 3}}}),
    [](const ::testing::TestParamInfo<MemoSequence> &info) {
      std::string name;
      for (const char *p = info.param.what; *p; ++p) name += std::isalnum(uint8_t(*p)) ? *p : '_';
      return name;
    });

// A BLOB copied in piece by piece, as an import does: the memo file keeps the
// value's blocks once, not a copy per piece, and the value reads back whole.
// A second import over a stored value adds only the new value's blocks.
TEST_F(KoralTables, BlobsWrittenInPiecesLeaveOneCopy) {
  struct Case {
    int level;
    size_t size, piece;
  };
  const Case cases[] = {
      {3, 0, 512},     {3, 1, 512},        {3, 509, 512},    {3, 510, 512},  {3, 512, 512},
      {3, 513, 4096},  {3, 35921, 4096},   {3, 100000, 512}, {5, 0, 4096},   {5, 1, 4096},
      {5, 503, 512},   {5, 504, 512},      {5, 8192, 4096},  {5, 35921, 4096}, {5, 100000, 512},
  };
  auto import = [&](ENGHandle cursor, std::vector<uint8_t> &record, const std::string &value, size_t piece) {
    ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(cursor, record.data(), 1, 0), kEngOk);
    ASSERT_EQ(ENG_OP(EngineTruncateBLOB)(cursor, record.data(), 1, 0), kEngOk);
    for (size_t at = 0; at < value.size(); at += piece) {
      uint32_t n = uint32_t(std::min(piece, value.size() - at));
      ASSERT_EQ(ENG_OP(EngineWriteBLOBBytes)(cursor, record.data(), 1, uint32_t(at), n, value.data() + at), kEngOk);
    }
    ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(cursor, record.data(), 1), kEngOk);
  };
  auto readBack = [&](ENGHandle cursor) {
    std::vector<uint8_t> record = Blank(cursor);
    EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(cursor, 0, record.data(), nullptr), kEngOk);
    EXPECT_EQ(ENG_OP(EngineOpenBLOBField)(cursor, record.data(), 1, 1), kEngOk);
    uint32_t size = 0, got = 0;
    EXPECT_EQ(ENG_OP(EngineGetBLOBSize)(cursor, record.data(), 1, &size), kEngOk);
    std::string value(size, '\0');
    EXPECT_EQ(ENG_OP(EngineReadBLOBBytes)(cursor, record.data(), 1, 0, size, value.data(), &got), kEngOk);
    EXPECT_EQ(ENG_OP(EngineFreeBLOBField)(cursor, record.data(), 1), kEngOk);
    return value;
  };
  int n = 0;
  for (const Case &k : cases) {
    std::string what = "level " + std::to_string(k.level) + ", " + std::to_string(k.size) + " bytes in pieces of " +
                       std::to_string(k.piece);
    std::string name = "B" + std::to_string(n++);
    ASSERT_EQ(Create(name, {{"NOTE", 515, 10, 0}}, k.level), kEngOk) << what;
    // Shared use writes the memo file through at each step, so its size on disk is the real one.
    ENGHandle cursor = 0;
    ASSERT_EQ(Open(name, cursor, 0, 0), kEngOk) << what;
    // Neighbouring bytes differ, so a level-3 value never holds two end marks in a row.
    std::string value(k.size, '\0');
    for (size_t i = 0; i < value.size(); ++i) value[i] = char((i * 7 + 3) % 251);
    std::vector<uint8_t> record = Blank(cursor);
    import(cursor, record, value, k.piece);
    ASSERT_EQ(ENG_OP(EngineAppendRecord)(cursor, record.data()), kEngOk) << what;
    EXPECT_EQ(readBack(cursor), value) << what;

    std::string dbt = TempDir::read(Path(name + ".DBT"));
    ASSERT_GE(dbt.size(), 512u) << what;
    uint32_t blockSize = k.level == 3 ? 512 : uint32_t(uint8_t(dbt[20]) | uint8_t(dbt[21]) << 8);
    if (blockSize == 0) blockSize = 512;
    auto blocks = [&](size_t bytes) {
      if (bytes == 0) return size_t(0);
      return (bytes + (k.level == 3 ? 3 : 9) + blockSize - 1) / blockSize;
    };
    size_t header = (512 + blockSize - 1) / blockSize * blockSize;
    EXPECT_LE(dbt.size(), header + blocks(value.size()) * blockSize) << what;

    // Importing again over the stored value: the old value's blocks at most stay besides.
    std::string again = value + "tail";
    import(cursor, record, again, k.piece);
    ASSERT_EQ(ENG_OP(EngineModifyRecord)(cursor, record.data(), 0), kEngOk) << what;
    EXPECT_EQ(readBack(cursor), again) << what;
    dbt = TempDir::read(Path(name + ".DBT"));
    EXPECT_LE(dbt.size(), header + (blocks(value.size()) + blocks(again.size())) * blockSize) << what;
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor), kEngOk);
  }

  // A piece ending in two end marks is kept; the next piece after them would
  // cut the value, at level 3 only, and is refused with the value unchanged.
  for (int level : {3, 5}) {
    std::string name = "M" + std::to_string(level);
    ASSERT_EQ(Create(name, {{"NOTE", 515, 10, 0}}, level), kEngOk);
    ENGHandle cursor = 0;
    ASSERT_EQ(Open(name, cursor, 0, 0), kEngOk);
    std::vector<uint8_t> record = Blank(cursor);
    ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(cursor, record.data(), 1, 0), kEngOk);
    ASSERT_EQ(ENG_OP(EngineWriteBLOBBytes)(cursor, record.data(), 1, 0, 4, "ab\x1A\x1A"), kEngOk);
    EXPECT_EQ(ENG_OP(EngineWriteBLOBBytes)(cursor, record.data(), 1, 4, 2, "cd"), level == 3 ? kEngValueOutOfRange : kEngOk)
        << level;
    ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(cursor, record.data(), 1), kEngOk);
    ASSERT_EQ(ENG_OP(EngineAppendRecord)(cursor, record.data()), kEngOk);
    EXPECT_EQ(readBack(cursor), level == 3 ? std::string("ab\x1A\x1A") : std::string("ab\x1A\x1A" "cd")) << level;
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor), kEngOk);
  }
}

// A III value ends at the first run of two or more 0x1A bytes, the last two
// being the end; a single one is data, as binary values (a GIF's blocks) hold
// it. A value a run would cut is refused and changes nothing.
TEST(MemoFiles, LevelThreeValuesEndAtARunOfMarks) {
  TempDir temp;
  std::vector<uint8_t> header = MemoFile::NewHeader(MemoStyle::III, 512, "T");
  std::string path = temp.write("T.DBT", std::string(header.begin(), header.end()));
  MemoFile memo(FileRegistry::Open(path, true), MemoStyle::III);
  auto bytes = [](std::string text) { return std::vector<uint8_t>(text.begin(), text.end()); };
  std::string acrossChunks(511, 'g');
  acrossChunks += "\x1A";
  acrossChunks += std::string(600, 'h');
  const std::string kept[] = {std::string("GIF89a\x1A\x00\x1Bz", 10), "\x1Alead", "ends\x1A", "ends\x1A\x1A",
                              std::string(509, 'e') + "\x1A", acrossChunks};
  for (const std::string &value : kept) {
    uint32_t block = memo.Write(0, bytes(value));
    EXPECT_EQ(memo.Read(block), bytes(value)) << value.size();
  }
  // Rewritten shorter in place, the old value's 0x1A just past the new end
  // does not lengthen the run.
  uint32_t block = memo.Write(0, bytes("abcd\x1A" "efgh"));
  ASSERT_EQ(memo.Write(block, bytes("ab")), block);
  EXPECT_EQ(memo.Read(block), bytes("ab"));

  const uint64_t before = memo.File().Cache().Size();
  for (const std::string &cut : {std::string("ab\x1A\x1A" "cd"), std::string("\x1A\x1A\x1A" "x")}) {
    try {
      memo.Write(0, bytes(cut));
      ADD_FAILURE() << "stored a value that reads back cut: " << cut;
    } catch (const EngineError &e) {
      EXPECT_EQ(e.code, kEngValueOutOfRange);
    }
  }
  EXPECT_EQ(memo.File().Cache().Size(), before) << "a refused value writes nothing";

  // Another writer's file: a pair straddling a chunk boundary, and a value
  // cut off by the file's end with a lone mark.
  std::string foreign(header.begin(), header.end());
  foreign += std::string(511, 'p') + "\x1A\x1A" + std::string(510, 'q');
  foreign += std::string(300, 'r') + "\x1A";
  MemoFile other(FileRegistry::Open(temp.write("F.DBT", foreign), false), MemoStyle::III);
  EXPECT_EQ(other.Read(1), std::vector<uint8_t>(511, 'p'));
  EXPECT_EQ(other.Read(2), bytes("\x1A" + std::string(510, 'q') + std::string(300, 'r')))
      << "block 2 starts with the pair's second mark";
}

TEST(MemoFiles, DamagedPointersAndHeadersAreRefused) {
  TempDir temp;
  std::vector<uint8_t> header = MemoFile::NewHeader(MemoStyle::IV, 512, "T");
  std::string path = temp.write("T.DBT", std::string(header.begin(), header.end()));
  MemoFile memo(FileRegistry::Open(path, true), MemoStyle::IV);
  uint32_t block = memo.Write(0, std::vector<uint8_t>(600, 'x'));
  auto refused = [&](auto &&call) {
    try {
      call();
    } catch (const EngineError &e) {
      return e.code == kEngNotATableOfDriver;
    }
    return false;
  };
  EXPECT_TRUE(refused([&] { memo.Read(block + 5); })) << "past the end";
  EXPECT_TRUE(refused([&] { memo.Read(0xFFFFFFFF); })) << "far past the end";
  uint8_t lie[4] = {0xFF, 0xFF, 0xFF, 0x7F};
  memo.File().Cache().Write(uint64_t(block) * 512 + 4, lie, 4);
  EXPECT_TRUE(refused([&] { memo.Read(block); })) << "a length past the end";
  uint8_t mark = 0;
  memo.File().Cache().Write(uint64_t(block) * 512, &mark, 1);
  EXPECT_TRUE(refused([&] { memo.Read(block); })) << "no value mark";

  std::string shortFile = temp.write("S.DBT", "tiny");
  EXPECT_TRUE(refused([&] { MemoFile(FileRegistry::Open(shortFile, false), MemoStyle::IV); }));
  header[20] = 100;  // not a multiple of 64
  std::string odd = temp.write("O.DBT", std::string(header.begin(), header.end()));
  EXPECT_TRUE(refused([&] { MemoFile(FileRegistry::Open(odd, false), MemoStyle::IV); }));
}

TEST(KoralExclusiveUse, ReadsRecordsWithoutASystemCallEach) {
  TempDir temp;
  KoralCreateRequest create;
  create.linuxPath = temp / "BIG.DBF";
  create.header.fields = {DbfField{"ID", 'N', 8, 0, 0}};
  KoralTable::Create(create);
  KoralOpenRequest open;
  open.linuxPath = create.linuxPath;
  open.exclusive = true;
  std::shared_ptr<KoralTable> t = KoralTable::Open(open);
  std::vector<uint8_t> records(5000 * 9, ' ');
  t->Append(records.data(), 5000);
  t->Flush(false);
  t->Refresh();
  std::shared_ptr<SharedFile> file = FileRegistry::Open(create.linuxPath, false);
  uint64_t before = file->Cache().ReadCalls();
  uint8_t record[9];
  for (uint32_t n = 1; n <= 5000; ++n) t->ReadRecord(n, record);
  EXPECT_LE(file->Cache().ReadCalls() - before, 3u) << "one read-ahead window covers the 45 KB table";
}

}  // namespace
