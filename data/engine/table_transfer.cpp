// Copying records between tables. A transfer first decides its field list;
// whole records and field maps of the table's own fields go through one
// engine batch move, anything else record by record: Koral field bytes
// through the engine's value converter for the pair, BLOBs in 4,096-byte
// pieces, other fields and calculated entries as values. Koral targets
// filled record by record are appended 16,384 bytes at a time.
#include "data/engine/table_transfer.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "data/engine/catalog.h"
#include "data/engine/command_lock.h"
#include "data/engine/engine_charset.h"
#include "data/engine/table_name_calls.h"
#include "data/engine/engine_index_calls.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_references.h"
#include "data/engine/table_commands.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_names.h"
#include "data/engine/transaction_log.h"
#include "data/engine/command_scope.h"
#include "data/engine/work_areas.h"
#include "data/engine/work_area_context.h"
#include "foundation/interface_ids.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/talk.h"
#include "foundation/value_text.h"
#include "objects/array_info.h"
#include "platform/mfc/supports.h"
#include "script/vm/command_strings.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kTableTransferErrorFieldNotFound = 25;
constexpr int kErrorNoFieldDescriptor = 26;
constexpr int kErrorOpenFailed = 30;
constexpr int kErrorInvalidField = 34;
constexpr int kErrorNoFields = 49;
constexpr int kErrorNotStandardDatabase = 236;
constexpr int kErrorReadOnly = 287;
// These two results make CreateTargetTable delete the table in its way and create once more;
// another failure there is raised as it is.
constexpr uint16_t kEngineTableExists = 13057;
constexpr uint16_t kEngineFileExists = 13060;
constexpr uint16_t kTableTransferTargetNotFound = 0x2301;
constexpr UINT kIdProblemTableNote = 33100;
constexpr UINT kIdKeyViolationTableNote = 33101;
// AllFieldsOf leaves a field of this type out, so a Koral table that has one yields fewer entries
// than GetFieldCount and is copied through a field map instead of as whole records.
constexpr uint16_t kKoralLockField = 519;
// Compared with the high byte of an engine result, so the whole range 0x2600 to 0x26FF counts as a
// key violation.
constexpr uint16_t kKeyViolationClass = 0x26;
// Divided by the record size to get the records per batch: 100-byte records go 163 at a time,
// which fills 16,300 bytes.
constexpr size_t kBatchBytes = 16384;
constexpr uint32_t kBlobPiece = 4096;
// Passed to the engine's batch move when the caller's limit is 0, because the count argument there
// has to hold a number.
constexpr uint32_t kNoRecordLimit = 1000000000;

// A value cell this code made, released however the scope is left.
struct OwnedValue {
  // Value-initialised because the destructor releases the cell even when the evaluation that
  // should have filled it raised an error first.
  CVar cell{};
  OwnedValue() = default;
  // Copying is ruled out so that a cell has one owner and is released once.
  OwnedValue(const OwnedValue &) = delete;
  OwnedValue &operator=(const OwnedValue &) = delete;
  ~OwnedValue() { CVar::Release(cell); }
};

// StoreFieldValue answers with two kinds of code. From 0x100 up it is an engine result and goes
// through the engine's error report; below that it is a runtime error number, so 34 would be
// raised as error 34. Callers pass nonzero codes.
void RaiseStoreFailure(uint16_t code) {
  if (code >= 0x100) ReportEngineError(code, true);
  RaiseError(code);
}

void RaiseOnEngineFailure(uint16_t result) {
  if (result) ReportEngineError(result, true);
}

// Whatever is not the Paradox type counts as Koral. Creating, replacing and describing the target
// all take the driver name from here, so the descriptors match the table they are used for.
const char *TargetDriverName(const TableRequest &request) {
  return request.tableType == kParadoxTableType ? "PARADOX" : "KORAL";
}

