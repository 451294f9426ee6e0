// The ordinal export table: the binder finds each operation by its number
// here (platform/win32's GetProcAddress by ordinal), each pointing at its
// function.
#include <cstddef>

#include "platform/engine/include/corda/cursor_layer.h"
#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/cursor/cursor_layers.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/ops/routed_calls.h"
#include "platform/engine/src/sql/cursor_routes.h"
#include "platform/engine/src/text/text_routes.h"
#include "platform/win32/kernel/module_exports.h"

namespace {

// The rows stand in no numeric order (789 comes first, 12 ninth, 865 last), so a search by ordinal
// has to compare row after row and cannot halve the table. No row uses ordinal 0, because 0 marks
// the end of the exported copy. This array is the constant source: FillExports copies it, and the
// routing steps then work on the copy, so what a row says here need not be the function a caller
// finally reaches.
const ModuleOrdinalExport kOperations[] = {
    {789, ExportAddress(&EngineOpenLanguageDriver)},
    {802, ExportAddress(&EngineConvertCharactersWithLanguageDriver)},
    {803, ExportAddress(&EngineConvertCharactersWithLanguageDriver803)},
    {806, ExportAddress(&EngineOrdinal806)},
    {807, ExportAddress(&EngineOrdinal807)},
    {808, ExportAddress(&EngineCloseLanguageDriver)},
    {1069, ExportAddress(&EngineConvertNameLanguageDriver)},
    {1070, ExportAddress(&EngineConvertNameFromLanguageDriver)},
    {12, ExportAddress(&EngineCloseHandle)},
    {382, ExportAddress(&EngineOrdinal382)},
    {383, ExportAddress(&EngineOrdinal383)},
    {384, ExportAddress(&EngineOrdinal384)},
    {385, ExportAddress(&EngineOrdinal385)},
    {386, ExportAddress(&EngineGetEngineSystemUserRecord)},
    {387, ExportAddress(&EnginePutEngineSystemUserRecord)},
    {388, ExportAddress(&EngineOrdinal388)},
    {389, ExportAddress(&EngineOrdinal389)},
    {390, ExportAddress(&EngineOrdinal390)},
    {391, ExportAddress(&EngineOrdinal391)},
    {392, ExportAddress(&EngineReleaseEngineSystemHandle)},
    {393, ExportAddress(&EngineDeleteEngineSystemUser)},
    {129, ExportAddress(&EngineOrdinal129)},
    {845, ExportAddress(&EngineBatchMove)},
    {240, ExportAddress(&EngineRestructureTable)},
    {1053, ExportAddress(&EngineOrdinal1053)},
    {1079, ExportAddress(&EngineOrdinal1079)},
    {1089, ExportAddress(&EngineTranslateFieldDescriptorsBetweenDrivers)},
    {55, ExportAddress(&EngineGetLockStatus)},
    {60, ExportAddress(&EngineAcquireTableLock)},
    {61, ExportAddress(&EngineReleaseTableLock)},
    {62, ExportAddress(&EngineReleaseRecordLock)},
    {77, ExportAddress(&EngineOpenLockListCursor)},
    {33, ExportAddress(&EngineOpenTableListCursor)},
    {40, ExportAddress(&EngineOpenTableFamilyListCursor)},
    {84, ExportAddress(&EngineOrdinal84)},
    {85, ExportAddress(&EngineOrdinal85)},
    {86, ExportAddress(&EngineOpenFieldTypeListCursorFor)},
    {88, ExportAddress(&EngineOrdinal88)},
    {232, ExportAddress(&EngineCopyTable)},
    {233, ExportAddress(&EngineRenameTable)},
    {234, ExportAddress(&EngineDeleteTable)},
    {879, ExportAddress(&EngineOrdinal879)},
    {880, ExportAddress(&EngineOrdinal880)},
    {13, ExportAddress(&EngineMoveCursorBeginning)},
    {14, ExportAddress(&EngineMoveCursorEnd)},
    {16, ExportAddress(&EngineFetchNextRecord)},
    {17, ExportAddress(&EngineFetchPriorRecord)},
    {21, ExportAddress(&EngineGetRecordCount)},
    {31, ExportAddress(&EngineGetDatabaseDirectory)},
    {32, ExportAddress(&EngineSetDatabaseDirectory)},
    {70, ExportAddress(&EngineStartEngineSession)},
    {71, ExportAddress(&EngineMakeSessionCurrent)},
    {72, ExportAddress(&EngineGetCurrentSession)},
    {73, ExportAddress(&EngineCloseEngineSession)},
    {74, ExportAddress(&EngineAddPasswordCurrentSession)},
    {75, ExportAddress(&EngineRemovePasswordFromCurrentSession)},
    {79, ExportAddress(&EngineOrdinal79)},
    {80, ExportAddress(&EngineOpenDriverListCursor)},
    {81, ExportAddress(&EngineGetDriverDescription)},
    {82, ExportAddress(&EngineOpenDatabaseAliasListCursor)},
    {83, ExportAddress(&EngineGetDatabaseDescription)},
    {120, ExportAddress(&EngineGetEngineVersionRecord)},
    {125, ExportAddress(&EngineOrdinal125)},
    {126, ExportAddress(&EngineOrdinal126)},
    {206, ExportAddress(&EngineRegisterCallback)},
    {212, ExportAddress(&EngineOpenIndex)},
    {213, ExportAddress(&EngineCloseIndex)},
    {214, ExportAddress(&EngineSwitchCursorIndex)},
    {215, ExportAddress(&EngineGetIndexDescription)},
    {216, ExportAddress(&EngineExtractKeyFromRecord)},
    {235, ExportAddress(&EngineAddIndex)},
    {236, ExportAddress(&EngineDeleteIndex)},
    {237, ExportAddress(&EngineOrdinal237)},
    {238, ExportAddress(&EngineOrdinal238)},
    {249, ExportAddress(&EngineRegenerateAllIndexes)},
    {246, ExportAddress(&EnginePackTable)},
    {247, ExportAddress(&EngineEmptyTable)},
    {253, ExportAddress(&EngineOrdinal253)},
    {254, ExportAddress(&EngineOrdinal254)},
    {1067, ExportAddress(&EngineOrdinal1067)},
    {28, ExportAddress(&EngineSetKeyRange)},
    {29, ExportAddress(&EngineResetKeyRange)},
    {30, ExportAddress(&EnginePositionCursorOnKey)},
    {210, ExportAddress(&EngineEncodeDate)},
    {211, ExportAddress(&EngineDecodeDate)},
    {242, ExportAddress(&EngineEncodeTime)},
    {243, ExportAddress(&EngineDecodeTime)},
    {244, ExportAddress(&EngineEncodeTimestamp)},
    {245, ExportAddress(&EngineDecodeTimestamp)},
    {298, ExportAddress(&EngineGetErrorMessageText)},
    {299, ExportAddress(&EngineGetErrorContextEntry)},
    {300, ExportAddress(&EngineGetErrorStackEntry)},
    {401, ExportAddress(&EngineOpenConfigurationEntry)},
    {404, ExportAddress(&EngineReadConfigurationEntry)},
    {500, ExportAddress(&EngineGetDateFormat)},
    {501, ExportAddress(&EngineSetDateFormat)},
    {504, ExportAddress(&EngineGetNumberFormat)},
    {505, ExportAddress(&EngineSetNumberFormat)},
    {871, ExportAddress(&EngineOrdinal871)},
    {1071, ExportAddress(&EngineGetProperty)},
    {1072, ExportAddress(&EngineSetProperty)},
    {1073, ExportAddress(&EngineOrdinal1073)},
    {1086, ExportAddress(&EngineGetDatabaseSession)},
    {6, ExportAddress(&EngineOpenTableCursor)},
    {7, ExportAddress(&EngineGetCursorProperties)},
    {9, ExportAddress(&EngineGetFieldDescriptors)},
    {18, ExportAddress(&EngineFetchCurrentRecord)},
    {19, ExportAddress(&EngineFetchRecordAtRelativeDistance)},
    {22, ExportAddress(&EngineInsertRecord)},
    {23, ExportAddress(&EngineModifyRecord)},
    {24, ExportAddress(&EngineDeleteRecord)},
    {49, ExportAddress(&EngineOrdinal49)},
    {65, ExportAddress(&EngineOrdinal65)},
    {66, ExportAddress(&EngineRefreshCursor)},
    {69, ExportAddress(&EngineOrdinal69)},
    {100, ExportAddress(&EngineOpenBLOBField)},
    {101, ExportAddress(&EngineGetBLOBSize)},
    {102, ExportAddress(&EngineReadBLOBBytes)},
    {103, ExportAddress(&EngineWriteBLOBBytes)},
    {104, ExportAddress(&EngineTruncateBLOB)},
    {105, ExportAddress(&EngineFreeBLOBField)},
    {207, ExportAddress(&EngineGetFieldValue)},
    {208, ExportAddress(&EnginePutFieldValue)},
    {217, ExportAddress(&EngineGetBookmark)},
    {218, ExportAddress(&EngineGoBookmark)},
    {219, ExportAddress(&EngineCompareBookmarks)},
    {220, ExportAddress(&EngineCloneCursor)},
    {221, ExportAddress(&EngineInitialiseRecordBuffer)},
    {222, ExportAddress(&EngineOrdinal222)},
    {224, ExportAddress(&EngineOrdinal224)},
    {230, ExportAddress(&EngineCreateTable)},
    {239, ExportAddress(&EngineOrdinal239)},
    {252, ExportAddress(&EngineAppendRecord)},
    {257, ExportAddress(&EngineOrdinal257)},
    {293, ExportAddress(&EngineGetCursorLanguageDriver)},
    {830, ExportAddress(&EngineOrdinal830)},
    {831, ExportAddress(&EngineOrdinal831)},
    {866, ExportAddress(&EngineOrdinal866)},
    {872, ExportAddress(&EngineOrdinal872)},
    {873, ExportAddress(&EngineOrdinal873)},
    {832, ExportAddress(&EngineOrdinal832)},
    {38, ExportAddress(&EngineOpenValidityCheckListCursor)},
    {63, ExportAddress(&EngineClaimParadoxTable)},
    {64, ExportAddress(&EngineReleaseParadoxTable)},
    {39, ExportAddress(&EngineOpenReferentialIntegrityListCursor)},
    {1098, ExportAddress(&EngineOrdinal1098)},
    {883, ExportAddress(&EngineGetRecordCount883)},
    {840, ExportAddress(&EngineAddRecordFilter)},
    {841, ExportAddress(&EngineDropRecordFilter)},
    {842, ExportAddress(&EngineActivateRecordFilter)},
    {843, ExportAddress(&EngineDeactivateRecordFilter)},
    {876, ExportAddress(&EngineInstallCursorFunctionTable)},
    {877, ExportAddress(&EngineRemoveCursorFunctionTable)},
    {4, ExportAddress(&EngineOpenDatabase)},
    {5, ExportAddress(&EngineCloseDatabase)},
    {130, ExportAddress(&EngineExecuteSQLTextDirectly)},
    {131, ExportAddress(&EnginePrepareStatementText)},
    {132, ExportAddress(&EngineExecuteStatement)},
    {133, ExportAddress(&EngineBindStatementParameters)},
    {134, ExportAddress(&EngineSaveStatementResult)},
    {136, ExportAddress(&EngineFreeStatement)},
    {137, ExportAddress(&EngineAllocateStatement)},
    {860, ExportAddress(&EngineBeginTransaction)},
    {861, ExportAddress(&EngineEndTransaction)},
    {1120, ExportAddress(&EngineOpenStoredProcedureListCursor)},
    {1121, ExportAddress(&EngineOpenStoredProcedureParameterListCursor)},
    {1122, ExportAddress(&EnginePrepareStoredProcedure)},
    {1229, ExportAddress(&EngineOrdinal1229)},
    {1300, ExportAddress(&EngineReplaceTable)},
    {1162, ExportAddress(&EngineOrdinal1162)},
    {1163, ExportAddress(&EngineOrdinal1163)},
    {1164, ExportAddress(&EngineOrdinal1164)},
    {865, ExportAddress(&EngineOrdinal865)},
};
// The size of the whole array divided by the size of one row gives the number of rows at compile
// time, so adding or removing a row needs no second edit. The ending entry is not counted: with
// three rows this would be 3, the exported array would have four entries, and index 3 would be the
// end.
constexpr size_t kOperationCount = sizeof kOperations / sizeof kOperations[0];

}  // namespace

