// Name matching of the find functions. Windows turns a find pattern into its
// DOS-wildcard form before matching: "*.*" matches every name, a "?" matches
// one character but also nothing at the end of the name or before its dot, a
// "*" followed by "." stops at the name's last dot, and a "." followed by a
// wildcard (or ending the pattern) also matches the end of a name without an
// extension, so "*." finds names without a dot. Letters match without case.
#pragma once

#include <string_view>

bool HasWildcards(std::string_view pattern);

// Whether a file name (code page 1252) matches a find pattern.
bool MatchesFindPattern(std::string_view pattern, std::string_view name);