// A table name in the database's character set, in an engine-sized buffer.
std::string EngineTableName(ENGHandle database, const std::string &name) {
  // The name is cut to 260 bytes and padded with zeros to 261, so the conversion can work in place
  // on a terminated string.
  std::string buffer(name.substr(0, 260));
  buffer.resize(261, '\0');
  RaiseOnEngineFailure(ConvertNameForDatabase(database, buffer.data()));
  // The converted name may differ in length from the one that went in, so the string is cut at its
  // terminator instead of at the old size.
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

ENGHandle DatabaseOf(const TableRequest &request) { return request.database ? request.database->handle : 0; }

// The names of a command's name-list argument (null: none).
std::vector<std::string> NamesOf(const CVar &list) {
  std::vector<std::string> names;
  // A value that is no object, or holds none, gives an empty list, which DecideFieldList and
  // JoinWith read as "no names written" and replace with the visible or all fields.
  if (!(CVar::Flags(list) & TF_OBJECT) || !list.w0.object) return names;
  IArrayInfo *array = static_cast<IArrayInfo *>(list.w0.object->GetInterface(IID_IArrayInfo));
  // ElementAt counts from 1, so the loop includes GetCount. The order of the names becomes the
  // order of the target's fields.
  for (int32_t k = 1; k <= array->GetCount(); ++k) names.push_back(CommandArgumentText(*array->ElementAt(k)));
  return names;
}

// "alias->name" of another area, else a field of `driver`.
TransferField ResolveField(CMerlaDriver &driver, const std::string &written) {
  std::string name = written;
  CMerlaDriver *owner = &driver;
  // The name is split at the first arrow: in "ORDERS->TOTAL" it stands at 6, so the alias is the
  // first six characters and the field name starts at 8.
  const size_t arrow = written.find("->");
  if (arrow != std::string::npos) {
    const uint16_t area = FindAreaByAlias(written.substr(0, arrow));
    // An unknown alias leaves the owner null, so it ends in the same "field not found" error as an
    // unknown field, with the text as the user wrote it.
    owner = area == kNoWorkArea ? nullptr : GetAreaDriver(area);
    name = written.substr(arrow + 2);
  }
  const CVar *reference = owner && owner->IsOpen() ? owner->FindFieldReference(name.c_str()) : nullptr;
  if (!reference) RaiseErrorText(kTableTransferErrorFieldNotFound, written.c_str());
  TransferField field;
  field.driver = owner;
  // Field numbers are 0-based here and index FieldDescriptors directly. Calls that hand a field to
  // the engine add 1.
  field.number = ReadFieldRef(*reference).number;
  field.name = owner->GetFieldName(*reference, false);
  return field;
}

std::vector<TransferField> AllFieldsOf(CMerlaDriver &driver) {
  std::vector<TransferField> fields;
  for (uint16_t n = 0; n < driver.GetFieldCount(); ++n) {
    // The numbers of the remaining fields keep their place in the source, so with a lock field in
    // the middle they have a gap. Code must use `number`, not the position in this vector, to
    // reach the source field.
    if (driver.IsKoralTable() && driver.FieldDescriptors()[n].type == kKoralLockField) continue;
    TransferField field;
    field.driver = &driver;
    field.number = n;
    field.name = driver.FieldDescriptors()[n].name;
    fields.push_back(field);
  }
  return fields;
}

// The visible fields: the SET FIELDS list while it is on, else null.
bool FieldListFields(std::vector<TransferField> &out) {
  // False leaves `out` as it was, and the callers then fall back on the fields of the table
  // itself.
  if (!GetRuntimeSettings().fieldsOn || CurrentFieldList().Count() == 0) return false;
  CDbSetField &list = CurrentFieldList();
  for (const CDbSetField::Entry *entry = list.FirstFieldListEntry(); entry; entry = list.NextFieldListEntry()) {
    TransferField field;
    if (list.IsCalculated(*entry)) {
      // This points at the field list's own entry, and a null driver is what marks the field as
      // calculated from here on. The list must not change while the transfer's fields are in use.
      field.calculated = entry;
      field.name = list.CalculatedOf(*entry).name;
    } else {
      field.driver = GetSlotDriver(entry->slot);
      // An entry whose slot has no driver is passed over, so the result can be true with `out`
      // still empty. Callers must test for an empty list before they create a target.
      if (!field.driver) continue;
      field.number = ReadFieldRef(entry->reference).number;
      field.name = field.driver->FieldDescriptors()[field.number].name;
    }
    out.push_back(field);
  }
  return true;
}

// The value of a calculated entry on the current record.
void CalculatedValue(const TransferField &field, OwnedValue &value) {
  CurrentFieldList().EvaluateCalculatedField(*field.calculated, value.cell);
}

// The target of a copy from `source`: a Koral copy of a Koral table keeps
// the table's level, so that the programs that read the table read its copy.
void CreateTargetTable(TableRequest &request, const std::vector<EngineFieldDescriptor> &fields,
                       const CMerlaDriver &source) {
  const ENGHandle database = DatabaseOf(request);
  // Zeroed first, so the bounded copies below, which leave the last byte alone, end in a
  // terminator, and no options are passed unless they are set.
  EngineTableDescriptor table{};
  std::strncpy(table.tableName, request.tableName.c_str(), sizeof table.tableName - 1);
  std::strncpy(table.driverType, TargetDriverName(request), sizeof table.driverType - 1);
  table.fieldCount = static_cast<uint16_t>(fields.size());
  table.fields = fields.data();
  EngineFieldDescriptor levelOption{};
  const std::string levelText = std::to_string(source.CursorProperties().tableLevel);
  // The level is passed on when source and target are both Koral and the level is not 0; otherwise
  // the engine's choice stands.
  if (source.IsKoralTable() && std::strcmp(table.driverType, "KORAL") == 0 && source.CursorProperties().tableLevel) {
    std::strncpy(levelOption.name, "LEVEL", sizeof levelOption.name - 1);
    // The length counts the terminating zero: level "5" gives 2, level "25" gives 3. The text and
    // the option are locals, so they must live until the last create call below.
    levelOption.length = static_cast<uint16_t>(levelText.size() + 1);
    table.optionCount = 1;
    table.options = &levelOption;
    table.optionData = levelText.c_str();
  }
  uint16_t result = CreateTableWithCharset(database, 1, table);
  // The copy replaces a table already there.
  if (result == kEngineTableExists || result == kEngineFileExists) {
    // The delete's own failure ends up in `result` and is raised below, and the create is repeated
    // once, not in a loop. With a scratch name in the request, this touches the scratch and not
    // the user's table.
    result = DeleteTableWithCharset(database, table.tableName, table.driverType);
    if (result == 0) result = CreateTableWithCharset(database, 1, table);
  }
  RaiseOnEngineFailure(result);
}

// The table a transfer makes. On a standard database it is made and filled
// under a scratch name beside the target (the request names the scratch
// while this lives) and takes the target's place only once whole, so that
// a failure or a crash leaves a table already there as it was; the scratch
// goes otherwise. Elsewhere the table is made in place and deleted again
// unless the transfer ends well. Put in place once the areas filling it
// have closed it.
class TransferTarget {
 public:
  explicit TransferTarget(TableRequest &request)
      : m_request(request), m_name(request.tableName), m_scratch(request.database && request.database->standard) {
    // Outside a standard database the request keeps its name, and creating and filling work
    // directly on the table it names.
    if (!m_scratch) return;
    char scratch[kEngineNameLength] = {};
    RaiseOnEngineFailure(ReplaceTableWithCharset(DatabaseOf(request), m_name.c_str(), TargetDriverName(request),
                                                 kReplaceBegin, scratch));
    // The name changes only after the engine has granted the scratch. If that call raises, the
    // destructor does not run for this object, and the request still carries its own name.
    m_request.tableName = scratch;
  }
  ~TransferTarget() {
    // The caller's request gets its name back on every way out, whether the transfer succeeded or
    // is being unwound by an error.
    m_request.tableName = m_name;
    // The results of the calls below are dropped on purpose of the flow: this may run while an
    // error is already on its way, and a second one thrown from a destructor would end the
    // program.
    if (m_done) return;
    if (m_scratch)
      ReplaceTableWithCharset(DatabaseOf(m_request), m_name.c_str(), TargetDriverName(m_request), kReplaceAbandon,
                              nullptr);
    else
      DeleteTableWithCharset(DatabaseOf(m_request), m_name.c_str(), TargetDriverName(m_request));
  }
  TransferTarget(const TransferTarget &) = delete;
  TransferTarget &operator=(const TransferTarget &) = delete;
  void PutInPlace() {
    m_request.tableName = m_name;
    // Set before the engine call, so a failure to put the table in place is raised without the
    // destructor abandoning the scratch as well.
    m_done = true;
    if (m_scratch)
      RaiseOnEngineFailure(ReplaceTableWithCharset(DatabaseOf(m_request), m_name.c_str(), TargetDriverName(m_request),
                                                   kReplacePutInPlace, nullptr));
  }

 private:
  // A reference, since the object changes the caller's request; the request has to outlive it.
  TableRequest &m_request;
  const std::string m_name;
  const bool m_scratch;
  bool m_done = false;
};

std::vector<EngineFieldDescriptor> TargetDescriptors(const std::vector<TransferField> &fields, const char *driver,
                                                     bool withBlobs) {
  std::vector<EngineFieldDescriptor> out;
  for (const TransferField &field : fields) {
    if (!withBlobs && field.IsBlob()) continue;
    EngineFieldDescriptor d = TargetFieldDescriptor(field, driver);
    // The target numbers its fields from 1 in the order of the list. The source's seventh field,
    // listed second, becomes number 2.
    d.number = static_cast<uint16_t>(out.size() + 1);
    out.push_back(d);
  }
  return out;
}

// The target opened exclusively in the scratch work area, released again
// when the transfer ends however it ends.
class ScratchTarget {
 public:
  explicit ScratchTarget(TableRequest &request, uint16_t flags = kOpenExclusive | kOpenNoAlias) {
    // There is one scratch work area, so two of these must not be alive together. AppendFrom uses
    // it for its source, the other commands for their target.
    OpenTableInArea(request, kScratchWorkArea, flags, -1, true);
    m_driver = GetAreaDriver(kScratchWorkArea);
    if (!m_driver) RaiseErrorText(kErrorOpenFailed, request.tableName.c_str());
  }
  // Closes the table. Functions that put a target in place keep this object in an inner block, or
  // in FillCopy, so that it is gone before PutInPlace runs.
  ~ScratchTarget() { ReleaseAreaDriver(kScratchWorkArea); }
  ScratchTarget(const ScratchTarget &) = delete;
  ScratchTarget &operator=(const ScratchTarget &) = delete;
  CMerlaDriver &operator*() const { return *m_driver; }
  CMerlaDriver *operator->() const { return m_driver; }

 private:
  CMerlaDriver *m_driver = nullptr;
};

// The per-field transfer records of a record-by-record copy into a target
// table, and the batch buffer of a Koral target.
class RecordCopier {
 public:
  // Entry k of `fields` goes to target field `targets[k]` (0-based).
  RecordCopier(const std::vector<TransferField> &fields, const std::vector<uint16_t> &targets, CMerlaDriver &target,
               bool batch)
      : m_target(target), m_recordSize(target.GetRecordSize()) {
    bool blobs = false;
    for (size_t k = 0; k < fields.size(); ++k) {
      // The pair keeps a pointer into `fields`, so that vector must outlive the copier and must
      // not be resized meanwhile.
      Pair pair{&fields[k], targets[k], fields[k].IsBlob(), nullptr, false};
      const TransferField &field = fields[k];
      blobs |= pair.blob;
      // A converter is asked for when both sides are Koral and the field is no BLOB. Calculated
      // entries and mixed table types keep a null converter and are copied as values.
      if (!pair.blob && field.driver && field.driver->IsKoralTable() && target.IsKoralTable()) {
        const void *converter = nullptr;
        uint16_t same = 0;
        RaiseOnEngineFailure(EngineOrdinal1053(field.driver->GetDriverTypeBuffer(),
                                               field.driver->CursorProperties().languageDriver,
                                               &field.driver->FieldDescriptors()[field.number],
                                               target.GetDriverTypeBuffer(), target.CursorProperties().languageDriver,
                                               &target.FieldDescriptors()[pair.target], &converter, &same));
        pair.converter = static_cast<const TransferConverter *>(converter);
        // With `same` set, CopyField copies the bytes as they are; otherwise it runs the
        // converter's function on each record.
        pair.raw = same != 0;
      }
      m_pairs.push_back(pair);
    }
    // Batched appends are Koral records without BLOB handles.
    if (batch && target.IsKoralTable() && !blobs && m_recordSize) {
      // At least one record fits, however large: 500-byte records give 32 to a batch, a
      // 20,000-byte record gives 1. Whether m_batch is empty is what StartRecord, WriteRecord and
      // Flush test to tell the two ways of writing apart.
      m_capacity = std::max<size_t>(1, kBatchBytes / m_recordSize);
      m_batch.assign(m_capacity * m_recordSize, 0);
    } else {
      m_single.assign(2 * m_recordSize + 1, 0);
    }
  }

  // The buffer of the next record, initialised.
  uint8_t *StartRecord() {
    // The place depends on m_used, which WriteRecord advances. A record that was started but not
    // written is therefore simply overwritten by the next one, which is how AppendFrom drops
    // records that fail its condition.
    uint8_t *record = m_batch.empty() ? m_single.data() : m_batch.data() + m_used * m_recordSize;
    if (m_target.IsKoralTable())
      std::memset(record, ' ', m_recordSize);
    else
      RaiseOnEngineFailure(EngineInitialiseRecordBuffer(m_target.GetCursor(), record));
    return record;
  }

  void CopyFields(uint8_t *record) {
    for (const Pair &pair : m_pairs) CopyField(pair, record);
  }

  // Appends the record (or keeps it in the batch); the engine result.
  uint16_t WriteRecord(uint8_t *record) {
    if (!m_batch.empty()) {
      // In a batch a 0 means "kept", not "written". With room for 163 records the first 162 calls
      // return 0 and the 163rd returns the result of the whole batch, so an engine failure can
      // show up many records late.
      if (++m_used == m_capacity) return Flush();
      return 0;
    }
    // The result is held while the BLOB handles are freed, so they are released after a refused
    // append too, and the caller still sees why it was refused.
    const uint16_t result = EngineAppendRecord(m_target.GetCursor(), record);
    for (const Pair &pair : m_pairs)
      if (pair.blob) EngineFreeBLOBField(m_target.GetCursor(), record, static_cast<uint16_t>(pair.target + 1));
    return result;
  }

  uint16_t Flush() {
    // Nothing waiting is a success, so the caller may flush without knowing whether the copier
    // batches or whether a record was ever written.
    if (m_batch.empty() || m_used == 0) return 0;
    // The count fits 16 bits: even one-byte records give no more than 16,384 to a batch.
    const uint16_t result = EngineOrdinal49(m_target.GetCursor(), static_cast<uint16_t>(m_used), m_batch.data());
    // Emptied whatever the result, so a failed batch is not sent a second time.
    m_used = 0;
    return result;
  }

 private:
  struct Pair {
    const TransferField *field;
    // 0-based, as in the target's FieldDescriptors; the BLOB calls of the engine get this plus 1.
    uint16_t target;
    bool blob;
    const TransferConverter *converter;
    // Looked at only when there is a converter.
    bool raw;
  };

  void CopyField(const Pair &pair, uint8_t *record) {
    const TransferField &field = *pair.field;
    const CVar &targetRef = m_target.GetFieldReference(pair.target);
    // No driver means a calculated entry, which has no stored bytes and is evaluated anew for the
    // record that is current now.
    if (!field.driver) {
      OwnedValue value;
      CalculatedValue(field, value);
      if (const uint16_t code = m_target.StoreFieldValue(record, targetRef, value.cell, true)) RaiseStoreFailure(code);
      return;
    }
    CMerlaDriver &source = *field.driver;
    // A field of another area standing at its end has no record to read. The target field keeps
    // what StartRecord put there, and the copy goes on.
    if (source.IsEof()) return;
    const CVar &sourceRef = source.GetFieldReference(field.number);
    if (pair.blob) {
      CopyBlob(source, sourceRef, record, pair.target);
    } else if (pair.converter) {
      const uint8_t *bytes = source.GetFieldReadPointer(sourceRef);
      // The converter and the plain copy write straight into the record, so the place comes from
      // the target's reference and not from the source's offset.
      uint8_t *into = record + ReadFieldRef(targetRef).offset;
      if (pair.raw)
        std::memcpy(into, bytes, m_target.FieldDescriptors()[pair.target].length);
      else
        RaiseOnEngineFailure(pair.converter->convert(pair.converter->context, bytes, into));
    } else {
      OwnedValue value;
      FieldValueOf(source, sourceRef, value.cell);
      if (const uint16_t code = m_target.StoreFieldValue(record, targetRef, value.cell, true)) RaiseStoreFailure(code);
    }
  }

  // The source BLOB of the current record in 4,096-byte pieces, written at
  // the same offsets.
  void CopyBlob(CMerlaDriver &source, const CVar &sourceRef, uint8_t *record, uint16_t target) {
    const ENGHandle cursor = m_target.GetCursor();
    const uint16_t field = static_cast<uint16_t>(target + 1);
    const uint32_t size = source.OpenBlob(sourceRef, 1);
    uint16_t result = EngineOpenBLOBField(cursor, record, field, 0);
    // The result 0x2A02 is let through and the writing goes on; every other nonzero result is
    // raised.
    if (result && result != 0x2A02) ReportEngineError(result, true);
    std::vector<uint8_t> piece(kBlobPiece);
    // A BLOB of 10,000 bytes is read as 4,096, 4,096 and 1,808 bytes at offsets 0, 4,096 and
    // 8,192. An empty one skips the loop, which leaves the target's BLOB opened but without bytes.
    for (uint32_t offset = 0; offset < size;) {
      const uint32_t read = source.ReadBlobBytes(sourceRef, offset, kBlobPiece, piece.data());
      if (read == 0) break;
      RaiseOnEngineFailure(EngineWriteBLOBBytes(cursor, record, field, offset, read, piece.data()));
      offset += read;
      // A short piece is the last one, which saves a further read that would bring nothing.
      if (read < kBlobPiece) break;
    }
    source.FreeBlob(sourceRef);
  }

  CMerlaDriver &m_target;
  size_t m_recordSize;
  std::vector<Pair> m_pairs;
  std::vector<uint8_t> m_batch, m_single;
  size_t m_capacity = 0, m_used = 0;
};

std::vector<uint16_t> Positions(size_t count) {
  // Entry k goes to field k, as 0, 1, 2 for three fields. That holds for targets created from the
  // same list, in the same order.
  std::vector<uint16_t> targets(count);
  for (size_t k = 0; k < count; ++k) targets[k] = static_cast<uint16_t>(k);
  return targets;
}

// The indexes the source keeps up to date, made on the target.
void CopyMaintainedIndexes(CMerlaDriver &source, CMerlaDriver &target) {
  RuntimeSettings &settings = GetRuntimeSettings();
  const bool talk = settings.talk;
  // Creating an index would otherwise talk about its own progress in the middle of the copy. The
  // setting is shared by the whole run time, so it has to be put back.
  settings.talk = false;
  const uint16_t count = source.GetIndexCount();
  for (uint16_t n = 1; n <= count; ++n) {
    IndexInfo info;
    // Indexes are numbered from 1. One that cannot be read, is not maintained or has no tag name
    // is left out without an error.
    if (source.GetIndexInfo(n, info) != 0 || !info.maintained || info.tag.empty()) continue;
    const uint16_t flags = static_cast<uint16_t>(kIndexTag | kIndexNoQuestion | (info.unique ? kIndexUnique : 0) |
                                                 (info.descending ? kIndexDescending : 0));
    const uint16_t result = target.CreateIndex(info.key, flags, info.condition, "", "", info.tag, false);
    if (result) {
      // Put back here as well, since raising the error skips the line after the loop.
      settings.talk = talk;
      ReportEngineError(result, true);
    }
  }
  settings.talk = talk;
}

}  // namespace

