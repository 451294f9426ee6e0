// `CTableStructure`: the editable description of one table's structure: its
// fields in order with their types, lengths, decimals and index flags, the
// primary key, the driver type and what changed. Made for a new table or read
// from the table in the selected work area, edited field by field, and saved,
// which creates the table or restructures the existing one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/access/data_driver.h"
#include "data/engine/field_list.h"
#include "foundation/interface_ids.h"
#include "objects/object_path.h"
#include "platform/engine/include/corda/records.h"
#include "platform/mfc/supports.h"

class CAutoDispatch;
class CFieldProps;
class CMerlaDriver;
struct CVar;
struct SessionDatabase;
struct TableRequest;

// One field of a structure (named apart from the field objects of rowsets).
struct CStructureField {
  CStructureField() = default;
  // Lets its field object go; the object then answers as a closed one.
  ~CStructureField();
  CStructureField(const CStructureField &) = delete;
  CStructureField &operator=(const CStructureField &) = delete;
  // Whether required, a bound, the default, the picture or the lookups
  // differ from the table's.
  bool ValidityChanged() const { return !(checks == formerChecks); }

  std::string name;
  uint16_t position = 0;
  int typeIndex = 0;
  uint16_t typeCode = 0;
  int16_t length = 0, decimals = 0;
  bool indexed = false;
  // The field's number in the existing table (from 1; 0 for a new field)
  // and its length and decimals there.
  uint16_t formerNumber = 0;
  int16_t formerLength = 0, formerDecimals = 0;
  bool formerIndexed = false;
  bool isNew = true, changed = false, generatedName = false;
  // Validity settings (minimum, maximum and default as texts), now and as
  // the table had them.
  FieldChecks checks, formerChecks;
  // The field object scripts edit the field through, once asked for: its
  // script object (counted) and the object behind it.
  ISupports *face = nullptr;
  CFieldProps *object = nullptr;
};

// The table types a structure describes.
enum StructureTableType : int32_t { kStructureKoral = 1, kStructureParadox = 2, kStructureServer = 3 };

// The value type of the lock field.
constexpr uint16_t kLockFieldTypeCode = 16;

// What a save hands the data driver besides the fields: the table's name
// and the one it had, the primary key (field numbers from 0) and whether the
// lock field was added or resized.
struct CCreateTableInfo {
  std::string tableName;
  std::string formerName;
  std::vector<uint16_t> primaryKey;
  bool lockField = false;
};

// The error states a structure's editing leaves.
enum TableStructureError : int32_t {
  kStructureOk = 0,
  kStructureSaveFailed = 1,
  kStructureDuplicateName = 2,
  kStructureErrorRecorded = 4,
  kStructureTooManyFields = 5,
};

// The table properties scripts read through the "TableProp" class: accessors
// take the value and a set flag.
class ITableProps {
 public:
  virtual const char *LanguageDriverName(const char *text, int set) = 0;
  virtual int32_t BytesUsed() = 0;
  virtual int32_t BytesRemaining() = 0;
  virtual int32_t LastUpdate() = 0;
  virtual const char *TableType() = 0;
  virtual int32_t Pack(int32_t value, int set) = 0;

 protected:
  ~ITableProps() = default;
};

class CTableStructure : public CSupports, public ITableProps, public IName {
 public:
  // A structure for a new table of the request's name and table type.
  explicit CTableStructure(const TableRequest &request);
  // The structure of the table open in the selected work area.
  CTableStructure();
  ~CTableStructure() override;
  void *GetInterface(int id) override;

