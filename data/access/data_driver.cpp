// The data driver of local tables: the engine's catalogues of one driver,
// value conversions to and from the engine's field formats, and creation
// and restructuring through the engine's table descriptor. A restructure
// replaces the table through the engine's rename journal, so a failure at
// any rename leaves the old table whole.
#include "data/access/data_driver.h"

#include <strings.h>

#include <cmath>
#include <cstring>

#include "data/access/sql_data_driver.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_name_calls.h"
#include "data/engine/table_name_calls.h"
#include "data/engine/engine_settings.h"
#include "data/engine/field_description.h"
#include "data/engine/validity_checks.h"
#include "data/engine/work_area_context.h"
#include "foundation/dates.h"
#include "foundation/interface_ids.h"
#include "foundation/locale.h"
#include "foundation/packed_decimal.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/times.h"

namespace {

// The primary index of a definition: its key fields by their numbers.
EngineIndexDescription PrimaryIndexOf(const TableDefinition &definition) {
  EngineIndexDescription primary{};
  primary.primary = 1;
  primary.unique = 1;
  primary.maintained = 1;
  // The outer loop runs over the key names, so the index keeps the key's order and not the
  // table's: with the fields A, B, C and the key C, A the numbers are 3, 1. Names that match no
  // field are left out, and 16 key fields are the limit.
  for (const std::string &key : definition.primaryKey)
    for (size_t i = 0; i < definition.fields.size() && primary.keyFieldCount < 16; ++i)
      if (strcasecmp(definition.fields[i].name.c_str(), key.c_str()) == 0)
        primary.keyFields[primary.keyFieldCount++] = static_cast<uint16_t>(i + 1);
  return primary;
}

constexpr int kWrongTypeError = 26;
constexpr int kTypeMismatchError = 163;
constexpr uint16_t kLockFieldType = 519;
constexpr int32_t kUnconfiguredTableLevel = 4;  // the creation level before the configuration is read
constexpr UINT kDateKeyword = 34000;
constexpr UINT kTimeKeyword = 34002;
// The memo and index block settings of the program, in 64- and 512-byte
// units, until the engine's table-creation configuration gives its own.
constexpr int kMemoBlockSetting = 8;
constexpr int kIndexBlockSetting = 1;

// What the engine is to do with an entry of a field, index, check or security list. Such a list
// goes with an equally long list of these operations.
constexpr uint32_t kOpKeep = 0, kOpAdd = 1, kOpModify = 3, kOpDrop = 4;
constexpr size_t kLanguageDriverNameSize = 32;  // the engine's name field

// Engine logical types.
enum : uint16_t {
  kString = 1, kDate = 2, kBlob = 3, kBool = 4, kShort = 5, kLong = 6, kFloat = 7, kBcd = 8, kBytes = 9,
  kTime = 10, kTimestamp = 11, kWord = 12, kAutoInc = 13, kVarBytes = 15, kLockInfo = 16,
};

void CopyText(char *to, const std::string &from, size_t size) {
  // strncpy leaves a full buffer without a terminator, so one byte is held back for it: a buffer
  // of 32 takes 31 characters. The size must be at least 1.
  std::strncpy(to, from.c_str(), size - 1);
  to[size - 1] = '\0';
}

bool IsNumberTag(uint8_t tag) { return tag == TAG_INT || tag == TAG_FLOAT || tag == TAG_BLANK_INT || tag == TAG_BLANK_FLOAT; }
// This relies on the blank tags lying in one run from TAG_BLANK_INT to TAG_BLANK.
bool IsBlankTag(uint8_t tag) { return tag >= TAG_BLANK_INT && tag <= TAG_BLANK; }

long double NumberOf(const CVar &value) {
  if (value.tag == TAG_INT) return value.w0.n;
  if (value.tag == TAG_FLOAT) return CVar::GetFloat(value);
  // Blank numbers count as 0. ValueToField depends on this, since IsNumberTag lets them through
  // and they are then written as 0.
  return 0;
}

bool NameEquals(const char *a, size_t size, const std::string &b) {
  // The first text is a field of fixed size that need not be terminated, so the comparison is
  // bounded, and a second text as long as the field or longer is refused before a[b.size()] is
  // read.
  return strncasecmp(a, b.c_str(), size) == 0 && b.size() < size && a[b.size()] == '\0';
}

// The engine's options: values as NUL-terminated decimal texts.
struct Options {
  std::vector<EngineFieldDescriptor> descriptors;
  std::string data;
  void Add(const char *name, const std::string &value) {
    EngineFieldDescriptor d{};
    CopyText(d.name, name, sizeof d.name);
    // Values are found by offset and not by pointer, so the data may move while it grows. With
    // "512" and then "1024" the first gets offset 0 and length 4, the second offset 4 and length
    // 5, as the length counts the terminator.
    d.offset = static_cast<uint16_t>(data.size());
    d.length = static_cast<uint16_t>(value.size() + 1);
    data += value;
    data.push_back('\0');
    descriptors.push_back(d);
  }
};

// Points the descriptor at the field, index and check lists with their
// operations (an empty list as none).
void PointAtLists(EngineTableDescriptor &d, std::vector<EngineFieldDescriptor> &fields, std::vector<uint32_t> &fieldOps,
                  std::vector<EngineIndexDescription> &indexes, std::vector<uint32_t> &indexOps,
                  std::vector<EngineValidityCheck> &checks, std::vector<uint32_t> &checkOps) {
  // The descriptor only borrows the vectors' storage. They must be complete before this call,
  // since a later push_back could move them, and they must live until the engine call is over.
  d.fieldCount = static_cast<uint16_t>(fields.size());
  d.fieldOperations = fieldOps.empty() ? nullptr : fieldOps.data();
  d.fields = fields.empty() ? nullptr : fields.data();
  d.indexCount = static_cast<uint16_t>(indexes.size());
  d.indexOperations = indexOps.data();
  d.indexes = indexes.data();
  d.validityCheckCount = static_cast<uint16_t>(checks.size());
  d.validityCheckOperations = checkOps.data();
  d.validityChecks = checks.data();
}

// DataDriverOptions: block sizes of Koral tables, the level (flag 8), the
// language driver.
void DataDriverOptions(EngineTableDescriptor &d, Options &o, bool koral, uint32_t flags,
                       const std::string &languageDriver, int16_t level) {
  if (koral) {
    // Sizes are cut down to whole units, and settings below one unit fall back on the constants: a
    // memo size of 1000 gives 1000 / 64 = 15 and so 960 bytes, and a size of 0 gives 8 * 64 = 512.
    const TableCreateDefaults &configured = CurrentTableCreateDefaults();
    const int memoSetting = configured.memoBlockSize >= 64 ? configured.memoBlockSize / 64 : kMemoBlockSetting;
    const int indexSetting = configured.indexBlockSize >= 512 ? configured.indexBlockSize / 512 : kIndexBlockSetting;
    o.Add("MEMO FILE BLOCK SIZE", std::to_string(memoSetting * 64));
    // An index block is never below two units: a configured 512 gives 1, is raised to 2 and
    // written as 1024, while 2048 gives 4 and stays 2048.
    o.Add("MDX BLOCK SIZE", std::to_string((indexSetting <= 1 ? 2 : indexSetting) * 512));
    // CreateTable passes level 0 and so writes no LEVEL; RestructureTable passes the level of the
    // definition.
    if ((flags & 8) && level) o.Add("LEVEL", std::to_string(level));
  }
  if (!languageDriver.empty()) o.Add("LANGDRIVER", languageDriver);
  if (o.descriptors.empty()) return;
  d.optionCount = static_cast<uint16_t>(o.descriptors.size());
  d.options = o.descriptors.data();
  d.optionData = o.data.data();
}

// Engine calls that must neither prompt nor call back for index keys.
template <typename F>
uint16_t Quietly(F call) {
  // The former values are put back and not zeros, so a call made while prompts are already
  // suppressed leaves them suppressed.
  int32_t prompts = EnginePromptsSuppressed(), callbacks = EngineIndexCallbacksSuppressed();
  EnginePromptsSuppressed() = 1;
  EngineIndexCallbacksSuppressed() = 1;
  uint16_t result = call();
  EnginePromptsSuppressed() = prompts;
  EngineIndexCallbacksSuppressed() = callbacks;
  return result;
}

// The character set of the table's language driver, when its code page is
// not the program's: names and string checks go to the engine in it.
class TableCharset {
 public:
  // 0, or the engine's result when the language driver cannot be opened. No
  // name is the driver type's configured language driver, which the engine
  // then gives the table.
  uint16_t Open(const std::string &languageDriver, const std::string &driverType) {
    const std::string name =
        languageDriver.empty() ? GetDriverLanguageDriver(driverType.c_str(), kLanguageDriverNameSize) : languageDriver;
    if (name.empty()) return 0;
    const int result = m_locale.OpenDriver(name.c_str());
    if (result) return static_cast<uint16_t>(result);
    // Without a descriptor the program's set is the ANSI one.
    const LocaleDescriptor *program = CurrentLocale().Descriptor(), *table = m_locale.Descriptor();
    m_convert = program ? program->codePage != table->codePage : table->platform != kPlatformWindows;
    return 0;
  }
  void Convert(char *text) {
    if (!m_convert) return;
    // ANSI is the bridge between the two sets: from the program's set to ANSI, then from ANSI to
    // the table's set. Both steps work in the text's own buffer.
    CurrentLocale().NativeToAnsi(text, text);
    m_locale.AnsiToNative(text, text);
  }
  // The texts of a field's check that the table keeps in its set.
  void ConvertCheck(EngineValidityCheck &check, const EngineFieldType *type) {
    ConvertCheckTexts(check, type && type->logicalType == kString, [&](char *text, size_t) { Convert(text); });
  }

