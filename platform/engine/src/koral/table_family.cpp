// Finding a Koral table's family on disk and mending the names inside its
// members after a copy or a rename.
#include "platform/engine/src/koral/table_family.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/koral/koral_table.h"

namespace {

bool TableFamilyExists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string TableFamilyStem(const std::string &path) {
  size_t dot = path.find_last_of("./");
  return dot != std::string::npos && path[dot] == '.' ? path.substr(0, dot) : path;
}

bool LowerExtension(const std::string &path) {
  size_t dot = path.find_last_of("./");
  return dot != std::string::npos && path[dot] == '.' && dot + 1 < path.size() && std::islower(uint8_t(path[dot + 1]));
}

// The production index beside a table: X.MDX (or x.mdx), either case found.
std::string IndexPath(const std::string &tablePath) {
  std::string base = TableFamilyStem(tablePath);
  std::string same = base + (LowerExtension(tablePath) ? ".mdx" : ".MDX");
  std::string other = base + (LowerExtension(tablePath) ? ".MDX" : ".mdx");
  return !TableFamilyExists(same) && TableFamilyExists(other) ? other : same;
}

uint8_t HeaderByte(const std::string &path, off_t at) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailOs(errno, path);
  uint8_t b = 0;
  ssize_t n = ::pread(fd, &b, 1, at);
  ::close(fd);
  return n == 1 ? b : 0;
}

}  // namespace

std::vector<FamilyMember> KoralFamily(const std::string &tablePath) {
  if (!TableFamilyExists(tablePath)) FailWith(kEngFileNotFound, kContextFile, tablePath);
  std::vector<FamilyMember> family{{tablePath, 1}};
  std::string memo = KoralTable::MemoPath(tablePath);
  if (TableFamilyExists(memo)) family.push_back({memo, 2});
  std::string index = IndexPath(tablePath);
  if (HeaderByte(tablePath, 28) && TableFamilyExists(index)) family.push_back({index, 8});
  return family;
}

std::string MemberPathFor(const FamilyMember &member, const std::string &tablePath) {
  if (member.kind == 1) return tablePath;
  std::string extension = member.kind == 2 ? "DBT" : "MDX";
  if (LowerExtension(tablePath)) for (char &c : extension) c = char(std::tolower(uint8_t(c)));
  return TableFamilyStem(tablePath) + "." + extension;
}

void RenameInside(const FamilyMember &member, const std::string &tablePath) {
  if (member.kind != 2) return;
  // An IV-style memo file keeps the table's base name at bytes 8-15; a
  // III-style one has its version byte 3 at 16 and no name.
  int fd = ::open(member.linuxPath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) FailOs(errno, member.linuxPath);
  uint8_t header[17] = {};
  bool named = ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header) && header[16] != 0x03;
  if (named) {
    std::string base = tablePath.substr(tablePath.find_last_of('/') + 1);
    base = UpperAscii(base.substr(0, base.find('.')));
    uint8_t name[8] = {};
    std::memcpy(name, base.data(), std::min<size_t>(8, base.size()));
    if (::pwrite(fd, name, sizeof name, 8) != ssize_t(sizeof name)) {
      int e = errno;
      ::close(fd);
      FailOs(e, member.linuxPath);
    }
  }
  ::close(fd);
}
