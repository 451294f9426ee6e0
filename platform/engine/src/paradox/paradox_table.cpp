// Opening, creating and changing Paradox tables. A data block is a 6-byte
// header {next, previous, offset of the last record} and its records; a
// keyed table inserts into the block whose first key precedes the new key
// and splits a full block in halves (a full last block gets a new block
// after it instead, so appending in key order fills blocks). Emptied blocks
// go to the free list that starts at header offset 0x4D.
#include "platform/engine/src/paradox/paradox_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "platform/engine/src/block_cache.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/file_registry.h"
#include "platform/engine/src/language_driver.h"
#include "platform/engine/src/lock_family.h"
#include "platform/engine/src/paradox/px_primary_index.h"
#include "platform/engine/src/paradox/px_secondary_index.h"

namespace {

// Does not return, so the checks that call it can go on to use the tested value in the statements
// after them.
[[noreturn]] void Damaged(const std::string &path, const std::string &why) {
  FailWith(kEngNotATableOfDriver, kContextTable, path, "The Paradox table " + path + " is damaged: " + why + ".");
}

// The low byte comes first whatever the host's byte order: the bytes 34 12 read as 0x1234. Working
// on single bytes also lets p point at an unaligned place in a block.
uint16_t ParadoxTableGet16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
void ParadoxTablePut16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void ParadoxTablePut32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Ties a language driver's name to the three header values that stand for it. Create goes from
// driver to header values, LanguageDriverName back from name and code page.
struct SortOrder {
  const char *driver;
  const char *name;
  uint16_t codePage;
  uint8_t code;
};

// The order of the rows matters: when a header's code page matches no row, LanguageDriverName
// takes the first row with the same sort order name, so "intl" then gives PX437INT.
constexpr SortOrder kSortOrders[] = {
    {"PX437BIN", "ascii", 437, 0x00},
    {"PX437INT", "intl", 437, 0xB7},
    {"PX850INT", "intl", 850, 0xB7},
    {"PX1252INT", "ANSIINTL", 1252, 0xB7},
};

// Without overwrite, O_EXCL makes the test for an existing file and its creation one step, so
// another process cannot slip a file in between. With overwrite an existing file is emptied and
// refilled in place.
void WriteNewFile(const std::string &path, const std::vector<uint8_t> &bytes, bool overwrite) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL), 0644);
  if (fd < 0) {
    if (errno == EEXIST) FailWith(kEngTableExists, kContextFile, path);
    FailOs(errno, path);
  }
  // A short write counts as a failure, just like an error.
  bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  // Taken before close, which may set errno itself. A write that stopped short without an error
  // code is reported as a full disk.
  int error = errno ? errno : ENOSPC;
  ::close(fd);
  if (!written) {
    if (error == ENOSPC) Fail(kEngDiskFull);
    FailOs(error, path);
  }
}

// True for whatever stat can reach, a directory included; a failing stat counts as absent.
bool ParadoxTableExists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// What FamilyFilesOf finds beside a table. OpenAlone opens the secondaries and refuses to write a
// table that has an unkept file; with several of those, the last one found is named.
struct FamilyFiles {
  std::vector<std::string> secondaries;  // maintained secondary indexes' entry files
  std::string unkept;                    // a file this driver does not keep
};

// The table's secondary index files (.Xnn, .XGn, in any case): maintained
// ones are kept with the table, others (file types 3 and 6) are not, nor
// is a .VAL of another program's layout.
FamilyFiles FamilyFilesOf(const std::string &tablePath) {
  // For "/data/Orders.DB" the folder is "/data" and the stem "Orders." with its dot, so that
  // "Orders2.X01" is not taken for a file of this table. A path without a slash is looked for in
  // the current folder.
  size_t slash = tablePath.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : tablePath.substr(0, slash);
  std::string file = tablePath.substr(slash == std::string::npos ? 0 : slash + 1);
  std::string stem = file.substr(0, file.find_last_of('.')) + ".";
  FamilyFiles found;
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return found;
  while (dirent *e = ::readdir(dir)) {
    std::string name = e->d_name;
    // Exactly three characters must follow the stem, which keeps the reads of extension[0] to
    // extension[2] below in range.
    if (name.size() != stem.size() + 3 || strncasecmp(name.c_str(), stem.c_str(), stem.size()) != 0) continue;
    std::string extension = name.substr(stem.size());
    if (strcasecmp(extension.c_str(), "VAL") == 0 && !PxIsOurValidityFile(folder + "/" + name))
      found.unkept = folder + "/" + name;
    // Lets through X with two hex digits (X0A) or XG with one (XG3). A .VAL file, already dealt
    // with above, drops out here too.
    if (std::toupper(uint8_t(extension[0])) != 'X' || !std::isxdigit(uint8_t(extension[2])) ||
        !(std::isxdigit(uint8_t(extension[1])) || std::toupper(uint8_t(extension[1])) == 'G'))
      continue;
    std::string path = folder + "/" + name;
    // 0xFF stands for a type that could not be read. It matches neither maintained type, so such a
    // file ends up as unkept and prevents writing instead of being passed over.
    uint8_t type = 0xFF;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      // The file type is the single byte at offset 4 of the header.
      if (::pread(fd, &type, 1, 4) != 1) type = 0xFF;
      ::close(fd);
    }
    if (type == kPxSecondaryEntries || type == kPxCompositeEntries) found.secondaries.push_back(path);
    else found.unkept = path;
  }
  ::closedir(dir);
  // readdir gives no particular order. Sorting by path fixes the order of the table's indexes, and
  // AddSecondary relies on it when it looks for the place of a new one.
  std::sort(found.secondaries.begin(), found.secondaries.end());
  return found;
}

}  // namespace

// The first pass wants name and code page to agree, except that a row with code 0 matches by name
// alone: "intl" with 850 gives PX850INT. The second pass ignores the code page, and a name in no
// row falls back to PX437BIN.
std::string ParadoxTable::LanguageDriverName(const PxHeader &h) {
  for (const SortOrder &s : kSortOrders)
    if (strcasecmp(h.sortOrderName.c_str(), s.name) == 0 && (s.codePage == h.codePage || s.code == 0)) return s.driver;
  for (const SortOrder &s : kSortOrders)
    if (strcasecmp(h.sortOrderName.c_str(), s.name) == 0) return s.driver;
  return "PX437BIN";
}

