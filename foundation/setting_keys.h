// The key table of the settings file: every key the system knows, with its
// kind and default, and for each one a cached getter and a write-through
// setter named after its section and key (GetScrivEditorTabSize,
// SetScrivEditorTabSize). A getter reads the file once, with the key's
// default, and serves the cached value afterwards; a setter stores the value
// in the cache and writes it to the file at once, without marking the key as
// read, so a getter that has not read yet reads what was just written.
//
// Keys whose names are made at run time ("Fonts", "CustomClasses", "DLLs",
// "Dialogs", the "Directories" list, the "MRU_Files" slots) have no accessors;
// their owners read them with GetProfileText.
#pragma once

#include <optional>

#include "foundation/color_element.h"
#include "foundation/settings_store.h"
#include "platform/mfc/string.h"

// The table, one line per key:
//   INT(section, key, default)        an integer
//   TEXT(section, key, default, size) a text cut to size - 1 characters when read
//   PAIR(section, key, zeroAs)        two integers; a number read as 0 is taken as zeroAs
//   RECT(section, key)                four integers, default "0 0 0 0"
//   COLOR(section, key)               a colour element, default "0" (no element)
// Keys with no reader in the system ("Table", "Build", "Deployment",
// "OLEViewer", ...) stay part of the file's vocabulary; where no default is
// known theirs is 0 or "".
// Accessor and record names are pasted, and section and key names quoted.
#define VELMORA_SETTING_NAME(Prefix, Section, Key) VELMORA_SETTING_NAME_(Prefix, Section, Key)
// Joins the three parts into one identifier: Get, ScrivEditor and TabSize give
// GetScrivEditorTabSize, and an empty prefix gives ScrivEditorTabSize, the name of the record. The
// ## operator takes its operands as they are spelled, so the macro above passes them on first and
// lets any macro among them expand. Nothing marks where the section ends, so two rows must not
// join to the same text: a key DesignerXGrid in section Table would collide with XGrid in
// TableDesigner.
#define VELMORA_SETTING_NAME_(Prefix, Section, Key) Prefix##Section##Key
// Works in two steps for the same reason as the name macro: the # operator would quote a macro's
// name instead of its expansion. Both helpers have to treat a row alike, otherwise the accessor
// and the text looked up in the file could be made from different spellings. The key records use
// it for their section and key strings; the declarations in this header do not need it.
#define VELMORA_SETTING_TEXT(Name) VELMORA_SETTING_TEXT_(Name)
// OLEViewer becomes "OLEViewer", so the spelling in the table is also the text handed to the
// settings file routines. Renaming a row therefore renames the accessors and the stored key
// together, and a value kept under the former name is no longer found. It also limits the table to
// names that can be part of a C++ identifier, which is why a key with a blank in it cannot be a
// row.
#define VELMORA_SETTING_TEXT_(Name) #Name

// Gives one colour section its eight keys, so that the schemes cannot differ in the elements they
// have. The row macro comes in as a parameter and is handed on unchanged, which lets the same list
// produce declarations, records, list entries or accessors. With the section ScrivIDEColors the
// first row becomes COLOR(ScrivIDEColors, Comment) and ends as GetScrivIDEColorsComment. The table
// uses it for four sections, 32 keys in all, so a line added here adds four keys.
#define VELMORA_COLOR_SCHEME_KEYS(COLOR, Section) \
  COLOR(Section, Comment)                         \
  COLOR(Section, Error)                           \
  COLOR(Section, Float)                           \
  COLOR(Section, Identifier)                      \
  COLOR(Section, Integer)                         \
  COLOR(Section, Preprocessor)                    \
  COLOR(Section, ReservedWord)                    \
  COLOR(Section, String)

