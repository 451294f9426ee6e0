// Names of new files from a template: the question marks of the template's
// file-name part become random digits until the name names no existing
// file. The scratch files of the run time and of the table layer are named
// this way.
#pragma once

#include <string>

// The normalised name found (only its file-name part when the template names
// no directory), or "" when none was found. A template without a file-name
// part takes eight digits after it; one without question marks is tried as
// it is.
std::string MakeUniqueFileName(const char *pattern);
