// The script reference of a new session ("orders.jfm(5,'a,b')") turned into
// the one command that runs the form, and the folder it runs in. The
// reference comes from a browser's address, so nothing in it may become
// script code or reach a file outside the application's folder.
#pragma once

#include <string>
#include <string_view>

struct ServerScriptCommand {
  std::string directory;  // the reference's folder, relative to the application's; empty for none
  std::string command;    // `_sys.forms.run("file", arguments...)`
};

// Builds the command; false when the file path is not a relative path that
// stays inside the application's folder (empty, rooted, a drive, a ".."
// or hidden component, a control character).
bool BuildServerScriptCommand(std::string_view scriptReference, ServerScriptCommand &out);
