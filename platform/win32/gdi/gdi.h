// The drawing layer's public face: device contexts, drawing objects, shapes,
// bitmaps and DIBs, palettes, icons, fonts and text, under their Windows names
// and signatures (ANSI forms only). It needs no window manager: the server
// road measures text and converts images with this library alone.
#pragma once

#include <vector>

#include "platform/win32/gdi/gdi_types.h"

// ---- objects ----
HGDIOBJ GetStockObject(int index);
DWORD GetObjectType(HGDIOBJ handle);
BOOL DeleteObject(HGDIOBJ handle);
int GetObject(HGDIOBJ handle, int size, LPVOID buffer);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// Ours: the objects of a type alive now, stock objects excepted (leak checks).
int GdiLiveObjectCount(DWORD type);

// ---- device contexts ----
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void *devMode);
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void *devMode);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);
int GetDeviceCaps(HDC hdc, int index);
BOOL GdiFlush();
// Ours: the pixels a DC draws on, written as a PNG file.
BOOL GdiWritePng(HDC hdc, LPCSTR path);

// ---- drawing state ----
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT point);

// ---- mapping ----
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE previous);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE previous);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous);
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT previous);
BOOL GetWindowOrgEx(HDC hdc, LPPOINT point);
BOOL GetWindowExtEx(HDC hdc, LPSIZE size);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT point);
BOOL GetViewportExtEx(HDC hdc, LPSIZE size);
BOOL LPtoDP(HDC hdc, LPPOINT points, int count);
BOOL DPtoLP(HDC hdc, LPPOINT points, int count);

// ---- regions and clipping ----
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT *rect);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, LPRECT rect);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL EqualRgn(HRGN region1, HRGN region2);
int SelectClipRgn(HDC hdc, HRGN region);
int GetClipRgn(HDC hdc, HRGN region);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetClipBox(HDC hdc, LPRECT rect);

// ---- pens and brushes ----
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN *log);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH *log);

// ---- lines and shapes ----
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT *points, int count);
BOOL Polygon(HDC hdc, const POINT *points, int count);
BOOL PolyPolygon(HDC hdc, const POINT *points, const INT *counts, int polygons);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
int FillRect(HDC hdc, const RECT *rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT *rect, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT *rect);
BOOL DrawFocusRect(HDC hdc, const RECT *rect);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL FloodFill(HDC hdc, int x, int y, COLORREF color);
BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type);
BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags);
BOOL DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state);

// ---- rectangles ----
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL IsRectEmpty(const RECT *rect);
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL IntersectRect(LPRECT result, const RECT *a, const RECT *b);
BOOL UnionRect(LPRECT result, const RECT *a, const RECT *b);
BOOL PtInRect(const RECT *rect, POINT point);
BOOL EqualRect(const RECT *a, const RECT *b);
BOOL CopyRect(LPRECT destination, const RECT *source);

// ---- bitmaps, DIBs and blits ----
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *header, DWORD init, const void *bits,
                       const BITMAPINFO *info, UINT usage);
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section, DWORD offset);
LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO *info, UINT usage);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void *bits, const BITMAPINFO *info,
              UINT usage);
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void *bits, const BITMAPINFO *info, UINT usage, DWORD rop);
BOOL BitBlt(HDC hdc, int x, int y, int width, int height, HDC source, int srcX, int srcY, DWORD rop);
BOOL StretchBlt(HDC hdc, int x, int y, int width, int height, HDC source, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);

// ---- palettes ----
HPALETTE CreatePalette(const LOGPALETTE *log);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC hdc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY *entries);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
COLORREF GetNearestColor(HDC hdc, COLORREF color);
// The 20 colours of the default palette, in order.
std::vector<PALETTEENTRY> DefaultPaletteEntries();

// ---- icons ----
HICON CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPixel, const BYTE *andBits,
                 const BYTE *xorBits);
BOOL DestroyIcon(HICON icon);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
// An icon from an RT_ICON resource's bytes: a DIB of twice the icon's height
// (the colour image, then the AND mask). Only icons (fIcon TRUE) and
// uncompressed images; the version, size and flags are not used (the image
// keeps its own size).
HICON CreateIconFromResourceEx(LPBYTE bits, DWORD size, BOOL icon, DWORD version, int width, int height, UINT flags);

// ---- bitmaps from resources ----
// ---- LoadBitmapA ----
// The module's RT_BITMAP resource as a bitmap: monochrome for a 1-bit DIB,
// else colour. Differs from Windows: the system's own bitmaps (OBM_, a NULL
// instance) do not exist. A resource whose header does not describe its
// bytes fails with ERROR_INVALID_DATA.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);

// ---- fonts and text ----
typedef int *LPINT;
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR face);
HFONT CreateFontIndirect(const LOGFONTA *log);
BOOL GetTextMetrics(HDC hdc, TEXTMETRICA *tm);
BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int count, LPSIZE size);
BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, LPSIZE size);
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, LPINT widths);
BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, LPINT widths);
int GetTextFace(HDC hdc, int count, LPSTR face);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetTextCharacterExtra(HDC hdc, int extra);
int GetTextCharacterExtra(HDC hdc);
BOOL SetTextJustification(HDC hdc, int extra, int breaks);
int EnumFontFamilies(HDC hdc, LPCSTR family, FONTENUMPROCA proc, LPARAM data);
int EnumFontFamiliesEx(HDC hdc, const LOGFONTA *filter, FONTENUMPROCA proc, LPARAM data, DWORD flags);
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count);
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT *rect, LPCSTR text, UINT count, const INT *dx);
int DrawText(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format);
LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR text, int count, int tabCount, const INT *tabPositions, int origin);
