// libmicrohttpd glue. Each HTTP thread drives its daemon from its own event
// loop (the daemon's epoll descriptor is one the loop waits on) and accepts
// connections itself, handing each to the daemon once its address is within
// its limit; a connection's record (the daemon's socket context) carries its
// arrival deadline. Each connection's request gets a state record from the
// address-logging callback (the only place the raw query text is seen, which
// image requests pass on byte for byte); the body collects in it up to the
// limit; the final call hands the request over and suspends the connection
// until the reply is there.
#include "platform/webfront/http_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/webfront/event_loop.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long accepting rests once no descriptor is left for a new connection;
// the connections that wait meanwhile stay in the listening socket's queue.
constexpr std::chrono::milliseconds kAcceptRest{100};
// A thread says so in the log at most this often.
constexpr std::chrono::seconds kStarvedNoteInterval{10};
// New connections taken in one turn, so that a flood leaves the thread time
// for the connections it has.
constexpr int kAcceptsPerTurn = 64;

int Earliest(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

}  // namespace

// One HTTP thread: its daemon, the loop that drives it, and its share of the
// listening socket, which the loop watches unless accepting rests.
struct HttpFront::Worker : LoopWatcher {
  HttpFront *front = nullptr;
  MHD_Daemon *daemon = nullptr;
  EventLoop loop;
  std::thread thread;
  int listenFd = -1;
  bool accepting = false;  // the loop watches the listening socket
  Clock::time_point acceptAgain;
  Clock::time_point lastStarvedNote;
  ArrivalDeadlines arriving;
  ClientConnection *added = nullptr;  // the connection being handed to the daemon

  explicit Worker(std::chrono::milliseconds arrivalTimeout) : arriving(arrivalTimeout) {}
  ~Worker() override {
    if (listenFd >= 0) close(listenFd);
  }

  void Ready(bool) override { Accept(); }

  // The daemon has taken the connection Accept hands it: its record becomes
  // the socket context, and its first request's time starts.
  void Started(void **context) {
    ClientConnection *client = std::exchange(added, nullptr);
    *context = client;
    if (client) arriving.Start(*client, Clock::now());
  }

  void Closed(void **context) {
    auto *client = static_cast<ClientConnection *>(*context);
    if (!client) return;
    arriving.End(*client);
    if (client->counted) front->addresses_.Release(client->address);
    delete client;
    *context = nullptr;
  }

  void WatchListener() {
    loop.Watch(listenFd, false, EventLoop::Clock::time_point::max(), this);
    accepting = true;
  }

  void Accept() {
    for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
      sockaddr_in address = {};
      socklen_t length = sizeof address;
      int fd = accept4(listenFd, reinterpret_cast<sockaddr *>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) Rest();
        return;
      }
      uint32_t client = address.sin_addr.s_addr;
      if (!front->addresses_.Admit(client)) {
        close(fd);
        continue;
      }
      added = new ClientConnection;
      added->fd = fd;
      added->address = client;
      added->counted = true;
      // The daemon takes the socket, and closes it also when it refuses it.
      MHD_add_connection(daemon, fd, reinterpret_cast<sockaddr *>(&address), length);
      if (added) {  // refused before it became a connection
        front->addresses_.Release(client);
        delete added;
        added = nullptr;
      }
    }
  }

  // The descriptors have run out: rather than retry at once for every
  // waiting connection, the loop stops watching the socket for a moment.
  void Rest() {
    Clock::time_point now = Clock::now();
    if (now - lastStarvedNote >= kStarvedNoteInterval) {
      fprintf(stderr, "velmosrv: no descriptor is left for a new connection; accepting rests until some are free\n");
      lastStarvedNote = now;
    }
    loop.Unwatch(listenFd);
    accepting = false;
    acceptAgain = now + kAcceptRest;
  }

  // One turn of the daemon's work; returns how long the loop may then wait.
  // Requests past their arrival deadline are cut first (the daemon sees the
  // socket end). While a connection moves on (a reply sent, a keep-alive
  // connection made ready for its next request) the daemon asks to run again
  // at once; that is done here rather than through another wait, a few times
  // at most.
  int Turn() {
    Clock::time_point now = Clock::now();
    while (ClientConnection *late = arriving.TakeLate(now)) shutdown(late->fd, SHUT_RDWR);
    if (!accepting && now >= acceptAgain) WatchListener();

    constexpr int kRunsPerTurn = 4;
    MHD_UNSIGNED_LONG_LONG wait = 0;
    bool timed = true;
    for (int run = 0; run < kRunsPerTurn && timed && wait == 0; ++run) {
      MHD_run(daemon);
      timed = MHD_get_timeout(daemon, &wait) == MHD_YES;
    }
    now = Clock::now();
    int left = timed ? static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(wait, 60000)) : -1;
    left = Earliest(left, arriving.MillisecondsLeft(now));
    if (!accepting)
      left = Earliest(left, static_cast<int>(std::max<long>(
                                0, std::chrono::ceil<std::chrono::milliseconds>(acceptAgain - now).count())));
    return left;
  }
};

