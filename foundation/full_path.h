// Full paths of file names the way the system completes them: a name takes
// its volume's root (the default volume when it has none) and, unless it
// starts at the root, that volume's current directory; "." and ".."
// components are removed. Also the small edits of path texts: slashes,
// blanks and the long forms of 8.3 components.
#pragma once

#include <vector>

#include "foundation/file_name.h"
#include "platform/mfc/string.h"

// Appends "\" unless the text ends with one; an empty text stays empty (a
// name made from it stays relative).
void AppendBackslash(CFileName &text);
// Removes a final "\" or "/" unless it belongs to the root (the text is not
// longer than its root and one character).
void RemoveTrailingSlash(char *text);
// The name without leading and trailing blanks, cut to 259 characters.
void CopyTrimmedFileName(CFileName &out, const char *name);

// The absolute path of a name. Raises run-time error 185 with the name's part
// after its root when the result would not fit the 259 characters of a
// CFileName.
void MakeFullPath(CFileName &out, const char *name);

// The directory and file components after the root, in order.
void SplitPathComponents(const char *path, std::vector<CString> &components);
// The root followed by the rest with every doubled "\" or "/" made one.
void CollapseSlashes(const char *path, CString &out);
// Replaces each component by the name a search for the path so far finds
// (the long form of an 8.3 name); with markedOnly, a path without "~" is left
// alone. Components from the first one not found on are kept as they are.
void ExpandShortNames(CFileName &path, bool markedOnly);