// The request is checked completely, existing family files included, before the first file is
// written. Then come the table, its BLOB file if a field needs one, and the primary index if there
// are key fields.
void ParadoxTable::Create(const ParadoxCreateRequest &r) {
  // A table open anywhere is never created over; held until it is written.
  std::unique_ptr<LockFamily> claim = r.overwrite ? LockFamily::ClaimForReplacement(r.linuxPath) : nullptr;
  PxHeader h;
  h.fields = r.fields;
  h.keyFields = r.keyFields;
  // A request for kPxKeyedTable leaves the choice to the number of key fields: with none the table
  // becomes a heap. Other types, such as those of index files, are taken as given.
  h.fileType = r.fileType != kPxKeyedTable ? r.fileType : uint8_t(r.keyFields ? kPxKeyedTable : kPxHeapTable);
  h.indexFlags = r.indexFlags;
  h.indexedFields = r.indexedFields;
  // The second half is needed because 5120 or 6144 would pass the test for whole kilobytes: above
  // 4096 just the three powers of two are allowed.
  if (r.blockSize < 1024 || r.blockSize > 32768 || r.blockSize % 1024 ||
      (r.blockSize > 4096 && r.blockSize != 8192 && r.blockSize != 16384 && r.blockSize != 32768))
    Fail(kEngBadField, "A Paradox block size is 1, 2, 3, 4, 8, 16 or 32 KB.");
  // The header holds the size in KB: 4096 is stored as 4, 32768 as 32.
  h.blockSizeCode = uint8_t(r.blockSize / 1024);
  const SortOrder *order = nullptr;
  for (const SortOrder &s : kSortOrders)
    if (strcasecmp(r.languageDriver.c_str(), s.driver) == 0) order = &s;
  if (!order) FailWith(kEngUnknownLanguageDriver, kContextObject, r.languageDriver);
  h.sortOrderName = order->name;
  h.codePage = order->codePage;
  h.sortOrder = order->code;
  size_t slash = r.linuxPath.find_last_of('/');
  h.tableName = r.tableName.empty() ? r.linuxPath.substr(slash == std::string::npos ? 0 : slash + 1) : r.tableName;
  for (size_t i = 0; i < h.fields.size(); ++i) {
    const PxField &f = h.fields[i];
    // In a keyed table, each name is compared with those before it, ignoring case, so "Name" and
    // "NAME" collide.
    for (size_t j = 0; j < i && h.fileType == kPxKeyedTable; ++j)
      if (strcasecmp(h.fields[j].name.c_str(), f.name.c_str()) == 0)
        FailWith(kEngBadField, kContextField, f.name, "Field " + f.name + " is named twice.");
    // The key consists of the first keyFields fields, hence the comparison of the position with
    // that count.
    if (i < h.keyFields && f.IsBlob())
      FailWith(kEngBadField, kContextField, f.name, "A BLOB field cannot be part of a key.");
  }
  bool blobs = std::any_of(h.fields.begin(), h.fields.end(), [](const PxField &f) { return f.IsBlob(); });
  std::shared_ptr<const PxCipher> cipher = r.cipher;
  // Must be set before the header is encoded. Protection comes either from a new password or from
  // a cipher handed in, as for the files that belong to a protected table.
  if (!r.password.empty() || cipher) h.encryption = kPxOurProtection;
  std::vector<uint8_t> bytes = EncodePxHeader(h);
  // Works on the last kPxProtectionBytes of the encoded header, where OpenAlone looks for them
  // later. It therefore has to run after the encoding and before the bytes are written. A password
  // takes precedence over a cipher in the request.
  if (!r.password.empty()) cipher = PxCipher::Protect(r.password, bytes.data() + bytes.size() - kPxProtectionBytes);
  std::string mb = PxSiblingPath(r.linuxPath, "MB");
  std::string px = h.fileType == kPxKeyedTable ? PxSiblingPath(r.linuxPath, "PX") : PxTreePathOf(r.linuxPath);
  // Both siblings are looked for before the table file is written, so that a refusal leaves no
  // half-made family behind.
  if (!r.overwrite && ((blobs && ParadoxTableExists(mb)) || (h.keyFields && ParadoxTableExists(px))))
    FailWith(kEngFamilyFileExists, kContextFile, blobs && ParadoxTableExists(mb) ? mb : px);
  WriteNewFile(r.linuxPath, bytes, r.overwrite);
  // Overwriting is allowed here because without r.overwrite an existing BLOB file has been refused
  // above.
  if (blobs) PxBlobFile::Create(mb, true);
  // The index starts without leaves, which is what CheckPrimaryIndex expects of a table whose
  // chain is empty.
  if (h.keyFields) WritePrimaryIndex(px, h, {}, cipher.get());
}

namespace {

// The tables open in this process, by their file's identity.
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<ParadoxTable>> &OpenTables() {
  // Device and inode identify the file, so two paths to it, such as a link and its target, lead to
  // one table object. The weak pointers do not keep a table open: it closes when its last user
  // lets go.
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<ParadoxTable>> tables;
  return tables;
}

}  // namespace

// Within the process the openers of one file share one ParadoxTable, and so one chain and one set
// of counts. Family members, and files that stat cannot reach, bypass the registry and get an
// object of their own.
std::shared_ptr<ParadoxTable> ParadoxTable::Open(const ParadoxOpenRequest &r) {
  struct stat st;
  if (r.familyMember || ::stat(r.linuxPath.c_str(), &st) != 0) return OpenAlone(r);
  auto &open = OpenTables();
  std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
  // Looking up an unknown id leaves an empty entry behind. It is filled below, or, if OpenAlone
  // throws, dropped by the sweep of a later open.
  if (std::shared_ptr<ParadoxTable> t = open[id].lock()) {
    // Another session's open does not open a protected table for this one.
    if (t->cipher_ && !PxCipher::Unlock(r.passwords, t->protection_.data()))
      FailWith(kEngPasswordRequired, kContextTable, r.linuxPath, "The table's password is not in the session's list.");
    if (t->exclusive_) FailWith(kEngLockedByAnother, kContextTable, r.linuxPath, "The table is open exclusively.");
    // Exclusive use cannot be granted while the table has another user, and an object opened for
    // reading holds a shared lock and a read-only file, so it cannot serve a writer. The reverse
    // works: a reader may share a writable object.
    if (r.exclusive || (t->readOnly_ && !r.readOnly))
      FailWith(kEngExclusiveImpossible, kContextTable, r.linuxPath, "The table is open already.");
    return t;
  }
  std::shared_ptr<ParadoxTable> t = OpenAlone(r);
  t->exclusive_ = r.exclusive;
  // Registered after OpenAlone has succeeded, so a table that failed its checks is never handed to
  // a later opener.
  open[id] = t;
  // Drops the entries of tables that have closed since, which keeps the map from growing. The
  // entry just made survives because t still holds its table.
  for (auto it = open.begin(); it != open.end();) it = it->second.expired() ? open.erase(it) : std::next(it);
  return t;
}

