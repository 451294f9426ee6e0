// velmo-mfdump: lists the records of a Windows metafile (plain or with the
// placeable header) or an enhanced metafile, one line each: offset, name,
// size and the first parameters, as the players will read them. A damaged
// metafile is listed up to the record that breaks it, which is named.
// Usage: velmo-mfdump FILE
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/metafile/metafile.h"

namespace {

// Recognises the kind of metafile from its first bytes and prints a line per record. main reads
// the whole file and passes it to ListWmf or ListEmf, which print the header and let GDI enumerate
// the records through a callback. A Walk travels through the callback's data argument and tracks
// the file offset, so that when enumeration stops early the offset names the record that broke it.
// Codes not in the name tables are still listed, as "(unknown)". The exit code is 0 for a whole
// file, 1 for an unreadable or damaged one and 2 for wrong usage.
const std::map<unsigned, const char *> kWmfNames = {
    {0x0000, "EOF"}, {0x001E, "SaveDC"}, {0x0035, "RealizePalette"}, {0x0037, "SetPalEntries"},
    {0x00F7, "CreatePalette"}, {0x0102, "SetBkMode"}, {0x0103, "SetMapMode"}, {0x0104, "SetROP2"},
    {0x0105, "SetRelAbs"}, {0x0106, "SetPolyFillMode"}, {0x0107, "SetStretchBltMode"},
    {0x0108, "SetTextCharExtra"}, {0x0127, "RestoreDC"}, {0x012C, "SelectClipRegion"}, {0x012D, "SelectObject"}, {0x012E, "SetTextAlign"},
    {0x0142, "DibCreatePatternBrush"}, {0x01F0, "DeleteObject"}, {0x01F9, "CreatePatternBrush"},
    {0x0201, "SetBkColor"}, {0x0209, "SetTextColor"}, {0x020B, "SetWindowOrg"}, {0x020C, "SetWindowExt"},
    {0x020D, "SetViewportOrg"}, {0x020E, "SetViewportExt"}, {0x020F, "OffsetWindowOrg"},
    {0x0211, "OffsetViewportOrg"}, {0x0213, "LineTo"}, {0x0214, "MoveTo"}, {0x0234, "SelectPalette"},
    {0x02FA, "CreatePenIndirect"}, {0x02FB, "CreateFontIndirect"}, {0x02FC, "CreateBrushIndirect"},
    {0x0324, "Polygon"}, {0x0325, "Polyline"}, {0x0415, "ExcludeClipRect"}, {0x0416, "IntersectClipRect"},
    {0x0418, "Ellipse"}, {0x041B, "Rectangle"}, {0x041F, "SetPixel"}, {0x0521, "TextOut"},
    {0x0538, "PolyPolygon"}, {0x0626, "Escape"}, {0x061C, "RoundRect"}, {0x061D, "PatBlt"},
    {0x06FF, "CreateRegion"}, {0x0817, "Arc"}, {0x081A, "Pie"}, {0x0830, "Chord"}, {0x0940, "DibBitBlt"},
    {0x0A32, "ExtTextOut"}, {0x0B41, "DibStretchBlt"}, {0x0D33, "SetDibToDev"}, {0x0F43, "StretchDIB"},
};

// Enhanced metafiles number their records independently of the older format, so the tables cannot
// be merged: 30 is INTERSECTCLIPRECT here, but 0x001E, the same number, is SaveDC above.
const std::map<unsigned, const char *> kEmfNames = {
    {1, "HEADER"}, {2, "POLYBEZIER"}, {3, "POLYGON"}, {4, "POLYLINE"}, {8, "POLYPOLYGON"}, {9, "SETWINDOWEXTEX"},
    {10, "SETWINDOWORGEX"}, {11, "SETVIEWPORTEXTEX"}, {12, "SETVIEWPORTORGEX"}, {14, "EOF"}, {15, "SETPIXELV"},
    {17, "SETMAPMODE"}, {18, "SETBKMODE"}, {19, "SETPOLYFILLMODE"}, {20, "SETROP2"}, {21, "SETSTRETCHBLTMODE"},
    {22, "SETTEXTALIGN"}, {24, "SETTEXTCOLOR"}, {25, "SETBKCOLOR"}, {27, "MOVETOEX"}, {29, "EXCLUDECLIPRECT"},
    {30, "INTERSECTCLIPRECT"}, {33, "SAVEDC"}, {34, "RESTOREDC"}, {35, "SETWORLDTRANSFORM"},
    {36, "MODIFYWORLDTRANSFORM"}, {37, "SELECTOBJECT"}, {38, "CREATEPEN"}, {39, "CREATEBRUSHINDIRECT"},
    {40, "DELETEOBJECT"}, {42, "ELLIPSE"}, {43, "RECTANGLE"}, {44, "ROUNDRECT"}, {45, "ARC"}, {46, "CHORD"}, {47, "PIE"}, {48, "SELECTPALETTE"},
    {49, "CREATEPALETTE"}, {52, "REALIZEPALETTE"}, {54, "LINETO"}, {70, "GDICOMMENT"},
    {75, "EXTSELECTCLIPRGN"}, {76, "BITBLT"}, {77, "STRETCHBLT"}, {80, "SETDIBITSTODEVICE"}, {81, "STRETCHDIBITS"},
    {82, "EXTCREATEFONTINDIRECTW"}, {83, "EXTTEXTOUTA"}, {84, "EXTTEXTOUTW"}, {86, "POLYGON16"},
    {87, "POLYLINE16"}, {91, "POLYPOLYGON16"}, {93, "CREATEMONOBRUSH"}, {94, "CREATEDIBPATTERNBRUSHPT"}, {95, "EXTCREATEPEN"},
};

const char *NameOf(const std::map<unsigned, const char *> &names, unsigned code) {
  auto found = names.find(code);
  return found == names.end() ? "(unknown)" : found->second;
}

// The callbacks advance offset only after printing a record, so it always points at the next one
// expected. It has no default because the first record's place differs between the two formats.
struct Walk {
  size_t offset;
  size_t records = 0;
};

// rdSize counts 16-bit words and includes the three that hold the size and the function. A LineTo
// of 5 words thus has 2 parameters and moves the offset on by 10 bytes. Returning 1 keeps the
// enumeration going.
int CALLBACK ListWmfRecord(HDC, HANDLETABLE *, METARECORD *record, int, LPARAM data) {
  auto &walk = *reinterpret_cast<Walk *>(data);
  std::printf("%8zu  %-22s %6u words", walk.offset, NameOf(kWmfNames, record->rdFunction), record->rdSize);
  // The subtraction is unsigned, so it needs a record of at least 3 words.
  const DWORD params = record->rdSize - 3;
  for (DWORD i = 0; i < params && i < 6; ++i) {
    // Parameters start 6 bytes into the record and print as signed, so 0xFFFF shows as -1. They
    // appear in stored order, which for this format is the last argument first: LineTo shows y
    // before x.
    WORD word;
    std::memcpy(&word, reinterpret_cast<const uint8_t *>(record) + 6 + 2 * i, 2);
    std::printf(" %d", static_cast<int16_t>(word));
  }
  std::printf(params > 6 ? " ...\n" : "\n");
  walk.offset += static_cast<size_t>(record->rdSize) * 2;
  ++walk.records;
  return 1;
}

// Here nSize is in bytes and includes 8 for the type and the size itself, so a record of 16 bytes
// has 2 parameters of 32 bits. The division drops a tail shorter than 4 bytes.
int CALLBACK ListEmfRecord(HDC, HANDLETABLE *, const ENHMETARECORD *record, int, LPARAM data) {
  auto &walk = *reinterpret_cast<Walk *>(data);
  std::printf("%8zu  %-22s %6u bytes", walk.offset, NameOf(kEmfNames, record->iType), record->nSize);
  const DWORD params = (record->nSize - 8) / 4;
  // Type 1 is the header record, whose fields ListEmf has already printed, so its parameters are
  // left out.
  for (DWORD i = 0; i < params && i < 6 && record->iType != 1; ++i) {
    int32_t value;
    std::memcpy(&value, reinterpret_cast<const uint8_t *>(record) + 8 + 4 * i, 4);
    std::printf(" %d", value);
  }
  std::printf(params > 6 && record->iType != 1 ? " ...\n" : "\n");
  walk.offset += record->nSize;
  ++walk.records;
  return 1;
}

// start is where the metafile proper begins: past the placeable header if there is one, otherwise
// 0. Adding it to the walk keeps the printed offsets relative to the file.
int ListWmf(const char *name, const std::vector<uint8_t> &bytes, size_t start) {
  HMETAFILE wmf = SetMetaFileBitsEx(static_cast<UINT>(bytes.size() - start), bytes.data() + start);
  if (!wmf) {
    std::fprintf(stderr, "velmo-mfdump: %s: not a Windows metafile (its header does not hold)\n", name);
    return 1;
  }
  METAHEADER header;
  std::memcpy(&header, bytes.data() + start, sizeof header);
  std::printf("%s: Windows metafile, version 0x%X, %u words declared, %zu bytes present, %u objects, largest record %u words\n",
              name, header.mtVersion, header.mtSize, bytes.size() - start, header.mtNoObjects, header.mtMaxRecord);
  Walk walk{start + sizeof header};
  // No device context is needed, as the callback only prints. ListWmfRecord never returns 0, so a
  // false result comes from the enumeration itself and is reported as damage.
  const bool whole = EnumMetaFile(nullptr, wmf, ListWmfRecord, reinterpret_cast<LPARAM>(&walk));
  DeleteMetaFile(wmf);
  if (!whole) {
    std::printf("damaged: the record at offset %zu runs past the end or has no end record before it\n", walk.offset);
    return 1;
  }
  std::printf("%zu records and the end record\n", walk.records);
  return 0;
}

int ListEmf(const char *name, const std::vector<uint8_t> &bytes) {
  HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  if (!emf) {
    std::fprintf(stderr, "velmo-mfdump: %s: not a metafile (neither header holds)\n", name);
    return 1;
  }
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(emf, sizeof h, &h);
  std::printf("%s: enhanced metafile, %u bytes, %u records, %u handles\n", name, h.nBytes, h.nRecords, h.nHandles);
  std::printf("bounds (%d, %d)-(%d, %d) pixels, frame (%d, %d)-(%d, %d) x 0.01 mm, reference %dx%d px, %dx%d mm\n",
              h.rclBounds.left, h.rclBounds.top, h.rclBounds.right, h.rclBounds.bottom, h.rclFrame.left,
              h.rclFrame.top, h.rclFrame.right, h.rclFrame.bottom, h.szlDevice.cx, h.szlDevice.cy,
              h.szlMillimeters.cx, h.szlMillimeters.cy);
  // The description is optional and its place comes from the file, so it is used only if it starts
  // after the fixed header and inside the bytes present.
  if (h.nDescription && h.offDescription >= sizeof h && h.offDescription < bytes.size()) {
    std::string text;
    // nDescription counts 16-bit characters, and the second test stops the loop at the end of the
    // file if the count claims more. Only the low byte of each character is kept. Zeros separate
    // the parts and become bars, so "app", "title" and the closing zeros print as app|title||.
    for (size_t i = 0; i < h.nDescription && h.offDescription + 2 * i + 1 < bytes.size(); ++i) {
      const uint8_t c = bytes[h.offDescription + 2 * i];
      text += c ? static_cast<char>(c) : '|';
    }
    std::printf("description \"%s\"\n", text.c_str());
  }
  // The header of an enhanced metafile is itself its first record, so the walk starts at 0 and the
  // header is part of the count.
  Walk walk{0};
  const bool whole = EnumEnhMetaFile(nullptr, emf, ListEmfRecord, &walk, nullptr);
  DeleteEnhMetaFile(emf);
  if (!whole) {
    std::printf("damaged: the record at offset %zu runs past the end or has no end record before it\n", walk.offset);
    return 1;
  }
  std::printf("%zu records\n", walk.records);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmo-mfdump FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "velmo-mfdump: %s: cannot be opened\n", argv[1]);
    return 1;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PLACEABLEMETAHEADER placeable;
  if (bytes.size() >= sizeof placeable) {
    std::memcpy(&placeable, bytes.data(), sizeof placeable);
    // The placeable header is an optional prefix with its own key, so it is tested before the
    // formats proper. A wrong checksum is only reported, and the listing goes on.
    if (placeable.key == kPlaceableKey) {
      const WORD sum = PlaceableChecksum(placeable);
      std::printf("placeable header: box (%d, %d)-(%d, %d), %u units per inch, checksum 0x%04X (%s)\n",
                  placeable.left, placeable.top, placeable.right, placeable.bottom, placeable.inch, placeable.checksum,
                  sum == placeable.checksum ? "right" : "wrong");
      return ListWmf(argv[1], bytes, sizeof placeable);
    }
  }
  // An enhanced metafile has its signature at byte 40, so 44 bytes must be present before the
  // comparison. Everything else goes to ListWmf, which prints an error if GDI refuses the bytes.
  if (bytes.size() >= 44 && std::memcmp(bytes.data() + 40, " EMF", 4) == 0) return ListEmf(argv[1], bytes);
  return ListWmf(argv[1], bytes, 0);
}
