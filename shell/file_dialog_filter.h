// The file dialog's list of file types, built from the file-type table, and
// the small texts the dialog derives from a filter entry and a name: the
// pattern a type's description carries, and the default extension.
#pragma once

#include <string>

// Type counts with a meaning of their own.
constexpr int kAllFileTypes = -1;
constexpr int kScriptsAndFormsFilter = 1001;
constexpr int kScriptsFormsAndObjectsFilter = 1002;
constexpr int kTablesAndQueriesFilter = 1003;
constexpr int kImagesFilter = 1005;

// The filter ("description|patterns|...|", '|' standing for the NULs) for
// the types: none (count 0) gives all files; kAllFileTypes gives all files
// and then every type the dialog lists ("Desktop"/"OlderFileTypes" on: the
// types with an action text, off: the types flagged as listed); a count
// above 999 gives one of the combined entries (nothing for an unknown one).
// Answers the 1-based position of the first type whose extension is the
// initial name's (any case), else 1.
int BuildFileDialogFilter(const int *types, int count, std::string &filter, const char *initialName);

// The pattern of a filter's description: after its first '(' up to the first
// ';', or to the first ')' when there is none; empty without a '('.
std::string FilterPatternOf(const std::string &description);

// The default extension of a name or of a save dialog's extension argument:
// a leading '*' and then a leading '.' skipped; none when what is left holds
// '*', '.', a blank or '?'. It is kept whole (".shtml" stays "shtml").
std::string DefaultExtensionOf(const std::string &extension);
// The extension of the file-name part of a path, without its dot.
std::string ExtensionOfName(const std::string &name);