 private:
  CLocale m_locale;
  bool m_convert = false;
};

bool IsSingleFieldIndex(const EngineIndexDescription &x) {
  // This is the shape that FieldIndex builds. RestructureTable takes only such an index for a
  // field's own; primary, composite and expression indexes do not count as one.
  return !x.expression && !x.primary && x.keyFieldCount == 1;
}

}  // namespace

// ---- Field definitions: value cells copied with their values ----

FieldDefinition::FieldDefinition() {
  // The cells are initialised before anything is assigned to them; the copy constructor gets the
  // same by delegating here.
  CVar::Init(minimumValue);
  CVar::Init(maximumValue);
  CVar::Init(defaultValue);
}
FieldDefinition::~FieldDefinition() {
  CVar::Release(minimumValue);
  CVar::Release(maximumValue);
  CVar::Release(defaultValue);
}
FieldDefinition::FieldDefinition(const FieldDefinition &other) : FieldDefinition() { *this = other; }
FieldDefinition &FieldDefinition::operator=(const FieldDefinition &other) {
  if (this == &other) return *this;
  // Each member is copied by hand, so a new member of the class has to be added here as well.
  name = other.name;
  driverName = other.driverName;
  typeIndex = other.typeIndex;
  size = other.size;
  decimals = other.decimals;
  typeLetter = other.typeLetter;
  indexKind = other.indexKind;
  valueForm = other.valueForm;
  checks = other.checks;
  CVar::Assign(other.minimumValue, minimumValue);
  CVar::Assign(other.maximumValue, maximumValue);
  CVar::Assign(other.defaultValue, defaultValue);
  formerNumber = other.formerNumber;
  changed = other.changed;
  formerIndexKind = other.formerIndexKind;
  formerChecks = other.formerChecks;
  return *this;
}

// ---- Loading ----

CDataDriver::CDataDriver(const std::string &driverName) : m_name(driverName) {
  // The result is only kept and not raised: the driver object comes into being even when the
  // engine refuses the name, and ErrorText can report the result later.
  m_lastResult = CallEngine(81, driverName.c_str(), &m_description);
  m_isKoral = strcasecmp(driverName.c_str(), "KORAL") == 0;
  m_isParadox = strcasecmp(driverName.c_str(), "PARADOX") == 0;
}

void *CDataDriver::GetInterface(int id) { return id == IID_IDataDriver ? this : nullptr; }

// Picks one of the driver's table types and loads its description. A type of the configured level
// wins at once; failing that, the highest preference wins, and the earlier one on a tie. With
// level 5 configured and two records, level 4 with preference 1 and level 7 with preference 2, the
// level 7 record is taken.
void CDataDriver::LoadTableType() {
  if (m_tableTypeLoaded) return;
  ENGHandle list = 0;
  uint16_t result = CallEngine(84, m_name.c_str(), &list);
  if (result) RaiseEngineError(result, true);
  EngineTableType record{}, chosen{};
  bool found = false, any = false;
  // The Paradox driver's configured creation level decides for every driver.
  const int32_t paradoxLevel = CurrentTableCreateDefaults().paradoxLevel;
  const int32_t configuredLevel = paradoxLevel ? paradoxLevel : kUnconfiguredTableLevel;
  while (EngineFetchNextRecord(list, 0, &record, nullptr) == 0) {
    if (record.level == configuredLevel) {
      chosen = record;
      found = true;
      break;
    }
    if (!any || record.preference > chosen.preference) chosen = record;
    any = true;
  }
  EngineCloseHandle(&list);
  if (!found && !any) RaiseEngineError(kEngEndOfCursor, true);
  result = CallEngine(85, m_name.c_str(), static_cast<const char *>(chosen.name), &m_tableType);
  if (result) RaiseEngineError(result, true);
  // Set last, so that a load broken off by an error is tried again at the next question.
  m_tableTypeLoaded = true;
}

