// The record mover. Values travel as logical values between the two
// cursors' field operations; a value that does not fit is a problem: a text
// keeps what fits, anything else is left blank, and the whole source record
// goes to the problem table. Key violations and replaced records go to their
// own tables. Every write first passes a fault point, so that tests can make
// any of them fail.
#include "platform/engine/src/ops/record_mover.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>

#include "platform/engine/include/corda/properties.h"
#include "platform/engine/src/configuration.h"
#include "platform/engine/src/convert/driver_types.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/error_state.h"
#include "platform/engine/src/fault_points.h"
#include "platform/engine/src/koral/dbf_header.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/language_driver.h"
#include "platform/engine/src/ops/blob_transform.h"
#include "platform/engine/src/ops/host_calls.h"
#include "platform/engine/src/ops/routed_calls.h"
#include "platform/engine/src/text/text_table.h"

namespace {

// The BLOB subtypes whose bytes are text, and so are translated when a value passes between fields
// of the same physical type.
constexpr uint16_t kMemo = 22, kFormattedMemo = 24;

// The physical type of a BLOB field described in logical types.
uint16_t PhysicalOf(const std::string &driver, const EngineFieldDescriptor &d) {
  // Types from 0x100 up are already physical and stay as they are.
  if (d.type >= 0x100 || d.type != kTypeBlob) return d.type;
  if (driver == "KORAL") return d.subtype == 25 ? kKoralOle : d.subtype == 26 ? kKoralBinary : kKoralMemo;
  // Subtypes 22 to 26 become 0x106 to 0x10A, so 24 gives 0x108; others are taken as 0x106.
  if (driver == "PARADOX") return uint16_t(0x106 + (d.subtype >= 22 && d.subtype <= 26 ? d.subtype - 22 : 0));
  return d.type;
}

// Translates its own copy in place, byte for byte, so the length does not change.
std::string RecordMoverTranslated(const Translation &t, std::string text) {
  Translate(t, reinterpret_cast<uint8_t *>(text.data()), reinterpret_cast<const uint8_t *>(text.data()), text.size());
  return text;
}

std::string ReadBlob(ENGHandle cursor, const uint8_t *record, uint16_t field) {
  Check(ROUTED(EngineOpenBLOBField, cursor, record, field, 1));
  uint32_t size = 0, read = 0;
  std::string value;
  // The outcome is held in r until the field is freed, so a failed size or read does not leave the
  // BLOB open.
  ENGResult r = ROUTED(EngineGetBLOBSize, cursor, record, field, &size);
  if (r == kEngOk && size) {
    value.resize(size);
    r = ROUTED(EngineReadBLOBBytes, cursor, record, field, 0, size, value.data(), &read);
    value.resize(read);
  }
  ROUTED(EngineFreeBLOBField, cursor, record, field);
  Check(r);
  return value;
}

void WriteBlob(ENGHandle cursor, uint8_t *record, uint16_t field, const std::string &value) {
  FaultPoint("write");
  ENGResult r = ROUTED(EngineOpenBLOBField, cursor, record, field, 0);
  // A field already open in this record buffer is used as it is; other failures are raised.
  if (r != kEngBlobAlreadyOpen) Check(r);
  if (!value.empty()) Check(ROUTED(EngineWriteBLOBBytes, cursor, record, field, 0, uint32_t(value.size()), value.data()));
  // Cuts off what remains of a longer old value when an existing record is rewritten. It is also
  // what empties the field when value is empty.
  Check(ROUTED(EngineTruncateBLOB, cursor, record, field, uint32_t(value.size())));
}

const LanguageDriver &RecordMoverDriverNamed(const char *name) {
  if (const LanguageDriver *d = LanguageDriver::Find(name)) return *d;
  std::string configured = Engine().configuration.Value("DRIVERS\\KORAL\\INIT", "LANGDRIVER");
  // The order is the cursor's own driver, the configured one, then KR1252BIN when nothing is
  // configured. A configured name that cannot be found is an error and does not fall through to
  // KR1252BIN.
  const LanguageDriver *d = LanguageDriver::Find(configured.empty() ? "KR1252BIN" : configured);
  if (!d) FailWith(kEngUnknownLanguageDriver, kContextObject, configured);
  return *d;
}

// A Koral field name from any: upper case, letters, digits and "_", a letter first, 10 at most.
std::string KoralName(const std::string &name) {
  std::string out;
  for (char c : UpperAscii(name)) out += std::isalnum(uint8_t(c)) || c == '_' ? c : '_';
  // Tested after the replacement, so a leading underscore gets the F too: "2nd Qty" becomes
  // "2ND_QTY" and then "F2ND_QTY".
  if (out.empty() || !std::isalpha(uint8_t(out[0]))) out = "F" + out;
  return out.substr(0, 10);
}


// Whether two Koral cursors read one file, by whatever names (a hard or a
// symbolic link) they were opened: the same device and inode.
bool OneKoralTable(ENGHandle a, ENGHandle b) {
  EngineState &e = Engine();
  if (!e.handles.Holds(a, HandleKind::TableCursor) || !e.handles.Holds(b, HandleKind::TableCursor)) return false;
  const KoralTable &ta = *e.handles.As<TableCursor>(a).table, &tb = *e.handles.As<TableCursor>(b).table;
  // Cursors sharing one KoralTable need no look at the file system. Otherwise both files must
  // answer stat, and a failure counts as two different tables.
  if (&ta == &tb) return true;
  struct stat sa {}, sb {};
  return ::stat(ta.LinuxPath().c_str(), &sa) == 0 && ::stat(tb.LinuxPath().c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

// Turns the code a routed call returned back into an exception. The context entries and the first
// cause's text are copied from the error state, so the caller of the whole operation still learns
// which field or file was at fault.
void Check(ENGResult result) {
  if (result == kEngOk) return;
  EngineError e{result, {}, {}, {}};
  const ErrorState &errors = CurrentErrors();
  for (int entry = 1; entry <= 32; ++entry)
    if (const std::string *text = errors.Context(entry)) e.context[entry] = *text;
  if (const ErrorCause *first = errors.StackEntry(1)) e.detail = first->text;
  throw e;
}

MoveSide::MoveSide(ENGHandle c) : cursor(c) {
  EngineCursorProperties p{};
  Check(ROUTED(EngineGetCursorProperties, c, &p));
  driver = UpperAscii(std::string(p.driverType, strnlen(p.driverType, sizeof p.driverType)));
  windowsPath = std::string(p.tableName, strnlen(p.tableName, sizeof p.tableName));
  recordSize = p.recordSize;
  languageDriver = &RecordMoverDriverNamed(p.languageDriver);
  // Paradox texts are held in the table's own character set, and the copier translates them on the
  // way in and out. Texts of the other drivers are taken as ANSI already.
  ansiTexts = driver != "PARADOX";
  fields.resize(p.fields);
  if (!fields.empty()) Check(ROUTED(EngineGetFieldDescriptors, c, fields.data()));
  // Must come before the translation mode is changed: the descriptors read so far may still carry
  // physical types, which mode 2 replaces with logical ones. RecordCopier compares these physical
  // types to decide whether a BLOB needs the host's transform.
  for (const EngineFieldDescriptor &d : fields) physical.push_back(PhysicalOf(driver, d));
  if ((driver == "KORAL" || IsTextDriver(driver)) && p.translationMode != 2) {
    restoreMode_ = p.translationMode;
    Check(ROUTED(EngineSetProperty, c, kPropCursorTranslationMode, 2));
    restore_ = true;
    // Read again because the shapes below must describe the values as the cursor delivers them in
    // mode 2.
    Check(ROUTED(EngineGetFieldDescriptors, c, fields.data()));
  }
  for (const EngineFieldDescriptor &d : fields) shapes.push_back(ShapeOf(driver, d));
}

// Gives a cursor back in the mode it came with, so the cursor must still be open here. The result
// is ignored, as a destructor must not throw.
MoveSide::~MoveSide() {
  if (restore_) ROUTED(EngineSetProperty, cursor, kPropCursorTranslationMode, restoreMode_);
}

std::vector<uint8_t> MoveSide::BlankRecord() const {
  std::vector<uint8_t> record(recordSize);
  Check(ROUTED(EngineInitialiseRecordBuffer, cursor, record.data()));
  return record;
}

// Entries are source field numbers from 1, and 0 leaves a destination field unfilled. Three source
// fields into five give 1, 2, 3, 0, 0.
std::vector<uint16_t> PositionMap(const MoveSide &from, const MoveSide &to) {
  std::vector<uint16_t> map(to.fields.size());
  for (size_t i = 0; i < map.size() && i < from.fields.size(); ++i) map[i] = uint16_t(i + 1);
  return map;
}

// Fields are renumbered without gaps while map keeps their source numbers: if the third of four
// fields is a lock field, the new fields 1, 2, 3 hold source fields 1, 2, 4.
std::vector<EngineFieldDescriptor> FieldsLike(const MoveSide &like, const std::string &driver,
                                              std::vector<uint16_t> &map) {
  std::vector<EngineFieldDescriptor> fields;
  map.clear();
  for (size_t i = 0; i < like.fields.size(); ++i) {
    // Text tables hold no BLOBs: their values stay behind, as in every copy to text.
    if (like.shapes[i].type == kTypeLockInfo || (like.shapes[i].type == kTypeBlob && IsTextDriver(driver))) continue;
    EngineFieldDescriptor d = FieldForDriver(driver, like.fields[i], like.shapes[i], true);
    if (driver == "KORAL") CopyText(d.name, KoralName(d.name), sizeof d.name);
    d.number = uint16_t(fields.size() + 1);
    fields.push_back(d);
    map.push_back(uint16_t(i + 1));
  }
  return fields;
}

// Checks the whole map before a record is touched, so a wrong field number or an impossible
// conversion fails with nothing written. Map entries past the destination's last field are
// ignored.
RecordCopier::RecordCopier(MoveSide &from, MoveSide &to, std::vector<uint16_t> map, bool translate)
    : from_(from), to_(to), map_(std::move(map)), translate_(translate) {
  for (size_t i = 0; i < map_.size() && i < to_.fields.size(); ++i) {
    if (!map_[i]) continue;
    if (map_[i] > from_.fields.size())
      FailWith(kEngBadField, kContextField, to_.fields[i].name, "The field map names a source field that does not exist.");
    if (!Converts(from_.shapes[map_[i] - 1].type, to_.shapes[i].type))
      FailWith(kEngNotApplicable, kContextField, to_.fields[i].name,
               "Field " + std::string(from_.fields[map_[i] - 1].name) + " does not convert to field " +
                   std::string(to_.fields[i].name) + ".");
  }
}

namespace {

// Puts a value; false when the destination refuses it as out of range.
bool PutValue(ENGHandle cursor, int16_t field, const LogicalShape &shape, const LogicalValue &v, uint8_t *record) {
  ENGResult r;
  if (v.blank) {
    // A null value pointer stores a blank.
    r = ROUTED(EnginePutFieldValue, cursor, field, record, nullptr);
  } else {
    std::vector<uint8_t> form(FormSize(shape) + 1);
    WriteValueForm(v, shape, form.data());
    r = ROUTED(EnginePutFieldValue, cursor, field, record, form.data());
  }
  // Only this code is handed back for the caller to deal with; other failures are thrown.
  if (r == kEngValueOutOfRange) return false;
  Check(r);
  return true;
}

// What is kept of a value that does not fit: the text that fits, else blank.
LogicalValue Cut(const LogicalValue &v, const LogicalShape &to) {
  LogicalValue blank;
  blank.type = to.type;
  if (to.type != kTypeString || !HasValueConverter(v.type, kTypeString)) return blank;
  LogicalShape wide = to;
  // Lifts the length limit for the conversion, so that the full text can be had and then cut here:
  // 20 characters for a field of 12 keep the first 12.
  wide.units1 = 0;
  try {
    LogicalValue text = ConvertValue(v, wide);
    text.text.resize(std::min<size_t>(text.text.size(), size_t(std::max<int>(to.units1, 0))));
    return text;
  } catch (const EngineError &e) {
    // A value refused even without the limit becomes blank; other errors are not swallowed.
    if (e.code != kEngValueOutOfRange) throw;
    return blank;
  }
}

// Converts and puts a value; 1 when it did not fit.
int Put(MoveSide &to, int16_t field, const LogicalValue &v, uint8_t *record) {
  const LogicalShape &shape = to.shapes[size_t(field - 1)];
  LogicalValue converted;
  bool fits = true;
  try {
    converted = ConvertValue(v, shape);
  } catch (const EngineError &e) {
    if (e.code != kEngValueOutOfRange) throw;
    fits = false;
    converted = Cut(v, shape);
  }
  // Comes after the conversion, which works on ANSI text; only the finished text is put into the
  // destination's character set.
  if (!to.ansiTexts && converted.type == kTypeString) converted.text = RecordMoverTranslated(to.languageDriver->FromAnsi(), converted.text);
  // A cut text that was stored still returns 1, because fits remembers that the original was too
  // large. If the destination refuses the value as well, a blank goes in below.
  if (PutValue(to.cursor, field, shape, converted, record)) return fits ? 0 : 1;
  LogicalValue blank;
  blank.type = shape.type;
  PutValue(to.cursor, field, shape, blank, record);
  return 1;
}

}  // namespace

// Returns how many fields did not fit. The others are filled all the same, so out remains a usable
// record and the caller decides what becomes of it.
int RecordCopier::Copy(const uint8_t *in, uint8_t *out) {
  int problems = 0;
  for (size_t i = 0; i < map_.size() && i < to_.fields.size(); ++i) {
    if (!map_[i]) continue;
    auto sf = int16_t(map_[i]), df = int16_t(i + 1);
    const LogicalShape &from = from_.shapes[size_t(sf - 1)], &to = to_.shapes[i];
    if (to.type == kTypeLockInfo) continue;  // the engine keeps it
    if (from.type == kTypeBlob && to.type == kTypeBlob) {
      std::string value = ReadBlob(from_.cursor, in, uint16_t(sf));
      uint16_t fromType = from_.physical[size_t(sf - 1)], toType = to_.physical[i];
      // Only a change of physical type involves the host; between equal types the bytes are
      // copied, with at most a character translation.
      if (fromType != toType) {
        try {
          value = TransformBlob(value, fromType, toType, *from_.languageDriver, *to_.languageDriver, translate_);
        } catch (const EngineError &e) {
          if (e.code != kEngValueOutOfRange) throw;
          ++problems;
          // The field in out is left as it was before the call, and the copy goes on with the next
          // field.
          continue;
        }
      } else if (translate_ && (from.subtype == kMemo || from.subtype == kFormattedMemo)) {
        value = RecordMoverTranslated(to_.languageDriver->FromAnsi(), RecordMoverTranslated(from_.languageDriver->ToAnsi(), value));
      }
      WriteBlob(to_.cursor, out, uint16_t(df), value);
      continue;
    }
    LogicalValue v;
    if (from.type == kTypeBlob) {
      // A BLOB going to an ordinary field is read whole and treated as ANSI text, an empty one as
      // blank. From there it is converted and cut like any other text.
      v.type = kTypeString;
      v.text = RecordMoverTranslated(from_.languageDriver->ToAnsi(), ReadBlob(from_.cursor, in, uint16_t(sf)));
      v.blank = v.text.empty();
    } else {
      std::vector<uint8_t> form(FormSize(from) + 1);
      uint16_t blank = 0;
      Check(ROUTED(EngineGetFieldValue, from_.cursor, sf, in, form.data(), &blank));
      v = ReadValueForm(from, form.data(), blank != 0);
      if (!from_.ansiTexts && v.type == kTypeString) v.text = RecordMoverTranslated(from_.languageDriver->ToAnsi(), v.text);
    }
    if (to.type == kTypeBlob) {
      // Zero units set no length limit, since a BLOB can take the whole text.
      LogicalShape text{kTypeString, 0, 0, 0};
      LogicalValue t = ConvertValue(v, text);
      WriteBlob(to_.cursor, out, uint16_t(df), RecordMoverTranslated(to_.languageDriver->FromAnsi(), t.text));
      continue;
    }
    problems += Put(to_, df, v, out);
  }
  return problems;
}

// Field 0 means the whole record rather than one field. The result is ignored because this also
// runs from a destructor while another error may be on its way.
void RecordCopier::Release(uint8_t *out) { ROUTED(EngineFreeBLOBField, to_.cursor, out, 0); }

// Creates nothing yet: the table is made by the first Add, so a move without such records leaves
// no side table behind. The name buffer is kept by pointer and must outlive this object. A
// destination that is not Paradox, a text table included, gets Koral side tables.
SideTable::SideTable(Code code, char *nameBuffer, const std::string &directory, const std::string &driver)
    : code_(code), nameBuffer_(nameBuffer), directory_(directory), driver_(driver == "PARADOX" ? "PARADOX" : "KORAL") {}

SideTable::~SideTable() {
  // The order matters: the copier refers to side_, and side_ restores a property on cursor_, so
  // the cursor is closed last.
  copier_.reset();
  side_.reset();
  if (cursor_) ROUTED(EngineCloseHandle, &cursor_);
}

void SideTable::Make(MoveSide &like) {
  static const char *const kNames[] = {"", "PROBLEMS", "KEYVIOL", "CHANGED"};
  // The caller's buffer holds 261 bytes. Left empty, it gets a default beside the destination,
  // such as PROBLEMS.DBF in that directory for a Koral table.
  std::string name(nameBuffer_, strnlen(nameBuffer_, 261));
  if (name.empty())
    name = (directory_.empty() ? "" : directory_ + "\\") + kNames[code_] + (driver_ == "PARADOX" ? ".DB" : ".DBF");
  // The host hears of the table before it exists, and may name it otherwise.
  EngineBatchNotice notice{};
  notice.code = code_;
  notice.kind = code_;
  CopyText(notice.name, name, sizeof notice.name);
  CallHost(kHostBatchResult, &notice, sizeof notice);
  if (notice.name[0]) name = std::string(notice.name, strnlen(notice.name, sizeof notice.name));

  std::vector<uint16_t> map;
  std::vector<EngineFieldDescriptor> fields = FieldsLike(like, driver_, map);
  EngineTableDescriptor t{};
  CopyText(t.tableName, name, sizeof t.tableName);
  CopyText(t.driverType, driver_, sizeof t.driverType);
  t.fieldCount = uint16_t(fields.size());
  t.fields = fields.data();
  ENGHandle database = CurrentSession().standardDatabase;
  FaultPoint("write");
  Check(ROUTED(EngineCreateTable, database, 1, &t));
  Check(ROUTED(EngineOpenTableCursor, database, name.c_str(), driver_.c_str(), nullptr, nullptr, 0, 0, 1, 2, 0, nullptr, &cursor_));
  side_ = std::make_unique<MoveSide>(cursor_);
  // The side table's fields are in like's order without lock fields.
  std::vector<uint16_t> sideMap(side_->fields.size());
  for (size_t i = 0; i < sideMap.size() && i < map.size(); ++i) sideMap[i] = map[i];
  // Translation is always on here, whatever the move itself asked for.
  copier_ = std::make_unique<RecordCopier>(like, *side_, sideMap, true);
  // The caller learns the final name, the host's choice included, only once the table exists and
  // is open.
  CopyText(nameBuffer_, name, 261);
}

// Records are counted even when the caller gave no name buffer and wants no table. The first
// record's side fixes the layout and stays referenced by the copier, so later calls must pass that
// same side.
void SideTable::Add(MoveSide &from, const uint8_t *record) {
  ++count_;
  if (!nameBuffer_) return;
  if (!cursor_) Make(from);
  std::vector<uint8_t> out = side_->BlankRecord();
  copier_->Copy(record, out.data());
  FaultPoint("write");
  ENGResult r = ROUTED(EngineAppendRecord, cursor_, out.data());
  // Released before the result is checked, so a failed append does not leave BLOB handles open.
  copier_->Release(out.data());
  Check(r);
}

// For each source record: build the destination record, find its match by key if the mode needs
// one, then write. Problems and key violations are set aside and counted, and unless an abort was
// asked for the loop goes on. n is updated along the way, so its counts hold even when an
// exception ends the move.
void MoveRecords(MoveSide &from, MoveSide &to, const MoveRequest &q, MoveCounts &n) {
  RecordCopier copier(from, to, q.map, q.translate);
  bool matching = q.mode == kUpdate || q.mode == kAppendUpdate || q.mode == kDelete;
  if (matching) {
    EngineCursorProperties p{};
    Check(ROUTED(EngineGetCursorProperties, to.cursor, &p));
    if (!p.controllingIndex)
      Fail(kEngIndexNotFound, "Updates and deletes find their records through the destination's index; none is in use.");
  }
  uint32_t total = 0;
  // A failure is tolerated: total stays 0, and progress then reports no percentage.
  ROUTED(EngineGetRecordCount, from.cursor, &total);
  ProgressReport progress(q.what, total);
  std::vector<uint8_t> in(from.recordSize), found(to.recordSize), out;
  EngineRecordProperties props{};
  // The move begins at the record the source cursor stands on. If there is none, as before the
  // first record, it begins with the next one.
  ENGResult r = ROUTED(EngineFetchCurrentRecord, from.cursor, 0, in.data(), &props);
  if (r != kEngOk) r = ROUTED(EngineFetchNextRecord, from.cursor, 0, in.data(), &props);
  uint32_t seen = 0;
  // A move from a Koral table into itself reads the records the table had
  // when it began: those it appends are numbered past them and left out, so
  // such a move ends.
  uint32_t had = 0;
  const bool intoItself = from.driver == "KORAL" && to.driver == "KORAL" && OneKoralTable(from.cursor, to.cursor) &&
                          ROUTED(EngineGetRecordCount, to.cursor, &had) == kEngOk;
  // The limit counts records read, not written: with a limit of 10 and 3 key violations, 7 are
  // moved.
  for (; r == kEngOk && (!q.limit || seen < q.limit); r = ROUTED(EngineFetchNextRecord, from.cursor, 0, in.data(), &props)) {
    if (intoItself && props.recordNumber > had) continue;
    ++seen;
    out = to.BlankRecord();
    // BLOB handles a copy opened on the destination go with every way out of the record.
    struct Released {
      RecordCopier &copier;
      uint8_t *record;
      ~Released() { copier.Release(record); }
    } guard{copier, out.data()};
    int problems = copier.Copy(in.data(), out.data());
    if (problems) {
      ++n.problems;
      // The untouched source record goes to the problem table. Without an abort, the version with
      // cut or blank fields is still written to the destination below.
      if (q.problems) q.problems->Add(from, in.data());
      if (q.abortOnProblem) Fail(kEngBatchProblem);
    }
    bool exists = false;
    if (matching) {
      // Looks for the record whose key equals the one just built in out and reads it into found.
      // kEngRecordGone is the ordinary answer for no match; other failures stop the move.
      ENGResult seek = ROUTED(EngineOrdinal254, to.cursor, 1, 0, 0, out.data(), found.data());
      if (seek == kEngOk) exists = true;
      else if (seek != kEngRecordGone) Check(seek);
    }
    uint8_t *written = out.data();
    ENGResult w = kEngOk;
    if (q.mode == kDelete) {
      // Nothing to delete is no error, and the record is not counted as moved.
      if (!exists) continue;
      FaultPoint("write");
      w = ROUTED(EngineDeleteRecord, to.cursor, nullptr);
    } else if (exists) {
      ++n.changed;
      // The old record must be saved before the copy below overwrites found.
      if (q.changed) q.changed->Add(to, found.data());
      copier.Release(out.data());
      // From here found is the record being written, so the guard must release its BLOB handles
      // instead; those of out were freed just above.
      written = guard.record = found.data();
      // Copying over the existing record keeps the values of fields the map leaves out. The count
      // of problems is ignored, as the first copy has already reported them.
      copier.Copy(in.data(), found.data());
      FaultPoint("write");
      w = ROUTED(EngineModifyRecord, to.cursor, found.data(), 0);
    } else if (q.mode == kUpdate) {
      // An update without a match adds nothing; append-update goes to the branch below instead.
      continue;
    } else {
      FaultPoint("write");
      w = ROUTED(EngineAppendRecord, to.cursor, out.data());
    }
    // Compares only the part above the low byte, so every code of the key violation's group is
    // handled here and not just that one.
    if ((w >> 8) == (kEngKeyViolation >> 8)) {
      ++n.keyViolations;
      // written is the record the destination refused, which is found after a modify and out after
      // an append.
      if (q.keyViolations) q.keyViolations->Add(to, written);
      if (q.abortOnKeyViolation) Check(w);
      continue;
    }
    Check(w);
    if (q.keepDeletedMarks && props.deleted && q.mode == kAppend) {
      FaultPoint("write");
      // Relies on the cursor standing on the record just appended, which is then marked deleted
      // like its source.
      Check(ROUTED(EngineDeleteRecord, to.cursor, nullptr));
    }
    // Counts deletes and changes as well as appends; records passed over by a continue above do
    // not reach this line.
    ++n.moved;
    progress.Step(seen);
  }
  // The end of the source is the normal way out, and a loop stopped by the limit leaves r at
  // kEngOk. Anything else is a failed read.
  if (r != kEngOk && r != kEngEndOfCursor) Check(r);
}
