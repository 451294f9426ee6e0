// `IEnumProps` (interface 6): the member cursor that the property inspector,
// the source writer, the designer and scripts (for-in, the "ENUM" class) use
// to walk an object's members. Besides moving, it reads each member's name,
// value, type, flags and inspector group, writes values back, decides
// whether a member must be written out, and runs builders and actions. Its
// first eleven operations are the table cursor's (`ITable2`).
#pragma once

#include "objects/table_cursors.h"

#include <cstddef>
#include <cstdint>

class ISupports;
class CBDispatchBag;
class CAutoDispatch;

// Interface 6; also answers 15 and 16 (the same part).
class IEnumProps : public ITable2 {
 public:
  // The current member's value; the cell is cleared at the end.
  virtual void GetValue(CVar &cell) = 0;
  virtual void PutValue(const CVar &cell) = 0;
  // At most size - 1 characters and a NUL.
  virtual void GetName(char *buffer, size_t size) = 0;
  // A property's value type; 12 for a method, 13 for an event.
  virtual int32_t GetType() = 0;
  // The choices of an enumeration property (NUL-separated, ended by an empty
  // text), or null.
  virtual const char *GetEnumList() = 0;
  virtual int32_t GetGroup() = 0;
  virtual uint32_t GetFlags() = 0;
  virtual uint32_t GetFlags2() = 0;
  // The enumerated object's class.
  virtual const char *GetClassName() = 0;
  virtual int16_t GetClassId() = 0;
  // Whether the source writer must write the member out.
  virtual int MustStream() = 0;
  // Whether the member holds a contained object written inline.
  virtual int IsInlineChild() = 0;
  virtual int ShowHelp() = 0;
  // Mode 0: whether the property has a builder; mode 1: runs it.
  virtual int RunBuilder(int mode) = 0;
  virtual int RunAction() = 0;
  // An event's parameter text.
  virtual void GetParameterText(char *buffer, size_t size) = 0;
  // The current member key (0 at the end).
  virtual int32_t GetNameId() = 0;

  // ---- The operations behind the "ENUM" class's properties ----
  virtual void ValueOp(CVar &cell, int set) = 0;
  virtual const char *NameText() = 0;
  virtual int32_t TypeCode() = 0;
  virtual int32_t GroupCode() = 0;
  virtual int32_t FlagsCode() = 0;
  virtual const char *ClassNameText() = 0;
  virtual int32_t StreamFlag() = 0;
  virtual int32_t ChildFlag() = 0;
  virtual const char *ParametersText() = 0;
  virtual const char *EnumStringText() = 0;

 protected:
  ~IEnumProps() = default;
};

// The member enumerators that property bags and wrappers hand out: the
// enumerator's script face (class "ENUM") with a reference for the caller,
// standing on the first member. The face answers 6 through the enumerator.
ISupports *NewBagEnumerator(CBDispatchBag *bag);
ISupports *NewWrapperEnumerator(CAutoDispatch *wrapper);
