// The HTTP side of velmosrv over libmicrohttpd: HTTP/1.1 with keep-alive on
// a pool of HTTP threads sharing one listening socket, optionally over TLS.
// Each thread runs an event loop around its own libmicrohttpd daemon, in
// which it also accepts connections, writes requests to idle agents and
// reads their answers. A request is read whole, within the size bounds and
// the arrival timeout, before the web front sees it; while an agent works on
// it the connection is suspended, so no HTTP thread waits on an agent and no
// slow client holds one. Each client address may hold a bounded number of
// connections, and running out of descriptors only rests accepting a while.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/webfront/client_limits.h"
#include "platform/webfront/front_settings.h"
#include "platform/webfront/web_front.h"

struct MHD_Daemon;

constexpr size_t kMaxBodyBytes = 1u << 20;
constexpr unsigned kMaxHeaders = 100;
// Room for the request line and the headers (and the connection's buffers).
constexpr size_t kConnectionMemory = 64u << 10;

class HttpFront {
 public:
  HttpFront(const FrontSettings &settings, WebFront &front);
  ~HttpFront();
  HttpFront(const HttpFront &) = delete;
  HttpFront &operator=(const HttpFront &) = delete;

  bool Start(std::string &error);
  void Stop();
  // The port listened on (the one the system chose for Port=0).
  uint16_t port() const { return port_; }

  WebFront &front() { return front_; }

  struct Worker;

 private:
  bool StartWorker(int listenFd, std::string &error);

  const FrontSettings &settings_;
  WebFront &front_;
  std::string certificate_;
  std::string key_;
  uint16_t port_ = 0;
  std::vector<std::unique_ptr<Worker>> workers_;
  AddressLimit addresses_;
};
