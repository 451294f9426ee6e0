// What of the application directory the web front may hand out or let an agent
// run: names relative to the directory with no way out of it, and only files
// of the types a browser is sent (pages, images, style sheets), never the
// application's scripts, tables or settings.
#pragma once

#include <string>
#include <string_view>

// A relative name that stays inside the directory: not empty, no root ("/",
// "\" or a drive "X:"), no ".." component, no hidden (dot) component, no NUL.
// Both separators count, as the agents read names the Windows way.
bool IsNameInsideApplication(std::string_view name);

// The file part of a script reference: the text before "(" with trailing blanks cut.
std::string_view ScriptFileOf(std::string_view scriptReference);

// The content type of a file sent as it is, or null when such files are not served.
const char *StaticContentType(std::string_view name);

// The file a name of a static file denotes inside the directory (given as its
// real path): its real path and the content type of its real name. Links are
// followed, but the file they end at must be a regular file inside the
// directory whose own name passes the same checks as the name asked for
// (inside, not hidden, of a served type); false otherwise.
bool ResolveStaticFile(const std::string &realDirectory, std::string_view name, std::string &path,
                       const char *&contentType);

// Whether a script reference's file may run: its folder, and the file when
// it exists (found as the agents find it, letters in either case), have
// real paths inside the directory (given as its real path), so that neither
// a linked form nor a linked folder runs a script from outside or has an
// object file written there. A file not there yet is left to the agent,
// which answers that it is missing.
bool IsScriptFileInsideApplication(const std::string &realDirectory, std::string_view name);
