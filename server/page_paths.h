// What a page may say of the server's files: a message names a file of the
// application by its path relative to the application folder, and any other
// file by its name alone, so that no page shows where the server keeps
// anything. The agent's own log keeps the full paths.
#pragma once

#include <string>

// The text with every path under the application folder (in the drive
// form the run time writes, "C:\srv\app\sub\f.jfm", or as the system names
// it, "/srv/app/sub/f.jfm", either case of the folder) cut to the part below
// the folder ("sub\f.jfm"), and every other drive path cut to its last
// component.
std::string WithoutServerPaths(const std::string &text, const std::string &applicationDirectory);
