// Image lists over a compatible colour bitmap and a monochrome mask, grown as
// images are added.
#include "platform/win32/comctl/image_list.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_thread.h"

namespace {

// Keeps each image list as one row of pixels, image i starting at x = i * cx, in a colour bitmap
// and, for masked lists, a one-bit bitmap of the same layout. A handle is just a key into a table,
// so the calls that take one look its record up first and fail when there is none. Adding reserves
// room, copies the new pixels in behind the old ones and raises the count last, so an add that
// can't get room leaves the list as it was. Drawing combines mask and colour with raster
// operations that depend on the destination's text and background colours.
struct ImageListRecord {
  int cx, cy;
  bool masked;
  int count = 0;
  // Slots the bitmaps have room for, of which the first `count` are in use. While this is 0 both
  // bitmaps are null.
  int capacity = 0;
  int grow;
  HBITMAP colour = nullptr;
  HBITMAP mask = nullptr;
  COLORREF background = CLR_NONE;
};

std::map<HIMAGELIST, std::unique_ptr<ImageListRecord>> &ImageListTable() {
  static std::map<HIMAGELIST, std::unique_ptr<ImageListRecord>> table;
  return table;
}

ImageListRecord *FindImageList(HIMAGELIST himl) {
  auto &table = ImageListTable();
  auto it = table.find(himl);
  return it == table.end() ? nullptr : it->second.get();
}

// Copies a w x h block between two bitmaps.
void CopyImageListBits(HBITMAP to, int tx, int ty, HBITMAP from, int fx, int fy, int w, int h, DWORD rop = SRCCOPY) {
  // BLACKNESS reads no source, which is why ImageList_Add can pass a null `from` with it.
  HDC screen = GetDC(nullptr);
  HDC dst = CreateCompatibleDC(screen), src = CreateCompatibleDC(screen);
  HGDIOBJ oldDst = SelectObject(dst, to), oldSrc = SelectObject(src, from);
  BitBlt(dst, tx, ty, w, h, src, fx, fy, rop);
  // The former bitmaps go back in before the DCs are deleted: a bitmap still selected into a DC
  // can't be deleted, and ReserveImageList deletes the old ones right after copying.
  SelectObject(dst, oldDst);
  SelectObject(src, oldSrc);
  DeleteDC(dst);
  DeleteDC(src);
  ReleaseDC(nullptr, screen);
}

// Room for `needed` images, copying what is there into larger bitmaps.
bool ReserveImageList(ImageListRecord &list, int needed) {
  if (needed <= list.capacity) return true;
  // Grows by at least `grow` slots to save copying on each add. With capacity 4 and grow 4,
  // needing 5 gives max(5, 8) = 8, while needing 12 gives 12.
  const int capacity = std::max(needed, list.capacity + std::max(1, list.grow));
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, capacity * list.cx, list.cy);
  ReleaseDC(nullptr, screen);
  HBITMAP mask = list.masked ? CreateBitmap(capacity * list.cx, list.cy, 1, 1, nullptr) : nullptr;
  // The list is not touched until both bitmaps exist, so a failure here leaves the old images and
  // capacity in force.
  if (!colour || (list.masked && !mask)) {
    if (colour) DeleteObject(colour);
    if (mask) DeleteObject(mask);
    return false;
  }
  if (list.count) {
    CopyImageListBits(colour, 0, 0, list.colour, 0, 0, list.count * list.cx, list.cy);
    if (mask) CopyImageListBits(mask, 0, 0, list.mask, 0, 0, list.count * list.cx, list.cy);
  }
  if (list.colour) DeleteObject(list.colour);
  if (list.mask) DeleteObject(list.mask);
  list.colour = colour;
  list.mask = mask;
  list.capacity = capacity;
  return true;
}