// Applies one of five macros to each row. It is expanded once in this header for the declarations
// and three times in setting_keys.cpp for the records, the list of records and the accessors, so a
// new row needs no other edit. Rows carry no separator; the row macro supplies its own semicolon
// or comma. A // comment inside would swallow all the rows after it, because the lines are joined
// before comments are removed. No section or key may be spelled INT, TEXT, PAIR, RECT or COLOR,
// since those are parameters here. Repeating a row defines its record twice and does not compile.
#define VELMORA_SETTING_KEYS(INT, TEXT, PAIR, RECT, COLOR)          \
  VELMORA_COLOR_SCHEME_KEYS(COLOR, ScrivDefaultColors)              \
  VELMORA_COLOR_SCHEME_KEYS(COLOR, ScrivIDEColors)                  \
  VELMORA_COLOR_SCHEME_KEYS(COLOR, ScrivOceanColors)                \
  VELMORA_COLOR_SCHEME_KEYS(COLOR, ScrivTwilightColors)             \
  INT(ScrivEditor, AutoColors, 1)                                   \
  INT(ScrivEditor, AutoIndent, 1)                                   \
  INT(ScrivEditor, BkspOutdents, 0)                                 \
  INT(ScrivEditor, ScrivCursors, 1)                                 \
  INT(ScrivEditor, ColorSpeedSetting, 0)                            \
  INT(ScrivEditor, CursorBeyondEOF, 1)                              \
  INT(ScrivEditor, CursorThruTabs, 1)                               \
  INT(ScrivEditor, EditSpeedSetting, 0)                             \
  INT(ScrivEditor, GroupUndo, 0)                                    \
  INT(ScrivEditor, IndentSize, 3)                                   \
  INT(ScrivEditor, LineLength, 300)                                 \
  INT(ScrivEditor, MouseDelay, 0)                                   \
  INT(ScrivEditor, OptimalFill, 0)                                  \
  INT(ScrivEditor, OverWriteBlocks, 1)                              \
  INT(ScrivEditor, PersistentBlocks, 0)                             \
  INT(ScrivEditor, RightMargin, 80)                                 \
  INT(ScrivEditor, SmartTabs, 0)                                    \
  INT(ScrivEditor, TabSize, 3)                                      \
  INT(ScrivEditor, UndoAfterSave, 0)                                \
  INT(ScrivEditor, UndoLimit, 32767)                                \
  INT(ScrivEditor, UseTabChar, 1)                                   \
  INT(ScrivEditor, CommandTab, 0)                                   \
  INT(ScrivEditor, EditorTab, 0)                                    \
  INT(ScrivEditor, HistorySize, 0)                                  \
  INT(ScriptPad, Maximized, 0)                                      \
  INT(ScriptPad, Minimized, 0)                                      \
  INT(ScriptPad, Open, 0)                                           \
  INT(ScriptPad, PanePosition, 0)                                   \
  INT(ScriptPad, PaneRatio, 25)                                     \
  TEXT(ScriptPad, ResultsPaneFont, "", 150)                         \
  TEXT(ScriptPad, InputPaneFont, "", 150)                           \
  RECT(ScriptPad, Position)                                         \
  TEXT(CustomColors, Colors, "", 150)                               \
  INT(Database, RememberLogin, 1)                                   \
  INT(Database, SqlTrace, 0)                                        \
  INT(Desktop, FormExpert, 1)                                       \
  INT(Desktop, ReportExpert, 1)                                     \
  INT(Desktop, TableExpert, 1)                                      \
  INT(Desktop, SplashScreen, 1)                                     \
  INT(Desktop, StatusBar, 1)                                        \
  INT(Desktop, Maximized, 1)                                        \
  INT(Desktop, OlderFileTypes, 1)                                   \
  INT(Desktop, ShowBackupFiles, 0)                                  \
  INT(Desktop, ShowSystemTables, 0)                                 \
  INT(Desktop, LogFile, 0)                                          \
  INT(Desktop, LogFileOverwrite, 1)                                 \
  INT(Desktop, CurrentTab, 0)                                       \
  INT(Desktop, Sessions, 0)                                         \
  INT(Desktop, AddRecordsLayout, 0)                                 \
  INT(Desktop, BrowsePositionEntries, 0)                            \
  INT(Desktop, EditRecordsLayout, 0)                                \
  INT(Desktop, LabelExpert, 0)                                      \
  TEXT(Desktop, LogFileName, "", 150)                               \
  RECT(Desktop, Position)                                           \
  INT(Directories, Current, 0)                                      \
  INT(MethodEditor, Minimized, 0)                                   \
  RECT(MethodEditor, Position)                                      \
  INT(FormDesigner, GridOneCharacter, 1)                            \
  INT(FormDesigner, ShowGrid, 1)                                    \
  INT(FormDesigner, ShowRuler, 1)                                   \
  INT(FormDesigner, SnapTo, 1)                                      \
  INT(FormDesigner, MethodEditor, 0)                                \
  INT(FormDesigner, Visible, 0)                                     \
  INT(FormDesigner, InternalSS, 0)                                  \
  PAIR(FormDesigner, GridPixelUnits, 10)                            \
  TEXT(FormDesigner, LastCC, "", 150)                               \
  TEXT(FormDesigner, LastCustomForm, "", 150)                       \
  TEXT(FormDesigner, BaseFormClassFileName, "", 150)                \
  TEXT(FormDesigner, BaseFormClassName, "", 150)                    \
  TEXT(FormDesigner, SchemeName, "", 150)                           \
  TEXT(FormDesigner, SchemeColorForm, "", 150)                      \
  TEXT(FormDesigner, SchemeColorLabel, "", 150)                     \
  TEXT(FormDesigner, SchemeColorTitle, "", 150)                     \
  TEXT(FormDesigner, SchemeFontLabel, "", 150)                      \
  TEXT(FormDesigner, SchemeFontTitle, "", 150)                      \
  TEXT(FormDesigner, SchemeImageForm, "", 150)                      \
  TEXT(FormDesigner, SchemeColorEditBackground, "", 150)            \
  TEXT(FormDesigner, SchemeColorEditForeground, "", 150)            \
  TEXT(FormDesigner, SchemeColorPushForeground, "", 150)            \
  TEXT(FormDesigner, SchemeColorPushBackground, "", 150)            \
  TEXT(FormDesigner, SchemeColorShapeBackground, "", 150)           \
  TEXT(FormDesigner, SchemeColorShapeForeground, "", 150)           \
  TEXT(FormDesigner, SchemeFontEdit, "", 150)                       \
  TEXT(FormDesigner, SchemeFontPush, "", 150)                       \
  INT(ImageViewer, PlayForever, 1)                                  \
  INT(ImageViewer, SizeToFit, 1)                                    \
  INT(Inspector, CenterLine, 0)                                     \
  INT(Inspector, CurrentTab, 0)                                     \
  INT(Inspector, ExpandedCategories, 0)                             \
  INT(Inspector, Minimized, 0)                                      \
  INT(Inspector, Outline, 1)                                        \
  RECT(Inspector, Position)                                         \
  INT(TableInspector, CenterLine, 0)                                \
  INT(TableInspector, Minimized, 0)                                 \
  INT(TableInspector, Visible, 0)                                   \
  RECT(TableInspector, Position)                                    \
  INT(MRU_Files, MaximumSize, 5)                                    \
  INT(VelmoraExplorer, CurrentTab, 1)                               \
  INT(VelmoraExplorer, FileSort, 0)                                 \
  INT(VelmoraExplorer, IconType, 1)                                 \
  INT(VelmoraExplorer, Maximized, 0)                                \
  INT(VelmoraExplorer, Minimized, 0)                                \
  INT(VelmoraExplorer, Open, 1)                                     \
  INT(VelmoraExplorer, SearchPath, 0)                               \
  INT(VelmoraExplorer, ShowFileExtensions, 1)                       \
  INT(VelmoraExplorer, TablesFromDatabase, 0)                       \
  RECT(VelmoraExplorer, Position)                                   \
  TEXT(VelmoraExplorer, CustomFilesSkeletonList, "?", 80)           \
  RECT(Editor, Position)                                            \
  RECT(TextEditor, Position)                                        \
  RECT(MemoEditor, Position)                                        \
  INT(MemoEditor, AutoColors, 0)                                    \
  INT(MemoEditor, AutoIndent, 0)                                    \
  TEXT(MemoEditor, Font, "", 150)                                   \
  INT(MemoEditor, IndentSize, 0)                                    \
  INT(MemoEditor, RightMargin, 0)                                   \
  INT(MemoEditor, WordWrap, 0)                                      \
  INT(ReportDesigner, ShowGrid, 1)                                  \
  INT(ReportDesigner, ShowRuler, 1)                                 \
  INT(ReportDesigner, ShowOnlyOneRow, 0)                            \
  INT(ReportDesigner, SliderPosition, -1)                           \
  RECT(ReportDesigner, Position)                                    \
  INT(TableDesigner, XGrid, 1)                                      \
  INT(TableDesigner, YGrid, 1)                                      \
  TEXT(TableDesigner, CatalogOfTables, "", 150)                     \
  INT(Toolbars, Standard, 1)                                        \
  INT(Toolbars, StandardStyle, 0)                                   \
  INT(Toolbars, FormDesignerAlignment, 1)                           \
  INT(Toolbars, FormDesignerAlignmentStyle, 0)                      \
  INT(Toolbars, ReportDesignerAlignment, 1)                         \
  INT(Toolbars, ReportDesignerAlignmentStyle, 0)                    \
  INT(Toolbars, FormDesignerComponent, 1)                           \
  INT(Toolbars, FormDesignerComponentStyle, 4)                      \
  INT(Toolbars, FormDesignerField, 0)                               \
  INT(Toolbars, FormDesignerFieldStyle, 4)                          \
  INT(Toolbars, ReportDesignerComponent, 1)                         \
  INT(Toolbars, ReportDesignerComponentStyle, 4)                    \
  INT(Toolbars, ReportDesignerField, 0)                             \
  INT(Toolbars, ReportDesignerFieldStyle, 4)                        \
  INT(Toolbars, ComponentDrawMode, 0)                               \
  INT(Toolbars, ComponentRevertToPointer, 1)                        \
  INT(Toolbars, ComponentShowTabs, 1)                               \
  INT(Toolbars, FieldDrawMode, 2)                                   \
  INT(Toolbars, FieldRevertToPointer, 1)                            \
  INT(Toolbars, FieldShowTabs, 1)                                   \
  INT(Toolbars, LargeButtons, 0)                                    \
  INT(Toolbars, ShowTooltips, 1)                                    \
  RECT(Toolbars, StandardPosition)                                  \
  RECT(Toolbars, FormDesignerAlignmentPosition)                     \
  RECT(Toolbars, ReportDesignerAlignmentPosition)                   \
  RECT(Toolbars, FormDesignerComponentPosition)                     \
  RECT(Toolbars, FormDesignerFieldPosition)                         \
  RECT(Toolbars, ReportDesignerComponentPosition)                   \
  RECT(Toolbars, ReportDesignerFieldPosition)                       \
  TEXT(CommandSettings, PATH, "", 150)                              \
  TEXT(CommandSettings, EDITOR, "", 150)                            \
  TEXT(CommandSettings, COMMAND, "", 150)                           \
  TEXT(CommandSettings, _VELMOHOME, "", 150)                        \
  TEXT(CommandSettings, Language, "", 150)                          \
  TEXT(CommandSettings, DbSystem, "", 150)                          \
  TEXT(CommandSettings, LDriver, "", 150)                           \
  TEXT(OnOffCommandSettings, LOCK, "", 150)                         \
  TEXT(Environment, Temp, "", 150)                                  \
  TEXT(Corda, Configfile01, "", 150)                                \
  INT(Table, CurrentTab, 0)                                         \
  INT(Table, XGrid, 0)                                              \
  INT(Table, YGrid, 0)                                              \
  INT(Build, AutoDescend, 0)                                        \
  INT(Build, BuildExe, 0)                                           \
  TEXT(Build, BuildList, "", 150)                                   \
  INT(Build, NewResponse, 0)                                        \
  TEXT(Build, ExeFile, "", 150)                                     \
  TEXT(Build, IconFile, "", 150)                                    \
  TEXT(Build, ResponseFile, "", 150)                                \
  TEXT(Build, SplashFile, "", 150)                                  \
  INT(Build, UseResponse, 0)                                        \
  TEXT(Deployment, AppName, "", 150)                                \
  TEXT(Deployment, XenoCfg, "", 150)                                \
  TEXT(Deployment, XenoLanguageDll, "", 150)                        \
  TEXT(Deployment, CompanyName, "", 150)                            \
  TEXT(Deployment, DestDir, "", 150)                                \
  TEXT(Deployment, ExeName, "", 150)                                \
  INT(Deployment, DeployOptions, 0)                                 \
  TEXT(Deployment, ReadmeMsg, "", 150)                              \
  TEXT(Deployment, ReadmeTxt, "", 150)                              \
  TEXT(Deployment, SourceDir, "", 150)                              \
  TEXT(Deployment, SystemDir, "", 150)                              \
  RECT(OLEViewer, Position)                                         \
  INT(OLEViewer, SizeToFit, 0)                                      \
  INT(OLEViewer, StoreAsOLE2, 0)                                    \
  INT(QueryDesigner, ComplexIndexes, 0)                             \
  TEXT(ReportWriter, Directory, "", 80)                             \
  TEXT(ReportWriter, EngineDLL, "", 80)                             \
  TEXT(ReportWriter, DesignApp, "", 80)                             \
  INT(ExpressionBuilder, SafetyNet, 0)