namespace {

struct RequestState {
  std::mutex mutex;  // between the HTTP thread and the agent thread that replies
  std::string uri;
  std::string body;
  bool started = false;
  bool bodyTooLarge = false;
  bool handedOver = false;
  bool suspended = false;
  bool replied = false;
  HttpReply reply;
};

void *LogUri(void *, const char *uri, MHD_Connection *) { auto *state = new RequestState;
  state->uri = uri ? uri : "";
  return state; }

void ConnectionChanged(void *cls, MHD_Connection *, void **context, MHD_ConnectionNotificationCode code) {
  auto *worker = static_cast<HttpFront::Worker *>(cls);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) worker->Started(context);
  else worker->Closed(context);
}

ClientConnection *ClientOf(MHD_Connection *connection) {
  const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<ClientConnection *>(info->socket_context) : nullptr;
}

// A request has ended: the connection is ready for the next, whose time
// starts now.
void RequestCompleted(void *cls, MHD_Connection *connection, void **context, MHD_RequestTerminationCode) {
  delete static_cast<RequestState *>(*context);
  *context = nullptr;
  if (ClientConnection *client = ClientOf(connection))
    static_cast<HttpFront::Worker *>(cls)->arriving.Start(*client, Clock::now());
}

std::string Header(MHD_Connection *connection, const char *name) {
  const char *value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value ? value : "";
}

void FreeBody(void *body) { delete static_cast<std::string *>(body); }

MHD_Result Send(MHD_Connection *connection, HttpReply reply) {
  MHD_Response *response = nullptr;
  if (!reply.filePath.empty()) {
    // The path holds no link; one put in its place since is not followed.
    int fd = open(reply.filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat info;
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      response = MHD_create_response_from_fd(static_cast<uint64_t>(info.st_size), fd);
    } else if (fd >= 0) {
      close(fd);
    }
    if (!response) return Send(connection, HtmlReply(404, ""));
  } else {
    // The response keeps the body it was given instead of a copy.
    auto *body = new std::string(std::move(reply.body));
    response = MHD_create_response_from_buffer_with_free_callback_cls(body->size(), body->data(), &FreeBody, body);
    if (!response) delete body;
  }
  if (!response) return MHD_NO;
  if (!reply.contentType.empty()) MHD_add_response_header(response, "Content-Type", reply.contentType.c_str());
  if (reply.retryAfter.count() > 0)
    MHD_add_response_header(response, "Retry-After", std::to_string(reply.retryAfter.count()).c_str());
  MHD_Result result = MHD_queue_response(connection, reply.status, response);
  MHD_destroy_response(response);
  return result;
}

void ClientAddress(MHD_Connection *connection, HttpRequest &request) {
  const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr || info->client_addr->sa_family != AF_INET) return;
  const auto *address = reinterpret_cast<const sockaddr_in *>(info->client_addr);
  memcpy(&request.clientAddress, &address->sin_addr, 4);
  char text[INET_ADDRSTRLEN];
  if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) request.clientAddressText = text;
}

MHD_Result AccessHandler(void *cls, MHD_Connection *connection, const char *url, const char *method,
                         const char *, const char *uploadData, size_t *uploadSize, void **context) {
  auto *worker = static_cast<HttpFront::Worker *>(cls);
  auto *state = static_cast<RequestState *>(*context);
  if (!state) return MHD_NO;

  if (!state->started) {
    state->started = true;
    if (MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr) > static_cast<int>(kMaxHeaders))
      return Send(connection, HtmlReply(431, ""));
    std::string length = Header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (!length.empty() && strtoull(length.c_str(), nullptr, 10) > kMaxBodyBytes)
      return Send(connection, HtmlReply(413, ""));
    return MHD_YES;
  }
  if (*uploadSize > 0) {
    if (state->body.size() + *uploadSize > kMaxBodyBytes) state->bodyTooLarge = true;
    else state->body.append(uploadData, *uploadSize);
    *uploadSize = 0;
    return MHD_YES;
  }
  if (state->handedOver) {  // resumed: the reply is there
    std::lock_guard<std::mutex> hold(state->mutex);
    return Send(connection, std::move(state->reply));
  }
  if (state->bodyTooLarge) return Send(connection, HtmlReply(413, ""));

  HttpRequest request;
  request.method = method;
  request.path = url;
  size_t question = state->uri.find('?');
  if (question != std::string::npos) request.query = state->uri.substr(question + 1);
  request.body = std::move(state->body);
  request.contentType = Header(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
  request.userAgent = Header(connection, MHD_HTTP_HEADER_USER_AGENT);
  request.referrer = Header(connection, MHD_HTTP_HEADER_REFERER);
  ClientAddress(connection, request);

  // A reply that is there at once goes out at once; otherwise the connection
  // waits, suspended, until this thread's loop or an agent's thread has put
  // the reply in place.
  state->handedOver = true;
  if (ClientConnection *client = ClientOf(connection)) worker->arriving.End(*client);
  EventLoop *loop = &worker->loop;
  worker->front->front().Handle(request, [state, connection, loop](HttpReply &&reply) {
    std::lock_guard<std::mutex> hold(state->mutex);
    state->reply = std::move(reply);
    state->replied = true;
    if (!state->suspended) return;
    MHD_resume_connection(connection);
    // The loop runs its daemon after every turn; another thread wakes it.
    if (EventLoop::Current() != loop) loop->Wake();
  });
  std::lock_guard<std::mutex> hold(state->mutex);
  if (state->replied) return Send(connection, std::move(state->reply));
  state->suspended = true;
  MHD_suspend_connection(connection);
  return MHD_YES;
}