uint32_t BatchMoveRecords(ENGHandle source, ENGHandle target, const std::vector<uint16_t> &map, uint32_t limit,
                          uint32_t *keyViolations, SideTableNames *sideTables) {
  // The count goes both ways: the limit goes in and the number of records moved comes out. A limit
  // of 0 stands for no limit.
  uint32_t moved = limit ? limit : kNoRecordLimit;
  uint32_t violations = 0;
  // The map has one entry per target field, in order, holding the source field's number from 1, or
  // 0 for none. An empty map is passed as null with a count of 0 and moves whole records.
  const uint16_t result = EngineBatchMove(
      nullptr, source, nullptr, target, 0, static_cast<uint16_t>(map.size()), map.empty() ? nullptr : map.data(),
      nullptr, nullptr, 0, sideTables ? sideTables->keyViolations : nullptr,
      sideTables ? sideTables->problems : nullptr, nullptr, nullptr, &violations, nullptr, 0, 0, &moved, 1);
  // Handed over before a failure is raised, so the caller's count is filled in either way.
  if (keyViolations) *keyViolations = violations;
  RaiseOnEngineFailure(result);
  return moved;
}

uint32_t CopyScopeRecords(CMerlaDriver &driver, std::unique_ptr<CScope> scope,
                          const std::function<uint32_t(uint32_t limit)> &batch, const std::function<void()> &copy) {
  uint32_t copied = 0;
  // The engine can move a plain run of records by itself. A scope that has to be judged record by
  // record, or a transfer without a batch function, is walked here instead.
  if (!batch || !IsRecordRun(*scope)) {
    WalkScope(driver, std::move(scope), [&] {
      copy();
      ++copied;
      return true;
    });
    return copied;
  }
  // Read now because the scope is given away to BeginScope below. 0 means the run has no limit.
  const uint32_t limit = RecordRunLimit(*scope);
  bool any = false;
  {
    // The scope puts the driver on its first record; the engine moves on
    // from there by itself.
    RawModeWhile raw(driver);
    any = driver.BeginScope(std::move(scope));
    driver.EndScope(kScopeOfCommand, true);
  }
  // The scope holds no record, so the engine must not be started: it would move records from
  // wherever the cursor stands.
  if (!any) return 0;
  const uint32_t start = driver.GetRecordNumber();
  copied = batch(limit);
  // The engine has moved the cursor without the driver, whose notes on its position no longer
  // hold.
  driver.ResetMoveState();
  // The driver is left where a walk over the same records would have left it. A run without a
  // limit, or one that moved nothing, ends past the last record.
  if (limit == 0 || copied == 0) {
    driver.GoBottom(false);
    driver.SkipNext(false);
  } else {
    driver.GoToRecord(start, false);
    // A limited run ends on its last record: starting at record 11 with 5 copied, it skips 4 and
    // stands on 15 when the records follow in number order.
    if (copied > 1) driver.SkipRecords(static_cast<int32_t>(copied - 1), false);
  }
  return copied;
}

