// Texts that the system builds into script source: a file name or a program
// name put into a command through a resource format such as
// `_sys.scripts.run("%s")`. The text must stay one string literal whatever it
// holds, so every character that could end the literal or change its
// meaning is escaped.
#pragma once

#include <string>
#include <string_view>

// The text as the body of a script string literal: newline as \n, carriage
// return as \r, each backslash doubled, and each double or single quote
// preceded by a backslash (the lexer reads a backslash before any other
// character as that character), so that the text cannot close the literal
// whichever quote the format puts around it.
std::string EscapeSourceString(std::string_view text);

// The format to build a command around a file name with: the quoting format
// (which puts the name in double quotes) for a valid file name that does not
// begin with ":" (a database table, ":alias:table") and is not already in
// double quotes, else the plain format. A valid file name is not empty,
// shorter than a full path may be, and holds no control character and none
// of < > | " * ?.
const char *PickFileNameFormat(const char *name, const char *plainFormat, const char *quotingFormat);

// The SET VIEW TO command that opens the view a form or report names: a
// database table (":alias:table") or a name made only of letters, digits
// and _ . : - / \ stands bare; anything else goes in as one string literal
// (a name already in double quotes is taken without them), so that no
// character of it can end the command and run another. Empty for an empty
// text.
std::string SetViewCommand(const std::string &text);
