// The typed header of Koral binary fields as work areas and rowsets meet it:
// an imported file gets a header with its binary type and comes back whole
// when exported, an append keeps one header over all the data, and data
// written without a header is never cut.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/access/rowset.h"
#include "data/engine/blob_files.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/file_stream.h"
#include "reports/table_script_fixture.h"

namespace {

std::string Header(uint16_t stored, uint32_t length) {
  std::string head(8, '\0');
  head[0] = 1;
  std::memcpy(head.data() + 2, &stored, 2);
  std::memcpy(head.data() + 4, &length, 4);
  return head;
}

const std::string kWave = std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(20, 'w');
const std::string kGif = "GIF89a" + std::string("\x01\x00\x01\x00\x00\x00\x00;", 8);
const std::string kPlain = "no picture at all";

class TypedBinaryTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    WriteMediaTable();
    // Each export writes over the last one's file without asking.
    ASSERT_EQ(Run("set safety off; use media"), "");
  }
  CMerlaDriver &Driver() { return GetAreaTableDriver(CurrentWorkArea()); }
  const CVar &Pic() { return *Driver().FindFieldReference("PIC"); }
  std::string Quoted(const std::string &name) { return "\"" + temp_ / name + "\""; }

  // The field's bytes as stored.
  std::string Stored() {
    const uint32_t size = Driver().OpenBlob(Pic(), 1);
    std::string bytes(size, '\0');
    if (size) bytes.resize(Driver().ReadBlobBytes(Pic(), 0, size, bytes.data()));
    Driver().FreeBlob(Pic());
    return bytes;
  }
  // What an export of the field writes.
  std::string Exported() {
    ExportBlobFieldToFile(*WorkAreaBlobOwner(Pic()), kExportBinary, Pic(), temp_ / "out.bin");
    return temp_.read(temp_ / "out.bin");
  }
  void Append(const std::string &name) {
    CFileStream stream;
    ASSERT_TRUE(stream.Open((temp_ / name).c_str(), CFile::modeRead, nullptr));
    Driver().ImportBlob(Pic(), stream, false, 0, false);
    Driver().CommitRecord();
  }
};

// Each import writes the header with the type the command or the data
// gives; the binary type and kind read it back, and the export leaves it
// out.
TEST_F(TypedBinaryTest, AnImportedFileGetsItsTypeAndIsExportedWhole) {
  temp_.write("in.wav", kWave);
  temp_.write("in.gif", kGif);
  temp_.write("in.txt", kPlain);
  const struct {
    const char *file;
    const char *clause;
    const std::string &data;
    uint16_t stored, type;
    int32_t kind;
  } cases[] = {
      // A RIFF WAVE file is a sound.
      {"in.wav", "", kWave, 0x400, 0x8000, 2},
      // An image keeps the type 0; data of no image format is an image.
      {"in.gif", "", kGif, 0, 0, 4},
      {"in.txt", "", kPlain, 0x100, 0x8001, 1},
      // A user type is stored above 0x7FFF; TYPE overrides the data's own.
      {"in.txt", " type 5", kPlain, 0x8004, 5, 4},
      {"in.wav", " type 32769", kWave, 0x100, 0x8001, 1},
      {"in.txt", " type 0", kPlain, 0x7FFF, 0, 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.file) + c.clause);
    ASSERT_EQ(Run(std::string("replace binary pic from ") + Quoted(c.file) + c.clause), "");
    EXPECT_EQ(Stored(), Header(c.stored, static_cast<uint32_t>(c.data.size())) + c.data);
    uint16_t type = 0xFFFF;
    EXPECT_TRUE(Driver().GetBinaryType(Pic(), type));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(Driver().GetBlobKind(Pic()), c.kind);
    EXPECT_EQ(Driver().GetBlobHeaderSize(Pic()), 8u);
    EXPECT_EQ(Exported(), c.data);
  }
  // A character field carries no binary type.
  uint16_t type = 0;
  EXPECT_FALSE(Driver().GetBinaryType(*Driver().FindFieldReference("NAME"), type));
}