// A type's index is its place in this list, and field definitions keep that index, so the order
// matters. The types stay in the engine's order, except the lock type, which goes to the end and
// so leaves no gap among the others.
void CDataDriver::LoadFieldTypes() {
  if (m_fieldTypesLoaded) return;
  ENGHandle list = 0;
  uint16_t result = CallEngine(86, m_name.c_str(), uint16_t(0), &list);
  if (result) RaiseEngineError(result, true);
  std::vector<EngineFieldType> types;
  EngineFieldType t{};
  EngineFieldType lock{};
  bool hasLock = false;
  while (EngineFetchNextRecord(list, 0, &t, nullptr) == 0) {
    if (t.physicalType == kLockFieldType) {
      lock = t;
      hasLock = true;
    } else {
      types.push_back(t);
    }
  }
  EngineCloseHandle(&list);
  if (hasLock) types.push_back(lock);
  m_fieldTypes = std::move(types);
  m_fieldTypesLoaded = true;
}

void CDataDriver::LoadIndexTypes() {
  if (m_indexTypesLoaded) return;
  ENGHandle list = 0;
  uint16_t result = CallEngine(88, m_name.c_str(), &list);
  if (result) RaiseEngineError(result, true);
  EngineIndexType t{};
  while (EngineFetchNextRecord(list, 0, &t, nullptr) == 0) m_indexTypes.push_back(t);
  EngineCloseHandle(&list);
  m_indexTypesLoaded = true;
}

// The common end of the engine calls in this class: the result is kept for ErrorText, an error is
// reported, and the caller gets false for it. Zero means success.
bool CDataDriver::Report(uint16_t result) {
  m_lastResult = result;
  if (result) ReportEngineError(result, false);
  return result == 0;
}

std::string CDataDriver::ErrorText() {
  PendingError &pending = PendingRuntimeError();
  // An engine result that was only kept, as ValidateKey does, is turned into a pending error here.
  if (!pending.number && m_lastResult) ReportEngineError(m_lastResult, false);
  if (!pending.number) return "";
  // The message texts lie at 10000 plus the error number, so error 26 is read from resource 10026.
  std::string message = LoadResourceText(10000 + pending.number, 255);
  return pending.text.empty() ? message : message + ": " + pending.text;
}

// ---- Questions about the types ----

const EngineFieldType *CDataDriver::FieldType(int16_t index) {
  LoadFieldTypes();
  // The pointer leads into m_fieldTypes and lasts only as long as the driver object. An index out
  // of range, such as the -1 of a failed search, gives null.
  return index >= 0 && size_t(index) < m_fieldTypes.size() ? &m_fieldTypes[size_t(index)] : nullptr;
}

int16_t CDataDriver::FieldTypeCount() {
  LoadFieldTypes();
  return static_cast<int16_t>(m_fieldTypes.size());
}

bool CDataDriver::ChecksSupported() {
  if (m_description.category == 3) return true;
  LoadTableType();
  return m_tableType.validityChecks != 0;
}

// 1: expression keys or descending; 2: subsets; 3: expression keys; 4: case
// insensitive keys (some type lacks case-sensitive-only); 5: unique; 6:
// descending.
bool CDataDriver::IndexFlag(int which) {
  LoadIndexTypes();
  // One index type that fits is enough for a yes; an empty list or a number outside 1 to 6 gives
  // no.
  for (const EngineIndexType &t : m_indexTypes) {
    switch (which) {
      case 1: if (t.primary || t.maintained) return true; break;
      case 2: if (t.subset) return true; break;
      case 3: if (t.expressionKeys) return true; break;
      case 4: if (!t.caseSensitiveOnly) return true; break;
      case 5: if (t.unique) return true; break;
      case 6: if (t.descending) return true; break;
    }
  }
  return false;
}

int16_t CDataDriver::TableTypeValue(int which) {
  LoadTableType();
  if (which == 0) return m_tableType.maximumFields;
  if (which == 1) return m_tableType.maximumRecordSize;
  const int16_t longest = m_tableType.longestFieldName;
  // Any other number asks for the longest field name, held to 31: an engine limit of 10 stays 10,
  // one of 63 becomes 31. FieldForNameAndType cuts names to this length.
  return std::min<int16_t>(longest, 31);
}

bool CDataDriver::NextFieldType(int16_t &index, bool &creatable) {
  LoadFieldTypes();
  // The cursor is a member, so the callers of one driver object share a single walk through the
  // types. After the last type the outputs are left as they were.
  if (m_fieldTypeCursor >= m_fieldTypes.size()) return false;
  index = static_cast<int16_t>(m_fieldTypeCursor);
  creatable = m_fieldTypes[m_fieldTypeCursor++].creatable != 0;
  return true;
}

int16_t CDataDriver::TypeIndexOfCode(uint16_t code) {
  LoadFieldTypes();
  for (size_t i = 0; i < m_fieldTypes.size(); ++i) {
    const EngineFieldType &t = m_fieldTypes[i];
    // Codes below 18 are compared as logical types and the rest as physical ones: 3 finds the
    // first BLOB type of the list, 520 the first type with that physical number.
    if (code < 18 ? uint16_t(t.logicalType) == code : uint16_t(t.physicalType) == code) return static_cast<int16_t>(i);
  }
  return -1;
}

namespace {

// The xBase letters and the engine types they stand for: the Koral driver's
// physical type, and the logical type on other drivers.
struct XbaseLetterType {
  char letter;
  uint16_t koral, other;
};
constexpr XbaseLetterType kXbaseLetters[] = {{'N', 514, 7}, {'F', 518, 7}, {'L', 4, 4}, {'D', 2, 2},
                                             {'C', 1, 1},   {'M', 3, 3},   {'G', 520, 3}, {'B', 521, 3}};

}  // namespace

int16_t CDataDriver::TypeIndexOfName(const std::string &name) {
  // A name of one character is read as an xBase letter and never as a type name. So 'n' becomes
  // 'N' and looks for physical type 514 on Koral and for logical type 7 elsewhere.
  if (name.size() == 1) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    for (const XbaseLetterType &l : kXbaseLetters)
      if (l.letter == letter) {
        int16_t index = TypeIndexOfCode(m_isKoral ? l.koral : l.other);
        if (index >= 0) return index;
      }
    RaiseErrorText(kWrongTypeError, name.c_str());
  }
  LoadFieldTypes();
  for (size_t i = 0; i < m_fieldTypes.size(); ++i)
    if (NameEquals(m_fieldTypes[i].name, sizeof m_fieldTypes[i].name, name)) return static_cast<int16_t>(i);
  RaiseErrorText(kWrongTypeError, name.c_str());
  return -1;
}

std::string CDataDriver::TypeName(int16_t index) {
  const EngineFieldType *t = FieldType(index);
  return t ? std::string(t->name, strnlen(t->name, sizeof t->name)) : std::string();
}

// The type letter: the logical type's one-character code.
char CDataDriver::TypeLetter(int16_t index) {
  const EngineFieldType *t = FieldType(index);
  // The letter is the type's number and not a readable character: a date type gives the char with
  // the value 2, not 'D'. TypeIndexOfLetter searches by the same code.
  return t ? static_cast<char>(t->logicalType & 0xFF) : 0;
}

