// Tables built from structures and structures from tables: the structure of
// the selected table written out as a structure-extended table (one record
// per field) and read back from one; empty catalog tables; and the lock field
// of the selected table. The xBase commands COPY STRUCTURE EXTENDED and
// CREATE ... FROM run through them.
#pragma once

#include <cstdint>

struct TableRequest;

// Writes the fields of the selected table into a new structure-extended
// table, in the short layout for a Koral source. Raises 141 for a protected
// source.
void CopyStructureExtended(const TableRequest &request);
// An empty structure-extended table (FIELD_NAME, FIELD_TYPE, FIELD_LEN,
// FIELD_DEC, FIELD_IDX); raises a failed save's error.
void CreateStructureExtendedTable(const TableRequest &request, bool longLayout);
// Creates the new table from the field records of the source and opens it
// in the selected work area. Raises 11 when the source is no
// structure-extended table.
void CreateFromStructureExtended(const TableRequest &source, const TableRequest &target);
bool CreateCatalogTable(const TableRequest &request);
// Kind 1: the selected table gets (or keeps) a lock field of the length;
// kind 2 changes nothing.
void AdjustSelectedTableStructure(int kind, int16_t length);

// The handlers of COPY STRUCTURE and CREATE ... FROM, installed at start-up.
void InstallStructureCommands();