// The steps build on each other: locks come before any reading of the table, the header before the
// cipher and driver, and those before the chain, whose blocks must be decrypted and whose keys
// must be compared. A family member, such as an index's entry file, skips the search for siblings
// and the locks.
std::shared_ptr<ParadoxTable> ParadoxTable::OpenAlone(const ParadoxOpenRequest &r) {
  std::shared_ptr<ParadoxTable> t(new ParadoxTable);
  t->path_ = r.linuxPath;
  t->waitMs_ = r.waitMs;
  t->passwords_ = r.passwords;
  t->readOnly_ = true;  // until the open completes: a failed open flushes nothing
  FamilyFiles family;
  if (!r.familyMember) {
    family = FamilyFilesOf(r.linuxPath);
    // Changing records would leave the unkept file out of step with the table, so just reading is
    // allowed. The test precedes the locks, so a refusal has none to give back.
    if (!r.readOnly && !family.unkept.empty())
      FailWith(kEngNotApplicable, kContextFile, family.unkept,
               "Writing Paradox tables with secondary indexes that are not maintained: not implemented yet.");
    t->locks_ = std::make_unique<LockFamily>(r.linuxPath);
    // Readers share the table's lock, a writer keeps others out. Both wait according to waitMs.
    if (r.readOnly) t->locks_->OpenShared(r.waitMs);
    else t->locks_->OpenExclusive(r.waitMs);
  }
  t->db_ = FileRegistry::Open(r.linuxPath, !r.readOnly);
  BlockCache &cache = t->db_->Cache();
  // Reads at most 64 KB, or the whole file when it is shorter. The parser also gets the true file
  // size.
  std::vector<uint8_t> head(std::min<uint64_t>(cache.Size(), 0x10000));
  cache.Read(0, head.data(), head.size());
  try {
    t->header_ = ParsePxHeader(head.data(), head.size(), cache.Size());
  } catch (EngineError &e) {
    // The parser is not told the path, so the error gets it here. Catching by reference and
    // rethrowing with a bare throw passes on the same object with the addition.
    e.context[kContextTable] = r.linuxPath;
    throw;
  }
  PxHeader &h = t->header_;
  bool isTable = h.fileType == kPxKeyedTable || h.fileType == kPxHeapTable;
  // Equality covers both mistakes at once: a table opened as a family member, and an index file
  // opened as a table.
  if (isTable == r.familyMember) Damaged(r.linuxPath, r.familyMember ? "not an index" : "it is an index file");
  if (h.encryption) {
    if (h.encryption != kPxOurProtection)
      FailWith(kEngPasswordRequired, kContextTable, r.linuxPath, "The table is protected by another program's scheme.");
    // Kept after the open because Open tests later sessions' passwords against these bytes, and
    // UnlockingPassword uses them to find the one that fits.
    t->protection_.assign(head.begin() + h.headerSize - kPxProtectionBytes, head.begin() + h.headerSize);
    // A family member has no password check of its own and works with the cipher its table passes
    // in.
    t->cipher_ = r.familyMember ? r.cipher : PxCipher::Unlock(r.passwords, t->protection_.data());
    if (!t->cipher_) FailWith(kEngPasswordRequired, kContextTable, r.linuxPath, "The table's password is not in the session's list.");
  }
  t->driver_ = LanguageDriver::Find(LanguageDriverName(h));
  if (!t->driver_) t->driver_ = LanguageDriver::Find("PX437BIN");
  for (const PxField &f : h.fields) {
    // One .MB file serves all BLOB fields, so it is opened at the first of them and the others
    // find blobs_ set.
    if (f.IsBlob() && !t->blobs_) {
      std::string mb = PxSiblingPath(r.linuxPath, "MB");
      if (!ParadoxTableExists(mb)) FailWith(kEngMemoFileMissing, kContextFile, mb, "The BLOB file " + mb + " is missing.");
      t->blobs_ = std::make_unique<PxBlobFile>(FileRegistry::Open(
          mb, !r.readOnly, BlockCache::kDefaultBlockSize, t->cipher_ ? PxBlobFileCipher(t->cipher_, mb) : nullptr));
    }
  }
  // Needs header_, cipher_ and driver_ in place. The primary index is then compared with the chain
  // built here, so the two calls cannot change places.
  t->LoadChain();
  if (h.Keyed()) t->CheckPrimaryIndex();
  // Another program's .VAL is not read: such a table opens for reading only (above).
  if (!r.familyMember && PxIsOurValidityFile(PxSiblingPath(r.linuxPath, "VAL")))
    t->validity_ = ReadPxValidity(r.linuxPath, h, t->cipher_.get());
  for (const std::string &path : family.secondaries) {
    if (!h.Keyed()) FailWith(kEngIndexDamaged, kContextIndex, path, "A heap table has no secondary indexes.");
    t->secondaries_.push_back(PxSecondaryIndex::Open(path, t->header_, r.readOnly, t->cipher_));
    // An index with too few or too many entries fails the open, before a write could build on it.
    if (t->secondaries_.back()->Entries().RecordCount() != h.recordCount)
      FailWith(kEngIndexDamaged, kContextIndex, path, "The secondary index " + path + " does not list every record.");
  }
  // From here on the destructor may flush, as the open has passed all its checks.
  t->readOnly_ = r.readOnly;
  return t;
}

// A keyed table's tree is the .PX beside it. An index's entry file is also a ParadoxTable but
// keeps its tree under a path derived from its own name.
std::string ParadoxTable::TreePath() const {
  return header_.fileType == kPxKeyedTable ? PxSiblingPath(path_, "PX") : PxTreePathOf(path_);
}

// The flush asks for durability just when something changed. An exception that left a destructor
// would end the process, hence the catch.
ParadoxTable::~ParadoxTable() {
  try {
    // The last cursor's close: what the table object changed reaches the
    // disk (FSYNC=close), as a Koral family's does.
    if (!readOnly_) Flush(changes_ != 0);
  } catch (const EngineError &) {
    // A close cannot report; the data written so far stays.
  }
}

// Walks the chain from the first block with every block number, link and
// record count bounded: a damaged table fails here, before any write.
void ParadoxTable::LoadChain() {
  const PxHeader &h = header_;
  // Holds the blocks of the chain and later those of the free list too, so a block that appears
  // twice, or in both lists, is found.
  std::set<uint16_t> seen;
  uint32_t total = 0;
  uint16_t previous = 0;
  uint16_t capacity = h.RecordsPerBlock();
  for (uint16_t number = h.firstBlock; number;) {
    // The range is tested before the block is read. A repeated number means that the links form a
    // loop, which would otherwise never end.
    if (number > h.fileBlocks || !seen.insert(number).second) Damaged(path_, "a block link leaves the file or loops");
    std::vector<uint8_t> block = ReadBlock(number);
    // The offset counts from the first record. With 100-byte records, 200 means three records (200
    // / 100 + 1), 0 means one, and a negative value means none.
    int16_t last = int16_t(ParadoxTableGet16(block.data() + 4));
    uint16_t next = ParadoxTableGet16(block.data());
    // chain_ leaves the empty block out, so that each of its entries has at least one record and a
    // first key to search by.
    if (last < 0) {  // an empty block left in the chain
      previous = number;
      number = next;
      continue;
    }
    // An offset that is no multiple of the record size, or a count above the capacity, would make
    // later reads run past the block.
    if (last % h.recordSize || last / h.recordSize + 1 > capacity) Damaged(path_, "a block's record count");
    Block b;
    b.number = number;
    b.count = uint16_t(last / h.recordSize + 1);
    if (h.Keyed()) {
      b.firstKey = KeyOf(block.data() + 6);
      // First keys must rise strictly from block to block, because Seek and InsertKeyed find their
      // block by binary search over them.
      if (!chain_.empty() && CompareKey(chain_.back().firstKey.data(), b.firstKey.data()) >= 0)
        Damaged(path_, "blocks out of key order");
    }
    total += b.count;
    chain_.push_back(std::move(b));
    previous = number;
    number = next;
  }
  (void)previous;
  // Locate trusts recordCount as its upper bound, so it must agree with what the blocks really
  // hold.
  if (total != h.recordCount) Damaged(path_, "the record count differs from the blocks");
  uint16_t free = h.firstFreeBlock;
  for (size_t steps = 0; free; ++steps) {
    // A free block that is in use by the chain would be handed out by NewBlock and overwritten,
    // and a loop would hand out a block twice.
    if (free > h.fileBlocks || seen.count(free) || steps > h.fileBlocks) Damaged(path_, "the free block list");
    seen.insert(free);
    free = ParadoxTableGet16(ReadBlock(free).data());
  }
  // starts_[i] is the number of records before block i: counts of 3, 5 and 2 give 0, 3 and 8.
  starts_.assign(chain_.size(), 0);
  for (size_t i = 1; i < chain_.size(); ++i) starts_[i] = starts_[i - 1] + chain_[i - 1].count;
}

