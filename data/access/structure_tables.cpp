// Structure copies, structure-extended tables and catalog tables, all made
// through the table structure, and the xBase commands that reach them. Work
// areas and structures opened here are released on every path.
#include "data/access/structure_tables.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/access/table_structure.h"
#include "data/engine/index_commands.h"
#include "data/engine/table_commands.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_names.h"
#include "data/engine/transfer_commands.h"
#include "data/engine/work_areas.h"
#include "foundation/file_name_resolution.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kNotStructureExtendedError = 11;
constexpr int kSyntaxError = 63;
constexpr int kProtectedSourceError = 141;
constexpr uint16_t kCharacterType = 1;
constexpr uint16_t kNumericType = 5;
constexpr uint16_t kCopyExtended = 1;

struct StructureRelease {
  void operator()(CTableStructure *structure) const { structure->Release(); }
};
using StructurePtr = std::unique_ptr<CTableStructure, StructureRelease>;

// A work area taken for the length of a service and closed after it; never
// the selected one, which may be waiting for the service's result.
class ScratchArea {
 public:
  explicit ScratchArea(uint16_t restore) : m_area(FindFreeWorkArea(true, restore)), m_restore(restore) {}
  ~ScratchArea() {
    CloseWorkArea(m_area);
    SelectWorkArea(m_restore);
  }
  ScratchArea(const ScratchArea &) = delete;
  ScratchArea &operator=(const ScratchArea &) = delete;
  uint16_t Area() const { return m_area; }

 private:
  uint16_t m_area;
  uint16_t m_restore;
};

void SaveOrRaise(CTableStructure &structure, bool reopen = false) {
  if (!structure.Save(reopen)) structure.RaiseRecordedError();
}

void SetText(CMerlaDriver &driver, const char *field, const std::string &text) {
  CVar value{};
  CVar::SetCString(value, text.c_str());
  driver.AssignField(*driver.FindFieldReference(field), value);
  CVar::Release(value);
}

void SetNumber(CMerlaDriver &driver, const char *field, int32_t number) {
  CVar value{};
  CVar::SetInt(value, number);
  driver.AssignField(*driver.FindFieldReference(field), value);
}

std::string TrimmedText(CMerlaDriver &driver, const CVar &reference) {
  std::string text = driver.GetFieldRawText(reference);
  const size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  const size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

// The field reference of a structure-extended table's field when it has the
// letter and at most the width; null otherwise.
const CVar *LayoutField(CMerlaDriver &driver, const char *name, char letter, int32_t maxWidth) {
  const CVar *reference = driver.FindFieldReference(name);
  if (!reference || driver.GetFieldTypeLetter(*reference) != letter) return nullptr;
  int32_t width = 0, decimals = 0;
  driver.GetFieldWidth(*reference, width, decimals);
  return maxWidth == 0 || width <= maxWidth ? reference : nullptr;
}

}  // namespace

void CreateStructureExtendedTable(const TableRequest &request, bool longLayout) {
  StructurePtr structure(NewTableStructure(&request));
  const int16_t nameWidth = longLayout ? 32 : 10, typeWidth = longLayout ? 32 : 1, numberWidth = longLayout ? 5 : 3;
  structure->AddField("FIELD_NAME", kCharacterType, nameWidth, 0);
  structure->AddField("FIELD_TYPE", kCharacterType, typeWidth, 0);
  structure->AddField("FIELD_LEN", kNumericType, numberWidth, 0);
  structure->AddField("FIELD_DEC", kNumericType, numberWidth, 0);
  structure->AddField("FIELD_IDX", kCharacterType, 1, 0);
  SaveOrRaise(*structure);
}

void CopyStructureExtended(const TableRequest &request) {
  const uint16_t selected = CurrentWorkArea();
  CMerlaDriver &source = GetAreaTableDriver(selected);
  if (source.IsProtected()) RaiseError(kProtectedSourceError);
  const bool koral = source.IsKoralTable();
  CreateStructureExtendedTable(request, !koral);
  StructurePtr sourceStructure(NewTableStructure(nullptr));
  ScratchArea scratch(selected);
  TableRequest open = request;
  OpenTableInArea(open, scratch.Area(), kOpenExclusive, -1, true);
  CMerlaDriver &target = GetAreaTableDriver(scratch.Area());
  for (int i = 0; i < sourceStructure->GetFieldCount(); ++i) {
    if (sourceStructure->IsLockField(i)) continue;
    const CStructureField &field = sourceStructure->GetField(i);
    CDataDriver &types = sourceStructure->GetDataDriver();
    const auto typeIndex = static_cast<int16_t>(field.typeIndex);
    const char letter = types.XbaseLetter(typeIndex);
    target.AppendBlank();
    SetText(target, "FIELD_NAME", field.name);
    SetText(target, "FIELD_TYPE", koral && letter ? std::string(1, letter) : types.TypeName(typeIndex));
    SetNumber(target, "FIELD_LEN", field.length);
    SetNumber(target, "FIELD_DEC", field.decimals);
    SetText(target, "FIELD_IDX", field.indexed ? "Y" : "N");
    target.CommitRecord();
  }
}

