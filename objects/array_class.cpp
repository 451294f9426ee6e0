// The script class "Array": its class descriptor, the script methods over
// `IArrayInfo` (positions from 0 here, element numbers from 1 there) and the
// constructor "Array::Array", which takes the dimensions outermost first.
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "objects/fixed_array.h"
#include "foundation/interface_ids.h"
#include "objects/method_arguments.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"
#include "platform/mfc/supports.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/conversions.h"

#include <cstdarg>
#include <string>
#include <vector>

namespace {
int32_t IntArgument(const CMethodArguments &arguments, int32_t i, int32_t fallback) {
  return arguments.Has(i) ? ValueToInt32(arguments[i]) : fallback;
}

// A text argument, or "" when it is not given.
std::string TextArgument(const CMethodArguments &arguments, int32_t i) {
  // The text is copied into the string, so it no longer depends on the argument's cell.
  return arguments.Has(i) ? CVar::GetText(arguments[i]) : "";
}

// Rows and columns of a one- or two-dimensional array (columns 0 for one
// dimension); false for more dimensions.
bool RowsAndColumns(IArrayInfo &array, int32_t *rows, int32_t *columns) {
  const int32_t n = array.GetDimCount();
  // This test comes before `GetDims` because `dims` has room for two entries. On false neither
  // output is written, so a caller that goes on regardless must preset what it uses, as `Sort`
  // does with `rows` and `Resize` with `columns`.
  if (n > 2) return false;
  int32_t dims[2] = {array.GetCount(), 0};
  array.GetDims(dims);
  *rows = dims[0];
  *columns = n == 2 ? dims[1] : 0;
  return true;
}

// The false becomes 0 when an integer method returns it as its answer.
bool RaiseTooManyDimensions() {
  RaiseError(283);
  return false;
}

// 1 (elements or rows) or 2 (columns); anything else raises 193.
bool ReadMode(const CMethodArguments &arguments, int32_t i, int *rowWise) {
  // A mode that is not given counts as 1. Mode 1 sets `rowWise` to 1 and mode 2 sets it to 0;
  // after an error `rowWise` is left unset, so callers stop on false.
  const int32_t mode = IntArgument(arguments, i, 1);
  if (mode != 1 && mode != 2) {
    RaiseError(193);
    return false;
  }
  *rowWise = mode == 1;
  return true;
}

int32_t Fill(IArrayInfo &array, const CMethodArguments &arguments) {
  if (!arguments.CheckCount(1, 3)) return 0;
  const int32_t start = IntArgument(arguments, 1, 0);
  // Without a count the fill runs to the end: with 10 elements and start 4 the count is 6, and
  // `FillRange` gets element number 5.
  const int32_t count = IntArgument(arguments, 2, array.GetCount() - start);
  return array.FillRange(arguments[0], start + 1, count);
}

int32_t Insert(IArrayInfo &array, const CMethodArguments &arguments) {
  int rowWise;
  if (!arguments.CheckCount(1, 2) || !ReadMode(arguments, 1, &rowWise)) return 0;
  // Position 2 with mode 2 becomes `InsertAt(3, 0)`.
  return array.InsertAt(ValueToInt32(arguments[0]) + 1, rowWise);
}

int32_t Delete(IArrayInfo &array, const CMethodArguments &arguments) {
  int rowWise;
  if (!arguments.CheckCount(1, 2) || !ReadMode(arguments, 1, &rowWise)) return 0;
  return array.DeleteAt(ValueToInt32(arguments[0]) + 1, rowWise);
}

// One body serves "dir" and "dirExt", which differ in the constant handed to `LoadDir`. The two
// strings are temporaries that end with the call expression, so their pointers hold just for the
// duration of `LoadDir`.
template <int Extended>
int32_t Dir(IArrayInfo &array, const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 2)) return 0;
  return array.LoadDir(TextArgument(arguments, 0).c_str(), TextArgument(arguments, 1).c_str(), Extended);
}

int32_t Element(IArrayInfo &array, const CMethodArguments &arguments) {
  if (!arguments.CheckCount(1, 2)) return 0;
  int32_t rows, columns;
  if (!RowsAndColumns(array, &rows, &columns)) return RaiseTooManyDimensions();
  const int32_t row = ValueToInt32(arguments[0]);
  const bool oneDimension = array.GetDimCount() == 1;
  const int32_t column = IntArgument(arguments, 1, 0);
  // One dimension needs its own test because `columns` is 0 there, which no column could satisfy;
  // giving a column at all is then an error. With two dimensions a column left out counts as 0.
  const bool valid = oneDimension ? !arguments.Has(1) && row >= 0 && row < rows
                                  : row >= 0 && row < rows && column >= 0 && column < columns;
  if (!valid) {
    RaiseError(193);
    return 0;
  }
  // In an array of 3 rows and 4 columns, row 2 and column 1 give 2 * 4 + 1 = 9, the last row's
  // second element.
  return oneDimension ? row : row * columns + column;
}

