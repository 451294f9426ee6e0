// The file-type table: 48 file types, each with its extension, the resource
// texts of its two actions and of its file-dialog filter, its flags, its
// category and its navigator bitmap. Every dialog and command that builds or
// checks a file name works with these type numbers; 41 means no type (the
// empty extension). Only the preferred-type flag changes at run time; the
// table is program-wide and used on the main thread.
#pragma once

#include <cstdint>

constexpr int kFileTypeCount = 48;
constexpr int kNoFileType = 41;

// Flags of a type.
constexpr uint8_t kFileTypeNotifyNavigator = 0x01;  // saving it in the editor tells the file navigator
constexpr uint8_t kFileTypeListed = 0x02;           // in the file dialog's list of types
constexpr uint8_t kFileTypeMenuA = 0x04;            // chooses the file-action menus
constexpr uint8_t kFileTypeMenuB = 0x08;
constexpr uint8_t kFileTypePreferred = 0x10;        // the preferred type of its category

// Categories.
constexpr int kCategoryTables = 0;
constexpr int kCategoryReports = 1;
constexpr int kCategoryFormsAndScripts = 3;
constexpr int kCategoryCustomForms = 4;
constexpr int kCategoryQueries = 5;
constexpr int kCategoryImages = 6;
constexpr int kCategorySounds = 7;
constexpr int kCategoryHtml = 11;
constexpr int kCategoryOther = 13;

// The extension with its leading "." ("" for 41). A number outside the table
// is taken as 41, here and in every accessor below.
const char *GetFileTypeExtension(int type);
// The first type whose extension equals the text (with its dot) without
// regard to case; 41 for a null text or one not in the table.
int GetFileTypeFromExtension(const char *extension);

inline int GetFormFileType() { return 4; }
inline int GetCustomFormFileType() { return 6; }
inline int GetReportFileType() { return 10; }
inline int GetScriptFileType() { return 12; }
inline int GetCompiledScriptFileType() { return 13; }

// The texts of the type's two actions, loaded into the shared string buffer
// (valid until the next load); null when the type has none.
const char *GetFileTypePrimaryActionText(int type);
const char *GetFileTypeSecondaryActionText(int type);
// True unless the type has neither action text.
bool HasFileTypeActionText(int type);
int GetFileTypeFilterTextId(int type);
// The navigator bitmap's resource id, -1 when none.
int GetFileTypeResourceId(int type);
int GetFileTypeCategory(int type);

// The flag bits 0x01, 0x02, 0x04 and 0x08 as 0 or 1.
int GetFileTypeFlagBit0(int type);
int GetFileTypeFlagBit1(int type);
int GetFileTypeFlagBit2(int type);
int GetFileTypeFlagBit3(int type);
bool IsImageFileType(int type);

// The types a file dialog shows together for a type, in their order; returns
// their count (at most 3).
int GetFileTypeFilterList(int type, int types[3]);

// Gives the type the preferred flag and takes it from the other types of its
// category.
void SetPreferredFileType(int type);
// The type of the category that carries the preferred flag, else 41.
int GetPreferredFileType(int category);