char CDataDriver::XbaseLetter(int16_t index) {
  const EngineFieldType *t = FieldType(index);
  // On other drivers several letters share one type, as M, G and B share logical type 3, so only
  // Koral has an answer here.
  if (!t || !m_isKoral) return 0;
  for (const XbaseLetterType &l : kXbaseLetters)
    if (l.koral == uint16_t(t->physicalType)) return l.letter;
  return 0;
}

// Keys hold characters, numbers, dates and times; Koral tags no logical
// values. BLOBs, byte strings and the lock field make no keys.
bool CDataDriver::CanIndex(int16_t index) {
  const EngineFieldType *t = FieldType(index);
  if (!t) return false;
  switch (t->logicalType) {
    case kBlob: case kBytes: case kVarBytes: case kLockInfo: return false;
    case kBool: return !m_isKoral;
    default: return true;
  }
}

int16_t CDataDriver::TypeIndexOfLetter(char letter) {
  LoadFieldTypes();
  for (size_t i = 0; i < m_fieldTypes.size(); ++i)
    if (static_cast<char>(m_fieldTypes[i].logicalType & 0xFF) == letter) return static_cast<int16_t>(i);
  return -1;
}

bool CDataDriver::FixedSize(int16_t index) {
  const EngineFieldType *t = FieldType(index);
  return t && t->minimumSize == t->maximumSize;
}

int16_t CDataDriver::SizeValue(int16_t index, int which) {
  const EngineFieldType *t = FieldType(index);
  if (!t) return 0;
  switch (which) {
    case 0: return t->maximumPrecision;
    // The two limits of a fixed type are equal: a type of 8 to 8 answers 8 to question 1 and 1 to
    // question 2, while one of 1 to 255 answers 255 and 1.
    case 1: return FixedSize(index) ? t->minimumSize : t->maximumSize;
    case 2: return FixedSize(index) ? 1 : t->minimumSize;
    case 3: return t->maximumDecimals;
    default: return t->minimumDecimals;
  }
}

int16_t CDataDriver::DefaultSize(int16_t index) {
  const EngineFieldType *t = FieldType(index);
  if (!t) return 0;
  if (t->physicalType == 515 || t->physicalType == 520 || t->physicalType == 521) return 10;
  if (t->physicalType == 517) return 8;
  return t->defaultSize;
}

// 1 plain entry, 2 check box or a number's spinner, 4 date, 5 binary, 6 number.
int32_t CDataDriver::EditingKind(int16_t index) {
  if (m_description.category == 3) return 1;
  const EngineFieldType *t = FieldType(index);
  if (!t) return 1;
  switch (t->logicalType) {
    case kBool: return 4;
    case kLong: case kAutoInc: return t->subtype == 29 ? 2 : 6;
    case kShort: case kFloat: case kBcd: case kWord: case 14: return 6;
    case kBytes: return 5;
    default: return 1;
  }
}

bool CDataDriver::ValidateKey(const std::string &text, std::string &out, int kind) {
  char normalised[261] = {};
  // The kind is passed on only when it is 1, 2 or 3, and as 0 otherwise. On a failure the output
  // text is untouched and the result is only kept, so the caller can ask ErrorText for the
  // message.
  const uint16_t result = CallEngineWithKeyCharset(m_name.c_str(), text.c_str(), normalised,
                                                   static_cast<uint16_t>(kind >= 1 && kind <= 3 ? kind : 0), nullptr);
  m_lastResult = result;
  if (result) return false;
  out = normalised;
  return true;
}

std::string BoundKeywordText(int32_t kind) {
  // The numbers are the flags that BuildCheck sets for keyword bounds; other kinds have no
  // keyword, and their text is empty.
  if (kind == 2) return LoadResourceText(kDateKeyword, 255);
  if (kind == 3) return LoadResourceText(kTimeKeyword, 255);
  return {};
}

bool CDataDriver::CheckDefaultText(int16_t index, const std::string &text) {
  const EngineFieldType *t = FieldType(index);
  if (!t) return false;
  if (t->logicalType == kDate)
    return strcasecmp(text.c_str(), LoadResourceText(kDateKeyword, 255).c_str()) == 0 ||
           ParseDateText(text.c_str()) != kBlankDay;
  if (t->logicalType == kTime || t->logicalType == kTimestamp)
    return strcasecmp(text.c_str(), LoadResourceText(kTimeKeyword, 255).c_str()) == 0;
  return true;
}

// ---- Field definitions ----

bool CDataDriver::FieldForNameAndType(FieldDefinition &field, const std::string &name, uint16_t typeCode, int16_t size,
                                      int16_t decimals) {
  // Only logical type codes are taken here; the engine then translates the code into a type of
  // this driver.
  if (typeCode >= 18) return false;
  EngineFieldDescriptor source{}, result{};
  // The name is cut to what the table type allows before the engine sees it, and the field takes
  // over the cut name.
  CopyText(source.name, name.substr(0, size_t(TableTypeValue(2))), sizeof source.name);
  source.type = typeCode;
  source.units1 = size;
  source.units2 = decimals;
  uint16_t code = CallEngine(1089, static_cast<const char *>(nullptr), uint16_t(1),
                             static_cast<const EngineFieldDescriptor *>(&source), m_name.c_str(), uint32_t(0), &result,
                             uint16_t(1));
  if (!Report(code)) return false;
  field.name = source.name;
  field.driverName = m_name;
  field.typeIndex = TypeIndexOfCode(result.type);
  field.size = result.units1;
  field.decimals = result.units2;
  field.typeLetter = TypeLetter(field.typeIndex);
  return field.typeIndex >= 0;
}

bool CDataDriver::FieldForValueType(FieldDefinition &field, uint8_t tag, const std::string &name, const CVar &value) {
  int16_t size = 0, decimals = 0;
  uint16_t code = 0;
  switch (tag) {
    // Whole numbers get 10 places and no decimals, fractions 20 places with the decimals of the
    // runtime settings, and a string its own length: "abc" becomes a text field of size 3. Dates,
    // times and memos pass a size of 0.
    case TAG_INT: case TAG_BLANK_INT: size = 10, code = kFloat; break;
    case TAG_FLOAT: case TAG_BLANK_FLOAT:
      size = 20, decimals = static_cast<int16_t>(GetRuntimeSettings().decimals), code = kFloat;
      break;
    case TAG_LOGICAL: case TAG_BLANK_LOGICAL: size = 1, code = kBool; break;
    case TAG_STRING: case TAG_BLANK_STRING:
      size = static_cast<int16_t>(std::strlen(CVar::GetText(value))), code = kString;
      break;
    case TAG_DATE: case TAG_BLANK_DATE: code = kDate; break;
    case TAG_TIME: case TAG_BLANK_TIME: code = kTime; break;
    case TAG_DATETIME: case TAG_BLANK_DATETIME: code = kTimestamp; break;
    case TAG_FIELD_MEMO: case 26: code = kBlob; break;
    default:
      // The error is left pending and not raised; the caller sees false, and ErrorText gives the
      // message.
      PendingRuntimeError() = {static_cast<uint16_t>(kWrongTypeError), ""};
      return false;
  }
  return FieldForNameAndType(field, name, code, size, decimals);
}

