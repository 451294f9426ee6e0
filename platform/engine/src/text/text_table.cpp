// The text driver's files and cursors: lines found once at the open and
// kept as offsets, appends gathered and written in large pieces at the
// file's end, values placed into and taken from the fixed-width record
// buffer with the checks each field type needs.
#include "platform/engine/src/text/text_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/engine/include/corda/properties.h"
#include "platform/engine/include/corda/records.h"
#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/language_driver.h"

namespace {

constexpr size_t kPendingBytes = 64 * 1024;

std::string UpperText(std::string s) {
  for (char &c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

void WriteAt(int fd, const std::string &data, uint64_t at, const std::string &file) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, off_t(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (errno == ENOSPC || errno == EDQUOT) Fail(kEngDiskFull);
      FailOs(errno, file);
    }
    done += size_t(n);
  }
}

std::string ReadAt(int fd, uint64_t at, size_t size, const std::string &file) {
  std::string data(size, '\0');
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, data.data() + done, size - done, off_t(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailOs(errno, file);
    if (n == 0) break;
    done += size_t(n);
  }
  data.resize(done);
  return data;
}

// Every line of the file: ended by LF (a CR before it is not part of the
// line); a last line without an end counts unless it is only the old
// end-of-file mark.
void FindLines(TextCursor &c) {
  struct stat st;
  if (::fstat(c.fd, &st) != 0) FailOs(errno, c.windowsPath);
  c.fileSize = uint64_t(st.st_size);
  uint64_t start = 0;
  for (uint64_t at = 0; at < c.fileSize; at += 1 << 20) {
    std::string piece = ReadAt(c.fd, at, size_t(std::min<uint64_t>(1 << 20, c.fileSize - at)), c.windowsPath);
    for (size_t i = 0; i < piece.size(); ++i) {
      if (piece[i] != '\n') continue;
      uint64_t end = at + i;
      bool cr = end > start && (i > 0 ? piece[i - 1] == '\r' : ReadAt(c.fd, end - 1, 1, c.windowsPath) == "\r");
      c.lines.push_back({start, uint32_t(end - start - (cr ? 1 : 0))});
      start = end + 1;
    }
  }
  if (start < c.fileSize) {
    std::string rest = ReadAt(c.fd, start, size_t(c.fileSize - start), c.windowsPath);
    if (rest != "\x1A") c.lines.push_back({start, uint32_t(rest.size())});
  }
}

const TextField &FieldAt(const TextCursor &c, int n) {
  if (n < 1 || size_t(n) > c.fields.size()) FailWith(kEngBadField, kContextField, std::to_string(n));
  return c.fields[size_t(n - 1)];
}

bool IsNumber(uint16_t type) { return type == kTextShort || type == kTextLong || type == kTextFloat; }

// Stores a field's text into the record: character values cut to the
// width, other values checked and refused when they do not fit (numbers
// right-aligned, dates and logicals left-aligned).
void Place(const TextField &f, uint8_t *record, const std::string &given) {
  uint8_t *out = record + f.offset;
  std::memset(out, ' ', f.width);
  std::string text = f.type == kTextString ? given.substr(0, f.width) : Trimmed(given);
  if (text.empty()) return;
  if (IsNumber(f.type)) ParseNumber(text, CurrentSession().numberFormat);
  if (f.type == kTextDate) ParseDate(text, CurrentSession().dateFormat);
  if (f.type == kTextLogical && text.size() == 1 && !std::strchr("TtFfYyNn?", text[0]))
    FailWith(kEngValueOutOfRange, kContextField, f.name, "Not a logical value: " + text);
  if (text.size() > f.width) FailWith(kEngValueOutOfRange, kContextField, f.name, "The value is wider than the field.");
  std::memcpy(out + (IsNumber(f.type) ? f.width - text.size() : 0), text.data(), text.size());
}

std::string FieldText(const TextField &f, const uint8_t *record) {
  return std::string(reinterpret_cast<const char *>(record) + f.offset, f.width);
}

// One record as a line of the file's form, without its end.
std::string LineOf(const TextCursor &c, const uint8_t *record) {
  if (!c.form.delimited) return std::string(reinterpret_cast<const char *>(record), c.recordSize);
  std::string line;
  for (size_t i = 0; i < c.fields.size(); ++i) {
    const TextField &f = c.fields[i];
    if (i) line += c.form.separator;
    std::string value = FieldText(f, record);
    if (f.type == kTextString) {
      size_t end = value.find_last_not_of(' ');
      line += c.form.delimiter + value.substr(0, end == std::string::npos ? 0 : end + 1) + c.form.delimiter;
    } else {
      line += Trimmed(value);
    }
  }
  return line;
}

// A line of the file into the record buffer.
void RecordOf(const TextCursor &c, const std::string &line, uint8_t *record) {
  std::memset(record, ' ', c.recordSize);
  if (!c.form.delimited) {
    std::memcpy(record, line.data(), std::min<size_t>(line.size(), c.recordSize));
    return;
  }
  size_t at = 0;
  for (const TextField &f : c.fields) {
    if (at > line.size()) break;
    std::string value;
    if (at < line.size() && line[at] == c.form.delimiter) {
      size_t close = line.find(c.form.delimiter, at + 1);
      if (close == std::string::npos) close = line.size();
      value = line.substr(at + 1, close - at - 1);
      at = line.find(c.form.separator, close);
      at = at == std::string::npos ? line.size() + 1 : at + 1;
    } else {
      size_t next = line.find(c.form.separator, at);
      if (next == std::string::npos) next = line.size();
      value = line.substr(at, next - at);
      at = next + 1;
    }
    Place(f, record, value);
  }
}

void RequireWritable(const TextCursor &c) {
  if (c.readOnly) FailWith(kEngTableReadOnly, kContextTable, c.windowsPath);
}

}  // namespace

