// Reading and writing .VAL files (see px_validity.h). Layout: 8 bytes of
// signature, u16 check count, u16 link count, a byte that is 1 when the
// records are encrypted, 3 reserved bytes, then the 1219-byte check records
// and the 373-byte link records, little-endian.
#include "platform/engine/src/paradox/px_validity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/engine/src/engine_error.h"

namespace {

constexpr char kSignature[8] = {'V', 'L', 'M', 'V', 'A', 'L', 1, 0};
constexpr size_t kHead = 16;

[[noreturn]] void PxValidityDamaged(const std::string &path, const std::string &why) {
  FailWith(kEngNotATableOfDriver, kContextFile, path, "The validity file " + path + " is damaged: " + why + ".");
}

bool Terminated(const char *text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

std::vector<uint8_t> ReadAll(const std::string &path, bool *missing) {
  *missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return *missing = true, std::vector<uint8_t>{};
    FailOs(errno, path);
  }
  struct stat st;
  std::vector<uint8_t> bytes;
  if (::fstat(fd, &st) == 0 && st.st_size <= (1 << 24)) {
    bytes.resize(size_t(st.st_size));
    if (::pread(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) bytes.clear();
  }
  ::close(fd);
  return bytes;
}

}  // namespace

const EngineValidityCheck *PxValidity::CheckOf(uint16_t field) const {
  for (const EngineValidityCheck &c : checks)
    if (c.field == field) return &c;
  return nullptr;
}

bool PxIsOurValidityFile(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[sizeof kSignature] = {};
  bool ours = ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head) && std::memcmp(head, kSignature, sizeof head) == 0;
  ::close(fd);
  return ours;
}

PxValidity ReadPxValidity(const std::string &tablePath, const PxHeader &table, const PxCipher *cipher) {
  std::string path = PxSiblingPath(tablePath, "VAL");
  bool missing = false;
  std::vector<uint8_t> bytes = ReadAll(path, &missing);
  PxValidity v;
  if (missing) return v;
  if (bytes.size() < kHead || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) PxValidityDamaged(path, "its signature");
  size_t checks = bytes[8] | bytes[9] << 8, links = bytes[10] | bytes[11] << 8;
  if (bytes.size() != kHead + checks * sizeof(EngineValidityCheck) + links * sizeof(EngineReferentialIntegrity))
    PxValidityDamaged(path, "its size differs from its counts");
  if (bytes[12] > 1) PxValidityDamaged(path, "its encryption flag");
  if (bytes[12]) {
    if (!cipher) FailWith(kEngPasswordRequired, kContextFile, path, "The validity file is protected with its table.");
    if (bytes.size() - kHead >= 16) cipher->Decrypt(PxTweak(path, 0), bytes.data() + kHead, bytes.size() - kHead);
  }
  const uint8_t *at = bytes.data() + kHead;
  std::set<uint16_t> fields;
  size_t fieldCount = table.fields.size();
  for (size_t i = 0; i < checks; ++i, at += sizeof(EngineValidityCheck)) {
    EngineValidityCheck c;
    std::memcpy(&c, at, sizeof c);
    if (!c.field || c.field > fieldCount || !fields.insert(c.field).second) PxValidityDamaged(path, "a check's field");
    if (c.required > 1 || c.hasMinimum > 1 || c.hasMaximum > 1 || c.hasDefault > 3 || c.lookupType > 3)
      PxValidityDamaged(path, "a check's flags");
    if (!Terminated(c.minimum, sizeof c.minimum) || !Terminated(c.maximum, sizeof c.maximum) ||
        !Terminated(c.defaultValue, sizeof c.defaultValue) || !Terminated(c.picture, sizeof c.picture) ||
        !Terminated(c.lookupTable, sizeof c.lookupTable))
      PxValidityDamaged(path, "a check's text");
    v.checks.push_back(c);
  }
  for (size_t i = 0; i < links; ++i, at += sizeof(EngineReferentialIntegrity)) {
    EngineReferentialIntegrity l;
    std::memcpy(&l, at, sizeof l);
    bool sound = l.type <= 1 && l.modifyRule <= 1 && l.deleteRule <= 1 && l.fieldCount >= 1 && l.fieldCount <= 16 &&
                 Terminated(l.ruleName, sizeof l.ruleName) && Terminated(l.otherTable, sizeof l.otherTable) &&
                 l.otherTable[0];
    for (size_t k = 0; sound && k < l.fieldCount; ++k) sound = l.fields[k] >= 1 && l.fields[k] <= fieldCount && l.otherFields[k] >= 1;
    if (!sound) PxValidityDamaged(path, "an integrity link");
    v.links.push_back(l);
  }
  return v;
}

void WritePxValidity(const std::string &tablePath, const PxValidity &v, const PxCipher *cipher) {
  std::string path = PxSiblingPath(tablePath, "VAL");
  if (v.Empty()) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) FailOs(errno, path);
    return;
  }
  if (v.checks.size() > 0xFFFF || v.links.size() > 0xFFFF) Fail(kEngNotApplicable, "Too many checks or links.");
  std::vector<uint8_t> bytes(kHead);
  std::memcpy(bytes.data(), kSignature, sizeof kSignature);
  bytes[8] = uint8_t(v.checks.size()), bytes[9] = uint8_t(v.checks.size() >> 8);
  bytes[10] = uint8_t(v.links.size()), bytes[11] = uint8_t(v.links.size() >> 8);
  for (const EngineValidityCheck &c : v.checks) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&c);
    bytes.insert(bytes.end(), p, p + sizeof c);
  }
  for (const EngineReferentialIntegrity &l : v.links) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&l);
    bytes.insert(bytes.end(), p, p + sizeof l);
  }
  if (cipher) {  // a record is longer than a cipher block, so there is always one to encrypt
    bytes[12] = 1;
    cipher->Encrypt(PxTweak(path, 0), bytes.data() + kHead, bytes.size() - kHead);
  }
  std::string temporary = path + ".new";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) FailOs(errno, temporary);
  bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fdatasync(fd) == 0;
  int error = errno;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    if (written) error = errno;
    ::unlink(temporary.c_str());
    if (error == ENOSPC) Fail(kEngDiskFull);
    FailOs(error, path);
  }
}
