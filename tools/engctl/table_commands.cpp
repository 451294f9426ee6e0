// The table commands of engctl. Table names on the command line are Linux
// paths; the engine receives their Windows names, as the system passes them.
#include "tools/engctl/table_commands.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/win32/kernel/drive_map.h"

namespace {

int Failed(const std::string &what, ENGResult result) {
  char text[128] = "";
  int32_t native = 0;
  EngineGetErrorStackEntry(1, &native, text);
  std::fprintf(stderr, "engctl: %s failed: 0x%04X %s\n", what.c_str(), result, text);
  return 1;
}

// The Windows name of a table path whose directory exists.
std::optional<std::string> WindowsName(const std::string &path) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  char full[PATH_MAX];
  if (!realpath(dir.c_str(), full)) {
    std::fprintf(stderr, "engctl: %s: %s\n", dir.c_str(), std::strerror(errno));
    return std::nullopt;
  }
  std::optional<std::string> name = LinuxPathToWindowsName(std::string(full) + "/" + base);
  if (!name) std::fprintf(stderr, "engctl: %s has no Windows name\n", path.c_str());
  return name;
}

// The engine, started for one command and stopped at its end.
struct Engine {
  ENGResult started = 1;
  ENGHandle database = 0;
  Engine() {
    EngineEnvironment environment{};
    started = QriInitFn(300, &environment);
    if (started == kEngOk) started = EngineOrdinal1073(4, nullptr, &database);
  }
  ~Engine() {
    if (database) QriExit();
  }
};

bool ParseField(const std::string &text, EngineFieldDescriptor &d) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string p; std::getline(in, p, ':');) parts.push_back(p);
  if (parts.size() < 2 || parts[0].empty() || parts[0].size() >= sizeof d.name || parts[1].size() != 1) return false;
  d = EngineFieldDescriptor{};
  std::strcpy(d.name, parts[0].c_str());
  const char *letters = "CNMLDFLGB";
  const uint16_t types[] = {513, 514, 515, 516, 517, 518, 516, 520, 521};
  const char *at = std::strchr(letters, std::toupper(static_cast<unsigned char>(parts[1][0])));
  if (!at) return false;
  d.type = types[at - letters];
  d.units1 = int16_t(parts.size() > 2 ? std::atoi(parts[2].c_str()) : 0);
  d.units2 = int16_t(parts.size() > 3 ? std::atoi(parts[3].c_str()) : 0);
  return true;
}

std::string Escaped(const std::string &text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out;
}

// FNV-1a, 64 bits: a memo's fingerprint in dumps.
uint64_t Fingerprint(const std::vector<uint8_t> &bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ULL;
  return h;
}

int AppendOne(ENGHandle cursor, const std::vector<EngineFieldDescriptor> &fields, std::vector<uint8_t> &record,
              char **argv, int argc) {
  EngineInitialiseRecordBuffer(cursor, record.data());
  bool deleted = false;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--deleted") {
      deleted = true;
      continue;
    }
    size_t eq = a.find('=');
    int16_t number = 0;
    for (const EngineFieldDescriptor &f : fields)
      if (eq != std::string::npos && strcasecmp(f.name, a.substr(0, eq).c_str()) == 0) number = int16_t(f.number);
    if (!number) {
      std::fprintf(stderr, "engctl: %s names no field\n", a.c_str());
      return 2;
    }
    std::string value = a.substr(eq + 1);
    const EngineFieldDescriptor &f = fields[size_t(number - 1)];
    if (f.type == 515 || f.type == 520 || f.type == 521) {
      if (!value.empty() && value[0] == '@') {
        std::ifstream in(value.substr(1), std::ios::binary);
        if (!in) {
          std::fprintf(stderr, "engctl: cannot read %s\n", value.c_str() + 1);
          return 1;
        }
        value.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      ENGResult r = EngineOpenBLOBField(cursor, record.data(), uint16_t(number), 0);
      if (!r && !value.empty()) r = EngineWriteBLOBBytes(cursor, record.data(), uint16_t(number), 0, uint32_t(value.size()), value.data());
      EngineFreeBLOBField(cursor, record.data(), uint16_t(number));
      if (r) return Failed(std::string("writing memo ") + f.name, r);
    } else if (ENGResult r = EnginePutFieldValue(cursor, number, record.data(), value.c_str())) {
      return Failed(std::string("storing ") + f.name, r);
    }
  }
  if (ENGResult r = EngineAppendRecord(cursor, record.data())) return Failed("appending", r);
  if (deleted)
    if (ENGResult r = EngineDeleteRecord(cursor, nullptr)) return Failed("deleting", r);
  return 0;
}

}  // namespace

