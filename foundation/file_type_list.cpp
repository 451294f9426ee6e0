// Category lists over the file-type table.
#include "foundation/file_type_list.h"

#include "foundation/file_types.h"

CFileTypeList::CFileTypeList(int category) { AddCategory(category); }

void CFileTypeList::AddCategory(int category) {
  for (int type = 0; type < kFileTypeCount; ++type) {
    if (GetFileTypeCategory(type) != category) continue;
    // Inserting at 0 pushes back what is already listed: for the images 20 is added, 21 goes
    // before it, and 22 to 30 follow. Duplicates are not filtered.
    if (GetPreferredFileType(category) == type)
      InsertAt(0, WORD(type));
    else
      Add(WORD(type));
  }
}

int CFileTypeList::CopyTypes(int *types, int capacity) const {
  int count = GetSize() < capacity ? GetSize() : capacity;
  for (int i = 0; i < count; ++i) types[i] = GetAt(i);
  return count;
}