bool ReadWholeFile(const std::string &path, std::string &out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

}  // namespace

HttpFront::HttpFront(const FrontSettings &settings, WebFront &front)
    : settings_(settings), front_(front), addresses_(settings.connectionsPerAddress) {}

HttpFront::~HttpFront() { Stop(); }

bool HttpFront::Start(std::string &error) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(settings_.port);
  inet_pton(AF_INET, settings_.address.c_str(), &address.sin_addr);
  if (!settings_.certificateFile.empty() &&
      (!ReadWholeFile(settings_.certificateFile, certificate_) || !ReadWholeFile(settings_.keyFile, key_))) {
    error = "the certificate or key file cannot be read";
    return false;
  }
  // One listening socket for all threads; whichever is free takes a new
  // connection, which then stays with it.
  int listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int reuse = 1;
  sockaddr_in bound = {};
  socklen_t length = sizeof bound;
  if (listenFd < 0 || setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
      bind(listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(listenFd, SOMAXCONN) != 0 ||
      getsockname(listenFd, reinterpret_cast<sockaddr *>(&bound), &length) != 0) {
    if (listenFd >= 0) close(listenFd);
    error = "cannot listen on " + settings_.address + ":" + std::to_string(settings_.port);
    return false;
  }
  port_ = ntohs(bound.sin_port);
  for (unsigned i = 0; i < std::max(settings_.threads, 1u); ++i) {
    // Each thread owns a descriptor of the socket and closes it when it ends.
    int fd = fcntl(listenFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || !StartWorker(fd, error)) {
      close(listenFd);
      Stop();
      return false;
    }
  }
  close(listenFd);
  return true;
}

bool HttpFront::StartWorker(int listenFd, std::string &error) {
  auto worker = std::make_unique<Worker>(settings_.arrivalTimeout);
  worker->front = this;
  worker->listenFd = listenFd;
  unsigned flags = MHD_USE_EPOLL | MHD_USE_TURBO | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG | MHD_USE_NO_LISTEN_SOCKET;
  bool tls = !settings_.certificateFile.empty();
  if (tls) flags |= MHD_USE_TLS;
  MHD_OptionItem options[] = {
      {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(settings_.clientTimeout.count()), nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(kConnectionMemory), nullptr},
      {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&LogUri), nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&RequestCompleted), worker.get()},
      {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&ConnectionChanged), worker.get()},
      {tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0, certificate_.data()},
      {tls ? MHD_OPTION_HTTPS_MEM_KEY : MHD_OPTION_END, 0, key_.data()},
      {MHD_OPTION_END, 0, nullptr},
  };
  worker->daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &AccessHandler, worker.get(), MHD_OPTION_ARRAY,
                                    options, MHD_OPTION_END);
  const MHD_DaemonInfo *info =
      worker->daemon ? MHD_get_daemon_info(worker->daemon, MHD_DAEMON_INFO_EPOLL_FD) : nullptr;
  if (!info || !worker->loop.valid()) {
    if (worker->daemon) MHD_stop_daemon(worker->daemon);
    error = "cannot serve on " + settings_.address + ":" + std::to_string(settings_.port);
    return false;
  }
  worker->loop.Watch(info->epoll_fd, false, EventLoop::Clock::time_point::max(), nullptr);
  worker->WatchListener();
  Worker *running = worker.get();
  worker->thread = std::thread([running] { running->loop.Run([running] { return running->Turn(); }); });
  workers_.push_back(std::move(worker));
  return true;
}

void HttpFront::Stop() {
  for (auto &worker : workers_) {
    worker->loop.Stop();
    worker->thread.join();
  }
  for (auto &worker : workers_) {
    // Connections resumed since the loop's last turn get their replies.
    MHD_run(worker->daemon);
    MHD_stop_daemon(worker->daemon);
  }
  workers_.clear();
}
