// Socket work for the agent pipe: the pipe's socket name as the platform's
// named pipes form it, a non-blocking connect, the same-user check of the
// peer, and reads and writes that wait with poll() up to one deadline.
#include "platform/webfront/agent_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/run_directory.h"

namespace {

// Asked for once and kept, so a later change of the process's effective user is not noticed.
uid_t OwnUser() {
  static const uid_t user = geteuid();
  return user;
}

}  // namespace

// Number 0 stands for the name without digits; 3 gives the same name ending in 3.
std::string AgentPipeName(uint32_t pipeNumber) {
  std::string name = "\\\\.\\pipe\\VELMO";
  if (pipeNumber != 0) name += std::to_string(pipeNumber);
  return name;
}

std::string AgentPipeKey(uint32_t pipeNumber) {
  constexpr size_t kPipePrefixLength = 9;  // "\\.\pipe\"
  // Windows pipe names ignore case, so the name is put in upper case before it is encoded into a
  // file name.
  return EncodeRunName(AnsiUpper(AgentPipeName(pipeNumber).substr(kPipePrefixLength)));
}

bool AgentSocketPath(uint32_t pipeNumber, std::string &path) {
  std::string runDir;
  if (!RunDirectory(runDir)) return false;
  path = runDir + "/" + AgentPipeKey(pipeNumber);
  // The strict comparison leaves room for the terminating NUL, which Open copies along without
  // checking the length again. A path refused here must not be passed to Open.
  return path.size() < sizeof(sockaddr_un::sun_path);
}

AgentConnection::~AgentConnection() {
  if (fd_ >= 0) close(fd_);
}

// Expects that no socket is open yet, as fd_ is overwritten. A failed attempt leaves fd_ at -1, so
// the call can be repeated and the destructor closes nothing twice. NotListening marks the
// failures that may pass with time.
AgentConnection::Opened AgentConnection::Open(const std::string &socketPath) {
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return Opened::Refused;
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  if (connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    // A Unix socket connects at once or not at all; a full queue (EAGAIN)
    // means the agent is busy starting up or gone, as for a missing socket.
    bool waiting = errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN;
    // The reason was taken from errno before this, because close may change it.
    close(fd_);
    fd_ = -1;
    return waiting ? Opened::NotListening : Opened::Refused;
  }
  ucred peer = {};
  socklen_t length = sizeof peer;
  // A process of another user could be listening at the path, so the connection is given up unless
  // the peer runs as the same user, before any request is written to it.
  if (getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != OwnUser()) {
    close(fd_);
    fd_ = -1;
    return Opened::Refused;
  }
  return Opened::Connected;
}

// The time left is worked out anew on each pass, so interrupted polls do not stretch the deadline.
// Less than a millisecond left rounds down to zero and counts as timed out. Only that path sets
// timedOut_, which tells a slow agent from a failed poll.
bool AgentConnection::WaitFor(short events) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (left <= 0) {
      timedOut_ = true;
      return false;
    }
    pollfd p = {fd_, events, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    // An error or hang-up also makes poll return here; the caller's next send or recv then reports
    // it.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool AgentConnection::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, which by
    // default would end the process.
    ssize_t written = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(POLLOUT)) continue;
    return false;
  }
  return true;
}

namespace {

constexpr size_t kBlock = 64 * 1024;

}  // namespace

// Never waits. True with bytes left over means the socket is full and the call is to be repeated
// with the shortened view once it is writable; false means the connection failed.
bool AgentConnection::SendAvailable(std::string_view &bytes) {
  while (!bytes.empty()) {
    ssize_t written = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  return true;
}

// Shares buffer_ with ReadExact but fills it from the start, ignoring what that call has left
// there, so the two must not be mixed on one connection.
AgentConnection::Received AgentConnection::ReceiveSome(std::string &answer) {
  if (!buffer_) buffer_.reset(new char[kBlock]);
  for (;;) {
    ssize_t got = recv(fd_, buffer_.get(), kBlock, 0);
    if (got > 0) {
      answer.append(buffer_.get(), static_cast<size_t>(got));
      return Received::Some;
    }
    if (got == 0) return Received::Closed;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? Received::Waiting : Received::Failed;
  }
}

// Each recv takes up to a whole block, and what the caller did not ask for stays for the next
// call: after 100 bytes arrive, reading a 4-byte length leaves next_ at 4 and buffered_ at 96. On
// failure the caller's buffer may be partly filled.
bool AgentConnection::ReadExact(void *buffer, size_t size) {
  char *at = static_cast<char *>(buffer);
  while (size > 0) {
    if (buffered_ > 0) {
      size_t take = std::min(size, buffered_);
      memcpy(at, buffer_.get() + next_, take);
      at += take;
      size -= take;
      next_ += take;
      buffered_ -= take;
      continue;
    }
    if (!buffer_) buffer_.reset(new char[kBlock]);
    ssize_t got = recv(fd_, buffer_.get(), kBlock, 0);
    if (got > 0) {
      buffered_ = static_cast<size_t>(got);
      next_ = 0;
      continue;
    }
    if (got == 0) return false;  // the agent closed its end
    if (errno == EINTR) continue;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(POLLIN)) continue;
    return false;
  }
  return true;
}