// Filled when the library is loaded; ended by an entry whose ordinal is 0.
// Every library of ours exports a table of this name: the library is linked
// with -Bsymbolic so that filling it here never reaches another library's.
extern "C" {
// One entry longer than the source, to hold the end mark. It is not const because the constructor
// below and the routing calls write to it. Static storage starts out as zeros, so before
// FillExports runs the first entry already has ordinal 0 and the table reads as empty. C linkage
// and default visibility keep the symbol findable by its plain name from outside the library.
__attribute__((visibility("default"))) ModuleOrdinalExport VelmoraOrdinalExports[kOperationCount + 1];
}

namespace {

// The type holds no data; its constructor is the work, and the one object of it, fillExports,
// makes that work run during the library's static initialisation. Objects of one source file are
// initialised in the order they are defined, so the object has to stay below kOperations. Between
// source files the order is not fixed, so a static constructor elsewhere cannot count on a filled
// table.
struct FillExports {
  // The order of steps matters: copy the rows, write the end, install the routes, then publish the
  // pointer. The routing calls are handed the bare array with no count, so the ending entry is
  // what can tell them where the rows stop.
  FillExports() {
    // Rows are copied whole and keep their positions, so entry i of the export is row i of the
    // source. The index stops one short of the array's last entry, which is left for the end mark.
    for (size_t i = 0; i < kOperationCount; ++i) VelmoraOrdinalExports[i] = kOperations[i];
    // Index kOperationCount is the extra last entry. A search that finds no matching ordinal stops
    // here. If the array were sized without the extra entry, this write would fall outside it.
    VelmoraOrdinalExports[kOperationCount] = ModuleOrdinalExport{0, nullptr};
    // SQL rows first: the slots then take the SQL routes as the driver's own
    // operations, so layers and filters sit above every kind of cursor.
    RouteSqlCursorOperations(VelmoraOrdinalExports);
    // Comes after the SQL routes and before the slots for the same reason as they do: the slot
    // step builds on the rows as it finds them, so the text routes must already be in place to lie
    // beneath the layers.
    RouteTextTableOperations(VelmoraOrdinalExports);
    // Has to be the last of the three routing steps. A route put into a row after this one would
    // replace the entry that leads to a slot, and calls by that ordinal would then go past the
    // layers and filters.
    RouteCursorOperationsThroughSlots(VelmoraOrdinalExports);
    // Set last, so that engine code going through this pointer finds the finished rows and not a
    // table that is half routed. It holds the array's address and not a copy, so a row changed
    // later is seen through the pointer as well.
    gEngineExportTable = VelmoraOrdinalExports;
  }
} fillExports;

}  // namespace
