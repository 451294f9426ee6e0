// The dialog bases: the validating buttons, the record scope and the table
// dialog.
#include "controls/dialog_bases.h"

#include "controls/runtime_error_guard.h"
#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/dialog_value_helpers.h"
#include "foundation/file_name.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/file_types.h"
#include "foundation/runtime_settings.h"
#include "foundation/interface_ids.h"
#include "foundation/locale.h"
#include "foundation/window_helpers.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_text.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Gives table dialogs their shared behaviour: validating buttons, a record scope with a condition,
// and running a query with a new select list. COrvikDialog2 joins the scope part to a dialog that
// saves its position, and its OnCommand and WindowProc pass messages on to the scope's handlers.
// The condition is validated when it loses the focus; a failure sets the shared flag and posts
// kRefocusMessage, which brings the focus back and validates again. The scope part reaches its
// dialog through owner and takes a null condition.m_hWnd to mean that the dialog has no scope.
constexpr int kScopeConditionLength = 255;
constexpr int kCaptionLength = 255;
constexpr UINT kHelpButton = 9;

std::string DialogItemText(HWND dialog, UINT id, int length) {
  std::string text(static_cast<size_t>(length) + 1, '\0');
  // The buffer has room for the closing zero; resizing to the count returned drops it again, and
  // gives "" for an empty or absent control.
  text.resize(static_cast<size_t>(GetDlgItemTextA(dialog, static_cast<int>(id), text.data(), length + 1)));
  return text;
}

}  // namespace

// A template may leave out any of the three buttons, so each is looked up first. They share one
// failed flag, and only Cancel is given true as the last argument.
void CValidateDialog::SubclassButtons(CDialog &dialog) {
  if (dialog.GetDlgItem(IDOK)) ok.SubclassDlgItem(IDOK, &dialog, 0, &failed, nullptr, false);
  if (dialog.GetDlgItem(kHelpButton)) help.SubclassDlgItem(kHelpButton, &dialog, 0, &failed, nullptr, false);
  if (dialog.GetDlgItem(IDCANCEL)) cancel.SubclassDlgItem(IDCANCEL, &dialog, 0, &failed, nullptr, true);
}

void MDbRangeDialog2::SubclassControls() {
  HWND dialog = owner->m_hWnd;
  // Without a condition edit neither it nor the builder is attached, but the buttons still are.
  if (HWND edit = GetDlgItem(dialog, kCondition)) {
    condition.SubclassDlgItem(kCondition, failedFlag, owner, GetDlgItem(dialog, kBuilder), GetDlgItem(dialog, IDCANCEL),
                              kConditionPrompt, 0);
    SendMessageA(edit, EM_LIMITTEXT, kConditionLength, 0);
    builder.SubclassDlgItem(kBuilder, owner, 0, failedFlag, edit, false);
  }
  SubclassButtons(*owner);
}

void MDbRangeDialog2::OnConditionKillFocus() {
  // The helper may decline, and then nothing is checked and no flag is set.
  if (!BeginKillFocusValidation(failedFlag, owner->m_hWnd)) return;
  if (!ValidateCondition(false)) {
    *failedFlag = 1;
    // Posted, not sent: the focus is still moving while EN_KILLFOCUS is handled, and setting it
    // back has to wait until that is over.
    owner->PostMessage(kRefocusMessage, kCondition, 0);
  }
}

void MDbRangeDialog2::OnRefocus(UINT controlId) {
  if (controlId != kCondition) return;
  ::SetFocus(condition.m_hWnd);
  // The check is repeated with true once the edit has the focus again; the first, on leaving it,
  // passed false.
  ValidateCondition(true);
}

void MDbRangeDialog2::OnBuilder() {
  std::string text = DialogItemText(owner->m_hWnd, kCondition, kConditionLength);
  // The edit changes only when a builder is set and it returns 1. Setting the text clears the
  // edit's modified mark, so it is put back by hand.
  if (expressionBuilder && expressionBuilder(owner->m_hWnd, text) == 1) {
    condition.SetWindowText(text.c_str());
    condition.SetModify(TRUE);
  }
  // With TRUE the first parameter is a window handle. The dialog manager then moves the focus and
  // keeps the default button right, which a bare SetFocus would not do.
  owner->SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(condition.m_hWnd), TRUE);
}

void MDbRangeDialog2::EnableScope(bool on) {
  if (!condition.m_hWnd) return;
  HWND dialog = owner->m_hWnd;
  for (UINT id : {kScope, kCondition, kBuilder})
    if (HWND control = GetDlgItem(dialog, static_cast<int>(id))) EnableWindow(control, on);
}

void MDbRangeDialog2::UpdateScope() {
  CMerlaDriver *area = GetCurrentTableDriver();
  const bool open = area && area->IsOpen();
  if (open) {
    // Counting first lets a refresh see records other users added since.
    area->GetRecordCount();
    // At the end of the table there is no current record to refresh.
    if (!area->IsEof()) area->RefreshTable(false);
  }
  EnableScope(open);
  // An earlier condition is dropped whether or not a table is open, as it may name another table's
  // fields.
  if (condition.m_hWnd) condition.SetWindowText("");
}

void MDbRangeDialog2::AppendCondition(std::string &command) {
  std::string text = DialogItemText(owner->m_hWnd, kCondition, kScopeConditionLength);
  const size_t start = text.find_first_not_of(' ');
  // A condition of blanks alone adds nothing; "  AGE > 30" adds " for AGE > 30".
  if (start == std::string::npos) return;
  command += " for " + text.substr(start);
}