// The reverse of `Element`: with 4 columns, element 9 answers row 2 when `which` is 1 and column 1
// when it is 2.
int32_t Subscript(IArrayInfo &array, const CMethodArguments &arguments) {
  if (!arguments.CheckCount(2, 2)) return 0;
  int32_t rows, columns;
  if (!RowsAndColumns(array, &rows, &columns)) return RaiseTooManyDimensions();
  const int32_t element = ValueToInt32(arguments[0]);
  const int32_t which = ValueToInt32(arguments[1]);
  if (element < 0 || element >= array.GetCount() || which < 1 || which > array.GetDimCount()) {
    RaiseError(193);
    return 0;
  }
  // One dimension must return before the division, as `columns` is 0 there. The check above has
  // already limited `which` to 1 in that case.
  if (array.GetDimCount() == 1) return element;
  return which == 1 ? element / columns : element % columns;
}

int32_t Scan(IArrayInfo &array, const CMethodArguments &arguments) {
  if (!arguments.CheckCount(1, 3)) return 0;
  // An empty array scanned for a value alone answers "not found" here; once a start is given, the
  // range goes to `ScanRange` even when the array is empty.
  if (arguments.Count() == 1 && array.GetCount() == 0) return -1;
  const int32_t start = IntArgument(arguments, 1, 0);
  const int32_t count = IntArgument(arguments, 2, array.GetCount() - start);
  // Element number 4 comes back as position 3, and an answer of 0 as -1, the same as for the empty
  // array above.
  return array.ScanRange(arguments[0], start + 1, count) - 1;
}

int32_t Sort(IArrayInfo &array, const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 3)) return 0;
  // A plain sort of an empty array does nothing and answers 0, without reaching `SortRows`.
  if (arguments.Count() == 0 && array.GetCount() == 0) return 0;
  int32_t rows = 0, columns;
  RowsAndColumns(array, &rows, &columns);  // more dimensions: SortRows refuses them
  return array.SortRows(IntArgument(arguments, 0, 0) + 1, IntArgument(arguments, 1, rows),
                        IntArgument(arguments, 2, 0));
}

// The mode is required here, so it is read directly instead of through `ReadMode`, which would
// take a missing one as 1.
int32_t Grow(IArrayInfo &array, const CMethodArguments &arguments) {
  if (!arguments.CheckCount(1, 1)) return 0;
  const int32_t mode = ValueToInt32(arguments[0]);
  if (mode != 1 && mode != 2) {
    RaiseError(193);
    return 0;
  }
  return array.Grow(mode == 1);
}

// Columns not given stay as they are: a 3 by 4 array resized to 5 calls `Resize(5, 4, 0)`, and a
// one-dimensional one calls `Resize(5, 0, 0)`.
int32_t Resize(IArrayInfo &array, const CMethodArguments &arguments) {
  if (!arguments.CheckCount(1, 3)) return 0;
  int32_t rows, columns = 0;
  RowsAndColumns(array, &rows, &columns);  // more dimensions: Resize refuses them
  return array.Resize(ValueToInt32(arguments[0]), IntArgument(arguments, 1, columns), IntArgument(arguments, 2, 0));
}

int32_t Add(IArrayInfo &array, const CMethodArguments &arguments) {
  if (!arguments.CheckCount(1, 1)) return 0;
  // `Append` belongs to `CFixedArray` and is not reached through `IArrayInfo`, so this cast relies
  // on the array behind the interface being a `CFixedArray`. `AddPlainValue` relies on the same.
  return static_cast<CFixedArray &>(array).Append(arguments[0]);
}

// The largest count the native call answers as an integer; a larger one
// becomes a number.
constexpr int32_t kLargestIntegerCount = 99999999;

