// What the start-up, the change of the default directory and the orderly
// close ask of the recent-directory list, which the window controls keep:
// the list's load from the settings file, the entry to add and the save. The controls install the list
// at start-up; until then each call fails with a run-time error.
#pragma once

class IRecentDirectoryList {
 public:
  virtual ~IRecentDirectoryList() = default;
  // Loads the list from the settings file; the entry to start in, or null
  // when the settings name none.
  virtual const char *Load() = 0;
  // Moves the path to the end of the list (the most recent entry).
  virtual void Add(const char *path) = 0;
  // Writes the list back to the settings file.
  virtual void Save() = 0;
};

// The list in force: the one installed, else one whose calls fail.
IRecentDirectoryList &RecentDirectoryList();
// Installs a list until it is replaced (null: none); the caller keeps it
// alive while it is installed. Returns the list installed before.
IRecentDirectoryList *SetRecentDirectoryList(IRecentDirectoryList *list);
