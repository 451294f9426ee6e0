// Pages per second through velmosrv against nginx serving the same page as a
// static file, in the same run on the same machine. velmosrv answers form
// requests of keep-alive clients (one session each) through four agent
// doubles, so the figure is the front's own cost: HTTP, the request message,
// the pipe round trip, the page stream and the document around it. nginx is a
// benchmark peer only: the program at $VELMORA_NGINX, else /usr/sbin/nginx
// (bench/webfront_vs_nginx.sh installs it and prints the ratio).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/webfront/testing/front_process.h"
#include "platform/webfront/testing/http_client.h"

extern char **environ;

namespace {

constexpr unsigned kNginxPort = 18470;

// velmosrv and nginx, started once for the whole run and stopped at its end.
class Peers {
 public:
  Peers() {
    char base[] = "/tmp/velmora-bench-XXXXXX";
    directory_ = mkdtemp(base);
    mkdir((directory_ + "/run").c_str(), 0700);
    mkdir((directory_ + "/app").c_str(), 0700);
    // nginx's workers may run as another user: they need to reach the page.
    chmod(directory_.c_str(), 0711);
    mkdir((directory_ + "/static").c_str(), 0755);
    std::ofstream(directory_ + "/app/VELMOSRV.INI")
        << "[WebFront]\nPort=0\nAgents=8\nThreads=4\nAgentProgram=" AGENT_DOUBLE_PATH "\n";
    if (!front_.Start(VELMOSRV_PATH, directory_ + "/app", {"VELMORA_RUN_DIR=" + directory_ + "/run"}, error_)) return;
    // The page nginx serves is the page velmosrv answers a form request with.
    HttpClient client;
    std::string token = NewSession(client);
    page_ = client.Post(front_.base() + "/velmosrv.vqx?session=" + token, "session.FormHandle=1&n=1").body;
    std::ofstream(directory_ + "/static/page.html") << page_;
    StartNginx();
  }
  ~Peers() {
    front_.Stop();
    if (nginx_ > 0) {
      kill(nginx_, SIGQUIT);
      waitpid(nginx_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  std::string NewSession(HttpClient &client) {
    std::string page = client.Get(front_.base() + "/velmosrv.vqx?bench.jfm").body;
    size_t at = page.find("session=");
    return at == std::string::npos ? "" : page.substr(at + 8, 32);
  }

  const std::string &error() const { return error_; }
  const std::string &page() const { return page_; }
  std::string frontBase() const { return front_.base(); }
  std::string nginxUrl() const { return "http://127.0.0.1:" + std::to_string(kNginxPort) + "/page.html"; }
  bool nginxRuns() const { return nginx_ > 0; }

 private:
  void StartNginx() {
    const char *program = getenv("VELMORA_NGINX") ? getenv("VELMORA_NGINX") : "/usr/sbin/nginx";
    if (access(program, X_OK) != 0) return;
    std::string config = directory_ + "/nginx.conf";
    std::ofstream(config) << "daemon off;\nworker_processes 4;\npid " << directory_ << "/nginx.pid;\n"
                          << "error_log " << directory_ << "/nginx-error.log;\n"
                          << "events { worker_connections 1024; }\n"
                          << "http {\n  access_log off;\n  keepalive_requests 1000000;\n"
                          << "  client_body_temp_path " << directory_ << "/body;\n"
                          << "  types { text/html html; }\n"
                          << "  server {\n    listen 127.0.0.1:" << kNginxPort << ";\n    root " << directory_
                          << "/static;\n  }\n}\n";
    std::string programCopy = program, flag = "-c", configCopy = config, prefixFlag = "-p", prefix = directory_;
    char *argv[] = {programCopy.data(), flag.data(), configCopy.data(), prefixFlag.data(), prefix.data(), nullptr};
    if (posix_spawn(&nginx_, program, nullptr, nullptr, argv, environ) != 0) {
      nginx_ = -1;
      return;
    }
    HttpClient probe;
    for (int i = 0; i < 200 && probe.Get(nginxUrl()).status != 200; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  std::string directory_;
  std::string error_;
  std::string page_;
  FrontProcess front_;
  pid_t nginx_ = -1;
};

Peers &SharedPeers() {
  static Peers peers;
  return peers;
}

void PagesThroughVelmosrv(benchmark::State &state) {
  Peers &peers = SharedPeers();
  if (!peers.error().empty()) {
    state.SkipWithError(peers.error().c_str());
    return;
  }
  HttpClient client;
  std::string url = peers.frontBase() + "/velmosrv.vqx?session=" + peers.NewSession(client);
  for (auto _ : state) {
    HttpResult page = client.Post(url, "session.FormHandle=1&n=1");
    if (page.status != 200) state.SkipWithError("velmosrv did not answer a page");
  }
  state.SetItemsProcessed(state.iterations());
}

void StaticPageFromNginx(benchmark::State &state) {
  Peers &peers = SharedPeers();
  if (!peers.nginxRuns()) {
    state.SkipWithError("nginx is not installed (bench/webfront_vs_nginx.sh installs it)");
    return;
  }
  HttpClient client;
  std::string url = peers.nginxUrl();
  for (auto _ : state) {
    HttpResult page = client.Get(url);
    if (page.status != 200 || page.body.size() != peers.page().size()) state.SkipWithError("nginx did not serve the page");
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(PagesThroughVelmosrv)->ThreadRange(1, 8)->UseRealTime()->MinTime(2.0);
BENCHMARK(StaticPageFromNginx)->ThreadRange(1, 8)->UseRealTime()->MinTime(2.0);

}  // namespace
