// Lists of file types by category, as the file dialogs and the file
// navigator offer them: every type of the categories in table order, the
// preferred type of each category at the front.
#pragma once

#include "platform/mfc/arrays.h"

class CFileTypeList : public CWordArray {
 public:
  explicit CFileTypeList(int category);
  // Appends the types of another category the same way (its preferred type
  // goes to the front of the whole list).
  void AddCategory(int category);
  // Copies at most capacity type numbers; returns how many were copied.
  int CopyTypes(int *types, int capacity) const;
};