bool CDataDriver::AdoptField(FieldDefinition &field, int16_t keepSizes) {
  // A field already in this driver's terms needs no translation. A type index counts only within
  // its own driver's list, so otherwise the type goes by way of the physical number that the
  // source driver has for it.
  if (strcasecmp(field.driverName.c_str(), m_name.c_str()) == 0) return true;
  CDataDriver *source = NewDataDriver(field.driverName, 0, false);
  const EngineFieldType *sourceType = source->FieldType(field.typeIndex);
  EngineFieldDescriptor from{}, to{};
  CopyText(from.name, field.name, sizeof from.name);
  from.type = sourceType ? uint16_t(sourceType->physicalType) : 0;
  from.units1 = field.size;
  from.units2 = field.decimals;
  // sourceType points into the source driver's list, so the release waits until after its last
  // use.
  source->Release();
  m_lastResult = CallEngine(1079, field.driverName.c_str(), uint16_t(1), static_cast<const EngineFieldDescriptor *>(&from),
                            m_name.c_str(), &to, uint16_t(1), keepSizes);
  if (m_lastResult) return Report(m_lastResult);
  // Where the translation of one of these number types ends in subtype 1286, the field's own size
  // and decimals are put back over those the engine chose.
  if ((from.type == 518 || from.type == 514) && to.subtype == 1286) to.units1 = from.units1, to.units2 = from.units2;
  int16_t index = TypeIndexOfCode(to.type);
  const EngineFieldType *t = FieldType(index);
  // The engine may answer with a type in which no field can be created. The first creatable type
  // with the same logical letter then stands in for it, with its default size if the translation
  // gave none.
  if (t && !t->creatable) {
    const char letter = TypeLetter(index);
    for (int16_t i = 0; i < FieldTypeCount(); ++i)
      if (TypeLetter(i) == letter && FieldType(i)->creatable) {
        index = i;
        if (!to.units1) to.units1 = DefaultSize(i);
        break;
      }
  }
  field.driverName = m_name;
  field.typeIndex = index;
  field.size = to.units1;
  field.decimals = to.units2;
  field.typeLetter = TypeLetter(index);
  return index >= 0;
}

// ---- Values ----

bool CDataDriver::ValueToField(const CVar &value, uint16_t length, uint16_t engineType, void *out) {
  // Writes the value in the engine's format for the type. False means that the value does not fit,
  // by its kind or its range, and BuildCheck turns that into an error. The output must have room
  // for the type; the copies go through memcpy, so it need not be aligned.
  const bool blank = IsBlankTag(value.tag);
  auto number = [&]() { return NumberOf(value); };
  switch (engineType) {
    case kString: case kBytes: case kVarBytes: {
      const char *text = CVar::GetText(value);
      // One byte of the length is for the terminator: 255 leaves room for 254 characters. A length
      // of 0 copies nothing, but the terminator is still written.
      size_t n = std::min<size_t>(std::strlen(text), length ? length - 1 : 0);
      std::memcpy(out, text, n);
      static_cast<char *>(out)[n] = '\0';
      return true;
    }
    case kDate: {
      int32_t day = blank ? kBlankDay : CVar::DatePairOf(value)->day, date = 0;
      if (day == kBlankDay) {
        date = INT32_MAX;
      } else if (EngineEncodeDate(static_cast<uint16_t>(MonthOfJulianDay(day)), static_cast<uint16_t>(DayOfJulianDay(day)),
                                  static_cast<int16_t>(YearOfJulianDay(day)), &date) != 0) {
        return false;
      }
      std::memcpy(out, &date, sizeof date);
      return true;
    }
    case kBool: {
      int16_t b = blank ? 0 : (value.w0.n != 0);
      std::memcpy(out, &b, sizeof b);
      return true;
    }
    case kShort: case kWord: {
      if (!IsNumberTag(value.tag)) return false;
      long double x = number();
      // The range covers signed and unsigned 16-bit numbers together. 40000 goes through int32_t
      // into the 16 bits that FieldToValue reads back as 40000 for type 12.
      if (x < -32767 || x > 65534) return false;
      int16_t n = static_cast<int16_t>(static_cast<int32_t>(x));
      std::memcpy(out, &n, sizeof n);
      return true;
    }
    case kLong: case kAutoInc: {
      if (!IsNumberTag(value.tag)) return false;
      long double x = number();
      if (x < INT32_MIN || x > INT32_MAX) return false;
      int32_t n = static_cast<int32_t>(x);
      std::memcpy(out, &n, sizeof n);
      return true;
    }
    case kFloat: {
      if (!IsNumberTag(value.tag)) return false;
      double x = static_cast<double>(number());
      std::memcpy(out, &x, sizeof x);
      return true;
    }
    case kBcd: {
      if (!IsNumberTag(value.tag)) return false;
      PackedDecimal bcd{};
      if (LongDoubleToBcd(&bcd, number(), 32, 0) != 0) return false;
      std::memcpy(out, &bcd, sizeof bcd);
      return true;
    }
    case kTime: {
      uint32_t time = static_cast<uint32_t>(CVar::DatePairOf(value)->ms);
      std::memcpy(out, &time, sizeof time);
      return true;
    }
    case kTimestamp: {
      const DatePair *pair = CVar::DatePairOf(value);
      int32_t date = 0;
      uint32_t time = 0;
      if (EngineEncodeDate(static_cast<uint16_t>(MonthOfJulianDay(pair->day)), static_cast<uint16_t>(DayOfJulianDay(pair->day)),
                           static_cast<int16_t>(YearOfJulianDay(pair->day)), &date) != 0)
        return false;
      // Only a date-and-time value brings its own time; a plain date stands for midnight of its
      // day.
      if (value.tag == TAG_DATETIME && pair->ms >= 0)
        time = static_cast<uint32_t>(pair->ms);
      else
        EngineEncodeTime(0, 0, 0, &time);
      double stamp = 0;
      if (EngineEncodeTimestamp(date, time, &stamp) != 0) return false;
      std::memcpy(out, &stamp, sizeof stamp);
      return true;
    }
    default:
      return false;
  }
}

