// The file dialog's filter list and the texts taken from it: the entries
// and the position selected for the initial name, the combined filters, the
// pattern a description carries, and the default extension, which is kept
// whole (a Linux name may have a long extension).
#include "shell/file_dialog_filter.h"

#include <gtest/gtest.h>

#include "foundation/foundation_test_support.h"
#include "foundation/settings_test_support.h"

namespace {

class FileDialogFilterTest : public SettingsFileTest {
 protected:
  ScopedResourceLibrary resources_;
};

TEST_F(FileDialogFilterTest, TheListedTypesAndTheInitialNamesTypeMakeTheFilter) {
  const int formsAndScripts[] = {12, 4};
  const int tables[] = {0, 1};
  struct Case {
    const int *types;
    int count;
    const char *initialName;
    const char *filter;
    int index;
  } cases[] = {
      {formsAndScripts, 2, "C:\\work\\a.jfm", "Scripts (*.js)|*.js|Forms (*.jfm)|*.jfm|", 2},
      {formsAndScripts, 2, "a.JFM", "Scripts (*.js)|*.js|Forms (*.jfm)|*.jfm|", 2},
      {formsAndScripts, 2, "notes.txt", "Scripts (*.js)|*.js|Forms (*.jfm)|*.jfm|", 1},
      {formsAndScripts, 2, "C:\\dir.jfm\\plain", "Scripts (*.js)|*.js|Forms (*.jfm)|*.jfm|", 1},
      {tables, 2, "x.db", "Koral tables (*.dbf)|*.dbf|Paradox tables (*.db)|*.db|", 2},
      {nullptr, 0, "x.db", "All files (*.*)|*.*|", 1},
      {nullptr, kTablesAndQueriesFilter, "x.db", "Tables and queries (*.dbf;*.db;*.sql)|*.dbf;*.db;*.sql|", 1},
      {nullptr, kScriptsAndFormsFilter, "", "Scripts and forms (*.js;*.jfm)|*.js;*.jfm|", 1},
      {nullptr, kImagesFilter, "", "Images (*.gif;*.jpg)|*.gif;*.jpg|", 1},
      {nullptr, 1004, "", "", 1},
  };
  for (const Case &c : cases) {
    std::string filter;
    EXPECT_EQ(BuildFileDialogFilter(c.types, c.count, filter, c.initialName), c.index) << c.initialName;
    EXPECT_EQ(filter, c.filter) << c.count << " " << c.initialName;
  }
}

// All types: all files first, then the types with an action text, or with
// "OlderFileTypes" off the types flagged as listed.
TEST_F(FileDialogFilterTest, AllTypesStartWithAllFilesAndFollowTheOlderTypesSetting) {
  std::string filter;
  EXPECT_EQ(BuildFileDialogFilter(nullptr, kAllFileTypes, filter, "a.js"), 13);
  EXPECT_EQ(filter.rfind("All files (*.*)|*.*|Koral tables (*.dbf)|*.dbf|Paradox tables (*.db)|*.db|", 0), 0u)
      << filter;
  EXPECT_NE(filter.find("|Programs (*.exe)|*.exe|"), std::string::npos) << "an action text";
  EXPECT_EQ(filter.find("Sounds"), std::string::npos) << "no action text";
  EXPECT_EQ(filter.find("All files", 1), std::string::npos) << "once";

  WriteFile("[Desktop]\nOlderFileTypes=0\n");
  BuildFileDialogFilter(nullptr, kAllFileTypes, filter, "");
  EXPECT_EQ(filter.find("Programs"), std::string::npos) << "not flagged as listed";
  EXPECT_NE(filter.find("|Compiled custom form classes (*.jco)|*.jco|"), std::string::npos) << "listed, no action";
}

TEST(FileDialogTexts, PatternsAndDefaultExtensions) {
  struct PatternCase {
    const char *description;
    const char *pattern;
  } patterns[] = {
      {"Forms (*.jfm)", "*.jfm"},
      {"Tables and queries (*.dbf;*.db;*.sql)", "*.dbf"},
      {"All files (*.*)", "*.*"},
      {"Files without extension", ""},
      {"Odd (*.x", "*.x"},
  };
  for (const PatternCase &c : patterns) EXPECT_EQ(FilterPatternOf(c.description), c.pattern) << c.description;

  struct ExtensionCase {
    const char *given;
    const char *extension;
  } extensions[] = {
      {".js", "js"}, {"*.dbf", "dbf"}, {"html", "html"}, {".shtml", "shtml"}, {"*.*", ""},
      {"*", ""},     {"a b", ""},      {"j?", ""},       {"tar.gz", ""},      {"", ""},
  };
  for (const ExtensionCase &c : extensions) EXPECT_EQ(DefaultExtensionOf(c.given), c.extension) << c.given;
}

}  // namespace
