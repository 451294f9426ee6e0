// libcurl easy handles, one per client, reused so that keep-alive applies.
#include "platform/webfront/testing/http_client.h"

#include <curl/curl.h>

namespace {

// Runs GET and POST requests over one libcurl easy handle and gathers each answer into an
// HttpResult. Get and Post choose the method and body, then Perform sets the remaining options,
// runs the transfer and reads the outcome. Options stay on the handle between requests, so a
// certificate or source address setting holds for later ones.
size_t Collect(char *data, size_t size, size_t count, void *target) {
  static_cast<std::string *>(target)->append(data, size * count);
  return size * count;
}

// libcurl's global set-up is not thread-safe; the first client does it.
CURL *NewHandle() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return initialised ? curl_easy_init() : nullptr;
}

}  // namespace

HttpClient::HttpClient() : curl_(NewHandle()) {}

HttpClient::~HttpClient() { curl_easy_cleanup(curl_); }

void HttpClient::TrustAnyCertificate() {
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 0L);
}

void HttpClient::SetSourceAddress(const std::string &address) {
  // The "host!" prefix makes libcurl read the rest as an address or host name, not as an interface
  // name.
  const std::string local = "host!" + address;
  curl_easy_setopt(curl_, CURLOPT_INTERFACE, local.c_str());
}

HttpResult HttpClient::Get(const std::string &url, const std::vector<std::string> &headers) {
  // Switches the handle back after an earlier Post.
  curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
  return Perform(url, headers);
}

HttpResult HttpClient::Post(const std::string &url, const std::string &body, const std::vector<std::string> &headers) {
  curl_easy_setopt(curl_, CURLOPT_POST, 1L);
  // The size must come before COPYPOSTFIELDS, which copies that many bytes; otherwise libcurl
  // would use strlen and cut the body at a NUL.
  curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl_, CURLOPT_COPYPOSTFIELDS, body.c_str());
  return Perform(url, headers);
}

HttpResult HttpClient::Perform(const std::string &url, const std::vector<std::string> &headers) {
  HttpResult result;
  curl_slist *list = nullptr;
  for (const std::string &header : headers) list = curl_slist_append(list, header.c_str());
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &Collect);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &result.headers);
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT, timeoutSeconds_);
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  // On failure status stays 0, though body and headers may hold what had already arrived.
  if (curl_easy_perform(curl_) == CURLE_OK) {
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &result.status);
    char *type = nullptr;
    curl_easy_getinfo(curl_, CURLINFO_CONTENT_TYPE, &type);
    // The handle owns this text, so it is copied; null means no Content-Type came.
    if (type) result.contentType = type;
    curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &result.newConnections);
  }
  // The handle keeps only the pointer, so it is cleared before the list is freed.
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(list);
  return result;
}
