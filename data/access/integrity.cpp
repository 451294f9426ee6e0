// The integrity rules of a standard database: the Paradox tables' integrity
// links listed through the engine's descriptors, and added, changed and
// dropped by restructuring the dependent table, so that a failure leaves the
// table and its links as they were.
#include "data/access/integrity.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "data/access/reserved_area_table.h"
#include "data/engine/engine_calls.h"
#include "data/engine/engine_index_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/database_layer_services.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/window_helpers.h"

namespace {

constexpr int kErrorNotForThisDatabase = 236;
constexpr uint32_t kLinkAdd = 1;
constexpr uint32_t kLinkChange = 3;
constexpr uint32_t kLinkDrop = 4;
constexpr uint32_t kIndexAdd = 1;
constexpr size_t kMaxLinkFields = 16;
constexpr size_t kRuleNameLength = 31;
// The longest name given to an index made for a rule; longer ones are cut in `Restructure`.
constexpr size_t kIndexNameLength = 25;
constexpr uint16_t kCursorReadOnly = 1;
// The side a link is seen from, in its `type`. `ListRules` takes the links with this value, while
// `Restructure` writes 1, as it works on the dependent table.
constexpr uint32_t kMasterSide = 0;

uint16_t EngineOpenTableListCursor(ENGHandle database, ENGHandle *list) {
  return CallEngine(33, database, uint16_t{0}, uint16_t{0}, static_cast<const char *>(nullptr), list);
}
uint16_t EngineGetReferentialLink(ENGHandle cursor, uint16_t link, EngineReferentialIntegrity *record) {
  return CallEngine(1098, cursor, link, record);
}
uint16_t EngineRestructureTable(ENGHandle database, const EngineTableDescriptor *descriptor) {
  return CallEngine(240, database, uint16_t{1}, descriptor, static_cast<const char *>(nullptr),
                    static_cast<char *>(nullptr), static_cast<char *>(nullptr), uint16_t{0});
}

// A Paradox table opened read-only for a look at its structure.
class ParadoxCursor {
 public:
  // A failure is not reported but shows in `IsOpen`. When the table opens and its properties
  // cannot be read, the cursor is kept, and the destructor closes it.
  ParadoxCursor(ENGHandle database, const std::string &table) {
    if (EngineOpenTableCursor(database, table.c_str(), "PARADOX", nullptr, nullptr, 0, kCursorReadOnly, 0, 0, 0, nullptr,
                              &m_cursor) ||
        EngineGetCursorProperties(m_cursor, &m_properties))
      return;
    // The engine writes through the bare pointer, so the vector must have its full size first.
    // After a failed read it is emptied, which makes `IsOpen` false and every `FieldName` "".
    m_fields.resize(m_properties.fields);
    if (EngineGetFieldDescriptors(m_cursor, m_fields.data())) m_fields.clear();
  }
  ~ParadoxCursor() {
    if (m_cursor) EngineCloseHandle(&m_cursor);
  }
  ParadoxCursor(const ParadoxCursor &) = delete;
  ParadoxCursor &operator=(const ParadoxCursor &) = delete;

  bool IsOpen() const { return m_cursor && !m_fields.empty(); }
  ENGHandle Cursor() const { return m_cursor; }
  const EngineCursorProperties &Properties() const { return m_properties; }
  // The name of field n (1-based), "" when there is none.
  std::string FieldName(uint16_t n) const { return n >= 1 && n <= m_fields.size() ? m_fields[n - 1u].name : ""; }

