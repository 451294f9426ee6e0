// The parameters of a query and the calls of stored procedures: the names
// the SQL text's markers give, `params` set up for them, their values laid
// out as the engine's descriptors and value record, the procedure's
// parameter list, its prepare, and its output values brought back.
#include <algorithm>
#include <cstring>

#include "data/access/parameter_markers.h"
#include "data/access/parameter_object.h"
#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_values.h"
#include "data/engine/work_area_context.h"
#include "foundation/dispatch.h"
#include "foundation/field_reference.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/associative_array.h"
#include "script/vm/command_strings.h"

namespace {

constexpr int kParameterError = 378;
constexpr int kTypeNotAllowedError = 188;
constexpr int kQueryParametersDatabaseNotOpenError = 261;
constexpr int32_t kNullIndicator = -1;
constexpr int32_t kValueIndicator = 1;
constexpr uint16_t kOutputTextLength = 255;

// Kind words: 0 input, 1 input and output, 2 output, 3 result; the engine
// counts 1 input, 2 output, 3 input and output, 4 result.
constexpr uint32_t kEngineKindOfWord[] = {1, 3, 2, 4};
// A Parameter's `type` is the engine kind less one; the kind word is that
// with 1 and 2 exchanged.
uint16_t KindWordOfType(int32_t type) {
  switch (type) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 3;
    default: return 0;
  }
}

// A value as the engine takes it: field type, bytes and whether it is null.
struct EngineValue {
  uint16_t type = 1;
  std::vector<uint8_t> bytes;
  bool null = true;
};

template <class T>
void Put(EngineValue &value, T number) {
  value.bytes.resize(sizeof number);
  std::memcpy(value.bytes.data(), &number, sizeof number);
}

EngineValue EngineValueOf(const CVar &cell) {
  EngineValue value;
  const uint8_t tag = cell.tag;
  value.null = tag >= TAG_BLANK_INT && tag <= TAG_BLANK_DATETIME;
  switch (tag) {
    case TAG_INT:
    case TAG_BLANK_INT:
      value.type = 6;
      Put<int32_t>(value, value.null ? 0 : cell.w0.n);
      break;
    case TAG_FLOAT:
    case TAG_BLANK_FLOAT:
      value.type = 7;
      Put<double>(value, value.null ? 0.0 : static_cast<double>(CVar::GetFloat(cell)));
      break;
    case TAG_LOGICAL:
    case TAG_BLANK_LOGICAL:
      value.type = 4;
      Put<int32_t>(value, value.null ? 0 : cell.w0.n != 0);
      break;
    case TAG_DATE:
    case TAG_BLANK_DATE: {
      value.type = 2;
      int32_t date = 0;
      if (!value.null && !EngineDateOfDay(DatePairOfValue(cell).day, date)) value.null = true;
      Put<int32_t>(value, date);
      break;
    }
    case TAG_STRING:
    case TAG_BLANK_STRING: {
      value.type = 1;
      const char *text = value.null ? "" : CVar::GetText(cell);
      value.bytes.assign(text, text + std::strlen(text) + 1);
      break;
    }
    case TAG_TIME:
    case TAG_BLANK_TIME:
      value.type = 10;
      Put<int32_t>(value, value.null ? 0 : DatePairOfValue(cell).ms);
      break;
    case TAG_DATETIME:
    case TAG_BLANK_DATETIME: {
      value.type = 11;
      const DatePair pair = DatePairOfValue(cell);
      int32_t date = 0;
      double stamp = 0;
      if (value.null || !EngineDateOfDay(pair.day, date) ||
          EngineEncodeTimestamp(date, static_cast<uint32_t>(pair.ms), &stamp))
        value.null = true;
      Put<double>(value, stamp);
      break;
    }
    case TAG_NULL:
      value.bytes.assign(1, 0);
      break;
    default:
      RaiseError(kTypeNotAllowedError);
  }
  return value;
}

