// The UpdateSet class: moves the records of a source table or rowset into a
// destination in one engine batch move, in the five modes its methods name
// (append, update, appendUpdate, delete, copy). Key violations, problem
// records and replaced records can be kept in tables the script names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/var.h"
#include "objects/object_path.h"
#include "platform/mfc/supports.h"

class CAutoDispatch;
class CMethodArguments;

// Interface 160: the script's properties and methods.
class IUpdateSet {
 public:
  virtual ISupports *Parent() = 0;
  virtual void Source(CVar &cell, int set) = 0;
  virtual void Destination(CVar &cell, int set) = 0;
  virtual const char *KeyViolationTableName(const char *text, int set) = 0;
  virtual const char *ProblemTableName(const char *text, int set) = 0;
  virtual const char *ChangedTableName(const char *text, int set) = 0;
  virtual const char *IndexName(const char *text, int set) = 0;
  virtual int32_t Transliterate(int32_t value, int set) = 0;
  // The option word (slot 5), which scripts do not reach; the move does not
  // read it.
  virtual int32_t OptionWord(int32_t value, int set) = 0;
  // Runs the batch move in a mode (0 append to 4 copy); true, or raises.
  virtual int32_t Move(int32_t mode) = 0;

 protected:
  ~IUpdateSet() = default;
};

class CXenoSet : public CSupports, public IUpdateSet, public IName {
 public:
  explicit CXenoSet(ISupports *parent);
  ~CXenoSet() override;
  void *GetInterface(int id) override;

  ISupports *Parent() override { return m_parent; }
  void Source(CVar &cell, int set) override;
  void Destination(CVar &cell, int set) override;
  const char *KeyViolationTableName(const char *text, int set) override;
  const char *ProblemTableName(const char *text, int set) override;
  const char *ChangedTableName(const char *text, int set) override;
  const char *IndexName(const char *text, int set) override;
  int32_t Transliterate(int32_t value, int set) override;
  int32_t OptionWord(int32_t value, int set) override;
  int32_t Move(int32_t mode) override;

  const char *GetObjectName() override { return ""; }
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }

  ISupports *ScriptObject();

 private:
  void Store(CVar &slot, const CVar &value);

  CAutoDispatch *m_wrapper = nullptr;
  ISupports *m_parent;  // not counted
  CVar m_source;
  CVar m_destination;
  std::string m_keyViolationTable;
  std::string m_problemTable;
  std::string m_changedTable;
  std::string m_indexName;
  int32_t m_transliterate = 1;
  int32_t m_optionWord = 0;
  // Passed to the engine and never set by scripts: whether to stop at a key
  // violation or a problem record, the record limit, and the three counts.
  uint16_t m_abortOnKeyViolation = 0;
  uint16_t m_abortOnProblem = 0;
  uint32_t m_recordCount = 0;
  uint32_t m_problemCount = 0;
  uint32_t m_keyViolationCount = 0;
  uint32_t m_changedCount = 0;
};

// "UpdateSet::UpdateSet": one reference for the caller.
ISupports *NewUpdateSetObject(ISupports *parent);
