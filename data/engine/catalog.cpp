// The open catalog is a driver slot of the process. Its records are matched
// by their PATH field: the name itself, the file-name part under the
// catalog's directory, or the full path made from PATH, compared in capitals.
#include "data/engine/catalog.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/file_name.h"
#include "foundation/file_name_resolution.h"
#include "foundation/full_path.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"
#include "platform/win32/kernel/file_management.h"

namespace {

constexpr int kErrorCatalogClosed = 246;
constexpr uint16_t kMinimumRecordLength = 181;
// The six names below make up only part of the shape: a table with just those fields fails, as at
// least one more is required.
constexpr uint16_t kMinimumFields = 7;
const char *const kCatalogFields[] = {"PATH", "FILE_NAME", "ALIAS", "TYPE", "TITLE", "CODE"};

int16_t catalogSlot = -1;

// The lambda takes unsigned char because toupper is undefined for negative values, which bytes
// above 127 would be where char is signed.
std::string CatalogUpper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A directory has attributes too, so its name counts as existing.
bool CatalogFileExists(const std::string &name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Equal in capitals, or equal ignoring case as the language driver does.
bool SameName(const std::string &path, const std::string &name) {
  return path == name || strcasecmp(path.c_str(), name.c_str()) == 0;
}

// A field the table lacks reads as an empty string, just as a blank one does, so callers cannot
// tell the two apart.
std::string FieldText(CMerlaDriver &driver, const char *field) {
  const CVar *reference = driver.FindFieldReference(field);
  return reference ? Trimmed(driver.GetFieldRawText(*reference)) : std::string();
}

// ":database:table" names a database's table, never a file.
bool IsDatabaseTableName(const std::string &name) {
  // The first character must be a colon and a second one must follow: ":db:items" passes, while
  // "C:\items" and ":items" do not.
  return name.size() > 1 && name[0] == ':' && name.find(':', 1) != std::string::npos;
}

}  // namespace

void SetCatalogSlot(int16_t slot) {
  catalogSlot = slot;
  // Slot 0 is a valid slot, so the flag is set from 0 upwards and cleared only by a negative
  // number.
  GetRuntimeSettings().catalogInUse = slot >= 0;
}

CMerlaDriver *GetCatalogDriver() {
  if (catalogSlot < 0) return nullptr;
  CMerlaDriver *driver = GetSlotDriver(catalogSlot);
  // A slot number alone proves nothing: its driver may be gone or its table closed, and both
  // answer null here, so callers need just the null test.
  return driver && driver->IsOpen() ? driver : nullptr;
}

bool IsCatalogTable(CMerlaDriver &driver) {
  // The cheap size and count tests come first, so the names are looked up only in a table large
  // enough to hold them.
  if (driver.GetRecordSize() < kMinimumRecordLength || driver.GetFieldCount() < kMinimumFields) return false;
  return std::all_of(std::begin(kCatalogFields), std::end(kCatalogFields),
                     [&](const char *field) { return driver.FindFieldReference(field) != nullptr; });
}

bool IsCatalogTable() {
  CMerlaDriver *driver = GetCatalogDriver();
  return driver && IsCatalogTable(*driver);
}

bool IsCatalogEditable() {
  CMerlaDriver *driver = GetCatalogDriver();
  return driver && !driver->IsReadOnly();
}

void CloseCatalog() {
  if (catalogSlot < 0) return;
  // The slot's driver is asked for directly, not through GetCatalogDriver, so that a driver whose
  // table is no longer open is still released.
  if (!GetSlotDriver(catalogSlot)) RaiseErrorText(kErrorCatalogClosed, "The catalog is not open.");
  ReleaseSlotDriver(catalogSlot);
  SetCatalogSlot(-1);
}

bool GetCatalogPath(std::string &out) {
  CMerlaDriver *driver = GetCatalogDriver();
  if (!driver) return false;
  out = driver->GetTableNameBuffer();
  return true;
}

std::string GetCatalogDirectory() {
  std::string path;
  if (!GetCatalogPath(path)) return {};
  const size_t slash = path.rfind('\\');
  // The backslash is kept so that a file name can be appended directly: "C:\proj\main.cat" gives
  // "C:\proj\".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool FindInCatalog(const std::string &name) {
  // Both the flag and an open driver are needed; if either is missing the answer is false and no
  // record is read.
  CMerlaDriver *driver = GetRuntimeSettings().catalogInUse ? GetCatalogDriver() : nullptr;
  if (!driver) return false;
  const std::string wanted = CatalogUpper(name);
  const std::string directory = CatalogUpper(GetCatalogDirectory());
  // The walk leaves the catalog standing on the first match, and the title and removal functions
  // rely on that position. After a failed search it stands at the end, so the caller's earlier
  // position is lost either way.
  for (driver->GoTop(false); !driver->IsEof(); driver->SkipNext(false)) {
    const std::string path = CatalogUpper(FieldText(*driver, "PATH"));
    if (SameName(path, wanted)) return true;
    // ":alias:table" entries name database tables, not files.
    if (IsDatabaseTableName(path)) continue;
    // Only the file-name part of PATH is used, so an entry still matches when its stored folder
    // differs: with the catalog in C:\PROJ\, a PATH of D:\OLD\A.DBF matches C:\PROJ\A.DBF.
    if (SameName(directory + GetFileNamePart(path.c_str()), wanted)) return true;
    CFileName full;
    MakeFullPath(full, path.c_str());
    // The full path is put in capitals again because MakeFullPath may add parts that were not in
    // the PATH already converted.
    if (SameName(CatalogUpper(full.Text()), wanted)) return true;
  }
  return false;
}

bool GetCatalogTitle(const std::string &name, std::string &out) {
  if (!FindInCatalog(name)) return false;
  out = FieldText(*GetCatalogDriver(), "TITLE");
  return true;
}

bool SetCatalogTitle(const std::string &name, const std::string &title) {
  // The order matters: the search moves the catalog, so it runs only once the catalog is known to
  // be editable.
  if (!IsCatalogEditable() || !FindInCatalog(name)) return false;
  CMerlaDriver &driver = *GetCatalogDriver();
  CVar value{};
  CVar::SetString(value, title.c_str(), static_cast<int32_t>(title.size()));
  try {
    driver.AssignField(*driver.FindFieldReference("TITLE"), value);
  } catch (...) {
    CVar::Release(value);
    throw;
  }
  CVar::Release(value);
  // The assignment alone does not finish the change; the record is committed only after the field
  // was set without an error.
  driver.CommitRecord();
  return true;
}

bool RemoveFromCatalog(const std::string &name) {
  if (!IsCatalogEditable() || !FindInCatalog(name)) return false;
  // This deletes the record FindInCatalog has just stopped on, so nothing may move the catalog
  // between the two calls.
  const uint16_t result = GetCatalogDriver()->DeleteRecord();
  if (result) ReportEngineError(result, true);
  return true;
}

bool RemoveFromCatalogAndRefresh(const std::string &name) {
  const bool removed = RemoveFromCatalog(name);
  // The navigator is refreshed even when no entry was removed; only an error raised by the removal
  // skips it.
  RuntimeHost().RefreshNavigator();
  return removed;
}

void NotifyFileSaved(const std::string &, bool created, bool refresh) {
  if (created && refresh) RuntimeHost().RefreshNavigator();
}

namespace {

// The lookup of both resolutions, on the name in place.
bool ResolveName(std::string &name, const std::string &directory, bool searchFirst) {
  if (IsDatabaseTableName(name)) return true;
  // With searchFirst a bare name skips this test, so a file in the folder wins over one of the
  // same name in the current directory. A name with a backslash already says where it lies and is
  // tested at once.
  if ((!searchFirst || name.find('\\') != std::string::npos) && CatalogFileExists(name)) return true;
  const std::string part = GetFileNamePart(name.c_str());
  const std::string folder = directory.empty() ? GetCatalogDirectory() : directory;
  if (!folder.empty()) {
    // A directory from the caller may lack the final backslash while the catalog's own has it, so
    // one is added only where needed: "C:\data" and "C:\data\" both give "C:\data\a.dbf".
    const std::string inFolder = folder + (folder.back() == '\\' ? "" : "\\") + part;
    if (CatalogFileExists(inFolder)) {
      name = inFolder;
      return true;
    }
  }
  // The last resort drops the folder, so "D:\old\a.dbf" becomes "a.dbf" if that exists in the
  // current directory. When this fails too, the name is left as it came.
  if (!CatalogFileExists(part)) return false;
  name = part;
  return true;
}

}  // namespace

bool ResolveTableViaCatalog(TableRequest &request, const std::string &directory, bool searchFirst) {
  return ResolveName(request.tableName, directory, searchFirst);
}

bool ResolveFileViaCatalog(std::string &name, const std::string &directory) {
  // Passing false for searchFirst makes a name that exists as given win over the folder search.
  return IsDeviceOrManagedFileName(name.c_str()) || ResolveName(name, directory, false);
}
