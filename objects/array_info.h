// `IArrayInfo` (interface 3): what the rest of the system asks of a script
// array besides its elements: its count and shape, its cells, and the
// operations behind the Array class's methods. The interpreter fills array
// literals through it, the value-text layer tells arrays from other objects
// by it, and the Array class's script methods call it. Element numbers here
// count from 1; the script methods count positions from 0.
#pragma once

#include <cstdint>

struct CVar;

class CFixedArray;

// CFixedArray is its one implementation, and only it can make one: code that
// holds an IArrayInfo holds a CFixedArray.
class IArrayInfo {
 public:
  virtual int32_t GetCount() = 0;
  virtual int32_t GetDimCount() = 0;
  // The dimensions outermost first (rows, then columns); writes only as many
  // entries as the array has dimensions.
  virtual void GetDims(int32_t *out) = 0;
  virtual CVar *GetStorage() = 0;
  // The cell of element k, or null when k lies outside 1..count.
  virtual CVar *ElementAt(int32_t k) = 0;
  // The dimension list, innermost first.
  virtual const int32_t *GetDimList() = 0;
  // For `count` rounds assigns cell `from` into cell `to` (cell numbers from
  // 0), then moves both by `step` (+1 or -1).
  virtual void CopyStrided(int32_t from, int32_t to, int32_t count, int32_t step) = 0;
  // Adds a row (rowWise) or a column; the elements or rows added.
  virtual int32_t Grow(int rowWise) = 0;
  // Assigns `count` elements from `start` into `other` from `otherStart`;
  // every bound must hold (error 193).
  virtual int32_t CopyTo(IArrayInfo *other, int32_t start, int32_t count, int32_t otherStart) = 0;
  // Deletes element or row k (rowWise), or column k; the shape stays.
  virtual int32_t DeleteAt(int32_t k, int rowWise) = 0;
  // A directory listing, one row per entry (extended: nine columns).
  virtual int32_t LoadDir(const char *pattern, const char *attributes, int extended) = 0;
  // The field list of the current work area, one row per field.
  virtual int32_t LoadFieldList() = 0;
  virtual int32_t FillRange(const CVar &value, int32_t start, int32_t count) = 0;
  // Inserts a false element, row or column at k; what falls off the end is
  // lost.
  virtual int32_t InsertAt(int32_t k, int rowWise) = 0;
  // The first element from `start` equal to the value, or 0.
  virtual int32_t ScanRange(const CVar &value, int32_t start, int32_t count) = 0;
  // Sorts `count` rows from the row of element `start` on that element's
  // column; order 0 ascending, 1 descending.
  virtual int32_t SortRows(int32_t start, int32_t count, int32_t order) = 0;
  // Sets the element count of a one-dimensional array.
  virtual int32_t SetCount(int32_t k) = 0;
  virtual int32_t Resize(int32_t rows, int32_t columns, int retain) = 0;
  // The "length" property: read, or with set written through SetCount.
  virtual int32_t Length(int32_t value, int set) = 0;
  // The "dimensions" property.
  virtual int32_t Dimensions() = 0;

 protected:
  ~IArrayInfo() = default;

 private:
  IArrayInfo() = default;
  friend class CFixedArray;
};
