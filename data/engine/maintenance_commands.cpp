// The xBase commands on the selected table as a whole: ZAP, PACK, REINDEX,
// GENERATE, DISPLAY STRUCTURE and LIST STRUCTURE, and lupdate().
#include "data/engine/maintenance_commands.h"

#include <cstdint>

#include "data/engine/engine_results.h"
#include "data/engine/table_commands.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"
#include "script/vm/conversions.h"
#include "script/vm/output_devices.h"
#include "script/vm/value_stack.h"

namespace {

constexpr int kMaintenanceCommandsErrorNotAllowed = 16;
constexpr uint16_t kStructure = 1;

CMerlaDriver &SelectedDriver() { return GetAreaTableDriver(CurrentWorkArea()); }

void Zap(CVar &, const CMethodArguments &) { ZapCurrent(); }

void Pack(CVar &, const CMethodArguments &) { PackCurrent(); }

void Generate(CVar &, const CMethodArguments &arguments) { SelectedDriver().GenerateRecords(ValueToInt32(arguments[0])); }

void Reindex(CVar &, const CMethodArguments &) {
  if (const uint16_t result = ReindexCurrent()) ReportEngineError(result, true);
}

// DISPLAY and LIST differ only in pausing between screens, which a run
// without a console window never does. TO PRINTER or TO FILE joins the
// printer or the file to the outputs for the listing alone; an error on the
// way closes them through the run-time error's own path.
void ListStructure(CVar &, const CMethodArguments &arguments) {
  if (!(ValueToInt32(arguments[1]) & kStructure)) RaiseError(kMaintenanceCommandsErrorNotAllowed);
  CMerlaDriver &driver = SelectedDriver();
  const CVar &target = arguments[0];
  const bool toPrinter = target.tag == TAG_LOGICAL;
  const bool toFile = !toPrinter && target.tag != TAG_NULL;
  if (toFile) PushCopy(target);
  if (toPrinter || toFile) BeginListingOutput(toPrinter, toFile);
  driver.DisplayStructure();
  if (toPrinter || toFile) EndListingOutput();
}

// lupdate([area]): the date of the table's last update; a blank date
// without a table or a date.
void Lupdate(CVar &result, const CMethodArguments &arguments) {
  const uint16_t area = arguments.Count() == 0 ? CurrentWorkArea() : ResolveWorkArea(arguments[0]);
  CMerlaDriver *driver = area == kNoWorkArea ? nullptr : GetAreaDriver(area);
  const int32_t day = driver && driver->IsOpen() ? driver->GetLastUpdate() : INT32_MAX;
  if (day == INT32_MAX)
    CVar::SetTag(result, TAG_BLANK_DATE);
  else
    CVar::SetDate(result, day);
}

}  // namespace

void InstallMaintenanceCommands() {
  InstallXbaseCommand(XbaseCommand::kZap, &Zap);
  InstallXbaseCommand(XbaseCommand::kPack, &Pack);
  InstallXbaseCommand(XbaseCommand::kReindex, &Reindex);
  InstallXbaseCommand(XbaseCommand::kGenerate, &Generate);
  InstallXbaseCommand(XbaseCommand::kDisplay, &ListStructure);
  InstallXbaseCommand(XbaseCommand::kList, &ListStructure);
  InstallXbaseFunction(XbaseFunction::kLupdate, &Lupdate);
}