// Bytes written straight into the field have no header: whatever their
// first 8 bytes look like, unless the leading word is 1 and the length
// covers exactly the rest, nothing is skipped.
TEST_F(TypedBinaryTest, DataWithoutAHeaderIsReadWhole) {
  const std::string cases[] = {
      "12345678 and more",
      Header(0x400, 99) + "length does not match",
      std::string("\x02\0", 2) + Header(0x400, 10).substr(2) + "0123456789",
      "short",
  };
  for (const std::string &data : cases) {
    SCOPED_TRACE(data);
    Driver().LockRecordForEdit(true);
    ASSERT_EQ(Driver().TruncateBlob(Pic(), 0), 0);
    ASSERT_EQ(Driver().WriteBlobBytes(Pic(), 0, static_cast<uint32_t>(data.size()), data.data()), 0);
    Driver().CommitRecord();
    EXPECT_EQ(Driver().GetBlobHeaderSize(Pic()), 0u);
    uint16_t type = 0xFFFF;
    EXPECT_TRUE(Driver().GetBinaryType(Pic(), type));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(Driver().GetBlobKind(Pic()), 1) << "a Koral binary field without a header holds an image";
    EXPECT_EQ(Exported(), data);
  }
}

// Appending keeps the one header in front, its length the whole data's;
// data without a header takes the new data after it and stays without one.
TEST_F(TypedBinaryTest, AppendingKeepsOneHeaderOverAllTheData) {
  temp_.write("in.wav", kWave);
  temp_.write("a.bin", "first part;");
  temp_.write("b.bin", "second part");
  ASSERT_EQ(Run("replace binary pic from " + Quoted("in.wav")), "");
  Append("a.bin");
  Append("b.bin");
  const std::string all = kWave + "first part;second part";
  EXPECT_EQ(Stored(), Header(0x400, static_cast<uint32_t>(all.size())) + all);
  uint16_t type = 0;
  EXPECT_TRUE(Driver().GetBinaryType(Pic(), type));
  EXPECT_EQ(type, 0x8000) << "the type stays the first data's";
  EXPECT_EQ(Exported(), all);

  Driver().LockRecordForEdit(true);
  ASSERT_EQ(Driver().TruncateBlob(Pic(), 0), 0);
  ASSERT_EQ(Driver().WriteBlobBytes(Pic(), 0, 4, "raw;"), 0);
  Driver().CommitRecord();
  Append("a.bin");
  EXPECT_EQ(Stored(), "raw;first part;");
  EXPECT_EQ(Exported(), "raw;first part;");
}

// A rowset's field object imports and exports through the same header; its
// own binary type and header size read it as the work area does, and an
// append through replaceFromFile keeps one header.
TEST_F(TypedBinaryTest, ARowsetsFieldImportsAndExportsThroughTheHeader) {
  temp_.write("in.wav", kWave);
  temp_.write("more.bin", "and more");
  RunCases({
      {"use", ""},
      {"q = new Query(\"select * from media\"); r = q.rowset; p = r.fields[\"pic\"]", ""},
      {"? p.replaceFromFile(" + Quoted("in.wav") + ") + \" \" + r.save()", "true true\n"},
      {"? p.copyToFile(" + Quoted("out.wav") + ")", "true\n"},
  });
  EXPECT_EQ(temp_.read(temp_ / "out.wav"), kWave);
  CXenoRowSet *rowset = Native("r", RowsetOf);
  ASSERT_NE(rowset, nullptr);
  const CVar &pic = rowset->FieldReference(1);
  uint16_t type = 0;
  EXPECT_TRUE(rowset->BinaryType(pic, type));
  EXPECT_EQ(type, 0x8000);
  EXPECT_EQ(rowset->Kind(1), 2);
  EXPECT_EQ(rowset->Subtype(1), 8);
  RunCases({
      {"? p.replaceFromFile(" + Quoted("more.bin") + ", \"append\") + \" \" + r.save()", "true true\n"},
      {"? p.replaceFromFile(" + Quoted("more.bin") + ", \"append\") + \" \" + r.save()", "true true\n"},
      {"? p.copyToFile(" + Quoted("out.bin") + ")", "true\n"},
  });
  EXPECT_EQ(temp_.read(temp_ / "out.bin"), kWave + "and moreand more");
  ASSERT_EQ(Run("use media"), "");
  const std::string all = kWave + "and moreand more";
  EXPECT_EQ(Stored(), Header(0x400, static_cast<uint32_t>(all.size())) + all);
}

}  // namespace
