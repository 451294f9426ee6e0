// The walk over the fields of the open work areas that the field dialogs
// list: the selected area alone, every area in order, or the areas related
// to the selected one depth first, with the fields restricted to a kind.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mfc/arrays.h"
#include "platform/mfc/supports.h"

struct CVar;

// A stack of 16-bit values.
class CWordStack : public CWordArray {
 public:
  void Push(uint16_t value) { Add(value); }
  // The last value pushed, taken off.
  uint16_t Pop();
  bool IsEmpty() const { return GetSize() == 0; }
};

// Kinds of fields a walk admits.
enum FieldFilterKind : int32_t {
  kAnyField = 0,
  kNumericFields = 1,
  kLogicalFields = 2,
  kMemoFields = 3,
  kBinaryFields = 4,
  kOleFields = 5,
  kCharacterFields = 6,
  kCharacterOrMemoFields = 7,
  kNumericOrDateFields = 8,
  kCharacterNumericOrDateFields = 9,
  kPlainValueFields = 10,
  kAnyButBinaryOrOleFields = 11,
  kAnyButLockOrOleFields = 12,
  kAnyButLockOrBlobFields = 13,
  kAnyButBlobFields = 14,
};

// Whether the field of the reference is one of the kind.
bool FieldOfKind(const CVar &reference, int32_t kind);

class IEnumFieldList {
 public:
  virtual void SetFollowRelations(int32_t follow) = 0;
  virtual void SetSelectedAreaOnly(int32_t only) = 0;
  virtual void SetIncludeAliasFields(int32_t include) = 0;
  virtual void SetFilterKind(int32_t kind) = 0;
  // The next field's reference, null when none is left.
  virtual const CVar *NextField() = 0;
  // The text of the filter kind.
  virtual void DescribeKind(std::string &text) = 0;
  // Tells the user that no field of the kind exists.
  virtual void ReportNone() = 0;

 protected:
  ~IEnumFieldList() = default;
};

class CEnumFieldList : public CSupports1, public IEnumFieldList {
 public:
  // With selectedOnly the walk stays in the selected area; otherwise it
  // starts at the selected area (start) or at area 1.
  CEnumFieldList(bool selectedOnly, bool start);
  // The area selected at construction is selected again.
  ~CEnumFieldList();
  void *GetInterface(int id) override;

  void SetFollowRelations(int32_t follow) override { m_followRelations = follow; }
  void SetSelectedAreaOnly(int32_t only) override { m_selectedOnly = only; }
  // Calculated entries of SET FIELDS are no field references here: the
  // walk never returns them, whatever this says.
  void SetIncludeAliasFields(int32_t include) override { m_includeAliasFields = include; }
  void SetFilterKind(int32_t kind) override { m_filterKind = kind; }
  const CVar *NextField() override;
  void DescribeKind(std::string &text) override;
  void ReportNone() override;

 private:
  bool Admits(const CVar &reference) const;
  // Moves to the next area of the walk; false when none is left.
  bool NextArea();
  bool NextAreaInUse();
  bool NextRelatedArea();
  void EnterArea(uint16_t area);
  uint16_t ChildArea(uint16_t parent, uint16_t index) const;
  uint16_t ChildCount(uint16_t area) const;

  int32_t m_filterKind = kAnyField;
  int32_t m_includeAliasFields = 1;
  int32_t m_followRelations = 1;
  int32_t m_selectedOnly;
  uint16_t m_startArea;
  uint16_t m_area = 0;
  uint16_t m_parent = 0xFFFF;
  uint16_t m_childIndex = 0;
  uint16_t m_childCount = 0;
  CWordStack m_parents;
  CWordStack m_childIndexes;
  CWordStack m_childCounts;
  uint16_t m_field = 0;  // the next field of the area
  bool m_done = false;
};

// A walk starting at the selected area.
CEnumFieldList *NewEnumFieldList(bool selectedOnly);
