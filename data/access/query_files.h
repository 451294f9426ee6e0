// Query files (".qry"): the text a visual query designer keeps for a query,
// from which the system reads back only the SQL statement between the
// separators that follow the "SELECT Statement" marker. Also the whole-file
// text reading and writing they use, and the bridge to the external designer.
#pragma once

#include <string>

// The longest text file read whole.
constexpr size_t kMaxTextFileLength = 65535;

// Reads the whole file. Errors: 7 when it does not exist, the converted file
// error when it cannot be opened or read, 107 when it is longer than
// kMaxTextFileLength; each with the name.
void ReadTextFile(const char *fileName, std::string &text);
// Creates or overwrites the file with the text; a failure raises the
// converted file error with the name and leaves no half-written file.
void WriteTextFile(const char *fileName, const std::string &text);
// The file's text and its SQL statement (tabs as blanks). An empty file
// gives neither and no error; a file without a statement raises 18.
void ReadQueryFileSql(const char *fileName, std::string &text, std::string &sql);

class CDatabase;
// Runs the external query designer on the database, starting from the query
// file named (read first, so its errors come first). No designer library
// exists on this system: the run raises error 305 with its name.
void RunQueryDesigner(std::string &fileName, CDatabase *database);
// Lets the `_sys` queries object run the designer on the current database.
void InstallQueryDesigner();
