// The "APPLICATION" class's rows and its one wrapper.
#include "objects/application_object.h"

#include "objects/auto_dispatch.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "foundation/interface_ids.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"

namespace {
// Describes the "APPLICATION" class to the script side and hands out one shared wrapper for the
// application object. Each property row ties a name and id to an IAppProps member through an
// accessor, and the class descriptor gathers the rows, the method and the empty event list.
// SetApplicationObject must come first: until then GetApplicationObject returns null, and
// afterwards it makes the wrapper on first demand and reuses it until the object is set again or
// the wrapper is closed.
template <auto Op>
constexpr PropertyDescriptor ObjectRow(uint32_t id, const char *name) {
  return PlainPropertyRow(id, name, kPropTypeObject, kPropReadOnly, IID_IAppProps, Accessor<Op>);
}

PropertyDescriptor printerRow = ObjectRow<&IAppProps::GetPrinter>(kPropIdAppPrinter, "printer");
PropertyDescriptor sessionRow = ObjectRow<&IAppProps::GetSession>(kPropIdAppSession, "session");
PropertyDescriptor databasesRow = ObjectRow<&IAppProps::GetDatabases>(kPropIdAppDatabases, "databases");
PropertyDescriptor formsRow = ObjectRow<&IAppProps::GetForms>(kPropIdAppForms, "forms");
PropertyDescriptor protectionRow = ObjectRow<&IAppProps::GetProtection>(kPropIdAppProtection, "protection");
PropertyDescriptor queriesRow = ObjectRow<&IAppProps::GetQueries>(kPropIdAppQueries, "queries");
PropertyDescriptor reportsRow = ObjectRow<&IAppProps::GetReports>(kPropIdAppReports, "reports");
PropertyDescriptor scriptsRow = ObjectRow<&IAppProps::GetScripts>(kPropIdAppScripts, "scripts");
PropertyDescriptor imagesRow = ObjectRow<&IAppProps::GetImages>(kPropIdAppImages, "images");
PropertyDescriptor tablesRow = ObjectRow<&IAppProps::GetTables>(kPropIdAppTables, "tables");
PropertyDescriptor osRow = ObjectRow<&IAppProps::GetOs>(kPropIdAppOs, "os");
PropertyDescriptor scriptOutRow = ObjectRow<&IAppProps::GetScriptOut>(kPropIdAppScriptOut, "scriptOut");
PropertyDescriptor envRow = ObjectRow<&IAppProps::GetEnv>(kPropIdAppEnv, "env");
PropertyDescriptor frameWinRow = ObjectRow<&IAppProps::GetFrameWin>(kPropIdAppFrameWin, "frameWin");
PropertyDescriptor insertRow =
    PlainPropertyRow(kPropIdAppInsert, "Insert", kPropTypeLogical, 0, IID_IAppProps, Accessor<&IAppProps::Insert>);
// Written out in full because it carries a text value, which the PlainPropertyRow calls here have
// no argument for.
PropertyDescriptor ddeServiceNameRow{kPropIdAppDdeServiceName,
                                     -1,
                                     "DdeServiceName",
                                     0,
                                     kPropTypeText,
                                     0,
                                     IID_IAppProps,
                                     Accessor<&IAppProps::DdeServiceName>,
                                     {.text = "KoralWIN"},
                                     0,
                                     nullptr,
                                     nullptr,
                                     nullptr};
PropertyDescriptor speedBarRow = PlainPropertyRow(kPropIdAppSpeedBar, "speedBar", kPropTypeLogical, 0, IID_IAppProps,
                                                  Accessor<&IAppProps::SpeedBar>);
PropertyDescriptor statusBarRow = PlainPropertyRow(kPropIdAppStatusBar, "statusBar", kPropTypeLogical, 0,
                                                   IID_IAppProps, Accessor<&IAppProps::StatusBar>);

// The null pointer ends the list, so a new row goes before it; a row that is defined but not
// listed here does not belong to the class.
PropertyDescriptor *const applicationProperties[] = {
    &ClassNameRow, &printerRow, &sessionRow, &databasesRow, &formsRow, &protectionRow, &queriesRow,  &reportsRow,
    &scriptsRow,   &imagesRow,  &tablesRow,  &osRow,        &scriptOutRow, &envRow,    &insertRow,
    &frameWinRow,  &ddeServiceNameRow,       &speedBarRow,  &statusBarRow, nullptr};

constexpr int32_t inspectTypes[] = {kTypeLogical, kTypeValue};
// The count must match the length of inspectTypes, which has no end mark of its own.
constexpr NativeSignature inspectSignature = {2, inspectTypes};
MethodDescriptor applicationMethods[] = {
    {-1, "inspect", IID_IAppProps, MethodEntry<&IAppProps::Inspect>(), &inspectSignature},
    {0, nullptr, 0, nullptr, nullptr},
};

constexpr int32_t noEvents[] = {kEndOfEvents};

const ClassDescriptor applicationClass = {"APPLICATION", applicationProperties, applicationMethods, noEvents};
// Stays as it is when the wrapper is dropped, so the next wrapper is created with the same
// variable.
CDispatchMap *applicationClassMap = nullptr;

ISupports *applicationObject = nullptr;  // the shell's; not counted
CAutoDispatch *applicationWrapper = nullptr;  // the cache's reference
}  // namespace

const ClassDescriptor &ApplicationClass() { return applicationClass; }

void SetApplicationObject(ISupports *application) {
  // The old wrapper stands for the old object, so the cache lets it go even when the same object
  // is set again. The pointer is cleared before Release, so nothing that runs during it can find
  // the outgoing wrapper here.
  if (applicationWrapper) {
    CAutoDispatch *wrapper = applicationWrapper;
    applicationWrapper = nullptr;
    wrapper->Release();
  }
  // No reference is taken: the caller must keep the object alive until it sets another one or
  // null.
  applicationObject = application;
}

ISupports *ApplicationObject() { return applicationObject; }

void CloseApplicationWrapper() {
  CAutoDispatch *wrapper = applicationWrapper;
  if (!wrapper) return;
  applicationWrapper = nullptr;
  // Close needs a live wrapper, so it comes before the cache's reference is given up.
  // applicationObject stays set, and a later GetApplicationObject makes a new wrapper.
  wrapper->Close();
  wrapper->Release();
}

// Null both when no object is set and when the object does not implement the interface, so callers
// must test the result.
IApplicationDatabases *ApplicationDatabases() { return dynamic_cast<IApplicationDatabases *>(applicationObject); }

ISupports *GetApplicationObject() {
  if (!applicationObject) return nullptr;
  if (!applicationWrapper) applicationWrapper = NewClassWrapper(applicationObject, applicationClass, applicationClassMap);
  // This reference belongs to the caller, who must release it. The one that came with the new
  // wrapper stays with the cache, so the wrapper outlives the caller's Release.
  applicationWrapper->AddRef();
  return applicationWrapper;
}