// `add` of a number or logical, called from its site without the native
// call's set-up: the same append, the count answered as the whole call
// answers it while it is an integer.
bool AddPlainValue(ISupports *object, const CVar *const *values, int argc, CVar &result) {
  auto *array = static_cast<CFixedArray *>(argc == 1 ? GetInterfaceAs<IArrayInfo>(object, IID_IArrayInfo) : nullptr);
  // A wrong argument count or an object without the interface leaves `array` null and takes the
  // limit as its count, so one test below turns away every case. It must come before the append:
  // after false the value has not been added, and the full call can add it once. From 99999998
  // elements the append still answers an integer, 99999999.
  const int32_t count = array ? array->GetCount() : kLargestIntegerCount;
  if (count >= kLargestIntegerCount) return false;
  result.tag = TAG_INT;
  result.w0.n = array->Append(*values[0]);
  return true;
}

// ---- The class descriptor ----
PropertyDescriptor lengthRow =
    PlainPropertyRow(kPropIdArrayLength, "length", kPropTypeInteger, 0, IID_IArrayInfo, Accessor<&IArrayInfo::Length>);
// Marked read-only: the number of dimensions can be read as a property but not assigned.
PropertyDescriptor dimensionsRow = {kPropIdArrayDimensions, -1, "dimensions", 0, kPropTypeInteger, kPropReadOnly,
                                    IID_IArrayInfo, Accessor<&IArrayInfo::Dimensions>, {}, 0, nullptr, nullptr,
                                    nullptr};
PropertyDescriptor *const arrayProperties[] = {&ClassNameRow, &lengthRow, &dimensionsRow, nullptr};

// Just the result has a declared type. The arguments travel as a variable list, which is why each
// method checks their count itself.
constexpr int32_t integerResult[] = {kTypeInt32};
constexpr NativeSignature integerVarArgs = {1 | kSignatureVarArgs, integerResult};

// The method is a template argument, so each one gets an entry of its own without a hand-written
// wrapper. All rows can share one signature because every method answers an `int32_t`.
template <int32_t (*Method)(IArrayInfo &, const CMethodArguments &)>
MethodDescriptor ArrayMethod(const char *name) {
  return MethodDescriptor{-1, name, IID_IArrayInfo, VarArgsMethod<IArrayInfo, int32_t, Method>(), &integerVarArgs};
}

// The row with the null name ends the table and must stay last. "add" is written out because its
// entry also carries `AddPlainValue`, which `ArrayMethod` has no place for.
MethodDescriptor arrayMethods[] = {
    ArrayMethod<Fill>("fill"),
    ArrayMethod<Insert>("insert"),
    ArrayMethod<Delete>("delete"),
    ArrayMethod<Dir<0>>("dir"),
    ArrayMethod<Dir<1>>("dirExt"),
    ArrayMethod<Element>("element"),
    ArrayMethod<Scan>("scan"),
    ArrayMethod<Sort>("sort"),
    ArrayMethod<Subscript>("subscript"),
    ArrayMethod<Grow>("grow"),
    ArrayMethod<Resize>("resize"),
    {-1, "add", IID_IArrayInfo, VarArgsMethodWithPlainValues<IArrayInfo, int32_t, Add, &AddPlainValue>(),
     &integerVarArgs},
    {0, nullptr, 0, nullptr, nullptr},
};

constexpr int32_t arrayClassNoEvents[] = {kEndOfEvents};
const ClassDescriptor arrayClass = {"Array", arrayProperties, arrayMethods, arrayClassNoEvents, true};
CDispatchMap *arrayClassMap = nullptr;

// "Array::Array" (d1, ..., dk): the dimensions outermost first.
ISupports *NewArray(int32_t count, ...) {
  // The list is closed before the arguments are read, so `CMethodArguments` has to take them over
  // while it is constructed.
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  std::vector<int32_t> dims(static_cast<size_t>(count));
  // Filled from the back, since `CreateArrayObject` gets the innermost dimension first: `Array(3,
  // 4)` passes {4, 3}. With no arguments the vector is empty and its pointer may be null, with a
  // count of 0 beside it.
  for (int32_t i = 0; i < count; ++i) dims[static_cast<size_t>(count - 1 - i)] = ValueToInt32(arguments[i]);
  return CreateArrayObject(count, dims.data());
}

constexpr int32_t constructorTypes[] = {kTypeObject};
const BuiltinDescriptor constructorRecord = {"Array::Array", NativeEntryOf(&NewArray), 1 | kBuiltinVarArgs,
                                             constructorTypes};
}  // namespace

// Named by the object model's start-up, so that programs keep this module.
extern const bool arrayClassRegistered = RegisterBuiltinDescriptor(constructorRecord);

// The wrapper slot belongs to each array, while the descriptor and the dispatch map are shared by
// all arrays.
ISupports *CFixedArray::ScriptObject() { return WrapperOf(this, m_wrapper, arrayClass, arrayClassMap); }
