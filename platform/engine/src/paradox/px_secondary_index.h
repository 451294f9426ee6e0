// A maintained secondary index of a keyed Paradox table: a keyed file of
// entries (.Xnn for one field, numbered by the field; .XGn for several
// fields or a name of its own) whose records hold the indexed fields, then
// every field of the table's primary key, then a block hint, with the tree
// over its blocks in the matching .Ynn/.YGn. Entries are kept in key order
// by the same code that keeps tables, so the key (indexed fields, then the
// primary key) is unique even where the indexed values repeat.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/src/paradox/px_header.h"
#include "platform/engine/src/paradox/px_protection.h"

class ParadoxTable;

class PxSecondaryIndex {
 public:
  // Opens the entry file at path for the table with header table;
  // kEngIndexDamaged when its fields are not those of an index of it.
  // The entries of a protected table are encrypted with its cipher.
  static std::unique_ptr<PxSecondaryIndex> Open(const std::string &path, const PxHeader &table, bool readOnly,
                                                std::shared_ptr<const PxCipher> cipher);
  // Writes a new, empty entry file (and its tree) for the fields (0-based).
  // Flags are PxIndexFlag bits.
  static std::unique_ptr<PxSecondaryIndex> Create(const std::string &path, const PxHeader &table,
                                                  const std::string &languageDriver, const std::string &name,
                                                  const std::vector<uint16_t> &fields, uint8_t flags,
                                                  std::shared_ptr<const PxCipher> cipher);
  ~PxSecondaryIndex();

  const std::string &Name() const { return name_; }
  const std::string &Path() const { return path_; }
  // The indexed fields of the table (0-based), most significant first.
  const std::vector<uint16_t> &Fields() const { return fields_; }
  bool Composite() const;
  // The PxIndexFlag bits it was made with.
  uint8_t Flags() const;
  ParadoxTable &Entries() { return *entries_; }

  // Whether two entries hold the same indexed values.
  bool SameValues(const uint8_t *a, const uint8_t *b) const;
  // Whether a unique index holds the record's values for another record
  // than self (the record it replaces; null for a new record).
  bool Conflicts(const uint8_t *record, const uint8_t *self) const;
  // Folds the alpha values of the leading indexed fields of an entry-file
  // record (a probe) to upper case when the index ignores case.
  void FoldCase(uint8_t *entry, size_t fields) const;
  // The entry for a table record stored in data block hint (a
  // case-insensitive index holds its alpha values in upper case).
  std::vector<uint8_t> EntryOf(const uint8_t *record, uint16_t hint) const;
  // A record of the table holding only the primary key of an entry.
  std::vector<uint8_t> KeyRecordOf(const uint8_t *entry) const;
  void Add(const uint8_t *record, uint16_t hint);
  // Removes the entry of a record; kEngIndexDamaged when it has none.
  void Remove(const uint8_t *record);
  // Whether two records have the same entry (the hint aside).
  bool SameEntry(const uint8_t *a, const uint8_t *b) const;

 private:
  PxSecondaryIndex() = default;
  std::string path_;
  std::string name_;
  std::vector<uint16_t> fields_;
  const PxHeader *table_ = nullptr;
  std::shared_ptr<ParadoxTable> entries_;
};

// The entry file of a one-field index on field (0-based) and of the n-th
// composite index (0-15), beside the table.
std::string PxSecondaryPath(const std::string &tablePath, uint16_t field);
std::string PxCompositePath(const std::string &tablePath, unsigned n);
// The tree file beside an entry file (.Xnn → .Ynn, .XGn → .YGn).
std::string PxTreePathOf(const std::string &entryPath);
