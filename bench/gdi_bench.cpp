// The drawing layer on a 1024 x 768 colour surface: solid and patterned
// fills, copies and raster-operation blits, stretching, and text drawing and
// measuring with the pinned fonts.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/win32/gdi/gdi.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A memory DC over a screen-sized colour bitmap.
class Surface1024 {
 public:
  Surface1024() {
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, kWidth, kHeight);
    DeleteDC(screen);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Surface1024() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

void BM_FillRectSolid(benchmark::State &state) {
  Surface1024 surface;
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  RECT all{0, 0, kWidth, kHeight};
  for (auto _ : state) FillRect(surface.dc(), &all, brush);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  DeleteObject(brush);
}
BENCHMARK(BM_FillRectSolid);

void BM_FillRectHatched(benchmark::State &state) {
  Surface1024 surface;
  HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, RGB(10, 20, 30));
  RECT all{0, 0, kWidth, kHeight};
  for (auto _ : state) FillRect(surface.dc(), &all, brush);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  DeleteObject(brush);
}
BENCHMARK(BM_FillRectHatched);

void BM_PatBltPatInvert(benchmark::State &state) {
  Surface1024 surface;
  for (auto _ : state) PatBlt(surface.dc(), 0, 0, kWidth, kHeight, PATINVERT);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_PatBltPatInvert);

// SRCCOPY (the row-copy path), SRCAND (a fast path) and 0xE20746 (the
// general truth-table path).
void BM_BitBlt(benchmark::State &state) {
  Surface1024 source, target;
  DWORD rop = static_cast<DWORD>(state.range(0));
  for (auto _ : state) BitBlt(target.dc(), 0, 0, kWidth, kHeight, source.dc(), 0, 0, rop);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BitBlt)->Arg(SRCCOPY)->Arg(SRCAND)->Arg(0x00E20746);

void BM_StretchBltHalf(benchmark::State &state) {
  Surface1024 source, target;
  SetStretchBltMode(target.dc(), COLORONCOLOR);
  for (auto _ : state) StretchBlt(target.dc(), 0, 0, kWidth / 2, kHeight / 2, source.dc(), 0, 0, kWidth, kHeight, SRCCOPY);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight / 4);
}
BENCHMARK(BM_StretchBltHalf);

// 40 lines of 80 characters in the form font, transparent.
void BM_TextOutScreen(benchmark::State &state) {
  Surface1024 surface;
  HFONT font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
  SelectObject(surface.dc(), font);
  SetBkMode(surface.dc(), TRANSPARENT);
  std::string line;
  for (int i = 0; i < 80; ++i) line += static_cast<char>('A' + i % 58);
  for (auto _ : state)
    for (int row = 0; row < 40; ++row) TextOut(surface.dc(), 4, row * 19, line.data(), 80);
  state.SetItemsProcessed(state.iterations() * 40 * 80);
  SelectObject(surface.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}
BENCHMARK(BM_TextOutScreen);

void BM_TextExtent(benchmark::State &state) {
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HFONT font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
  SelectObject(ic, font);
  const char text[] = "Customer name and address";
  SIZE size;
  for (auto _ : state) {
    GetTextExtentPoint32(ic, text, sizeof text - 1, &size);
    benchmark::DoNotOptimize(size);
  }
  SelectObject(ic, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  DeleteDC(ic);
}
BENCHMARK(BM_TextExtent);

void BM_DrawTextWrapped(benchmark::State &state) {
  Surface1024 surface;
  std::string paragraph;
  for (int i = 0; i < 60; ++i) paragraph += "word" + std::to_string(i) + " ";
  RECT box{0, 0, 300, kHeight};
  for (auto _ : state) {
    RECT r = box;
    DrawText(surface.dc(), paragraph.c_str(), -1, &r, DT_WORDBREAK);
  }
}
BENCHMARK(BM_DrawTextWrapped);

}  // namespace
