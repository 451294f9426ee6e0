// The member enumeration of a plain list of values (an associative array's
// keys, an object array's elements): such a list has no classes, builders,
// events or streamed members, so those operations answer constants, and the
// "ENUM" class's operations read the list's own name, value and codes.
#pragma once

#include "objects/enum_props.h"

class CListEnumProps : public IEnumProps {
 public:
  int IsAtEnd() override { return AtEnd(); }
  int IsAtStart() override { return AtStart(); }
  void Bookmark(CVar &cell, int set) override { TableBookmark(*this, cell, set); }
  const char *GetEnumList() override { return nullptr; }
  uint32_t GetFlags2() override { return 0; }
  const char *GetClassName() override { return nullptr; }
  int16_t GetClassId() override { return -1; }
  int MustStream() override { return 0; }
  int IsInlineChild() override { return 0; }
  int ShowHelp() override { return 0; }
  int RunBuilder(int) override { return 0; }
  void GetParameterText(char *buffer, size_t size) override;
  int32_t GetNameId() override { return -1; }

  void ValueOp(CVar &cell, int set) override;
  // In the shared scratch text.
  const char *NameText() override;
  int32_t TypeCode() override { return GetType(); }
  int32_t GroupCode() override { return GetGroup(); }
  int32_t FlagsCode() override { return static_cast<int32_t>(GetFlags()); }
  const char *ClassNameText() override { return ""; }
  int32_t StreamFlag() override { return MustStream(); }
  int32_t ChildFlag() override { return IsInlineChild(); }
  const char *ParametersText() override { return ""; }
  const char *EnumStringText() override { return ""; }

 protected:
  ~CListEnumProps() = default;
};
