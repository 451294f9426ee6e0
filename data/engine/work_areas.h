// The work-area API: a work-area number of the current session resolves to
// a slot of the driver table and to its table driver; tables are opened in,
// selected and closed from areas here; table references are formatted.
// Areas are 0-based; users and error texts see them 1-based.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/engine/table_names.h"
#include "data/engine/work_area_context.h"

class CMerlaDriver;
class CXenoField;
struct CVar;

// ---- Resolution ----
int16_t GetAreaSlot(uint16_t area);
bool IsAreaInUse(uint16_t area);
bool AnyAreaInUse();
CMerlaDriver *GetSlotDriver(int16_t slot);
CMerlaDriver *GetAreaDriver(uint16_t area);
// Raises error 34 with the 1-based area number when the area has no table.
CMerlaDriver &GetAreaTableDriver(uint16_t area);
void RequireAreaInUse(uint16_t area);
// The driver of the selected area; null when it has none.
CMerlaDriver *GetCurrentTableDriver();
bool IsSlotOpen(int16_t slot);
// Destroys the slot's driver, which closes its table and unmaps its area.
void ReleaseSlotDriver(int16_t slot);

// The slot's field values; error 157 when the slot has no table driver.
CXenoField &GetSlotField(int16_t slot);
// The slot's driver for its BLOB fields; error 236 when it has none.
CMerlaDriver &GetSlotBlob(int16_t slot);

// ---- The slot's access rights (false for a slot without a driver) ----
// Opened read-only; records may change (with `level`, as the access level
// alone judges it), be appended, deleted, read.
bool IsSlotReadOnly(int16_t slot);
bool CanEditSlot(int16_t slot, bool level);
bool CanAppendSlot(int16_t slot);
bool CanDeleteSlot(int16_t slot);
bool CanReadSlot(int16_t slot);

// The area's edit buffer posted (PostRecord), its windows told of the
// write also when it failed; or abandoned (AbandonRecord). Engine results.
uint16_t PostAreaChanges(uint16_t area);
uint16_t AbandonAreaChanges(uint16_t area);
// Writes the slot's changed record without asking its windows: 1 (also for
// slot -1), -1 when the write failed. A written record's windows hear of it;
// an unchanged one's locks are released.
int PostSlotRecord(int16_t slot);
// Asks the windows of every area in use whether their table may change;
// false at the first refusal.
bool CanLeaveAllAreas();

// ---- Opening, selecting, closing ----
// Opens the table in the area of the current session, closing the table
// the area held; a failure leaves no driver behind and, with raise, raises
// the open's error. Returns the engine result.
uint16_t OpenTableInArea(TableRequest &request, uint16_t area, uint16_t flags, int16_t aliasNameIndex, bool raise);
// Error 157 ("DbSelect") for 227 and above.
void SelectWorkArea(uint16_t area);
uint16_t CurrentWorkArea();
void CloseWorkArea(uint16_t area);
void CloseAllWorkAreas();
void ReleaseAreaDriver(uint16_t area);
// The lowest free area 0 to 224 other than `except`; 0xFFFF (error 209 with
// raise) when none is free.
uint16_t FindFreeWorkArea(bool raise, uint16_t except);
// Closes the area's table for a later reopen (ResumeTable), its windows
// told before and after; the engine result.
uint16_t SuspendAreaTable(uint16_t area);
// A table not open exclusively is packed where it lies (PackInPlace) once
// the drivers of other sessions that hold it have closed it, their windows
// told before and after; true at once for an exclusive table, else whether
// the pack succeeded. The current session stays current.
bool PrepareExclusiveUse(uint16_t area);
// Whether the area's table can be restructured: a table of a directory
// database, or of a server whose kind can alter its tables.
bool AreaSupportsRestructure(uint16_t area);
// Makes current the session of the driver, of any session, that has the
// named table open; false when none has.
bool FindSessionOfTable(const std::string &text);
// File types of table names (the file-type table's numbers), and the
// title of the dialog the table commands ask for a table with.
constexpr int kKoralFileType = 0;
constexpr int kParadoxFileType = 1;
constexpr uint32_t kChooseTableTitle = 20589;
// Flag of ParseTableOpenName beside the normaliser's, which it hands on
// (file_name_resolution.h: kResolveWrite makes the name a table to be
// written, asked for with a save dialog and asked about before it is
// written over; kResolveSaveConfirm makes that dialog ask itself).
constexpr uint32_t kTableNameFileOnly = 0x1000;  // a server database current: the session's own instead
// The file type of a table of the default table type.
int DefaultTableFileType();