void CDataDriver::FieldToValue(const void *bytes, uint16_t engineType, int32_t kind, CVar &value) {
  // The reverse of ValueToField. The kind is the flag of a check's bound: 2 and 3 mean a keyword,
  // for which BuildCheck stores no value, so the date or the time comes out blank. A type not
  // listed below leaves the cell cleared.
  CVar::Clear(value);
  auto dateOf = [](int32_t date) {
    uint16_t month = 0, day = 0;
    int16_t year = 0;
    if (EngineDecodeDate(date, &month, &day, &year) != 0) return kBlankDay;
    return DayNumberFromParts(year, month, day, false);
  };
  switch (engineType) {
    case 1: case 9: case 15: case 25:
      CVar::SetCString(value, static_cast<const char *>(bytes));
      return;
    case 2: case 24: {
      int32_t date = 0;
      std::memcpy(&date, bytes, sizeof date);
      CVar::SetDate(value, kind == 2 ? kBlankDay : dateOf(date));
      return;
    }
    case 4: case 23: {
      int16_t b = 0;
      std::memcpy(&b, bytes, sizeof b);
      CVar::SetLogical(value, b != 0);
      return;
    }
    case 5: { int16_t n; std::memcpy(&n, bytes, 2); CVar::SetInt(value, n); return; }
    case 12: { uint16_t n; std::memcpy(&n, bytes, 2); CVar::SetInt(value, n); return; }
    case 6: case 13: { int32_t n; std::memcpy(&n, bytes, 4); CVar::SetInt(value, n); return; }
    case 7: case 21: case 22: { double x; std::memcpy(&x, bytes, 8); CVar::SetFloat(value, x); return; }
    case 8: {
      PackedDecimal bcd{};
      std::memcpy(&bcd, bytes, sizeof bcd);
      long double x = 0;
      BcdToLongDouble(&x, bcd);
      CVar::SetFloat(value, x);
      return;
    }
    case 10: {
      uint32_t time = 0;
      std::memcpy(&time, bytes, sizeof time);
      CVar::SetTime(value, kind == 3 ? kBlankTime : static_cast<int32_t>(time));
      return;
    }
    case 11: {
      double stamp = 0;
      std::memcpy(&stamp, bytes, sizeof stamp);
      int32_t date = 0;
      uint32_t time = 0;
      if (kind == 3 || EngineDecodeTimestamp(stamp, &date, &time) != 0)
        CVar::SetDateTime(value, kBlankDay, kBlankTime);
      else
        CVar::SetDateTime(value, dateOf(date), static_cast<int32_t>(time));
      return;
    }
    default:
      return;
  }
}

// ---- Creation ----

EngineFieldDescriptor CDataDriver::Descriptor(const FieldDefinition &field, uint16_t number) {
  EngineFieldDescriptor d{};
  // The caller chooses the number: creation counts from 1, a restructure passes the field's former
  // number.
  d.number = number;
  CopyText(d.name, field.name, sizeof d.name);
  const EngineFieldType *t = FieldType(field.typeIndex);
  d.type = t ? uint16_t(t->physicalType) : 0;
  d.subtype = t ? t->subtype : 0;
  d.units1 = field.size;
  d.units2 = field.decimals;
  return d;
}

EngineIndexDescription CDataDriver::FieldIndex(const FieldDefinition &field, uint16_t number) {
  EngineIndexDescription x{};
  CopyText(x.indexName, field.name, sizeof x.indexName);
  if (m_isKoral) CopyText(x.tagName, field.name, sizeof x.tagName);
  x.maintained = 1;
  x.keyFieldCount = 1;
  x.keyFields[0] = number;
  x.unique = strcasecmp(m_description.databaseType, "STANDARD") != 0 && DescriptionValue() == 0;
  x.descending = field.indexKind == 2;
  return x;
}

// A text bound: the date and time keywords stand for today and now;
// numbers are read as numbers, dates and times as such; texts stay texts.
void CDataDriver::BuildCheck(const FieldDefinition &field, uint16_t number, EngineValidityCheck &check) {
  check = EngineValidityCheck{};
  check.field = number;
  check.required = static_cast<uint16_t>(field.checks.required != 0);
  const EngineFieldType *t = FieldType(field.typeIndex);
  const uint16_t logical = t ? uint16_t(t->logicalType) : 0;
  // Minimum, maximum and default are handled alike, so these lists run side by side under the same
  // i. The flag tells what the slot holds: 0 nothing, 1 a value in the engine's format, 2 the date
  // keyword, 3 the time keyword.
  char *slots[] = {check.minimum, check.maximum, check.defaultValue};
  uint16_t *flags[] = {&check.hasMinimum, &check.hasMaximum, &check.hasDefault};
  const CVar *cells[] = {&field.minimumValue, &field.maximumValue, &field.defaultValue};
  const std::string *texts[] = {&field.checks.minimum, &field.checks.maximum, &field.checks.defaultValue};
  for (int i = 0; i < 3; ++i) {
    CVar value;
    CVar::Init(value);
    bool has = false;
    // The value form decides whether the cells or the texts are the source. A raw or blank cell is
    // no bound, nor is an empty text or one beyond 254 characters, the most that ValueToField
    // copies for the length of 255 given below.
    if (ValueFormTakesCells(field.valueForm)) {
      has = cells[i]->tag != TAG_RAW && !IsBlankTag(cells[i]->tag);
      if (has) CVar::Assign(*cells[i], value);
    } else if (ValueFormTakesTexts(field.valueForm) && !texts[i]->empty() && texts[i]->size() <= 254) {
      const std::string &text = *texts[i];
      // The keywords are tested before the parsing, which would otherwise take them for date or
      // time texts. Only the flag is set; the slot stays zero.
      if (logical == kDate && strcasecmp(text.c_str(), LoadResourceText(kDateKeyword, 255).c_str()) == 0) {
        *flags[i] = 2;
      } else if ((logical == kTime || logical == kTimestamp) &&
                 strcasecmp(text.c_str(), LoadResourceText(kTimeKeyword, 255).c_str()) == 0) {
        *flags[i] = 3;
      } else if (logical == kDate) {
        CVar::SetDate(value, ParseDateText(text.c_str()));
        has = true;
      } else if (logical == kTime) {
        CVar::SetTime(value, ParseTimeText(text.c_str()));
        has = true;
      } else if (logical == kTimestamp) {
        DatePair pair = ParseDateTimeText(text.c_str());
        CVar::SetDateTime(value, pair.day, pair.ms);
        has = true;
      } else if ((logical >= kShort && logical <= kBcd) || logical == kWord || logical == kAutoInc) {
        // A number's bound is kept as a number: the engine compares values.
        char *end = nullptr;
        long double x = std::strtold(text.c_str(), &end);
        // The whole text must be a number: "12.5" passes, while "12a" stops at the "a" and raises
        // the error.
        if (end == text.c_str() || *end != '\0') RaiseErrorText(kTypeMismatchError, text.c_str());
        CVar::SetFloat(value, x);
        has = true;
      } else {
        CVar::SetCString(value, text.c_str());
        has = true;
      }
    }
    if (has) {
      if (!ValueToField(value, 255, logical, slots[i])) {
        CVar::Release(value);
        RaiseErrorText(kTypeMismatchError, field.name.c_str());
      }
      *flags[i] = 1;
    }
    CVar::Release(value);
  }
  CopyText(check.picture, field.checks.picture, sizeof check.picture);
  CopyText(check.lookupTable, field.checks.lookupTable, sizeof check.lookupTable);
  check.lookupType = static_cast<uint32_t>(field.checks.lookupType);
}

