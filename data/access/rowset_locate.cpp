// Locating and filtering a rowset by form, by condition text, and through
// canGetRow. A form is the blank record the script types search values
// into; applying it turns the typed fields into a filter tree of
// field = value terms that the engine judges itself, so a value is matched
// as the bytes it is (quotes and backslashes included) and never read as
// script text. A condition text is compiled and translated into a tree over
// the rowset's fields. When an index is in use and the typed fields are its
// leading key fields, a locate seeks the key instead and locateNext steps
// through the rows holding it. canGetRow is a callback filter that asks the
// script about each record.
#include "data/access/rowset.h"
#include "data/access/rowset_notify.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "data/engine/engine_index_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_values.h"
#include "data/engine/filter_translation.h"
#include "data/engine/filter_tree.h"
#include "data/engine/record_filter.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/value_text.h"
#include "foundation/var.h"
#include "objects/events.h"
#include "objects/method_arguments.h"
#include "script/vm/command_strings.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kRowsetLocateTooManyArgumentsError = 59;
constexpr int kNoTreeError = 63;
constexpr int kInsideFilterError = 69;
constexpr int kNoLocateError = 92;
constexpr int kRowsetLocateWrongTypeError = 163;
constexpr int kNoFilterPendingError = 205;
constexpr int kRowsetLocateOnNavigate = 71;
constexpr int kRowsetLocateCanGetRow = 66;
// Engine priorities of the filter kinds: locate conditions, the rowset's
// filter, canGetRow.
constexpr uint16_t kLocatePriority = 20;
constexpr uint16_t kFilterPriority = 5;
constexpr uint16_t kRowEventPriority = 6;
constexpr int16_t kCallbackFailed = -1;

bool IsIdentifier(const std::string &name) {
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// The term as the `filter` text shows it: name = value, with a string's
// quotes and backslashes escaped so that the text reads back as the value.
std::string TermText(const std::string &name, const CVar &value) {
  std::string text = IsIdentifier(name) ? name : "\"" + name + "\"";
  text += "=";
  const uint32_t flags = CVar::Flags(value);
  if (flags & TF_CHARACTER) {
    const TextRecord *record = CVar::TextRecordOf(value);
    const char *chars = CVar::GetText(value);
    text += '\'';
    for (int32_t n = 0; record && chars && n < record->length; ++n) {
      if (chars[n] == '\'' || chars[n] == '\\') text += '\\';
      text += chars[n];
    }
    return text + '\'';
  }
  // Numbers with "." and up to 18 decimals, whatever the settings say.
  RuntimeSettings &settings = GetRuntimeSettings();
  const RuntimeSettings saved = settings;
  settings.decimalPoint = '.';
  settings.decimals = 18;
  std::string shown;
  try {
    shown = FormatValueToText(value, false);
  } catch (...) {
    settings = saved;
    throw;
  }
  settings = saved;
  shown.erase(0, shown.find_first_not_of(' '));
  return (flags & TF_DATE) ? text + "'" + shown + "'" : text + shown;
}

// Keeps a locate filter active for the moves of one search only.
class ActiveWhile {
 public:
  explicit ActiveWhile(CEngineFilter &filter) : m_filter(filter) {}
  ~ActiveWhile() { m_filter.Deactivate(); }
  ActiveWhile(const ActiveWhile &) = delete;
  ActiveWhile &operator=(const ActiveWhile &) = delete;

 private:
  CEngineFilter &m_filter;
};

}  // namespace

void CXenoRowSet::RequireOutsideCallback() const {
  if (m_inFilterCallback) RaiseError(kInsideFilterError);
}

void CXenoRowSet::LeaveForm() {
  SetStatusFrom(0);
  m_modified = false;
  std::fill(m_changed.begin(), m_changed.end(), 0);
}

bool CXenoRowSet::BeginForm(bool locate) {
  RequireOutsideCallback();
  if (!m_cursor || !CanCheck(locate ? kBeginLocate : kBeginFilter)) return false;
  if (locate) {
    m_locateFilter.reset();
    m_locateKey.clear();
  } else {
    m_formFilter.reset();
    m_filterText.clear();
  }
  RowsetError(EngineInitialiseRecordBuffer(m_cursor, m_record.data()));
  m_status = locate ? kRowLocateForm : kRowFilterForm;
  m_rowRead = true;
  m_modified = false;
  std::fill(m_changed.begin(), m_changed.end(), 0);
  // No script event: the bound controls hear that a form began.
  NotifyNotifiees(locate ? kRowsetNoticeLocateBegan : kRowsetNoticeFilterBegan);
  return true;
}