// Produces the two prototypes of a row, with the closing semicolons that the table leaves out.
// Value is what the getter returns, by value, so callers hold a copy that a later Set does not
// change. SetValue is what the setter accepts and may differ from it. Both types must match the
// ones passed to VELMORA_ACCESSORS in setting_keys.cpp: a different return type is refused by the
// compiler, while a different parameter type merely declares another overload, which shows up as
// an unresolved function when a caller is linked.
#define VELMORA_DECLARE(Section, Key, Value, SetValue) \
  Value VELMORA_SETTING_NAME(Get, Section, Key)();     \
  void VELMORA_SETTING_NAME(Set, Section, Key)(SetValue value);
// The default is accepted and dropped, because it belongs to the record and callers have no way to
// ask for it. Switches and numbers share this kind, so a switch is an int of 0 or 1 and not a
// bool. Neither accessor checks a range: a stored 7 for a switch comes back as 7, and negative
// values are possible, as the default -1 of SliderPosition shows. Limits are the caller's concern.
#define VELMORA_DECLARE_INT(Section, Key, Default) VELMORA_DECLARE(Section, Key, int, int)
// The size does not appear in the signature, so rows of 80 and 150 characters look alike to
// callers. It limits what a read returns: CustomFilesSkeletonList, with 80, yields at most 79
// characters. The getter gives a CString of the caller's own, while the setter takes a plain
// pointer so that null can ask for the key to be deleted. After a deletion an already read key
// yields an empty text; once the caches are cleared, the read starts from the row's default again,
// which is "?" for that key.
#define VELMORA_DECLARE_TEXT(Section, Key, Default, Size) VELMORA_DECLARE(Section, Key, CString, const char *)
// The two numbers travel together, so changing one means getting the pair, altering the member and
// setting the whole. The substitute for zero is not visible in the signature, but it affects
// callers: GridPixelUnits has 10, so a missing entry or a stored zero does not reach them as 0
// when it is read from the file. That makes zero unsuitable as a value with a meaning of its own
// for keys of this kind.
#define VELMORA_DECLARE_PAIR(Section, Key, ZeroAs) \
  VELMORA_DECLARE(Section, Key, SettingPair, const SettingPair &)
