// The array's storage, shape and element operations. The cells come from the
// value-cell block allocator; a one-dimensional array keeps spare capacity so
// that `length` and `add` grow it by half again each time (4, 6, 9, 14,
// 21, ...), and a shorter length keeps the cells beyond it as they were. The
// spare capacity is room, not cells: a cell is made false when the count
// first reaches it, so filling an array writes each cell's memory once, in
// order, and a capacity never reached is never touched.
#include "objects/fixed_array.h"

#include "foundation/interface_ids.h"
#include "script/compiler/alloc_block_vars.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/conversions.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {
// An array's cells must take fewer bytes than this, counted at the stored
// cell size of 20 bytes.
constexpr uint64_t kArrayByteLimit = 4294967294u;
constexpr uint64_t kStoredCellBytes = 20;
// The capacity of an empty array.
constexpr int32_t kEmptyCapacity = 4;

IAllocBlockVars &FixedArrayCells() { return *GetVarBlockAllocator(); }

// Moves a value into a false cell without touching its references; the cell
// it leaves is false again.
void MoveCell(CVar &from, CVar &to) {
  to = from;
  CVar::Init(from);
}

// Releases cells [from, to) of a block and makes them false.
void ClearCells(CVar *cells, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) CVar::Clear(cells[i]);
}

// The cells of a block that hold values (the rest of its room holds none).
int32_t CellsMade(const CVar *cells) { return static_cast<int32_t>(IAllocBlockVars::CellCount(cells)); }

bool FitsInArray(uint64_t count) { return count * kStoredCellBytes < kArrayByteLimit; }

struct ReleaseSupports {
  void operator()(ISupports *object) const { object->Release(); }
};
}  // namespace

CFixedArray::CFixedArray() { SetDimensions(0, nullptr); }

CFixedArray::~CFixedArray() {
  // Released cells may hold objects that release this array's face again.
  m_refCount = kCountDuringCleanup;
  if (m_run.cells) FixedArrayCells().Free(m_run.cells);
}

void *CFixedArray::GetInterface(int id) {
  switch (id) {
    case IID_Self: return this;
    case IID_IArrayInfo: return static_cast<IArrayInfo *>(this);
    case IID_IIndex: return static_cast<IIndex *>(this);
    default: return nullptr;
  }
}

bool CFixedArray::SetDimensions(int n, const int32_t *dims) {
  std::vector<int32_t> shape;
  if (n == 0 || (n == 1 && dims[0] == 0)) {
    shape.push_back(0);
  } else {
    for (int i = 0; i < n; ++i) {
      if (dims[i] < 1) {
        RaiseError(193);
        return false;
      }
    }
    shape.assign(dims, dims + n);
  }
  std::vector<uint32_t> strides(shape.size() + 1, 1);
  for (size_t i = 0; i < shape.size(); ++i) {
    const uint64_t product = static_cast<uint64_t>(strides[i]) * static_cast<uint32_t>(shape[i]);
    if (product > std::numeric_limits<uint32_t>::max() || !FitsInArray(product)) {
      RaiseError(193);
      return false;
    }
    strides[i + 1] = static_cast<uint32_t>(product);
  }
  const auto count = static_cast<int32_t>(strides.back());
  const int32_t capacity = count ? count : kEmptyCapacity;
  CVar *cells = FixedArrayCells().Alloc(static_cast<uint32_t>(capacity));
  m_run.cells = cells;
  m_dims = std::move(shape);
  m_strides = std::move(strides);
  m_run.count = count;
  m_capacity = capacity;
  return true;
}

bool CFixedArray::CheckTwoDimensions() const {
  if (m_dims.size() <= 2) return true;
  RaiseError(283);
  return false;
}

bool CFixedArray::CheckRowOrColumn(int32_t k, int rowWise) const {
  if (!CheckTwoDimensions()) return false;
  if (k >= 1 && k <= (rowWise ? Rows() : Columns())) return true;
  RaiseError(193);
  return false;
}

int32_t CFixedArray::Rows() const { return m_dims.size() == 1 ? m_run.count : m_dims[1]; }
int32_t CFixedArray::Columns() const { return m_dims.size() == 1 ? 0 : m_dims[0]; }

// ---- Elements ----