bool CXenoRowSet::ApplyForm(bool locate) {
  const int32_t options = locate ? m_locateOptions : m_filterOptions;
  if (!m_modified) {
    LeaveForm();
    ReadCurrentRow();
    return false;
  }
  std::vector<FilterTerm> terms;
  std::string text;
  for (size_t n = 0; n < m_changed.size(); ++n) {
    if (!m_changed[n]) continue;
    CVar value;
    FieldValueOf(*this, m_fieldRefs[n], value);
    FilterTerm term;
    const bool usable = FilterTermOfValue(value, term);
    if (usable) {
      if (!text.empty()) text += " AND ";
      text += TermText(m_descriptors[n].name, value);
      ConvertTextConstant(*this, term.constant);
    }
    CVar::Release(value);
    if (!usable) RaiseError(kRowsetLocateWrongTypeError);
    term.field = static_cast<int16_t>(n + 1);
    term.fieldName = m_descriptors[n].name;
    term.partial = (options & kRowOptionPartial) != 0;
    term.caseSensitive = (options & kRowOptionIgnoreCase) == 0;
    terms.push_back(std::move(term));
  }
  LeaveForm();
  const bool moved = InstallFilter(BuildFilterTree(terms), locate);
  if (!locate) m_filterText = text;
  return moved;
}

// Installs a locate filter (active for the first match only) or the
// rowset's filter, and goes to the first row it admits. Without a tree the
// callback judges each record.
bool CXenoRowSet::InstallFilter(const std::vector<uint8_t> &tree, bool locate, EngineRecordFilterFunction *callback) {
  auto filter = std::make_unique<CEngineFilter>(m_cursor);
  if (const uint16_t result = filter->Install(locate ? kLocatePriority : kFilterPriority, tree, callback,
                                              reinterpret_cast<uintptr_t>(this))) {
    filter.reset();
    ReadCurrentRow();
    RaiseEngineError(result, true);
    return false;
  }
  RowsetError(EngineMoveCursorBeginning(m_cursor));
  bool moved;
  if (locate) {
    m_locateFilter = std::move(filter);
    ActiveWhile search(*m_locateFilter);
    moved = MoveBy(1);
  } else {
    m_formFilter = std::move(filter);
    moved = MoveBy(1);
  }
  FireOn(kRowsetLocateOnNavigate);
  return moved;
}

std::string CXenoRowSet::GetFilterFieldName(uint16_t field) { return m_descriptors.at(field).name; }

uint8_t CXenoRowSet::GetFilterFieldType(uint16_t field) { return ReadFieldRef(m_fieldRefs.at(field)).tag; }

// A condition text as a filter tree over the rowset's fields. Only what the
// tree carries whole is taken: the names of a text cannot reach the rowset's
// fields while the script evaluates it, so no callback can judge the rest.
bool CXenoRowSet::ApplyCondition(const std::string &text, bool locate) {
  CVar block;
  CVar::Init(block);
  if (!MakeXbaseBlockFromText(text.c_str(), block)) RaiseLastError();
  const std::vector<uint8_t> tree =
      TranslateFilterCondition(*this, static_cast<uint16_t>(m_descriptors.size()), CVar::GetCodeBlock(block));
  CVar::Release(block);
  if (tree.empty()) RaiseErrorText(kNoTreeError, text.c_str());
  return InstallFilter(tree, locate);
}

int32_t CXenoRowSet::BeginLocate(const CMethodArguments &arguments) {
  return arguments.CheckCount(0, 0) && BeginForm(true);
}

int32_t CXenoRowSet::BeginFilter(const CMethodArguments &arguments) {
  return arguments.CheckCount(0, 0) && BeginForm(false);
}

int32_t CXenoRowSet::ApplyLocate(const CMethodArguments &arguments) {
  if (arguments.Count() > 1) RaiseErrorText(kRowsetLocateTooManyArgumentsError, "1");
  RequireOutsideCallback();
  if (arguments.Count() == 1) {
    if (!(CVar::Flags(arguments[0]) & TF_CHARACTER)) RaiseError(kRowsetLocateWrongTypeError);
    const std::string text(ArgumentText(arguments[0]));
    if (!m_cursor || !CanCheck(kNavigate)) return 0;
    m_locateFilter.reset();
    m_locateKey.clear();
    return ApplyCondition(text, true);
  }
  if (m_status != kRowLocateForm) return 0;
  if (m_modified && m_properties.controllingIndex) {
    const int32_t found = LocateByIndex(m_locateOptions);
    if (found >= 0) return found;
  }
  return ApplyForm(true);
}

