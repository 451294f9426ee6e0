// Pages per second through velmosrv against nginx serving the same page as a
// static file, in the same run on the same machine. velmosrv answers form
// requests of keep-alive clients (one session each) through eight agent
// doubles that answer at once, so the figure is the cost of the front's path:
// HTTP, the request message, the pipe round trip to another process (which
// sleeps until its next request), the page stream and the document around
// it. nginx is a benchmark peer only: the program at $VELMORA_NGINX, else
// /usr/sbin/nginx (bench/webfront_vs_nginx.sh installs it and prints the
// ratio). Each run also says what a page cost each side: CPU time and context
// switches of the server's processes (velmosrv with its agents, or nginx with
// its workers) and of the clients, since on a busy machine the ratio follows
// them. A third benchmark makes the same requests while the front holds
// 50,000 other sessions, whose number must not change what a request costs.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/webfront/testing/front_process.h"
#include "platform/webfront/testing/http_client.h"

extern char **environ;

namespace {

constexpr unsigned kNginxPort = 18470;

// velmosrv on an application directory of its own, in a temporary directory
// removed at the end: eight agent doubles, four HTTP threads and the extra
// settings given.
class BenchFront {
 public:
  explicit BenchFront(const std::string &settings) {
    char base[] = "/tmp/velmora-bench-XXXXXX";
    directory_ = mkdtemp(base);
    mkdir((directory_ + "/run").c_str(), 0700);
    mkdir((directory_ + "/app").c_str(), 0700);
    std::ofstream(directory_ + "/app/VELMOSRV.INI")
        << "[WebFront]\nPort=0\nAgents=8\nThreads=4\nAgentProgram=" AGENT_DOUBLE_PATH "\n" << settings;
    front_.Start(VELMOSRV_PATH, directory_ + "/app", {"VELMORA_RUN_DIR=" + directory_ + "/run"}, error_);
  }
  ~BenchFront() {
    front_.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  // A new session's token.
  std::string NewSession(HttpClient &client) const {
    std::string page = client.Get(front_.base() + "/velmosrv.vqx?bench.jfm").body;
    size_t at = page.find("session=");
    return at == std::string::npos ? "" : page.substr(at + 8, 32);
  }

  const std::string &directory() const { return directory_; }
  std::string &error() { return error_; }
  const std::string &base() const { return front_.base(); }
  pid_t pid() const { return front_.pid(); }

 private:
  std::string directory_;
  std::string error_;
  FrontProcess front_;
};

// velmosrv and nginx, started once for the whole run and stopped at its end.
class Peers {
 public:
  Peers() : front_("") {
    if (!front_.error().empty()) return;
    // nginx's workers may run as another user: they need to reach the page.
    chmod(front_.directory().c_str(), 0711);
    mkdir((front_.directory() + "/static").c_str(), 0755);
    // The page nginx serves is the page velmosrv answers a form request with.
    HttpClient client;
    std::string token = front_.NewSession(client);
    page_ = client.Post(front_.base() + "/velmosrv.vqx?session=" + token, "session.FormHandle=1&n=1").body;
    std::ofstream(front_.directory() + "/static/page.html") << page_;
    StartNginx();
  }
  ~Peers() {
    if (nginx_ > 0) {
      kill(nginx_, SIGQUIT);
      waitpid(nginx_, nullptr, 0);
    }
  }

  BenchFront &front() { return front_; }
  const std::string &page() const { return page_; }
  pid_t nginxPid() const { return nginx_; }
  std::string nginxUrl() const { return "http://127.0.0.1:" + std::to_string(kNginxPort) + "/page.html"; }
  bool nginxRuns() const { return nginx_ > 0; }