// A value of the engine's form at `bytes` as a value of the kind `like`
// holds: what an output parameter brings back.
void ValueFromEngine(const uint8_t *bytes, uint16_t length, const CVar &like, CVar &out) {
  auto load = [bytes](auto number) {
    std::memcpy(&number, bytes, sizeof number);
    return number;
  };
  switch (like.tag) {
    case TAG_INT:
    case TAG_BLANK_INT: CVar::SetInt(out, load(int32_t{})); break;
    case TAG_LOGICAL:
    case TAG_BLANK_LOGICAL: CVar::SetLogical(out, load(int32_t{}) != 0); break;
    case TAG_FLOAT:
    case TAG_BLANK_FLOAT: CVar::SetFloat(out, load(double{})); break;
    case TAG_DATE:
    case TAG_BLANK_DATE: {
      bool ok = false;
      const int32_t day = DayOfEngineDate(load(int32_t{}), ok);
      if (ok) CVar::SetDate(out, day);
      break;
    }
    case TAG_TIME:
    case TAG_BLANK_TIME: CVar::SetTime(out, load(int32_t{})); break;
    case TAG_DATETIME:
    case TAG_BLANK_DATETIME: {
      int32_t date = 0;
      uint32_t ms = 0;
      bool ok = false;
      if (EngineDecodeTimestamp(load(double{}), &date, &ms) == 0) {
        const int32_t day = DayOfEngineDate(date, ok);
        if (ok) CVar::SetDateTime(out, day, static_cast<int32_t>(ms));
      }
      break;
    }
    default: {
      const char *text = reinterpret_cast<const char *>(bytes);
      CVar::SetString(out, text, static_cast<int32_t>(strnlen(text, length)));
    }
  }
}

// The blank value a procedure parameter of the engine's field type starts
// with.
void StartingValue(uint16_t type, CVar &cell) {
  switch (type) {
    case 2: CVar::SetBlank(cell, TAG_BLANK_DATE, 0); break;
    case 5: case 6: case 12: case 13: CVar::SetInt(cell, 0); break;
    case 7: CVar::SetFloat(cell, 0); break;
    case 10: CVar::SetBlank(cell, TAG_BLANK_TIME, 0); break;
    case 11: CVar::SetBlank(cell, TAG_BLANK_DATETIME, 0); break;
    default: CVar::SetCString(cell, "");
  }
}

// A cell that releases what it holds when it goes.
struct Cell {
  CVar var;
  Cell() { CVar::Init(var); }
  ~Cell() { CVar::Release(var); }
  Cell(const Cell &) = delete;
  Cell &operator=(const Cell &) = delete;
};

}  // namespace

struct CXenoQuery::ParameterLayout {
  EngineValue value;
  uint16_t offset, nullOffset, length;
};

namespace {

// `params` entries by name.
bool ParamsEntry(CAssociativeArray &params, const std::string &name, CVar &out) {
  Cell key;
  CVar::SetCString(key.var, name.c_str());
  uint32_t position = 0;
  if (!params.IsKey(const_cast<char *>(name.c_str()))) return false;
  if (!params.LinearIndex(1, &key.var, &position, 0)) return false;
  params.GetElement(position, out);
  return true;
}

void SetParamsEntry(CAssociativeArray &params, const std::string &name, const CVar &value) {
  Cell key;
  CVar::SetCString(key.var, name.c_str());
  uint32_t position = 0;
  if (params.LinearIndex(1, &key.var, &position, kFindCreate)) params.PutElement(position, value);
}

}  // namespace

void CXenoQuery::ClearParameters() {
  for (CVar &cell : m_parameterValues) CVar::Release(cell);
  m_parameterValues.clear();
  m_parameterNames.clear();
  m_parameterKinds.clear();
  m_procedureNumbers.clear();
  m_procedureDescriptors.clear();
  m_callCells.clear();
}

// Sets up names, kinds and values for the working SQL's markers, and a
// `params` entry for each: null for a Query, a new input Parameter for a
// StoredProc. Values given before are lost.
void CXenoQuery::ParseParameterMarkers() {
  std::vector<std::string> names;
  m_workingSql = ScanParameterMarkers(m_workingSql, names);
  m_paramsArray->RemoveAll();
  for (const std::string &name : names) {
    Cell entry;
    CVar::SetTag(entry.var, TAG_NULL);
    if (ProcedureMode()) {
      ISupports *parameter = CreateParameterObject(0, entry.var);
      CVar::SetObject(entry.var, parameter);
      parameter->Release();
    }
    SetParamsEntry(*m_paramsArray, name, entry.var);
  }
  ClearParameters();
  m_parameterNames = names;
  m_parameterKinds.assign(names.size(), 0);
  m_parameterValues.resize(names.size());
  for (CVar &cell : m_parameterValues) CVar::Init(cell);
}