bool CDataDriver::CreateTable(const TableDefinition &definition) {
  // The order is: open the table's character set, build and check the fields, add the indexes and
  // checks, then point the descriptor at the finished lists and call the engine. The table is
  // created only by that last call, so a failure before it leaves no table behind.
  if (!definition.database) return false;
  TableCharset charset;
  if (!Report(charset.Open(definition.languageDriver, m_name))) return false;
  EngineTableDescriptor d{};
  CopyText(d.tableName, definition.tableName, sizeof d.tableName);
  CopyText(d.driverType, m_name, sizeof d.driverType);
  if (!definition.password.empty()) {
    d.protectedTable = 1;
    CopyText(d.password, definition.password, sizeof d.password);
    // The password goes from the program's set over ANSI to OEM, in the descriptor's own buffer;
    // the definition's copy is unchanged.
    LocaleNativeToAnsi(d.password);
    LocaleAnsiToOem(d.password);
  }
  const uint32_t securityOp = kOpAdd;
  if (definition.security) {
    d.securityCount = 1;
    d.securityOperations = &securityOp;
    d.securityRecords = definition.security;
  }
  std::vector<EngineFieldDescriptor> fields;
  std::vector<uint32_t> fieldOps;
  std::vector<EngineIndexDescription> indexes;
  std::vector<EngineValidityCheck> checks;
  const bool withChecks = ChecksSupported();
  for (size_t i = 0; i < definition.fields.size(); ++i) {
    const FieldDefinition &f = definition.fields[i];
    // Field numbers start at 1, so entry i of the definition is field i + 1, here as in the
    // indexes and checks below.
    fields.push_back(Descriptor(f, static_cast<uint16_t>(i + 1)));
    charset.Convert(fields.back().name);
    fieldOps.push_back(kOpAdd);
  }
  uint16_t result = CallEngine(879, static_cast<const EngineDriverDescription *>(&m_description),
                               static_cast<uint16_t>(fields.size()), fields.data(), definition.languageDriver.c_str(),
                               uint16_t(1));
  // Drivers without a separate field check (Paradox) check at creation.
  if (result == kEngNotApplicable) result = 0;
  if (!Report(result)) return false;
  if (!definition.primaryKey.empty()) {
    indexes.push_back(PrimaryIndexOf(definition));
  }
  for (size_t i = 0; i < definition.fields.size(); ++i) {
    const FieldDefinition &f = definition.fields[i];
    if (f.indexKind) {
      indexes.push_back(FieldIndex(f, static_cast<uint16_t>(i + 1)));
      charset.Convert(indexes.back().indexName);
      charset.Convert(indexes.back().tagName);
    }
    // A definition that works with cells is tried even when its checks are empty, since its bounds
    // lie in the value cells.
    if (!withChecks || !(f.checks.Any() || ValueFormTakesCells(f.valueForm))) continue;
    EngineValidityCheck check;
    BuildCheck(f, static_cast<uint16_t>(i + 1), check);
    charset.ConvertCheck(check, FieldType(f.typeIndex));
    // The cells may all turn out blank; a check without any content is not listed.
    if (check.required || check.hasMinimum || check.hasMaximum || check.hasDefault || check.picture[0] ||
        check.lookupTable[0])
      checks.push_back(check);
  }
  if (withChecks)
    for (const std::string &text : definition.extraChecks) {
      EngineValidityCheck check{};
      // These checks belong to no field: their field number stays 0, and only the picture is
      // filled.
      CopyText(check.picture, text, sizeof check.picture);
      checks.push_back(check);
    }
  // In a new table every index and check is an addition, so lists full of kOpAdd will do. They are
  // made here because the lists they must match in length no longer grow.
  std::vector<uint32_t> indexOps(indexes.size(), kOpAdd), checkOps(checks.size(), kOpAdd);
  PointAtLists(d, fields, fieldOps, indexes, indexOps, checks, checkOps);
  Options options;
  DataDriverOptions(d, options, m_isKoral, 15, definition.languageDriver, 0);
  const ENGHandle database = definition.database->handle;
  result = Quietly([&] { return CreateTableWithCharset(database, 1, d); });
  return Report(result);
}

// ---- Restructuring ----

