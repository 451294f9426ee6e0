// Parameter markers of a query's SQL text: a colon followed by a name that
// scripts give values to. The scan finds the names and gives the text the
// engine prepares, with each marker turned into "?".
#pragma once

#include <string>
#include <vector>

// The text with every valid marker's colon made "?" and its name blanked;
// `names` gets the markers' names (trimmed) in order of appearance. Quoted
// texts ('...', "...") and bracketed names ([...]) are left alone; a text
// without markers comes back unchanged.
std::string ScanParameterMarkers(const std::string &sql, std::vector<std::string> &names);