// The form's record stands for the key: the engine makes the key of the
// index in use from it, finds the first row with that key (or, partially,
// with a key beginning like it) and keeps the key for locateNext.
int32_t CXenoRowSet::LocateByIndex(int32_t options) {
  EngineIndexDescription index{};
  if (EngineGetIndexDescription(m_cursor, 0, &index) != 0) return -1;
  int32_t last = -1;
  const int32_t covered = CountCoveredKeyFields(index, options, last);
  if (covered <= 0) return -1;
  uint16_t partial = 0;
  if (options & kRowOptionPartial) {
    CVar value;
    FieldValueOf(*this, m_fieldRefs[static_cast<size_t>(last)], value);
    if (CVar::Flags(value) & TF_CHARACTER) {
      const TextRecord *record = CVar::TextRecordOf(value);
      const char *chars = CVar::GetText(value);
      int32_t length = record && chars ? record->length : 0;
      if (m_koral)
        while (length > 0 && chars[length - 1] == ' ') --length;
      partial = static_cast<uint16_t>(length);
    }
    CVar::Release(value);
  }
  std::vector<uint8_t> key(std::max<size_t>(index.keyLength, m_record.size()) + 1u, 0);
  RowsetError(EngineExtractKeyFromRecord(m_cursor, m_record.data(), key.data()));
  LeaveForm();
  // A partial key names the fields compared whole; the last typed one is
  // compared by its first characters.
  const uint16_t fields = static_cast<uint16_t>(partial ? covered - 1 : covered);
  uint16_t result = EnginePositionCursorOnKey(m_cursor, 0, 1, fields, partial, m_record.data());
  bool moved = false;
  if (result == 0) moved = MoveBy(1);
  if (moved) {
    m_locateKey = std::move(key);
    m_locateKeyFields = fields;
    m_locatePartial = partial;
  } else {
    m_locateKey.clear();
    if (result && result != kEngNoEqualKey && result != kEngEndOfCursor) {
      ReadCurrentRow();
      RaiseEngineError(result, true);
    }
    RowsetError(EngineMoveCursorEnd(m_cursor));
    m_rowRead = false;
    SetStatusFrom(kEngEndOfCursor);
  }
  FireOn(kRowsetLocateOnNavigate);
  return moved;
}

// Rows with the located key follow each other in the index: step over
// them one at a time until |count| were passed; a row with another key
// ends the search after the last row.
bool CXenoRowSet::LocateNextByKey(int32_t count) {
  const int32_t step = count < 0 ? -1 : 1;
  bool moved = count == 0 && (m_status == kRowOnRow || m_status == kRowEditable);
  for (int32_t passed = 0; passed < std::abs(count); ++passed) {
    moved = MoveBy(step);
    int16_t comparison = 1;
    if (moved)
      moved = EngineOrdinal253(m_cursor, m_locateKey.data(), 0, m_locateKeyFields, m_locatePartial, &comparison) == 0 &&
              comparison == 0;
    if (!moved) break;
  }
  if (!moved) {
    RowsetError(EngineMoveCursorEnd(m_cursor));
    m_rowRead = false;
    SetStatusFrom(kEngEndOfCursor);
  }
  return moved;
}

int32_t CXenoRowSet::LocateNext(const CMethodArguments &arguments) {
  if (arguments.Count() > 1) RaiseErrorText(kRowsetLocateTooManyArgumentsError, "1");
  if (arguments.Count() == 1 && !(CVar::Flags(arguments[0]) & TF_NUMERIC)) RaiseError(kRowsetLocateWrongTypeError);
  const int32_t count = arguments.Count() == 1 ? ValueToInt32(arguments[0]) : 1;
  RequireOutsideCallback();
  if (!m_locateFilter && m_locateKey.empty()) RaiseError(kNoLocateError);
  if (!m_cursor || !CanCheck(kNavigate)) return 0;
  bool moved;
  if (!m_locateKey.empty()) {
    moved = LocateNextByKey(count);
  } else {
    ActiveWhile search(*m_locateFilter);
    RowsetError(m_locateFilter->Activate());
    moved = MoveBy(count);
  }
  FireOn(kRowsetLocateOnNavigate);
  return moved;
}

int32_t CXenoRowSet::ApplyFilter(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0)) return 0;
  if (m_status != kRowFilterForm) RaiseError(kNoFilterPendingError);
  RequireOutsideCallback();
  return ApplyForm(false);
}

int32_t CXenoRowSet::ClearFilter(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0) || !m_cursor || !m_formFilter) return 0;
  RequireOutsideCallback();
  m_formFilter.reset();
  m_filterText.clear();
  if (m_status != kRowLocateForm) ReadCurrentRow();
  return 1;
}

const char *CXenoRowSet::Filter(const char *text, int set) {
  if (set) {
    RequireOutsideCallback();
    // The text is kept even when it cannot be applied.
    m_filterText = text ? text : "";
    if (m_filterText.empty()) {
      m_formFilter.reset();
    } else if (m_cursor && CanCheck(kNavigate)) {
      m_formFilter.reset();
      ApplyCondition(m_filterText, false);
    }
  }
  return m_filterText.c_str();
}