// The open request from an open command's name: ":database:table" split
// and its database found or opened; a missing name or a pattern asked for
// with the file dialog of the type, titled by the resource text (none in a
// server agent); a table file's name made full against its database's
// directory and checked by the normaliser with the flags; the table type
// from the extension; with kResolveWrite a server's existing table written
// over only when the user agrees while safety is on. False when no table
// name results, the dialog or the question was cancelled, or the database
// cannot be had.
bool ParseTableOpenName(const std::string &name, TableRequest &request, int fileType, uint32_t flags,
                        uint32_t titleId);
// Whether the request's table is there: opened quietly with the open flags
// (kOpenExclusive decides the share mode), status 1 not found, 2 there, 3
// there but not to be had (0 any other refusal); with raise, 1 and 3 raise
// the engine's error.
bool ProbeTable(const TableRequest &request, int32_t &status, uint16_t openFlags, bool raise);

// ---- Field references ----
// The alias of the reference's table ("" when its slot has no driver).
std::string GetFieldRefAlias(const CVar &reference);
// The field's name, after its table's alias and "->" when qualified; with
// quote, a name that is no identifier goes between colons. A calculated
// entry of the field list is its name alone.
std::string FormatFieldRefName(const CVar &reference, bool qualify, bool quote);
// Returns for a text memo; raises 311 for an OLE field, 310 for a binary
// one and 248 for any other field, with the field's name.
void RequireMemoField(const CVar &reference);

// ---- Changes of a table as a whole (work_area_changes.cpp) ----
// The selected area's table (or the area's) changed by the driver's
// operation of the name, its windows asked first and told to show the
// table again afterwards. False, the table unchanged, when a window
// refused; ReindexCurrent answers the rebuild's engine result (0 when
// refused), DeleteTagsOfArea whether the tags went.
bool ZapCurrent();
bool PackCurrent();
uint16_t ReindexCurrent();
bool CreateIndexOnCurrent(const std::string &expression, uint16_t flags, const std::string &condition,
                          const std::string &singleFile, const std::string &multipleFile, const std::string &tag,
                          bool makeCurrent);
bool SetFilterOfCurrent(const CVar &condition);
bool SetOrderOfArea(uint16_t area, const std::string &file, const std::string &tag, uint16_t number, bool talk);
bool DeleteTagsOfArea(uint16_t area, const std::vector<std::pair<std::string, std::string>> &pairs);
// Unlinks the area's children; their windows, then the area's, are told to
// show their tables again.
void ClearRelations(uint16_t area);

// Takes the text on top of the value stack into `out`, without the colons
// of a ":database:" form, and drops it; false (the value dropped all the
// same) when it is no text, or when the frame holds no value.
bool PopDatabaseName(std::string &out);

// ---- Settings every open table mirrors (work_area_settings.cpp) ----
// Each applies a changed run-time setting to the tables open in the areas
// of the current session (tables opened later read the setting at open).
// Their windows are told of the change; with notify they are also asked
// before it and told to show the table again after it.
void ApplyHideDeletedToAll(bool hide);
void ApplyExactKeysToAll(bool exact, bool notify);
void ApplyCharsetConversionToAll(bool convert, bool notify);
// SET DELETED and SET EXACT reach the open tables while the layer runs.
void InstallTableSettingApplier();
void RemoveTableSettingApplier();

// ---- Table references ----
// ":database:table" (quoted, or the file-name part when qualified), or the
// table name alone without a database.
std::string FormatTableReference(const std::string &table, const std::string &database, bool qualify);
// The reference of the table open in an area ("" when none).
std::string FormatAreaTableReference(uint16_t area);
uint16_t FindAreaByTableReference(const std::string &text);
void GetAreaTableNames(uint16_t area, std::string &table, std::string &database);
// The area whose alias is the text (ignoring case), 0xFFFF when none.
uint16_t FindAreaByAlias(const std::string &alias);
