// A stand-in server agent for the web front's tests and benchmark. It takes
// the switches velmosrv starts an agent with, opens its request pipe as an
// agent does (one instance, connect, read one request, answer, disconnect) and answers each request kind in the pipe's wire format:
//
// - new session: a page stream of eight header fields and a body naming the
//   session, the agent and the script reference; "hang.jfm" writes the
//   process id to hang.pid in the application directory and never answers,
//   "long.jfm" sends a 20,000-byte client script, split as an agent splits it;
//   "hold.jfm" keeps eight descriptors open for as long as the session lives,
//   as a session's tables would;
// - form request: a page echoing the pressed button and every posted entry,
//   or a page saying the session is unknown;
// - image request: object handle 7 streams picture.gif of the application
//   directory as a gif answer, 8 gets the failure answer, any other nothing;
// - end session forgets the session; close the server ends the program.
//
// With VELMORA_DOUBLE_LOG set, every request is also written, framed as it
// came, to that directory as <pipe number>-<sequence>.msg.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/named_pipe.h"

namespace {

constexpr size_t kPageBuffer = 16384;

HANDLE agentPipe = INVALID_HANDLE_VALUE;
// The answer to the request being served. An agent writes each chunk as it
// goes; the double sends the same bytes in one write, so that its own cost
// stays out of what the benchmark measures of the front.
std::string answer;

void Write(const void *bytes, size_t size) { answer.append(static_cast<const char *>(bytes), size); }

void SendAnswer() {
  DWORD written = 0;
  if (!answer.empty()) WriteFile(agentPipe, answer.data(), static_cast<DWORD>(answer.size()), &written, nullptr);
  answer.clear();
}

void WriteU32(uint32_t value) {
  unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  Write(bytes, 4);
}

// The page writer's chunking: header fields each go out at once, body texts
// collect in a 16 KB buffer, and a text too large for it is streamed in
// pieces of at most 16,384 bytes of which only the last ends with the NUL.
class PageWriter {
 public:
  void Field(const std::string &text) {
    Put(text);
    Flush(true);
  }
  void Put(const std::string &text) {
    if (text.size() + 5 > kPageBuffer) {
      Flush(false);
      std::string all = text + '\0';
      for (size_t done = 0; done < all.size();) {
        size_t piece = std::min(all.size() - done, kPageBuffer);
        WriteU32(static_cast<uint32_t>(piece));
        Write(all.data() + done, piece);
        done += piece;
      }
      return;
    }
    if (buffer_.size() + text.size() + 2 > kPageBuffer) Flush(false);
    buffer_ += text;
  }
  void Flush(bool force) {
    if (buffer_.empty() && !force) return;
    buffer_.push_back('\0');
    WriteU32(static_cast<uint32_t>(buffer_.size()));
    Write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  void End() {
    Flush(false);
    WriteU32(0xFFFFFFFF);
  }

 private:
  std::string buffer_;
};

struct Reader {
  const std::string &message;
  size_t at = 4;  // after the kind
  bool Text(std::string &out) {
    size_t end = message.find('\0', at);
    if (end == std::string::npos) return false;
    out = message.substr(at, end - at);
    at = end + 1;
    return true;
  }
  bool U32(uint32_t &out) {
    if (at + 4 > message.size()) return false;
    const auto *b = reinterpret_cast<const unsigned char *>(message.data() + at);
    out = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    at += 4;
    return true;
  }
};

std::string directory;
unsigned pipeNumber = 0;
std::map<uint32_t, std::string> sessions;  // id -> script reference
std::map<uint32_t, std::vector<int>> held;  // id -> the descriptors a "hold.jfm" session keeps
constexpr int kHeldPerSession = 8;

void WritePage(const std::string &title, const std::string &clientScript, const std::string &body) {
  PageWriter page;
  page.Field(title);
  page.Field("<meta name=\"agent\" content=\"" + std::to_string(pipeNumber) + "\">");
  page.Field("ffffff");
  page.Field("");
  page.Field("blue");
  page.Field("");
  page.Field("");
  page.Field(clientScript);
  page.Put("\n<input type=\"hidden\" name=\"session.FormHandle\" value=\"1\">");
  page.Put(body);
  page.End();
}

std::string Who(uint32_t id) {
  return "<p>session " + std::to_string(id) + " agent " + std::to_string(pipeNumber) + " runs " + sessions[id] +
         "</p>";
}

void NewSession(Reader &in) {
  std::string reference, agent, unused, referrer, host;
  uint32_t id = 0, address = 0;
  if (!in.Text(reference) || !in.U32(id) || !in.U32(address) || !in.Text(agent) || !in.Text(unused) ||
      !in.Text(referrer) || !in.Text(host))
    return;
  if (reference == "hang.jfm") {
    std::ofstream(directory + "/hang.pid") << getpid();
    for (;;) pause();
  }
  sessions[id] = reference;
  if (reference == "hold.jfm")
    for (int i = 0; i < kHeldPerSession; ++i) held[id].push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  std::string script = reference == "long.jfm" ? std::string(20000, 'x') : "";
  WritePage(reference, script, Who(id));
}

void FormRequest(Reader &in) {
  std::string button, entry;
  uint32_t id = 0;
  if (!in.Text(button) || !in.U32(id)) return;
  std::string body;
  while (in.Text(entry) && !entry.empty()) body += "<li>" + entry + "</li>";
  if (!sessions.count(id)) return WritePage("Error", "", "<p>no session " + std::to_string(id) + "</p>");
  WritePage(sessions[id], "", Who(id) + "<p>button " + button + "</p><ul>" + body + "</ul>");
}

void ImageRequest(Reader &in) {
  std::string query;
  if (!in.Text(query)) return;
  size_t second = query.find('&', query.find('&') + 1);
  std::string handle = second == std::string::npos ? "" : query.substr(second + 1);
  if (handle == "8") {
    WriteU32(1);
    Write("", 1);
  } else if (handle == "7") {
    std::ifstream file(directory + "/picture.gif", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    std::string data = bytes.str();
    WriteU32(4);
    Write("gif", 4);
    WriteU32(static_cast<uint32_t>(data.size()));
    for (size_t done = 0; done < data.size(); done += kPageBuffer)
      Write(data.data() + done, std::min(kPageBuffer, data.size() - done));
  }
}

void Log(const std::string &framed) {
  static unsigned sequence = 0;
  const char *logDirectory = getenv("VELMORA_DOUBLE_LOG");
  if (!logDirectory) return;
  std::ofstream(std::string(logDirectory) + "/" + std::to_string(pipeNumber) + "-" + std::to_string(++sequence) +
                    ".msg",
                std::ios::binary)
      << framed;
}

// Serves one request; false when the agent is to close.
bool ServeOne() {
  uint32_t length = 0;
  DWORD read = 0;
  if (!ReadFile(agentPipe, &length, 4, &read, nullptr) || read != 4 || length == 0xFFFFFFFF) return true;
  std::string message(length, '\0');
  if (length > 0 && (!ReadFile(agentPipe, message.data(), length, &read, nullptr) || read != length)) return true;
  Log(std::string(reinterpret_cast<char *>(&length), 4) + message);
  if (message.size() < 4) return true;
  Reader in{message};
  uint32_t kind = 0;
  memcpy(&kind, message.data(), 4);
  switch (kind) {
    case 1: FormRequest(in); break;
    case 2: ImageRequest(in); break;
    case 8: NewSession(in); break;
    case 16: {
      uint32_t id = 0;
      if (!in.U32(id)) break;
      sessions.erase(id);
      for (int fd : held[id]) close(fd);
      held.erase(id);
      break;
    }
    case 32: return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option.rfind("-C", 0) == 0) directory = option.substr(2);
    if (option.rfind("-PN", 0) == 0) pipeNumber = static_cast<unsigned>(atoi(option.c_str() + 3));
  }
  std::string name = "\\\\.\\pipe\\VELMO" + (pipeNumber ? std::to_string(pipeNumber) : std::string());
  agentPipe = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                          PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr);
  if (agentPipe == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "agent double: cannot open %s (error %u)\n", name.c_str(), GetLastError());
    return 1;
  }
  for (bool open = true; open;) {
    if (!ConnectNamedPipe(agentPipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 1;
    open = ServeOne();
    SendAnswer();
    // No FlushFileBuffers before the disconnect: here a disconnect keeps the
    // answer readable, and the flush's wait for the reader would be the
    // double's cost, not the front's.
    DisconnectNamedPipe(agentPipe);
  }
  return 0;
}