int32_t CXenoRowSet::FilterOptions(int32_t value, int set) {
  if (set) m_filterOptions = value;
  return m_filterOptions;
}

int32_t CXenoRowSet::LocateOptions(int32_t value, int set) {
  if (set) m_locateOptions = value;
  return m_locateOptions;
}

// ---- canGetRow ----
void CXenoRowSet::InstallRowFilter() {
  DiscardEdit();
  auto filter = std::make_unique<CEngineFilter>(m_cursor);
  if (const uint16_t result = filter->Install(kRowEventPriority, {}, &CXenoRowSet::CanGetRowCallback,
                                              reinterpret_cast<uintptr_t>(this))) {
    filter.reset();
    RaiseEngineError(result, true);
  }
  m_rowFilter = std::move(filter);
  RowsetError(EngineMoveCursorBeginning(m_cursor));
  MoveBy(1);
}

void CXenoRowSet::BeginFilterRecord(uint8_t *record) {
  m_callbackSaved = CallbackSaved{m_status, m_rowRead, m_modified, m_changed};
  m_callbackRecord = record;
  m_status = kRowOnRow;
  m_rowRead = true;
  m_modified = false;
  std::fill(m_changed.begin(), m_changed.end(), 0);
  m_inFilterCallback = true;
}

void CXenoRowSet::EndFilterRecord() {
  m_callbackRecord = nullptr;
  m_status = m_callbackSaved.status;
  m_rowRead = m_callbackSaved.rowRead;
  m_modified = m_callbackSaved.modified;
  m_changed = std::move(m_callbackSaved.changed);
  m_inFilterCallback = false;
}

// The engine's question about one record, answered by `judge` while the
// rowset reads that record. An error, or an answer that is not logical,
// rejects the record and is left pending for the move that asked, which
// raises it once the engine has returned.
template <typename Judge>
int16_t CXenoRowSet::JudgeRecord(CXenoRowSet &rowset, void *record, Judge judge) {
  PendingError &pending = PendingRuntimeError();
  if (rowset.m_inFilterCallback) {
    if (pending.number == 0) pending = PendingError{kInsideFilterError, {}};
    return kCallbackFailed;
  }
  rowset.BeginFilterRecord(static_cast<uint8_t *>(record));
  const uint16_t errorBefore = GetErrorWord();
  SetErrorWord(0);
  int16_t answer = kCallbackFailed;
  try {
    answer = judge();
  } catch (...) {
  }
  if (answer == kCallbackFailed && pending.number == 0)
    pending = GetErrorWord() ? PendingError{GetErrorWord(), GetErrorText()} : PendingError{kRowsetLocateWrongTypeError, {}};
  SetErrorWord(errorBefore);
  rowset.EndFilterRecord();
  return answer;
}

int16_t CXenoRowSet::CanGetRowCallback(uintptr_t clientData, void *record, uint32_t) {
  auto &rowset = *reinterpret_cast<CXenoRowSet *>(clientData);
  return JudgeRecord(rowset, record, [&]() -> int16_t {
    const TaskResult result = FireEvent(kRowsetLocateCanGetRow, rowset.Face());
    if (result && (*result)->tag == TAG_LOGICAL) return (*result)->w0.n ? 1 : 0;
    return kCallbackFailed;
  });
}

// ---- The filter function ----
void CXenoRowSet::FilterFunction(const CVar &value, int set, CVar &result) {
  if (set) {
    RequireOutsideCallback();
    const bool block = value.tag == TAG_CODEBLOCK;
    if (!block && !(CVar::Flags(value) & TF_BLANK)) RaiseError(kRowsetLocateWrongTypeError);
    m_formFilter.reset();
    CVar::Assign(value, m_filterFunction);
    if (block && m_cursor) ApplyFilterFunction();
  }
  CVar::Assign(m_filterFunction, result);
}

// A block whose condition compares the rowset's fields with constants is
// judged by the engine as a tree; any other block is called for each row.
void CXenoRowSet::ApplyFilterFunction() {
  const std::vector<uint8_t> tree = TranslateFilterCondition(*this, static_cast<uint16_t>(m_descriptors.size()),
                                                             CVar::GetCodeBlock(m_filterFunction));
  InstallFilter(tree, false, tree.empty() ? &CXenoRowSet::FilterFunctionCallback : nullptr);
}

int16_t CXenoRowSet::FilterFunctionCallback(uintptr_t clientData, void *record, uint32_t) {
  auto &rowset = *reinterpret_cast<CXenoRowSet *>(clientData);
  return JudgeRecord(rowset, record, [&]() -> int16_t {
    const int truth = EvalCodeBlockLogical(CVar::GetCodeBlock(rowset.m_filterFunction));
    return truth < 0 ? kCallbackFailed : static_cast<int16_t>(truth);
  });
}
