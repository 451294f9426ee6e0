// The cursor protocol through which member enumerators walk a table of
// members (`ITable1`, `ITable2`, `IEnumInternal`), and the three tables
// behind them: a bag's member map, a class's members in class-map order, and
// the join of two tables that a wrapper's enumerator walks (its class's
// members, then its bag's). A position is a few bytes the cursor can hand out
// and take back, which scripts see as the "Position" bookmark.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

struct CDispatchMap;
struct CVar;

// Interface 16.
class ITable1 {
 public:
  // Moves to the first entry; 1 when there is one.
  virtual int GoFirst() = 0;
  // Moves n entries on (back when negative); see each table for the answer.
  virtual int Skip(int n) = 0;
  // The bytes of a position.
  virtual int PositionSize() = 0;
  virtual void GetPosition(void *buffer) = 0;
  virtual void SetPosition(const void *buffer) = 0;
  virtual int AtEnd() = 0;
  virtual int IsAtEnd() = 0;
  // set non-zero: the cell's text bytes become the position; zero: the
  // position is read into the cell as a text of PositionSize bytes.
  virtual void Bookmark(CVar &cell, int set) = 0;

 protected:
  ~ITable1() = default;
};

// Interface 15.
class ITable2 : public ITable1 {
 public:
  virtual int GoLast() = 0;
  virtual int AtStart() = 0;
  virtual int IsAtStart() = 0;

 protected:
  ~ITable2() = default;
};

class IEnumInternal : public ITable2 {
 public:
  // The current entry's key and value; 0 at the end.
  virtual int GetCurrent(int32_t *key, uint32_t *value) = 0;

  virtual ~IEnumInternal() = default;
};

// The shared operations 7, 8 and 11 over any table's own.
void TableBookmark(ITable1 &table, CVar &cell, int set);

// Gives IsAtEnd, IsAtStart and Bookmark to a table.
class CTableBase : public IEnumInternal {
 public:
  int IsAtEnd() override { return AtEnd(); }
  int IsAtStart() override { return AtStart(); }
  void Bookmark(CVar &cell, int set) override { TableBookmark(*this, cell, set); }
};

// A bag's member map in key order; a position is the current key.
class TableFromMap : public CTableBase {
 public:
  explicit TableFromMap(const std::map<int32_t, uint32_t> &map);

  int GoFirst() override;
  int Skip(int n) override;
  int PositionSize() override { return 4; }
  void GetPosition(void *buffer) override;
  void SetPosition(const void *buffer) override;
  int AtEnd() override { return m_at == m_map.end(); }
  int GoLast() override;
  int AtStart() override { return m_atStart; }
  int GetCurrent(int32_t *key, uint32_t *value) override;

 private:
  const std::map<int32_t, uint32_t> &m_map;
  std::map<int32_t, uint32_t>::const_iterator m_at;
  int m_atStart = 0;
};

// A class's members: events, then properties, then methods; a position is
// an index into the class map's member name ids.
class TableFromAutoMap : public CTableBase {
 public:
  explicit TableFromAutoMap(const CDispatchMap &map);

  int GoFirst() override;
  int Skip(int n) override;
  int PositionSize() override { return 4; }
  void GetPosition(void *buffer) override;
  void SetPosition(const void *buffer) override;
  int AtEnd() override { return m_index >= Count(); }
  int GoLast() override;
  int AtStart() override { return m_atStart; }
  int GetCurrent(int32_t *key, uint32_t *value) override;

 private:
  int32_t Count() const;

  const CDispatchMap &m_map;
  int32_t m_index = 0;
  int m_atStart = 0;
};

// The first table's entries, then the second's. A position is 4 bytes
// telling the table, then that table's position.
class TableFrom2Tables : public CTableBase {
 public:
  TableFrom2Tables(IEnumInternal &first, IEnumInternal &second);

  int GoFirst() override;
  // Moves one entry at a time across the seam; 1 when it ends on an entry.
  int Skip(int n) override;
  int PositionSize() override;
  void GetPosition(void *buffer) override;
  void SetPosition(const void *buffer) override;
  int AtEnd() override { return m_inFirst ? 0 : m_second.AtEnd(); }
  int GoLast() override;
  int AtStart() override { return m_inFirst ? m_first.AtStart() : 0; }
  int GetCurrent(int32_t *key, uint32_t *value) override;

 private:
  IEnumInternal &Current() { return m_inFirst ? m_first : m_second; }
  void StepForward();
  int StepBack();

  IEnumInternal &m_first;
  IEnumInternal &m_second;
  int32_t m_inFirst = 1;
};