void CreateFromStructureExtended(const TableRequest &source, const TableRequest &target) {
  const uint16_t selected = CurrentWorkArea();
  std::string indexedName;
  {
    ScratchArea scratch(selected);
    TableRequest open = source;
    OpenTableInArea(open, scratch.Area(), kOpenReadOnly | kOpenNeverExclusive, -1, true);
    CMerlaDriver &fields = GetAreaTableDriver(scratch.Area());
    const CVar *name = LayoutField(fields, "FIELD_NAME", 'C', 32);
    const CVar *type = LayoutField(fields, "FIELD_TYPE", 'C', 32);
    const CVar *length = LayoutField(fields, "FIELD_LEN", 'N', 0);
    const CVar *decimals = LayoutField(fields, "FIELD_DEC", 'N', 0);
    const CVar *index = fields.FindFieldReference("FIELD_IDX");
    const bool indexFits = !index || LayoutField(fields, "FIELD_IDX", 'C', 2);
    if (fields.GetFieldCount() <= 3 || !name || !type || !length || !decimals || !indexFits)
      RaiseErrorText(kNotStructureExtendedError, source.tableName.c_str());
    // The new table opens where the command was given.
    StructurePtr structure(NewTableStructure(&target));
    CDataDriver &driver = structure->GetDataDriver();
    int added = 0;
    for (fields.GoTop(false); !fields.IsEof(); fields.SkipNext(false)) {
      // An unknown type name raises error 26; the field's own type (by its
      // physical code) is kept, so a float stays a float.
      const int16_t typeIndex = driver.TypeIndexOfName(TrimmedText(fields, *type));
      const std::string fieldName = TrimmedText(fields, *name);
      if (!structure->AddField(fieldName, static_cast<uint16_t>(driver.FieldType(typeIndex)->physicalType),
                               static_cast<int16_t>(std::atoi(TrimmedText(fields, *length).c_str())),
                               static_cast<int16_t>(std::atoi(TrimmedText(fields, *decimals).c_str())))) {
        // A record the structure refuses (a name used twice, too many
        // fields) stops the command with the reason: a table made without
        // one of its fields would look made as asked.
        structure->RaiseRecordedError();
        continue;
      }
      ++added;
      const std::string mark = index ? TrimmedText(fields, *index) : std::string();
      if (fields.IsKoralTable() && (mark == "Y" || mark == "y")) {
        structure->SetFieldIndexed(structure->GetFieldCount() - 1, true);
        indexedName = fieldName;
      }
    }
    // One field record makes a table of one field, opened in the area
    // selected now.
    if (added == 0) return;
    SaveOrRaise(*structure, true);
  }
  if (indexedName.empty()) return;
  for (char &c : indexedName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  GetAreaTableDriver(selected).SetOrder("", indexedName, 0, false, false);
}

bool CreateCatalogTable(const TableRequest &request) {
  StructurePtr structure(NewTableStructure(&request));
  const struct {
    const char *name;
    uint16_t type;
    int16_t width;
  } fields[] = {{"PATH", kCharacterType, 254}, {"FILE_NAME", kCharacterType, 254}, {"ALIAS", kCharacterType, 32},
                {"TYPE", kCharacterType, 3},   {"TITLE", kCharacterType, 80},      {"CODE", kNumericType, 3},
                {"TAG", kCharacterType, 4}};
  for (const auto &field : fields) structure->AddField(field.name, field.type, field.width, 0);
  return structure->Save();
}

void AdjustSelectedTableStructure(int kind, int16_t length) {
  StructurePtr structure(NewTableStructure(nullptr));
  bool saved = false;
  // Kind 2 (the index code's agreement to convert the table) changes
  // nothing that a save would write.
  if (kind == 1 && structure->EnsureLockField(length) && structure->IsModified()) saved = structure->Save();
  if (!saved) structure->RaiseRecordedError();
}

namespace {

bool IsNull(const CVar &cell) { return cell.tag == TAG_NULL; }

// The request of the table named, written by the command with kResolveWrite.
TableRequest RequestOf(const CVar &name, uint32_t flags) {
  TableRequest request;
  if (IsNull(name) ||
      !ParseTableOpenName(CommandArgumentText(name), request, DefaultTableFileType(), flags, kChooseTableTitle))
    RaiseError(kSyntaxError);
  return request;
}

// COPY STRUCTURE TO <name> [FIELDS <names>] [WITH PRODUCTION] [EXTENDED]:
// the plain copy is the copying commands' own.
void CopyStructureCommand(CVar &result, const CMethodArguments &arguments) {
  RequireAreaInUse(CurrentWorkArea());
  if (!(ValueToInt32(arguments[3]) & kCopyExtended)) return CopyStructureTo(result, arguments);
  CopyStructureExtended(RequestOf(arguments[0], kResolveWrite));
}

// CREATE <name> FROM <name>
void CreateFromCommand(CVar &, const CMethodArguments &arguments) {
  CreateFromStructureExtended(RequestOf(arguments[1], 0), RequestOf(arguments[0], kResolveWrite));
}

}  // namespace

void InstallStructureCommands() {
  InstallXbaseCommand(XbaseCommand::kCopyStructure, &CopyStructureCommand);
  InstallXbaseCommand(XbaseCommand::kCreateFrom, &CreateFromCommand);
}