  // ---- ITableStructure ----
  int GetFieldCount() const { return static_cast<int>(m_fields.size()); }
  const std::string &GetTableName() const { return m_info.tableName; }
  bool InsertDefaultField(int position);
  bool AppendDefaultField();
  // Adds a field of the current table (a field reference value) as the
  // source describes it; with checkNames a duplicate name is refused.
  bool AddFieldFromReference(const CVar &reference, bool checkNames);
  // Adds a SET FIELDS entry: a field as above, a calculated entry as a
  // field of its value's type under the entry's name.
  bool AddFieldFromListEntry(const CDbSetField::Entry &entry, bool checkNames);
  bool AddField(const std::string &name, uint16_t typeCode, int16_t length, int16_t decimals);
  bool RenameField(int field, const std::string &name);
  void SetFieldType(int field, int typeIndex);
  void SetFieldLength(int field, int16_t length);
  void SetFieldDecimals(int field, int16_t decimals);
  void DeleteField(int field);
  void SwapFields(int a, int b);
  void SetFieldIndexed(int field, bool indexed);
  bool GetFieldIndexed(int field) const { return m_fields[Index(field)]->indexed; }
  // Takes the request's table name and database.
  void SetTableSpec(const TableRequest &request);
  // A database name other than the current one makes that database the
  // structure's (error 241 when it is not open). A new driver type replaces
  // the data driver and takes the database's language driver; false when
  // the driver already has the type.
  bool SetDriverType(const std::string &driverType, const std::string &databaseName);
  int32_t GetErrorState() const { return m_errorState; }
  // Raises the recorded run-time error, or the engine error of a failed
  // save; nothing when neither is there.
  void RaiseRecordedError() const;
  std::string GetErrorText() const;
  bool IsModified() const;
  bool HasGeneratedName(int field) const { return m_fields[Index(field)]->generatedName; }
  bool IsLockField(int field) const { return m_fields[Index(field)]->typeCode == kLockFieldTypeCode; }
  bool NeedsDataConversion() const { return !m_newTable && m_dataConversion; }
  bool IsNewField(int field) const { return m_fields[Index(field)]->isNew; }
  const std::string &GetFieldName(int field) const { return m_fields[Index(field)]->name; }
  int GetFieldTypeIndex(int field) const { return m_fields[Index(field)]->typeIndex; }
  int16_t GetFieldLength(int field) const;
  int16_t GetFieldDecimals(int field) const { return m_fields[Index(field)]->decimals; }
  CStructureField &GetField(int field) { return *m_fields[Index(field)]; }
  // The field's number in the structure; -1 for a field deleted from it.
  int NumberOf(const CStructureField &field) const;
  // The script object of the field's field object, with a reference for
  // the caller. Its validity members are writable as far as the driver
  // keeps validity settings.
  ISupports *GetFieldObject(int field);
  // The data driver's name of the field's type.
  std::string GetFieldTypeName(int field);
  // Field objects made from now on keep required and default writable on
  // every driver (nonzero) or not.
  void SetFieldObjectOverride(int32_t value) { m_fieldOverride = value; }
  bool FindField(const std::string &name, int &number) const;
  // The object (or null) becomes the parent of the field's field object,
  // made for it when it has none; 163 for a value that is no object.
  void SetFieldParent(const CVar &value, int field);
  bool EnsureLockField(int16_t length);
  // A new table takes the group, levels and field rights of the descriptor.
  void SetProtection(const EngineTableRights &descriptor);
  const EngineTableRights *GetProtection() const { return m_protectionSupplied ? &m_protection : nullptr; }
  void DeleteAllFields();
  // Whether the fields' validity settings can be written with the table: a
  // new table whose key is unchanged and whose bounds the driver can keep.
  bool ValiditySettingsWritable() const;
  bool IsKeyAcceptable() const;
  bool SupportsPrimaryKey() const;
  bool SupportsValidity() const;
  bool CanAddLockField() const;
  // False on a database of server type 4: a question the table designer
  // asks (the structure itself never does); no text says what it decides.
  bool NotServerType4() const { return !IsServerType(4); }
  // Creates the new table or restructures the existing one (reopened
  // exclusively); false with error state 1 on failure. With `reopen` a new
  // table is opened exclusively in the work area that was selected when the
  // structure was made (an error of that open is raised).
  bool Save(bool reopen = false);
  const std::string &GetLanguageDriverName() const { return m_languageDriver; }
  void SetLanguageDriverName(const std::string &name) { m_languageDriver = name; }
  CDataDriver &GetDataDriver() { return *m_driver; }
  SessionDatabase *GetDatabase() const { return m_database.get(); }
  int32_t GetTableType() const { return m_tableType; }

