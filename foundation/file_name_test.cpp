// The parts of a file name: extensions, the file-name part, compiled twins,
// backup names, quoting, and the table-open request's display name.
#include "foundation/file_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/file_types.h"
#include "foundation/foundation_test_support.h"
#include "foundation/open_table_request.h"
#include "tests/support/foundation/upper_floor_doubles.h"

namespace {

// Pins down the text rules for file names, mostly with tables of inputs and expected results run
// through the functions that split, retype, quote and back up a name. Many of those functions edit
// the name in place, so the loops build a new CFileName for each call. The backup tests also
// depend on the volume's longest component, which the fixture lets them change. This first test
// covers the length limit, where excess text is cut without an error: "abc" takes only 256 of the
// 300 appended characters.
TEST(FileName, HoldsAtMost259Characters) {
  std::string longText(300, 'x');
  CFileName name = longText.c_str();
  EXPECT_EQ(name.Length(), 259);
  name = "abc";
  name.Append(longText.c_str());
  EXPECT_EQ(name.Length(), 259);
  name = nullptr;
  EXPECT_TRUE(name.IsEmpty());
  name = "abcdef";
  // The source lies inside the name's own buffer, so the assignment has to cope with overlap.
  name = name.Text() + 2;  // overlapping copy
  EXPECT_STREQ(name, "cdef");
}

TEST(FileName, ExtensionsAndNameParts) {
  // A dot counts only in the last part, so the one in C:\A.B gives no extension. A drive colon
  // ends the directory for the file-name part but not for CutToDirectory, which leaves a name
  // without a slash whole.
  struct Case {
    const char *name;
    const char *extension;  // null: none
    const char *part;
    const char *base;
    const char *directory;
  } cases[] = {
      {"C:\\DIR\\FILE.TXT", ".TXT", "FILE.TXT", "FILE", "C:\\DIR"},
      {"C:\\A.B\\FILE", nullptr, "FILE", "FILE", "C:\\A.B"},
      {"C:FILE.X.Y", ".Y", "FILE.X.Y", "FILE.X", "C:FILE.X.Y"},
      {"dir/sub\\name.", ".", "name.", "name", "dir/sub"},
      {"a/b.c/d", nullptr, "d", "d", "a/b.c"},
      {"PLAIN", nullptr, "PLAIN", "PLAIN", "PLAIN"},
      {".profile", ".profile", ".profile", "", ".profile"},
  };
  for (const auto &c : cases) {
    const char *extension = FindFileExtension(c.name);
    if (c.extension) {
      ASSERT_NE(extension, nullptr) << c.name;
      EXPECT_STREQ(extension, c.extension) << c.name;
    } else {
      EXPECT_EQ(extension, nullptr) << c.name;
    }
    EXPECT_STREQ(GetFileNamePart(c.name), c.part) << c.name;
    CFileName base = c.name;
    EXPECT_STREQ(GetBaseFileName(base.Buffer()), c.base) << c.name;
    CFileName directory = c.name;
    CutToDirectory(directory.Buffer());
    EXPECT_STREQ(directory, c.directory) << c.name;
  }
  EXPECT_EQ(FindFileExtensionOrNull(nullptr), nullptr);
  CFileName stripped = "C:\\A.B\\FILE.TXT";
  StripFileExtension(stripped.Buffer());
  EXPECT_STREQ(stripped, "C:\\A.B\\FILE");
}

TEST(FileName, TypeExtensionsAndCompiledTwins) {
  CFileName name = "C:\\A.B\\FILE";
  SetFileTypeExtension(name, 12);
  EXPECT_STREQ(name, "C:\\A.B\\FILE.js");
  SetFileTypeExtension(name, 0);
  EXPECT_STREQ(name, "C:\\A.B\\FILE.dbf");
  // Type 41 has no extension, so the old one is removed; the dot in the directory stays.
  SetFileTypeExtension(name, 41);
  EXPECT_STREQ(name, "C:\\A.B\\FILE");

  // The last character of an extension becomes a capital O, as in .jfm to .jfO, while a missing or
  // empty extension becomes .jo. The result is true only when that capital O was there already, so
  // x.jo still changes and gives false.
  struct Case {
    const char *source;
    const char *compiled;
    bool already;
  } cases[] = {
      {"PROG.JS", "PROG.JO", false}, {"PROG.JO", "PROG.JO", true}, {"PROG", "PROG.jo", false},
      {"PROG.", "PROG.jo", false},   {"form.jfm", "form.jfO", false}, {"lib.cc", "lib.cO", false},
      {"x.jo", "x.jO", false},       {"D.IR\\PROG", "D.IR\\PROG.jo", false},
  };
  for (const auto &c : cases) {
    CFileName twin = c.source;
    EXPECT_EQ(MakeCompiledFileName(twin), c.already) << c.source;
    EXPECT_STREQ(twin, c.compiled) << c.source;
  }
  // The extension is matched without regard to case, as a.JCF shows.
  for (const char *source : {"a.jfm", "a.JCF", "a.cc", "a.jrp", "a.js", "a.h"}) EXPECT_TRUE(IsSourceFileName(source)) << source;
  for (const char *other : {"a.jo", "a.dbf", "a", "a.txt"}) EXPECT_FALSE(IsSourceFileName(other)) << other;
  EXPECT_FALSE(IsSourceFileName(nullptr));
}

TEST(FileName, QuotingAndUnquoting) {
  // A space, comma or forward slash calls for quotes in either mode. The length check adds names
  // such as LONGERNAME with ten letters or LONGFILENAME with twelve, but not the seven-letter
  // extension LONGEXT.
  struct Case {
    const char *name;
    bool needs;         // without the length check
    bool needsLengths;  // with it
    const char *quoted;
  } cases[] = {
      {"MY FILE.JS", true, true, "\"MY FILE.JS\""},
      {"C:\\DIR\\A,B", true, true, "\"C:\\DIR\\A,B\""},
      {"C:/DIR/F", true, true, "\"C:/DIR/F\""},
      {":ALIAS:TABLE", false, true, ":ALIAS:TABLE"},
      {":MY ALIAS:T", true, true, ":MY ALIAS:T"},
      {"\"MY FILE\"", true, true, "\"MY FILE\""},
      {"C:\\LONGERNAME\\F.TXT", false, true, "C:\\LONGERNAME\\F.TXT"},
      {"C:\\DIR\\NAME.LONGEXT", false, false, "C:\\DIR\\NAME.LONGEXT"},
      {"C:\\DIR\\LONGFILENAME.TXT", false, true, "C:\\DIR\\LONGFILENAME.TXT"},
      {"PLAIN.DBF", false, false, "PLAIN.DBF"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CFileName::NeedsQuotes(c.name, false), c.needs) << c.name;
    EXPECT_EQ(CFileName::NeedsQuotes(c.name, true), c.needsLengths) << c.name;
    CString quoted;
    // Quotes are added only for the needs of the mode without lengths, and not to a name that
    // starts with a colon or is quoted already.
    CFileName::GetQuoted(c.name, quoted);
    EXPECT_STREQ(quoted, c.quoted) << c.name;
  }
  // The text ends at the closing quote and what follows is dropped; without a closing quote it
  // runs to the end.
  struct Unquote {
    const char *name;
    const char *plain;
  } unquotes[] = {
      {"\"MY FILE.JS\"", "MY FILE.JS"}, {"\"A\" rest", "A"}, {"\"OPEN", "OPEN"}, {"PLAIN", "PLAIN"}, {"", ""},
  };
  for (const auto &u : unquotes) {
    CString plain;
    UnquoteFileName(u.name, plain);
    EXPECT_STREQ(plain, u.plain) << u.name;
  }
}

class BackupNameTest : public VolumeFixture {
 protected:
  ScopedResourceLibrary resources;
};

TEST_F(BackupNameTest, PrefixOnLongNameVolumesElseExtension) {
  CFileName name = "D:\\DIR\\A.DBF";
  // With long names the given extension is not used: the prefix alone tells the backup from the
  // original, which keeps .DBF.
  MakeBackupFileName(name, ".DBK");
  EXPECT_STREQ(name, "D:\\DIR\\Backup of A.DBF");
  name = "REL.TXT";  // on the default volume, D:
  MakeBackupFileName(name, nullptr);
  EXPECT_STREQ(name, "Backup of REL.TXT");

  // Twelve characters are just enough for an 8.3 name, so from here on the backup differs by its
  // extension instead of a prefix. This has to follow the long-name checks, which use the same
  // volume.
  ASSERT_TRUE(SetVolumeMaxComponentLength("D:", 12));
  // Without a given extension the last character becomes K, so .DBF turns into .DBK, and a name
  // with no extension loses its own last letter: C becomes K.
  struct Case {
    const char *name;
    const char *extension;
    const char *backup;
  } cases[] = {
      {"D:\\DIR\\A.DBF", ".DBK", "D:\\DIR\\A.DBK"},
      {"D:\\DIR\\A", ".TBK", "D:\\DIR\\A.TBK"},
      {"D:\\DIR\\A.DBF", nullptr, "D:\\DIR\\A.DBK"},
      {"D:\\A.B\\C", nullptr, "D:\\A.B\\K"},
  };
  for (const auto &c : cases) {
    CFileName backup = c.name;
    MakeBackupFileName(backup, c.extension);
    EXPECT_STREQ(backup, c.backup) << c.name;
  }
}

TEST_F(BackupNameTest, ALongNamesBackupKeepsItsNameUpTo259Characters) {
  // The directory takes 204 characters and the file 54, so the original fits with 258. The
  // ten-character prefix makes 268, and the cut to 259 drops .DBF and five of the f's.
  std::string directory = "D:\\" + std::string(200, 'd') + "\\";
  std::string file = std::string(50, 'f') + ".DBF";
  CFileName name = (directory + file).c_str();
  MakeBackupFileName(name, nullptr);
  EXPECT_EQ(std::string(name.Text()), (directory + "Backup of " + file).substr(0, 259));
}

TEST(OpenTableRequest, RequestsAndTheirDisplayNames) {
  OpenTableRequest request;
  InitOpenTableSpec(request);
  EXPECT_EQ(request.tableType, 1);
  EXPECT_EQ(request.database, nullptr);
  EXPECT_STREQ(request.tableName, "");
  InitOpenTableSpecOfType(request, 2);
  EXPECT_EQ(request.tableType, 2);

  // The database name is still empty here, so only the table name is shown, quoted for its space.
  std::strcpy(request.tableName, "MY TABLE.DB");
  CString text;
  FormatTableName(request, ':', text);
  EXPECT_STREQ(text, "\"MY TABLE.DB\"");
  // With a database name the separator stands both before it and between the two names.
  std::strcpy(request.databaseName, "SALES");
  std::strcpy(request.tableName, "CUSTOMER");
  FormatTableName(request, ':', text);
  EXPECT_STREQ(text, ":SALES:CUSTOMER");

  FakeDatabaseLayer database;
  EXPECT_FALSE(IsCurrentTableTypeTwo());
  // The answer follows the layer's present table type, so changing the field is enough to turn it.
  database.tableType = kParadoxTableType;
  EXPECT_TRUE(IsCurrentTableTypeTwo());
}

}  // namespace
