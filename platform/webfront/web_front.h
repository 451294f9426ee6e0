// What the web front does with one HTTP request once it has been read whole:
// requests for velmosrv.vqx become request messages to the agent pool (a new
// session for a script reference, a form request for a posted page, an image
// request for an image address), answers become HTTP replies, and other
// addresses name static files of the application directory.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/webfront/agent_pool.h"

struct HttpRequest {
  std::string method;
  std::string path;   // the address's path, already percent-decoded
  std::string query;  // the raw text after "?"
  std::string body;
  std::string contentType;
  std::string userAgent;
  std::string referrer;
  uint32_t clientAddress = 0;  // IPv4 bytes in network order, read as one u32
  std::string clientAddressText;
};

struct HttpReply {
  unsigned status = 200;
  std::string contentType;
  std::string body;
  std::string filePath;  // set: the body is this file
  std::chrono::seconds retryAfter{0};  // set: sent as Retry-After
};

constexpr size_t kMaxPostedFields = 1000;

class WebFront {
 public:
  WebFront(AgentPool &pool, std::string applicationDirectory)
      : pool_(pool), applicationDirectory_(std::move(applicationDirectory)) {}

  // done may run at once or later on an agent's thread.
  void Handle(const HttpRequest &request, std::function<void(HttpReply &&)> done);

 private:
  void StartSession(const HttpRequest &request, std::function<void(HttpReply &&)> &done);
  void PostForm(const HttpRequest &request, std::function<void(HttpReply &&)> &done);
  void RequestImage(const HttpRequest &request, std::function<void(HttpReply &&)> &done);
  HttpReply StaticFile(const HttpRequest &request) const;

  AgentPool &pool_;
  std::string applicationDirectory_;
};

// A reply holding a short HTML message page.
HttpReply HtmlReply(unsigned status, std::string document);