bool IsTextDriver(const std::string &driverType) { return UpperText(driverType).rfind("ASCIIDRV", 0) == 0; }

TextForm TextFormOf(const std::string &driverType) {
  TextForm form;
  form.driverType = driverType;
  std::string upper = UpperText(driverType);
  if (upper == "ASCIIDRV") return form;
  if (upper.size() == 12 && upper.rfind("ASCIIDRV-", 0) == 0 && upper[10] == '-') {
    form.delimited = true;
    form.delimiter = driverType[9];
    form.separator = driverType[11];
    return form;
  }
  FailWith(kEngUnknownDriver, kContextDriver, driverType);
}

// A cursor dropped without a close (its session ended, the engine shut
// down) still writes the lines appended to it; nothing is left to report
// a failure to.
TextCursor::~TextCursor() {
  if (fd < 0) return;
  try {
    FlushText(*this, false);
  } catch (...) {
  }
  ::close(fd);
}

bool IsTextCursor(ENGHandle handle) {
  return Engine().initialised && Engine().handles.Holds(handle, HandleKind::TextCursor);
}

TextCursor &TextCursorOf(ENGHandle handle) {
  CurrentSession();
  return Engine().handles.As<TextCursor>(handle);
}

void CreateTextFile(const std::string &linuxPath, bool overwrite) {
  int fd = ::open(linuxPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL), 0666);
  if (fd < 0 && errno == EEXIST) FailWith(kEngTableExists, kContextTable, linuxPath);
  if (fd < 0) FailOs(errno, linuxPath);
  ::close(fd);
}

ENGHandle OpenTextCursor(const std::string &linuxPath, const std::string &windowsPath, const TextForm &form,
                         bool readOnly, bool exclusive, uint32_t translationMode) {
  if (translationMode != 0 && translationMode != 2) Fail(kEngNotApplicable, "The translation mode is 0 or 2.");
  auto c = std::make_unique<TextCursor>();
  c->owner = Engine().currentSession;
  c->linuxPath = linuxPath;
  c->windowsPath = windowsPath;
  c->form = form;
  c->readOnly = readOnly;
  c->exclusive = exclusive;
  c->translationMode = translationMode;
  c->fd = ::open(linuxPath.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (c->fd < 0 && (errno == EACCES || errno == EROFS)) FailWith(kEngCannotOpenForWriting, kContextFile, windowsPath);
  if (c->fd < 0) FailOs(errno, windowsPath);
  // Whole-file locks: a writer keeps everyone else out, readers keep
  // writers out.
  struct flock lock{};
  lock.l_type = short(readOnly ? F_RDLCK : F_WRLCK);
  lock.l_whence = SEEK_SET;
  if (::fcntl(c->fd, F_OFD_SETLK, &lock) != 0)
    FailWith(readOnly ? kEngLockedByAnother : kEngExclusiveImpossible, kContextTable, windowsPath);
  std::string configured = Engine().configuration.Value("DRIVERS\\KORAL\\INIT", "LANGDRIVER");
  c->driver = LanguageDriver::Find(configured.empty() ? "KR1252BIN" : configured);
  if (!c->driver) FailWith(kEngUnknownLanguageDriver, kContextObject, configured);
  FindLines(*c);
  return Engine().handles.Add(std::move(c));
}

void FlushText(TextCursor &c, bool durable) {
  if (!c.pending.empty()) {
    WriteAt(c.fd, c.pending, c.fileSize, c.windowsPath);
    c.fileSize += c.pending.size();
    c.pending.clear();
  }
  if (durable && !c.readOnly && ::fdatasync(c.fd) != 0) FailOs(errno, c.windowsPath);
}

void CloseTextCursor(ENGHandle handle) {
  TextCursor &c = TextCursorOf(handle);
  try {
    FlushText(c, false);
  } catch (...) {
    Engine().handles.Remove(handle);
    throw;
  }
  Engine().handles.Remove(handle);
}

void SetTextLayout(TextCursor &c, uint16_t count, const EngineFieldDescriptor *descriptors) {
  std::vector<TextField> fields;
  uint32_t offset = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const EngineFieldDescriptor &d = descriptors[i];
    TextField f;
    f.name = std::string(d.name, strnlen(d.name, sizeof d.name));
    if (f.name.empty()) f.name = "FIELD" + std::to_string(i + 1);
    f.type = d.type;
    int width = d.units1 > 0 ? d.units1 : d.length;
    switch (d.type) {
      case kTextString: break;
      case kTextDate: width = width > 0 ? width : DateWidth(CurrentSession().dateFormat); break;
      case kTextLogical: width = width > 0 ? width : 1; break;
      case kTextShort: width = width > 0 ? width : 6; break;
      case kTextLong: width = width > 0 ? width : 11; break;
      case kTextFloat:
        width = width > 0 ? width : 20;
        f.decimals = uint16_t(d.units2 > 0 ? d.units2 : 0);
        break;
      default:
        FailWith(kEngBadField, kContextField, f.name, "Text tables hold character, date, logical and number fields.");
    }
    if (width <= 0 || width > 4096) FailWith(kEngBadField, kContextField, f.name, "A text field's width is 1 to 4096.");
    f.width = uint16_t(width);
    f.offset = uint16_t(offset);
    offset += f.width;
    if (offset > 0xFFFF) FailWith(kEngBadField, kContextField, f.name, "The record is too long.");
    fields.push_back(f);
  }
  c.fields = std::move(fields);
  c.recordSize = uint16_t(offset);
}

