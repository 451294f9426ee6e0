// A 100-page text job to the PDF printer (Letter at 300 dpi, 60 lines of
// 10-point text a page): pages per second and the size of the PDF. The
// printer is installed in a profile of a temporary settings folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/print/print.h"
#include "platform/win32/kernel/drive_map.h"

namespace {

void BM_PdfTextJob(benchmark::State &state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("velmora-print-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "win.ini") << "[devices]\nBench PDF=PDF,FILE:\n[Bench PDF,FILE:]\nResolution=300\n";
  setenv("VELMORA_SETTINGS_DIR", dir.c_str(), 1);
  const std::string output = *LinuxPathToWindowsName((dir / "job.pdf").string());
  constexpr int kPages = 100;
  for (auto _ : state) {
    HDC dc = CreateDC("WINSPOOL", "Bench PDF", nullptr, nullptr);
    HFONT font = CreateFont(-42, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Times New Roman");
    HGDIOBJ old = SelectObject(dc, font);
    DOCINFOA doc{sizeof(DOCINFOA), "Bench", output.c_str(), nullptr, 0};
    StartDocA(dc, &doc);
    for (int page = 1; page <= kPages; ++page) {
      StartPage(dc);
      for (int line = 0; line < 60; ++line) {
        const std::string text = "Page " + std::to_string(page) + ", line " + std::to_string(line + 1) +
                                 ": the quick brown fox jumps over the lazy dog 0123456789";
        TextOut(dc, 0, line * 50, text.c_str(), static_cast<int>(text.size()));
      }
      EndPage(dc);
    }
    EndDoc(dc);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
  }
  state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["PDF bytes"] = static_cast<double>(fs::file_size(dir / "job.pdf"));
  fs::remove_all(dir);
}
BENCHMARK(BM_PdfTextJob)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
