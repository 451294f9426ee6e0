// The catalog: an ordinary Koral table listing the files of a project, one
// record per file with its title and type, kept open in a work area of its
// own. While one is open, file names are looked up in it, titles kept there
// and entries of deleted files removed, and files are also looked for in the
// catalog's directory.
#pragma once

#include <cstdint>
#include <string>

#include "data/engine/table_names.h"

class CMerlaDriver;

// Makes the table of the slot's driver the open catalog (-1: none); the
// catalog-in-use flag follows.
void SetCatalogSlot(int16_t slot);
// The catalog's driver, null when none is open.
CMerlaDriver *GetCatalogDriver();
// Whether the open catalog's table has a catalog's shape: a record longer
// than 180 bytes, more than 6 fields and the fields PATH, FILE_NAME, ALIAS,
// TYPE, TITLE and CODE.
bool IsCatalogTable();
bool IsCatalogTable(CMerlaDriver &driver);
// A catalog is open and may be changed.
bool IsCatalogEditable();
// Closes the catalog's table and releases its driver; error 246 when the
// slot names no driver.
void CloseCatalog();
bool GetCatalogPath(std::string &out);
// The catalog's path up to and including its last '\', "" without one.
std::string GetCatalogDirectory();

// Positions the catalog on the file's record; false when none matches.
bool FindInCatalog(const std::string &name);
bool GetCatalogTitle(const std::string &name, std::string &out);
bool SetCatalogTitle(const std::string &name, const std::string &title);
bool RemoveFromCatalog(const std::string &name);
bool RemoveFromCatalogAndRefresh(const std::string &name);
// After a file was written: the file navigator is refreshed when the file
// was created and a refresh is asked for.
void NotifyFileSaved(const std::string &name, bool created, bool refresh);

// The request's table name as found: unchanged when it names a database
// table or (unless searchFirst) exists; else in the directory given (or the
// catalog's), else by its file-name part alone. False when not found.
bool ResolveTableViaCatalog(TableRequest &request, const std::string &directory, bool searchFirst);
// The same for any file name; output devices and the program's temporary
// files are taken as they are.
bool ResolveFileViaCatalog(std::string &name, const std::string &directory);