 private:
  void StartNginx() {
    const char *program = getenv("VELMORA_NGINX") ? getenv("VELMORA_NGINX") : "/usr/sbin/nginx";
    if (access(program, X_OK) != 0) return;
    std::string config = front_.directory() + "/nginx.conf";
    std::ofstream(config) << "daemon off;\nworker_processes 4;\npid " << front_.directory() << "/nginx.pid;\n"
                          << "error_log " << front_.directory() << "/nginx-error.log;\n"
                          << "events { worker_connections 1024; }\n"
                          << "http {\n  access_log off;\n  keepalive_requests 1000000;\n"
                          << "  client_body_temp_path " << front_.directory() << "/body;\n"
                          << "  types { text/html html; }\n"
                          << "  server {\n    listen 127.0.0.1:" << kNginxPort << ";\n    root " << front_.directory()
                          << "/static;\n  }\n}\n";
    std::string programCopy = program, flag = "-c", configCopy = config, prefixFlag = "-p", prefix = front_.directory();
    char *argv[] = {programCopy.data(), flag.data(), configCopy.data(), prefixFlag.data(), prefix.data(), nullptr};
    if (posix_spawn(&nginx_, program, nullptr, nullptr, argv, environ) != 0) {
      nginx_ = -1;
      return;
    }
    HttpClient probe;
    for (int i = 0; i < 200 && probe.Get(nginxUrl()).status != 200; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  BenchFront front_;
  std::string page_;
  pid_t nginx_ = -1;
};

Peers &SharedPeers() {
  static Peers peers;
  return peers;
}

constexpr int kCrowd = 50000;

// A front of its own that holds kCrowd idle sessions besides the ones the
// benchmark uses, made once for the whole run by eight clients at once.
class CrowdedFront {
 public:
  CrowdedFront() : front_("MaxSessions=" + std::to_string(kCrowd + 1000) + "\n") {
    if (!front_.error().empty()) return;
    std::vector<std::thread> makers;
    std::atomic<int> failed{0};
    for (int i = 0; i < 8; ++i)
      makers.emplace_back([this, &failed] {
        HttpClient client;
        for (int n = 0; n < kCrowd / 8; ++n)
          if (front_.NewSession(client).empty()) ++failed;
      });
    for (std::thread &maker : makers) maker.join();
    if (failed > 0) front_.error() = std::to_string(failed.load()) + " of the crowd's sessions were not made";
  }

  BenchFront &front() { return front_; }

 private:
  BenchFront front_;
};

CrowdedFront &SharedCrowdedFront() {
  static CrowdedFront front;
  return front;
}

// CPU time and context switches spent so far.
struct Spent {
  double cpuMicroseconds = 0;
  double switches = 0;
};

// The process and every process it started, however deep (the front's agents,
// nginx's workers).
void CollectFamily(pid_t pid, std::vector<pid_t> &family) {
  family.push_back(pid);
  std::error_code ignored;
  for (const auto &task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
    std::ifstream children(task.path() / "children");
    for (pid_t child; children >> child;) CollectFamily(child, family);
  }
}

// What a server's processes have spent, over all their threads.
Spent SpentByServer(pid_t server) {
  static const double microsecondsPerTick = 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
  Spent spent;
  std::vector<pid_t> family;
  CollectFamily(server, family);
  for (pid_t pid : family) {
    std::string directory = "/proc/" + std::to_string(pid);
    std::ifstream statFile(directory + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) continue;
    // After the name: the state is field 3, user and system time fields 14 and 15.
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    for (int number = 3; number <= 15 && fields >> field; ++number)
      if (number >= 14) spent.cpuMicroseconds += std::stod(field) * microsecondsPerTick;
    std::error_code ignored;
    for (const auto &task : std::filesystem::directory_iterator(directory + "/task", ignored)) {
      std::ifstream status(task.path() / "status");
      for (std::string line; std::getline(status, line);)
        if (line.find("ctxt_switches:") != std::string::npos)
          spent.switches += std::stod(line.substr(line.find(':') + 1));
    }
  }
  return spent;
}

// What the benchmark's own threads, the clients, have spent.
Spent SpentByClients() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  auto microseconds = [](const timeval &time) { return time.tv_sec * 1e6 + static_cast<double>(time.tv_usec); };
  return {microseconds(usage.ru_utime) + microseconds(usage.ru_stime),
          static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw)};
}

// Per-page costs of one run as counters. The first thread takes them: the
// run's threads start and end their timed loops together.
class PageCosts {
 public:
  PageCosts(benchmark::State &state, pid_t server) : state_(state), server_(server) {
    if (state_.thread_index() != 0) return;
    serverBefore_ = SpentByServer(server_);
    clientsBefore_ = SpentByClients();
  }
  void Report() {
    if (state_.thread_index() != 0 || state_.iterations() == 0) return;
    Spent server = SpentByServer(server_), clients = SpentByClients();
    double pages = static_cast<double>(state_.iterations()) * state_.threads();
    state_.counters["server_cpu_us"] = (server.cpuMicroseconds - serverBefore_.cpuMicroseconds) / pages;
    state_.counters["server_switches"] = (server.switches - serverBefore_.switches) / pages;
    state_.counters["client_cpu_us"] = (clients.cpuMicroseconds - clientsBefore_.cpuMicroseconds) / pages;
    state_.counters["client_switches"] = (clients.switches - clientsBefore_.switches) / pages;
  }

 private:
  benchmark::State &state_;
  pid_t server_;
  Spent serverBefore_, clientsBefore_;
};

void PagesThroughVelmosrv(benchmark::State &state) {
  Peers &peers = SharedPeers();
  if (!peers.front().error().empty()) {
    state.SkipWithError(peers.front().error().c_str());
    return;
  }
  HttpClient client;
  std::string url = peers.front().base() + "/velmosrv.vqx?session=" + peers.front().NewSession(client);
  PageCosts costs(state, peers.front().pid());
  for (auto _ : state) {
    HttpResult page = client.Post(url, "session.FormHandle=1&n=1");
    if (page.status != 200) state.SkipWithError("velmosrv did not answer a page");
  }
  costs.Report();
  state.SetItemsProcessed(state.iterations());
}

void PagesThroughVelmosrvAmongManySessions(benchmark::State &state) {
  BenchFront &front = SharedCrowdedFront().front();
  if (!front.error().empty()) {
    state.SkipWithError(front.error().c_str());
    return;
  }
  HttpClient client;
  std::string url = front.base() + "/velmosrv.vqx?session=" + front.NewSession(client);
  PageCosts costs(state, front.pid());
  for (auto _ : state) {
    if (client.Post(url, "session.FormHandle=1&n=1").status != 200)
      state.SkipWithError("velmosrv did not answer a page");
  }
  costs.Report();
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
  PageCosts costs(state, peers.nginxPid());
  for (auto _ : state) {
    HttpResult page = client.Get(url);
    if (page.status != 200 || page.body.size() != peers.page().size()) state.SkipWithError("nginx did not serve the page");
  }
  costs.Report();
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(PagesThroughVelmosrv)->ThreadRange(1, 8)->UseRealTime()->MinTime(2.0);
BENCHMARK(StaticPageFromNginx)->ThreadRange(1, 8)->UseRealTime()->MinTime(2.0);
BENCHMARK(PagesThroughVelmosrvAmongManySessions)->Threads(8)->UseRealTime()->MinTime(2.0);

}  // namespace
