// Image lists: a row of equal-sized images in one colour bitmap, with a
// monochrome mask beside it when made with ILC_MASK, drawn opaque or with
// their masked parts showing what lies below. Handles are checked: a
// destroyed list's handle fails every call.
#pragma once

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

struct IMAGELIST__;
typedef IMAGELIST__ *HIMAGELIST;

#define ILC_MASK 0x0001
#define ILC_COLOR 0x0000
#define ILC_COLORDDB 0x00FE
#define ILC_COLOR4 0x0004
#define ILC_COLOR8 0x0008
#define ILC_COLOR16 0x0010
#define ILC_COLOR24 0x0018
#define ILC_COLOR32 0x0020

#define ILD_NORMAL 0x0000
#define ILD_TRANSPARENT 0x0001
#define ILD_MASK 0x0010

#define CLR_NONE 0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L

// ---- ImageList_Create ----
// Null for a size below 1.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
// ---- ImageList_Destroy ----
BOOL ImageList_Destroy(HIMAGELIST himl);
// ---- ImageList_GetImageCount ----
int ImageList_GetImageCount(HIMAGELIST himl);
// ---- ImageList_GetIconSize ----
BOOL ImageList_GetIconSize(HIMAGELIST himl, int *cx, int *cy);
// ---- ImageList_Add ----
// Adds the bitmap's width / cx images (the mask, when the list has one and
// one is given, is copied beside them: 1 where the image is see-through).
// Answers the first new index, or -1.
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
// ---- ImageList_AddMasked ----
// The mask is made from the key colour; those pixels of the image become
// black so that a masked draw shows the background there.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
// ---- ImageList_Remove ----
// Index -1 removes every image.
BOOL ImageList_Remove(HIMAGELIST himl, int i);
// ---- ImageList_SetBkColor ----
// The colour the masked parts are filled with (CLR_NONE: see-through);
// answers the previous one.
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
COLORREF ImageList_GetBkColor(HIMAGELIST himl);
// ---- ImageList_Draw ----
// ILD_NORMAL: masked parts in the background colour (see-through when
// CLR_NONE); ILD_TRANSPARENT: see-through; ILD_MASK: the mask alone.
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
