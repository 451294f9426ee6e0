// An image copied into a binary field of a Koral table, as "replace binary"
// copies it, reads through the field as it reads from its file.
#include <gtest/gtest.h>

#include "data/engine/blob_files.h"
#include "data/engine/database_layer.h"
#include "data/engine/engine_object.h"
#include "data/engine/table_driver.h"
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_areas.h"
#include "foundation/foundation_test_support.h"
#include "images/image_oracle.h"
#include "images/image_services.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {
using namespace image_oracle;

class ImageFieldTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    previousPresenter_ = SetErrorPresenter(&presenter_);
    previous_ = StartTestDatabaseLayer();
    ASSERT_TRUE(IsEngineInitialised());
    // A level-5 table and a level-3 one, whose memo file ends each value
    // with a pair of 0x1A bytes, where a GIF holds single ones.
    for (const auto &[name, version] : {std::pair{"pictures5", 0x8B}, std::pair{"pictures3", 0x83}}) {
      std::string table =
          KoralTableBytes({{"TITLE", 'C', 8, 0}, {"PIC", 'B', 10, 0}}, {{"rose", ""}}, static_cast<uint8_t>(version));
      if (version == 0x8B) table[29] = 0x01;
      temp_.write(std::string(name) + ".dbf", table);
      temp_.write(std::string(name) + ".dbt", std::string(512, '\0').replace(0, 1, 1, '\1'));
    }
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
  }
  void TearDown() override {
    CloseAllWorkAreas();
    StopTestDatabaseLayer(previous_);
    SetErrorPresenter(previousPresenter_);
    ValueRuntimeTest::TearDown();
  }

  ScopedResourceLibrary resources_;
  RecordingPresenter presenter_;
  IErrorPresenter *previousPresenter_ = nullptr;
  IDatabaseLayerServices *previous_ = nullptr;
  TempDir temp_;
};

TEST_F(ImageFieldTest, AnImageInABinaryFieldReadsAsFromItsFile) {
  REQUIRE_ORACLE("convert");
  for (const char *tableName : {"pictures5", "pictures3"}) {
    for (const char *name : {"rose.gif", "rose.pcx", "rose.jpg"}) {
      SCOPED_TRACE(std::string(tableName) + " " + name);
      const std::string file = temp_.path() + "/" + name;
      ASSERT_EQ(RunTool("convert rose: -colors 100 '" + file + "'"), 0);
      TableRequest request;
      ASSERT_TRUE(ParseTableOpenName(tableName, request, kKoralFileType, 0, kChooseTableTitle));
      ASSERT_EQ(OpenTableInArea(request, 0, 0, -1, false), 0);
      CMerlaDriver &table = GetAreaTableDriver(0);
      table.GoToRecord(1, true);
      const CVar picture = *table.FindFieldReference("PIC");
      auto import = [&] {
        ImportFileToBlobField(*WorkAreaBlobOwner(picture), picture, WindowsName(file), kImportBinary, 0, true);
      };
      if (std::string(tableName) == "pictures3" && std::string(name) == "rose.pcx") {
        // This PCX holds two 0x1A bytes in a row, where a level-3 value
        // would end: it is refused rather than stored to read back cut.
        EXPECT_NE(RaisedError(import), 0);
        CloseAllWorkAreas();
        ASSERT_EQ(OpenTableInArea(request, 0, 0, -1, false), 0);
        GetAreaTableDriver(0).GoToRecord(1, true);
        CImageReader kept;
        kept.BindSource(true, nullptr, &*GetAreaTableDriver(0).FindFieldReference("PIC"));
        ASSERT_EQ(kept.Open(), 1);
        kept.ReadLength();
        int32_t code = 0;
        EXPECT_EQ(kept.DetectFormat(code, nullptr), 0);
        EXPECT_EQ(code, kImageGif) << "the field keeps the image it held";
        CloseAllWorkAreas();
        continue;
      }
      import();
      table.GoToRecord(1, true);

      Loaded fromFile = LoadImageFile(file);
      ASSERT_EQ(fromFile.loadResult, 0);
      CImageReader reader;
      reader.BindSource(true, nullptr, &picture);
      ASSERT_EQ(reader.Open(), 1);
      reader.ReadLength();
      int32_t code = 0;
      std::unique_ptr<CImageViewer> decoder;
      ASSERT_EQ(reader.DetectFormat(code, &decoder), 0);
      EXPECT_EQ(code, fromFile.code);
      EXPECT_EQ(reader.HeaderSkip(), 8) << "the typed header is skipped";
      ASSERT_EQ(decoder->Load(reader, nullptr), 0);
      EXPECT_SAME_PIXELS(DibRgb(*decoder), DibRgb(*fromFile.viewer), decoder->Width());
      CloseAllWorkAreas();
    }
  }
}

// The BLOB copies ask the image layer what image data is: formats that no
// first bytes tell (XBM's text, a metafile) keep the image type 0 on import
// and are exported under their own extension. Without the image layer they
// are data of no format.
TEST_F(ImageFieldTest, BlobCopiesTellImagesThroughTheImageLayer) {
  REQUIRE_ORACLE("convert");
  const std::string source = std::getenv("VELMORA_TEST_SOURCE_DIR");
  ASSERT_EQ(RunTool("convert rose: -monochrome '" + temp_.path() + "/rose.xbm'"), 0);
  struct Case {
    std::string file, extension;
  } cases[] = {
      {temp_.path() + "/rose.xbm", ".xbm"},
      {source + "/fuzz/corpus/wmf/small.wmf", ".wmf"},
  };
  for (bool installed : {true, false}) {
    InstallImageFileTypeOfMemory(nullptr);
    if (installed) InstallImageServices();
    for (const Case &c : cases) {
      SCOPED_TRACE(c.file + (installed ? " with the image layer" : " without it"));
      TableRequest request;
      ASSERT_TRUE(ParseTableOpenName("pictures5", request, kKoralFileType, 0, kChooseTableTitle));
      ASSERT_EQ(OpenTableInArea(request, 0, 0, -1, false), 0);
      CMerlaDriver &table = GetAreaTableDriver(0);
      table.GoToRecord(1, true);
      const CVar picture = *table.FindFieldReference("PIC");
      ImportFileToBlobField(*WorkAreaBlobOwner(picture), picture, WindowsName(c.file), kImportBinary, 0, true);
      table.GoToRecord(1, true);
      uint8_t head[8] = {};
      ASSERT_GT(table.OpenBlob(picture, 1), 8u);
      ASSERT_EQ(table.ReadBlobBytes(picture, 0, 8, head), 8u);
      table.FreeBlob(picture);
      EXPECT_EQ(head[2] | head[3] << 8, installed ? 0 : 0x100) << "the stored type";

      const std::string out = temp_.path() + "/out" + (installed ? "1" : "2") + c.extension.substr(1);
      ExportBlobFieldToFile(*WorkAreaBlobOwner(picture), kExportBinary, picture, WindowsName(out));
      const std::string named = out + (installed ? c.extension : "");
      EXPECT_EQ(ReadBytes(named), ReadBytes(c.file)) << named;
      CloseAllWorkAreas();
    }
  }
  InstallImageFileTypeOfMemory(nullptr);
}

}  // namespace
