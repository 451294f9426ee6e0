// Names of files in the platform's temporary directory: a unique scratch
// file that the platform creates at once, and the name of an editor's
// temporary copy built from its window title.
#pragma once

#include "foundation/file_name.h"

// A unique file (created empty, exclusively) in the temporary directory, its
// name starting with the prefix (default "Temp"); false, with out empty, when
// none could be created.
bool MakeTempFileName(CFileName &out, const char *prefix);
// The temporary directory, resource text 34278, a blank and "'", then the
// title (trimmed; the characters \ / : * | < > ? and double quote deleted,
// control characters made blanks; cut to 14 characters, fewer when the whole
// would pass 259), then "...", "'" and the type's extension; converted from
// the locale's set to ANSI. The file is not created.
void MakeTitledTempFileName(CFileName &out, const char *title, int type);
