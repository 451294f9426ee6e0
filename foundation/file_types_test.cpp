// The file-type table: lookups by extension, the accessors of a type's texts
// and flags, the dialog groups, preferred types and category lists.
#include "foundation/file_types.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/file_type_list.h"
#include "foundation/foundation_test_support.h"

namespace {

TEST(FileTypes, TypeOfAnExtension) {
  // ".txt" stands in three rows and must give the first, 38. "dbf" fails because the dot is part
  // of the stored extension.
  struct Case {
    const char *extension;
    int type;
  } cases[] = {
      {".dbf", 0}, {".DBF", 0}, {".Dbf", 0}, {".db", 1}, {".JS", 12}, {".jo", 13}, {".txt", 38},
      {".tiff", 26}, {".*", 42}, {".xyz", 41}, {"", 41}, {nullptr, 41}, {"dbf", 41},
  };
  for (const auto &c : cases) EXPECT_EQ(GetFileTypeFromExtension(c.extension), c.type) << (c.extension ? c.extension : "null");
  EXPECT_STREQ(GetFileTypeExtension(0), ".dbf");
  EXPECT_STREQ(GetFileTypeExtension(16), ".shtml");
  EXPECT_STREQ(GetFileTypeExtension(41), "");
  EXPECT_STREQ(GetFileTypeExtension(48), "");  // outside the table: no type
  EXPECT_STREQ(GetFileTypeExtension(-1), "");
  EXPECT_EQ(GetFormFileType(), 4);
  EXPECT_EQ(GetCustomFormFileType(), 6);
  EXPECT_EQ(GetReportFileType(), 10);
  EXPECT_EQ(GetScriptFileType(), 12);
  EXPECT_EQ(GetCompiledScriptFileType(), 13);
}

TEST(FileTypes, TextsFlagsAndBitmapsOfAType) {
  // The action texts are loaded from resources, so the library has to be in place before the first
  // of them is requested.
  ScopedResourceLibrary resources;
  EXPECT_STREQ(GetFileTypePrimaryActionText(4), "&Run Form");
  EXPECT_STREQ(GetFileTypeSecondaryActionText(4), "&Design Form");
  // Types 5, 6 and 7 cover the partial rows: 5 has only the first text, 6 only the second, and 7
  // neither.
  EXPECT_EQ(GetFileTypeSecondaryActionText(5), nullptr);
  EXPECT_EQ(GetFileTypePrimaryActionText(6), nullptr);
  EXPECT_TRUE(HasFileTypeActionText(6));
  EXPECT_FALSE(HasFileTypeActionText(7));
  EXPECT_EQ(GetFileTypeFilterTextId(21), 22062);
  EXPECT_EQ(GetFileTypeResourceId(14), 629);
  EXPECT_EQ(GetFileTypeResourceId(18), -1);
  struct Case {
    int type;
    int bits[4];
  } cases[] = {
      {4, {1, 1, 1, 0}},   // 0x07
      {14, {1, 1, 0, 1}},  // 0x0b
      {21, {1, 1, 0, 0}},  // 0x13: the preferred flag is not one of these
      {38, {0, 0, 0, 1}},
      {41, {0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(GetFileTypeFlagBit0(c.type), c.bits[0]) << c.type;
    EXPECT_EQ(GetFileTypeFlagBit1(c.type), c.bits[1]) << c.type;
    EXPECT_EQ(GetFileTypeFlagBit2(c.type), c.bits[2]) << c.type;
    EXPECT_EQ(GetFileTypeFlagBit3(c.type), c.bits[3]) << c.type;
  }
  // Rows 30 and 31 are the last image and the sound type after it, the edge of the category.
  EXPECT_TRUE(IsImageFileType(30));
  EXPECT_FALSE(IsImageFileType(31));
}

TEST(FileTypes, DialogGroups) {
  struct Case {
    int type;
    std::vector<int> group;
  } cases[] = {
      {0, {0, 1}}, {1, {1, 0}}, {2, {2, 3}}, {3, {2, 3}}, {4, {12, 13, 4}}, {12, {12, 13, 4}},
      {13, {12, 13, 4}}, {14, {15, 14}}, {15, {15, 14}}, {39, {40, 39}}, {40, {40, 39}}, {10, {10}},
      {43, {43}}, {38, {38}}, {99, {41}},
  };
  for (const auto &c : cases) {
    int types[3] = {-1, -1, -1};
    int count = GetFileTypeFilterList(c.type, types);
    // Only the first count entries are compared, so the -1 left in unused slots does not matter.
    EXPECT_EQ(std::vector<int>(types, types + count), c.group) << c.type;
  }
}

// Copies a list into a vector so that it can be compared, order included, with an expected one.
std::vector<int> Types(const CFileTypeList &list) {
  int types[kFileTypeCount];
  return std::vector<int>(types, types + list.CopyTypes(types, kFileTypeCount));
}

TEST(FileTypes, CategoryListsPutThePreferredTypeFirst) {
  // Relies on the table's initial flags, so it must run before the calls below change them. Type
  // 21 moves ahead of 20 and the rest keep table order.
  EXPECT_EQ(Types(CFileTypeList(kCategoryImages)), (std::vector<int>{21, 20, 22, 23, 24, 25, 26, 27, 28, 29, 30}));
  EXPECT_EQ(GetPreferredFileType(kCategoryImages), 21);
  EXPECT_EQ(GetPreferredFileType(kCategoryTables), 41);

  SetPreferredFileType(1);
  EXPECT_EQ(GetPreferredFileType(kCategoryTables), 1);
  CFileTypeList list(kCategoryTables);
  // The queries have no preferred type yet, so 2 and 3 are simply appended after 1 and 0.
  list.AddCategory(kCategoryQueries);
  EXPECT_EQ(Types(list), (std::vector<int>{1, 0, 2, 3}));
  SetPreferredFileType(3);
  // Adding the category again repeats its types: 2 goes to the end, then 3, now preferred, goes to
  // the front of the whole list and not of its own category.
  list.AddCategory(kCategoryQueries);
  EXPECT_EQ(Types(list), (std::vector<int>{3, 1, 0, 2, 3, 2}));
  SetPreferredFileType(0);  // moves the flag within its category
  EXPECT_EQ(GetPreferredFileType(kCategoryTables), 0);
  EXPECT_EQ(GetFileTypeFlagBit0(1), 1);  // the other flags stay

  SetPreferredFileType(22);
  EXPECT_EQ(Types(CFileTypeList(kCategoryImages)).front(), 22);
  // Type 21 has lost the preferred flag to 22 but keeps bit 0x01.
  EXPECT_EQ(GetFileTypeFlagBit0(21), 1);
  int few[2];
  // Eleven images are cut to the capacity of 2, starting with the preferred one.
  EXPECT_EQ(CFileTypeList(kCategoryImages).CopyTypes(few, 2), 2);
  EXPECT_EQ(few[0], 22);
  // The images get their preferred type back; tables and queries, which have
  // none at the start, keep one (no other test lists them).
  SetPreferredFileType(21);
}

}  // namespace