  // ---- IPrimaryKey ----
  bool GetKeyFieldNames(std::vector<std::string> &names) const;
  void SetKeyFieldNames(const std::vector<std::string> &names);
  void ClearKey();
  void GetIndexableFields(std::vector<std::string> &names) const;
  bool IsParadox() const;

  // The "TableProp" object of the structure (one for the structure's life),
  // with a reference for the caller; it holds the structure while it lives.
  ISupports *GetScriptObject();

  // ---- ITableProps ----
  const char *LanguageDriverName(const char *text, int set) override;
  // The record's bytes the fields take, and what the table type leaves.
  int32_t BytesUsed() override;
  int32_t BytesRemaining() override;
  // The table's last update (a day number); 0x7FFFFFFF for a new table.
  int32_t LastUpdate() override;
  const char *TableType() override { return m_driverType.c_str(); }
  int32_t Pack(int32_t value, int set) override { return set ? (m_pack = value) : m_pack; }

  // ---- IName ----
  // The file-name part of the table name.
  const char *GetObjectName() override;
  // The fields' names and their field objects (held by the structure).
  int ListChildren(std::vector<std::string> &texts, std::vector<ISupports *> &objects) override;

 private:
  size_t Index(int field) const { return static_cast<size_t>(field); }
  bool IsDuplicate(const std::string &name, const CStructureField *except) const;
  // Appends the field unless its name is taken (with checkNames); records
  // error 28 for a duplicate.
  bool AppendField(std::unique_ptr<CStructureField> field, bool checkNames);
  // A field of the driver's own description, appended.
  bool AppendDefinedField(const FieldDefinition &definition, bool checkNames);
  void RecordError(int32_t state, int number, const std::string &text);
  void Renumber();
  bool RenameSavedTable();
  // The data driver of the driver type on the structure's database.
  void MakeDataDriver(const std::string &driverType);
  // The definition the data driver creates or restructures the table from.
  TableDefinition Definition() const;
  bool IsServerType(int32_t serverType) const;
  // The value type of a field type of the data driver.
  uint16_t TypeCodeOf(int typeIndex) const;
  // An existing table's validity settings, as the fields' current and
  // former checks.
  void ReadValiditySettings();

  bool m_newTable = false;
  bool m_modified = false;
  bool m_dataConversion = false;
  int32_t m_errorState = kStructureOk;
  int m_errorNumber = 0;
  std::string m_errorArgument;
  CMerlaDriver *m_source = nullptr;
  uint16_t m_workArea = 0;
  int32_t m_fieldOverride = 0;
  std::vector<SQLColInfo> m_columnInfo;  // the server constraints the table had
  EngineTableRights m_protection = {};
  bool m_protectionSupplied = false;
  int32_t m_tableType = kStructureKoral;
  std::shared_ptr<SessionDatabase> m_database;
  CDataDriver *m_driver = nullptr;
  std::string m_driverType;
  uint16_t m_maxFields = 0;
  std::string m_languageDriver;
  CCreateTableInfo m_info;
  std::vector<std::unique_ptr<CStructureField>> m_fields;
  std::vector<std::unique_ptr<CStructureField>> m_deleted;
  bool m_keyChanged = false;
  bool m_keyCleared = false;
  int32_t m_pack = 0;
  std::string m_fileName;
  CAutoDispatch *m_wrapper = nullptr;
  uint16_t m_saveResult = 0;
  std::string m_saveError;
};

// A new structure; one reference for the caller.
CTableStructure *NewTableStructure(const TableRequest *request);
