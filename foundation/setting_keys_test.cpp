/*
 * Checks the per-key getters and setters against a settings file: the default each getter falls
 * back on, when a value is cached, and what a setter writes. The tests change the file either
 * through the setters or with WriteBehind, which plays another program, and then compare what a
 * getter returns with what the file holds. Where the two differ, the answer came from a cache.
 * Caches are emptied by choosing the profile file again, so the order of reads and writes inside a
 * test matters.
 */
#include "foundation/setting_keys.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/settings_test_support.h"

namespace {

using SettingKeysTest = SettingsFileTest;

TEST_F(SettingKeysTest, AFreshSystemGivesTheTableDefaults) {
  struct IntCase {
    int (*get)();
    int want;
  } ints[] = {
      {GetScrivEditorTabSize, 3},        {GetScrivEditorUndoLimit, 32767}, {GetScrivEditorLineLength, 300},
      {GetScriptPadPaneRatio, 25},       {GetDesktopLogFileOverwrite, 1},  {GetReportDesignerSliderPosition, -1},
      {GetToolbarsFieldDrawMode, 2},     {GetMRU_FilesMaximumSize, 5},     {GetVelmoraExplorerOpen, 1},
      {GetDirectoriesCurrent, 0},        {GetBuildUseResponse, 0},
  };
  for (const IntCase &c : ints) EXPECT_EQ(c.get(), c.want);
  EXPECT_STREQ(GetVelmoraExplorerCustomFilesSkeletonList(), "?");
  EXPECT_STREQ(GetDesktopLogFileName(), "");
  EXPECT_STREQ(GetCommandSettings_VELMOHOME(), "");
  EXPECT_EQ(GetToolbarsStandardPosition(), (SettingRect{0, 0, 0, 0}));
  // The stored default for a pair is "0 0"; the getter is expected to turn each zero into 10.
  EXPECT_EQ(GetFormDesignerGridPixelUnits(), (SettingPair{10, 10}));
  // A missing colour reads as "0", one number of the seven needed, so there is no element rather
  // than a black one.
  EXPECT_EQ(GetScrivTwilightColorsReservedWord(), std::nullopt);
  EXPECT_FALSE(std::ifstream(ini).good()) << "reading must not create the file";
}

TEST_F(SettingKeysTest, GettersReadTheFileOnce) {
  WriteFile(
      "[ScrivEditor]\nTabSize=8\n"
      "[ScriptPad]\nInputPaneFont=Courier New,10\nPosition=1 2 3 4\n"
      "[ScrivIDEColors]\nString=0 0 0 255 0 1 0\n");
  // One key of each form is read, an integer, a text, a rectangle and a colour, so that caching is
  // tried for each form.
  EXPECT_EQ(GetScrivEditorTabSize(), 8);
  EXPECT_STREQ(GetScriptPadInputPaneFont(), "Courier New,10");
  EXPECT_EQ(GetScriptPadPosition(), (SettingRect{1, 2, 3, 4}));
  EXPECT_EQ(GetScrivIDEColorsString(), (ColorElement{0, 0, 0, 255, 0, 1, 0}));

  // Another program changes the file: the caches keep the first values.
  WriteBehind("ScrivEditor", "TabSize", "2");
  WriteBehind("ScriptPad", "InputPaneFont", "Arial,8");
  WriteBehind("ScriptPad", "Position", "5 6 7 8");
  WriteBehind("ScrivIDEColors", "String", "1 1 1 1 1 1 1");
  EXPECT_EQ(GetScrivEditorTabSize(), 8);
  EXPECT_STREQ(GetScriptPadInputPaneFont(), "Courier New,10");
  EXPECT_EQ(GetScriptPadPosition(), (SettingRect{1, 2, 3, 4}));
  EXPECT_EQ(GetScrivIDEColorsString(), (ColorElement{0, 0, 0, 255, 0, 1, 0}));

  // Choosing the profile file again forgets them.
  ASSERT_TRUE(SetProfileFileName(ini.c_str()));
  EXPECT_EQ(GetScrivEditorTabSize(), 2);
  EXPECT_STREQ(GetScriptPadInputPaneFont(), "Arial,8");
  EXPECT_EQ(GetScriptPadPosition(), (SettingRect{5, 6, 7, 8}));
  EXPECT_EQ(GetScrivIDEColorsString(), (ColorElement{1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(SettingKeysTest, SettersWriteThroughAndUpdateTheCache) {
  // This first read matters: it marks the key as read, so the 0 set next is served without the
  // file. Otherwise the last check here would get the 7.
  EXPECT_EQ(GetDesktopStatusBar(), 1);
  SetDesktopStatusBar(0);
  EXPECT_EQ(FileValue("Desktop", "StatusBar"), "0");
  WriteBehind("Desktop", "StatusBar", "7");
  EXPECT_EQ(GetDesktopStatusBar(), 0) << "served from the cache";

  SetMethodEditorPosition({10, 20, 30, 40});
  SetFormDesignerGridPixelUnits({8, 12});
  // The colour is given in hex but written in decimal, so 0x00FF00 is expected in the file as
  // 65280.
  SetScrivOceanColorsFloat({1, 1, 0, 0x00FF00, 0, 0, 0});
  SetFormDesignerSchemeName("Ocean");
  EXPECT_EQ(FileValue("MethodEditor", "Position"), "10 20 30 40");
  EXPECT_EQ(FileValue("FormDesigner", "GridPixelUnits"), "8 12");
  EXPECT_EQ(FileValue("ScrivOceanColors", "Float"), "1 1 0 65280 0 0 0");
  EXPECT_EQ(FileValue("FormDesigner", "SchemeName"), "Ocean");
}

TEST_F(SettingKeysTest, ASetterLeavesAnUnreadKeyToBeReadFromTheFile) {
  // The setter does not mark the key as read: the first getter reads the
  // file, which by then may hold another program's value.
  SetScrivEditorIndentSize(5);
  // The setter's 5 did reach the file. It is then replaced there, so the 6 returned below can only
  // come from the file.
  EXPECT_EQ(FileValue("ScrivEditor", "IndentSize"), "5");
  WriteBehind("ScrivEditor", "IndentSize", "6");
  EXPECT_EQ(GetScrivEditorIndentSize(), 6);
}

TEST_F(SettingKeysTest, TextGettersCutLongValues) {
  // 200 characters exceed both limits. GetProfileText keeps size - 1 characters, so 149 and 79 are
  // what buffers of 150 and 80 leave.
  std::string longText(200, 'x');
  struct Case {
    const char *section, *key;
    CString (*get)();
    size_t length;
  } cases[] = {
      {"Desktop", "LogFileName", GetDesktopLogFileName, 149},
      {"FormDesigner", "LastCC", GetFormDesignerLastCC, 149},
      {"VelmoraExplorer", "CustomFilesSkeletonList", GetVelmoraExplorerCustomFilesSkeletonList, 79},
      {"ReportWriter", "Directory", GetReportWriterDirectory, 79},
      {"ReportWriter", "DesignApp", GetReportWriterDesignApp, 79},
  };
  for (const Case &c : cases) WriteBehind(c.section, c.key, longText.c_str());
  for (const Case &c : cases) EXPECT_EQ(std::string(c.get()), longText.substr(0, c.length)) << c.key;
}

TEST_F(SettingKeysTest, ATextSetWithNoValueDeletesTheKey) {
  SetFormDesignerLastCC("C:\\APP\\MINE.CC");
  // Reading between the two setters lets the last check show that deletion also replaces a value
  // already read, not just the line in the file.
  EXPECT_STREQ(GetFormDesignerLastCC(), "C:\\APP\\MINE.CC");
  SetFormDesignerLastCC(nullptr);
  EXPECT_EQ(FileValue("FormDesigner", "LastCC"), "<none>");
  EXPECT_STREQ(GetFormDesignerLastCC(), "");
}

TEST_F(SettingKeysTest, AnIncompleteColorIsReadAgainAtTheNextCall) {
  WriteFile("[ScrivDefaultColors]\nError=1 2 3\n");
  EXPECT_EQ(GetScrivDefaultColorsError(), std::nullopt);
  WriteBehind("ScrivDefaultColors", "Error", "1 2 3 4 5 6 7");
  EXPECT_EQ(GetScrivDefaultColorsError(), (ColorElement{1, 2, 3, 4, 5, 6, 7}));
  WriteBehind("ScrivDefaultColors", "Error", "0");
  EXPECT_EQ(GetScrivDefaultColorsError(), (ColorElement{1, 2, 3, 4, 5, 6, 7})) << "complete: cached";
}

TEST_F(SettingKeysTest, GridUnitsReadAsZeroAreTen) {
  // Each number is replaced on its own, so "0 5" gives 10 5. Missing numbers and fields without
  // digits read as 0 first, hence 7 10 for "7" and 10 10 for "x y".
  struct Case {
    const char *stored;
    SettingPair want;
  } cases[] = {{"0 0", {10, 10}}, {"0 5", {10, 5}}, {"7", {7, 10}}, {"x y", {10, 10}}, {"4 6", {4, 6}}};
  for (const Case &c : cases) {
    // WriteFile and not WriteBehind, because each round needs a fresh read; a pair cached in the
    // round before would hide the new one.
    WriteFile(std::string("[FormDesigner]\nGridPixelUnits=") + c.stored + "\n");
    EXPECT_EQ(GetFormDesignerGridPixelUnits(), c.want) << c.stored;
  }
}

}  // namespace
