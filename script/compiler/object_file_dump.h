// The object-file dump: everything an object file holds as text, for the
// vobjdump tool and for golden tests. The header's fields, the directory,
// each block's code through the disassembler with its constants, its name
// fix-ups with the chain of operands each one patches, and the public table.
#pragma once

#include <string>

// Dumps the object file into `out`. Its names are interned in the current
// name table so that the code can show them. A file that is not an object
// file or is damaged raises error 17 (a warning) with its name and ends the
// dump there: false, with the parts before the damage in `out`. File
// errors are raised as the reader raises them.
bool DumpObjectFile(const char *fileName, std::string &out);
