// The table dialogs on a running form's rowset: find and replace starting
// at the current control's field, deleting records, sorting, and counting
// and calculating, whose results the form shows. Each is offered by the
// state of the rowset: open, editable (open and live) or positioned
// (editable and not at the end of the set). A form without a rowset has
// none of them.
#include <string>
#include <vector>

#include "controls/message_box.h"
#include "data/access/field_object.h"
#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "forms/panel_object.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/message_format.h"
#include "foundation/res_string.h"
#include "foundation/scoped_cell.h"
#include "foundation/value_text.h"
#include "objects/wrapper_parts.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/win32/user/message_box.h"
#include "script/vm/conversions.h"
#include "server/form_table_dialogs.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"

namespace {

constexpr UINT kFindCommand = 2151, kReplaceCommand = 2152, kDeleteRecordsCommand = 2172, kSortCommand = 2182,
               kCountCommand = 2184, kCalculateCommand = 2185;
constexpr UINT kCountCaptionId = 32181, kCountFormatId = 15;
constexpr int kCountTextLength = 256;

bool TableDialogRowsetOpen(IRowSetProps *rowset) { return rowset && rowset->Handle() != 0; }
bool TableDialogRowsetEditable(IRowSetProps *rowset) { return TableDialogRowsetOpen(rowset) && rowset->Live(); }
bool TableDialogRowsetPositioned(IRowSetProps *rowset) {
  return TableDialogRowsetEditable(rowset) && !rowset->EndOfSet();
}

// A query for a dialog's own work, let go when the dialog is done.
class ScratchQuery {
 public:
  ScratchQuery() : m_query(CreateQueryObject(0, nullptr, nullptr, nullptr, false)) {}
  ~ScratchQuery() {
    if (m_query) m_query->Release();
  }
  ScratchQuery(const ScratchQuery &) = delete;
  ScratchQuery &operator=(const ScratchQuery &) = delete;
  ISupports *Get() const { return m_query; }

 private:
  ISupports *m_query;
};

// The fields of the query's rowset, in field order.
std::vector<IFieldProps *> ScratchQueryFields(ISupports *query) {
  std::vector<IFieldProps *> fields;
  auto *queryProps = GetInterfaceAs<IQueryProps>(query, IID_IQueryProps);
  auto *rowset = queryProps ? GetInterfaceAs<IRowSetProps>(queryProps->Rowset(), IID_IRowSetProps) : nullptr;
  auto *index = GetInterfaceAs<IIndex>(rowset ? rowset->Fields() : nullptr, IID_IIndex);
  if (!index) return fields;
  // Element positions count from 1; past the last there is no object.
  for (uint32_t position = 1;; ++position) {
    ScopedCell element;
    index->GetElement(position, *element);
    auto *field =
        element->tag == TAG_OBJECT ? GetInterfaceAs<IFieldProps>(CVar::GetObject(*element), IID_IFieldProps) : nullptr;
    if (!field) break;
    fields.push_back(field);
  }
  return fields;
}

}  // namespace

void CDefWind::OnTableDialogCommand(UINT id) {
  IRowSetProps *rowset = FormRowsetProps();
  if (!TableDialogRowsetOpen(rowset)) return;
  ISupports *rowsetObject = m_aggregate->Rowset(nullptr, 0);
  ISupports *startField = m_currentControl ? m_currentControl->ScriptFace() : nullptr;
  switch (id) {
    case kFindCommand: FormTableDialogs().Find(rowsetObject, startField); break;
    case kReplaceCommand: FormTableDialogs().Replace(rowsetObject, startField); break;
    case kDeleteRecordsCommand: {
      ScratchQuery query;
      FormTableDialogs().DeleteRecords(rowsetObject, query.Get());
      break;
    }
    case kSortCommand: FormTableDialogs().Sort(rowsetObject); break;
    case kCountCommand: {
      ScratchQuery query;
      if (!FormTableDialogs().Count(rowsetObject, query.Get())) break;
      const std::string caption = LoadResourceText(kCountCaptionId, kCountTextLength);
      for (IFieldProps *field : ScratchQueryFields(query.Get())) {
        ScopedCell value;
        field->Value(*value, 0);
        std::string text = FormatResourceText(kCountFormatId, static_cast<long>(ValueToInt32(*value)));
        if (text.size() > kCountTextLength) text.resize(kCountTextLength);
        RunOrvikMessageBox(m_hWnd, text, caption, MB_OK, "", 0);
      }
      break;
    }
    case kCalculateCommand: {
      ScratchQuery query;
      std::vector<std::string> names;
      if (!FormTableDialogs().Calculate(rowsetObject, query.Get(), names)) break;
      std::vector<std::string> values;
      for (IFieldProps *field : ScratchQueryFields(query.Get())) {
        ScopedCell value;
        field->Value(*value, 0);
        CString text;
        FormatValueToCString(text, *value, false);
        values.emplace_back(static_cast<const char *>(text));
      }
      FormTableDialogs().ShowCalculationResults(names, values);
      break;
    }
    default: break;
  }
}

void CDefWind::OnUpdateTableDialogCommand(CCmdUI *pCmdUI) {
  IRowSetProps *rowset = FormRowsetProps();
  switch (pCmdUI->m_nID) {
    case kReplaceCommand: pCmdUI->Enable(TableDialogRowsetEditable(rowset)); break;
    case kDeleteRecordsCommand: pCmdUI->Enable(TableDialogRowsetPositioned(rowset)); break;
    default: pCmdUI->Enable(TableDialogRowsetOpen(rowset)); break;
  }
}
