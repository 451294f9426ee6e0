// The settings store: every persistent preference of the workspace lives in
// one INI file, which start-up makes the application's profile file. These are
// the typed readers and writers every subsystem reads and writes its sections
// with; they go through the class library's profile functions and so through
// the kernel's INI functions, which replace the file atomically. Like those,
// they report no errors: a missing file or key gives the default.
//
// Text forms: numbers are written with "%d", one blank between fields; when
// read, a field is an optional sign and decimal digits (no digits reads as 0,
// more digits than fit keep the low 32 bits), and fields may be separated by
// any run of blanks and tabs.
#pragma once

#include <optional>

#include "foundation/color_element.h"
#include "platform/mfc/string.h"
#include "platform/win32/types.h"

// Two integers, written "%d %d".
struct SettingPair {
  int first = 0;
  int second = 0;
  bool operator==(const SettingPair &) const = default;
};

// Four integers, written "%d %d %d %d"; window positions are stored so.
struct SettingRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const SettingRect &) const = default;
};

// Makes the file (a Windows name) the application's profile file (the
// application object must exist; FALSE when it does not) and forgets every
// cached setting, so that each getter reads the new file. A null or empty
// path leaves the application without one: reads give the defaults and
// writes fail.
BOOL SetProfileFileName(const char *path);

// The value cut to size - 1 characters and terminated; its length. A missing
// key gives the default (null: "").
int GetProfileText(const char *section, const char *key, const char *defaultValue, char *buffer, int size);
// A null value deletes the key. Differs from the profile functions: a value
// is written only up to its first line break (ProfileTextLine), so that no
// text can add lines (keys or sections) of its own to the file; reading the
// key back gives the same text either way.
BOOL WriteProfileText(const char *section, const char *key, const char *value);
// The part of a text that the settings file keeps: up to its first CR or LF.
CString ProfileTextLine(const char *value);

int ReadIntSetting(const char *section, const char *key, int defaultValue);
BOOL WriteIntSetting(const char *section, const char *key, int value);

// Read with the default "0 0"; missing numbers read as 0.
void ReadTwoIntSetting(SettingPair &pair, const char *section, const char *key);
BOOL WriteTwoIntSetting(const char *section, const char *key, int first, int second);

// Read with the default "0 0 0 0"; missing trailing numbers read as 0.
void ReadRectSetting(SettingRect &rect, const char *section, const char *key);
BOOL WriteRectSetting(const char *section, const char *key, int left, int top, int right, int bottom);

// Seven numbers into the element's fields in order, each keeping the low bits
// that fit its field. Fewer than seven numbers (the default is "0") give no
// element: the code editor then keeps its own colour.
std::optional<ColorElement> ReadColorElementSetting(const char *section, const char *key);
BOOL WriteColorElementSetting(const char *section, const char *key, const ColorElement &element);

// Up to four numbers of the text into values; true only when all four were
// there (the numbers found are stored either way). The dialog framework reads
// its saved window edges with it.
bool ParseFourIntegers(const char *text, int values[4]);
