// A test helper built on pxlib, a separate Paradox implementation: it
// prints the records of a table (never opening its BLOB file, which that
// library cannot read safely) and writes tables with BLOB values for our
// reader. Both commands print records in one text form so that a test can
// compare them with what the engine's driver reads.
//
//   pxlib_helper dump TABLE.DB
//   pxlib_helper write TABLE.DB COUNT      (writes TABLE.DB, .MB and .PX)
extern "C" {  // the library's header declares C functions without saying so
#include <paradox.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One record as "field|field|...": blank values print empty, BLOB values
// as their text when known ("-" otherwise).
std::string Line(pxdoc_t *doc, char *record, const std::vector<std::string> &blobs) {
  std::string line;
  pxfield_t *fields = PX_get_fields(doc);
  int offset = 0, blob = 0;
  for (int i = 0; i < PX_get_num_fields(doc); ++i) {
    pxfield_t &f = fields[i];
    char *at = record + offset;
    char text[128] = "";
    long l = 0;
    double d = 0;
    short s = 0;
    char b = 0;
    char *str = nullptr;
    if (i) line += '|';
    switch (f.px_ftype) {
      case pxfAlpha:
        if (PX_get_data_alpha(doc, at, f.px_flen, &str) > 0 && str) line += str;
        if (str) doc->free(doc, str);
        break;
      case pxfShort:
        if (PX_get_data_short(doc, at, f.px_flen, &s) > 0) std::snprintf(text, sizeof text, "%d", s);
        break;
      case pxfLong: case pxfAutoInc: case pxfDate: case pxfTime:
        if (PX_get_data_long(doc, at, f.px_flen, &l) > 0) std::snprintf(text, sizeof text, "%ld", l);
        break;
      case pxfNumber: case pxfCurrency: case pxfTimestamp:
        if (PX_get_data_double(doc, at, f.px_flen, &d) > 0) std::snprintf(text, sizeof text, "%.4f", d);
        break;
      case pxfLogical:
        if (PX_get_data_byte(doc, at, f.px_flen, &b) > 0) std::snprintf(text, sizeof text, "%s", b ? "T" : "F");
        break;
      case pxfBCD:
        if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char *>(at), f.px_fdc, &str) > 0 && str) line += str;
        if (str) doc->free(doc, str);
        break;
      default:
        line += blob < int(blobs.size()) ? blobs[size_t(blob)] : "-";
        ++blob;
        break;
    }
    line += text;
    offset += f.px_ftype == pxfBCD ? 17 : f.px_flen;
  }
  return line;
}

int Dump(const char *path) {
  pxdoc_t *doc = PX_new();
  if (PX_open_file(doc, path) < 0) return 2;
  std::printf("%d\n", PX_get_num_records(doc));
  std::vector<char> record(size_t(PX_get_recordsize(doc)));
  for (int n = 0; n < PX_get_num_records(doc); ++n) {
    if (!PX_get_record(doc, n, record.data())) return 3;
    std::printf("%s\n", Line(doc, record.data(), {}).c_str());
  }
  PX_close(doc);
  PX_delete(doc);
  return 0;
}

// The memo of record n: in the leader, in a shared block, or in a block of its own.
std::string Memo(int n) {
  std::string base = "note " + std::to_string(n) + " ";
  size_t length = n % 3 == 0 ? 6 : n % 3 == 1 ? 100 + n : 3000 + n;
  std::string text;
  while (text.size() < length) text += base;
  text.resize(length);
  return text;
}

int Write(const char *path, int count) {
  pxdoc_t *doc = PX_new();
  pxfield_t *fields = static_cast<pxfield_t *>(doc->malloc(doc, 6 * sizeof(pxfield_t), "fields"));
  // The document owns the fields and their names (PX_delete frees them).
  fields[0] = {PX_strdup(doc, "ID"), pxfLong, 4, 0};
  fields[1] = {PX_strdup(doc, "NAME"), pxfAlpha, 20, 0};
  fields[2] = {PX_strdup(doc, "AMOUNT"), pxfNumber, 8, 0};
  fields[3] = {PX_strdup(doc, "BORN"), pxfDate, 4, 0};
  fields[4] = {PX_strdup(doc, "FLAG"), pxfLogical, 1, 0};
  fields[5] = {PX_strdup(doc, "NOTE"), pxfMemoBLOb, 20, 0};
  if (PX_create_file(doc, fields, 6, path, pxfFileTypIndexDB) < 0) return 2;
  PX_set_value(doc, "numprimkeys", 1);
  PX_set_parameter(doc, "tablename", "PXMADE");
  std::string mb = std::string(path).substr(0, std::strlen(path) - 2) + "MB";
  if (PX_set_blob_file(doc, mb.c_str()) < 0) return 3;
  std::vector<char> record(size_t(PX_get_recordsize(doc)));
  std::printf("%d\n", count);
  for (int n = 1; n <= count; ++n) {
    std::memset(record.data(), 0, record.size());
    std::string who = "person " + std::to_string(n);
    std::string memo = Memo(n);
    PX_put_data_long(doc, record.data(), 4, n * 7);
    PX_put_data_alpha(doc, record.data() + 4, 20, who.data());
    PX_put_data_double(doc, record.data() + 24, 8, n * 1.25 - 100);
    PX_put_data_long(doc, record.data() + 32, 4, 700000 + n);
    PX_put_data_byte(doc, record.data() + 36, 1, n % 2 ? 1 : 0);
    PX_put_data_blob(doc, record.data() + 37, 20, memo.data(), int(memo.size()));
    if (PX_put_record(doc, record.data()) < 0) return 4;
    std::printf("%s\n", Line(doc, record.data(), {memo}).c_str());
  }
  PX_close(doc);
  PX_delete(doc);
  // The primary index, from the table read back without its BLOB file.
  pxdoc_t *table = PX_new();
  if (PX_open_file(table, path) < 0) return 5;
  std::string px = std::string(path).substr(0, std::strlen(path) - 2) + "PX";
  pxdoc_t *index = PX_new();
  pxfield_t *key = static_cast<pxfield_t *>(index->malloc(index, sizeof(pxfield_t), "key"));
  key[0] = {PX_strdup(index, "ID"), pxfLong, 4, 0};
  if (PX_create_file(index, key, 1, px.c_str(), pxfFileTypPrimIndex) < 0) return 6;
  if (PX_write_primary_index(table, index) < 0) return 7;
  PX_close(index);
  PX_delete(index);
  PX_close(table);
  PX_delete(table);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return Dump(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "write") == 0) return Write(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "usage: pxlib_helper dump TABLE.DB | write TABLE.DB COUNT\n");
  return 1;
}
