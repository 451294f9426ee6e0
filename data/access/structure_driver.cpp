// The field types of a table type as the engine catalogues them, and the
// engine's table descriptor built from a structure to create a table or to
// restructure it in place (through the engine's scratch copy and rename
// journal, so a failure leaves the old table whole).
#include "data/access/structure_driver.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "data/access/table_structure.h"
#include "data/engine/engine_charset.h"
#include "data/engine/work_area_context.h"

namespace {

// The value type and xBase letter of each Koral field type.
struct KoralTypeRow {
  uint16_t physical, code;
  char letter;
};
// Three rows share code 3, so a search by code answers whichever of them the engine lists first,
// and only the letter or the physical type tells them apart. The lock field's letter is 0, which
// keeps it out of reach of a search by letter.
constexpr KoralTypeRow kKoralTypes[] = {
    {513, 1, 'C'}, {514, 5, 'N'}, {515, 3, 'M'}, {516, 4, 'L'}, {517, 2, 'D'},
    {518, 7, 'F'}, {519, CStructureDriver::kLockFieldType, 0}, {520, 3, 'G'}, {521, 3, 'B'},
};

// Creating and restructuring go through the first database of the context, which must exist, and
// not through the context's current one.
ENGHandle StandardDatabase() { return CurrentContext().databases[0]->handle; }

// The result is always terminated and zero-filled to its end; a longer text is cut to size - 1
// characters without notice. The size must be at least 1.
void CopyName(char *target, size_t size, const std::string &text) {
  std::memset(target, 0, size);
  std::strncpy(target, text.c_str(), size - 1);
}

// The descriptors and index tags of the info's fields, kept alive for the
// engine call.
struct EngineTable {
  // Its pointers lead into the two vectors below, so the object must outlive the engine call, and
  // a copy would still point into the vectors of the original.
  EngineTableDescriptor descriptor = {};
  std::vector<EngineFieldDescriptor> fields;
  std::vector<EngineIndexDescription> tags;

  // A restructure adds the tags of fields indexed since; a creation makes
  // every indexed field's tag.
  EngineTable(const CStructureDriver &driver, const CCreateTableInfo &info, bool onlyNewTags) {
    for (const CStructureField *field : info.fields) {
      EngineFieldDescriptor d{};
      // The number comes from the field and not from its place in the list, so a field that has
      // been moved still carries the number it came with.
      d.number = field->formerNumber;
      CopyName(d.name, sizeof d.name, field->name);
      d.type = driver.GetType(field->typeIndex).physicalType;
      d.units1 = field->length;
      d.units2 = field->decimals;
      fields.push_back(d);
      if (field->indexed && (!onlyNewTags || !field->formerIndexed)) {
        EngineIndexDescription tag{};
        CopyName(tag.tagName, sizeof tag.tagName, field->name);
        tag.keyFieldCount = 1;
        // Taken after the push, so it is the field's place counted from 1: the third field gives
        // 3.
        tag.keyFields[0] = static_cast<uint16_t>(fields.size());
        tag.maintained = 1;
        tags.push_back(tag);
      }
    }
    descriptor.fieldCount = static_cast<uint16_t>(fields.size());
    // The addresses are taken once the loop is over, because a vector may move its storage while
    // it grows.
    descriptor.fields = fields.data();
    descriptor.indexCount = static_cast<uint16_t>(tags.size());
    descriptor.indexes = tags.empty() ? nullptr : tags.data();
    CopyName(descriptor.driverType, sizeof descriptor.driverType, driver.GetDriverType());
  }

  // The table's name in the engine's character set; false when it has none.
  bool Name(const std::string &name) {
    char text[kEngineNameLength] = {};
    std::strncpy(text, name.c_str(), sizeof text - 1);
    // The conversion works in place, hence the local buffer. On failure the descriptor's table
    // name stays empty, and the callers return before any engine call uses it.
    if (ConvertNameForDatabase(0, text) != 0) return false;
    CopyName(descriptor.tableName, sizeof descriptor.tableName, text);
    return true;
  }
};

}  // namespace