// The .PX must list the chain's blocks with their first keys and counts.
void ParadoxTable::CheckPrimaryIndex() {
  std::string px = TreePath();
  if (!ParadoxTableExists(px)) FailWith(kEngFileNotFound, kContextIndex, px, "The primary index " + px + " is missing.");
  std::vector<PxIndexEntry> leaves = ReadPrimaryIndex(px, header_, cipher_.get());
  // The sizes are compared first, which keeps chain_[i] in range below; the loop stops at the
  // first difference.
  bool same = leaves.size() == chain_.size();
  for (size_t i = 0; same && i < leaves.size(); ++i)
    same = leaves[i].block == chain_[i].number && leaves[i].count == chain_[i].count && leaves[i].key == chain_[i].firstKey;
  if (!same)
    FailWith(kEngIndexDamaged, kContextIndex, px, "The primary index " + px + " does not match the table's blocks.");
}

// Called by the changing methods before they touch anything, so a read-only table fails with
// nothing altered.
void ParadoxTable::RequireWritable() const {
  if (readOnly_) FailWith(kEngTableReadOnly, kContextTable, path_);
}

// The key fields are the first fields of a record, so the key is simply its leading bytes.
std::vector<uint8_t> ParadoxTable::KeyOf(const uint8_t *record) const {
  return std::vector<uint8_t>(record, record + header_.KeyLength());
}

int ParadoxTable::CompareKey(const uint8_t *a, const uint8_t *b) const { return PxCompareKeys(header_, *driver_, a, b); }

// Returns the whole block in the clear, with its 6-byte header, so records start at offset 6. The
// tweak is made from the path and the block number, and PutBlock must use the same one.
std::vector<uint8_t> ParadoxTable::ReadBlock(uint16_t number) const {
  std::vector<uint8_t> block(header_.BlockSize());
  db_->Cache().Read(header_.BlockOffset(number), block.data(), block.size());
  if (cipher_) cipher_->Decrypt(PxTweak(path_, number), block.data(), block.size());
  return block;
}

// Takes the block by value: encryption works on this copy and the caller's bytes stay readable.
void ParadoxTable::PutBlock(uint16_t number, std::vector<uint8_t> block) {
  if (cipher_) cipher_->Encrypt(PxTweak(path_, number), block.data(), block.size());
  db_->Cache().Write(header_.BlockOffset(number), block.data(), block.size());
}

// Here i is a position in chain_, not a block number. The links are taken from the neighbours in
// chain_, so callers bring chain_ into its new order before writing. The records must fit the
// block; that is the caller's duty. The unused tail is written as zeros.
void ParadoxTable::WriteBlock(size_t i, const std::vector<uint8_t> &records) {
  Block &b = chain_[i];
  b.count = uint16_t(records.size() / header_.recordSize);
  std::vector<uint8_t> block(header_.BlockSize());
  // Links are block numbers, with 0 for no neighbour. This works because numbering starts at 1.
  ParadoxTablePut16(block.data(), i + 1 < chain_.size() ? chain_[i + 1].number : 0);
  ParadoxTablePut16(block.data() + 2, i ? chain_[i - 1].number : 0);
  // The reverse of the sum in LoadChain: three records of 100 bytes give 300 - 100 = 200. No
  // records would give a negative value, the mark of an empty block.
  ParadoxTablePut16(block.data() + 4, uint16_t(int(records.size()) - header_.recordSize));
  std::memcpy(block.data() + 6, records.data(), records.size());
  PutBlock(b.number, block);
  if (header_.Keyed() && b.count) b.firstKey = KeyOf(records.data());
}

// After a change of records or blocks: the sequence numbers where blocks
// start, the header, and a .PX to write at the next flush.
void ParadoxTable::Changed() {
  // Callers must have updated chain_ and recordCount before, since both go into the header here.
  // Until this has run, starts_ still describes the state before the change.
  ++changes_;
  starts_.assign(chain_.size(), 0);
  for (size_t i = 1; i < chain_.size(); ++i) starts_[i] = starts_[i - 1] + chain_[i - 1].count;
  indexDirty_ = true;
  WriteHeaderFields();
}

// Takes the head of the free list, whose next link becomes the new head, or else extends the count
// of blocks. Numbers are 16 bits wide, so 0xFFFF is the last one. The caller has to put the block
// into chain_ and write it.
uint16_t ParadoxTable::NewBlock() {
  uint16_t number = header_.firstFreeBlock;
  if (number) {
    header_.firstFreeBlock = ParadoxTableGet16(ReadBlock(number).data());
    return number;
  }
  if (header_.fileBlocks == 0xFFFF) Fail(kEngDiskFull, "The table holds no more blocks.");
  return ++header_.fileBlocks;
}

// Puts the block at the head of the free list, where NewBlock will find it first. The negative
// offset marks it as empty (with 100-byte records, -100), and the zeros wipe the records it held.
void ParadoxTable::FreeBlock(uint16_t number) {
  std::vector<uint8_t> block(header_.BlockSize());
  ParadoxTablePut16(block.data(), header_.firstFreeBlock);
  ParadoxTablePut16(block.data() + 4, uint16_t(-int(header_.recordSize)));
  PutBlock(number, block);
  header_.firstFreeBlock = number;
}

void ParadoxTable::RemoveFromChain(size_t i) {
  FreeBlock(chain_[i].number);
  chain_.erase(chain_.begin() + long(i));
  // After the erase, i is the former successor and i - 1 the predecessor. For i = 0 the
  // subtraction wraps to the largest size_t, which the size test skips, as it does i when the last
  // block was removed. Rewriting a neighbour with its own records renews its links from chain_.
  for (size_t n : {i, i - 1}) {  // the neighbours' links
    if (n >= chain_.size()) continue;
    std::vector<uint8_t> block = ReadBlock(chain_[n].number);
    WriteBlock(n, std::vector<uint8_t>(block.begin() + 6, block.begin() + 6 + chain_[n].count * header_.recordSize));
  }
}

// Block count, first and last block are derived from chain_ here, so no other method has to
// maintain them. The writes go to the cache and reach the disk with a flush.
void ParadoxTable::WriteHeaderFields() {
  PxHeader &h = header_;
  h.usedBlocks = uint16_t(chain_.size());
  h.firstBlock = chain_.empty() ? 0 : chain_.front().number;
  h.lastBlock = chain_.empty() ? 0 : chain_.back().number;
  uint8_t fixed[0x0C];
  // These 12 bytes are adjacent in the file from offset 6 on: four for the record count and four
  // words of two.
  ParadoxTablePut32(fixed, h.recordCount);
  ParadoxTablePut16(fixed + 4, h.usedBlocks);
  ParadoxTablePut16(fixed + 6, h.fileBlocks);
  ParadoxTablePut16(fixed + 8, h.firstBlock);
  ParadoxTablePut16(fixed + 10, h.lastBlock);
  BlockCache &cache = db_->Cache();
  cache.Write(6, fixed, sizeof fixed);
  uint8_t word[4];
  // The number of file blocks is stored twice, at offset 12 as part of the run above and again at
  // 0x3A; both must change together.
  ParadoxTablePut16(word, h.fileBlocks);
  cache.Write(0x3A, word, 2);
  ParadoxTablePut32(word, h.autoIncrement);
  cache.Write(0x49, word, 4);
  ParadoxTablePut16(word, h.firstFreeBlock);
  cache.Write(0x4D, word, 2);
}

