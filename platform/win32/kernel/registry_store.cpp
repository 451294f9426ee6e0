// Parsing and writing the registry file, and the cached tree readers share.
#include "platform/win32/kernel/registry_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/kernel/text_store_file.h"

namespace {

// These numbers stand both in RegistryValue::type and in the parentheses of a hex(n): line, so
// changing one would change the meaning of files already written.
constexpr DWORD kRegSz = 1;
constexpr DWORD kRegBinary = 3;
constexpr DWORD kRegDword = 4;

const char *const kRoots[] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS"};

// Only the quote and the backslash are escaped, so C:\a is written as "C:\\a". Line breaks pass
// through unescaped, which is why DataText asks CleanString before choosing this form for a
// value's data.
std::string Quote(std::string_view ansi) {
  std::string out = "\"";
  for (char c : AnsiToUtf8(ansi)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Reads a quoted text at pos (escapes undone), leaving pos after it.
bool Unquote(std::string_view line, size_t &pos, std::string &ansi) {
  // Every failure leaves ansi untouched; only reaching the closing quote stores a result.
  if (pos >= line.size() || line[pos] != '"') return false;
  std::string utf8;
  for (++pos; pos < line.size(); ++pos) {
    if (line[pos] == '"') {
      ++pos;
      ansi = Utf8ToAnsi(utf8);
      return true;
    }
    // The character after a backslash is taken literally, so \n reads as the letter n and not as a
    // line break.
    if (line[pos] == '\\' && pos + 1 < line.size()) ++pos;
    utf8 += line[pos];
  }
  return false;
}

// Text may be written quoted only if reading it back gives the same bytes: ParseData appends
// exactly one NUL, so the data must end in its only NUL. A line break would split the line in the
// file. The bytes "ab" without a NUL therefore go out as hex(1):61,62.
bool CleanString(const RegistryValue &value) {
  const std::string &d = value.data;
  return !d.empty() && d.back() == '\0' && d.find('\0') == d.size() - 1 && d.find_first_of("\r\n") == std::string::npos;
}

std::string DataText(const RegistryValue &value) {
  if (value.type == kRegSz && CleanString(value)) return Quote(std::string_view(value.data).substr(0, value.data.size() - 1));
  // A DWORD of any other length falls through to the hex(4): form, which keeps its exact bytes.
  if (value.type == kRegDword && value.data.size() == 4) {
    DWORD n = 0;
    // The data is little-endian whatever the host's byte order: 2a 00 00 00 is gathered from the
    // last byte down to 0x2a and written as dword:0000002a.
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(value.data[i]);
    char text[24];
    snprintf(text, sizeof text, "dword:%08x", n);
    return text;
  }
  char prefix[24];
  if (value.type == kRegBinary) snprintf(prefix, sizeof prefix, "hex:");
  else snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
  std::string out = prefix;
  for (size_t i = 0; i < value.data.size(); ++i) {
    char byte[4];
    snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", static_cast<unsigned char>(value.data[i]));
    out += byte;
  }
  return out;
}

// The inverse of DataText, telling the three forms apart by how they begin. On false the value may
// be partly filled, so Parse drops it.
bool ParseData(std::string_view text, RegistryValue &value) {
  size_t pos = 0;
  if (text.substr(0, 1) == "\"") {
    std::string ansi;
    if (!Unquote(text, pos, ansi)) return false;
    value.type = kRegSz;
    value.data = ansi + '\0';
    return true;
  }
  if (text.substr(0, 6) == "dword:") {
    unsigned long n = strtoul(std::string(text.substr(6)).c_str(), nullptr, 16);
    value.type = kRegDword;
    value.data.assign(4, '\0');
    for (int i = 0; i < 4; ++i) value.data[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return true;
  }
  if (text.substr(0, 3) != "hex") return false;
  pos = 3;
  value.type = kRegBinary;
  if (pos < text.size() && text[pos] == '(') {
    size_t close = text.find(')', pos);
    if (close == std::string_view::npos) return false;
    value.type = static_cast<DWORD>(strtoul(std::string(text.substr(pos + 1, close - pos - 1)).c_str(), nullptr, 16));
    pos = close + 1;
  }
  if (pos >= text.size() || text[pos] != ':') return false;
  value.data.clear();
  std::string digits;
  // Characters other than hex digits are passed over, so commas merely separate: "61,00" gives the
  // two bytes 0x61 and 0x00.
  for (char c : text.substr(pos + 1)) {
    if (isxdigit(static_cast<unsigned char>(c))) digits += c;
    if (digits.size() == 2) {
      value.data += static_cast<char>(strtoul(digits.c_str(), nullptr, 16));
      digits.clear();
    }
  }
  return true;
}

void WriteNode(const RegistryNode &node, const std::string &path, bool isRoot, std::string &out) {
  // A root without values gets no bracket line, since the constructor creates the roots anyway.
  // Any other key is written even when empty, or it would vanish on the next read.
  if (!isRoot || !node.values.empty()) {
    out += "\n[" + AnsiToUtf8(path) + "]\n";
    for (const RegistryValue &value : node.values)
      out += (value.name.empty() ? std::string("@") : Quote(value.name)) + "=" + DataText(value) + "\n";
  }
  // Children come in the order of their upper-case names but are written with the case they were
  // created with.
  for (const auto &[key, child] : node.keys) WriteNode(*child, path + "\\" + child->name, false, out);
}

std::vector<std::string> SplitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    // Empty components are dropped, so "A\\B" with a doubled separator, or with one at the end,
    // still gives A and B.
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The tree last read, and the file it was read from, for readers.
struct Cache {
  // Guards all the fields below, and is held while an operation uses the tree.
  std::mutex mutex;
  std::string path;
  // Stays all zero when the file does not exist, so an absent file can be cached as an empty tree
  // too.
  struct stat identity = {};
  bool valid = false;
  RegistryTree tree;
};

Cache &TheCache() {
  static Cache cache;
  return cache;
}

// Device and inode reveal a file renamed into place even if size and time agree; size and the
// nanosecond time reveal one changed in place.
bool SameIdentity(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

RegistryNode *RegistryNode::Child(std::string_view childName) const {
  // Keys are stored under AnsiUpper of their name, so the lookup must fold the name the same way
  // to ignore case.
  auto it = keys.find(AnsiUpper(childName));
  return it == keys.end() ? nullptr : it->second.get();
}

RegistryValue *RegistryNode::Value(std::string_view valueName) {
  for (RegistryValue &value : values)
    if (AnsiEqualNoCase(value.name, valueName)) return &value;
  return nullptr;
}

RegistryTree::RegistryTree() {
  for (const char *root : kRoots) {
    auto node = std::make_unique<RegistryNode>();
    node->name = root;
    // The root names are already upper case, so they serve directly as the map keys that Child
    // looks for.
    roots_.keys[root] = std::move(node);
  }
}

void RegistryTree::Parse(const std::string &text) {
  *this = RegistryTree();
  // Null until a bracket line names a key under a known root. Value lines are skipped while it is
  // null, so those below an unknown root do not land in the key before it.
  RegistryNode *current = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
    start = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Searching from the end keeps a ']' that belongs to the key's name: "[HKEY_USERS\a]b]"
      // names the key a]b. Without any ']' the rest of the line is the path.
      size_t close = line.rfind(']');
      bool created;
      // A key that appears twice is not an error: Create returns the existing node and the later
      // lines add to it.
      current = Create(SplitKeyPath(Utf8ToAnsi(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1))), created);
      continue;
    }
    if (!current) continue;
    RegistryValue value;
    size_t pos = 0;
    if (line[0] == '@') {
      pos = 1;
    } else if (!Unquote(line, pos, value.name)) {
      continue;
    }
    // A line that cannot be read is skipped alone, and parsing goes on with the next.
    if (pos >= line.size() || line[pos] != '=' || !ParseData(line.substr(pos + 1), value)) continue;
    // A repeated name, compared without case, replaces the earlier value but keeps its place in
    // the order.
    if (RegistryValue *existing = current->Value(value.name)) *existing = value;
    else current->values.push_back(value);
  }
}

// The text is built from the tree alone, so comments and lines that Parse skipped do not survive a
// rewrite.
std::string RegistryTree::Text() const {
  std::string out = "; Velmora registry. Keys in brackets, one value per line; @ is a key's default value.\n";
  for (const auto &[key, root] : roots_.keys) WriteNode(*root, root->name, true, out);
  return out;
}

RegistryNode *RegistryTree::Find(const std::vector<std::string> &path) {
  RegistryNode *node = &roots_;
  for (const std::string &part : path)
    if (!(node = node->Child(part))) return nullptr;
  // An empty path would end at the unnamed node above the roots, which is not a key.
  return node == &roots_ ? nullptr : node;
}

RegistryNode *RegistryTree::Create(const std::vector<std::string> &path, bool &created) {
  created = false;
  // New keys can only be made below an existing root; the set of roots never grows here.
  if (path.empty() || !roots_.Child(path[0])) return nullptr;
  RegistryNode *node = &roots_;
  for (const std::string &part : path) {
    RegistryNode *child = node->Child(part);
    if (!child) {
      auto fresh = std::make_unique<RegistryNode>();
      fresh->name = part;
      // The raw pointer is taken before the move and stays valid, because the map owns the node
      // through a unique_ptr.
      child = fresh.get();
      node->keys[AnsiUpper(part)] = std::move(fresh);
      created = true;
    } else {
      created = false;
    }
    node = child;
  }
  return node;
}

std::string RegistryFilePath() {
  if (const char *path = getenv("VELMORA_REGISTRY"); path && *path) return path;
  return SettingsDirectory() + "/registry.reg";
}

// The operation gets the cached tree itself, under the mutex. It must not change the tree, keep
// pointers into it after returning, or call ReadRegistry or WriteRegistry, which would lock the
// same mutex again.
LONG ReadRegistry(const std::function<LONG(RegistryTree &)> &operation) {
  Cache &cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  std::string path = RegistryFilePath();
  // The identity is taken before the contents are read. If the file is replaced in between, the
  // older identity is cached with the newer text, and the next call sees a mismatch and reads
  // again.
  struct stat st = {};
  bool exists = stat(path.c_str(), &st) == 0;
  if (!cache.valid || cache.path != path || !SameIdentity(cache.identity, st)) {
    std::string text;
    // Returning here leaves the cache with its former tree and identity, so the next call tries
    // the file again.
    if (exists && !ReadTextStore(path, text)) return static_cast<LONG>(Win32ErrorFromErrno(errno));
    cache.tree.Parse(text);
    cache.path = path;
    cache.identity = st;
    cache.valid = true;
  }
  return operation(cache.tree);
}

LONG WriteRegistry(const std::function<LONG(RegistryTree &, bool &changed)> &operation) {
  Cache &cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  std::string path = RegistryFilePath();
  if (!getenv("VELMORA_REGISTRY") && !EnsureSettingsDirectory()) return static_cast<LONG>(Win32ErrorFromErrno(errno));
  LONG result = ERROR_SUCCESS;
  DWORD error = UpdateTextStore(path, [&](std::string &contents) {
    // The tree is parsed from the contents handed over by UpdateTextStore and not taken from the
    // cache, which may lack another process's changes.
    RegistryTree tree;
    tree.Parse(contents);
    bool changed = false;
    result = operation(tree, changed);
    if (changed) contents = tree.Text();
    return changed;
  });
  // Dropped even when nothing changed or the write failed, so the next reader parses the file
  // anew.
  cache.valid = false;
  return error != ERROR_SUCCESS ? static_cast<LONG>(error) : result;
}

FILETIME RegistryFileTime() {
  struct stat st;
  if (stat(RegistryFilePath().c_str(), &st) != 0) return FILETIME{0, 0};
  return LinuxTimeToFileTime(st.st_mtim);
}