bool HoldsForRecord(CMerlaDriver &driver, uint8_t *record, const CVar &condition) {
  int truth;
  {
    // The condition is judged against the record in the buffer instead of the driver's current
    // one. The inner block ends this before an error is raised.
    FilterEvaluationScope scope(driver, record);
    truth = EvalCodeBlockLogical(CVar::GetCodeBlock(condition));
  }
  // Below 0 the evaluation itself failed and its error is passed on; 1 is true and anything else
  // counts as false.
  if (truth < 0) RaiseLastError();
  return truth == 1;
}

void FinishAppend(CMerlaDriver &driver, CommandLock &lock, const AppendResult &counts, uint16_t failure) {
  // The new records went to the engine directly, so the driver's position is reset, moved to the
  // bottom and refreshed before anything is shown.
  driver.ResetMoveState();
  driver.GoBottom(false);
  driver.RefreshTable(false);
  ShowAppendCounts(counts);
  if (!failure && GetRuntimeSettings().flushAfterAppend) driver.FlushTable();
  lock.Release();
  // Raised last, so that a failed append still shows its counts, refreshes the table and releases
  // the lock. The flush above is left out in that case.
  RaiseOnEngineFailure(failure);
}

// A Koral table describes its fields by physical type (memo 515, binary 521,
// OLE 520), others by logical type: either way a BLOB.
bool TransferField::IsBlob() const { return driver && IsBlobFieldType(&driver->LogicalDescriptor(number)); }

