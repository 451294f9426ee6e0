// Expression texts that leave the interpreter for the database layer (a
// query's SQL, a filter text) name script variables by their source
// spelling; parameters are stored under mangled names, so such a name is
// rewritten to the variable it reaches in the running function.
#pragma once

#include <string>

// `out` becomes ":" mangled name ":" and the rest of the text from its first
// "." when the name before that "." is a variable of the running function
// (a parameter of the function or of the program), else the text as given
// (leading blanks skipped). With `aliasNames`, "alias->name" is a field and
// stays as it is, and "M->name" names the memory variable `name`.
void QualifyExpressionName(const char *text, std::string &out, bool aliasNames);