int CreateTable(int argc, char **argv) {
  std::optional<std::string> name = WindowsName(argv[0]);
  if (!name || name->size() >= 261) return 1;
  std::vector<EngineFieldDescriptor> fields;
  std::vector<std::string> indexed;
  std::string level = "5", blockSize;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--indexed" && i + 1 < argc) {
      indexed.push_back(argv[++i]);
    } else if (a == "--level" && i + 1 < argc) {
      level = argv[++i];
    } else if (a == "--block-size" && i + 1 < argc) {
      blockSize = argv[++i];
    } else {
      EngineFieldDescriptor d;
      if (!ParseField(a, d)) {
        std::fprintf(stderr, "engctl: %s is not NAME:TYPE[:WIDTH[:DECIMALS]]\n", a.c_str());
        return 2;
      }
      fields.push_back(d);
    }
  }
  // Options: LEVEL and the memo block size, as decimal texts.
  std::vector<EngineFieldDescriptor> options(2);
  std::string data = level + '\0' + blockSize + '\0';
  std::strcpy(options[0].name, "LEVEL");
  options[0].offset = 0;
  options[0].length = uint16_t(level.size() + 1);
  std::strcpy(options[1].name, "MEMO FILE BLOCK SIZE");
  options[1].offset = uint16_t(level.size() + 1);
  options[1].length = uint16_t(blockSize.size() + 1);
  EngineTableDescriptor d{};
  std::strcpy(d.tableName, name->c_str());
  std::strcpy(d.driverType, "KORAL");
  d.fieldCount = uint16_t(fields.size());
  d.fields = fields.data();
  d.optionCount = blockSize.empty() ? 1 : 2;
  d.options = options.data();
  d.optionData = data.data();
  // An indexed field gets a production tag named after it, as the table designer asks for one.
  std::vector<EngineIndexDescription> indexes;
  for (const std::string &field : indexed) {
    EngineIndexDescription x{};
    size_t n = 0;
    while (n < fields.size() && strcasecmp(fields[n].name, field.c_str()) != 0) ++n;
    if (n == fields.size() || field.size() >= sizeof x.tagName) {
      std::fprintf(stderr, "engctl: --indexed names no field: %s\n", field.c_str());
      return 2;
    }
    std::strcpy(x.indexName, field.c_str());
    std::strcpy(x.tagName, field.c_str());
    x.maintained = 1;
    x.keyFieldCount = 1;
    x.keyFields[0] = uint16_t(n + 1);
    indexes.push_back(x);
  }
  d.indexCount = uint16_t(indexes.size());
  d.indexes = indexes.data();
  Engine engine;
  if (engine.started) return Failed("starting the engine", engine.started);
  if (ENGResult r = EngineCreateTable(engine.database, 0, &d)) return Failed("creating " + *name, r);
  return 0;
}

int CopyOrRename(bool copy, char *from, char *to) {
  std::optional<std::string> source = WindowsName(from), target = WindowsName(to);
  if (!source || !target) return 1;
  Engine engine;
  if (engine.started) return Failed("starting the engine", engine.started);
  ENGResult r = copy ? EngineCopyTable(engine.database, 0, source->c_str(), "KORAL", target->c_str())
                     : EngineRenameTable(engine.database, source->c_str(), "KORAL", target->c_str());
  if (r) return Failed((copy ? "copying " : "renaming ") + *source, r);
  return 0;
}

namespace {

bool IsMultiple(const std::string &file) {
  size_t dot = file.find_last_of('.');
  return dot != std::string::npos && (file.compare(dot, 4, ".MDX") == 0 || file.compare(dot, 4, ".mdx") == 0);
}

}  // namespace

// Opens a table: with index files named by "--index FILE" options (taken
// out of argv), exclusively, those files opened on it (the production
// index opens with the table anyway) and the first single-index file
// controlling the order.
int OpenWithIndexes(const Engine &engine, const std::string &name, int &argc, char **argv, uint16_t readOnly,
                    ENGHandle &cursor) {
  std::vector<std::string> indexes;
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--index") == 0 && i + 1 < argc) {
      std::optional<std::string> file = WindowsName(argv[++i]);
      if (!file) return 1;
      indexes.push_back(*file);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  uint16_t exclusive = indexes.empty() ? 0 : 1;
  if (ENGResult r = EngineOpenTableCursor(engine.database, name.c_str(), "KORAL", nullptr, nullptr, 0, readOnly,
                                          exclusive, 0, 0, nullptr, &cursor))
    return Failed("opening " + name, r);
  for (const std::string &index : indexes) {
    ENGResult r = EngineOpenIndex(cursor, index.c_str(), 0);
    if (r && r != kEngIndexAlreadyOpen) return Failed("opening " + index, r);
  }
  for (const std::string &index : indexes) {
    if (IsMultiple(index)) continue;  // a file of tags has no one order
    if (ENGResult r = EngineSwitchCursorIndex(cursor, index.c_str(), nullptr, 0, 0))
      return Failed("ordering by " + index, r);
    break;
  }
  return 0;
}