CStructureDriver::CStructureDriver(const std::string &driverType) : m_driverType(driverType) {
  m_koral = strcasecmp(driverType.c_str(), "KORAL") == 0;
  EngineTableType tableType{};
  // When the limits cannot be read they stay 0 and the field types are still asked for.
  // Construction itself reports no failure.
  if (CallEngine(85, driverType.c_str(), "", &tableType) == 0) {
    m_maxFields = static_cast<uint16_t>(tableType.maximumFields);
    m_maxRecordSize = static_cast<uint16_t>(tableType.maximumRecordSize);
  }
  ENGHandle list = 0;
  if (CallEngine(86, driverType.c_str(), uint16_t{0}, &list) != 0) return;
  EngineFieldType record{};
  // Any nonzero result ends the loop, the end of the list as well as an error, and the types read
  // until then are kept.
  while (EngineFetchNextRecord(list, 0, &record, nullptr) == 0) {
    StructureFieldType type;
    type.name = record.name;
    type.physicalType = static_cast<uint16_t>(record.physicalType);
    type.typeCode = static_cast<uint16_t>(record.logicalType);
    // For Koral the table above overrides the engine's logical type. Types of other drivers keep
    // theirs and have no letter, so they are found by name only.
    for (const KoralTypeRow &row : kKoralTypes)
      if (m_koral && row.physical == type.physicalType) type.typeCode = row.code, type.letter = row.letter;
    type.minimumSize = record.minimumSize;
    type.defaultSize = record.defaultSize;
    type.maximumSize = record.maximumSize;
    type.maximumDecimals = record.maximumDecimals;
    m_types.push_back(type);
  }
  EngineCloseHandle(&list);
}

// Each type is tried by name and then by letter before the next one, so a single letter can match
// an earlier type's letter ahead of a later type's name.
int CStructureDriver::FindTypeByName(const std::string &text) const {
  for (size_t i = 0; i < m_types.size(); ++i) {
    const StructureFieldType &type = m_types[i];
    if (strcasecmp(type.name.c_str(), text.c_str()) == 0) return static_cast<int>(i);
    if (text.size() == 1 && type.letter && std::toupper(static_cast<unsigned char>(text[0])) == type.letter)
      return static_cast<int>(i);
  }
  return -1;
}

int CStructureDriver::FindTypeByCode(uint16_t code) const {
  for (size_t i = 0; i < m_types.size(); ++i)
    if (m_types[i].typeCode == code) return static_cast<int>(i);
  return -1;
}

// The index must be one that the list holds: GetType does not check it, so the -1 of a failed
// search has to be sorted out first.
bool CStructureDriver::HasFixedLength(int index) const {
  const StructureFieldType &type = GetType(index);
  return type.minimumSize == type.maximumSize;
}

bool CStructureDriver::CanIndex(int index) const {
  // Tags hold characters, numbers and dates.
  switch (GetType(index).typeCode) {
    case 1: case 2: case 5: case 7: return true;
    default: return false;
  }
}

uint16_t CStructureDriver::CreateTable(const CCreateTableInfo &info) {
  EngineTable table(*this, info, false);
  if (!table.Name(info.tableName)) return kNameNotRepresentable;
  return CallEngine(230, StandardDatabase(), uint16_t{0}, static_cast<const EngineTableDescriptor *>(&table.descriptor));
}

// The table is restructured under its former name and renamed afterwards, and only when the names
// differ by more than case. An error from the second step therefore comes after the first has
// taken effect.
uint16_t CStructureDriver::RestructureTable(const CCreateTableInfo &info) {
  EngineTable table(*this, info, true);
  if (!table.Name(info.formerName)) return kNameNotRepresentable;
  char problems[kEngineNameLength] = {};
  uint16_t result = CallEngine(240, StandardDatabase(), uint16_t{1},
                               static_cast<const EngineTableDescriptor *>(&table.descriptor),
                               static_cast<const char *>(nullptr), static_cast<char *>(nullptr), problems,
                               uint16_t{0});
  if (result == 0 && strcasecmp(info.formerName.c_str(), info.tableName.c_str()) != 0) {
    // Built for its converted name alone; the fields and tags in it are not handed to the rename.
    EngineTable renamed(*this, info, true);
    if (!renamed.Name(info.tableName)) return kNameNotRepresentable;
    result = CallEngine(233, StandardDatabase(), static_cast<const char *>(table.descriptor.tableName),
                        static_cast<const char *>(table.descriptor.driverType),
                        static_cast<const char *>(renamed.descriptor.tableName));
  }
  return result;
}
