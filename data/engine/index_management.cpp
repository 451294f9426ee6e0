// The index commands' operations on a table driver: INDEX ON (CreateIndex),
// SET INDEX TO and USE ... INDEX (OpenIndexes), SET ORDER TO (SetOrder),
// CLOSE INDEXES, DELETE TAG and the copies between single-index files and
// tags. Koral tables read in their own layout have index files keyed by
// expressions (multiple-index files with tags, the production file named
// after the table, and single-index files); other tables have engine
// indexes made of key fields. The driver keeps the current index's
// description and its order number.

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/engine/command_scope.h"
#include "data/engine/command_lock.h"
#include "data/engine/engine_index_calls.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_name_calls.h"
#include "data/engine/field_references.h"
#include "data/engine/record_filter.h"
#include "data/engine/relation_layer.h"
#include "data/engine/table_driver.h"
#include "data/engine/transaction_log.h"
#include "foundation/file_name_resolution.h"
#include "foundation/locale.h"
#include "foundation/prompts.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/talk.h"
#include "script/vm/command_strings.h"

namespace {

constexpr int kErrorFileNotFound = 2;
constexpr int kErrorBadKeyExpression = 32;
constexpr int kErrorBadTagName = 71;
constexpr int kErrorNeedsExclusive = 110;
constexpr uint16_t kTagNameKind = 3;
constexpr size_t kCheckedNameSize = 261;  // the engine writes the name as it keeps it
constexpr int kErrorIndexNotFound = 53;
constexpr int kErrorTagNotFound = 53;
constexpr int kErrorNotPossible = 236;
// The file type of single-index files and the save dialog's title for one.
constexpr int kSingleIndexFileType = 33;
constexpr UINT kCreateIndexFileTitle = 20599;
constexpr int kErrorIndexFileNotFound = 237;
constexpr int kErrorPrimaryNotFirst = 345;
constexpr int kErrorPrimaryNotConsecutive = 346;
constexpr uint16_t kCallbackCreatingIndex = 1;
constexpr uint16_t kCallbackOpeningIndex = 3;

std::string NamePart(const std::string &name) {
  const size_t slash = name.find_last_of("\\/:");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool HasPath(const std::string &name) { return name.find_first_of(":\\/") != std::string::npos; }
bool HasExtension(const std::string &name) { return NamePart(name).find('.') != std::string::npos; }
bool HasWildcards(const std::string &name) { return name.find_first_of("*?") != std::string::npos; }

std::string WithoutExtension(const std::string &name) { return name.substr(0, name.rfind('.')); }

bool IsMultipleIndexName(const std::string &name) {
  return HasExtension(name) && IndexNameUpper(name.substr(name.rfind('.') + 1)) == "MDX";
}

std::string Text(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }

// The records of a scoped index build, given to the engine as a record
// filter for the length of the build.
class BuildRecords {
 public:
  BuildRecords(ENGHandle cursor, std::vector<uint32_t> records) : m_filter(cursor), m_records(std::move(records)) {
    std::sort(m_records.begin(), m_records.end());
  }
  uint16_t Install() { return m_filter.Install(kBuildFilterPriority, {}, &Admits, reinterpret_cast<uintptr_t>(this)); }

 private:
  static constexpr uint16_t kBuildFilterPriority = 0;
  static int16_t Admits(uintptr_t self, void *, uint32_t record) {
    const std::vector<uint32_t> &records = reinterpret_cast<BuildRecords *>(self)->m_records;
    return std::binary_search(records.begin(), records.end(), record) ? 1 : 0;
  }
  CEngineFilter m_filter;
  std::vector<uint32_t> m_records;
};

// The table's filter switched off for a while.
class FilterOff {
 public:
  explicit FilterOff(CFilter *filter) : m_filter(filter) {
    if (m_filter) m_filter->SetActive(false);
  }
  ~FilterOff() {
    if (m_filter) m_filter->SetActive(true);
  }
  FilterOff(const FilterOff &) = delete;
  FilterOff &operator=(const FilterOff &) = delete;

 private:
  CFilter *m_filter;
};

}  // namespace

std::vector<std::string> KeyExpressionParts(const std::string &text) {
  std::vector<std::string> parts(1);
  int depth = 0;
  char quote = 0;
  for (const char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (c == ',' && depth == 0) {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  return parts;
}

std::string IndexFileOf(const EngineIndexDescription &d) { return Text(d.indexName, sizeof d.indexName); }
std::string IndexNameUpper(std::string name) {
  BufferToUpper(name.data(), static_cast<int>(name.size()));
  return name;
}

std::string IndexTagOf(const EngineIndexDescription &d) { return Text(d.tagName, sizeof d.tagName); }

bool IndexFileMatches(const std::string &given, const std::string &file) {
  if (given.empty()) return true;
  const std::string name = IndexNameUpper(given), stored = IndexNameUpper(file);
  if (HasPath(name)) return (HasExtension(name) ? name : name + ".NDX") == stored || name == WithoutExtension(stored);
  const std::string part = NamePart(stored);
  return HasExtension(name) ? part == name : WithoutExtension(part) == name;
}

void CMerlaDriver::RefreshIndexInfo() {
  EngineGetCursorProperties(m_cursor, &m_properties);
  m_index = EngineIndexDescription{};
  m_orderNumber = 0;
  uint16_t number = 0;
  if (m_properties.indexes && Ordinal238WithCharset("", "", number) == 0 && number != 0 &&
      GetIndexDescriptionWithCharset(m_cursor, 0, m_index) == 0)
    m_orderNumber = number;
}

bool CMerlaDriver::BorrowKeyFields(const EngineFieldDescriptor *fields, uint16_t count) {
  if (!m_closed || !fields) return false;
  m_descriptors.assign(fields, fields + count);
  m_fieldRefs.assign(count, CVar{});
  for (uint16_t n = 0; n < count; ++n)
    BuildFieldReference(m_fieldRefs[n], m_descriptors[n], true, static_cast<int16_t>(m_slot), n, true);
  SetClosed(false);
  return true;
}

void CMerlaDriver::LendForCallbacks(const std::string &tableName) {
  m_tableName = tableName;
  m_koral = true;  // only Koral tables have their keys made by the host
  // Outside a key's record it stands at the end, where fields read blank:
  // the engine asks for a key's type before it hands over any record.
  m_fetched = m_eof = true;
}

void CMerlaDriver::ReturnKeyFields() {
  for (CVar &cell : m_fieldRefs) CVar::Release(cell);
  m_fieldRefs.clear();
  m_descriptors.clear();
  SetClosed(true);
}

bool CMerlaDriver::FindIndex(const std::string &file, const std::string &tag, EngineIndexDescription &out) {
  if (!m_koral) {
    uint16_t number = 0;
    return Ordinal238WithCharset(file, tag, number) == 0 && number != 0 &&
           GetIndexDescriptionWithCharset(m_cursor, number, out) == 0;
  }
  const std::string wanted = IndexNameUpper(tag);
  for (const EngineIndexDescription &d : IndexDescriptions()) {
    if (!IndexFileMatches(file, IndexFileOf(d))) continue;
    // A name alone may be a single-index file or a tag.
    const bool byFile = !file.empty() && (tag.empty() || !d.maintained);
    if ((wanted.empty() && byFile) || (!wanted.empty() && IndexNameUpper(IndexTagOf(d)) == wanted) ||
        (file.empty() && wanted.empty())) {
      out = d;
      return true;
    }
  }
  return false;
}

std::vector<EngineIndexDescription> CMerlaDriver::IndexDescriptions() {
  std::vector<EngineIndexDescription> all(GetIndexCount());
  if (!all.empty() && EngineOrdinal1067(m_cursor, all.data()) != 0) all.clear();
  for (EngineIndexDescription &d : all) IndexDescriptionToProgram(d);
  return all;
}

bool CMerlaDriver::IsProductionIndexOpen(std::string &name) {
  for (const EngineIndexDescription &d : IndexDescriptions())
    if (d.maintained && IndexNameUpper(WithoutExtension(NamePart(IndexFileOf(d)))) ==
                            IndexNameUpper(WithoutExtension(NamePart(m_tableName)))) {
      name = IndexFileOf(d);
      return true;
    }
  return false;
}

void CMerlaDriver::SwitchToIndex(const EngineIndexDescription &d, bool keepCurrent) {
  const uint16_t result =
      SwitchIndexWithCharset(m_cursor, IndexFileOf(d), IndexTagOf(d), keepCurrent ? 1 : 0);
  if (result == kEngIndexNotFound || result == kEngBadTagName)
    RaiseErrorText(kErrorTagNotFound, IndexTagOf(d).c_str());
  if (result) ReportEngineError(result, true);
}

uint16_t CMerlaDriver::OpenIndexes(const std::vector<std::string> &names, const std::string &orderTag,
                                   const std::string &orderFile, std::string *orderName) {
  m_orderNumber = 0;
  if (!m_koral && !names.empty()) RaiseError(kErrorNotPossible);
  GetEngineInterface()->SetCallbackDriver(this, kCallbackOpeningIndex);
  std::string production;
  IsProductionIndexOpen(production);
  std::string firstSingle;
  bool added = false;
  for (const std::string &given : names) {
    if (HasWildcards(given)) break;  // the list ends at a name with wildcards
    // A name without extension is a multiple-index file when one exists.
    std::string name = given;
    uint16_t result = kEngIndexNotFound;
    if (!HasExtension(name)) result = OpenIndexWithCharset(name + ".MDX");
    if (result == kEngIndexNotFound || result == kEngFileNotFound) {
      if (IndexFileMatches(name, production) && IsMultipleIndexName(production)) continue;
      result = OpenIndexWithCharset(name);
      if (result == 0 && !IsMultipleIndexName(name) && firstSingle.empty()) firstSingle = name;
    }
    if (result == kEngIndexAlreadyOpen) continue;
    if (result) ReportEngineError(result, true);
    added = true;
    EngineGetCursorProperties(m_cursor, &m_properties);
  }
  if (added || !orderTag.empty()) {
    EngineIndexDescription order{};
    bool found;
    if (!orderTag.empty()) {
      found = FindIndex(orderFile, orderTag, order);
      if (!found) RaiseErrorText(kErrorTagNotFound, orderTag.c_str());
    } else {
      found = !firstSingle.empty() && FindIndex(firstSingle, "", order);
    }
    if (found) {
      CommitRecord();
      SwitchToIndex(order, false);
      if (orderName) *orderName = IndexTagOf(order).empty() ? IndexFileOf(order) : IndexTagOf(order);
      GoTop(false);
    }
  }
  RefreshIndexInfo();
  TalkOrder(false);
  return 0;
}

uint16_t CMerlaDriver::CloseIndexes() {
  uint16_t result = 0;
  if (GetIndexCount() == 0) {
    RecordEngineFailure(0);
    return 0;
  }
  RequireNoTransaction();
  ClearKeyRange();
  if (HasOrder() && !m_index.maintained) {
    CommitRecord();
    EnsureFetched();
    result = EngineSwitchCursorIndex(m_cursor, "", "", 0, m_eof ? 0 : 1);
  }
  std::string previous;
  for (const EngineIndexDescription &d : IndexDescriptions()) {
    if (d.maintained || IndexFileOf(d) == previous) continue;
    previous = IndexFileOf(d);
    if (const uint16_t closed = CloseIndexWithCharset(previous)) result = closed;
  }
  if (m_hasTemporaryIndex) {
    RelationSyncPause pause(*this);
    DeleteIndexWithCharset(IndexFileOf(m_temporaryIndex), IndexTagOf(m_temporaryIndex));
    m_hasTemporaryIndex = false;
  }
  RefreshIndexInfo();
  RecordEngineFailure(result);
  return result;
}

void CMerlaDriver::SetOrder(const std::string &file, const std::string &tag, uint16_t number, bool talk,
                            bool temporary) {
  RefuseWhileJudged();
  LogCurrentTableChange(*this, kLogOrderChanged);
  EngineIndexDescription chosen{};
  bool natural = false;
  if (!tag.empty()) {
    bool found = FindIndex(file, tag, chosen);
    // Server tables: the tag may carry the table's owner prefix.
    const size_t dot = m_tableName.find('.');
    if (!found && !m_koral && !m_standard && dot != std::string::npos)
      found = FindIndex(file, m_tableName.substr(0, dot + 1) + tag, chosen);
    if (!found) RaiseErrorText(kErrorTagNotFound, tag.c_str());
  } else if (number == 0) {
    natural = true;
  } else if (!IndexByNumber(number, file, chosen)) {
    RaiseErrorText(kErrorTagNotFound, "");
  }
  ClearKeyRange();
  CommitRecord();
  EnsureFetched();
  const bool onRecord = !m_eof && !m_bof;
  const uint16_t result = natural ? EngineSwitchCursorIndex(m_cursor, "", "", 0, onRecord ? 1 : 0)
                                  : SwitchIndexWithCharset(m_cursor, IndexFileOf(chosen), IndexTagOf(chosen),
                                                           onRecord ? 1 : 0);
  if (result == kEngIndexNotFound || result == kEngBadTagName) RaiseErrorText(kErrorTagNotFound, tag.c_str());
  if (result) ReportEngineError(result, true);
  RefreshIndexInfo();
  if (onRecord) {
    FetchCurrent();
  } else {
    GoTop(false);
  }
  if (temporary) {
    m_temporaryIndex = m_index;
    m_hasTemporaryIndex = true;
  } else if (m_hasTemporaryIndex && IndexFileOf(m_temporaryIndex) == IndexFileOf(m_index) &&
             IndexTagOf(m_temporaryIndex) == IndexTagOf(m_index)) {
    m_hasTemporaryIndex = false;
  }
  if (talk) TalkOrder(false);
}

void CMerlaDriver::TalkOrder(bool always) {
  if (!GetRuntimeSettings().talk) return;
  if (HasOrder())
    ShowTalkMessage("Master index: " + CurrentOrderName(), false);
  else if (always)
    ShowTalkMessage("Database is in natural order", false);
}

uint16_t CMerlaDriver::CreateIndex(const std::string &expression, uint16_t flags, const std::string &condition,
                                   const std::string &singleFile, const std::string &multipleFile,
                                   const std::string &tag, bool makeCurrent) {
  RefuseWhileJudged();
  std::unique_ptr<CScope> buildScope = std::move(m_indexBuildScope);
  EndProgressLine();
  BeforeMove();
  const bool isTag = flags & kIndexTag;
  const bool primary = flags & kIndexPrimary;
  if (primary && !TableSupportsPrimaryKey()) RaiseError(kErrorNotPossible);
  EngineIndexDescription d{};
  std::string file;
  if (!isTag) {
    if (m_koral) {
      // A missing name, or one with wildcards, is asked for in the save
      // dialog; a cancelled dialog creates nothing.
      if (singleFile.empty() || HasWildcards(singleFile)) {
        CFileName chosen;
        if (!ResolveFileNameWithDialog(chosen, kSingleIndexFileType, singleFile.empty() ? "*" : singleFile.c_str(),
                                       kResolveWrite, kCreateIndexFileTitle))
          return 0;
        file = chosen.Text();
      } else {
        file = singleFile;
      }
    } else if (primary) {
      d.primary = 1;
    }
  } else if (!m_koral) {
    if (!multipleFile.empty()) RaiseError(kErrorNotPossible);
    file = tag;
  } else {
    // A tag is kept up to date by every user of the table, so only one who
    // holds the table alone may add it.
    if (!m_exclusive) RaiseErrorText(kErrorNeedsExclusive, GetTableNameBuffer());
    // A level-3 table's memo file must be raised to level 5 before the table
    // takes a tag.
    if (m_properties.tableLevel == 3 && m_hasBlobFields)
      if (const uint16_t result = UpgradeForTag()) return result;
    // The tag must be a name the table's character set and driver can hold.
    char checked[kCheckedNameSize] = {};
    const std::string languageDriver(m_properties.languageDriver,
                                     strnlen(m_properties.languageDriver, sizeof m_properties.languageDriver));
    if (CallEngineWithKeyCharset(m_properties.driverType, tag.c_str(), checked, kTagNameKind,
                                 languageDriver.c_str()) != 0)
      RaiseErrorText(kErrorBadTagName, tag.c_str());
    if (!multipleFile.empty()) {
      EngineIndexDescription known{};
      file = FindIndex(multipleFile, "", known) ? IndexFileOf(known) : multipleFile;
      if (!HasExtension(file)) file += ".MDX";
    }
  }
  // The key: each value the expression lists is compiled and run once on
  // the current record; the values that name fields of this table are the
  // key fields.
  const std::vector<std::string> parts = KeyExpressionParts(expression);
  std::vector<uint16_t> keyFields;
  bool allFields = true;
  for (std::string part : parts) {
    CVar block, value;
    CVar::Init(block);
    CVar::Init(value);
    bool ran = MakeXbaseBlockFromText(part.c_str(), block);
    if (ran) {
      ConditionEvaluationScope judging(*this);
      ran = EvalCodeBlockValue(CVar::GetCodeBlock(block), value);
    }
    CVar::Release(block);
    CVar::Release(value);
    if (!ran) RaiseLastError();
    part.erase(0, part.find_first_not_of(' '));
    part.erase(part.find_last_not_of(' ') + 1);
    const CVar *reference = FindFieldReference(part.c_str());
    if (reference) keyFields.push_back(static_cast<uint16_t>(ReadFieldRef(*reference).number + 1));
    else allFields = false;
  }
  if (!m_koral) {
    if (!allFields || keyFields.empty() || keyFields.size() > 16) RaiseError(kErrorNotPossible);
    if (primary && HasConstraint(kConstraintPrimary)) {
      if (keyFields[0] != 1) RaiseError(kErrorPrimaryNotFirst);
      for (size_t i = 1; i < keyFields.size(); ++i)
        if (keyFields[i] != keyFields[i - 1] + 1) RaiseError(kErrorPrimaryNotConsecutive);
    }
    if (!isTag && !primary && keyFields.size() == 1)
      file = FieldDescriptors()[keyFields[0] - 1].name;
    d.keyFieldCount = static_cast<uint16_t>(keyFields.size());
    std::copy(keyFields.begin(), keyFields.end(), d.keyFields);
    d.maintained = 1;
    if (!isTag && !primary && file.empty()) RaiseError(kErrorNotPossible);
    // An engine index holds every record: no condition or scope limits it.
    if (!condition.empty() || buildScope) RaiseError(kErrorNotPossible);
  } else if (allFields && keyFields.size() == 1 && expression.find(',') == std::string::npos) {
    d.keyFieldCount = 1;
    d.keyFields[0] = keyFields[0];
  } else {
    d.expression = 1;
    std::strncpy(d.keyExpression, expression.c_str(), sizeof d.keyExpression - 1);
  }
  if (!condition.empty()) {
    d.subset = 1;
    std::strncpy(d.condition, condition.c_str(), sizeof d.condition - 1);
  }
  d.unique = (flags & kIndexUnique) ? 1 : 0;
  d.descending = (flags & kIndexDescending) ? 1 : 0;
  std::strncpy(d.indexName, file.c_str(), sizeof d.indexName - 1);
  if (isTag) std::strncpy(d.tagName, tag.c_str(), sizeof d.tagName - 1);

  // A scope's records are those it visits in the order in use, so they are
  // walked before the order is switched off.
  std::optional<BuildRecords> scoped;
  if (buildScope) {
    std::vector<uint32_t> records;
    WalkScope(*this, std::move(buildScope), [&] {
      records.push_back(GetRecordNumber());
      return true;
    });
    scoped.emplace(m_cursor, std::move(records));
  }

  // The order is switched off while the index is made (the description
  // kept until here, so that a key that fails above leaves the order as it
  // was), and the table's relations keep it where it is meanwhile. The
  // engine makes an index of the records the cursor's active filters
  // accept: the table's filter is off meanwhile, and a scope's records
  // are the one filter on.
  // A single-index file is made by one user alone in shared use: nobody
  // changes records meanwhile.
  CommandLock lock(*this, m_koral && !isTag && !m_readOnly && IsUnlocked());
  uint16_t result;
  {
    RelationSyncPause pause(*this);
    FilterOff filterOff(m_filter.get());
    if (scoped && (result = scoped->Install()) != 0) ReportEngineError(result, true);
    GetEngineInterface()->SetCallbackDriver(this, kCallbackCreatingIndex);
    if (HasOrder() || m_properties.indexes) EngineSwitchCursorIndex(m_cursor, "", "", 0, 0);
    m_index = EngineIndexDescription{};
    m_orderNumber = 0;
    result = AddIndexWithCharset(d);
    if (result == kEngIndexExists) {
      const RuntimeSettings &settings = GetRuntimeSettings();
      if (settings.safety && !(flags & kIndexNoQuestion) && !AskSaveFile(isTag ? tag : file, false)) {
        RefreshIndexInfo();
        return 0;
      }
      DeleteIndexWithCharset(isTag ? "" : IndexFileOf(d), IndexTagOf(d));
      result = AddIndexWithCharset(d);
    }
    RefreshIndexInfo();
    scoped.reset();
  }
  if (result == kEngBadKeyExpression) {
    // The expression's own error gives way to the index's.
    PendingRuntimeError() = PendingError{};
    RaiseErrorText(kErrorBadKeyExpression, expression.c_str());
  }
  if (result) ReportEngineError(result, true);
  lock.Release();
  m_hasIndexDescriptor = true;
  if (makeCurrent) {
    if (m_koral && !isTag) {
      GetEngineInterface()->SetCallbackDriver(this, kCallbackOpeningIndex);
      const uint16_t opened = OpenIndexWithCharset(file);
      if (opened && opened != kEngIndexAlreadyOpen) RaiseErrorText(kErrorFileNotFound, file.c_str());
    }
    EngineIndexDescription made{};
    if (FindIndex(isTag ? "" : file, isTag ? tag : "", made)) {
      SwitchToIndex(made, false);
      RefreshIndexInfo();
      GoTop(false);
    }
  }
  return 0;
}

namespace {

// The key expression of an index description (a field index names its field).
std::string KeyExpressionOf(CMerlaDriver &driver, const EngineIndexDescription &d) {
  if (d.expression || d.keyFieldCount == 0) return Text(d.keyExpression, sizeof d.keyExpression);
  return driver.FieldDescriptors()[d.keyFields[0] - 1].name;
}

// The driver's order and record before index copies, which make indexes
// without making them current; Restore puts the driver back on them (the
// end of the table when the record cannot be reached).
class OrderAndRecord {
 public:
  explicit OrderAndRecord(CMerlaDriver &driver)
      : m_driver(driver), m_order(driver.CurrentIndex()), m_hadOrder(driver.HasOrder()) {
    driver.EnsureFetched();
    m_record = driver.IsEof() ? 0 : driver.GetRecordNumber();
  }
  void Restore() {
    if (m_hadOrder) m_driver.SetOrder(IndexFileOf(m_order), IndexTagOf(m_order), 0, false, false);
    if (m_record && m_driver.GoToRecord(m_record, false) == 0) return;
    m_driver.GoBottom(false);
    if (!m_driver.IsEof()) m_driver.SkipNext(false);
  }

 private:
  CMerlaDriver &m_driver;
  EngineIndexDescription m_order;
  bool m_hadOrder;
  uint32_t m_record = 0;
};

}  // namespace

bool CMerlaDriver::CopyIndexFilesToTags(const std::vector<std::string> &names, const std::string &target) {
  if (!m_koral) RaiseError(kErrorNotPossible);
  OrderAndRecord before(*this);
  for (const std::string &name : names) {
    EngineIndexDescription d{};
    if (!FindIndex(name, "", d) || d.maintained) RaiseErrorText(kErrorIndexFileNotFound, name.c_str());
    const uint16_t flags = kIndexTag | (d.unique ? kIndexUnique : 0);
    CreateIndex(KeyExpressionOf(*this, d), flags, "", "", target, WithoutExtension(NamePart(IndexFileOf(d))), false);
  }
  before.Restore();
  return true;
}

bool CMerlaDriver::CopyTagToIndexFile(const std::string &tag, const std::string &file, const std::string &target) {
  if (!m_koral) RaiseError(kErrorNotPossible);
  EngineIndexDescription d{};
  if (!FindIndex(file, tag, d) || !d.maintained) RaiseErrorText(kErrorTagNotFound, tag.c_str());
  CommandLock lock(*this, true);
  OrderAndRecord before(*this);
  CreateIndex(KeyExpressionOf(*this, d), d.unique ? kIndexUnique : 0, "", target, "", "", false);
  before.Restore();
  lock.Release();
  return true;
}

bool CMerlaDriver::DeleteTags(const std::vector<std::pair<std::string, std::string>> &pairs) {
  BeforeMove();
  RelationSyncPause pause(*this);
  RecordEngineFailure(0);
  if (pairs.empty()) {
    if (!TableSupportsPrimaryKey()) RaiseError(kErrorNotPossible);
    if (!DropPrimaryKey()) {
      // A refused statement or engine call leaves its error pending; only a
      // missing service speaks through the error word.
      RaisePendingRuntimeError();
      RaiseLastError();
    }
    RefreshIndexInfo();
    return true;
  }
  for (const auto &[file, given] : pairs) {
    std::string tag = given;
    if (tag.size() >= 2 && tag.front() == ':' && tag.back() == ':') tag = tag.substr(1, tag.size() - 2);
    EngineIndexDescription d{};
    if (!FindIndex(file, tag, d)) {
      if (!tag.empty()) RaiseErrorText(kErrorTagNotFound, tag.c_str());
      RaiseErrorText(kErrorIndexFileNotFound, file.c_str());
    }
    if (HasOrder() && IndexFileOf(d) == IndexFileOf(m_index) && IndexTagOf(d) == IndexTagOf(m_index))
      SetOrder("", "", 0, false, false);
    const uint16_t result = DeleteIndexWithCharset(IndexFileOf(d), d.maintained || !m_koral ? IndexTagOf(d) : "");
    if (result == kEngIndexNotFound) RaiseErrorText(kErrorTagNotFound, tag.c_str());
    if (result) ReportEngineError(result, true);
    RefreshIndexInfo();
  }
  return true;
}