TransferFields DecideFieldList(CMerlaDriver &driver, const CVar &names) {
  TransferFields result;
  const std::vector<std::string> written = NamesOf(names);
  // Written names win over the SET FIELDS list, and that wins over the fields of the table.
  if (!written.empty()) {
    for (const std::string &name : written) result.fields.push_back(ResolveField(driver, name));
  } else if (!FieldListFields(result.fields)) {
    result.fields = AllFieldsOf(driver);
    // Whole records are possible only when AllFieldsOf left nothing out. A table of 5 fields with
    // one lock field gives 4 entries and so a field map.
    result.mode = result.fields.size() == driver.GetFieldCount() ? FieldListMode::kWholeRecords
                                                                 : FieldListMode::kFieldMap;
    return result;
  }
  // A written or visible list is not treated as whole records even when it names every field,
  // because its order may differ from the table's.
  result.mode = NeedsRecordByRecord(driver, result.fields) ? FieldListMode::kRecordByRecord : FieldListMode::kFieldMap;
  return result;
}

bool NeedsRecordByRecord(const CMerlaDriver &driver, const std::vector<TransferField> &fields) {
  // The engine's batch move reads one source cursor. A field of another area, or a calculated
  // entry with its null driver, therefore forces the slower way for the entire list.
  return std::any_of(fields.begin(), fields.end(), [&](const TransferField &f) { return f.driver != &driver; });
}

EngineFieldDescriptor TargetFieldDescriptor(const TransferField &field, const char *targetDriver) {
  EngineFieldDescriptor source{};
  const char *sourceDriver = nullptr;
  if (!field.driver) {
    // A calculated entry takes the shape of its value on the current record.
    OwnedValue value;
    CalculatedValue(field, value);
    const uint32_t flags = CVar::Flags(value.cell);
    if (flags & TF_CHARACTER) {
      source.type = 1;
      // The width is taken from this one value and held between 1 and 254: an empty text gives 1,
      // one of 300 characters 254. The position of the driver when the target is created thus
      // decides the width for all records.
      source.units1 = static_cast<int16_t>(std::clamp<size_t>(std::strlen(ValueToStringData(value.cell)), 1, 254));
    } else if (flags & TF_NUMERIC) {
      source.type = 7;
      source.units1 = 18;
      // The number's decimals follow the run time's setting at the moment the target is made.
      source.units2 = static_cast<int16_t>(GetRuntimeSettings().decimals);
    } else if (CVar::IsDateTag(value.cell.tag)) {
      source.type = 2;
    } else if (flags & TF_LOGICAL) {
      source.type = 4;
    } else {
      RaiseErrorText(kErrorNoFieldDescriptor, field.name.c_str());
    }
  } else {
    source = field.driver->FieldDescriptors()[field.number];
    if (field.driver->IsKoralTable()) {
      sourceDriver = "KORAL";
      // Koral to Koral needs no translation: the physical descriptor, with its name, is used as it
      // stands, and just the offset is cleared because it belongs to the source's record.
      if (std::strcmp(targetDriver, "KORAL") == 0) {
        source.offset = 0;
        return source;
      }
    }
  }
  EngineFieldDescriptor target{};
  if (EngineTranslateFieldDescriptorsBetweenDrivers(sourceDriver, 1, &source, targetDriver, 0, &target, 1) != 0)
    RaiseErrorText(kErrorNoFieldDescriptor, field.name.c_str());
  // The name is written after the translation, so the target gets the name the transfer decided
  // on; a calculated entry's source descriptor has none at all.
  std::strncpy(target.name, field.name.c_str(), sizeof target.name - 1);
  target.offset = 0;
  return target;
}

TableRequest TargetRequest(const std::string &name, int fileType, uint32_t flags) {
  TableRequest request;
  if (!ParseTableOpenName(name, request, fileType, flags, kChooseTableTitle))
    RaiseErrorText(kErrorOpenFailed, name.c_str());
  return request;
}

void CopyStructure(CMerlaDriver &driver, TableRequest &request, const TransferFields &fields, bool copyIndexes) {
  // Tested before the target is begun, so an empty list leaves an existing table untouched.
  if (fields.fields.empty()) RaiseError(kErrorNoFields);
  TransferTarget made(request);
  CreateTargetTable(request, TargetDescriptors(fields.fields, TargetDriverName(request), true), driver);
  if (copyIndexes) {
    // The block closes the new table before it is put in place. A failure while the indexes are
    // made leaves `made` unfinished, and its destructor clears up.
    ScratchTarget target(request);
    CopyMaintainedIndexes(driver, *target);
  }
  made.PutInPlace();
}

