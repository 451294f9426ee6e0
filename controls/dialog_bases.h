// The bases of the environment's dialogs. `CValidateDialog` holds the
// failed flag of the leave-field protocol and the validating OK, Cancel and
// Help buttons; `MDbRangeDialog2` adds the record scope (the FOR condition
// and its builder button); `COrvikDialog2` is the table dialog that
// remembers its position and works on a rowset and query.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "controls/save_position_dialog.h"
#include "controls/valid_controls.h"

class ISupports;
class IQueryProps;

class CValidateDialog {
 public:
  // OK (1) and Help (9) validate the focused field first; Cancel (2) never
  // does. Each only when the dialog has it.
  void SubclassButtons(CDialog &dialog);

  int32_t failed = 0;
  CMsgValidGButton ok, cancel, help;
};

class MDbRangeDialog2 : public CValidateDialog {
 public:
  static constexpr UINT kScope = 110;
  static constexpr UINT kCondition = 111;
  static constexpr UINT kBuilder = 114;
  static constexpr int kConditionLength = 1024;
  static constexpr UINT kConditionPrompt = 31886;

  explicit MDbRangeDialog2(CDialog *dialog) : owner(dialog), failedFlag(&failed) {}

  void SubclassControls();
  bool ValidateAll() { return true; }
  // Every condition passes: the dialogs of this build check none.
  bool ValidateCondition(bool /*report*/) { return true; }
  void OnConditionKillFocus();
  void OnRefocus(UINT controlId);
  void OnBuilder();
  void EnableScope(bool on);
  void UpdateScope();
  // " for <condition>" after the command when a condition was typed.
  void AppendCondition(std::string &command);

  // The expression builder of the database dialogs: 1 when the user built
  // a text (it replaces `text`). Until that builder is installed, none runs.
  std::function<int(HWND owner, std::string &text)> expressionBuilder;

  CDialog *owner;
  int32_t *failedFlag;
  CMsgValidEdit condition;
  CMsgValidGButton builder;
};

// Runs the program's file dialog for files of the type (an open dialog, or
// a save dialog asking before a file is replaced), starting from the edit's
// text and titled `title`; a chosen name replaces the edit's text and marks
// it modified. The overwrite confirmation is on while the dialog runs.
bool BrowseFileNameIntoEdit(CEdit &edit, int fileType, bool forSave, const char *title);

// The SELECT text with its select list replaced; false when the text is no
// SELECT with a FROM.
bool ReplaceSelectList(const std::string &sql, const std::string &selectList, std::string *replaced);

class COrvikDialog2 : public CSavePositionDialog, public MDbRangeDialog2 {
 public:
  COrvikDialog2(UINT templateId, const char *key, CWnd *parent, ISupports *rowset, IQueryProps *queryProps);
  COrvikDialog2(UINT templateId, CWnd *parent, ISupports *rowset, IQueryProps *queryProps);

  // "<table> - <caption>", the table of the rowset context or of the
  // current work area.
  void SetCaptionFromTable();
  // The query's SQL with its select list replaced ("SELECT * FROM t" and
  // "count(*)": "SELECT count(*) FROM t"), run with the condition as its
  // filter; the dialog then ends with IDOK. False, with nothing changed,
  // for a text that is no SELECT with a FROM; false, with the error shown
  // and the query inactive, when the query refuses.
  bool RunSelectListQuery(const char *sql, const char *selectList, const char *condition);
  // Cancel and the close box end the dialog with 0.
  void OnCancel() override;

  ISupports *rowsetContext;
  IQueryProps *query;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
