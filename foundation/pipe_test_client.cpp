// The client process of the file-call layer's two-process pipe tests. It talks
// to the test's server through the file-call layer, over whichever transport
// the environment chooses (VELMORA_WINDOWS_FAMILY), and exits with 0 when
// everything went as the test expects.
//
//   pipe_test_client request NAME SIZE ERROR   sends a request of SIZE bytes,
//       reads the whole reply, sees the pipe end, and then expects its next
//       write to fail with ERROR
//   pipe_test_client stream NAME                 announces a huge request and
//       writes until it is killed
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/pipe_layer.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/thread.h"

namespace {

enum Exit { kOk = 0, kUsage = 2, kOpen = 3, kWrite = 4, kReply = 5, kEnd = 6, kLaterWrite = 7 };

HANDLE Open(const char *name) {
  return PipeLayerCreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool WriteAll(HANDLE pipe, const void *data, DWORD size) {
  DWORD written = 0;
  return PipeLayerWriteFile(pipe, data, size, &written, nullptr) && written == size;
}

bool ReadAll(HANDLE pipe, void *data, DWORD size) {
  DWORD read = 0;
  return PipeLayerReadFile(pipe, data, size, &read, nullptr) && read == size;
}

int Request(const char *name, DWORD size, DWORD laterWriteError) {
  HANDLE pipe = Open(name);
  if (pipe == INVALID_HANDLE_VALUE) return kOpen;
  std::vector<unsigned char> message(4 + size);
  for (int i = 0; i < 4; ++i) message[i] = static_cast<unsigned char>(size >> (8 * i));
  for (DWORD i = 0; i < size; ++i) message[4 + i] = static_cast<unsigned char>(i * 7);
  if (!WriteAll(pipe, message.data(), static_cast<DWORD>(message.size()))) return kWrite;
  unsigned char length[4];
  if (!ReadAll(pipe, length, 4)) return kReply;
  DWORD replySize = length[0] | length[1] << 8 | length[2] << 16 | static_cast<DWORD>(length[3]) << 24;
  std::vector<unsigned char> reply(replySize);
  if (!ReadAll(pipe, reply.data(), replySize)) return kReply;
  for (DWORD i = 0; i < replySize; ++i)
    if (reply[i] != static_cast<unsigned char>(i * 13)) return kReply;
  // The server has disconnected once the pipe reads as ended.
  char byte;
  DWORD read = 0;
  if (PipeLayerReadFile(pipe, &byte, 1, &read, nullptr) || GetLastError() != ERROR_BROKEN_PIPE) return kEnd;
  DWORD written = 0;
  if (PipeLayerWriteFile(pipe, "x", 1, &written, nullptr) || GetLastError() != laterWriteError) return kLaterWrite;
  return PipeLayerCloseHandle(pipe) ? kOk : kEnd;
}

int Stream(const char *name) {
  HANDLE pipe = Open(name);
  if (pipe == INVALID_HANDLE_VALUE) return kOpen;
  unsigned char length[4] = {0xF0, 0xFF, 0xFF, 0xFF};
  if (!WriteAll(pipe, length, 4)) return kWrite;
  std::vector<unsigned char> piece(16384, 's');
  for (;;) {
    DWORD done = 0;
    while (done < piece.size()) {
      DWORD written = 0;
      if (!PipeLayerWriteFile(pipe, piece.data() + done, static_cast<DWORD>(piece.size()) - done, &written, nullptr)) {
        // The emulation's buffers are all taken while nobody reads: try again.
        if (GetLastError() != ERROR_WRITE_FAULT) return kWrite;
        Sleep(1);
      }
      done += written;
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "request" && argc == 5)
    return Request(argv[2], static_cast<DWORD>(atol(argv[3])), static_cast<DWORD>(atol(argv[4])));
  if (command == "stream" && argc == 3) return Stream(argv[2]);
  return kUsage;
}