// Finds the last block that starts at or before the record. With starts_ of 0, 3 and 8, sequence 4
// looks for 3: upper_bound stops at the 8, one step back is block 1, and the slot is 3 - 3 = 0.
// Sequence numbers run from 1 to recordCount; others give kEngRecordGone.
ParadoxTable::Place ParadoxTable::Locate(uint32_t sequence) const {
  if (sequence == 0 || sequence > header_.recordCount) Fail(kEngRecordGone);
  size_t i = size_t(std::upper_bound(starts_.begin(), starts_.end(), sequence - 1) - starts_.begin()) - 1;
  return {i, uint16_t(sequence - 1 - starts_[i])};
}

// The inverse of Locate: block 1, slot 0 with a start of 3 gives 4. A slot equal to the block's
// count gives the number of the next block's first record, which Seek makes use of.
uint32_t ParadoxTable::SequenceAt(size_t block, uint16_t slot) const { return starts_[block] + slot + 1; }

// An encrypted block has to be decrypted as a whole, so it is read completely; in a plain table
// just the record's own bytes are read.
void ParadoxTable::ReadRecord(uint32_t sequence, uint8_t *record) {
  Place p = Locate(sequence);
  if (cipher_) {
    std::vector<uint8_t> block = ReadBlock(chain_[p.block].number);
    std::memcpy(record, block.data() + 6 + size_t(p.slot) * header_.recordSize, header_.recordSize);
    return;
  }
  db_->Cache().Read(header_.BlockOffset(chain_[p.block].number) + 6 + uint64_t(p.slot) * header_.recordSize, record,
                    header_.recordSize);
}

// With the counter at 7, a blank field becomes 8 and the counter follows. A given 20 raises the
// counter to 20, a given 5 leaves it alone, so later numbers stay above those already given. The
// counter gets into the file with WriteHeaderFields.
void ParadoxTable::NumberAutoIncrements(uint8_t *record) {
  for (const PxField &f : header_.fields) {
    if (f.type != kPxAutoIncrement) continue;
    if (PxIsBlank(f, record)) {
      PxPutInteger(f, record, int64_t(header_.autoIncrement) + 1);
      ++header_.autoIncrement;
    } else {
      int64_t given = PxGetInteger(f, record);
      if (given > int64_t(header_.autoIncrement)) header_.autoIncrement = uint32_t(given);
    }
  }
}

uint32_t ParadoxTable::Insert(const uint8_t *given) {
  RequireWritable();
  RefuseOthersTransaction();
  // Numbering changes the record, so it is done on a copy and the caller's bytes stay as they
  // were.
  std::vector<uint8_t> record(given, given + header_.recordSize);
  if (header_.Keyed()) {
    bool exact = false;
    Seek(record.data(), &exact);
    if (exact) Fail(kEngKeyViolation);
  }
  NumberAutoIncrements(record.data());
  // Every index is asked before a block is changed, so that a conflict in the last one does not
  // leave the record half inserted.
  for (auto &x : secondaries_)
    if (x->Conflicts(record.data(), nullptr)) FailWith(kEngKeyViolation, kContextIndex, x->Name());
  uint32_t sequence = header_.Keyed() ? InsertKeyed(record.data()) : InsertHeap(record.data());
  // Raised after the insertion, because InsertHeap derives the new sequence number from the old
  // count, and before Changed, which writes it to the header.
  ++header_.recordCount;
  Changed();
  // BlockOf goes through Locate, which needs the raised count and the starts_ that Changed has
  // rebuilt.
  for (auto &x : secondaries_) x->Add(record.data(), BlockOf(sequence));
  if (ParadoxChangeLog *log = WriterLog()) log->Inserted(*this, sequence);
  return sequence;
}

// Puts a record back at a given position of a heap table. In a keyed table the key decides the
// place, so sequence is ignored there and the returned number is the one to use.
uint32_t ParadoxTable::Restore(uint32_t sequence, const uint8_t *given) {
  if (header_.Keyed()) return Insert(given);
  RequireWritable();
  RefuseOthersTransaction();
  std::vector<uint8_t> record(given, given + header_.recordSize);
  NumberAutoIncrements(record.data());
  // One past the end is allowed and appends: with five records, 6 is accepted and 7 refused.
  if (sequence == 0 || sequence > header_.recordCount + 1) Fail(kEngRecordGone);
  if (sequence == header_.recordCount + 1) {
    InsertHeap(record.data());
  } else {
    Place p = Locate(sequence);
    // The record now at this position and those after it move up by one.
    InsertInBlock(p.block, p.slot, record.data(), ReadBlock(chain_[p.block].number));
  }
  ++header_.recordCount;
  Changed();
  if (ParadoxChangeLog *log = WriterLog()) log->Inserted(*this, sequence);
  return sequence;
}

uint32_t ParadoxTable::InsertHeap(const uint8_t *record) {
  uint16_t size = header_.recordSize;
  // A new block is chained when there is none yet or the last one is full. Gaps in earlier blocks
  // are not looked for, so a heap's new records stay at the end.
  if (chain_.empty() || chain_.back().count == header_.RecordsPerBlock()) {
    chain_.push_back({NewBlock(), 0, {}});
    if (chain_.size() > 1) {  // the former last block links to the new one
      std::vector<uint8_t> prior = ReadBlock(chain_[chain_.size() - 2].number);
      // The records do not change; writing them again makes WriteBlock put in the link to the
      // block just appended.
      WriteBlock(chain_.size() - 2,
                 std::vector<uint8_t>(prior.begin() + 6, prior.begin() + 6 + chain_[chain_.size() - 2].count * size));
    }
  }
  size_t i = chain_.size() - 1;
  std::vector<uint8_t> block = ReadBlock(chain_[i].number);
  std::vector<uint8_t> records(block.begin() + 6, block.begin() + 6 + chain_[i].count * size);
  records.insert(records.end(), record, record + size);
  WriteBlock(i, records);
  // The caller raises recordCount later, so the new record's number is one more than the count.
  return header_.recordCount + 1;
}

// Expects that the key is not in the table: Insert and Update make sure of that with Seek.
uint32_t ParadoxTable::InsertKeyed(const uint8_t *record) {
  uint16_t size = header_.recordSize;
  if (chain_.empty()) {
    chain_.push_back({NewBlock(), 0, {}});
    WriteBlock(0, std::vector<uint8_t>(record, record + size));
    return 1;
  }
  // The last block whose first key is below the new key (the first block when none).
  size_t i = 0;
  // With first keys 10, 20 and 30 and a new key 25, the search tries 20 (below, so i = 1), then 30
  // (not below) and ends with block 1. For a new key 5 no block qualifies, i stays 0 and the
  // record goes to the very front.
  for (size_t lo = 0, hi = chain_.size(); lo < hi;) {
    size_t mid = (lo + hi) / 2;
    if (CompareKey(chain_[mid].firstKey.data(), record) < 0) i = mid, lo = mid + 1;
    else hi = mid;
  }
  std::vector<uint8_t> block = ReadBlock(chain_[i].number);
  uint16_t slot = 0;
  while (slot < chain_[i].count && CompareKey(block.data() + 6 + slot * size, record) < 0) ++slot;
  return InsertInBlock(i, slot, record, block);
}

