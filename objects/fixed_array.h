// `CFixedArray`, the native object behind the script class "Array": a block
// of value cells of fixed shape, any number of dimensions, elements in
// row-major order. Insertion and deletion keep the size (what falls off the
// end is lost, new elements are logical false); only `length`, `add`,
// `grow`, `resize` and the listings change it. Most operations work on one-
// and two-dimensional arrays and refuse more dimensions with error 283.
// The storage, shape and element operations live in fixed_array.cpp; scan
// and sort in fixed_array_sort.cpp; the directory and field listings in
// fixed_array_listings.cpp; the script face in array_class.cpp.
#pragma once

#include "objects/array_info.h"
#include "platform/mfc/supports.h"
#include "objects/wrapper_parts.h"

#include <cstdint>
#include <vector>

class CAutoDispatch;
struct CVar;

class CFixedArray final : public CSupports, public IIndex, public IArrayInfo {
 public:
  // An empty array: one dimension of size 0.
  CFixedArray();
  ~CFixedArray() override;

  // 1 the object, 3 IArrayInfo, 57 IIndex.
  void *GetInterface(int id) override;

  // (Re)builds the shape from n dimensions given innermost first: n = 0, or
  // one dimension of 0, is the empty array; otherwise every dimension must
  // be at least 1 and the array must fit (error 193). New storage is made
  // and every cell is false; the caller owns the storage it had before.
  // False, with the array unchanged, after an error that returned.
  bool SetDimensions(int n, const int32_t *dims);

  // ---- IIndex ----
  // The linear index of the subscripts (innermost first), each from 0.
  int LinearIndex(int count, const CVar *subscripts, uint32_t *position, uint32_t flags) override;
  void PutElement(uint32_t position, const CVar &value) override;
  void GetElement(uint32_t position, CVar &out) override;
  // One subscript's stride is 1, whatever the dimensions.
  const ElementRun *Elements() override { return &m_run; }

  // ---- IArrayInfo ----
  int32_t GetCount() override { return m_run.count; }
  int32_t GetDimCount() override { return static_cast<int32_t>(m_dims.size()); }
  void GetDims(int32_t *out) override;
  CVar *GetStorage() override { return m_run.cells; }
  CVar *ElementAt(int32_t k) override;
  const int32_t *GetDimList() override { return m_dims.data(); }
  void CopyStrided(int32_t from, int32_t to, int32_t count, int32_t step) override;
  int32_t Grow(int rowWise) override;
  int32_t CopyTo(IArrayInfo *other, int32_t start, int32_t count, int32_t otherStart) override;
  int32_t DeleteAt(int32_t k, int rowWise) override;
  int32_t LoadDir(const char *pattern, const char *attributes, int extended) override;
  int32_t LoadFieldList() override;
  int32_t FillRange(const CVar &value, int32_t start, int32_t count) override;
  int32_t InsertAt(int32_t k, int rowWise) override;
  int32_t ScanRange(const CVar &value, int32_t start, int32_t count) override;
  int32_t SortRows(int32_t start, int32_t count, int32_t order) override;
  int32_t SetCount(int32_t k) override;
  int32_t Resize(int32_t rows, int32_t columns, int retain) override;
  int32_t Length(int32_t value, int set) override;
  int32_t Dimensions() override { return GetDimCount(); }

  // `add`: the value assigned into a new element after the last of a
  // one-dimensional array (SetCount's errors otherwise); the new count, 0
  // after an error that returned.
  int32_t Append(const CVar &value);

  // Rows: the first dimension of a two-dimensional array, else the element
  // count. Columns: the second dimension, 0 for a one-dimensional array.
  int32_t Rows() const;
  int32_t Columns() const;

  // Fills up to `rowsSized` rows, one per entry that a search of the pattern
  // with the mask finds (with `maskFilter` only entries whose attributes
  // share a bit with the mask), in the shape the listing gave the array;
  // never more rows than it sized. The rows filled.
  int32_t FillDirectoryRows(const char *pattern, uint32_t mask, bool maskFilter, bool extended, int32_t rowsSized);

  // The array's script face ("Array"), made on first use, with a reference
  // for the caller.
  ISupports *ScriptObject();

 private:
  // False after raising 283 when the array has three or more dimensions.
  bool CheckTwoDimensions() const;
  // False after raising 283 as above, or 193 when `k` is not a row (with
  // `rowWise`) or a column of the array.
  bool CheckRowOrColumn(int32_t k, int rowWise) const;
  // The cells of a row: 1 for a one-dimensional array, else the columns.
  int32_t RowLength() const { return m_dims.size() == 1 ? 1 : m_dims[0]; }
  // Makes the array rows x columns unless it already is two-dimensional
  // with at least that many of both; the old cells are released. False
  // after an error that returned.
  bool ShapeForRows(int32_t rows, int32_t columns);
  // Room for at least k cells, the capacity grown by half again each time
  // (SetCount). False after an error that returned. Out of line: the count's
  // common change needs no room.
  [[gnu::noinline]] bool MakeRoom(int32_t k);

  // The cells (a block of the cell-block allocator with room for
  // m_capacity, its cells made as far as the count has reached) and the
  // element count; the wrapper shows them to the interpreter.
  ElementRun m_run;
  std::vector<uint32_t> m_strides;  // n + 1 entries: 1, then each times a dimension
  std::vector<int32_t> m_dims;      // innermost first
  int32_t m_capacity = 0;
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds the array
};

// A new array of n dimensions (innermost first) wrapped in its script face,
// with a reference for the caller; null after an error that returned.
ISupports *CreateArrayObject(int n, const int32_t *dims);
