// The memo line buffer and word wrap on a 10 MB text, each beside a peer in
// the same run: loading a text with LF and CR LF line ends and saving it
// with CR LF against GNU sed making the same bytes (the outputs compared
// with cmp), and wrapping it at 80 average characters in Liberation Mono
// against `fold -s -w 80`, also on twice the text. Goals: the load and save
// at most 1.5 times sed's time; the wrap within 10 times fold's, and twice
// the text at most 2.2 times as long as the text once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "controls/ed_buffer.h"
#include "controls/memo_edit.h"
#include "foundation/file_stream.h"
#include "platform/win32/gdi/gdi.h"

namespace {

constexpr size_t kMemoBenchBytes = 10u << 20;

std::string MemoBenchFolder() {
  static std::string folder = [] {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/memo-bench-XXXXXX";
    char *made = mkdtemp(pattern.data());
    if (!made) std::abort();
    return std::string(made);
  }();
  return folder;
}

// Words of 1 to 12 letters, lines of 40 to 120 characters, every third
// line ending in CR LF and the others in LF.
std::string MemoBenchText(size_t bytes) {
  std::mt19937 random(80);
  std::string text;
  text.reserve(bytes + 256);
  size_t lineLength = 0, lines = 0, target = 80;
  while (text.size() < bytes) {
    size_t word = 1 + random() % 12;
    for (size_t i = 0; i < word; ++i) text += static_cast<char>('a' + random() % 26);
    lineLength += word;
    if (lineLength >= target) {
      text += (++lines % 3 == 0) ? "\r\n" : "\n";
      lineLength = 0;
      target = 40 + random() % 81;
    } else {
      text += ' ';
      ++lineLength;
    }
  }
  text += "\r\n";
  return text;
}

std::string MemoBenchWrite(const std::string &name, const std::string &bytes) {
  std::string path = MemoBenchFolder() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

const std::string &MemoBenchInput(int copies) {
  static std::string once, twice;
  std::string &path = copies == 1 ? once : twice;
  if (path.empty()) {
    std::string text = MemoBenchText(kMemoBenchBytes);
    if (copies == 2) text += text;
    path = MemoBenchWrite(copies == 1 ? "input.txt" : "input2.txt", text);
  }
  return path;
}

int MemoBenchRun(const std::string &command) { return std::system(command.c_str()); }

void BM_BufferLoadAndSaveCrLf(benchmark::State &state) {
  const std::string input = MemoBenchInput(1);
  const std::string output = MemoBenchFolder() + "/buffer.txt";
  for (auto _ : state) {
    MemoBenchRun("cp '" + input + "' '" + output + "'");
    auto *buffer = new CEdBuffer(output.c_str());
    buffer->AddRef(nullptr);
    auto *stream = new CFileStream;
    if (!stream->Open(output.c_str(), CFile::modeRead | CFile::shareDenyWrite, nullptr)) {
      state.SkipWithError("open failed");
      delete stream;
      buffer->Release(nullptr);
      break;
    }
    buffer->SetStream(stream);
    buffer->SetFlags(kEdBufTextFile);
    EdPos pos;
    if (!buffer->Reload(&pos)) state.SkipWithError("load failed");
    buffer->SetModified(1);
    if (!buffer->Commit(&pos)) state.SkipWithError("save failed");
    buffer->Release(nullptr);
  }
  const std::string sedOutput = MemoBenchFolder() + "/sed.txt";
  MemoBenchRun("sed -e 's/\\r$//' -e 's/$/\\r/' '" + input + "' > '" + sedOutput + "'");
  if (MemoBenchRun("cmp -s '" + output + "' '" + sedOutput + "'") != 0) state.SkipWithError("output differs from sed's");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMemoBenchBytes));
}

void BM_SedCrLf(benchmark::State &state) {
  const std::string input = MemoBenchInput(1);
  const std::string output = MemoBenchFolder() + "/sed.txt";
  for (auto _ : state) MemoBenchRun("sed -e 's/\\r$//' -e 's/$/\\r/' '" + input + "' > '" + output + "'");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMemoBenchBytes));
}

void BM_WrapAt80(benchmark::State &state) {
  const int copies = static_cast<int>(state.range(0));
  const std::string input = MemoBenchInput(copies);
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFont(-16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetrics(dc, &metrics);
  for (auto _ : state) {
    state.PauseTiming();
    CMEdit editor;
    if (!editor.OpenFile(input.c_str())) {
      state.SkipWithError("open failed");
      break;
    }
    editor.SetMeasureContext(dc, 80 * metrics.tmAveCharWidth);
    state.ResumeTiming();
    editor.SetWordWrap(true);
    state.PauseTiming();
    editor.QueryCloseAndDetach();
    state.ResumeTiming();
  }
  SelectObject(dc, previous);
  DeleteObject(font);
  DeleteDC(dc);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMemoBenchBytes * copies));
}

void BM_FoldAt80(benchmark::State &state) {
  const int copies = static_cast<int>(state.range(0));
  const std::string input = MemoBenchInput(copies);
  const std::string output = MemoBenchFolder() + "/fold.txt";
  for (auto _ : state) MemoBenchRun("fold -s -w 80 '" + input + "' > '" + output + "'");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMemoBenchBytes * copies));
}

}  // namespace

BENCHMARK(BM_BufferLoadAndSaveCrLf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(1);
BENCHMARK(BM_SedCrLf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(1);
BENCHMARK(BM_WrapAt80)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(1);
BENCHMARK(BM_FoldAt80)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(1);
