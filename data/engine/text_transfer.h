// Text files as the target of COPY TO and the source of APPEND FROM: the
// file is a table of the engine's text driver, fixed-width (SDF) or
// delimited, described in the text driver's field types, and the records
// move through the engine as between any two tables, with dates written
// YYYYMMDD and numbers with "." for the length of the transfer.
#pragma once

#include <cstdint>

#include "data/engine/table_transfer.h"

// The text driver's type name: "ASCIIDRV", or for a delimited file
// "ASCIIDRV-", the character that encloses texts, "-,".
std::string TextDriverType(bool delimited, char delimiter);

// Writes the records of the scope into the text file; the number written.
// BLOB fields are left out; a calculated entry is error 26.
uint32_t CopyToText(CMerlaDriver &driver, TableRequest &request, const TransferFields &fields, bool delimited,
                    char delimiter, std::unique_ptr<CScope> scope);

// Appends the records of the text file, laid out as this table's fields
// without its BLOBs; with a condition only the records it admits.
AppendResult AppendFromText(CMerlaDriver &driver, TableRequest &request, bool delimited, char delimiter,
                            const CVar *condition);