// Puts the record before the one at slot, or at the end when slot equals the count. recordCount
// and starts_ are left to the caller, which calls Changed afterwards.
uint32_t ParadoxTable::InsertInBlock(size_t i, uint16_t slot, const uint8_t *record, const std::vector<uint8_t> &block) {
  uint16_t size = header_.recordSize, capacity = header_.RecordsPerBlock();
  std::vector<uint8_t> records(block.begin() + 6, block.begin() + 6 + chain_[i].count * size);
  records.insert(records.begin() + slot * size, record, record + size);
  size_t count = records.size() / size;
  if (count <= capacity) {
    WriteBlock(i, records);
    return starts_.empty() ? 1 : starts_[i] + slot + 1;
  }
  // Full: the last block gets a new one after it for a record at its end;
  // any other block splits in halves.
  size_t keep = i + 1 == chain_.size() && slot == count - 1 ? count - 1 : count / 2;
  // With a capacity of 10 there are 11 records now: a split keeps 5 and moves 6, while an append
  // at the table's end keeps 10 and moves 1. The new block must be in chain_ before the two
  // writes, as each takes the other's number for its link.
  chain_.insert(chain_.begin() + long(i) + 1, Block{NewBlock(), 0, {}});
  WriteBlock(i + 1, std::vector<uint8_t>(records.begin() + long(keep * size), records.end()));
  WriteBlock(i, std::vector<uint8_t>(records.begin(), records.begin() + long(keep * size)));
  if (i + 2 < chain_.size()) {  // the block after the new one links back to it
    std::vector<uint8_t> after = ReadBlock(chain_[i + 2].number);
    WriteBlock(i + 2, std::vector<uint8_t>(after.begin() + 6, after.begin() + 6 + chain_[i + 2].count * size));
  }
  // Right for either half: slot counts from the start of block i, whose records still come
  // directly before those of the new block. starts_ is not rebuilt yet, but nothing before block i
  // has changed.
  return starts_[i] + slot + 1;
}

// Returns the number of the record with this key, or, with exact false, the number a record with
// it would get; past the last record that is recordCount + 1. CompareKey looks at the key, so the
// rest of keyRecord need not be filled.
uint32_t ParadoxTable::Seek(const uint8_t *keyRecord, bool *exact) {
  if (!header_.Keyed()) Fail(kEngNotApplicable, "A heap table has no key.");
  *exact = false;
  if (chain_.empty()) return 1;
  size_t i = 0;
  for (size_t lo = 0, hi = chain_.size(); lo < hi;) {
    size_t mid = (lo + hi) / 2;
    // Uses <= where InsertKeyed uses <: a key equal to a block's first key is in that block, not
    // in the one before.
    if (CompareKey(chain_[mid].firstKey.data(), keyRecord) <= 0) i = mid, lo = mid + 1;
    else hi = mid;
  }
  std::vector<uint8_t> block = ReadBlock(chain_[i].number);
  uint16_t lo = 0, hi = chain_[i].count;
  // Narrows down to the first record whose key is not below the one sought; lo ends at the count
  // when all are below.
  while (lo < hi) {
    uint16_t mid = uint16_t((lo + hi) / 2);
    if (CompareKey(block.data() + 6 + mid * header_.recordSize, keyRecord) < 0) lo = uint16_t(mid + 1);
    else hi = mid;
  }
  // The guard keeps the comparison from reading behind the block's last record.
  if (lo < chain_[i].count) *exact = CompareKey(block.data() + 6 + lo * header_.recordSize, keyRecord) == 0;
  return SequenceAt(i, lo);
}

// Releases the values of the old record that the kept one no longer refers to; with kept null, all
// of them. An offset of 0 means that the value lies in the record itself and there is nothing to
// release. Equal offsets mean that both records share the value.
void ParadoxTable::FreeBlobsNotIn(const uint8_t *old, const uint8_t *kept) {
  if (!blobs_) return;
  for (const PxField &f : header_.fields) {
    if (!f.IsBlob()) continue;
    PxBlobRef ref = PxGetBlobRef(f, old);
    if (!ref.offset || (kept && PxGetBlobRef(f, kept).offset == ref.offset)) continue;
    if (ParadoxChangeLog *log = WriterLog()) log->BlobReleased(*this, ref);  // a rollback may bring the value back
    else blobs_->Free(ref);
  }
}

void ParadoxTable::RemoveAt(const Place &p, bool freeBlobs) {
  uint16_t size = header_.recordSize;
  std::vector<uint8_t> block = ReadBlock(chain_[p.block].number);
  std::vector<uint8_t> records(block.begin() + 6, block.begin() + 6 + chain_[p.block].count * size);
  // Must precede the erase, which removes the bytes the references are read from.
  if (freeBlobs) FreeBlobsNotIn(records.data() + p.slot * size, nullptr);
  records.erase(records.begin() + p.slot * size, records.begin() + (p.slot + 1) * size);
  // An emptied block leaves the chain at once, since chain_ entries need a first key.
  if (records.empty()) RemoveFromChain(p.block);
  else WriteBlock(p.block, records);
  --header_.recordCount;
  ++removals_;
  Changed();
}

void ParadoxTable::Delete(uint32_t sequence) {
  RequireWritable();
  RefuseOthersTransaction();
  std::vector<uint8_t> record(header_.recordSize);
  // The bytes are needed after the record is gone, by the change log, and before that by the
  // indexes. This read also checks the sequence number, so a wrong one fails before an index is
  // touched.
  ReadRecord(sequence, record.data());
  for (auto &x : secondaries_) x->Remove(record.data());
  RemoveAt(Locate(sequence), true);
  if (ParadoxChangeLog *log = WriterLog()) log->Deleted(*this, sequence, record);
}

uint32_t ParadoxTable::Update(uint32_t sequence, const uint8_t *given) {
  RequireWritable();
  RefuseOthersTransaction();
  Place p = Locate(sequence);
  uint16_t size = header_.recordSize;
  std::vector<uint8_t> old(size), record(given, given + size);
  ReadRecord(sequence, old.data());
  // A heap record, or one whose key compares equal, is rewritten where it is; otherwise the record
  // has to go to the place its new key gives it.
  bool moves = header_.Keyed() && CompareKey(old.data(), record.data()) != 0;
  if (moves) {
    bool exact = false;
    // A key that does not change would find the record itself, so the test for a duplicate is made
    // just when the record moves.
    Seek(record.data(), &exact);
    if (exact) Fail(kEngKeyViolation);
  }
  // Autoincrement numbers belong to the record: a blank one keeps its number.
  for (const PxField &f : header_.fields)
    if (f.type == kPxAutoIncrement && PxIsBlank(f, record.data()))
      std::memcpy(record.data() + f.offset, old.data() + f.offset, f.length);
  // The conflicts are looked for before BLOBs are released and blocks written, so a refused update
  // leaves the table's records untouched.
  for (auto &x : secondaries_)
    if (x->Conflicts(record.data(), old.data())) FailWith(kEngKeyViolation, kContextIndex, x->Name());
  FreeBlobsNotIn(old.data(), record.data());
  uint32_t now = sequence;
  if (!moves) {
    std::vector<uint8_t> block = ReadBlock(chain_[p.block].number);
    // No count, link or position changes, so the block goes back without WriteBlock, and starts_
    // and the primary index need no rebuilding.
    std::memcpy(block.data() + 6 + size_t(p.slot) * size, record.data(), size);
    PutBlock(chain_[p.block].number, block);
    WriteHeaderFields();
    ++changes_;
  } else {
    // Keeps the BLOBs: those no longer used were released above, and the others now belong to the
    // new record. After this call p is out of date, and InsertKeyed searches the changed chain
    // anew.
    RemoveAt(p, false);
    now = InsertKeyed(record.data());
    // Makes up for the one RemoveAt took off.
    ++header_.recordCount;
    Changed();
  }
  for (auto &x : secondaries_) {
    // An index whose entry stays the same is left alone, which spares it a removal and an
    // insertion.
    if (x->SameEntry(old.data(), record.data())) continue;
    x->Remove(old.data());
    x->Add(record.data(), BlockOf(now));
  }
  // The log gets the record's new number, where it can be found now, together with its old bytes.
  if (ParadoxChangeLog *log = WriterLog()) log->Updated(*this, now, old);
  return now;
}