COrvikDialog2::COrvikDialog2(UINT templateId, const char *key, CWnd *parent, ISupports *rowset,
                             IQueryProps *queryProps)
    : CSavePositionDialog(templateId, key, parent), MDbRangeDialog2(this), rowsetContext(rowset), query(queryProps) {}

COrvikDialog2::COrvikDialog2(UINT templateId, CWnd *parent, ISupports *rowset, IQueryProps *queryProps)
    : COrvikDialog2(templateId, nullptr, parent, rowset, queryProps) {}

void COrvikDialog2::SetCaptionFromTable() {
  std::string table;
  // A rowset, when given, decides alone: if it has no table name the caption stays, and the
  // current work area is not asked instead.
  if (rowsetContext) {
    auto *props = GetInterfaceAs<IRowSetProps>(rowsetContext, IID_IRowSetProps);
    const char *name = props ? props->TableName() : nullptr;
    if (!name || !*name) return;
    table = GetFileNamePart(name);
  } else if (!GetCurrentTableName(table)) {
    return;
  }
  // The caption is read back from the window, so a second call would start from the title the
  // first one made.
  char caption[kCaptionLength + 1] = {};
  ::GetWindowTextA(m_hWnd, caption, sizeof caption);
  SetWindowText(FormatDocumentTitle(caption, table.c_str()));
}

bool BrowseFileNameIntoEdit(CEdit &edit, int fileType, bool forSave, const char *title) {
  char start[MAX_PATH + 1] = {};
  ::GetWindowTextA(edit.m_hWnd, start, sizeof start);
  const std::string pattern = std::string("*") + GetFileTypeExtension(fileType);
  RuntimeSettings &settings = GetRuntimeSettings();
  const bool safety = settings.safety;
  // Safety is forced on just for the file dialog and restored before the result is looked at, so
  // picking and cancelling both leave the setting as it was.
  settings.safety = true;
  CFileName chosen;
  const bool picked = FileNameDialogs().ShowFileDialog(chosen, start, title ? title : "", pattern.c_str(),
                                                       forSave ? kFileDialogSaveConfirm : kFileDialogOpen, &fileType, 1);
  settings.safety = safety;
  if (!picked) return false;
  edit.SetWindowText(chosen.Text());
  edit.SetModify(TRUE);
  return true;
}

// "SELECT a, b FROM staff" with the list "COUNT(*)" becomes "SELECT COUNT(*) FROM staff". On
// false, `replaced` is left untouched.
bool ReplaceSelectList(const std::string &sql, const std::string &selectList, std::string *replaced) {
  const size_t first = sql.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  const std::string text = sql.substr(first, sql.find_last_not_of(" \t\r\n") - first + 1);
  // The search runs on a lower-cased copy of equal length, so its positions hold in `text`, whose
  // own case is kept.
  std::string lower = text;
  for (char &c : lower) c = CharToLower(c);
  // The blank in front keeps a column such as "datefrom" from being taken for the keyword.
  const size_t from = lower.find(" from");
  if (from == std::string::npos || lower.compare(0, 7, "select ") != 0) return false;
  *replaced = text.substr(0, 7) + selectList + text.substr(from);
  return true;
}

bool COrvikDialog2::RunSelectListQuery(const char *sql, const char *selectList, const char *condition) {
  std::string replaced;
  if (!query || !ReplaceSelectList(sql ? sql : "", selectList ? selectList : "", &replaced)) return false;
  // The query's own checks raise run-time errors: they end the run here and
  // are shown, and the query stays inactive.
  const bool ran = RunShowingRuntimeError(
      [&] {
        // The order counts: the text is set before the rowset is asked for, and the filter before
        // Active opens the query, so it applies from the start.
        query->RequestLive(0, 1);
        query->Sql(replaced.c_str(), 1);
        if (condition && *condition)
          if (auto *rowset = GetInterfaceAs<IRowSetProps>(query->Rowset(), IID_IRowSetProps))
            rowset->Filter(condition, 1);
        query->Active(1, 1);
      },
      m_hWnd);
  if (!ran) {
    // The error may have come halfway, so the query is switched off, under a guard of its own in
    // case that raises an error too. The dialog stays open.
    RunShowingRuntimeError([&] { query->Active(0, 1); }, m_hWnd);
    return false;
  }
  EndDialog(IDOK);
  return true;
}

// Ends with 0 rather than IDCANCEL, so callers have to compare with IDOK or 0.
void COrvikDialog2::OnCancel() { EndDialog(0); }

BOOL COrvikDialog2::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDCANCEL) {
    OnCancel();
    return TRUE;
  }
  if (id == kBuilder && code == BN_CLICKED) {
    OnBuilder();
    return TRUE;
  }
  if (id == kCondition && code == EN_KILLFOCUS) {
    OnConditionKillFocus();
    return TRUE;
  }
  return CSavePositionDialog::OnCommand(wParam, lParam);
}

LRESULT COrvikDialog2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Closing the window takes the same way out as the Cancel button.
  if (message == WM_CLOSE) {
    OnCancel();
    return 0;
  }
  if (message == kRefocusMessage) {
    OnRefocus(static_cast<UINT>(wParam));
    return 0;
  }
  return CSavePositionDialog::WindowProc(message, wParam, lParam);
}
