// CStringEdit, the single-line edit with picture support: template letters
// say what each position accepts and the other template characters are
// literals the caret skips; numeric templates keep digits in their columns
// on both sides of the decimal point; the decimal point and the date
// separator move typed digits into place; paste goes through the character
// rules; dates and times are checked when the field is left.
#pragma once

#include <string>

#include "controls/single_line_edit.h"

struct CVar;

class CStringEdit : public CSEdit {
 public:
  void Clear() override;
  void DeleteWordRight() override;
  void DeleteWordLeft() override;
  bool CopySelection(std::string *out) override;
  void DeleteSelection() override;
  void TypeChar(char ch) override;
  void InsertChar(char ch) override;
  void DeleteRight(bool cutFirst, bool repaintFromCaret) override;
  void Backspace() override;
  int HitTest(int x, int mode) override;
  // Home, End, Left, Right, Insert and Delete; false for other keys.
  virtual bool OnNavigationKey(UINT virtualKey, bool shift, bool ctrl);

  // A character of WM_CHAR: the control codes of the edit, else typing.
  void OnCharCommand(char code);
  // Pastes the text, or the clipboard's text when it is null.
  void Paste(const char *text);
  // Each shows its message and puts the caret home when the text fails.
  bool ValidateDate(std::string &text, const CVar *reference);
  bool ValidateTime(const std::string &text);
  bool ValidateDateTime(std::string &text, const CVar *reference);
  void UpdateTemplateMode();
  void OnFocusIn() override;

  // ---- The template helpers ----
  int SnapForward(int position);
  void SkipLiteralsLeft(bool extend);
  bool IsFixedLiteral(int position) const;
  void BlankRange(int from, int to);
  std::string CollectChars(int from, int to);
  void PlaceChars(const std::string &chars, int position, bool rightToLeft);
  bool MakeRoomForInsert();
  void DeleteSelectionOrChar();
  void DeleteRange(int from, int to, bool force);
  void CloseGap(int from, int to);
  bool DecimalPointTyped();
  bool DateSeparatorTyped();

 private:
  bool IsNumericEditing() const { return m_bNumericEntry || IsNumericTemplate(); }
  // The character a literal position shows: its template character, with
  // the run-time separators for "," and ".".
  char LiteralChar(int position) const;
  int WorkingWidth() const;
  int TemplatePoint() const;
};
