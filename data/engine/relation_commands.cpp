// SET RELATION: links the selected work area to the areas its INTO clauses
// name, through a key expression evaluated on each of its records; SET SKIP
// makes it step through a child's matching records; SET FIELDS.
#include "data/engine/relation_commands.h"

#include <strings.h>

#include "data/engine/engine_index_calls.h"
#include "data/engine/field_list.h"
#include "data/engine/index_commands.h"
#include "data/engine/relation_layer.h"
#include "data/engine/table_commands.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/value_text.h"
#include "objects/array_info.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"
#include "platform/mfc/supports.h"
#include "script/vm/command_strings.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kRelationCommandsErrorFieldNotFound = 25;
constexpr int kErrorUnknownAlias = 178;
constexpr int kRelationCommandsErrorSyntax = 63;
constexpr int kErrorRelationNotSet = 206;
constexpr int kErrorNoIndex = 35;
constexpr int kErrorTypeMismatch = 163;
constexpr int kErrorChildHasRange = 330;
constexpr int kRelationCommandsErrorNotPossible = 236;
constexpr int kErrorExpressionOrder = 328;
constexpr int kErrorNoParentIndex = 336;
constexpr uint16_t kRelationAdditive = 1;
constexpr uint16_t kRelationConstrain = 2;
constexpr uint16_t kRelationIntegrityClause = 4;
constexpr uint16_t kRelationCascadeClause = 8;
constexpr uint16_t kRelationRestrictClause = 16;

bool RelationCommandsIsNull(const CVar &cell) { return cell.tag == TAG_NULL; }

// An integrity link goes through an index of the parent that the key names
// (the link's key is that index's key) into the one-field order of the
// child; both tables are Koral ones. The link flags of the INTEGRITY,
// CASCADE and RESTRICT clauses, the key block in `key`.
uint16_t IntegrityLink(CMerlaDriver &parent, CMerlaDriver &child, const CVar &named, uint16_t clauses,
                       CVar &key) {
  if (!parent.IsKoralTable()) RaiseErrorText(kRelationCommandsErrorNotPossible, parent.GetAliasText().c_str());
  if (!parent.HasIndexes()) RaiseErrorText(kErrorNoIndex, parent.GetAliasText().c_str());
  if (!child.IsKoralTable()) RaiseErrorText(kRelationCommandsErrorNotPossible, child.GetAliasText().c_str());
  if (!child.HasOrder()) RaiseErrorText(kErrorNoIndex, child.GetAliasText().c_str());
  if (IntegrityKeyField(child) < 0) RaiseErrorText(kErrorExpressionOrder, child.GetAliasText().c_str());
  const char *source = CVar::GetCodeBlockSource(named);
  std::string name = source ? source : "";
  name.erase(0, name.find_first_not_of(' '));
  name.erase(name.find_last_not_of(' ') + 1);
  std::string keyText;
  const uint16_t number = parent.GetOrderNumber(name, "");
  if (!number || !parent.GetIndexKey(number, "", keyText)) RaiseErrorText(kErrorNoParentIndex, name.c_str());
  if (!MakeCodeBlockFromText(keyText.c_str(), key, false)) RaiseErrorText(GetErrorWord(), GetErrorText().c_str());
  uint16_t flags = kRelationIntegrity;
  if (clauses & kRelationCascadeClause) flags |= kRelationCascade;
  if (clauses & kRelationRestrictClause) flags |= kRelationRestrict;
  return flags;
}

// A key the child could never find records by is refused before the link:
// its value must be of the kind of the child's index key, or, for a child
// in natural order, a record number.
void RequireKeySuitsChild(CMerlaDriver &child, const CVar &value) {
  constexpr uint32_t kKinds = TF_NUMERIC | TF_LOGICAL | TF_CHARACTER | TF_DATE | TF_TIME;
  const uint32_t valueKinds = CVar::Flags(value);
  child.RefreshIndexInfo();
  if (const uint8_t keyType = child.GetKeyType(0)) {
    if (!(TagFlags[keyType & 63] & valueKinds & kKinds))
      RaiseErrorText(kErrorTypeMismatch, GetValueTypeName(value, false).c_str());
    return;
  }
  if (!child.HasRecordNumbers() || !(valueKinds & TF_NUMERIC) || (valueKinds & TF_CHARACTER))
    RaiseErrorText(kErrorNoIndex, child.GetAliasText().c_str());
}