// A heap record is marked by its number, low byte first: 258 becomes 02 01 00 00. A keyed one is
// marked by its key, which still finds it after records before it come or go.
std::vector<uint8_t> ParadoxTable::Bookmark(uint32_t sequence) {
  if (!header_.Keyed()) {
    // Called for its range check; the place it returns is not needed.
    Locate(sequence);
    return {uint8_t(sequence), uint8_t(sequence >> 8), uint8_t(sequence >> 16), uint8_t(sequence >> 24)};
  }
  std::vector<uint8_t> record(header_.recordSize);
  ReadRecord(sequence, record.data());
  return KeyOf(record.data());
}

uint32_t ParadoxTable::SequenceOf(const std::vector<uint8_t> &bookmark) {
  if (!header_.Keyed()) {
    // A bookmark of the wrong length cannot come from this table's Bookmark, and the bytes read
    // below would be missing.
    if (bookmark.size() != 4) Fail(kEngRecordGone);
    uint32_t sequence = uint32_t(bookmark[0] | bookmark[1] << 8 | bookmark[2] << 16 | uint32_t(bookmark[3]) << 24);
    Locate(sequence);
    return sequence;
  }
  if (bookmark.size() != header_.KeyLength()) Fail(kEngRecordGone);
  std::vector<uint8_t> record(header_.recordSize);
  // The key leads the record, so copying it to the front is enough for Seek.
  std::memcpy(record.data(), bookmark.data(), bookmark.size());
  bool exact = false;
  uint32_t sequence = Seek(record.data(), &exact);
  // Seek also returns a position when the key is gone; without this test the caller would get the
  // neighbouring record.
  if (!exact) Fail(kEngRecordGone);
  return sequence;
}

std::vector<uint8_t> ParadoxTable::ReadBlob(const PxField &f, const uint8_t *record) {
  PxBlobRef ref = PxGetBlobRef(f, record);
  // Offset 0 says that the value is entirely in the leader, the part kept in the record. A length
  // above the leader's would then read into the next field.
  if (!ref.offset) {
    if (ref.length > f.Leader()) Damaged(path_, "a BLOB value longer than its leader");
    return std::vector<uint8_t>(record + f.offset, record + f.offset + ref.length);
  }
  if (!blobs_) Damaged(path_, "a BLOB reference without a BLOB file");
  return blobs_->Read(ref);
}

// The start of the value is stored in the leader in any case. With a leader of 10, a value of 10
// bytes stays in the record with offset 0, while one of 11 goes to the BLOB file in full and the
// leader repeats its first 10. The value that the field had before is not released here; Update
// does that when the record is saved.
void ParadoxTable::PutBlob(const PxField &f, uint8_t *record, const std::vector<uint8_t> &value) {
  RequireWritable();
  if (!f.IsBlob()) FailWith(kEngBadField, kContextField, f.name, "Field " + f.name + " is not a BLOB field.");
  if (value.size() > 0xFFFFFFF0u) Fail(kEngValueOutOfRange);
  // Clears what an earlier, longer value left in the leader.
  std::memset(record + f.offset, 0, f.Leader());
  if (!value.empty()) std::memcpy(record + f.offset, value.data(), std::min<size_t>(value.size(), f.Leader()));
  PxBlobRef ref;
  ref.length = uint32_t(value.size());
  if (value.size() > f.Leader()) ref = blobs_->Write(value.data(), uint32_t(value.size()));
  PxPutBlobRef(f, record, ref);
}

void ParadoxTable::FreeBlob(const PxBlobRef &ref) {
  RequireWritable();
  if (ref.offset && blobs_) blobs_->Free(ref);
}

void ParadoxTable::SetValidity(const PxValidity &validity) {
  RequireWritable();
  // The file is written first: if that fails, validity_ still holds the former checks.
  WritePxValidity(path_, validity, cipher_.get());
  validity_ = validity;
}

void ParadoxTable::ReloadValidity() {
  // Without a validity file of this driver's layout the table has no checks, and those in memory
  // are dropped.
  validity_ = PxIsOurValidityFile(PxSiblingPath(path_, "VAL")) ? ReadPxValidity(path_, header_, cipher_.get()) : PxValidity{};
}

// Tries the passwords one at a time, because Unlock on the whole list would yield a cipher but not
// tell which password fitted. An unprotected table gives an empty string.
std::string ParadoxTable::UnlockingPassword() const {
  if (!cipher_) return "";
  for (const std::string &p : passwords_)
    if (PxCipher::Unlock({p}, protection_.data())) return p;
  Fail(kEngNoRight, "No password of the session opens the table.");
}

// Gives the number of the block in the file, not its position in chain_. An out-of-range sequence
// fails in Locate.
uint16_t ParadoxTable::BlockOf(uint32_t sequence) const { return chain_[Locate(sequence).block].number; }

// Creates the index file, fills it from the present records, and adds it to secondaries_ at the
// very end, so an index that could not be completed is never consulted by Insert, Update or
// Delete.
PxSecondaryIndex &ParadoxTable::AddSecondary(const std::string &name, const std::vector<uint16_t> &fields,
                                             uint8_t flags) {
  RequireWritable();
  RefuseInTransaction("gain an index");
  if (!header_.Keyed()) Fail(kEngNotApplicable, "Secondary indexes need a table with a primary key.");
  if (fields.empty() || fields.size() > 16) Fail(kEngBadIndexDescriptor, "An index has 1 to 16 fields.");
  for (uint16_t f : fields)
    if (f >= header_.fields.size() || header_.fields[f].IsBlob())
      Fail(kEngBadIndexDescriptor, "An index is made of fields that are not BLOB fields.");
  if (name.empty() || name.size() > 25) Fail(kEngBadIndexDescriptor, "An index name has 1 to 25 characters.");
  for (auto &x : secondaries_)
    if (strcasecmp(x->Name().c_str(), name.c_str()) == 0)
      FailWith(kEngIndexExists, kContextIndex, name, "Index " + name + " exists.");
  // An index on one field that bears the field's name gets a path derived from the field. Any
  // other, even on a single field, takes one of the 16 composite paths.
  bool single = fields.size() == 1 && strcasecmp(name.c_str(), header_.fields[fields[0]].name.c_str()) == 0;
  std::string path;
  auto taken = [&](const std::string &candidate) {
    for (auto &x : secondaries_)
      if (strcasecmp(x->Path().c_str(), candidate.c_str()) == 0) return true;
    return false;
  };
  if (single) {
    path = PxSecondaryPath(path_, fields[0]);
  } else {
    // Takes the lowest number not used by an index of this table; a set path ends the loop.
    for (unsigned n = 0; n < 16 && path.empty(); ++n)
      if (!taken(PxCompositePath(path_, n))) path = PxCompositePath(path_, n);
    if (path.empty()) Fail(kEngNotApplicable, "A Paradox table has at most 16 composite indexes.");
  }
  std::shared_ptr<PxSecondaryIndex> x =
      PxSecondaryIndex::Create(path, header_, driver_->Entry().name, name, fields, flags, cipher_);
  try {
    // Entries in key order fill the file's blocks from the front.
    std::vector<std::vector<uint8_t>> entries;
    std::vector<uint8_t> record(header_.recordSize);
    for (uint32_t n = 1; n <= header_.recordCount; ++n) {
      ReadRecord(n, record.data());
      // The entries of the whole table are gathered in memory, each with the number of the block
      // its record is in.
      entries.push_back(x->EntryOf(record.data(), BlockOf(n)));
    }
    // The entry file is a table of its own, so the key that orders the entries is described by its
    // header, while the sort order is this table's driver.
    const PxHeader &eh = x->Entries().Header();
    std::sort(entries.begin(), entries.end(), [&](const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
      return PxCompareKeys(eh, *driver_, a.data(), b.data()) < 0;
    });
    // After the sort equal values are neighbours (B, A, B becomes A, B, B), so comparing each
    // entry with the one before finds every repetition.
    for (size_t i = 1; i < entries.size() && (flags & kPxIndexUnique); ++i)
      if (x->SameValues(entries[i - 1].data(), entries[i].data()))
        FailWith(kEngKeyViolation, kContextIndex, name, "Index " + name + " is unique, and records repeat a value.");
    for (const auto &e : entries) x->Entries().Insert(e.data());
    x->Entries().Flush();
  } catch (...) {
    // Copied because x is released next. The release has to come before the files are removed:
    // closing the entry table may still flush, and that could write its tree again.
    std::string entryPath = x->Path();
    x.reset();
    ::unlink(entryPath.c_str());
    ::unlink(PxTreePathOf(entryPath).c_str());
    throw;
  }
  // Inserts in path order, the order in which OpenAlone has put the others.
  auto at = std::upper_bound(secondaries_.begin(), secondaries_.end(), path,
                             [](const std::string &p, const std::shared_ptr<PxSecondaryIndex> &y) { return p < y->Path(); });
  return **secondaries_.insert(at, std::move(x));
}