int CFixedArray::LinearIndex(int count, const CVar *subscripts, uint32_t *position, uint32_t) {
  // One subscript more than the dimensions is allowed: its stride is the
  // element count, so only 0 addresses an element.
  if (count < 1 || static_cast<size_t>(count) > m_dims.size() + 1) return 0;
  // A negative subscript addresses nothing (summed in 32 bits it would wrap
  // round to another element).
  uint64_t index = 0;
  for (int i = 0; i < count; ++i) {
    const int32_t subscript = ValueToInt32(subscripts[i]);
    if (subscript < 0) return 0;
    index += static_cast<uint64_t>(subscript) * m_strides[static_cast<size_t>(i)];
  }
  if (index >= static_cast<uint64_t>(m_run.count)) return 0;
  *position = static_cast<uint32_t>(index);
  return 1;
}

void CFixedArray::PutElement(uint32_t position, const CVar &value) { CVar::Assign(value, m_run.cells[position]); }

void CFixedArray::GetElement(uint32_t position, CVar &out) { CVar::Assign(m_run.cells[position], out); }

void CFixedArray::GetDims(int32_t *out) {
  const size_t n = m_dims.size();
  for (size_t i = 0; i < n; ++i) out[i] = m_dims[n - 1 - i];
}

CVar *CFixedArray::ElementAt(int32_t k) { return k < 1 || k > m_run.count ? nullptr : &m_run.cells[k - 1]; }

void CFixedArray::CopyStrided(int32_t from, int32_t to, int32_t count, int32_t step) {
  for (int32_t i = 0; i < count; ++i, from += step, to += step) CVar::Assign(m_run.cells[from], m_run.cells[to]);
}

int32_t CFixedArray::CopyTo(IArrayInfo *other, int32_t start, int32_t count, int32_t otherStart) {
  const int64_t end = static_cast<int64_t>(start) + count - 1;
  const int64_t otherEnd = static_cast<int64_t>(otherStart) + count - 1;
  if (start < 1 || count < 1 || end > m_run.count || otherStart < 1 || otherEnd > other->GetCount()) {
    RaiseError(193);
    return 0;
  }
  // Into itself further on, the copy runs from the end so that no cell is
  // read after it was overwritten.
  const bool backwards = other == this && otherStart > start;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t j = backwards ? count - 1 - i : i;
    CVar::Assign(m_run.cells[start - 1 + j], *other->ElementAt(otherStart + j));
  }
  return count;
}

int32_t CFixedArray::FillRange(const CVar &value, int32_t start, int32_t count) {
  if (!CheckTwoDimensions()) return 0;
  if (start < 1 || start > m_run.count || count < 1 || static_cast<int64_t>(start) - 1 + count > m_run.count) {
    RaiseError(193);
    return 0;
  }
  for (int32_t i = start - 1; i < start - 1 + count; ++i) CVar::Assign(value, m_run.cells[i]);
  return count;
}

// ---- Insertion and deletion, keeping the shape ----

int32_t CFixedArray::DeleteAt(int32_t k, int rowWise) {
  if (!CheckRowOrColumn(k, rowWise)) return 0;
  const int32_t rows = Rows(), columns = Columns(), length = RowLength();
  if (rowWise) {
    CopyStrided(k * length, (k - 1) * length, (rows - k) * length, 1);
    ClearCells(m_run.cells, (rows - 1) * length, rows * length);
  } else {
    for (int32_t row = 0; row < rows; ++row) {
      const int32_t base = row * columns;
      CopyStrided(base + k, base + k - 1, columns - k, 1);
      ClearCells(m_run.cells, base + columns - 1, base + columns);
    }
  }
  return 1;
}

int32_t CFixedArray::InsertAt(int32_t k, int rowWise) {
  if (!CheckRowOrColumn(k, rowWise)) return 0;
  const int32_t rows = Rows(), columns = Columns(), length = RowLength();
  if (rowWise) {
    CopyStrided(rows * length - length - 1, rows * length - 1, (rows - k) * length, -1);
    ClearCells(m_run.cells, (k - 1) * length, k * length);
  } else {
    for (int32_t row = 0; row < rows; ++row) {
      const int32_t base = row * columns;
      CopyStrided(base + columns - 2, base + columns - 1, columns - k, -1);
      ClearCells(m_run.cells, base + k - 1, base + k);
    }
  }
  return 1;
}

// ---- Reshaping ----

bool CFixedArray::MakeRoom(int32_t k) {
  int64_t capacity = m_capacity;
  // Half as much again each time; an array with no room yet starts at one.
  while (capacity < k) capacity = std::max<int64_t>(1, 2 * capacity - capacity / 2);
  if (!FitsInArray(static_cast<uint64_t>(capacity))) {
    if (!FitsInArray(static_cast<uint64_t>(k))) {
      RaiseError(193);
      return false;
    }
    capacity = k;
  }
  m_run.cells = FixedArrayCells().Reserve(m_run.cells, static_cast<uint32_t>(capacity));
  m_capacity = static_cast<int32_t>(capacity);
  return true;
}

