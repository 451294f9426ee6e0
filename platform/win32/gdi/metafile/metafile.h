// Windows metafiles (WMF) and enhanced metafiles (EMF): recording DCs that
// write one record per drawing call, players that turn the records back into
// calls on any DC, and the handles that hold a metafile's bytes. Both formats
// are the standard binary ones, so the files we write open elsewhere and the
// files we are given play here. Metafiles come from outside (pasted pictures,
// image files, table fields), so every record is checked against the bytes it
// lies in and against the handle table before it is played.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/gdi/gdi_types.h"

struct HMETAFILE__;
typedef HMETAFILE__ *HMETAFILE;
struct HENHMETAFILE__;
typedef HENHMETAFILE__ *HENHMETAFILE;

#define OBJ_METADC 4
#define OBJ_METAFILE 9
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

#define MM_TEXT_PICTURE MM_TEXT

#pragma pack(push, 2)
struct METAHEADER {
  WORD mtType;  // 1 in memory, 2 on disk
  WORD mtHeaderSize;  // in words: 9
  WORD mtVersion;  // 0x300
  DWORD mtSize;  // the whole metafile, in words
  WORD mtNoObjects;
  DWORD mtMaxRecord;  // the largest record, in words
  WORD mtNoParameters;
};
#pragma pack(pop)
static_assert(sizeof(METAHEADER) == 18);

// Records follow each other at word boundaries, so the record is packed.
#pragma pack(push, 2)
struct METARECORD {
  DWORD rdSize;  // in words, these six bytes included
  WORD rdFunction;
  WORD rdParm[1];
};
#pragma pack(pop)

struct HANDLETABLE {
  HGDIOBJ objectHandle[1];
};

struct METAFILEPICT {
  LONG mm;
  LONG xExt;
  LONG yExt;
  HMETAFILE hMF;
};

// The placeable header that precedes a WMF in a file: 22 bytes.
#pragma pack(push, 2)
struct PLACEABLEMETAHEADER {
  DWORD key;  // 0x9AC6CDD7
  WORD hmf;
  short left, top, right, bottom;
  WORD inch;  // units per inch
  DWORD reserved;
  WORD checksum;  // XOR of the ten words before it
};
#pragma pack(pop)
static_assert(sizeof(PLACEABLEMETAHEADER) == 22);
constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
// The checksum a placeable header should carry.
WORD PlaceableChecksum(const PLACEABLEMETAHEADER &header);

struct SIZEL {
  LONG cx;
  LONG cy;
};
typedef RECT RECTL;

struct ENHMETAHEADER {
  DWORD iType;  // EMR_HEADER
  DWORD nSize;
  RECTL rclBounds;  // device pixels, inclusive
  RECTL rclFrame;  // 0.01 mm, inclusive
  DWORD dSignature;  // " EMF"
  DWORD nVersion;
  DWORD nBytes;
  DWORD nRecords;
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;  // in UTF-16 units
  DWORD offDescription;
  DWORD nPalEntries;
  SIZEL szlDevice;  // the reference device, pixels
  SIZEL szlMillimeters;  // and millimetres
};
static_assert(sizeof(ENHMETAHEADER) == 88);
constexpr DWORD kEnhMetaSignature = 0x464D4520;

struct ENHMETARECORD {
  DWORD iType;
  DWORD nSize;  // bytes
  DWORD dParm[1];
};

typedef int(CALLBACK *MFENUMPROC)(HDC, HANDLETABLE *, METARECORD *, int, LPARAM);
typedef int(CALLBACK *ENHMFENUMPROC)(HDC, HANDLETABLE *, const ENHMETARECORD *, int, LPARAM);

// ---- Windows metafiles ----
HDC CreateMetaFile(LPCSTR file);
HMETAFILE CloseMetaFile(HDC hdc);
HMETAFILE GetMetaFile(LPCSTR file);
HMETAFILE CopyMetaFile(HMETAFILE metafile, LPCSTR file);
BOOL DeleteMetaFile(HMETAFILE metafile);
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE *data);
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID data);
BOOL PlayMetaFile(HDC hdc, HMETAFILE metafile);
BOOL EnumMetaFile(HDC hdc, HMETAFILE metafile, MFENUMPROC proc, LPARAM data);
BOOL PlayMetaFileRecord(HDC hdc, HANDLETABLE *table, METARECORD *record, UINT objects);

// ---- enhanced metafiles ----
HDC CreateEnhMetaFile(HDC reference, LPCSTR file, const RECT *frame, LPCSTR description);
HENHMETAFILE CloseEnhMetaFile(HDC hdc);
HENHMETAFILE GetEnhMetaFile(LPCSTR file);
HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE metafile, LPCSTR file);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE *data);
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE data);
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER *header);
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE metafile, const RECT *rect);
BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE metafile, ENHMFENUMPROC proc, LPVOID data, const RECT *rect);