// Whole images across the bitmap's width; a remainder is dropped, so 100 pixels at cx 16 make 6
// images. Answers 0 for a null or unreadable bitmap, which the add functions turn into -1. The
// division relies on ImageList_Create refusing cx below 1.
int ImagesIn(HBITMAP bitmap, int cx) {
  BITMAP info{};
  if (!bitmap || !GetObject(bitmap, sizeof info, &info)) return 0;
  return info.bmWidth / cx;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
  RequireWindowThread("ImageList_Create");
  if (cx < 1 || cy < 1) return nullptr;
  // The counter only goes up, so a destroyed list's handle is not given to a later list and its
  // lookups keep failing.
  static uintptr_t next = 0x1000;
  auto record = std::make_unique<ImageListRecord>();
  record->cx = cx;
  record->cy = cy;
  record->masked = (flags & ILC_MASK) != 0;
  record->grow = std::max(1, cGrow);
  // With no initial size the bitmaps are left to the first add, which reserves its own room.
  if (cInitial > 0 && !ReserveImageList(*record, cInitial)) return nullptr;
  HIMAGELIST handle = reinterpret_cast<HIMAGELIST>(next++);
  ImageListTable()[handle] = std::move(record);
  return handle;
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
  ImageListRecord *list = FindImageList(himl);
  if (!list) return FALSE;
  if (list->colour) DeleteObject(list->colour);
  if (list->mask) DeleteObject(list->mask);
  ImageListTable().erase(himl);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
  ImageListRecord *list = FindImageList(himl);
  return list ? list->count : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int *cx, int *cy) {
  ImageListRecord *list = FindImageList(himl);
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
  ImageListRecord *list = FindImageList(himl);
  const int added = list ? ImagesIn(hbmImage, list->cx) : 0;
  // Reserving can replace both bitmaps, so list->colour and list->mask are read only after it.
  if (!added || !ReserveImageList(*list, list->count + added)) return -1;
  const int first = list->count;
  CopyImageListBits(list->colour, first * list->cx, 0, hbmImage, 0, 0, added * list->cx, list->cy);
  if (list->mask) {
    if (hbmMask)
      CopyImageListBits(list->mask, first * list->cx, 0, hbmMask, 0, 0, added * list->cx, list->cy);
    else  // no mask given: every pixel shows
      CopyImageListBits(list->mask, first * list->cx, 0, nullptr, 0, 0, added * list->cx, list->cy, BLACKNESS);
  }
  list->count += added;
  return first;
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  ImageListRecord *list = FindImageList(himl);
  const int added = list ? ImagesIn(hbmImage, list->cx) : 0;
  if (!added || !ReserveImageList(*list, list->count + added)) return -1;
  const int first = list->count;
  const int x = first * list->cx, width = added * list->cx;
  CopyImageListBits(list->colour, x, 0, hbmImage, 0, 0, width, list->cy);
  if (list->mask) {
    HDC screen = GetDC(nullptr);
    HDC colour = CreateCompatibleDC(screen), mask = CreateCompatibleDC(screen);
    HGDIOBJ oldColour = SelectObject(colour, list->colour), oldMask = SelectObject(mask, list->mask);
    // Colour to mono: the key colour (the background colour) becomes 1.
    SetBkColor(colour, crMask);
    // Into a one-bit bitmap, source pixels equal to the source DC's background colour become 1 and
    // the others 0. This has to run before the image is blackened below, while the key colour is
    // still there to be found.
    BitBlt(mask, x, 0, width, list->cy, colour, x, 0, SRCCOPY);
    // The key colour's pixels go black in the image: 1 in the mask ANDs
    // with white text colour and black background into 0 there.
    SetBkColor(colour, RGB(255, 255, 255));
    SetTextColor(colour, RGB(0, 0, 0));
    // Destination AND NOT source. A mask bit of 1 expands to the white background colour, whose
    // inverse is 0, so the pixel turns black; a bit of 0 expands to black, whose inverse is all
    // ones, so the pixel is kept.
    constexpr DWORD kKeepWhereMaskIsZero = 0x00220326;  // DSna
    BitBlt(colour, x, 0, width, list->cy, mask, x, 0, kKeepWhereMaskIsZero);
    SelectObject(colour, oldColour);
    SelectObject(mask, oldMask);
    DeleteDC(colour);
    DeleteDC(mask);
    ReleaseDC(nullptr, screen);
  }
  list->count += added;
  return first;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
  ImageListRecord *list = FindImageList(himl);
  if (!list || i < -1 || i >= list->count) return FALSE;
  // Only the count is reset; the bitmaps and their capacity stay for the next adds to overwrite.
  if (i == -1) {
    list->count = 0;
    return TRUE;
  }
  const int after = list->count - i - 1;
  if (after > 0) {
    CopyImageListBits(list->colour, i * list->cx, 0, list->colour, (i + 1) * list->cx, 0, after * list->cx, list->cy);
    if (list->mask)
      CopyImageListBits(list->mask, i * list->cx, 0, list->mask, (i + 1) * list->cx, 0, after * list->cx, list->cy);
  }
  --list->count;
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
  ImageListRecord *list = FindImageList(himl);
  if (!list) return CLR_NONE;
  const COLORREF old = list->background;
  list->background = clrBk;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl) {
  ImageListRecord *list = FindImageList(himl);
  return list ? list->background : CLR_NONE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
  ImageListRecord *list = FindImageList(himl);
  if (!list || i < 0 || i >= list->count || !hdcDst) return FALSE;
  HDC source = CreateCompatibleDC(hdcDst);
  const int sx = i * list->cx;
  // A one-bit source is expanded with the destination's colours, 1 to background and 0 to text.
  // White and black make the mask act as all ones and all zeros below; the caller's colours are
  // put back at the end.
  const COLORREF oldBk = SetBkColor(hdcDst, RGB(255, 255, 255));
  const COLORREF oldText = SetTextColor(hdcDst, RGB(0, 0, 0));
  if (fStyle & ILD_MASK) {
    // A list without a mask has nothing else to show, so it draws its colour image.
    HGDIOBJ old = SelectObject(source, list->mask ? list->mask : list->colour);
    BitBlt(hdcDst, x, y, list->cx, list->cy, source, sx, 0, SRCCOPY);
    SelectObject(source, old);
  } else if (!list->mask) {
    HGDIOBJ old = SelectObject(source, list->colour);
    BitBlt(hdcDst, x, y, list->cx, list->cy, source, sx, 0, SRCCOPY);
    SelectObject(source, old);
  } else {
    const bool seeThrough = (fStyle & ILD_TRANSPARENT) || list->background == CLR_NONE;
    HGDIOBJ old = SelectObject(source, list->mask);
    if (seeThrough) {
      // Mask 1 is white and leaves the destination as it is; mask 0 is black and clears the spot
      // for the image.
      BitBlt(hdcDst, x, y, list->cx, list->cy, source, sx, 0, SRCAND);
    } else {
      // The masked parts take the background colour, the rest black for
      // the image to be ORed onto.
      HBRUSH fill = CreateSolidBrush(list->background);
      HGDIOBJ oldBrush = SelectObject(hdcDst, fill);
      // Ands the mask with the brush: 1 gives the background colour, 0 gives black.
      BitBlt(hdcDst, x, y, list->cx, list->cy, source, sx, 0, MERGECOPY);
      SelectObject(hdcDst, oldBrush);
      DeleteObject(fill);
    }
    SelectObject(source, list->colour);
    // The OR adds the image to the blackened parts. Masked pixels must be black in the colour
    // bitmap to leave what is there unchanged, which ImageList_AddMasked sees to for its own
    // images.
    BitBlt(hdcDst, x, y, list->cx, list->cy, source, sx, 0, SRCPAINT);
    SelectObject(source, old);
  }
  SetBkColor(hdcDst, oldBk);
  SetTextColor(hdcDst, oldText);
  DeleteDC(source);
  return TRUE;
}