void DescribeText(const TextCursor &c, EngineFieldDescriptor *out) {
  for (size_t i = 0; i < c.fields.size(); ++i) {
    const TextField &f = c.fields[i];
    EngineFieldDescriptor d{};
    d.number = uint16_t(i + 1);
    CopyText(d.name, f.name, sizeof d.name);
    d.type = f.type;
    d.units1 = int16_t(f.width);
    d.units2 = int16_t(f.decimals);
    d.offset = f.offset;
    d.length = f.width;
    out[i] = d;
  }
}

void TextProperties(const TextCursor &c, EngineCursorProperties &out) {
  EngineCursorProperties p{};
  CopyText(p.tableName, c.windowsPath, sizeof p.tableName);
  CopyText(p.driverType, c.form.driverType, sizeof p.driverType);
  p.fields = uint16_t(c.fields.size());
  p.recordSize = c.recordSize;
  p.openMode = c.readOnly;
  p.shareMode = c.exclusive;
  p.numbering = 1;
  p.translationMode = c.translationMode;
  p.codePage = c.driver->Entry().codePage;
  CopyText(p.languageDriver, c.driver->Entry().name, sizeof p.languageDriver);
  p.rights = 31;
  out = p;
}

void MoveText(TextCursor &c, bool toEnd) {
  FlushText(c, false);
  c.position = toEnd ? long(c.lines.size()) : -1;
}

void FetchText(TextCursor &c, long n, void *record, EngineRecordProperties *properties) {
  FlushText(c, false);
  long count = long(c.lines.size());
  long target = c.position + n;
  if (target < 0) {
    c.position = -1;
    Fail(kEngBeginOfCursor);
  }
  if (target >= count) {
    c.position = count;
    Fail(kEngEndOfCursor);
  }
  c.position = target;
  if (record) {
    if (c.fields.empty()) Fail(kEngBadField, "A text table needs a field map first.");
    auto [at, length] = c.lines[size_t(target)];
    RecordOf(c, ReadAt(c.fd, at, length, c.windowsPath), static_cast<uint8_t *>(record));
  }
  if (properties) {
    *properties = EngineRecordProperties{};
    properties->sequenceNumber = properties->recordNumber = uint32_t(target + 1);
  }
}

void AppendText(TextCursor &c, const uint8_t *records, size_t count) {
  RequireWritable(c);
  if (c.fields.empty()) Fail(kEngBadField, "A text table needs a field map first.");
  for (size_t i = 0; i < count; ++i) {
    std::string line = LineOf(c, records + i * c.recordSize);
    c.lines.push_back({c.fileSize + c.pending.size(), uint32_t(line.size())});
    c.pending += line;
    c.pending += "\r\n";
    c.position = long(c.lines.size()) - 1;
    if (c.pending.size() >= kPendingBytes) FlushText(c, false);
  }
}

