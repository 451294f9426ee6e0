// The palette entries that put data objects on a designed form: a query, a
// stored procedure, a database or a session, each made in the form, shown
// by its icon where the designer places it, and linked to the form's other
// data objects as a new one of its kind is expected to be.
#include <string>
#include <vector>

#include "data/access/database_object.h"
#include "data/access/member_naming.h"
#include "data/access/query_object.h"
#include "data/access/session_object.h"
#include "forms/companion.h"
#include "forms/control_container.h"
#include "forms/designer_services.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "objects/application_object.h"
#include "objects/child_objects.h"
#include "objects/control_registry.h"
#include "objects/wrapper_parts.h"
#include "platform/win32/gdi/gdi.h"

namespace {

constexpr int32_t kQueryPaletteOffset = 432;
constexpr int32_t kStoredProcPaletteOffset = 592;
constexpr int32_t kDatabasePaletteOffset = 448;
constexpr int32_t kSessionPaletteOffset = 464;

// The object's member of that name: its handle, 0 without one.
uint32_t PaletteMemberHandle(ISupports *object, const char *name) {
  auto *bag = GetInterfaceAs<IBDispatch>(object, IID_IBDispatch);
  const int16_t id = LookupName(name);
  uint32_t handle = 0;
  return bag && id > 0 && bag->FindMember(id, &handle, 0) ? handle : 0;
}

// The member's value; false (the cell left alone) without the member.
bool ReadPaletteMember(ISupports *object, const char *name, CVar &value) {
  const uint32_t handle = PaletteMemberHandle(object, name);
  if (!handle) return false;
  GetInterfaceAs<IBDispatch>(object, IID_IBDispatch)->GetValue(handle, value);
  return true;
}

// The object a member holds (not counted), null for any other value.
ISupports *PaletteMemberObject(ISupports *object, const char *name) {
  ScopedCell value;
  return ReadPaletteMember(object, name, *value) && value->tag == TAG_OBJECT ? CVar::GetObject(*value) : nullptr;
}

// A text member's text, "" for any other value.
std::string PaletteMemberText(ISupports *object, const char *name) {
  ScopedCell value;
  if (!ReadPaletteMember(object, name, *value) || !CVar::IsStringTag(value->tag)) return "";
  return CVar::GetText(*value);
}

void SetPaletteMember(ISupports *object, const char *name, const CVar &value) {
  if (const uint32_t handle = PaletteMemberHandle(object, name))
    GetInterfaceAs<IBDispatch>(object, IID_IBDispatch)->PutValue(handle, value);
}

void SetPaletteMemberObject(ISupports *object, const char *name, ISupports *value) {
  ScopedCell cell;
  CVar::SetObject(*cell, value);
  SetPaletteMember(object, name, *cell);
}

// After the data object was made in the form: its icon put where the
// designer places it, the object told its place, the icon its own size.
void PlaceMadeCompanion(IControlContainer &container, const RECT &rect, POINT point) {
  COrvikCompanion *icon = LastCreatedCompanion();
  if (!container.GetFormServices() || !icon) return;
  ControlPlacementServices().PlaceNewControl(*icon, rect, point);
  icon->WriteIconPosition();
  RECT place = icon->PixelRect();
  OffsetRect(&place, -container.GetScrollX(), -container.GetScrollY());
  icon->NormalizeRect(place);
}

// The application's default database when it is open and has a name.
ISupports *OpenDefaultDatabase() {
  IApplicationDatabases *databases = ApplicationDatabases();
  ISupports *list = databases ? databases->DatabaseList(nullptr, 0) : nullptr;
  auto *elements = GetInterfaceAs<IIndex>(list, IID_IIndex);
  if (!elements) return nullptr;
  ScopedCell first;
  CVar::SetInt(*first, 1);
  uint32_t position = 0;
  if (!elements->LinearIndex(1, &*first, &position, 0)) return nullptr;
  ScopedCell element;
  elements->GetElement(position, *element);
  ISupports *database = element->tag == TAG_OBJECT ? CVar::GetObject(*element) : nullptr;
  if (!database) return nullptr;
  ScopedCell active;
  const bool isActive = ReadPaletteMember(database, "active", *active) && active->tag == TAG_LOGICAL && active->w0.n;
  return isActive && !PaletteMemberText(database, "databaseName").empty() ? database : nullptr;
}

ISupports *CreateDatabaseCompanion(IControlContainer &container, const RECT &rect, POINT point, const char *alias) {
  ISupports *owner = container.GetTopObject();
  ClearLastCreatedCompanion();
  ISupports *database = NewDatabaseObject(alias);
  HoldNewObjectInOwner(owner, database, "database");
  database->Release();
  PlaceMadeCompanion(container, rect, point);
  const std::vector<ISupports *> sessions = CollectChildObjectsByClass(owner, "Session");
  if (!sessions.empty()) SetPaletteMemberObject(database, "session", sessions.front());
  return database;
}

// A new query takes the form's session and database; a form without a
// database gets the application's default one as a Database object of
// its own, its icon moved off the others.
void LinkNewQuery(IControlContainer &container, ISupports *query, const RECT &rect, POINT point) {
  ISupports *owner = container.GetTopObject();
  const std::vector<ISupports *> sessions = CollectChildObjectsByClass(owner, "Session");
  ISupports *session = sessions.empty() ? nullptr : sessions.front();
  if (session) SetPaletteMemberObject(query, "session", session);
  const std::vector<ISupports *> databases = CollectChildObjectsByClass(owner, "Database");
  if (!databases.empty()) {
    for (ISupports *database : databases) {
      if (session && PaletteMemberObject(database, "session") != session) continue;
      SetPaletteMemberObject(query, "database", database);
      break;
    }
    return;
  }
  ISupports *standard = OpenDefaultDatabase();
  if (!standard) return;
  const std::string alias = PaletteMemberText(standard, "databaseName");
  ISupports *database = CreateDatabaseCompanion(container, rect, point, alias.c_str());
  SetPaletteMemberObject(query, "database", database);
  if (COrvikCompanion *icon = LastCreatedCompanion()) OffsetOverlappingControl(*icon);
}

ISupports *CreateQueryCompanion(ISupports *containerObject, const RECT &rect, POINT point, bool queryFlag) {
  auto *container = GetInterfaceAs<IControlContainer>(containerObject, IID_IControlContainer);
  if (!container) return nullptr;
  ISupports *owner = container->GetTopObject();
  ClearLastCreatedCompanion();
  ISupports *query = CreateQueryObject(1, owner, nullptr, nullptr, !queryFlag);
  // The form holds the query as its member from now on.
  query->Release();
  PlaceMadeCompanion(*container, rect, point);
  LinkNewQuery(*container, query, rect, point);
  // The form's first query gives the form its rowset.
  if (queryFlag && PaletteMemberHandle(owner, "rowset") && !PaletteMemberObject(owner, "rowset"))
    SetPaletteMemberObject(owner, "rowset", PaletteMemberObject(query, "rowset"));
  return query;
}

ISupports *CreateQueryPaletteObject(ISupports *container, const RECT &rect, POINT point) {
  return CreateQueryCompanion(container, rect, point, true);
}

ISupports *CreateStoredProcPaletteObject(ISupports *container, const RECT &rect, POINT point) {
  return CreateQueryCompanion(container, rect, point, false);
}

ISupports *CreateDatabasePaletteObject(ISupports *containerObject, const RECT &rect, POINT point) {
  auto *container = GetInterfaceAs<IControlContainer>(containerObject, IID_IControlContainer);
  return container ? CreateDatabaseCompanion(*container, rect, point, "") : nullptr;
}

ISupports *CreateSessionCompanion(ISupports *containerObject, const RECT &rect, POINT point) {
  auto *container = GetInterfaceAs<IControlContainer>(containerObject, IID_IControlContainer);
  if (!container) return nullptr;
  ClearLastCreatedCompanion();
  ISupports *session = NewSessionObject();
  HoldNewObjectInOwner(container->GetTopObject(), session, "session");
  session->Release();
  PlaceMadeCompanion(*container, rect, point);
  return session;
}

}  // namespace

void RegisterCompanionPaletteEntries() {
  static const bool registered = [] {
    RegisterControlEntry("Query", kQueryPaletteOffset, &CreateQueryPaletteObject);
    RegisterControlEntry("StoredProc", kStoredProcPaletteOffset, &CreateStoredProcPaletteObject);
    RegisterControlEntry("Database", kDatabasePaletteOffset, &CreateDatabasePaletteObject);
    RegisterControlEntry("Session", kSessionPaletteOffset, &CreateSessionCompanion);
    return true;
  }();
  (void)registered;
}