// `set relation to [<key> into <alias>] [additive] [constrain] [integrity
// [cascade | restrict]]`: without ADDITIVE the selected area's links to its
// children go first; the key is tried once on the current record, so that
// an expression that cannot run is refused now. With CONSTRAIN the child
// shows only the records of the key (it needs an index order and no key
// range of its own). With INTEGRITY the key names an index of the selected
// table and the child's records depend on it.
void SetRelation(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &parent = GetAreaTableDriver(CurrentWorkArea());
  const uint16_t clauses = static_cast<uint16_t>(ValueToInt32(arguments[2]));
  const bool additive = (clauses & kRelationAdditive) != 0;
  if (RelationCommandsIsNull(arguments[0]) && RelationCommandsIsNull(arguments[1])) {
    UnlinkDriver(parent, false);
    return;
  }
  if (RelationCommandsIsNull(arguments[0]) || RelationCommandsIsNull(arguments[1])) RaiseError(kRelationCommandsErrorSyntax);
  if ((clauses & (kRelationCascadeClause | kRelationRestrictClause)) && !(clauses & kRelationIntegrityClause))
    RaiseError(kRelationCommandsErrorSyntax);
  const uint16_t area = ResolveWorkArea(arguments[1]);
  if (area == kNoWorkArea) RaiseErrorText(kErrorUnknownAlias, CommandArgumentText(arguments[1]).c_str());
  CMerlaDriver &child = GetAreaTableDriver(area);
  const bool constrain = (clauses & kRelationConstrain) != 0;
  if (constrain) {
    // The child's records are limited through a key range of its order,
    // which must not be in use already.
    EngineIndexDescription order{};
    if (EngineGetIndexDescription(child.GetCursor(), 0, &order) != 0 || order.orderNumber == 0)
      RaiseErrorText(kErrorNoIndex, child.GetAliasText().c_str());
    if (child.GetKeyRange()) RaiseErrorText(kErrorChildHasRange, child.GetAliasText().c_str());
  }
  CVar key;
  CVar::Init(key);
  struct Release {
    CVar &cell;
    ~Release() { CVar::Release(cell); }
  } release{key};
  uint16_t flags = constrain ? kRelationConstrained : uint16_t{0};
  if (clauses & kRelationIntegrityClause) flags |= IntegrityLink(parent, child, arguments[0], clauses, key);
  else CVar::Assign(arguments[0], key);
  CVar probe;
  CVar::Init(probe);
  struct ReleaseProbe {
    CVar &cell;
    ~ReleaseProbe() { CVar::Release(cell); }
  } releaseProbe{probe};
  bool runs;
  {
    ConditionEvaluationScope judging(parent);
    runs = EvalCodeBlockValue(CVar::GetCodeBlock(key), probe);
  }
  if (!runs) RaiseErrorText(GetErrorWord(), GetErrorText().c_str());
  // A key of several values is the link's to judge (a Koral child takes none).
  const char *keySource = CVar::GetCodeBlockSource(key);
  if (KeyExpressionParts(keySource ? keySource : "").size() <= 1) RequireKeySuitsChild(child, probe);
  if (!additive) UnlinkDriver(parent, false);
  if (const int error = RelationRuntimeError(LinkCursors(parent, child, key, flags)))
    RaiseErrorText(error, child.GetAliasText().c_str());
}

// `set skip to <alias list>`: the selected area steps through the matching
// records of the children named before it moves itself; `set skip to;`
// ends that for every child of the selected area.
void SetSkip(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &parent = GetAreaTableDriver(CurrentWorkArea());
  for (int i = 0; i < GetChildCount(parent); ++i) SetSkipOwner(*GetChildDriver(parent, i), nullptr);
  for (const std::string &alias : CommandNameList(arguments[0])) {
    const uint16_t area = AreaOfName(alias);
    if (area == kNoWorkArea) RaiseErrorText(kErrorUnknownAlias, alias.c_str());
    CMerlaDriver &child = GetAreaTableDriver(area);
    // Only a child of the selected area can be stepped through by it.
    bool linked = false;
    for (int i = 0; i < GetChildCount(parent); ++i) linked = linked || GetChildDriver(parent, i) == &child;
    if (!linked) RaiseErrorText(kErrorRelationNotSet, child.GetAliasText().c_str());
    SetSkipOwner(child, &parent);
  }
}

// One field of a SET FIELDS list: "[alias->]name[/R]".
void AddListedField(CDbSetField &list, std::string text) {
  bool readOnly = false;
  if (text.size() > 2 && strcasecmp(text.c_str() + text.size() - 2, "/R") == 0) {
    readOnly = true;
    text.resize(text.size() - 2);
  }
  const uint16_t area = TakeFieldArea(text);
  const CVar *reference = GetAreaTableDriver(area).FindFieldReference(text.c_str());
  if (!reference) RaiseErrorText(kRelationCommandsErrorFieldNotFound, text.c_str());
  if (const int error = list.AddFieldListEntry(*reference, readOnly)) RaiseError(error);
}

// `set fields to <field list>` adds the fields and calculated entries
// (`total = qty * price`) to the list and switches it on; `set fields to;`
// empties it; ON and OFF switch it without changing it.
void SetFields(CVar &, const CMethodArguments &arguments) {
  RuntimeSettings &settings = GetRuntimeSettings();
  if (!RelationCommandsIsNull(arguments[0])) settings.fieldsOn = ValueToLogical(arguments[0]);
  if (RelationCommandsIsNull(arguments[1])) {
    if (RelationCommandsIsNull(arguments[0])) {
      CurrentFieldList().ClearFieldList();
      settings.fieldsOn = false;
    }
    return;
  }
  CDbSetField &list = CurrentFieldList();
  IArrayInfo *items = static_cast<IArrayInfo *>(arguments[1].w0.object->GetInterface(IID_IArrayInfo));
  for (int32_t k = 1; k + 1 <= items->GetCount(); k += 2) {
    const std::string name = CommandArgumentText(*items->ElementAt(k));
    const CVar &expression = *items->ElementAt(k + 1);
    if (RelationCommandsIsNull(expression)) {
      AddListedField(list, name);
    } else if (const int error = list.AddCalculatedField(name, expression)) {
      RaiseErrorText(error, GetErrorText().c_str());
    }
  }
  if (RelationCommandsIsNull(arguments[0])) settings.fieldsOn = true;
}

}  // namespace

void InstallRelationCommands() {
  InstallXbaseCommand(XbaseCommand::kSetRelation, &SetRelation);
  InstallXbaseCommand(XbaseCommand::kSetFields, &SetFields);
  InstallXbaseCommand(XbaseCommand::kSetSkip, &SetSkip);
}
