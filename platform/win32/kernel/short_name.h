// The 8.3 alternate names of directory entries, derived the way Windows
// derives them for a long name: leading dots, blanks and inner dots dropped,
// the characters + , ; = [ ] made "_", upper case, at most six characters of
// the name and "~n", and at most three of the extension. A name that already
// is a valid 8.3 name has no alternate name. Windows numbers the tails in the
// order the files were created; we number them in the order of the long names
// (without case), so that a directory gives the same names every time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether a name is a valid 8.3 name (one to eight characters, an optional dot
// and one to three more, none of them a blank or one of . " * + , / : ; < = >
// ? [ \ ] |).
bool IsShortName(std::string_view name);

// The alternate names of all entries of one directory, in the order of the
// given names; an empty string for a name that needs none.
std::vector<std::string> AlternateNames(const std::vector<std::string> &names);
