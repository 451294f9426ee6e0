// The field list of SET FIELDS: an ordered list of fields drawn from any
// open work areas, each optionally read-only, and of calculated entries (a
// name and an expression). While the setting is on, names that scripts read
// and the fields that listings walk come from this list instead of the
// selected table. Each session has its own list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/var.h"

constexpr int32_t kFieldListCapacity = 512;

class CDbSetField {
 public:
  // A calculated entry's name and expression (a code block with its source).
  struct Calculated {
    std::string name;
    CVar expression;
  };
  struct Entry {
    CVar reference;        // a field reference; a calculated entry's names the entry (tag 47)
    int16_t slot = -1;     // the driver slot of the field, or the one current when calculated
    int32_t next = -1;     // the next entry of the same name (another area's field)
    int32_t calculated = -1;  // index into the calculated entries, -1 for a field
  };

  explicit CDbSetField(int32_t capacity = 0);
  ~CDbSetField();
  CDbSetField(const CDbSetField &) = delete;
  CDbSetField &operator=(const CDbSetField &) = delete;

  // Appends a copy of the field reference, read-only when asked (a
  // read-only bit already set stays); 0, or run-time error 218 when the
  // list is full.
  int AddFieldListEntry(const CVar &reference, bool readOnly);
  // Runs the expression once (with the setting off) to check it; its
  // run-time error number when it fails (nothing is stored), else 0 (218
  // when the list is full).
  int AddCalculatedField(const std::string &name, const CVar &expression);
  void ClearFieldList();

  const Entry *FirstFieldListEntry();
  const Entry *NextFieldListEntry();
  // The fields a listing or a copy shows: with SET FIELDS on the list's
  // fields in order (a calculated entry is no field), else the selected
  // area's fields the user may see. The walk shares the entry walk's place.
  const CVar *FirstVisibleField();
  const CVar *NextVisibleField();
  // Copies every field the walk above shows into out (replacing what it
  // held); true when a calculated entry of the list was among the visible
  // entries (it is passed over, as the walk does).
  bool CopyVisibleFields(std::vector<CVar> &out);
  // The entry of that name whose slot is `slot`, else null.
  const Entry *FindFieldListEntry(const std::string &name, int16_t slot) const;
  // The first entry of that name, else null.
  const Entry *FindFieldListEntryByName(const std::string &name) const;
  bool FieldListHasArea(int16_t slot) const;
  // When an entry belongs to the slot: clears the whole list and switches
  // the setting off.
  void DropAreaFromFieldList(int16_t slot);
  bool IsInFieldList(const CVar &reference) const;
  int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }
  bool IsCalculated(const Entry &entry) const { return entry.calculated >= 0; }
  const Calculated &CalculatedOf(const Entry &entry) const {
    return m_calculated[static_cast<size_t>(entry.calculated)];
  }
  // The calculated entry a reference of tag 47 names; null when the list no
  // longer holds one there.
  const Entry *CalculatedEntryOf(const CVar &reference) const;
  // The value of a calculated entry, evaluated with its slot current and
  // the setting off; a failure raises its run-time error.
  void EvaluateCalculatedField(const Entry &entry, CVar &out) const;
  // The entry's text: "name = expression" for a calculated entry, else
  // "ALIAS->FIELD" with "/R" when read-only.
  std::string FieldListEntryText(int32_t index) const;

 private:
  int Append(Entry entry, const std::string &name);

  std::vector<Entry> m_entries;
  std::vector<Calculated> m_calculated;
  std::map<std::string, int32_t> m_nameIndex;  // upper-case name -> first entry
  int32_t m_capacity = 0;
  int32_t m_cursor = 0;
  bool m_evaluating = false;
};

// The current session's list, made on first use.
CDbSetField &CurrentFieldList();