bool CDataDriver::RestructureTable(const TableDefinition &definition) {
  // Compares the definition with the table as it stands: reads the table's indexes, gives each
  // field, check and index an operation, and hands everything to one engine call. Fields are
  // recognised by formerNumber, their number in the old table; their place in the definition is
  // their new number.
  if (!definition.database) return false;
  const ENGHandle database = definition.database->handle;
  TableCharset charset;
  if (!Report(charset.Open(definition.languageDriver, m_name))) return false;
  // The table's indexes as they are, each kept unless a change below drops it.
  ENGHandle cursor = 0;
  uint16_t result =
      OpenTableCursorWithCharset(database, definition.tableName.c_str(), m_name.c_str(), 0, 1, 0, 0, &cursor);
  if (!Report(result)) return false;
  EngineCursorProperties properties{};
  result = EngineGetCursorProperties(cursor, &properties);
  std::vector<EngineIndexDescription> indexes;
  // Index numbers start at 1, and the first failure ends the loop. The cursor is closed before the
  // result is tested, so an error leaves none open.
  for (uint16_t n = 1; result == 0 && n <= properties.indexes; ++n) {
    EngineIndexDescription x{};
    result = CallEngine(215, cursor, n, &x);
    indexes.push_back(x);
  }
  EngineCloseHandle(&cursor);
  if (!Report(result)) return false;
  // indexOps[k] belongs to indexes[k] from here on. Entries are marked in place and none is
  // removed, or the pairs would slip.
  std::vector<uint32_t> indexOps(indexes.size(), kOpKeep);
  bool hasPrimary = false;
  for (const EngineIndexDescription &x : indexes) hasPrimary = hasPrimary || x.primary;

  // New numbers of the kept fields, from their former ones.
  auto newNumberOf = [&](uint16_t former) -> uint16_t {
    for (size_t i = 0; i < definition.fields.size(); ++i)
      if (definition.fields[i].formerNumber == former) return static_cast<uint16_t>(i + 1);
    return 0;
  };

  // Fields.
  bool fieldsChanged = !definition.droppedFields.empty() || !definition.primaryKey.empty() ||
                       (definition.dropOldPrimaryKey && hasPrimary);
  // Fields are listed all or not at all. One changed field, or a primary key to write or drop,
  // lists them all, with kOpKeep for the untouched ones; otherwise the list stays empty and the
  // descriptor names no fields.
  for (const FieldDefinition &f : definition.fields) fieldsChanged = fieldsChanged || f.IsNew() || f.changed;
  std::vector<EngineFieldDescriptor> fields;
  std::vector<uint32_t> fieldOps;
  if (fieldsChanged)
    for (size_t i = 0; i < definition.fields.size(); ++i) {
      const FieldDefinition &f = definition.fields[i];
      // The number is the former one and the place in the list the new one: a field moved from
      // third to first is the first entry and carries the number 3.
      fields.push_back(Descriptor(f, f.formerNumber));
      charset.Convert(fields.back().name);
      fieldOps.push_back(f.IsNew() ? kOpAdd : f.changed ? kOpModify : kOpKeep);
    }

  // Validity checks of new or changed fields whose properties changed; a
  // field whose properties were all cleared loses its check.
  std::vector<EngineValidityCheck> checks;
  std::vector<uint32_t> checkOps;
  if (ChecksSupported())
    for (size_t i = 0; i < definition.fields.size(); ++i) {
      const FieldDefinition &f = definition.fields[i];
      if (f.checks == f.formerChecks && !(f.IsNew() && f.checks.Any())) continue;
      const bool had = !f.IsNew() && f.formerChecks.Any();
      if (!had && !f.checks.Any()) continue;
      EngineValidityCheck check;
      // A check carries the field's new number, unlike the field's own descriptor above.
      BuildCheck(f, static_cast<uint16_t>(i + 1), check);
      charset.ConvertCheck(check, FieldType(f.typeIndex));
      checks.push_back(check);
      // No check before and one now adds, one before and after modifies, one before and none now
      // drops.
      checkOps.push_back(!had ? kOpAdd : f.checks.Any() ? kOpModify : kOpDrop);
    }

  // Indexes on dropped fields go, by key field or by a key expression or
  // condition that names the field.
  for (size_t k = 0; k < indexes.size(); ++k) {
    const EngineIndexDescription &x = indexes[k];
    for (const TableDefinition::DroppedField &dropped : definition.droppedFields) {
      bool names = false;
      // A plain index lists its key fields by number, so the dropped field's old number is looked
      // for. An expression index is passed over here and judged by the texts on the next line.
      for (uint16_t j = 0; j < x.keyFieldCount && j < 16 && !x.expression; ++j) names = names || x.keyFields[j] == dropped.formerNumber;
      names = names || ExpressionMentionsName(x.keyExpression, dropped.name) || ExpressionMentionsName(x.condition, dropped.name);
      if (names) indexOps[k] = kOpDrop;
    }
  }
  std::vector<EngineIndexDescription> added;
  for (size_t i = 0; i < definition.fields.size(); ++i) {
    const FieldDefinition &f = definition.fields[i];
    const uint16_t number = static_cast<uint16_t>(i + 1);
    if (!f.IsNew() && f.indexKind == f.formerIndexKind) continue;
    if (f.IsNew() && !f.indexKind) continue;
    int single = -1;
    // Looks for the kept field's own index. A new field can have none in the old table, and an
    // index already marked for dropping does not count.
    for (size_t k = 0; k < indexes.size() && !f.IsNew(); ++k)
      if (indexOps[k] != kOpDrop && IsSingleFieldIndex(indexes[k]) && indexes[k].keyFields[0] == f.formerNumber) {
        single = static_cast<int>(k);
        break;
      }
    if (!f.indexKind) {
      if (single >= 0) indexOps[size_t(single)] = kOpDrop;
    } else if (single >= 0 && f.formerIndexKind) {
      // Where the field had an index before and still has one, the existing index is changed in
      // place, and its direction is what differs.
      indexOps[size_t(single)] = kOpModify;
      indexes[size_t(single)].descending = f.indexKind == 2;
    } else {
      added.push_back(FieldIndex(f, number));
      charset.Convert(added.back().indexName);
      charset.Convert(added.back().tagName);
      // An expression index whose key mentions the field gives way to the field's new plain index.
      for (size_t k = 0; k < indexes.size(); ++k)
        if (indexes[k].expression && ExpressionMentionsName(indexes[k].keyExpression, f.name)) indexOps[k] = kOpDrop;
    }
  }
  if (definition.dropOldPrimaryKey)
    for (size_t k = 0; k < indexes.size(); ++k)
      if (indexes[k].primary) indexOps[k] = kOpDrop;
  if (definition.primaryKeyChanged && !definition.primaryKey.empty()) {
    for (size_t k = 0; k < indexes.size(); ++k)
      if (indexes[k].primary) {
        indexOps[k] = kOpDrop;
        break;
      }
    // The new primary index goes to the front of the added ones, so it comes before the fields'
    // own new indexes.
    added.insert(added.begin(), PrimaryIndexOf(definition));
  }
  // A changed index names its fields by their new numbers.
  for (size_t k = 0; k < indexes.size(); ++k)
    if (indexOps[k] == kOpModify && !indexes[k].expression)
      for (uint16_t j = 0; j < indexes[k].keyFieldCount && j < 16; ++j)
        indexes[k].keyFields[j] = newNumberOf(indexes[k].keyFields[j]);
  // These are appended only now, so the loops above meet the old table's indexes alone. The added
  // ones already name their fields by the new numbers and need no renumbering.
  for (const EngineIndexDescription &x : added) {
    indexes.push_back(x);
    indexOps.push_back(kOpAdd);
  }

  EngineTableDescriptor d{};
  CopyText(d.tableName, definition.tableName, sizeof d.tableName);
  CopyText(d.driverType, m_name, sizeof d.driverType);
  PointAtLists(d, fields, fieldOps, indexes, indexOps, checks, checkOps);
  Options options;
  DataDriverOptions(d, options, m_isKoral, 11, definition.languageDriver, definition.level);

  // Koral tables keep their old files as backups unless told not to; the
  // engine renames them under the same journal as the new files.
  char keyViolations[261] = {}, problems[261] = {};
  const uint16_t keepBackups = m_isKoral && definition.saveAsName.empty() && !definition.noBackup;
  if (IDatabaseEngine *engine = GetEngineInterface()) engine->SetCallbackDriver(nullptr, 0);
  int32_t prompts = EnginePromptsSuppressed();
  EnginePromptsSuppressed() = 1;
  result = RestructureTableWithCharset(database, 1, &d,
                                       definition.saveAsName.empty() ? nullptr : definition.saveAsName.c_str(),
                                       m_isKoral ? nullptr : keyViolations, m_isKoral ? nullptr : problems,
                                       keepBackups);
  EnginePromptsSuppressed() = prompts;
  return Report(result);
}

CDataDriver *NewDataDriver(const std::string &driverName, int32_t tableType, bool load) {
  // These table types get the SQL driver and the others the base one. The caller holds the object
  // and ends its use with Release, as AdoptField does.
  CDataDriver *driver = tableType == 3 || tableType == 4 || tableType == 5 || tableType == 8
                            ? new CSqlDataDriver(driverName)
                            : new CDataDriver(driverName);
  // Loading at once brings out the engine's errors here; without it, each list is loaded by the
  // first question that needs it.
  if (load) {
    driver->LoadTableType();
    driver->LoadFieldTypes();
    driver->LoadIndexTypes();
  }
  return driver;
}
