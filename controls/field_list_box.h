// The list box of the IDE's dialogs: filled with the fields of the open
// tables through the field enumerator, each item holding its field
// reference, or with the field objects of a script collection, and kept
// scrollable to its widest item.
#pragma once

#include <string>

#include "platform/mfc/controls.h"

class ISupports;

class CTListBox : public CListBox {
 public:
  // Adds the fields of the walk that starts at the work area (numbered
  // from 0), in walk order, without clearing the list. `filterKind`,
  // `includeAliasFields` and `followRelations` set the walk. Fields of two
  // or more tables, or `qualify`, show their alias. With `selectIfEmpty` an
  // empty list tells the user that no field of the kind exists; `tableText`
  // receives the walk's description of its kind. The number of items.
  int FillWithFields(int32_t filterKind, int32_t includeAliasFields, int32_t followRelations, uint16_t workArea,
                     std::string *tableText, bool selectIfEmpty, bool qualify);
  // Adds the field objects among the collection's members whose fields are
  // of the kind, by name, each item holding its object; `select` is
  // selected when it is among them. The number of items added.
  int FillWithObjects(int32_t filterKind, ISupports *collection, ISupports *select);
  // The horizontal extent becomes the widest item in the standard dialog
  // font plus 5 pixels, when it differs.
  void UpdateHorizontalExtent();
};