namespace {
// The copy's records into a target made under the request's name; the number copied.
uint32_t FillCopy(CMerlaDriver &driver, TableRequest &request, const TransferFields &fields,
                  std::unique_ptr<CScope> scope, bool copyIndexes) {
  CreateTargetTable(request, TargetDescriptors(fields.fields, TargetDriverName(request), true), driver);
  ScratchTarget target(request);
  std::function<uint32_t(uint32_t)> batch;
  // Left empty for a record-by-record transfer, which is how CopyScopeRecords knows that it has to
  // walk.
  if (fields.mode != FieldListMode::kRecordByRecord)
    batch = [&](uint32_t limit) {
      std::vector<uint16_t> map;
      // Source fields 0 and 3 give the map 1, 4. For whole records the map stays empty.
      if (fields.mode == FieldListMode::kFieldMap)
        for (const TransferField &field : fields.fields) map.push_back(static_cast<uint16_t>(field.number + 1));
      return BatchMoveRecords(driver.GetCursor(), target->GetCursor(), map, limit, nullptr);
    };
  // Built even when the engine moves the records in one go; it then receives no record, and its
  // flush below does nothing.
  RecordCopier copier(fields.fields, Positions(fields.fields.size()), *target, true);
  const bool marks = driver.IsKoralTable() && target->IsKoralTable();
  uint32_t shown = 0;
  const uint32_t copied = CopyScopeRecords(driver, std::move(scope), batch, [&] {
    uint8_t *record = copier.StartRecord();
    copier.CopyFields(record);
    // A deleted record stays deleted in the copy.
    if (marks) {
      // The record buffer is filled on demand, and copying calculated entries or fields of other
      // areas need not have filled this one.
      driver.EnsureFetched();
      record[0] = driver.RecordBuffer()[0];
    }
    RaiseOnEngineFailure(copier.WriteRecord(record));
    ShowProgressCount(static_cast<int>(++shown), "%d records copied");
  });
  // Writes the last, partly filled batch. It has to come before the indexes are made, so that they
  // are built over all the records.
  RaiseOnEngineFailure(copier.Flush());
  if (copyIndexes) CopyMaintainedIndexes(driver, *target);
  return copied;
}
}  // namespace

uint32_t CopyToTable(CMerlaDriver &driver, TableRequest &request, const TransferFields &fields,
                     std::unique_ptr<CScope> scope, bool copyIndexes) {
  if (fields.fields.empty()) RaiseError(kErrorNoFields);
  TransferTarget made(request);
  // The scratch area is closed again when this returns, which PutInPlace relies on.
  const uint32_t copied = FillCopy(driver, request, fields, std::move(scope), copyIndexes);
  made.PutInPlace();
  ShowFinalProgressCount(static_cast<int>(copied), "%d records copied");
  return copied;
}

namespace {
// The names of the tables an append left its refused records in, when talk
// is on: each file's name and what it holds.
void ReportFileNames(const std::string &first, const std::string &second) {
  if (!GetRuntimeSettings().talk || (first.empty() && second.empty())) return;
  std::string text;
  if (!first.empty()) text = FileNamePart(first) + LoadResString(kIdProblemTableNote);
  if (!second.empty())
    text += (text.empty() ? "" : "\n") + FileNamePart(second) + LoadResString(kIdKeyViolationTableNote);
  ShowMessageBox(text);
}
}  // namespace

// 0x2601 shifted right by 8 is 0x26 and matches; 0x2701 does not.
bool IsKeyViolation(uint16_t result) { return (result >> 8) == kKeyViolationClass; }

void ShowAppendCounts(const AppendResult &result) {
  ShowFinalProgressCount(static_cast<int>(result.appended), "%d records added");
  if (result.keyViolations)
    ShowFinalProgressCount(static_cast<int>(result.keyViolations), "%d records refused by a unique key");
}

AppendResult AppendFrom(CMerlaDriver &driver, TableRequest &request, const CVar *condition) {
  if (driver.IsReadOnly()) RaiseError(kErrorReadOnly);
  AppendResult counts;
  // When the move is refused nothing is appended, and the caller gets counts of 0 instead of an
  // error.
  if (!driver.BeforeMove()) return counts;
  CommandLock lock(driver, true);
  // The records go in behind the driver's back: a transaction notes them as
  // one group, so that a rollback takes them all back.
  const bool grouped = driver.HasRecordNumbers();
  // The number the first new record will have: 101 in a table of 100. It is read under the lock
  // and before anything is added, because it cannot be told afterwards where the group began.
  const uint32_t first = grouped ? driver.GetRecordCount() + 1 : 0;
  uint16_t failure = 0;
  {
    ScratchTarget source(request, kOpenReadOnly | kOpenNeverExclusive | kOpenLanguageWarning | kOpenNoAlias);
    // Each field of this table from the source field of the same name.
    std::vector<TransferField> from;
    // An entry of 0 means that the source has no field of that name; that field of this table is
    // left without a value.
    std::vector<uint16_t> into, map(driver.GetFieldCount(), 0);
    for (uint16_t n = 0; n < driver.GetFieldCount(); ++n) {
      const CVar *match = source->FindFieldReference(driver.FieldDescriptors()[n].name);
      if (!match) continue;
      TransferField field;
      field.driver = &*source;
      field.number = ReadFieldRef(*match).number;
      field.name = driver.FieldDescriptors()[n].name;
      from.push_back(field);
      into.push_back(n);
      map[n] = static_cast<uint16_t>(field.number + 1);
    }
    if (!from.empty() && condition) {
      // Not batched, so the result of each append belongs to one record and a key violation can be
      // counted and passed over.
      RecordCopier copier(from, into, driver, false);
      // The records the source had when the append began: those appended
      // since (its own, when a table appends from itself) are numbered past them.
      const uint32_t had = source->IsKoralTable() ? source->GetRecordCount() : UINT32_MAX;
      source->GoTop(false);
      while (!source->IsEof()) {
        uint8_t *record = source->GetRecordNumber() <= had ? copier.StartRecord() : nullptr;
        if (record) copier.CopyFields(record);
        // The condition sees the record as it would be appended, with the values already converted
        // to this table's fields. That is why the fields are copied first.
        if (record && HoldsForRecord(driver, record, *condition)) {
          const uint16_t result = copier.WriteRecord(record);
          if (IsKeyViolation(result)) {
            ++counts.keyViolations;
          } else if (result) {
            // Kept instead of raised, so that the records already added are logged and
            // FinishAppend can tidy up before it raises it.
            failure = result;
            break;
          } else {
            ShowProgressCount(static_cast<int>(++counts.appended), "%d records added");
          }
        }
        // A source that cannot be read on is a failure, not the end.
        const uint16_t next = source->SkipNext(false);
        if (next && next != kEngEndOfCursor) {
          failure = next;
          break;
        }
      }
    } else if (!from.empty()) {
      // The map may be dropped when it reads 1, 2, 3 and so on and both tables have the same
      // number of fields. Three fields mapped 1, 2, 3 from a source of four keep their map.
      const bool sameFields = std::equal(map.begin(), map.end(), Positions(map.size()).begin(),
                                         [](uint16_t m, uint16_t k) { return m == k + 1; }) &&
                              source->GetFieldCount() == driver.GetFieldCount();
      source->GoTop(false);
      // Under a unique order the engine keeps what it refuses in tables of
      // their own, which the user is told of.
      SideTableNames sideTables;
      const bool unique = driver.HasOrder() && driver.CurrentIndex().unique;
      // An empty source leaves the counts at 0 without calling the engine.
      if (!source->IsEof())
        counts.appended = BatchMoveRecords(source->GetCursor(), driver.GetCursor(),
                                           sameFields ? std::vector<uint16_t>() : map, 0, &counts.keyViolations,
                                           unique ? &sideTables : nullptr);
      if (driver.IsStandardDatabase()) ReportFileNames(sideTables.problems, sideTables.keyViolations);
    }
  }
  // Logged before FinishAppend, which may raise the failure: records added ahead of it must be in
  // the transaction's notes too.
  if (grouped && counts.appended) LogCurrentBulkAppend(driver, first, counts.appended);
  FinishAppend(driver, lock, counts, failure);
  return counts;
}