namespace {
ENGHandle writingDatabase = 0;  // engine calls run one at a time
}  // namespace

// The former handle is kept and put back by the destructor, so scopes can be nested and an
// exception cannot leave a wrong writer set.
ParadoxWriterScope::ParadoxWriterScope(ENGHandle database) : saved_(writingDatabase) { writingDatabase = database; }
ParadoxWriterScope::~ParadoxWriterScope() { writingDatabase = saved_; }

// A log is entered once, however often it asks. The table keeps a bare pointer, so a log must call
// Unwatch before it goes away.
void ParadoxTable::Watch(ParadoxChangeLog *log) {
  if (std::find(changeLogs_.begin(), changeLogs_.end(), log) == changeLogs_.end()) changeLogs_.push_back(log);
}

void ParadoxTable::Unwatch(ParadoxChangeLog *log) {
  changeLogs_.erase(std::remove(changeLogs_.begin(), changeLogs_.end(), log), changeLogs_.end());
}

// Null when no database is set as the writer, or when the writer's log does not watch this table;
// changes are then made without being recorded.
ParadoxChangeLog *ParadoxTable::WriterLog() const {
  if (!writingDatabase) return nullptr;
  for (ParadoxChangeLog *log : changeLogs_)
    if (log->DatabaseHandle() == writingDatabase) return log;
  return nullptr;
}

// The writer's own changes are no obstacle. When the writer has no log, any watching log with
// changes of this table refuses the write.
void ParadoxTable::RefuseOthersTransaction() const {
  const ParadoxChangeLog *own = WriterLog();
  for (const ParadoxChangeLog *log : changeLogs_)
    if (log != own && log->HasChanges(*this))
      FailWith(kEngLockedByAnother, kContextTable, path_,
               "Another database's transaction holds changes of the table until it ends.");
}

// The argument completes the message: "gain an index" gives "A table cannot gain an index inside a
// transaction."
void ParadoxTable::RefuseInTransaction(const char *what) const {
  if (Watched()) Fail(kEngNotApplicable, std::string("A table cannot ") + what + " inside a transaction.");
}

void ParadoxTable::DropSecondary(size_t i) {
  RequireWritable();
  RefuseInTransaction("lose an index");
  // Copied before the erase that drops the index object. The files are removed after that, so a
  // flush at its closing does not come after their removal. An i outside the list makes at()
  // throw.
  std::string entryPath = secondaries_.at(i)->Path();
  secondaries_.erase(secondaries_.begin() + long(i));
  ::unlink(entryPath.c_str());
  ::unlink(PxTreePathOf(entryPath).c_str());
}

// Rewrites the records into blocks 1 to n, in order and without gaps. All of them are read into
// memory first, because the new blocks overwrite old ones that may hold records not yet moved.
void ParadoxTable::Pack() {
  RequireWritable();
  RefuseInTransaction("be packed");
  uint16_t size = header_.recordSize, capacity = header_.RecordsPerBlock();
  std::vector<uint8_t> all;
  all.reserve(size_t(header_.recordCount) * size);
  for (const Block &b : chain_) {
    std::vector<uint8_t> block = ReadBlock(b.number);
    all.insert(all.end(), block.begin() + 6, block.begin() + 6 + b.count * size);
  }
  // Rounds up: 25 records at 10 to a block need (25 + 9) / 10 = 3 blocks, and an empty table needs
  // none.
  size_t blocks = (header_.recordCount + capacity - 1) / capacity;
  chain_.clear();
  // The whole chain is laid out before the first write, since WriteBlock takes the next block's
  // number from it.
  for (size_t i = 0; i < blocks; ++i) chain_.push_back({uint16_t(i + 1), 0, {}});
  for (size_t i = 0; i < blocks; ++i) {
    // The last block may be partly filled: with 25 records the third takes the 5 that are left.
    size_t first = i * capacity * size, last = std::min(all.size(), first + size_t(capacity) * size);
    WriteBlock(i, std::vector<uint8_t>(all.begin() + long(first), all.begin() + long(last)));
  }
  header_.fileBlocks = uint16_t(blocks);
  // The free blocks are cut off with the rest of the file below, so the list must not point to
  // them any more.
  header_.firstFreeBlock = 0;
  db_->Cache().Truncate(header_.headerSize + uint64_t(blocks) * header_.BlockSize());
  Changed();
  Flush();
}

// The table's blocks and BLOBs go before the primary index, which is written last from chain_.
// Changes between two flushes thus cost one rewriting of the index, not one each.
void ParadoxTable::Flush(bool durable) {
  if (readOnly_) return;
  WriteHeaderFields();
  db_->Cache().Flush(durable);
  if (blobs_) blobs_->Flush(durable);
  for (auto &x : secondaries_) x->Entries().Flush(durable);
  // An index written by an earlier, non-durable flush is written again
  // durably: its rename may have reached the disk before its blocks.
  if (header_.Keyed() && (indexDirty_ || (durable && indexUnsynced_))) {
    std::vector<PxIndexEntry> leaves;
    // Key, block number and count of each block, the same three that CheckPrimaryIndex compares at
    // the next open.
    for (const Block &b : chain_) leaves.push_back({b.firstKey, b.number, b.count});
    WritePrimaryIndex(TreePath(), header_, leaves, cipher_.get(), durable);
    // Cleared once the index has been written: if that throws, the flag stays set and the next
    // flush tries again.
    indexDirty_ = false;
    indexUnsynced_ = !durable;
  }
}
