// Finding a Paradox table's family on disk and mending the name its header
// keeps after a copy or a rename.
#include "platform/engine/src/paradox/paradox_family.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/paradox/px_header.h"
#include "platform/engine/src/paradox/px_validity.h"

namespace {

// A failed stat counts as absent whatever the reason, so a file in a folder that cannot be
// searched is left out just as a missing one is.
bool ParadoxFamilyExists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string Extension(const std::string &path) {
  // Looking for a dot or a slash in one search keeps a dot in a folder's name from counting:
  // "/data.v1/orders" stops at the slash and gives "", while "/data/orders.X05" gives "X05".
  size_t dot = path.find_last_of("./");
  return dot != std::string::npos && path[dot] == '.' ? path.substr(dot + 1) : "";
}

// Secondary index files: X or Y, then two hexadecimal digits or G and one.
bool SecondaryExtension(const std::string &e) {
  // The length is settled first because the tests below index up to e[2]. "X05" and "yg3" pass;
  // "XGG" does not, since G may stand only in the middle.
  if (e.size() != 3) return false;
  char first = char(std::toupper(uint8_t(e[0])));
  return (first == 'X' || first == 'Y') && std::isxdigit(uint8_t(e[2])) &&
         (std::isxdigit(uint8_t(e[1])) || std::toupper(uint8_t(e[1])) == 'G');
}

// The header of a table, bounded as every open bounds it, and its bytes.
PxHeader HeaderOf(int fd, const std::string &path, std::vector<uint8_t> &head) {
  struct stat st{};
  head.assign(0x10000, 0);
  ssize_t got = ::fstat(fd, &st) == 0 ? ::pread(fd, head.data(), head.size(), 0) : -1;
  // A failure of either fstat or pread arrives here as -1, and must be caught before the cast to
  // size_t below.
  if (got < 0) FailOs(errno, path);
  // Cutting the buffer to the bytes read tells the parser how much of a short file is real and how
  // much was only zero fill.
  head.resize(size_t(got));
  return ParsePxHeader(head.data(), head.size(), uint64_t(st.st_size));
}

}  // namespace

std::vector<FamilyMember> ParadoxFamily(const std::string &tablePath) {
  if (!ParadoxFamilyExists(tablePath)) FailWith(kEngFileNotFound, kContextFile, tablePath);
  std::vector<FamilyMember> family{{tablePath, 1}};
  for (auto [extension, kind] : {std::pair<const char *, uint16_t>{"MB", 2}, {"PX", 8}, {"VAL", 16}}) {
    std::string path = PxSiblingPath(tablePath, extension);
    if (ParadoxFamilyExists(path)) family.push_back({path, kind});
  }
  // Secondary indexes are found by name in any case, as the table's open finds them.
  size_t slash = tablePath.find_last_of('/');
  // A path without a slash is looked up in the current folder, and its secondary indexes are then
  // listed with "./" in front.
  std::string folder = slash == std::string::npos ? "." : tablePath.substr(0, slash);
  std::string file = tablePath.substr(slash == std::string::npos ? 0 : slash + 1);
  // "Orders.DB" gives the stem "Orders."; the dot stays in it so that a file of table "Orders2"
  // cannot match.
  std::string stem = file.substr(0, file.find_last_of('.')) + ".";
  std::vector<std::string> secondaries;
  // A folder that cannot be opened is no error here: the family then simply lists no secondary
  // indexes.
  if (DIR *dir = ::opendir(folder.c_str())) {
    while (dirent *e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name.size() == stem.size() + 3 && strncasecmp(name.c_str(), stem.c_str(), stem.size()) == 0 &&
          SecondaryExtension(name.substr(stem.size())))
        secondaries.push_back(folder + "/" + name);
    }
    ::closedir(dir);
  }
  // readdir promises no order, so sorting makes the list the same on each call.
  std::sort(secondaries.begin(), secondaries.end());
  for (const std::string &path : secondaries) family.push_back({path, 32});
  return family;
}

std::string ParadoxMemberPathFor(const FamilyMember &member, const std::string &tablePath) {
  if (member.kind == 1) return tablePath;
  // The extension is raised to capitals, the form ParadoxFamily also hands to PxSiblingPath: a
  // member found as "orders.xg0" is asked for as "XG0".
  std::string extension = Extension(member.linuxPath);
  for (char &c : extension) c = char(std::toupper(uint8_t(c)));
  return PxSiblingPath(tablePath, extension);
}

void ParadoxRenameInside(const FamilyMember &member, const std::string &tablePath) {
  if (member.kind != 1) return;
  // The file opened is the member's own path; tablePath only supplies the new name, so member must
  // say where the table lies at the time of the call.
  int fd = ::open(member.linuxPath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) FailOs(errno, member.linuxPath);
  try {
    std::vector<uint8_t> head;
    PxHeader h = HeaderOf(fd, member.linuxPath, head);
    // The whole name field is written from a zeroed buffer, so nothing of a longer old name
    // remains behind a shorter new one.
    std::vector<uint8_t> name(h.TableNameLength(), 0);
    std::string file = tablePath.substr(tablePath.find_last_of('/') + 1);
    // One byte is held back for the closing zero, and a longer name is cut to fit.
    std::memcpy(name.data(), file.data(), std::min(file.size(), name.size() - 1));
    // A short write sets no errno, which is why ENOSPC is reported when errno is zero.
    if (::pwrite(fd, name.data(), name.size(), off_t(h.tableNameOffset)) != ssize_t(name.size()) || ::fsync(fd) != 0)
      FailOs(errno ? errno : ENOSPC, member.linuxPath);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

PxValidity ParadoxValidityOf(const std::string &tablePath, std::shared_ptr<const PxCipher> *cipher) {
  int fd = ::open(tablePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailOs(errno, tablePath);
  try {
    std::vector<uint8_t> head;
    PxHeader h = HeaderOf(fd, tablePath, head);
    ::close(fd);
    // Marks the descriptor as closed, so that a failure in the steps below does not close it a
    // second time.
    fd = -1;
    std::shared_ptr<const PxCipher> unlocked;
    // The protection block is the last kPxProtectionBytes bytes of the header, and the session's
    // passwords are tried against it.
    if (h.encryption == kPxOurProtection)
      unlocked = PxCipher::Unlock(CurrentSession().passwords, head.data() + h.headerSize - kPxProtectionBytes);
    // For a table without this protection the caller receives a null cipher, not whatever the
    // pointer held before.
    if (cipher) *cipher = unlocked;
    return ReadPxValidity(tablePath, h, unlocked.get());
  } catch (...) {
    if (fd >= 0) ::close(fd);
    throw;
  }
}

std::vector<std::string> ParadoxLinkNames(const std::string &tablePath) {
  std::vector<std::string> names;
  if (!PxIsOurValidityFile(PxSiblingPath(tablePath, "VAL"))) return names;
  for (const EngineReferentialIntegrity &l : ParadoxValidityOf(tablePath).links)
    names.emplace_back(l.ruleName, strnlen(l.ruleName, sizeof l.ruleName));
  return names;
}

void ParadoxUnlinkCopy(const std::string &copyPath) {
  if (!PxIsOurValidityFile(PxSiblingPath(copyPath, "VAL"))) return;
  std::shared_ptr<const PxCipher> cipher;
  // The cipher that read the file is kept because the shortened version must be written back under
  // the same one.
  PxValidity v = ParadoxValidityOf(copyPath, &cipher);
  if (v.links.empty()) return;
  v.links.clear();
  WritePxValidity(copyPath, v, cipher.get());
}
