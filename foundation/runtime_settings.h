// The run-time settings record: the SET settings that scripts change and that
// the formatters and parsers of the foundation read (number text, dates and
// times, talk output). The start-up fills the locale-derived fields from the
// user's locale; the SET commands change them afterwards. New work-area
// contexts start from a copy, so the record holds no pointers.
#pragma once

#include <cstdint>

struct RuntimeSettings {
  // The currency symbol (at most 9 characters, a blank between it and the
  // amount included) and whether it stands before the amount.
  char currencySymbol[10] = "$";
  bool currencyLeft = true;
  int32_t decimals = 2;        // the number of decimals of number display
  char decimalPoint = '.';
  char thousandsSeparator = ',';
  uint8_t dateFormat = 9;      // the date format code, 0 to 10
  char dateSeparator = '/';
  bool century = true;         // four-digit years
  char timeSeparator = ':';
  // The texts after a 12-hour time, at most 2 characters each; the start-up
  // sets them from the locale, or else to the compiler's message texts 68 and
  // 69. An empty text is never matched when a time is parsed.
  char amText[3] = {};
  char pmText[3] = {};
  bool hours24 = true;         // the 24-hour clock
  bool hourLeadingZero = false;  // hours below 10 shown with a leading zero
  bool talk = true;            // SET TALK: progress and warning output
  int32_t talkInterval = 1;    // progress counts are shown at every n-th record
  bool safety = true;          // SET SAFETY: ask before an existing file is overwritten
  // ZAP, PACK, REINDEX and INSERT need the table open exclusively, so that no other
  // user reads records while they are renumbered.
  bool exclusiveMaintenance = true;
  int32_t memoWidth = 50;      // SET MEMOWIDTH: the width of memo output lines
  // SET AUTOSAVE: the engine writes its buffers to disk after each command
  // that appends records (APPEND FROM, GENERATE).
  bool flushAfterAppend = false;
  // SET ESCAPE: an Esc the user types interrupts a running program (the
  // break check looks for one only while this is on).
  bool escape = true;
  bool exact = false;          // SET EXACT: texts compare whole, not as prefixes
  bool nearSearch = false;     // SET NEAR: a failed search stops at the next key
  bool hideDeleted = false;    // SET DELETED: records marked deleted are skipped
  // Character fields are converted between a table's language driver and
  // the program's character set when the two differ. No command sets it:
  // the database layer's ApplyCharsetConversionToAll changes it for the
  // session and its open tables.
  bool charsetConversion = true;
  // A table opened with the language warning (APPEND FROM's source) whose
  // language driver is not the program's is named in a message box. No
  // command sets it.
  bool languageDriverWarning = true;
  bool carry = false;          // SET CARRY: a new record copies the last one
  bool fieldsOn = false;       // SET FIELDS: names and listings go through the field list
  bool catalogInUse = false;   // a catalog table is open (data/engine/catalog.h)
  bool autoLock = true;        // SET LOCK: commands lock what they read
  // SET REPROCESS: how often a locked record or table is tried: 0 asks with
  // the retry dialog, a negative count retries until Esc, n at most n times.
  int32_t lockRetry = 0;
  bool fullPath = false;       // SET FULLPATH: file names are shown with their whole path
  // Program loading compiles a source again when it is newer than its
  // compiled twin; a safe rewrite of a source deletes the twin.
  bool compileOnChange = true;
  bool coverage = false;       // compiled code counts the lines it runs
  // SET ALTERNATE: output also goes to the script-output file; the start-up
  // sets it from "Desktop"/"LogFile".
  bool alternateOn = false;
  // SET CONSOLE: output goes to the screen.
  bool consoleOn = true;
  // SET PRINTER: output also goes to the printer device.
  bool printerOn = false;
  // A print driver asked to move to an earlier line starts a new page first.
  bool ejectOnBackwardMove = true;
  // "?" and "??" write one blank between their items.
  bool spaceBetweenItems = true;
  // SET EDITOR: the external editor's command, at most 30 characters; empty
  // means the code editor.
  char editorCommand[31] = {};
  // Whether sources may be opened for editing (MODIFY COMMAND).
  bool allowEditing = true;
  // The edits ring the bell when they refuse a character. No command sets it.
  bool bell = true;
  // A full entry field waits for Enter instead of moving the focus on, and
  // a decimal point typed where the text has none rings the bell. No
  // command sets it.
  bool confirm = false;
  // The editors show their caret. No command sets it.
  bool caretShown = true;
};

// The program's current settings record. Every name the interpreter reads
// asks it whether SET FIELDS is on, so the record is a constant-initialized
// object reached without a call or a first-use guard.
[[gnu::visibility("hidden")]] extern constinit RuntimeSettings theRuntimeSettings;  // hidden: only the program links it
inline RuntimeSettings &GetRuntimeSettings() { return theRuntimeSettings; }