void SortToTable(CMerlaDriver &driver, TableRequest &request, const std::vector<SortKey> &keys) {
  // Refused before the keys are read or a scratch is begun.
  if (!request.database || !request.database->standard) RaiseError(kErrorNotStandardDatabase);
  std::vector<uint16_t> fields, cases, descending;
  for (const SortKey &key : keys) {
    // The engine counts fields from 1. The three vectors run in parallel, one entry per key.
    fields.push_back(static_cast<uint16_t>(key.field + 1));
    cases.push_back(key.caseInsensitive);
    descending.push_back(key.descending);
  }
  const ENGHandle database = DatabaseOf(request);
  const uint16_t count = static_cast<uint16_t>(keys.size());
  // A table some cursor has open (the source itself, say) is refused
  // before anything is sorted.
  TransferTarget made(request);
  // Taken after `made` has changed the request, so this is the name of the scratch and not of the
  // final table.
  const std::string target = EngineTableName(database, request.tableName);
  uint16_t result = 0x3001;
  if (driver.IsStandardDatabase() && request.tableType == driver.GetTableKind()) {
    // The engine sorts the records this cursor shows straight into the target.
    result = EngineOrdinal865(database, nullptr, driver.GetCursor(), target.c_str(), count, fields.data(),
                              cases.data(), descending.data());
  } else {
    // Across table types: a copy first, which the engine then sorts in place.
    TransferFields all;
    all.fields = AllFieldsOf(driver);
    all.mode = all.fields.size() == driver.GetFieldCount() ? FieldListMode::kWholeRecords : FieldListMode::kFieldMap;
    // The copy has closed its work area by the time it returns, which leaves the engine free to
    // sort the table by name.
    FillCopy(driver, request, all, std::make_unique<CScope>(kScopeOfCommand, kScopeFromTop), false);
    result = EngineOrdinal865(database, target.c_str(), 0, nullptr, count, fields.data(), cases.data(),
                              descending.data());
  }
  RaiseOnEngineFailure(result);
  made.PutInPlace();
  // By now the request carries its own name again, so the table reported as saved is the one the
  // user asked for.
  NotifyFileSaved(FormatTableReference(request.tableName, request.databaseName, true), true, true);
}