void GetTextField(const TextCursor &c, int n, const uint8_t *record, void *dest, uint16_t *blank) {
  const TextField &f = FieldAt(c, n);
  Require(record);
  std::string text = FieldText(f, record);
  bool isBlank = Trimmed(text).empty();
  if (blank) *blank = isBlank;
  if (!dest) return;
  if (c.translationMode == 0) {
    std::memcpy(dest, text.c_str(), text.size() + 1);
    return;
  }
  const Session &s = CurrentSession();
  switch (f.type) {
    case kTextString: {
      size_t end = text.find_last_not_of(' ');
      text.resize(end == std::string::npos ? 0 : end + 1);
      auto *out = static_cast<uint8_t *>(dest);
      Translate(c.driver->ToAnsi(), out, reinterpret_cast<const uint8_t *>(text.data()), text.size());
      out[text.size()] = 0;
      return;
    }
    case kTextDate: {
      int32_t date = ParseDate(text, s.dateFormat).value_or(0);
      std::memcpy(dest, &date, sizeof date);
      return;
    }
    case kTextLogical: {
      uint16_t value = std::strchr("TtYy", Trimmed(text).empty() ? ' ' : Trimmed(text)[0]) ? 1 : 0;
      std::memcpy(dest, &value, sizeof value);
      return;
    }
    case kTextShort: {
      int16_t value = int16_t(ParseNumber(text, s.numberFormat).value_or(0));
      std::memcpy(dest, &value, sizeof value);
      return;
    }
    case kTextLong: {
      int32_t value = int32_t(ParseNumber(text, s.numberFormat).value_or(0));
      std::memcpy(dest, &value, sizeof value);
      return;
    }
    default: {
      double value = ParseNumber(text, s.numberFormat).value_or(0);
      std::memcpy(dest, &value, sizeof value);
      return;
    }
  }
}

void PutTextField(const TextCursor &c, int n, uint8_t *record, const void *source) {
  const TextField &f = FieldAt(c, n);
  Require(record);
  if (!source) return Place(f, record, "");
  if (c.translationMode == 0) return Place(f, record, static_cast<const char *>(source));
  const Session &s = CurrentSession();
  switch (f.type) {
    case kTextString: {
      const auto *in = static_cast<const uint8_t *>(source);
      std::string text(strnlen(static_cast<const char *>(source), f.width), '\0');
      Translate(c.driver->FromAnsi(), reinterpret_cast<uint8_t *>(text.data()), in, text.size());
      return Place(f, record, text);
    }
    case kTextDate: {
      int32_t date;
      std::memcpy(&date, source, sizeof date);
      return Place(f, record, FormatDate(date, s.dateFormat));
    }
    case kTextLogical: {
      uint16_t value;
      std::memcpy(&value, source, sizeof value);
      return Place(f, record, value ? "T" : "F");
    }
    case kTextShort: {
      int16_t value;
      std::memcpy(&value, source, sizeof value);
      return Place(f, record, std::to_string(value));
    }
    case kTextLong: {
      int32_t value;
      std::memcpy(&value, source, sizeof value);
      return Place(f, record, std::to_string(value));
    }
    default: {
      double value;
      std::memcpy(&value, source, sizeof value);
      return Place(f, record, FormatNumber(value, f.decimals, s.numberFormat));
    }
  }
}

void GetTextProperty(TextCursor &c, uint32_t id, void *buffer, uint16_t size, uint16_t *length) {
  switch (id) {
    case kPropCursorFileName: return PutText(c.windowsPath, buffer, size, length);
    case kPropCursorLanguageDriver: return PutText(c.driver->Entry().name, buffer, size, length);
    case kPropCursorTranslationMode:
      if (size < sizeof(uint32_t)) Fail(kEngBufferTooSmall);
      std::memcpy(buffer, &c.translationMode, sizeof c.translationMode);
      if (length) *length = sizeof c.translationMode;
      return;
  }
  Fail(kEngNotApplicable, "Unknown property for this handle.");
}

void SetTextProperty(TextCursor &c, uint32_t id, uintptr_t value) {
  switch (id) {
    case kPropCursorLanguageDriver: {
      std::string name = TextArgument(reinterpret_cast<const char *>(value));
      const LanguageDriver *driver = LanguageDriver::Find(name);
      if (!driver) FailWith(kEngUnknownLanguageDriver, kContextObject, name);
      c.driver = driver;
      return;
    }
    case kPropCursorTranslationMode:
      if (value != 0 && value != 2) Fail(kEngNotApplicable, "The translation mode is 0 or 2.");
      c.translationMode = uint32_t(value);
      return;
    case kPropCursorFileName: Fail(kEngReadOnlyProperty);
  }
  Fail(kEngNotApplicable, "Unknown property for this handle.");
}
