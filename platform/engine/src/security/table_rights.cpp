// Writing and reading table rights. The first protection of a table copies
// each member through a block cache that encrypts (so the file layout is the
// one the open path reads), syncs the copies, and swaps them in by journal:
// a crash leaves either the old family or the new one.
#include "platform/engine/src/security/table_rights.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/koral/dbf_header.h"
#include "platform/engine/src/koral/table_family.h"
#include "platform/engine/src/lock_family.h"
#include "platform/engine/src/rename_journal.h"
#include "platform/engine/src/security/system_store.h"
#include "platform/engine/src/security/table_access.h"

namespace {

// Stores a table's protection block, either by encrypting the whole family for the first time or
// by replacing the block in a table already protected. WriteTableRights checks its input, locks
// the table and reads the header, and the presence of a block there decides the path. Protect
// makes a data key and sends the members through EncryptedCopy; the other path keeps the data key
// and rewrites header bytes only. In both, the data key is stored wrapped with the key of the
// block's group.
constexpr size_t kChunk = 1 << 20;

// Owns the descriptor and closes it on every way out, exceptions included. Hold it by one name and
// do not copy it: a copy would close the same number a second time.
struct Descriptor {
  int fd;
  explicit Descriptor(int d) : fd(d) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Repeats short and interrupted reads, so a result below count means the end of the file was
// reached. EncryptedCopy and ReadHeader rely on that.
size_t ReadAt(int fd, uint8_t *out, size_t count, uint64_t offset, const std::string &path) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, out + done, count - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailOs(errno, path);
    if (n == 0) break;
    done += size_t(n);
  }
  return done;
}

Descriptor TableRightsOpenFile(const std::string &path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ENOENT) FailWith(kEngFileNotFound, kContextFile, path);
    FailOs(errno, path);
  }
  return Descriptor(fd);
}

// Reads in two steps: the fixed part tells the header's full length, then the whole header is read
// again from 0. The length is capped at the file's size, so a damaged length field cannot ask for
// more than exists.
Bytes ReadHeader(int fd, const std::string &path, DbfHeader &parsed) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) FailOs(errno, path);
  uint8_t fixed[DbfHeader::kFixedSize] = {};
  size_t got = ReadAt(fd, fixed, sizeof fixed, 0, path);
  size_t length = got < sizeof fixed ? got : std::min<size_t>(DbfHeaderLength(fixed), size_t(st.st_size));
  // At least one byte, so that the parser gets a valid pointer even for an empty file; the surplus
  // is cut off again after parsing.
  Bytes bytes(std::max<size_t>(length, 1));
  ReadAt(fd, bytes.data(), length, 0, path);
  parsed = ParseDbfHeader(bytes.data(), length, uint64_t(st.st_size));
  bytes.resize(length);
  return bytes;
}

// Stays in the member's folder so that the later rename does not cross file systems, and keeps the
// extension: /data/CUST.DBF gives /data/VLM, six random characters and .DBF. A dot in a folder
// name, as in /data/a.b/CUST, is not taken for an extension.
std::string TemporaryBeside(const std::string &path) {
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  size_t dot = path.find_last_of('.');
  std::string extension = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(dot) : "";
  const char *letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (;;) {
    Bytes r = RandomBytes(6);
    std::string name = folder + "VLM";
    for (uint8_t b : r) name += letters[b % 36];
    struct stat st;
    if (::stat((name + extension).c_str(), &st) != 0) return name + extension;
  }
}

// Writes header, then the source's bytes from `from` on, into a new file
// encrypted by the cipher after its clear prefix.
void EncryptedCopy(const std::string &source, uint64_t from, const Bytes &header, const std::string &target,
                   std::shared_ptr<const FileCipher> cipher) {
  Descriptor in = TableRightsOpenFile(source, O_RDONLY);
  // O_EXCL settles the case where another process takes the name after TemporaryBeside looked. It
  // stands before the try so that a file this call did not create is never unlinked.
  Descriptor out = TableRightsOpenFile(target, O_RDWR | O_CREAT | O_EXCL);
  try {
    BlockCache cache(out.fd);
    cache.SetCipher(std::move(cipher));
    cache.Write(0, header.data(), header.size());
    Bytes chunk(kChunk);
    // The two positions advance separately because the new header may be longer than the old. With
    // from at 321 and a header of 1024 bytes, the first pass copies from 321 to 1024, the second
    // from 1048897 to 1049600.
    for (uint64_t at = from, to = header.size();; at += kChunk, to += kChunk) {
      size_t n = ReadAt(in.fd, chunk.data(), kChunk, at, source);
      if (n == 0) break;
      cache.Write(to, chunk.data(), n);
      if (n < kChunk) break;
    }
    // Inside the try, so a copy that cannot be flushed is removed like one that could not be
    // written.
    cache.Flush(true);
  } catch (...) {
    ::unlink(target.c_str());
    throw;
  }
}

