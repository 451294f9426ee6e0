// Moving records between two cursors of any drivers, through the cursors'
// own operations in logical values: each destination field takes its value
// from a source field through the converter table, BLOBs through BLOB
// handles (and the host's transform when their subtypes differ). Batch move
// and restructure both move their records here; a driver whose cursors
// give and take logical values can be a source or destination.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/convert/logical_values.h"

class LanguageDriver;

// Throws the session's last failure when a nested engine call failed.
void Check(ENGResult result);

// A cursor as records are moved through it. Koral cursors are switched to
// logical values for the move and back when it ends.
class MoveSide {
 public:
  explicit MoveSide(ENGHandle cursor);
  ~MoveSide();
  MoveSide(const MoveSide &) = delete;
  MoveSide &operator=(const MoveSide &) = delete;

  ENGHandle cursor;
  std::string driver;  // the cursor's driver type, upper case
  std::string windowsPath;
  std::vector<EngineFieldDescriptor> fields;  // as the cursor presents them
  std::vector<LogicalShape> shapes;
  std::vector<uint16_t> physical;  // physical types (BLOB subtypes for the transform)
  const LanguageDriver *languageDriver = nullptr;
  bool ansiTexts = true;  // its text values are ANSI (Koral's logical mode), else in its own character set
  uint16_t recordSize = 0;

  std::vector<uint8_t> BlankRecord() const;

 private:
  uint32_t restoreMode_ = 0;
  bool restore_ = false;
};

// The fields of a table of the driver that holds like's records (lock
// fields left out; Koral names made valid), and the map from them to like's.
std::vector<EngineFieldDescriptor> FieldsLike(const MoveSide &like, const std::string &driver,
                                              std::vector<uint16_t> &map);

// Fills a destination record from a source record, field by field.
class RecordCopier {
 public:
  // map: per destination field the source field (from 1), 0 for none.
  RecordCopier(MoveSide &from, MoveSide &to, std::vector<uint16_t> map, bool translate);
  // Copies the mapped fields of in into out; returns how many values did
  // not fit (a text is kept as far as it fits, another value left blank).
  int Copy(const uint8_t *in, uint8_t *out);
  // Releases the BLOB handles a copy opened on the destination record.
  void Release(uint8_t *out);

 private:
  MoveSide &from_, &to_;
  std::vector<uint16_t> map_;
  bool translate_;
};

// The identity map between two cursors with fields by position.
std::vector<uint16_t> PositionMap(const MoveSide &from, const MoveSide &to);

// A table that receives records a move sets aside: problem records, key
// violations, records replaced. Made (after the host's type-6 callback) only
// when its first record comes, in the destination's directory, with the
// structure of the records it holds; its name goes back into the caller's
// buffer.
class SideTable {
 public:
  enum Code : uint16_t { kProblems = 1, kKeyViolations = 2, kChanged = 3 };
  // nameBuffer: the caller's name (empty: the engine's) and where the name
  // made goes (261 bytes); null keeps no table, only the count.
  SideTable(Code code, char *nameBuffer, const std::string &directory, const std::string &driver);
  ~SideTable();
  SideTable(const SideTable &) = delete;
  SideTable &operator=(const SideTable &) = delete;

  void Add(MoveSide &from, const uint8_t *record);
  uint32_t Count() const { return count_; }

 private:
  void Make(MoveSide &like);

  Code code_;
  char *nameBuffer_;
  std::string directory_, driver_;
  uint32_t count_ = 0;
  ENGHandle cursor_ = 0;
  std::unique_ptr<MoveSide> side_;
  std::unique_ptr<RecordCopier> copier_;
};

enum BatchMode : uint16_t { kAppend = 0, kUpdate = 1, kAppendUpdate = 2, kDelete = 3, kCopy = 4 };

struct MoveRequest {
  uint16_t mode = kAppend;  // append, update, append-update or delete
  std::vector<uint16_t> map;
  uint32_t limit = 0;  // source records to move, 0 all
  bool abortOnProblem = false, abortOnKeyViolation = false, translate = true;
  bool keepDeletedMarks = false;  // a deleted source record stays deleted (restructure)
  SideTable *problems = nullptr, *keyViolations = nullptr, *changed = nullptr;
  std::string what = "Moving records";  // for progress
};

struct MoveCounts {
  uint32_t moved = 0, problems = 0, keyViolations = 0, changed = 0;
};

// Moves the visible records of the source from its current record (its
// first when it stands before or after them). Updates and deletes match
// destination records by the destination's controlling index. The counts
// follow the move, so that they are right also when it stops part way.
void MoveRecords(MoveSide &from, MoveSide &to, const MoveRequest &request, MoveCounts &counts);
