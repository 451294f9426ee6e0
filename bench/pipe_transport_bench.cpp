// Moves 100 MB through each transport of the file-call layer, a client thread
// writing and the server reading, and reports MB/s: the kernel's named pipes
// (Unix-domain sockets) and the shared-memory emulation. The emulation's
// writer takes back what found no free buffer and offers it again, since the
// emulation has no flow control of its own and its reader looks for data in
// steps of 100 ms. The counter "MB" is the rate in megabytes (10^6 bytes) per
// second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "foundation/pipe_layer.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/named_pipe.h"
#include "platform/win32/kernel/thread.h"

namespace {

constexpr DWORD kTotal = 100 * 1000 * 1000;
constexpr DWORD kPiece = 1 << 20;

void WriteAll(HANDLE pipe, const char *data, DWORD size) {
  for (DWORD done = 0; done < size;) {
    DWORD written = 0;
    if (!PipeLayerWriteFile(pipe, data + done, size - done, &written, nullptr)) {
      if (GetLastError() != ERROR_WRITE_FAULT) abort();
      Sleep(1);
    }
    done += written;
  }
}

void MoveHundredMegabytes(benchmark::State &state, const char *family) {
  if (family) setenv("VELMORA_WINDOWS_FAMILY", family, 1);
  else unsetenv("VELMORA_WINDOWS_FAMILY");
  const char *name = "\\\\.\\pipe\\VelmoraBench";
  std::vector<char> piece(kPiece, 'p');
  for (auto _ : state) {
    HANDLE server = PipeLayerCreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE) {
      state.SkipWithError("the pipe cannot be created");
      return;
    }
    std::thread client([&] {
      HANDLE pipe = PipeLayerCreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (pipe == INVALID_HANDLE_VALUE) abort();
      for (DWORD sent = 0; sent < kTotal; sent += kPiece) WriteAll(pipe, piece.data(), kPiece);
      // An emulated client's close drops what the server has not read yet.
      PipeLayerFlushFileBuffers(pipe);
      PipeLayerCloseHandle(pipe);
    });
    PipeLayerConnectNamedPipe(server, nullptr);
    std::vector<char> in(kPiece);
    for (DWORD received = 0; received < kTotal;) {
      DWORD read = 0;
      if (!PipeLayerReadFile(server, in.data(), kPiece, &read, nullptr)) abort();
      received += read;
    }
    client.join();
    PipeLayerDisconnectNamedPipe(server);
    PipeLayerCloseHandle(server);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotal);
  state.counters["MB"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kTotal / 1e6, benchmark::Counter::kIsRate);
}

void BM_PipeSockets(benchmark::State &state) { MoveHundredMegabytes(state, nullptr); }
void BM_PipeEmulation(benchmark::State &state) { MoveHundredMegabytes(state, "95"); }

BENCHMARK(BM_PipeSockets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PipeEmulation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