void Protect(const std::string &path, const Bytes &oldHeader, const DbfHeader &parsed, ProtectionBlock block,
             const Bytes &groupKey) {
  if (parsed.level < 4 || parsed.readOnly)
    Fail(kEngNotApplicable, "Only tables of level 4 and 5 can be protected.");
  Bytes dataKey = RandomBytes(XtsFileCipher::kKeySize);
  block.wrappedKey.clear();
  // Sealed together with the block's associated data; opening must supply the same data, so the
  // block's fields have to be final by now.
  block.wrappedKey = Seal(groupKey, dataKey, block.Associated());
  uint16_t headerLength = ProtectedHeaderLength(parsed.fields.size());
  // The new header is the old one up to the protection offset, then the block, then zeros up to
  // the new length.
  Bytes header(oldHeader.begin(), oldHeader.begin() + long(ProtectionOffset(parsed)));
  Bytes protection = BuildProtection(block);
  header.insert(header.end(), protection.begin(), protection.end());
  header.resize(headerLength, 0);
  // The header length is stored low byte first: 1057 (0x0421) becomes 0x21, 0x04. It must agree
  // with the length given to the cipher, or readers would look for the first record in the wrong
  // place.
  header[8] = uint8_t(headerLength), header[9] = uint8_t(headerLength >> 8);
  header[ProtectionBlock::kEncryptedFlagOffset] = 1;
  // Serves only as a source of ciphers, so its rights do not matter. It holds its own copy of the
  // key, which is why the local one can be wiped next.
  TableAccess keys(false, false, false, {}, dataKey, headerLength);
  Wipe(dataKey);

  RenameJournal::Renames renames;
  std::vector<std::string> made;
  try {
    // The table must come first in the family: the rotation after the loop moves the first rename
    // to the end, turning table, memo, index into memo, index, table.
    for (const FamilyMember &m : KoralFamily(path)) {
      std::string temporary = TemporaryBeside(m.linuxPath);
      if (m.kind == 1) {
        EncryptedCopy(m.linuxPath, parsed.headerLength, header, temporary, keys.Cipher(kProtectedTable));
      } else {
        Descriptor member = TableRightsOpenFile(m.linuxPath, O_RDONLY);
        // The first unit stays clear and goes in as the header, cut to what the file really holds.
        // Copying resumes at the same offset, so nothing in these files moves.
        Bytes first(FileCipher::kUnit);
        first.resize(ReadAt(member.fd, first.data(), first.size(), 0, m.linuxPath));
        EncryptedCopy(m.linuxPath, first.size(), first, temporary,
                      keys.Cipher(m.kind == 2 ? kProtectedMemo : kProtectedMdx));
      }
      // Recorded only once complete, since EncryptedCopy removes its own unfinished file. If a
      // later member fails, the copies listed here are deleted and the originals are untouched.
      made.push_back(temporary);
      renames.emplace_back(temporary, m.linuxPath);
    }
  } catch (...) {
    for (const std::string &t : made) ::unlink(t.c_str());
    throw;
  }
  // The table last: until it is replaced the family reads as before.
  std::rotate(renames.begin(), renames.begin() + 1, renames.end());
  RenameJournal::Replace(path, renames);
}

}  // namespace

size_t TableFieldCount(const std::string &linuxPath) {
  Descriptor fd = TableRightsOpenFile(linuxPath, O_RDONLY);
  DbfHeader parsed;
  ReadHeader(fd.fd, linuxPath, parsed);
  return parsed.fields.size();
}

// Gives nothing for an unprotected table. The data key in the returned block is still wrapped.
std::optional<ProtectionBlock> ReadTableRights(const std::string &linuxPath) {
  Descriptor fd = TableRightsOpenFile(linuxPath, O_RDONLY);
  DbfHeader parsed;
  Bytes header = ReadHeader(fd.fd, linuxPath, parsed);
  return ReadProtection(header.data(), header.size(), parsed);
}

void WriteTableRights(const std::string &linuxPath, ProtectionBlock block, SystemStore &store) {
  store.RequireAdministrator();
  // Cut to 8 characters and brought to the stored form, so that the block's group matches what
  // AuthoriseTable compares with the user's.
  block.group = SecurityName(block.group.substr(0, 8));
  // Checked, like the group's key below, before the table is locked or opened, so bad input leaves
  // the file alone.
  for (uint16_t level : {block.read, block.update, block.extend, block.remove})
    if (level < 1 || level > 8) Fail(kEngValueOutOfRange, "Access levels run from 1 to 8.");
  Bytes groupKey = store.GroupKey(block.group);
  LockFamily lock(linuxPath);
  lock.OpenExclusive(0);
  Descriptor fd = TableRightsOpenFile(linuxPath, O_RDWR);
  DbfHeader parsed;
  Bytes header = ReadHeader(fd.fd, linuxPath, parsed);
  // Fits the lists to the table: with 5 fields and 3 rights given, the last two become full;
  // surplus rights are dropped.
  for (auto &rights : block.fieldRights) rights.resize(parsed.fields.size(), kFieldFull);
  std::optional<ProtectionBlock> existing = ReadProtection(header.data(), header.size(), parsed);
  if (!existing) {
    Protect(linuxPath, header, parsed, std::move(block), groupKey);
    Wipe(groupKey);
    return;
  }
  // Already protected: the same data key, wrapped again for the new block.
  Bytes oldKey = store.GroupKey(existing->group), dataKey;
  bool opened = Open(oldKey, existing->wrappedKey, existing->Associated(), dataKey);
  Wipe(oldKey);
  if (!opened) Fail(kEngNotATableOfDriver, "The table's protection block is damaged or was changed.");
  block.wrappedKey = Seal(groupKey, dataKey, block.Associated());
  Wipe(dataKey);
  Wipe(groupKey);
  Bytes bytes = BuildProtection(block);
  uint64_t at = ProtectionOffset(parsed);
  // Overwrites the block at the offset where Protect put it, leaving the header's length alone. A
  // short write counts as a failure, and success is reported only after the sync.
  if (::pwrite(fd.fd, bytes.data(), bytes.size(), off_t(at)) != ssize_t(bytes.size()) || ::fdatasync(fd.fd) != 0)
    FailOs(errno, linuxPath);
}