 private:
  ENGHandle m_cursor = 0;
  EngineCursorProperties m_properties{};
  std::vector<EngineFieldDescriptor> m_fields;
};

// "C:\DATA\ORDERS.DB" -> "orders".
std::string TableNameOf(const char *path) {
  // The directory is cut before the extension, so a dot in a directory name does no harm:
  // "C:\DATA.OLD\ORDERS" gives "orders", where cutting at the dot first would leave only the drive
  // and "DATA". The colon covers "C:ORDERS.DB".
  std::string name = path;
  const size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  // Lower case throughout, so that names from the table list and names from links compare equal.
  // The cast to unsigned is needed because `tolower` is undefined for negative characters.
  for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// A table of the database for a look at its keys or fields: a name without
// an extension is a Paradox table's, as only they have keys here.
TableRequest LocalTableRequest(const std::string &table) {
  TableRequest request;
  // A database that cannot be opened raises its error here.
  if (!ParseTableOpenName(table, request, kParadoxFileType, 0, kChooseTableTitle)) request.tableName.clear();
  return request;
}

}  // namespace

CIndexConstraintInfo::~CIndexConstraintInfo() {
  for (CVar &record : fieldRecords) CVar::Release(record);
}

CIndexConstraintInfo::CIndexConstraintInfo(CIndexConstraintInfo &&other) noexcept
    : CConstraintInfo(std::move(other)), fieldRecords(std::move(other.fieldRecords)) {
  // Each cell must be released by exactly one owner. The source is left with no cells, so its
  // destructor does not release those that moved here.
  other.fieldRecords.clear();
}

void *CCordaIntegrity::GetInterface(int id) { return id == IID_IIntegrity ? static_cast<IIntegrity *>(this) : nullptr; }

// Adds to `rules` without clearing it, and refills `m_tables`, which `ListTables` answers from.
// False means the table list could not be opened, and `m_tables` is then empty.
bool CCordaIntegrity::ListRules(std::vector<CIntegrityRule> &rules) {
  m_tables.clear();
  ENGHandle list = 0;
  if (EngineOpenTableListCursor(m_database.handle, &list)) return false;
  std::vector<std::string> names;
  EngineTableListRecord entry{};
  // The names are collected and the list closed before any table is opened. Any result other than
  // 0 ends the loop, whether it is the end of the list or an error.
  while (EngineFetchNextRecord(list, 0, &entry, nullptr) == 0) {
    // Only Paradox tables have integrity links.
    if (strcasecmp(entry.extension, "DB") == 0 || strcasecmp(entry.extension, ".DB") == 0) names.emplace_back(entry.name);
  }
  EngineCloseHandle(&list);
  for (const std::string &table : names) {
    ParadoxCursor cursor(m_database.handle, table);
    // A table that cannot be opened is passed over without an error: neither its links nor its
    // name appear in the results.
    if (!cursor.IsOpen()) continue;
    m_tables.push_back(TableNameOf(table.c_str()));
    for (uint16_t n = 1; n <= cursor.Properties().referentialLinks; ++n) {
      EngineReferentialIntegrity link{};
      // Link numbers start at 1. Only links seen from the master's side are taken, so a rule is
      // listed with its master table and not again when the loop comes to the dependent one.
      if (EngineGetReferentialLink(cursor.Cursor(), n, &link) || link.type != kMasterSide) continue;
      CIntegrityRule rule;
      // The length is bounded by the array, as a name that fills it need not end with a zero.
      rule.name.assign(link.ruleName, strnlen(link.ruleName, sizeof link.ruleName));
      rule.dependentTable = TableNameOf(link.otherTable);
      rule.masterTable = TableNameOf(table.c_str());
      rule.flags = link.modifyRule ? kRuleCascade : 0;
      // Opened only for its field names. When that fails, the dependent names come out as "" while
      // the numbers are still filled from the link.
      ParadoxCursor dependent(m_database.handle, rule.dependentTable);
      for (uint16_t k = 0; k < link.fieldCount && k < kMaxLinkFields; ++k) {
        rule.masterFields.push_back(cursor.FieldName(link.fields[k]));
        // The engine counts fields from 1 and a rule from 0: field 3 of the table is stored as 2,
        // and `Restructure` adds the 1 again.
        rule.masterNumbers.push_back(static_cast<uint16_t>(link.fields[k] - 1));
        rule.dependentFields.push_back(dependent.FieldName(link.otherFields[k]));
        rule.dependentNumbers.push_back(static_cast<uint16_t>(link.otherFields[k] - 1));
      }
      rules.push_back(std::move(rule));
    }
  }
  return true;
}

// Describes one link operation on the dependent table, with an index where needed, and has the
// engine do both in a single call. An engine error is reported to the user here, and the caller
// gets false.
bool CCordaIntegrity::Restructure(const CIntegrityRule &rule, uint32_t operation) {
  CHourGlass wait;
  EngineReferentialIntegrity link{};
  // The copies may stop without writing a closing zero; the descriptors start out zeroed, and that
  // provides it.
  std::strncpy(link.ruleName, rule.name.c_str(), kRuleNameLength);
  link.type = 1;
  std::strncpy(link.otherTable, rule.masterTable.c_str(), sizeof link.otherTable - 1);
  link.modifyRule = (rule.flags & kRuleCascade) ? 1 : 0;
  // The shortest of the two lists and the engine's 16 places: with 2 dependent and 3 master
  // fields, 2 pairs are linked. The loop below can then overrun neither list nor the link's
  // arrays.
  const size_t count = std::min({rule.dependentNumbers.size(), rule.masterNumbers.size(), kMaxLinkFields});
  link.fieldCount = static_cast<uint16_t>(count);
  for (size_t k = 0; k < count; ++k) {
    link.fields[k] = static_cast<uint16_t>(rule.dependentNumbers[k] + 1);
    link.otherFields[k] = static_cast<uint16_t>(rule.masterNumbers[k] + 1);
  }
  EngineTableDescriptor table{};
  std::strncpy(table.tableName, rule.dependentTable.c_str(), sizeof table.tableName - 1);
  std::strcpy(table.driverType, "PARADOX");
  // The descriptor holds only pointers to this array, the link and the index. They are declared at
  // function level, since they must live until the restructure call has returned.
  const uint32_t operations[] = {operation};
  table.referentialCount = 1;
  table.referentialOperations = operations;
  table.referentialLinks = &link;
  // An index on the dependent fields, unless one has exactly them in order.
  EngineIndexDescription index{};
  const uint32_t indexOperations[] = {kIndexAdd};
  // Dropping a rule never asks for an index, and it does not remove one made earlier with the
  // rule.
  if (rule.createIndex && operation != kLinkDrop) {
    bool present = false;
    // This cursor closes at the end of the block, so it is no longer open on the table when the
    // restructure runs.
    ParadoxCursor dependent(m_database.handle, rule.dependentTable);
    for (uint16_t n = 1; dependent.IsOpen() && !present && n <= dependent.Properties().indexes; ++n) {
      EngineIndexDescription existing{};
      if (EngineGetIndexDescription(dependent.Cursor(), n, &existing)) continue;
      present = existing.keyFieldCount == count;
      // Number and order must both agree: for link fields 2, 1 an index over 1, 2 does not count,
      // nor does one over 2, 1, 3. An index whose description cannot be read is treated as no
      // match.
      for (size_t k = 0; present && k < count; ++k) present = existing.keyFields[k] == link.fields[k];
    }
    if (!present) {
      index.maintained = 1;
      index.keyFieldCount = static_cast<uint16_t>(count);
      std::copy(link.fields, link.fields + count, index.keyFields);
      // Only an index over several fields gets a name, made of the field names run together and
      // cut to 25 characters: "CUSTNO" and "ORDERNO" give "CUSTNOORDERNO". For a single field the
      // name stays empty.
      if (count > 1) {
        std::string name;
        for (const std::string &field : rule.dependentFields) name += field;
        std::strncpy(index.tagName, name.substr(0, kIndexNameLength).c_str(), sizeof index.tagName - 1);
      }
      table.indexCount = 1;
      table.indexOperations = indexOperations;
      table.indexes = &index;
    }
  }
  const uint16_t result = EngineRestructureTable(m_database.handle, &table);
  if (result) ReportEngineError(result, false);
  return result == 0;
}

bool CCordaIntegrity::AddRule(const CIntegrityRule &rule) { return Restructure(rule, kLinkAdd); }

bool CCordaIntegrity::DropRule(const CIntegrityRule &rule) { return Restructure(rule, kLinkDrop); }

// The old link goes and the new one comes in one restructure: when the new
// one cannot be made, nothing changed.
bool CCordaIntegrity::ChangeRule(const CIntegrityRule &rule) { return Restructure(rule, kLinkChange); }

// Appends at most one entry, the primary key. False means that the table did not open or its key
// could not be read, and `keys` is then unchanged.
bool CCordaIntegrity::ListKeys(const std::string &table, std::vector<CIndexConstraintInfo> &keys) {
  ReservedAreaTable open(LocalTableRequest(table));
  if (!open.Driver()) return false;
  CIndexConstraintInfo key;
  key.kind = kConstraintPrimaryKey;
  key.table = table;
  // On failure, cells already put into the records are released by the destructor of `key`.
  if (!open.Driver()->GetPrimaryKeyFields(key.fields, key.fieldRecords)) return false;
  keys.push_back(std::move(key));
  return true;
}

// The primary key is the only unique key listed, and its entry keeps the primary kind.
bool CCordaIntegrity::ListUniqueKeys(const std::string &table, std::vector<CIndexConstraintInfo> &keys) {
  return ListKeys(table, keys);
}

bool CCordaIntegrity::ListFields(const std::string &table, std::vector<std::string> &names, std::vector<CVar> &records) {
  // The table is a temporary and lasts just for this statement, so nothing stays open afterwards.
  return ReservedAreaTable(LocalTableRequest(table)).ListFields(names, records);
}

// Gives the names found by the last `ListRules`, which has to run first; before that the list is
// empty. The names are in lower case and without extension.
bool CCordaIntegrity::ListTables(std::vector<std::string> &names) {
  names = m_tables;
  return true;
}

// A null `database` means the current one of the work area context. The error is raised both when
// there is none and when the chosen one is not standard; without a database its text is empty. The
// check must come before `chosen` is dereferenced.
ISupports *NewIntegrity(SessionDatabase *database) {
  SessionDatabase *chosen = database ? database : CurrentContext().currentDatabase;
  if (!chosen || !chosen->standard) RaiseErrorText(kErrorNotForThisDatabase, chosen ? chosen->name.c_str() : "");
  return new CCordaIntegrity(*chosen);
}
