// A table driver of the engine ("KORAL", "PARADOX" or an SQL server's) as
// those who define tables see it: its field, index and table types loaded
// once, questions about them, values converted between script values and
// the engine's field formats, and tables created or restructured from a
// table definition through the engine's table descriptor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/access/table_definition.h"
#include "data/engine/engine_calls.h"
#include "foundation/var.h"
#include "platform/mfc/supports.h"

class CDataDriver : public CSupports {
 public:
  explicit CDataDriver(const std::string &driverName);
  ~CDataDriver() override = default;
  // Answers 116 (IDataDriver) only.
  void *GetInterface(int id) override;

  // Each part loads once; a failure reports the engine's error (raising).
  void LoadTableType();
  void LoadFieldTypes();
  void LoadIndexTypes();

  const EngineDriverDescription &Description() const { return m_description; }
  const std::string &Name() const { return m_name; }
  // The pending run-time error's message; with none pending, the last
  // engine result's.
  std::string ErrorText();
  uint16_t LastResult() const { return m_lastResult; }

  // A field definition made for another driver, translated to this one.
  bool AdoptField(FieldDefinition &field, int16_t keepSizes);
  // Script value to the engine's bytes of `engineType` (at most `length`
  // for texts); false when the value does not fit.
  bool ValueToField(const CVar &value, uint16_t length, uint16_t engineType, void *out);
  // Engine bytes to a script value; kind 2 gives the blank date, 3 the blank time.
  void FieldToValue(const void *bytes, uint16_t engineType, int32_t kind, CVar &value);
  bool ChecksSupported();
  // The index-type flags 1 to 6 (see the .cpp).
  virtual bool IndexFlag(int which);
  bool IsParadox() const { return m_isParadox; }
  uint16_t DescriptionValue() const { return m_description.neverUniqueByFlag; }
  // A field for a script value of the given type tag; false with pending
  // error 26 for a tag that makes no field.
  bool FieldForValueType(FieldDefinition &field, uint8_t tag, const std::string &name, const CVar &value);
  // A field of the generic xBase type code (below 18) and sizes.
  bool FieldForNameAndType(FieldDefinition &field, const std::string &name, uint16_t typeCode, int16_t size,
                           int16_t decimals);
  // 0 the most fields, 1 the longest record, 2 the longest field name (at most 31).
  int16_t TableTypeValue(int which);

  void RestartFieldTypes() { m_fieldTypeCursor = 0; }
  // The next field type's index and whether it can be created; false after the last.
  bool NextFieldType(int16_t &index, bool &creatable);
  int16_t FieldTypeCount();
  int16_t TypeIndexOfCode(uint16_t code);
  // xBase letters or a type's name; raises error 26 without a match.
  int16_t TypeIndexOfName(const std::string &name);
  std::string TypeName(int16_t index);
  char TypeLetter(int16_t index);
  // The xBase letter of a Koral field type (C, N, F, L, D, M, G, B); 0 for
  // other drivers' types and the lock field.
  char XbaseLetter(int16_t index);
  // Whether fields of the type can be indexed.
  bool CanIndex(int16_t index);
  int16_t TypeIndexOfLetter(char letter);
  bool FixedSize(int16_t index);
  // 0 the precision, 1 the largest size, 2 the smallest (1: fixed), 3 the
  // most decimals, 4 the fewest decimals.
  int16_t SizeValue(int16_t index, int which);
  int16_t DefaultSize(int16_t index);
  virtual int32_t EditingKind(int16_t index);
  bool ValidateKey(const std::string &text, std::string &out, int kind);
  virtual bool CheckDefaultText(int16_t index, const std::string &text);

  virtual bool CreateTable(const TableDefinition &definition);
  virtual bool RestructureTable(const TableDefinition &definition);

  const EngineFieldType *FieldType(int16_t index);
  bool IsKoral() const { return m_isKoral; }

 protected:
  // Keeps the result as the last one and reports a failure without raising.
  bool Report(uint16_t result);

 private:
  // The engine's validity-check record of a field; a bound that does not
  // fit the field's type raises error 163.
  void BuildCheck(const FieldDefinition &field, uint16_t number, EngineValidityCheck &check);
  EngineIndexDescription FieldIndex(const FieldDefinition &field, uint16_t number);
  EngineFieldDescriptor Descriptor(const FieldDefinition &field, uint16_t number);

  std::string m_name;
  EngineDriverDescription m_description = {};
  bool m_tableTypeLoaded = false;
  EngineTableType m_tableType = {};
  bool m_fieldTypesLoaded = false;
  std::vector<EngineFieldType> m_fieldTypes;
  bool m_indexTypesLoaded = false;
  std::vector<EngineIndexType> m_indexTypes;
  size_t m_fieldTypeCursor = 0;
  uint16_t m_lastResult = 0;
  bool m_isKoral = false;
  bool m_isParadox = false;
};

// The text a bound of kind 2 (today) or 3 (now) is given as: the date or
// time keyword; empty for other kinds.
std::string BoundKeywordText(int32_t kind);

// A data driver for the driver name; table types 3, 4, 5 and 8 (servers)
// make an SQL data driver. With load set every part is loaded at once.
CDataDriver *NewDataDriver(const std::string &driverName, int32_t tableType, bool load);
