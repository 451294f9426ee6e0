// Where a dialog works: the look-in combo lists the recently used
// directories and the session's database aliases, each with its glyph, and
// a browse button opens the directory picker. Choosing an entry makes that
// directory the default directory or that database the application's
// current database; a dialog that is cancelled puts the place it started
// in back.
#pragma once

#include <string>

#include "controls/glyph_button.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"

class CDirectoryAndDatabaseControls;

// The look-in combo (owner-drawn): it tells its dialog when it takes the
// focus (5094 before, 5095 after, wParam its id).
class CDirectoryAndDatabaseComboBox : public CComboBox {
 public:
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  // Room for a glyph or a line of the dialog font, whichever is taller.
  void MeasureItem(LPMEASUREITEMSTRUCT item) override;
  CDirectoryAndDatabaseControls *controls = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The browse button; it offers Alt+letter to its dialog first (5099).
class CDirectoryGlyphButton : public CGlyphButton {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CDirectoryAndDatabaseControls {
 public:
  static constexpr UINT kLookIn = 2025;
  static constexpr UINT kBrowse = 2026;
  static constexpr UINT kFocusComing = 5094, kFocusCame = 5095, kBrowseSysChar = 5099;
  static constexpr UINT kNoDatabaseText = 32147;
  static constexpr UINT kDirectoryGlyph = 136, kCurrentDirectoryGlyph = 138;
  static constexpr UINT kDatabaseGlyph = 170, kOpenDatabaseGlyph = 172;
  static constexpr int kCannotEnterDirectory = 210;

  virtual ~CDirectoryAndDatabaseControls() = default;

  void SubclassControls(CDialog &dialog);
  void UnsubclassControls();
  // Empties and fills the combo; selects `selectText` when it is listed,
  // else the current database, else (databases only) the first entry, else
  // the current directory.
  void Fill(CDialog &dialog, const char *selectText);
  bool ApplySelection();
  bool ApplyEntry(const std::string &text, bool isDatabase);
  // Back to the place the controls were first filled in (a cancelled
  // dialog).
  void RestoreOriginalLocation();
  void RevertSelection();
  std::string GetSelectedEntry() const;
  bool IsSelectedDatabase() const;
  bool IsSelectedDirectory() const;
  bool BrowseDirectory(CDialog &dialog);
  // A typed text (no item selected) is selected and applied.
  bool CommitTypedText(CDialog &dialog, bool report);
  bool SelectEntry(CDialog &dialog, bool report, const std::string &text);
  virtual void DrawItem(const DRAWITEMSTRUCT &item);

  bool DatabasesOnly() const { return databasesEnabled && !showDirectories; }

  CDirectoryAndDatabaseComboBox lookIn;
  CDirectoryGlyphButton browse;
  bool showDirectories = true;
  bool databasesEnabled = true;
  bool showDatabases = true;
  std::string originalEntry;
  bool originalIsDatabase = false;
  std::string lastEntry;
  bool lastIsDatabase = false;

 private:
  bool OpenDatabase(const std::string &name);
  void ReportDirectoryError(const std::string &text);
  CDialog *dialog_ = nullptr;
};