int TotalToTable(CMerlaDriver &driver, TableRequest &request, const CVar &keyBlock,
                 const std::vector<std::string> &totalled, std::unique_ptr<CScope> scope) {
  // The target: the visible fields without BLOBs; numeric entries are summed.
  std::vector<TransferField> fields;
  if (!FieldListFields(fields)) fields = AllFieldsOf(driver);
  fields.erase(std::remove_if(fields.begin(), fields.end(), [](const TransferField &f) { return f.IsBlob(); }),
               fields.end());
  if (fields.empty()) RaiseError(kErrorNoFields);
  std::vector<TransferField> named;
  for (const std::string &name : totalled) {
    TransferField field = ResolveField(driver, name);
    // The fields to total must belong to this table; "alias->name" of another area finds its field
    // above but is refused here.
    if (field.driver != &driver) RaiseErrorText(kErrorInvalidField, name.c_str());
    named.push_back(field);
  }
  std::vector<size_t> sums;  // positions of the totalled entries
  for (size_t k = 0; k < fields.size(); ++k) {
    const TransferField &field = fields[k];
    bool numeric = false;
    if (field.driver) {
      numeric = CVar::Flags(field.driver->GetFieldReference(field.number)) & TF_NUMERIC;
    } else {
      // A calculated entry has no declared type, so its value on the current record decides
      // whether it can be summed.
      OwnedValue value;
      CalculatedValue(field, value);
      numeric = CVar::Flags(value.cell) & TF_NUMERIC;
    }
    if (!numeric) continue;
    // Without names every numeric field is summed. A field matches by driver and number, a
    // calculated entry by its name in any case.
    const bool listed = named.empty() || std::any_of(named.begin(), named.end(), [&](const TransferField &n) {
                          return field.driver ? n.driver == field.driver && n.number == field.number
                                              : strcasecmp(n.name.c_str(), field.name.c_str()) == 0;
                        });
    if (listed) sums.push_back(k);
  }
  TransferTarget made(request);
  CreateTargetTable(request, TargetDescriptors(fields, TargetDriverName(request), false), driver);
  uint32_t read = 0, written = 0;
  {
    ScratchTarget target(request);
    RecordCopier copier(fields, Positions(fields.size()), *target, false);
    std::vector<long double> totals(sums.size());
    auto keyOf = [&] {
      OwnedValue value;
      bool ran;
      {
        ConditionEvaluationScope judging(driver);
        ran = EvalCodeBlockValue(CVar::GetCodeBlock(keyBlock), value.cell);
      }
      if (!ran) RaiseLastError();
      // Keys are numbers, logicals, dates, texts or null; anything else has no key text.
      const uint32_t kinds = TF_NUMERIC | TF_LOGICAL | TF_CHARACTER | TF_DATE;
      // A null key is allowed and forms a group by its text like any other.
      if (value.cell.tag != TAG_NULL && !(CVar::Flags(value.cell) & kinds)) RaiseError(kErrorNoFieldDescriptor);
      // Groups are compared by this text, so two values that are written alike fall into the same
      // group.
      return FormatValueToText(value.cell, false);
    };
    auto numberOf = [&](const TransferField &field) -> long double {
      if (!field.driver) {
        OwnedValue value;
        CalculatedValue(field, value);
        return ValueToFloat(value.cell);
      }
      const CVar &reference = field.driver->GetFieldReference(field.number);
      // A blank number adds nothing to the sum.
      return field.driver->IsBlank(reference) ? 0.0L : field.driver->GetNumber(reference);
    };
    uint8_t *record = nullptr;
    std::string groupKey;
    // The sums are stored over what the group's first record brought. Positions in `fields` are
    // also the target's field numbers, because the target was created from that list.
    auto writeGroup = [&] {
      for (size_t s = 0; s < sums.size(); ++s) {
        OwnedValue sum;
        CVar::SetFloat(sum.cell, totals[s]);
        const uint16_t code =
            target->StoreFieldValue(record, target->GetFieldReference(static_cast<uint16_t>(sums[s])), sum.cell, true);
        if (code) RaiseStoreFailure(code);
      }
      RaiseOnEngineFailure(copier.WriteRecord(record));
      ++written;
    };
    WalkScope(driver, std::move(scope), [&] {
      driver.EnsureFetched();
      const std::string key = keyOf();
      // The group before is written first, since StartRecord hands out the same buffer again. Only
      // neighbours are compared: the keys A, A, B, A give three records, so the source should be
      // in key order to get one record per key.
      if (read > 0 && key != groupKey) writeGroup();
      if (read == 0 || key != groupKey) {
        groupKey = key;
        record = copier.StartRecord();
        // Fields that are not summed, numeric ones included, keep the values of the group's first
        // record.
        copier.CopyFields(record);
        std::fill(totals.begin(), totals.end(), 0.0L);
      }
      // Amounts of 10 and 5 under key A and 7 under key B are written as 15 and 7, with 3 records
      // read and 2 written.
      for (size_t s = 0; s < sums.size(); ++s) totals[s] += numberOf(fields[sums[s]]);
      ShowProgressCount(static_cast<int>(++read), "%d records totalled");
      return true;
    });
    // No change of key follows the last group, so it is written here; a scope without records
    // writes none.
    if (read > 0) writeGroup();
  }
  made.PutInPlace();
  ShowFinalProgressCount(static_cast<int>(read), "%d records totalled");
  ShowFinalProgressCount(static_cast<int>(written), "%d records generated");
  // The number of summed fields, not of records.
  return static_cast<int>(sums.size());
}

uint32_t JoinWith(CMerlaDriver &driver, TableRequest &request, CMerlaDriver &other, const CVar &condition,
                  const CVar &names) {
  std::vector<TransferField> listed;
  const std::vector<std::string> written = NamesOf(names);
  for (const std::string &name : written) {
    const size_t arrow = name.find("->");
    // A plain name found only in the other table is taken from there. A name both tables have
    // means this one's, and a name neither has is refused by ResolveField.
    if (arrow == std::string::npos && !driver.FindFieldReference(name.c_str()) &&
        other.FindFieldReference(name.c_str()))
      listed.push_back(ResolveField(other, name));
    else
      listed.push_back(ResolveField(driver, name));
  }
  // Calculated entries of the visible list are dropped from a join. If nothing else is left, the
  // fields of both tables are taken below.
  if (written.empty() && FieldListFields(listed))
    listed.erase(std::remove_if(listed.begin(), listed.end(), [](const TransferField &f) { return !f.driver; }),
                 listed.end());
  if (written.empty() && listed.empty()) {
    listed = AllFieldsOf(driver);
    for (const TransferField &field : AllFieldsOf(other)) listed.push_back(field);
  }
  if (listed.empty()) RaiseError(kErrorNoFields);
  TransferTarget made(request);
  CreateTargetTable(request, TargetDescriptors(listed, TargetDriverName(request), true), driver);
  uint32_t joined = 0;
  {
    ScratchTarget target(request);
    RecordCopier copier(listed, Positions(listed.size()), *target, false);
    for (driver.GoTop(false); !driver.IsEof(); driver.SkipNext(false)) {
      driver.EnsureFetched();
      // The other table is gone through from its top for every record of this one: 100 records
      // joined with 50 judge the condition 5,000 times.
      for (other.GoTop(false); !other.IsEof(); other.SkipNext(false)) {
        other.EnsureFetched();
        int truth;
        {
          // Both tables are marked as being judged while the condition runs, and the block ends
          // that before an error is raised.
          ConditionEvaluationScope judgingThis(driver), judgingOther(other);
          truth = EvalCodeBlockLogical(CVar::GetCodeBlock(condition));
        }
        if (truth < 0) RaiseLastError();
        if (truth != 1) continue;
        uint8_t *record = copier.StartRecord();
        copier.CopyFields(record);
        RaiseOnEngineFailure(copier.WriteRecord(record));
        ShowProgressCount(static_cast<int>(++joined), "%d records joined");
      }
    }
  }
  made.PutInPlace();
  ShowFinalProgressCount(static_cast<int>(joined), "%d records joined");
  return joined;
}

TransferFormats::TransferFormats() {
  // The engine's formats are saved first, since the destructor puts back what was read here.
  RaiseOnEngineFailure(EngineGetDateFormat(&m_dates));
  RaiseOnEngineFailure(EngineGetNumberFormat(&m_numbers));
  // Dates as YYYYMMDD, numbers with "." whatever the run time's decimal point.
  EngineDateFormat dates{{0, 0, 0, 0}, 2, 0, 1, 1, 1, 1};
  // Starts from the current format, so apart from the decimal separator the number settings stay
  // as they are.
  EngineNumberFormat numbers = m_numbers;
  numbers.decimalSeparator = '.';
  RaiseOnEngineFailure(EngineSetDateFormat(&dates));
  RaiseOnEngineFailure(EngineSetNumberFormat(&numbers));
}

TransferFormats::~TransferFormats() {
  // The results are not looked at: this may run while an error is ending the transfer.
  EngineSetDateFormat(&m_dates);
  EngineSetNumberFormat(&m_numbers);
}