int AppendRecord(int argc, char **argv) {
  std::optional<std::string> name = WindowsName(argv[0]);
  if (!name) return 1;
  Engine engine;
  if (engine.started) return Failed("starting the engine", engine.started);
  ENGHandle cursor = 0;
  if (int r = OpenWithIndexes(engine, *name, argc, argv, 0, cursor)) return r;
  EngineCursorProperties properties{};
  EngineGetCursorProperties(cursor, &properties);
  std::vector<EngineFieldDescriptor> fields(properties.fields);
  EngineGetFieldDescriptors(cursor, fields.data());
  std::vector<uint8_t> record(properties.recordSize);
  // Each "--" starts another record.
  for (int first = 1; first <= argc; ++first) {
    int last = first;
    while (last < argc && std::strcmp(argv[last], "--") != 0) ++last;
    if (int r = AppendOne(cursor, fields, record, argv + first, last - first)) return r;
    first = last;
  }
  EngineCloseHandle(&cursor);
  return 0;
}

int DumpTable(int argc, char **argv) {
  std::optional<std::string> name = WindowsName(argv[0]);
  if (!name) return 1;
  Engine engine;
  if (engine.started) return Failed("starting the engine", engine.started);
  ENGHandle cursor = 0;
  if (int r = OpenWithIndexes(engine, *name, argc, argv, 1, cursor)) return r;
  if (argc != 1) {
    std::fprintf(stderr, "engctl: dump takes a table and --index options only\n");
    return 2;
  }
  EngineCursorProperties properties{};
  EngineGetCursorProperties(cursor, &properties);
  std::vector<EngineFieldDescriptor> fields(properties.fields);
  EngineGetFieldDescriptors(cursor, fields.data());
  std::vector<uint8_t> record(properties.recordSize);
  std::vector<char> value(properties.recordSize + 1);
  EngineRecordProperties rp{};
  ENGResult r;
  while ((r = EngineFetchNextRecord(cursor, 0, record.data(), &rp)) == kEngOk) {
    std::printf("{\"recno\": %u, \"deleted\": %s", rp.recordNumber, rp.deleted ? "true" : "false");
    for (const EngineFieldDescriptor &f : fields) {
      uint16_t blank = 0;
      if ((r = EngineGetFieldValue(cursor, int16_t(f.number), record.data(), value.data(), &blank)))
        return Failed(std::string("reading ") + f.name, r);
      std::printf(", \"%s\": ", Escaped(f.name).c_str());
      if (f.type == 515 || f.type == 520 || f.type == 521) {
        std::vector<uint8_t> memo;
        uint32_t size = 0, got = 0;
        r = EngineOpenBLOBField(cursor, record.data(), f.number, 1);
        if (!r) r = EngineGetBLOBSize(cursor, record.data(), f.number, &size);
        memo.resize(size);
        if (!r && size) r = EngineReadBLOBBytes(cursor, record.data(), f.number, 0, size, memo.data(), &got);
        EngineFreeBLOBField(cursor, record.data(), f.number);
        if (r) return Failed(std::string("reading memo ") + f.name, r);
        std::printf("{\"length\": %zu, \"fnv\": \"%016llx\"}", memo.size(),
                    static_cast<unsigned long long>(Fingerprint(memo)));
      } else if (blank) {
        std::printf("null");
      } else {
        std::string text(value.data());
        size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
        std::printf("\"%s\"", Escaped(b == std::string::npos ? "" : text.substr(b, e - b + 1)).c_str());
      }
    }
    std::printf("}\n");
  }
  EngineCloseHandle(&cursor);
  if (r != kEngEndOfCursor) return Failed("reading", r);
  return 0;
}

int MakeIndex(int argc, char **argv) {
  std::optional<std::string> name = WindowsName(argv[0]);
  std::optional<std::string> file = WindowsName(argv[1]);
  if (!name || !file) return 1;
  EngineIndexDescription d{};
  std::string tag = IsMultiple(*file) ? argv[2] : "";
  bool usage = false;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--unique") == 0)
      d.unique = 1;
    else if (std::strcmp(argv[i], "--descending") == 0 && !tag.empty())
      d.descending = 1;
    else if (std::strcmp(argv[i], "--tag") == 0 && i + 1 < argc && !tag.empty())
      tag = argv[++i];
    else
      usage = true;
  }
  if (usage) {
    std::fprintf(stderr, "engctl: index TABLE FILE.NDX FIELD [--unique] | index TABLE FILE.MDX FIELD [--tag NAME] "
                         "[--unique] [--descending]\n");
    return 2;
  }
  Engine engine;
  if (engine.started) return Failed("starting the engine", engine.started);
  ENGHandle cursor = 0;
  if (ENGResult r = EngineOpenTableCursor(engine.database, name->c_str(), "KORAL", nullptr, nullptr, 0, 0, 1, 0, 0,
                                          nullptr, &cursor))
    return Failed("opening " + *name, r);
  std::strncpy(d.indexName, file->c_str(), sizeof d.indexName - 1);
  std::strncpy(d.tagName, tag.c_str(), sizeof d.tagName - 1);
  std::strncpy(d.keyExpression, argv[2], sizeof d.keyExpression - 1);
  if (ENGResult r = EngineAddIndex(engine.database, cursor, nullptr, nullptr, &d, nullptr, 0))
    return Failed("indexing " + *name, r);
  EngineCloseHandle(&cursor);
  return 0;
}
