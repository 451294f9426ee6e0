// SET RELATION: links the selected work area to the areas its INTO clauses
// name, through a key expression evaluated on each of its records.
#include "data/engine/relation_commands.h"

#include "data/engine/relation_layer.h"
#include "data/engine/table_commands.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/runtime_error.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"
#include "script/vm/command_strings.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kErrorUnknownAlias = 178;
constexpr int kErrorSyntax = 63;
constexpr uint16_t kRelationAdditive = 1;

bool IsNull(const CVar &cell) { return cell.tag == TAG_NULL; }

// `set relation to [<key> into <alias>] [additive]`: without ADDITIVE the
// selected area's links to its children go first; the key is tried once on
// the current record, so that an expression that cannot run is refused now.
void SetRelation(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &parent = GetAreaTableDriver(CurrentWorkArea());
  const bool additive = (ValueToInt32(arguments[2]) & kRelationAdditive) != 0;
  if (IsNull(arguments[0]) && IsNull(arguments[1])) {
    UnlinkDriver(parent, false);
    return;
  }
  if (IsNull(arguments[0]) || IsNull(arguments[1])) RaiseError(kErrorSyntax);
  const uint16_t area = ResolveWorkArea(arguments[1]);
  if (area == kNoWorkArea) RaiseErrorText(kErrorUnknownAlias, CommandArgumentText(arguments[1]).c_str());
  CMerlaDriver &child = GetAreaTableDriver(area);
  CVar probe;
  CVar::Init(probe);
  const bool runs = EvalCodeBlockValue(CVar::GetCodeBlock(arguments[0]), probe);
  CVar::Release(probe);
  if (!runs) RaiseErrorText(GetErrorWord(), GetErrorText().c_str());
  if (!additive) UnlinkDriver(parent, false);
  if (const int error = RelationRuntimeError(LinkCursors(parent, child, arguments[0], 0)))
    RaiseErrorText(error, child.GetAliasText().c_str());
}

}  // namespace

void InstallRelationCommands() { InstallXbaseCommand(XbaseCommand::kSetRelation, &SetRelation); }
