// One index order of a Koral table (a single-index file, or a tag of a
// multiple-index file): its definition, how a record's key is made, the
// maintenance every write path runs (append, modify), the bulk rebuild,
// and the check of every entry against the records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/src/koral/btree.h"
#include "platform/engine/src/koral/dbf_header.h"
#include "platform/engine/src/koral/host_expression.h"

class LanguageDriver;
class SharedFile;

// Whether a record (its bytes and number) goes into an index being built.
using RecordAdmits = std::function<bool(const uint8_t *record, uint32_t recordNumber)>;

struct IndexDefinition {
  std::string fileName;    // as the caller named the file (Windows form)
  std::string linuxPath;
  std::string tagName;     // the file's base name for single-index files
  std::string expression;  // a field name (other expressions need the host)
  std::string condition;   // FOR: only records it accepts are held (host-evaluated); empty for all
  bool unique = false;
  bool descending = false;
  bool bcd = false;        // numeric keys as packed decimals (multiple-index files)
  int field = -1;          // the key field (index into the table's fields), -1 for the host's expressions
  uint16_t keyType = 0;    // KeyTypeCode
};

// The key field an expression names (any case, blanks around ignored), or
// -1 when it is anything else: the host computes those keys.
int KeyFieldOf(const std::string &expression, const DbfHeader &header);

class KoralIndex {
 public:
  KoralIndex(IndexDefinition definition, const DbfHeader &header, const LanguageDriver &driver);
  // An order whose keys are not made here: the kind and length its file
  // states, for a check run where no host evaluates key expressions or
  // conditions. KeyOf and Holds fail on it; Check reads the structure only.
  KoralIndex(IndexDefinition definition, const DbfHeader &header, const LanguageDriver &driver, KeyOrder stated);
  virtual ~KoralIndex() = default;
  KoralIndex(const KoralIndex &) = delete;
  KoralIndex &operator=(const KoralIndex &) = delete;

  const IndexDefinition &Definition() const { return definition_; }
  const KeyOrder &Order() const { return order_; }
  BTree &Tree() { return *tree_; }
  uint16_t KeyLength() const { return order_.length; }
  // False for an order opened from its file's statement of its keys alone.
  bool MakesKeys() const { return makesKeys_; }
  // Whether an order on the definition needs the host for its keys or its
  // condition.
  static bool NeedsHost(const IndexDefinition &d) { return d.field < 0 || !d.condition.empty(); }

  void KeyOf(const uint8_t *record, uint8_t *key, uint32_t recordNumber = 0) const;
  // Whether the order holds a record (its FOR condition accepts it).
  bool Holds(const uint8_t *record, uint32_t recordNumber) const;
  // Maintenance, in two steps so that a key the host cannot make fails
  // before the record is written: the key of a record (false, the key
  // untouched, when the order does not hold it), then a new record's key
  // added or a written record's old key replaced by its new one (null for
  // a record the order does not hold).
  bool Key(const uint8_t *record, uint32_t recordNumber, uint8_t *key) const;
  // True when a rewrite from one record image to the other cannot move the
  // record in this order: a field key without a condition whose field's
  // bytes are the same (other keys are made and compared).
  bool KeyUnchanged(const uint8_t *before, const uint8_t *after) const;
  void Added(uint32_t record, const uint8_t *key);
  void Changed(uint32_t record, const uint8_t *before, const uint8_t *after);
  // Replaces the whole tree with one built from the records; with admits,
  // only from those it accepts (an index made while a scope limits it).
  void Rebuild(uint32_t count, const std::function<const uint8_t *(uint32_t)> &record, size_t sortMemory,
               const RecordAdmits &admits = nullptr);
  // Appends a sentence per problem: the tree's own invariants, then every
  // entry against the records (keys, count, each record present). An order
  // that makes no keys checks what holds whatever the keys are: record
  // numbers in range and each held once, keys of their kind, no key twice
  // in a unique order, and every record held when no condition chooses.
  void Check(uint32_t count, const std::function<const uint8_t *(uint32_t)> &record,
             std::vector<std::string> &problems);
  virtual void Flush(bool durable) = 0;
  // The file the order lives in (shared by the tags of one file).
  virtual std::shared_ptr<SharedFile> Storage() const = 0;
  // Forgets the cached pages and header after another process's change.
  virtual void Reload() = 0;
  // Engine order: production tags, single-index files, other tags.
  virtual int Rank() const = 0;
  // Around a repair that rebuilds every order of the file: what the file
  // lists as free space is not trusted meanwhile, and is listed again from
  // the rebuilt orders at the end.
  virtual void StartRepair() {}
  virtual void FinishRepair() {}
  // The reserved header byte of the file that holds its "being written"
  // mark (KoralTable::SetBeingWritten).
  virtual uint64_t BeingWrittenByte() const = 0;

 protected:
  // Empties the file for a rebuild.
  virtual void Clear() = 0;
  void SetStore(NodeStore &store) { tree_ = std::make_unique<BTree>(store, order_); }

  IndexDefinition definition_;
  const DbfHeader &header_;
  const LanguageDriver &driver_;
  std::unique_ptr<HostExpression> host_;  // null for a field key
  std::unique_ptr<HostExpression> condition_;  // null without FOR
  KeyOrder order_;
  std::unique_ptr<BTree> tree_;
  bool makesKeys_ = true;

 private:
  void CheckStructure(const std::string &name, uint32_t count,
                      const std::vector<std::pair<std::vector<uint8_t>, uint32_t>> &entries,
                      std::vector<std::string> &problems) const;
};

// Keys of records in every order of a table, made before anything is
// written and kept side by side: in place for a record or two in a few
// orders, so that a write allocates nothing for them.
class KeyBlock {
 public:
  KeyBlock(const std::vector<std::shared_ptr<KoralIndex>> &orders, size_t records);
  KeyBlock(const KeyBlock &) = delete;
  KeyBlock &operator=(const KeyBlock &) = delete;
  // Record r's key in order i, made from the record's bytes or left out.
  void Make(size_t r, size_t i, const uint8_t *record, uint32_t recordNumber);
  void LeaveOut(size_t r, size_t i) { Slot(r, i)[0] = 0; }
  // The key, or null when the order does not hold the record.
  const uint8_t *Key(size_t r, size_t i) { return Slot(r, i)[0] ? Slot(r, i) + 1 : nullptr; }

 private:
  uint8_t *Slot(size_t r, size_t i) { return data_ + (r * orders_.size() + i) * slot_; }

  const std::vector<std::shared_ptr<KoralIndex>> &orders_;
  size_t slot_ = 1;  // a held flag and the longest key
  uint8_t inline_[1024];
  std::vector<uint8_t> heap_;
  uint8_t *data_ = inline_;
};

// The sort memory index builds may use ([ENGINE] SORT MB).
size_t SortMemory();
