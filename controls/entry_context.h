// CEntryContext, the state of one single-line edit without its window: the
// text, the picture template and function codes, the caret and selection,
// and the rules that say which positions are literals and which characters
// a position accepts. A served form edits its entry fields through it alone;
// the edit window (CSEdit) adds caret drawing and the mouse.
#pragma once

#include <cstdint>
#include <string>

class IEntryOwner;
struct CVar;

// Context flags.
constexpr uint32_t kEntryReadOnly = 0x3;
constexpr uint32_t kEntryHasFocus = 0x4;
constexpr uint32_t kEntryRightJustified = 0x80;
constexpr uint32_t kEntryCentred = 0x10000;

constexpr int32_t kEntryDefaultMaxLength = 4096;

class CEntryContext {
 public:
  CEntryContext() = default;
  virtual ~CEntryContext() = default;

  // Replaces the text when it differs; a longer text raises the maximum
  // length to its own.
  void SetText(const std::string &text);
  // Cuts a longer text to the new maximum.
  void SetMaxLength(int32_t maxLength);
  // Stores the template, forgets the scroll width and parses the functions
  // again; an empty template marks the template as the default one.
  void SetTemplate(const std::string &pictureTemplate);
  void SetFunctions(const std::string &functions) { m_functions = functions; }

  // ---- The template ----
  bool IsLiteral(int32_t position) const;
  bool HasLiterals() const;
  bool IsNumericTemplate() const;
  bool IsNumericEntryTemplate() const;
  bool HasFunction(char letter) const;
  void ParseFunctions();
  // Whether the character may stand at the caret; it may be changed to
  // upper case. A refused character becomes the one the text already has
  // there.
  bool AcceptChar(char &ch) const;
  // The edit text made into the text a value of the type is read from
  // (`text` holds the edit text blank-padded to `length`); answers where
  // `position` lands in it.
  int32_t ExtractValueText(const CVar &value, std::string &text, int32_t position, int32_t length) const;
  // The template of a value shown without one given.
  void BuildDefaultTemplate(const std::string &currentText, const CVar &value);

  // ---- The owner ----
  const CVar *BoundValue() const;
  bool IsDataLinked() const;
  const CVar *LinkedValue() const;

  IEntryOwner *m_pOwner = nullptr;  // not owned
  std::string m_text;
  std::string m_template;
  std::string m_functions;
  int32_t m_nScrollWidth = 0;
  uint32_t m_dwFlags = 0;
  int32_t m_nCaret = 0;
  int32_t m_nMaxLength = kEntryDefaultMaxLength;
  int32_t m_nLastEntered = 0;
  int32_t m_bBlobField = 0;
  int32_t m_bModified = 0;
  int32_t m_bNumericEntry = 0;
  int32_t m_bDateValue = 0;
  int32_t m_bHasLiterals = 0;
  int32_t m_bDefaultTemplate = 1;
  int32_t m_bRefreshOnLeave = 0;
  int32_t m_bSelecting = 0;
  int32_t m_nSelAnchor = 0;
  int32_t m_nSelEnd = 0;
};

// The default template of a date: "99/99/99" with the century's "99" in
// front for the year-first formats and at the end for the others, and the
// run-time date separator for "/".
std::string BuildDateTemplate();

// The kinds of values the edit tells apart.
bool EntryValueIsDate(const CVar *value);
bool EntryValueIsTime(const CVar *value);
bool EntryValueIsDateTime(const CVar *value);
bool EntryValueIsNumeric(const CVar *value);
bool EntryValueIsString(const CVar *value);