int32_t CFixedArray::SetCount(int32_t k) {
  if (k < 0) {
    RaiseError(193);
    return 0;
  }
  if (m_dims.size() != 1) {
    RaiseError(315);
    return 0;
  }
  if (k > m_capacity && !MakeRoom(k)) return 0;
  IAllocBlockVars::MakeCells(m_run.cells, static_cast<uint32_t>(k));
  m_run.count = k;
  m_dims[0] = k;
  m_strides[1] = static_cast<uint32_t>(k);
  return k;
}

int32_t CFixedArray::Append(const CVar &value) {
  const int32_t count = m_run.count + 1;
  if (SetCount(count) != count) return 0;
  CVar::AssignPlainInline(value, m_run.cells[count - 1]);
  return count;
}

int32_t CFixedArray::Length(int32_t value, int set) {
  if (set) SetCount(value);
  return m_run.count;
}

int32_t CFixedArray::Grow(int rowWise) {
  if (!CheckTwoDimensions()) return 0;
  const bool oneDimension = m_dims.size() == 1;
  CVar *old = m_run.cells;
  const int32_t oldCount = m_run.count;
  if (rowWise) {
    const int32_t grown[2] = {oneDimension ? m_run.count + 1 : m_dims[0], oneDimension ? 0 : m_dims[1] + 1};
    if (!SetDimensions(oneDimension ? 1 : 2, grown)) return 0;
    ClearCells(old, oldCount, CellsMade(old));  // what a shorter length left behind goes
    FixedArrayCells().Move(old, m_run.cells, static_cast<uint32_t>(oldCount));
    return oneDimension ? 1 : m_dims[0];
  }
  // A one-dimensional array becomes its elements in column 1 of as many rows
  // (one row when it is empty).
  const int32_t oldRows = Rows(), oldColumns = oneDimension ? 1 : m_dims[0];
  const int32_t grown[2] = {oldColumns + 1, std::max(oldRows, 1)};
  if (!SetDimensions(2, grown)) return 0;
  for (int32_t row = 0; row < oldRows; ++row)
    for (int32_t column = 0; column < oldColumns; ++column)
      MoveCell(old[row * oldColumns + column], m_run.cells[row * (oldColumns + 1) + column]);
  FixedArrayCells().Free(old);
  return oldRows;
}

int32_t CFixedArray::Resize(int32_t rows, int32_t columns, int retain) {
  if (!CheckTwoDimensions()) return 0;
  if (rows < 1 || columns < 0) {
    RaiseError(193);
    return 0;
  }
  CVar *old = m_run.cells;
  const int32_t oldCount = m_run.count;
  // With retain, a one-dimensional array counts as one column of rows.
  const int32_t oldRows = Rows(), oldColumns = m_dims.size() == 1 ? 1 : m_dims[0];
  const int32_t shape[2] = {columns, rows};
  const bool built = columns > 0 ? SetDimensions(2, shape) : SetDimensions(1, &rows);
  if (!built) return 0;  // the array is as it was
  ClearCells(old, oldCount, CellsMade(old));
  if (retain && columns > 0) {
    for (int32_t row = 0; row < std::min(rows, oldRows); ++row)
      for (int32_t column = 0; column < std::min(columns, oldColumns); ++column)
        MoveCell(old[row * oldColumns + column], m_run.cells[row * columns + column]);
    FixedArrayCells().Free(old);
  } else if (m_run.count < oldCount) {
    for (int32_t i = 0; i < m_run.count; ++i) MoveCell(old[i], m_run.cells[i]);
    FixedArrayCells().Free(old);
  } else {
    FixedArrayCells().Move(old, m_run.cells, static_cast<uint32_t>(oldCount));
  }
  return m_run.count;
}

bool CFixedArray::ShapeForRows(int32_t rows, int32_t columns) {
  if (m_dims.size() == 2 && m_dims[1] >= rows && m_dims[0] >= columns) return true;
  CVar *old = m_run.cells;
  const int32_t shape[2] = {columns, rows};
  if (!SetDimensions(2, shape)) return false;
  FixedArrayCells().Free(old);
  return true;
}

ISupports *CreateArrayObject(int n, const int32_t *dims) {
  std::unique_ptr<CFixedArray, ReleaseSupports> array(new CFixedArray);
  CVar *empty = array->GetStorage();
  if (!array->SetDimensions(n, dims)) return nullptr;
  FixedArrayCells().Free(empty);
  return array->ScriptObject();  // the face holds the array when `array` lets go
}