// The four numbers are written in the order left, top, right, bottom, and all of them at every
// Set. Unlike a pair, nothing is substituted for zeros, so a window position that was never stored
// arrives as an all-zero rectangle and cannot be told from one stored that way. The accessors do
// not check that right lies beyond left or bottom below top.
#define VELMORA_DECLARE_RECT(Section, Key) VELMORA_DECLARE(Section, Key, SettingRect, const SettingRect &)
// No element while the stored value is incomplete; the file is read again at
// the next call.
#define VELMORA_DECLARE_COLOR(Section, Key) \
  VELMORA_DECLARE(Section, Key, std::optional<ColorElement>, const ColorElement &)

// The macros are matched to the table's parameters by position, so they must stand in the order
// INT, TEXT, PAIR, RECT, COLOR. The result is two global functions per row, which means that a
// pasted name must not clash with other functions of the program. The declaring macros are dropped
// right afterwards, but the table and the name and text helpers stay defined, because
// setting_keys.cpp expands them again after including this header.
VELMORA_SETTING_KEYS(VELMORA_DECLARE_INT, VELMORA_DECLARE_TEXT, VELMORA_DECLARE_PAIR, VELMORA_DECLARE_RECT,
                     VELMORA_DECLARE_COLOR)

#undef VELMORA_DECLARE
#undef VELMORA_DECLARE_INT
#undef VELMORA_DECLARE_TEXT
#undef VELMORA_DECLARE_PAIR
#undef VELMORA_DECLARE_RECT
#undef VELMORA_DECLARE_COLOR

// Clears every key's cached flag, so each getter reads the file again.
// Choosing the profile file does it.
void ClearSettingCaches();
