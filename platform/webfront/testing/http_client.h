// A small HTTP client over libcurl for the web front's tests and benchmark.
// One client keeps one connection alive across its requests, as a browser does.
#pragma once

#include <string>
#include <vector>

typedef void CURL;

struct HttpResult {
  long status = 0;
  std::string contentType;
  std::string body;
  std::string headers;       // the response's header lines as they came
  long newConnections = 0;  // connections opened for this request
};

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient &) = delete;
  HttpClient &operator=(const HttpClient &) = delete;

  // For a server with a self-signed certificate.
  void TrustAnyCertificate();
  // Connects from this local address ("127.0.0.2": another client of a
  // front on loopback).
  void SetSourceAddress(const std::string &address);
  // How long a request may take in all (60 s unless set).
  void SetTimeout(long seconds) { timeoutSeconds_ = seconds; }

  // The URL goes out as written (no normalising of "..").
  HttpResult Get(const std::string &url, const std::vector<std::string> &headers = {});
  HttpResult Post(const std::string &url, const std::string &body,
                  const std::vector<std::string> &headers = {});

 private:
  HttpResult Perform(const std::string &url, const std::vector<std::string> &headers);
  CURL *curl_;
  long timeoutSeconds_ = 60;
};
