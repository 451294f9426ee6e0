// The catalog as the table layer holds it: a table of the catalog's shape
// opened in a work area, looked up by file name in the ways its PATH field
// allows, its titles read and written, entries removed, and file names
// resolved through its directory.
#include <gtest/gtest.h>

#include "data/engine/catalog.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "reports/table_script_fixture.h"

namespace {

const std::vector<KoralFieldSpec> catalogFields = {{"PATH", 'C', 120, 0}, {"FILE_NAME", 'C', 12, 0},
                                                   {"ALIAS", 'C', 8, 0},  {"TYPE", 'C', 3, 0},
                                                   {"TITLE", 'C', 40, 0}, {"CODE", 'N', 3, 0},
                                                   {"NOTE", 'C', 10, 0}};

class CatalogTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    directory_ = WindowsName(temp_.path()) + "\\";
    temp_.write("project.dbf", KoralTableBytes(catalogFields, {{"orders.dbf", "ORDERS.DBF", "", "dbf", "Orders"},
                                                               {directory_ + "Report.js", "REPORT.JS", "", "js",
                                                                "Monthly report"},
                                                               {":db:cust", "", "", "dbf", "Customers"}}));
    temp_.write("report.js", "");
  }
  void TearDown() override {
    SetCatalogSlot(-1);
    TableScriptTest::TearDown();
  }
  void OpenCatalog(const char *table) {
    ASSERT_EQ(Run(std::string("use ") + table + " in 5"), "");
    SetCatalogSlot(GetAreaSlot(4));
  }
  std::string directory_;
};

TEST_F(CatalogTest, ATableWithTheCatalogsShapeIsACatalog) {
  EXPECT_FALSE(IsCatalogTable()) << "none is open";
  EXPECT_EQ(GetCatalogDirectory(), "");
  OpenCatalog("project");
  EXPECT_TRUE(IsCatalogTable());
  EXPECT_TRUE(GetRuntimeSettings().catalogInUse);
  EXPECT_EQ(GetCatalogDirectory(), directory_);
  // All six fields, but a record of 180 bytes: not a catalog.
  std::vector<KoralFieldSpec> short180 = catalogFields;
  short180[0].width = 103;
  temp_.write("short.dbf", KoralTableBytes(short180, {}));
  ASSERT_EQ(Run("use short in 6"), "");
  EXPECT_EQ(GetAreaDriver(5)->GetRecordSize(), 180);
  EXPECT_FALSE(IsCatalogTable(*GetAreaDriver(5)));
  CloseCatalog();
  EXPECT_FALSE(GetRuntimeSettings().catalogInUse);
  EXPECT_EQ(GetCatalogDriver(), nullptr);
}

TEST_F(CatalogTest, FilesAreFoundByTheirPathInEveryForm) {
  OpenCatalog("project");
  std::string title;
  // The name itself in another case; the file-name part under the catalog's
  // directory; the full path made from a relative PATH.
  EXPECT_TRUE(GetCatalogTitle(directory_ + "report.JS", title));
  EXPECT_EQ(title, "Monthly report");
  EXPECT_TRUE(GetCatalogTitle(directory_ + "ORDERS.DBF", title));
  EXPECT_EQ(title, "Orders");
  EXPECT_TRUE(GetCatalogTitle(":DB:CUST", title));
  EXPECT_FALSE(GetCatalogTitle("missing.dbf", title));
  EXPECT_TRUE(SetCatalogTitle(directory_ + "orders.dbf", "All orders"));
  EXPECT_TRUE(GetCatalogTitle(directory_ + "orders.dbf", title));
  EXPECT_EQ(title, "All orders");
  EXPECT_TRUE(RemoveFromCatalog(directory_ + "report.js"));
  EXPECT_EQ(Run("select 5; ? deleted()"), "true\n");
}

TEST_F(CatalogTest, NamesResolveThroughTheCatalogsDirectory) {
  TableRequest request;
  request.tableName = "elsewhere\\report.js";
  EXPECT_FALSE(ResolveTableViaCatalog(request, "", true)) << "no catalog, no directory";
  EXPECT_TRUE(ResolveTableViaCatalog(request, directory_, true));
  EXPECT_EQ(request.tableName, directory_ + "report.js");
  OpenCatalog("project");
  request.tableName = "report.js";
  EXPECT_TRUE(ResolveTableViaCatalog(request, "", true));
  EXPECT_EQ(request.tableName, directory_ + "report.js");
  request.tableName = ":db:cust";
  EXPECT_TRUE(ResolveTableViaCatalog(request, "", true));
  EXPECT_EQ(request.tableName, ":db:cust");
  std::string name = "nowhere.txt";
  EXPECT_FALSE(ResolveFileViaCatalog(name, ""));
}

}  // namespace