// The value of each parameter: from `params`, or, when a script emptied it,
// each name evaluated as an expression where the query runs. An error of an
// evaluation is raised, never dropped.
void CXenoQuery::GatherParameterValues(bool procedure) {
  const size_t count = m_parameterNames.size();
  if (m_paramsArray->Count() > static_cast<int32_t>(count)) RaiseError(kParameterError);
  if (m_paramsArray->Count() == 0) {
    for (size_t i = 0; i < count; ++i) {
      Cell result;
      if (!EvaluateExpressionText(m_parameterNames[i].c_str(), result.var)) RaiseLastError();
      if (CVar::Flags(result.var) & TF_FIELD) FieldRefToValue(result.var);
      CVar::Assign(result.var, m_parameterValues[i]);
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const std::string &name = m_parameterNames[i];
    Cell entry;
    // The master's field of the name outweighs the params entry.
    if (MasterFieldValue(name, entry.var)) {
      CVar::Assign(entry.var, m_parameterValues[i]);
      continue;
    }
    if (!ParamsEntry(*m_paramsArray, name, entry.var)) RaiseErrorText(kParameterError, name.c_str());
    bool input = true;
    if (procedure) {
      IParameter *parameter = entry.var.tag == TAG_OBJECT ? ParameterOf(CVar::GetObject(entry.var)) : nullptr;
      if (!parameter) RaiseErrorText(kParameterError, name.c_str());
      const int32_t type = parameter->Type(0, 0);
      if (type >= 1 && type <= 2) m_parameterKinds[i] = KindWordOfType(type);
      input = m_parameterKinds[i] == 0;
      Cell value;
      parameter->Value(value.var, 0);
      CVar::Assign(value.var, entry.var);
    }
    // An input needs a value; outputs only give the type they come back as.
    if (input && entry.var.tag >= TAG_BLANK_INT && entry.var.tag <= TAG_BLANK)
      RaiseErrorText(kParameterError, name.c_str());
    CVar::Assign(entry.var, m_parameterValues[i]);
  }
}

void CXenoQuery::LayOutParameters(bool procedure, std::vector<ParameterLayout> &layout) {
  uint32_t size = 0;
  for (size_t i = 0; i < m_parameterValues.size(); ++i) {
    ParameterLayout entry{EngineValueOf(m_parameterValues[i]), 0, 0, 0};
    // An output text gets room for 255 characters (more when its value
    // going in is longer: never cut).
    if (procedure && entry.value.type == 1 && m_parameterKinds[i] != 0 &&
        entry.value.bytes.size() < kOutputTextLength + 1u)
      entry.value.bytes.resize(kOutputTextLength + 1u, 0);
    entry.length = static_cast<uint16_t>(entry.value.bytes.size());
    entry.offset = static_cast<uint16_t>(size);
    entry.nullOffset = static_cast<uint16_t>(size + entry.length + 1);
    size += entry.length + 5u + (entry.value.type == 1 ? 1 : 0) + (procedure ? 2 : 0);
    if (size > 0xFFFF) RaiseError(kParameterError);
    layout.push_back(std::move(entry));
  }
  m_valueRecord.assign(size, 0);
  for (const ParameterLayout &entry : layout) {
    std::memcpy(m_valueRecord.data() + entry.offset, entry.value.bytes.data(), entry.length);
    const int32_t indicator = entry.value.null ? kNullIndicator : kValueIndicator;
    std::memcpy(m_valueRecord.data() + entry.nullOffset, &indicator, 4);
  }
}

// Binds the current values to the kept statement (a Query), or lays them
// out with the procedure's descriptors for its prepare (a StoredProc).
void CXenoQuery::BindParameters() {
  const size_t count = m_parameterNames.size();
  if (count == 0) return;
  if (m_callCells.empty())
    GatherParameterValues(ProcedureMode());
  else
    for (size_t i = 0; i < count; ++i) CVar::Assign(*m_callCells[i], m_parameterValues[i]);
  std::vector<ParameterLayout> layout;
  LayOutParameters(ProcedureMode(), layout);
  if (ProcedureMode()) {
    m_procedureDescriptors.assign(count, EngineProcedureParameter{});
    for (size_t i = 0; i < count; ++i) {
      EngineProcedureParameter &d = m_procedureDescriptors[i];
      // The engine's own numbers and names, when its list gave them, match
      // each value to its parameter (a result is number 0).
      d.number = i < m_procedureNumbers.size() ? m_procedureNumbers[i] : static_cast<uint16_t>(i + 1);
      std::strncpy(d.name, m_parameterNames[i].c_str(), sizeof d.name - 1);
      d.kind = kEngineKindOfWord[m_parameterKinds[i] & 3];
      d.type = layout[i].value.type;
      d.length = d.type == 1 ? static_cast<uint16_t>(layout[i].length - 1) : 0;
      d.valueOffset = layout[i].offset;
      d.valueLength = layout[i].length;
      d.nullOffset = layout[i].nullOffset;
    }
    return;
  }
  std::vector<EngineFieldDescriptor> descriptors(count, EngineFieldDescriptor{});
  for (size_t i = 0; i < count; ++i) {
    EngineFieldDescriptor &d = descriptors[i];
    d.number = static_cast<uint16_t>(i + 1);
    d.type = layout[i].value.type;
    d.units1 = d.type == 1 ? static_cast<int16_t>(layout[i].length - 1) : 0;
    d.offset = layout[i].offset;
    d.length = layout[i].length;
    d.nullOffset = layout[i].nullOffset;
  }
  if (const uint16_t result = EngineBindStatementParameters(m_statement, static_cast<uint16_t>(count),
                                                            descriptors.data(), m_valueRecord.data()))
    RaiseQueryError(result);
}

// `procedureName`: the procedure, with its parameters from the engine's
// list, or from the markers of a parenthesised list after the name.
const char *CXenoQuery::ProcedureName(const char *text, int set) {
  if (!set) return m_procedureName.c_str();
  if (!m_database || !m_database->handle)
    RaiseErrorText(kQueryParametersDatabaseNotOpenError, m_database ? m_database->name.c_str() : "");
  Active(0, 1);
  Close();
  ClearParameters();
  m_sql = m_procedureName = m_workingSql = text ? text : "";
  const size_t open = m_procedureName.find('(');
  if (open != std::string::npos) {
    m_procedureName.erase(open);
    ParseParameterMarkers();
  } else {
    ListProcedureParameters();
    if (m_parameterNames.empty()) ParseParameterMarkers();
  }
  return m_procedureName.c_str();
}

// The engine's parameter list of the procedure: a Parameter in `params` for
// each, of its kind, holding the blank value of its type.
void CXenoQuery::ListProcedureParameters() {
  m_paramsArray->RemoveAll();
  ENGHandle list = 0;
  char name[kEngineNameLength] = {};
  std::strncpy(name, m_procedureName.c_str(), sizeof name - 1);
  if (ConvertNameForDatabase(m_database->handle, name) != 0 ||
      EngineOpenStoredProcedureParameterListCursor(m_database->handle, name, 0, 0, &list) != 0)
    return;
  std::vector<EngineProcedureParameter> descriptors;
  EngineProcedureParameter record{};
  while (EngineFetchNextRecord(list, 0, &record, nullptr) == 0) descriptors.push_back(record);
  EngineCloseHandle(&list);
  for (const EngineProcedureParameter &d : descriptors) {
    std::string parameterName(d.name, strnlen(d.name, sizeof d.name));
    if (parameterName.empty()) parameterName = "Result";
    const int32_t type = d.kind >= 2 && d.kind <= 4 ? static_cast<int32_t>(d.kind) - 1 : 0;
    Cell value;
    StartingValue(d.type, value.var);
    ISupports *parameter = CreateParameterObject(type, value.var);
    Cell entry;
    CVar::SetObject(entry.var, parameter);
    parameter->Release();
    SetParamsEntry(*m_paramsArray, parameterName, entry.var);
    m_parameterNames.push_back(parameterName);
    m_parameterKinds.push_back(KindWordOfType(type));
    m_procedureNumbers.push_back(d.number);
  }
  m_parameterValues.resize(m_parameterNames.size());
  for (CVar &cell : m_parameterValues) CVar::Init(cell);
}

const std::vector<std::string> &CXenoQuery::ProcedureNames() {
  if (m_procedureNamesRead || !m_database || !m_database->handle || m_database->standard) return m_procedureNames;
  ENGHandle list = 0;
  if (EngineOpenStoredProcedureListCursor(m_database->handle, nullptr, 0, 0, &list) != 0) return m_procedureNames;
  m_procedureNamesRead = true;
  EngineProcedureListRecord record{};
  while (EngineFetchNextRecord(list, 0, &record, nullptr) == 0)
    m_procedureNames.emplace_back(record.name, strnlen(record.name, sizeof record.name));
  EngineCloseHandle(&list);
  std::sort(m_procedureNames.begin(), m_procedureNames.end());
  return m_procedureNames;
}

void CXenoQuery::PrepareStoredProcedure() {
  if (m_procedureName.empty()) RaiseError(52);
  if (!m_database || !m_database->handle)
    RaiseErrorText(kQueryParametersDatabaseNotOpenError, m_database ? m_database->name.c_str() : "");
  FreeStatement();
  BindParameters();
  char name[kEngineNameLength] = {};
  std::strncpy(name, m_procedureName.c_str(), sizeof name - 1);
  uint16_t result = ConvertNameForDatabase(m_database->handle, name);
  if (result == 0)
    result = EnginePrepareStoredProcedure(m_database->handle, name,
                                          static_cast<uint16_t>(m_procedureDescriptors.size()),
                                          m_procedureDescriptors.data(), m_valueRecord.data(), &m_statement);
  if (result) {
    m_statement = 0;
    RaiseQueryError(result);
  }
}

// The values the procedure gave its output parameters, into their
// Parameter objects; a null output leaves logical false, a null result
// leaves the value as it was.
void CXenoQuery::ReadOutputParameters() {
  for (size_t i = 0; i < m_procedureDescriptors.size() && i < m_parameterKinds.size(); ++i) {
    if (m_parameterKinds[i] == 0) continue;
    const EngineProcedureParameter &d = m_procedureDescriptors[i];
    int32_t indicator = kNullIndicator;
    std::memcpy(&indicator, m_valueRecord.data() + d.nullOffset, 4);
    Cell target;
    if (indicator == kNullIndicator && m_parameterKinds[i] == 3) continue;
    if (indicator != kNullIndicator)
      ValueFromEngine(m_valueRecord.data() + d.valueOffset, d.valueLength, m_parameterValues[i], target.var);
    if (!m_callCells.empty()) {
      CVar::Assign(target.var, *m_callCells[i]);
      continue;
    }
    Cell entry;
    if (!ParamsEntry(*m_paramsArray, m_parameterNames[i], entry.var) || entry.var.tag != TAG_OBJECT) continue;
    if (IParameter *parameter = ParameterOf(CVar::GetObject(entry.var))) parameter->Value(target.var, 1);
  }
}

void CXenoQuery::UseProcedureDatabase(std::shared_ptr<SessionDatabase> database) { m_database = std::move(database); }

void CXenoQuery::SetCallProcedureName(const std::string &name) {
  if (!m_database || !m_database->handle)
    RaiseErrorText(kQueryParametersDatabaseNotOpenError, m_database ? m_database->name.c_str() : "");
  Close();
  ClearParameters();
  m_sql = m_procedureName = m_workingSql = name;
  // A server matches output values by their names, which the call's
  // arguments take from the engine's list.
  ListProcedureParameters();
  m_listedArgumentNames.clear();
  m_listedArgumentNumbers.clear();
  for (size_t i = 0; i < m_parameterNames.size(); ++i) {
    if (m_parameterKinds[i] == 3) continue;
    m_listedArgumentNames.push_back(m_parameterNames[i]);
    m_listedArgumentNumbers.push_back(m_procedureNumbers[i]);
  }
  ClearParameters();
  m_paramsArray->RemoveAll();
}

void CXenoQuery::SetCallParameterCount(int32_t count) {
  ClearParameters();
  const auto n = static_cast<size_t>(std::max(count, 0));
  m_parameterNames.assign(n, std::string());
  m_parameterKinds.assign(n, 0);
  m_procedureNumbers.assign(n, 0);
  m_callCells.assign(n, nullptr);
  m_parameterValues.resize(n);
  for (CVar &cell : m_parameterValues) CVar::Init(cell);
}

void CXenoQuery::BindCallParameter(int32_t index, int32_t direction, CVar *cell) {
  if (index < 0 || static_cast<size_t>(index) >= m_callCells.size() || !cell) RaiseError(kParameterError);
  const auto i = static_cast<size_t>(index);
  m_callCells[i] = cell;
  m_parameterKinds[i] = KindWordOfType(direction);
  if (m_parameterKinds[i] == 3) {
    m_parameterNames[i].clear();
    m_procedureNumbers[i] = 0;
    return;
  }
  // Arguments count from the first parameter that is not the result.
  const size_t argument = i - (m_parameterKinds[0] == 3 && i > 0 ? 1 : 0);
  m_parameterNames[i] = argument < m_listedArgumentNames.size() ? m_listedArgumentNames[argument] : std::string();
  m_procedureNumbers[i] = argument < m_listedArgumentNumbers.size() ? m_listedArgumentNumbers[argument]
                                                                    : static_cast<uint16_t>(argument + 1);
}

bool CXenoQuery::HoldsRows() {
  CXenoRowSet *rowset = RowsetOf(m_rowset);
  return rowset && rowset->Handle();
}
