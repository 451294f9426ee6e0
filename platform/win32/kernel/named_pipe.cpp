// Named pipes over Unix-domain stream sockets. A server process holds, per
// pipe name, a listening socket at RUN_DIR/NAME and an exclusive lock on the
// owner file RUN_DIR/.NAME.owner; the lock tells a live server from a socket
// file that a dead one left behind, and is never removed, so that two servers
// racing for one name always lock the same file.
#include "platform/win32/kernel/named_pipe.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/named_pipe_io.h"
#include "platform/win32/kernel/run_directory.h"

namespace {

constexpr size_t kPipePrefixLength = 9;  // "\\.\pipe\"

struct PipePaths {
  std::string key;     // the name as a file-name component, without case
  std::string socket;  // RUN_DIR/KEY
  std::string owner;   // RUN_DIR/.KEY.owner
};

BOOL NamedPipeFail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL NamedPipeFailWithErrno() { return NamedPipeFail(Win32ErrorFromErrno(errno)); }

bool PipePathsOf(const FullPath &full, PipePaths &out) {
  if (full.kind != PathKind::Pipe || full.text.size() <= kPipePrefixLength) return NamedPipeFail(ERROR_INVALID_NAME);
  std::string runDir;
  if (!RunDirectory(runDir)) return false;
  out.key = EncodeRunName(AnsiUpper(full.text.substr(kPipePrefixLength)));
  out.socket = runDir + "/" + out.key;
  out.owner = runDir + "/." + out.key + ".owner";
  if (out.socket.size() >= sizeof(sockaddr_un::sun_path)) return NamedPipeFail(ERROR_FILENAME_EXCED_RANGE);
  return true;
}

bool PipePathsOfName(LPCSTR name, PipePaths &out) {
  FullPath full;
  if (!name || MakeFullPath(name, full) != ERROR_SUCCESS) return NamedPipeFail(ERROR_INVALID_NAME);
  return PipePathsOf(full, out);
}

sockaddr_un AddressOf(const std::string &path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Asked once: an agent checks every client it takes, once per request.
uid_t OwnUser() {
  static const uid_t user = geteuid();
  return user;
}

bool PeerIsSameUser(int fd) {
  ucred credentials = {};
  socklen_t length = sizeof credentials;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == OwnUser();
}

// Whether the other end has closed and left nothing to read.
bool PeerGone(int fd) {
  pollfd p = {fd, POLLIN | POLLRDHUP, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  int available = 0;
  return (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) && ioctl(fd, FIONREAD, &available) == 0 && available == 0;
}

// Whether a live server holds the owner file's lock.
bool ServerRuns(const PipePaths &paths) {
  int fd = open(paths.owner.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

struct Connection {
  explicit Connection(int fd) : fd(fd) {}
  ~Connection() { close(fd); }
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;
  int fd;
};

// A pipe name served by this process: the socket its instances accept from.
struct PipeListener {
  PipeListener(std::string socketPath, int listenFd, int ownerFd, DWORD maxInstances)
      : socketPath(std::move(socketPath)), listenFd(listenFd), ownerFd(ownerFd), maxInstances(maxInstances) {}
  ~PipeListener() {
    close(listenFd);
    unlink(socketPath.c_str());  // while still holding the owner lock
    close(ownerFd);
  }
  PipeListener(const PipeListener &) = delete;
  PipeListener &operator=(const PipeListener &) = delete;

  std::string socketPath;
  int listenFd;
  int ownerFd;
  DWORD maxInstances;
  DWORD instances = 0;  // guarded by listenersMutex
};

std::mutex listenersMutex;
std::map<std::string, std::weak_ptr<PipeListener>> listeners;

std::shared_ptr<PipeListener> StartListener(const PipePaths &paths, DWORD maxInstances) {
  int owner = open(paths.owner.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (owner < 0) {
    NamedPipeFailWithErrno();
    return nullptr;
  }
  if (flock(owner, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    close(owner);
    NamedPipeFail(err == EWOULDBLOCK ? ERROR_PIPE_BUSY : Win32ErrorFromErrno(err));
    return nullptr;
  }
  unlink(paths.socket.c_str());  // left by a server that ended without removing it
  // Non-blocking, so that taking a client that is already waiting costs one
  // call (AcceptSameUser waits for the others itself).
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address = AddressOf(paths.socket);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      chmod(paths.socket.c_str(), 0600) != 0 || listen(fd, static_cast<int>(maxInstances)) != 0) {
    int err = errno;
    if (fd >= 0) close(fd);
    unlink(paths.socket.c_str());
    close(owner);
    NamedPipeFail(Win32ErrorFromErrno(err));
    return nullptr;
  }
  return std::make_shared<PipeListener>(paths.socket, fd, owner, maxInstances);
}

// Takes the next client of the same user, waiting for one; others are turned
// away. waited tells whether none was there yet. The connection itself
// blocks: accepted sockets do not take the listener's O_NONBLOCK.
int AcceptSameUser(int listenFd, bool &waited) {
  waited = false;
  for (;;) {
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      if (PeerIsSameUser(fd)) return fd;
      close(fd);
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    waited = true;
    pollfd p = {listenFd, POLLIN, 0};
    if (poll(&p, 1, -1) < 0 && errno != EINTR) return -1;
  }
}

enum class PipeState { Listening, Connected, Disconnected };

// One end of a pipe: a server instance (with its listener) or a client.
class PipeEnd : public KernelObject {
 public:
  PipeEnd(std::shared_ptr<PipeListener> listener, bool canRead, bool canWrite, std::shared_ptr<Connection> connection)
      : KernelObject(KernelObjectKind::Pipe),
        listener(std::move(listener)),
        canRead(canRead),
        canWrite(canWrite),
        state_(connection ? PipeState::Connected : PipeState::Listening),
        connection_(std::move(connection)) {}
  ~PipeEnd() override {
    if (listener) {
      std::lock_guard<std::mutex> hold(listenersMutex);
      --listener->instances;
    }
  }

  int NativeDescriptor() const override {
    std::lock_guard<std::mutex> hold(mutex_);
    return connection_ ? connection_->fd : -1;
  }

  // The connection of a connected end; null with the error Windows reports
  // for a server instance that has none.
  std::shared_ptr<Connection> Current() const {
    std::lock_guard<std::mutex> hold(mutex_);
    if (state_ == PipeState::Connected) return connection_;
    SetLastError(state_ == PipeState::Listening ? ERROR_PIPE_LISTENING : ERROR_PIPE_NOT_CONNECTED);
    return nullptr;
  }

  void Connect(int fd) {
    std::lock_guard<std::mutex> hold(mutex_);
    connection_ = std::make_shared<Connection>(fd);
    state_ = PipeState::Connected;
  }

  void Disconnect() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (state_ != PipeState::Connected) return;
    // Wakes a thread blocked on the connection; the descriptor closes when
    // the last call using it returns. Calls take their copy under the lock,
    // so when there is none, closing it here is all there is to do.
    if (connection_.use_count() > 1) shutdown(connection_->fd, SHUT_RDWR);
    connection_.reset();
    state_ = PipeState::Disconnected;
  }

  const std::shared_ptr<PipeListener> listener;  // null for a client
  const bool canRead;
  const bool canWrite;

 private:
  mutable std::mutex mutex_;
  PipeState state_;
  std::shared_ptr<Connection> connection_;
};

std::shared_ptr<PipeEnd> FindPipe(HANDLE handle) {
  return FindKernelObjectOf<PipeEnd>(handle, KernelObjectKind::Pipe);
}

}  // namespace

HANDLE OpenPipeClient(const FullPath &full, DWORD desiredAccess) {
  PipePaths paths;
  if (!PipePathsOf(full, paths)) return INVALID_HANDLE_VALUE;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    NamedPipeFailWithErrno();
    return INVALID_HANDLE_VALUE;
  }
  sockaddr_un address = AddressOf(paths.socket);
  if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    int err = errno;
    close(fd);
    // A socket without a listener is one a dead server left behind.
    NamedPipeFail(err == ENOENT || err == ECONNREFUSED ? ERROR_FILE_NOT_FOUND
         : err == EAGAIN                      ? ERROR_PIPE_BUSY
                                              : Win32ErrorFromErrno(err));
    return INVALID_HANDLE_VALUE;
  }
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || !PeerIsSameUser(fd)) {
    close(fd);
    NamedPipeFail(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  bool read = desiredAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
  bool write = desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
  HANDLE handle = InsertKernelObject(std::make_shared<PipeEnd>(nullptr, read, write, std::make_shared<Connection>(fd)));
  if (!handle) return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL ReadPipe(KernelObject &object, LPVOID buffer, DWORD count, LPDWORD bytesRead) {
  auto &pipe = static_cast<PipeEnd &>(object);
  if (!pipe.canRead) return NamedPipeFail(ERROR_ACCESS_DENIED);
  std::shared_ptr<Connection> connection = pipe.Current();
  if (!connection) return FALSE;
  char *out = static_cast<char *>(buffer);
  DWORD total = 0;
  bool ended = false;
  while (total < count && !ended) {
    ssize_t n = recv(connection->fd, out + total, count - total, 0);
    if (n > 0) {
      total += static_cast<DWORD>(n);
    } else if (n == 0 || errno == ECONNRESET) {
      ended = true;
    } else if (errno != EINTR) {
      if (bytesRead) *bytesRead = total;
      return NamedPipeFailWithErrno();
    }
  }
  if (bytesRead) *bytesRead = total;
  if (ended && total == 0) return NamedPipeFail(ERROR_BROKEN_PIPE);
  return TRUE;
}

BOOL WritePipe(KernelObject &object, LPCVOID data, DWORD count, LPDWORD bytesWritten) {
  auto &pipe = static_cast<PipeEnd &>(object);
  if (!pipe.canWrite) return NamedPipeFail(ERROR_ACCESS_DENIED);
  std::shared_ptr<Connection> connection = pipe.Current();
  if (!connection) return FALSE;
  const char *in = static_cast<const char *>(data);
  DWORD total = 0;
  while (total < count) {
    ssize_t n = send(connection->fd, in + total, count - total, MSG_NOSIGNAL);
    if (n >= 0) {
      total += static_cast<DWORD>(n);
    } else if (errno != EINTR) {
      if (bytesWritten) *bytesWritten = total;
      return errno == EPIPE || errno == ECONNRESET ? NamedPipeFail(ERROR_NO_DATA) : NamedPipeFailWithErrno();
    }
  }
  if (bytesWritten) *bytesWritten = total;
  return TRUE;
}

BOOL FlushPipe(KernelObject &object) {
  std::shared_ptr<Connection> connection = static_cast<PipeEnd &>(object).Current();
  if (!connection) return FALSE;
  int pending = 0;
  if (ioctl(connection->fd, SIOCOUTQ, &pending) != 0) return NamedPipeFailWithErrno();
  if (pending == 0) return TRUE;
  // The bytes the other end has not read yet stay charged to this socket
  // until it reads them or closes. Each time some are released the socket
  // reports room to write, and an edge-triggered watch hears every such
  // report, so the wait sleeps until then. The last release is reported a
  // moment before it is counted, so the count is also looked at again after
  // a while without news.
  constexpr int kRecheckMs = 10;
  int watch = epoll_create1(EPOLL_CLOEXEC);
  epoll_event event = {};
  event.events = EPOLLOUT | EPOLLET;
  if (watch < 0 || epoll_ctl(watch, EPOLL_CTL_ADD, connection->fd, &event) != 0) {
    int error = errno;
    if (watch >= 0) close(watch);
    return NamedPipeFail(Win32ErrorFromErrno(error));
  }
  BOOL flushed = TRUE;
  for (;;) {
    if (ioctl(connection->fd, SIOCOUTQ, &pending) != 0) {
      flushed = NamedPipeFailWithErrno();
      break;
    }
    if (pending == 0) break;
    epoll_event ready;
    if (epoll_wait(watch, &ready, 1, kRecheckMs) < 0 && errno != EINTR) {
      flushed = NamedPipeFailWithErrno();
      break;
    }
  }
  close(watch);
  return flushed;
}

// ---- CreateNamedPipeA ----
HANDLE CreateNamedPipeA(LPCSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances, DWORD, DWORD, DWORD,
                        LPSECURITY_ATTRIBUTES) {
  auto fail = [](DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  };
  DWORD access = dwOpenMode & PIPE_ACCESS_DUPLEX;
  if (access == 0 || nMaxInstances == 0 || nMaxInstances > PIPE_UNLIMITED_INSTANCES) return fail(ERROR_INVALID_PARAMETER);
  if (dwPipeMode & PIPE_READMODE_MESSAGE && !(dwPipeMode & PIPE_TYPE_MESSAGE)) return fail(ERROR_INVALID_PARAMETER);
  if ((dwOpenMode & FILE_FLAG_OVERLAPPED) || (dwPipeMode & (PIPE_TYPE_MESSAGE | PIPE_NOWAIT)))
    return fail(ERROR_NOT_SUPPORTED);
  PipePaths paths;
  if (!PipePathsOfName(lpName, paths)) return INVALID_HANDLE_VALUE;

  std::shared_ptr<PipeListener> listener;
  {
    std::lock_guard<std::mutex> hold(listenersMutex);
    listener = listeners[paths.key].lock();
    if (listener) {
      if (dwOpenMode & FILE_FLAG_FIRST_PIPE_INSTANCE) return fail(ERROR_ACCESS_DENIED);
      if (listener->instances >= listener->maxInstances) return fail(ERROR_PIPE_BUSY);
    } else {
      listener = StartListener(paths, nMaxInstances);
      if (!listener) return INVALID_HANDLE_VALUE;
      listeners[paths.key] = listener;
    }
    ++listener->instances;
  }
  auto end = std::make_shared<PipeEnd>(std::move(listener), access & PIPE_ACCESS_INBOUND, access & PIPE_ACCESS_OUTBOUND,
                                       nullptr);
  HANDLE handle = InsertKernelObject(std::move(end));
  if (!handle) return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return handle;
}

// ---- ConnectNamedPipe ----
BOOL ConnectNamedPipe(HANDLE hNamedPipe, LPOVERLAPPED lpOverlapped) {
  std::shared_ptr<PipeEnd> pipe = FindPipe(hNamedPipe);
  if (!pipe) return FALSE;
  if (lpOverlapped) return NamedPipeFail(ERROR_NOT_SUPPORTED);
  if (!pipe->listener) return NamedPipeFail(ERROR_INVALID_FUNCTION);
  if (std::shared_ptr<Connection> connection = pipe->Current())
    return NamedPipeFail(PeerGone(connection->fd) ? ERROR_NO_DATA : ERROR_PIPE_CONNECTED);
  bool waited = false;
  int fd = AcceptSameUser(pipe->listener->listenFd, waited);
  if (fd < 0) return NamedPipeFailWithErrno();
  pipe->Connect(fd);
  if (!waited) return NamedPipeFail(ERROR_PIPE_CONNECTED);
  return TRUE;
}

// ---- DisconnectNamedPipe ----
BOOL DisconnectNamedPipe(HANDLE hNamedPipe) {
  std::shared_ptr<PipeEnd> pipe = FindPipe(hNamedPipe);
  if (!pipe) return FALSE;
  if (!pipe->listener) return NamedPipeFail(ERROR_INVALID_FUNCTION);
  pipe->Disconnect();
  return TRUE;
}

// ---- WaitNamedPipeA ----
BOOL WaitNamedPipeA(LPCSTR lpNamedPipeName, DWORD) {
  PipePaths paths;
  if (!PipePathsOfName(lpNamedPipeName, paths)) return FALSE;
  struct stat st;
  if (lstat(paths.socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || !ServerRuns(paths))
    return NamedPipeFail(ERROR_FILE_NOT_FOUND);
  return TRUE;
}

// ---- SetNamedPipeHandleState ----
BOOL SetNamedPipeHandleState(HANDLE hNamedPipe, LPDWORD lpMode, LPDWORD lpMaxCollectionCount,
                             LPDWORD lpCollectDataTimeout) {
  if (!FindPipe(hNamedPipe)) return FALSE;
  if (lpMaxCollectionCount || lpCollectDataTimeout) return NamedPipeFail(ERROR_INVALID_PARAMETER);
  if (lpMode && (*lpMode & PIPE_READMODE_MESSAGE)) return NamedPipeFail(ERROR_INVALID_PARAMETER);
  if (lpMode && (*lpMode & PIPE_NOWAIT)) return NamedPipeFail(ERROR_NOT_SUPPORTED);
  return TRUE;
}

// ---- PeekNamedPipe ----
BOOL PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize, LPDWORD lpBytesRead,
                   LPDWORD lpTotalBytesAvail, LPDWORD lpBytesLeftThisMessage) {
  std::shared_ptr<PipeEnd> pipe = FindPipe(hNamedPipe);
  if (!pipe) return FALSE;
  std::shared_ptr<Connection> connection = pipe->Current();
  if (!connection) return FALSE;
  int available = 0;
  if (ioctl(connection->fd, FIONREAD, &available) != 0) return NamedPipeFailWithErrno();
  if (available == 0 && PeerGone(connection->fd)) return NamedPipeFail(ERROR_BROKEN_PIPE);
  DWORD copied = 0;
  if (lpBuffer && nBufferSize && available > 0) {
    ssize_t n = recv(connection->fd, lpBuffer, nBufferSize, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) copied = static_cast<DWORD>(n);
  }
  if (lpBytesRead) *lpBytesRead = copied;
  if (lpTotalBytesAvail) *lpTotalBytesAvail = static_cast<DWORD>(available);
  if (lpBytesLeftThisMessage) *lpBytesLeftThisMessage = 0;
  return TRUE;
}
