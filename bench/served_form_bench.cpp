// Pages per second of a customers form at one record: velmosrv with two real
// velmo agents against nginx with php-fpm, whose PHP script reads the same
// record of the same table and prints the same page. Both run on one
// application directory in a temporary directory, side by side in one run.
// velmosrv's clients post the form back as a browser does, each in a session
// of its own; nginx's clients ask for the script. nginx and php-fpm are
// benchmark peers only: the programs at $VELMORA_NGINX and $VELMORA_PHP_FPM,
// else Debian's (bench/served_form_vs_php.sh installs them and prints the
// figures). A last run posts 10,000 pages and gives the agents' resident
// memory after the 2,000th and the 10,000th.
#include <benchmark/benchmark.h>
#include <glob.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "platform/webfront/testing/front_process.h"
#include "platform/webfront/testing/http_client.h"

extern char **environ;

namespace {

constexpr unsigned kPhpPeerPort = 18471;

struct CustomerRow {
  const char *name, *city, *state;
  bool active;
};
constexpr CustomerRow kCustomers[] = {
    {"Ann Lee", "Boston", "MA", true}, {"Bob Stone", "Austin", "TX", false}, {"Cy Park", "Denver", "CO", true}};

// customer.dbf as a level-3 table: NAME C20, CITY C15, STATE C2, ACTIVE L.
std::string CustomerTableBytes() {
  struct Field {
    const char *name;
    char type;
    uint8_t width;
  } fields[] = {{"NAME", 'C', 20}, {"CITY", 'C', 15}, {"STATE", 'C', 2}, {"ACTIVE", 'L', 1}};
  const uint16_t headerLength = 32 + 32 * 4 + 1, recordLength = 1 + 20 + 15 + 2 + 1;
  const uint32_t count = sizeof kCustomers / sizeof kCustomers[0];
  std::string bytes(32, '\0');
  bytes[0] = 3;
  bytes[1] = 126, bytes[2] = 12, bytes[3] = 17;
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(count >> (8 * i));
  bytes[8] = static_cast<char>(headerLength & 0xFF), bytes[9] = static_cast<char>(headerLength >> 8);
  bytes[10] = static_cast<char>(recordLength & 0xFF), bytes[11] = static_cast<char>(recordLength >> 8);
  for (const Field &field : fields) {
    std::string descriptor(32, '\0');
    descriptor.replace(0, std::string(field.name).size(), field.name);
    descriptor[11] = field.type;
    descriptor[16] = static_cast<char>(field.width);
    bytes += descriptor;
  }
  bytes += '\r';
  const auto padded = [](const std::string &text, size_t width) { return text + std::string(width - text.size(), ' '); };
  for (const CustomerRow &row : kCustomers)
    bytes += " " + padded(row.name, 20) + padded(row.city, 15) + row.state + (row.active ? "T" : "F");
  bytes += '\x1a';
  return bytes;
}

// The customers form in the writer's layout: entry fields, a select and a
// check box linked to the table; First, Previous, Next, Last and Save.
constexpr char kCustomersForm[] =
    "use customer shared\n"
    "class CustomersForm extends Form {\n"
    "  this.title = \"Customers\"\n"
    "  this.nameEntry = new Text(this, \"name\")\n"
    "  this.nameEntry.dataLink = \"name\"\n"
    "  this.nameEntry.width = 20\n"
    "  this.cityEntry = new Text(this, \"city\")\n"
    "  this.cityEntry.dataLink = \"city\"\n"
    "  this.cityEntry.top = 2\n"
    "  this.cityEntry.width = 15\n"
    "  this.states = new Array()\n"
    "  this.states.add(\"CO\")\n"
    "  this.states.add(\"MA\")\n"
    "  this.states.add(\"TX\")\n"
    "  this.stateSelect = new Select(this, \"state\")\n"
    "  this.stateSelect.options = \"array this.states\"\n"
    "  this.stateSelect.dataLink = \"state\"\n"
    "  this.stateSelect.top = 4\n"
    "  this.activeBox = new CheckBox(this, \"active\")\n"
    "  this.activeBox.dataLink = \"active\"\n"
    "  this.activeBox.top = 6\n"
    "  this.first = new Button(this, \"first\")\n"
    "  this.first.text = \"First\"\n"
    "  this.first.top = 8\n"
    "  this.first.onServerClick = {; go top}\n"
    "  this.previous = new Button(this, \"previous\")\n"
    "  this.previous.text = \"Previous\"\n"
    "  this.previous.top = 8\n"
    "  this.previous.left = 10\n"
    "  this.previous.onServerClick = {; skip -1; if (bof()) { go top } }\n"
    "  this.next = new Button(this, \"next\")\n"
    "  this.next.text = \"Next\"\n"
    "  this.next.top = 8\n"
    "  this.next.left = 20\n"
    "  this.next.onServerClick = {; skip; if (eof()) { go bottom } }\n"
    "  this.last = new Button(this, \"last\")\n"
    "  this.last.text = \"Last\"\n"
    "  this.last.top = 8\n"
    "  this.last.left = 30\n"
    "  this.last.onServerClick = {; go bottom}\n"
    "  this.save = new Button(this, \"save\")\n"
    "  this.save.text = \"Save\"\n"
    "  this.save.top = 8\n"
    "  this.save.left = 40\n"
    "  this.save.onServerClick = {; go recno()}\n"
    "}\n"
    "f = new CustomersForm()\n"
    "f.open()\n";

// The PHP script's reading of a table's record into $r, fields by name.
constexpr char kPhpRecordReader[] =
    "<?php\n"
    "function read_record($path, $number) {\n"
    "  $file = fopen($path, 'rb');\n"
    "  $head = unpack('Cversion/C3date/Vcount/vheader/vrecord', fread($file, 12));\n"
    "  fseek($file, 32);\n"
    "  $fields = [];\n"
    "  while (($descriptor = fread($file, 32)) !== '' && $descriptor[0] !== \"\\r\") {\n"
    "    $fields[] = [rtrim(substr($descriptor, 0, 11), \"\\0\"), ord($descriptor[16])];\n"
    "  }\n"
    "  fseek($file, $head['header'] + ($number - 1) * $head['record']);\n"
    "  $bytes = fread($file, $head['record']);\n"
    "  fclose($file);\n"
    "  $record = [];\n"
    "  $at = 1;\n"
    "  foreach ($fields as [$name, $width]) { $record[$name] = substr($bytes, $at, $width); $at += $width; }\n"
    "  return $record;\n"
    "}\n"
    "function h($text) { return htmlspecialchars($text, ENT_COMPAT | ENT_HTML401, 'UTF-8'); }\n"
    "$r = read_record(__DIR__ . '/../app/customer.dbf', 1);\n"
    "?>";

std::string FindMatch(const std::string &text, const std::string &pattern) {
  std::smatch match;
  return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : "";
}

// Replaces the first `what` after `after` in the page; false when either is missing.
bool ReplaceAfter(std::string &page, const std::string &after, const std::string &what, const std::string &with) {
  const size_t anchor = page.find(after);
  if (anchor == std::string::npos) return false;
  const size_t at = page.find(what, anchor + after.size());
  if (at == std::string::npos) return false;
  page.replace(at, what.size(), with);
  return true;
}

// The PHP script that prints velmosrv's page of the first record from the
// record it reads itself: each place the page shows a field's value is the
// script's reading of that field, shown as the page shows it. Empty when a
// value cannot be found in the page.
std::string PhpScriptFor(std::string page) {
  // Text of the page that PHP would take for its own tags.
  page = std::regex_replace(page, std::regex("<\\?"), "<?= '<?' ?>");
  const CustomerRow &row = kCustomers[0];
  struct Shown {
    const char *control, *field;
    std::string stored;
    size_t width;
  } entries[] = {{"name=\"name\"", "NAME", row.name, 20}, {"name=\"city\"", "CITY", row.city, 15}};
  for (const Shown &entry : entries) {
    // The page may show the field as stored, padded to its width, or trimmed.
    const std::string padded = entry.stored + std::string(entry.width - entry.stored.size(), ' ');
    const bool showsPadded = page.find(std::string(entry.control)) != std::string::npos &&
                             page.find("value=\"" + padded, page.find(entry.control)) != std::string::npos;
    const std::string field = std::string("$r['") + entry.field + "']";
    const std::string expression = "<?= h(" + (showsPadded ? field : "rtrim(" + field + ")") + ") ?>";
    if (!ReplaceAfter(page, entry.control, "value=\"" + (showsPadded ? padded : entry.stored),
                      "value=\"" + expression))
      return "";
  }
  if (!ReplaceAfter(page, "<select name=\"state\">", "<option>CO<option selected>MA<option>TX",
                    "<?php foreach (['CO', 'MA', 'TX'] as $s) echo $s === $r['STATE'] ? "
                    "\"<option selected>$s\" : \"<option>$s\"; ?>"))
    return "";
  if (!ReplaceAfter(page, "name=\"active\"", "checked>", "<?= $r['ACTIVE'] === 'T' ? 'checked' : '' ?>>")) return "";
  return kPhpRecordReader + page;
}

std::string FirstOf(const std::string &pattern) {
  glob_t found = {};
  std::string first;
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0) first = found.gl_pathv[0];
  globfree(&found);
  return first;
}

pid_t Spawn(std::vector<std::string> arguments) {
  std::vector<char *> argv;
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

void EndPeer(pid_t &pid, int signal) {
  if (pid <= 0) return;
  kill(pid, signal);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// velmosrv with two agents, and nginx with php-fpm, over one directory.
class Peers {
 public:
  Peers() {
    char base[] = "/tmp/velmora-bench-XXXXXX";
    directory_ = mkdtemp(base);
    // nginx's workers may run as another user: they need to reach the script.
    chmod(directory_.c_str(), 0711);
    for (const char *folder : {"/run", "/app", "/www"}) mkdir((directory_ + folder).c_str(), 0755);
    std::ofstream(directory_ + "/app/customer.dbf", std::ios::binary) << CustomerTableBytes();
    std::ofstream(directory_ + "/app/customers.jfm") << kCustomersForm;
    std::ofstream(directory_ + "/app/VELMOSRV.INI")
        << "[WebFront]\nPort=0\nAgents=2\nThreads=4\nMaxSessions=100000\nAgentProgram=" VELMO_PATH "\n";
    chmod((directory_ + "/run").c_str(), 0700);
    if (!front_.Start(VELMOSRV_PATH, directory_ + "/app", {"VELMORA_RUN_DIR=" + directory_ + "/run"}, error_)) return;
    HttpClient client;
    std::string body;
    const std::string url = NewSession(client, body);
    page_ = client.Post(url, body, {"Content-Type: application/x-www-form-urlencoded"}).body;
    if (page_.find("<title>Customers</title>") == std::string::npos) {
      error_ = "velmosrv did not answer the customers form";
      return;
    }
    StartPhpPeer();
  }
  ~Peers() {
    EndPeer(nginx_, SIGQUIT);
    EndPeer(phpFpm_, SIGQUIT);
    front_.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  // A new session on the form, and the post that shows its record again:
  // the choices as the page shows them, which change nothing. The entry
  // fields are not posted: their text differs from the field's, so posting
  // it back would edit the record, and sessions editing one record lock it
  // against each other.
  std::string NewSession(HttpClient &client, std::string &body) const {
    const std::string page = client.Get(front_.base() + "/velmosrv.vqx?customers.jfm").body;
    body = "session.FormHandle=" + FindMatch(page, "name=\"session.FormHandle\" value=\"([0-9]+)\"") +
           "&state=MA&active=on";
    return front_.base() + "/" + FindMatch(page, "action=\"([^\"]+)\"");
  }
  const std::string &error() const { return error_; }
  const std::string &phpError() const { return phpError_; }
  const std::string &page() const { return page_; }
  pid_t frontPid() const { return front_.pid(); }
  std::string phpUrl() const { return "http://127.0.0.1:" + std::to_string(kPhpPeerPort) + "/customers.php"; }

 private:
  void StartPhpPeer() {
    const char *nginx = getenv("VELMORA_NGINX") ? getenv("VELMORA_NGINX") : "/usr/sbin/nginx";
    const std::string phpFpm = getenv("VELMORA_PHP_FPM") ? getenv("VELMORA_PHP_FPM") : FirstOf("/usr/sbin/php-fpm*");
    if (access(nginx, X_OK) != 0 || phpFpm.empty() || access(phpFpm.c_str(), X_OK) != 0) {
      phpError_ = "nginx or php-fpm is not installed (bench/served_form_vs_php.sh installs them)";
      return;
    }
    const std::string script = PhpScriptFor(page_);
    if (script.empty()) {
      phpError_ = "the page does not show the record's values where the PHP script expects them";
      return;
    }
    std::ofstream(directory_ + "/www/customers.php") << script;
    // As many PHP workers as velmosrv has agents.
    std::ofstream(directory_ + "/php-fpm.conf")
        << "[global]\npid = " << directory_ << "/php-fpm.pid\nerror_log = " << directory_ << "/php-fpm.log\n"
        << "daemonize = no\n[pages]\nlisten = " << directory_ << "/php.sock\nlisten.mode = 0666\n"
        << "pm = static\npm.max_children = 2\n";
    phpFpm_ = Spawn({phpFpm, "--nodaemonize", "--allow-to-run-as-root", "--fpm-config", directory_ + "/php-fpm.conf"});
    std::ofstream(directory_ + "/nginx.conf")
        << "daemon off;\nworker_processes 2;\npid " << directory_ << "/nginx.pid;\n"
        << "error_log " << directory_ << "/nginx-error.log;\n"
        << "events { worker_connections 1024; }\n"
        << "http {\n  access_log off;\n  keepalive_requests 1000000;\n"
        << "  client_body_temp_path " << directory_ << "/body;\n"
        << "  server {\n    listen 127.0.0.1:" << kPhpPeerPort << ";\n    root " << directory_ << "/www;\n"
        << "    location ~ \\.php$ {\n      fastcgi_pass unix:" << directory_ << "/php.sock;\n"
        << "      fastcgi_param SCRIPT_FILENAME $document_root$fastcgi_script_name;\n"
        << "      fastcgi_param REQUEST_METHOD $request_method;\n"
        << "      fastcgi_param QUERY_STRING $query_string;\n    }\n  }\n}\n";
    nginx_ = Spawn({nginx, "-c", directory_ + "/nginx.conf", "-p", directory_});
    HttpClient probe;
    HttpResult answer;
    for (int i = 0; i < 300 && (answer = probe.Get(phpUrl())).status != 200; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (answer.status != 200)
      phpError_ = "nginx with php-fpm did not answer (see " + directory_ + "/php-fpm.log)";
    else if (answer.body != page_)
      phpError_ = "the PHP script's page differs from velmosrv's";
  }

  std::string directory_, error_, phpError_, page_;
  FrontProcess front_;
  pid_t nginx_ = -1, phpFpm_ = -1;
};

Peers &SharedPeers() {
  static Peers peers;
  return peers;
}

// The resident memory of the front's agents together, in kilobytes.
long AgentsResidentKilobytes(pid_t front) {
  long total = 0;
  std::error_code ignored;
  for (const auto &task : std::filesystem::directory_iterator("/proc/" + std::to_string(front) + "/task", ignored)) {
    std::ifstream children(task.path() / "children");
    for (pid_t child; children >> child;) total += ResidentKilobytes(child);
  }
  return total;
}

void CustomersFormThroughVelmosrv(benchmark::State &state) {
  Peers &peers = SharedPeers();
  if (!peers.error().empty()) {
    state.SkipWithError(peers.error().c_str());
    return;
  }
  HttpClient client;
  std::string body;
  const std::string url = peers.NewSession(client, body);
  for (auto _ : state) {
    const HttpResult page = client.Post(url, body, {"Content-Type: application/x-www-form-urlencoded"});
    if (page.status != 200 || page.body.find("<title>Customers</title>") == std::string::npos)
      state.SkipWithError("velmosrv did not answer the customers form");
  }
  state.SetItemsProcessed(state.iterations());
}

void CustomersPageFromPhp(benchmark::State &state) {
  Peers &peers = SharedPeers();
  if (!peers.error().empty() || !peers.phpError().empty()) {
    state.SkipWithError((peers.error() + peers.phpError()).c_str());
    return;
  }
  HttpClient client;
  const std::string url = peers.phpUrl();
  for (auto _ : state) {
    const HttpResult page = client.Get(url);
    if (page.status != 200 || page.body.size() != peers.page().size())
      state.SkipWithError("nginx with php-fpm did not answer the page");
  }
  state.SetItemsProcessed(state.iterations());
}

// 10,000 pages from four clients, 25 sessions each; the agents' memory is
// read after the 2,000th and the 10,000th.
void AgentMemoryOverTenThousandPages(benchmark::State &state) {
  Peers &peers = SharedPeers();
  if (!peers.error().empty()) {
    state.SkipWithError(peers.error().c_str());
    return;
  }
  constexpr int kClients = 4, kSessions = 25, kPages = 10000;
  for (auto _ : state) {
    // The sessions are made first, so that what the agents hold after the
    // 2,000th page is what they hold at the end, but for any growth.
    std::vector<std::unique_ptr<HttpClient>> clients;
    std::vector<std::vector<std::pair<std::string, std::string>>> sessions(kClients);
    for (int c = 0; c < kClients; ++c) {
      clients.push_back(std::make_unique<HttpClient>());
      sessions[c].resize(kSessions);
      for (auto &[url, body] : sessions[c]) url = peers.NewSession(*clients[c], body);
    }
    long afterTwoThousand = 0;
    for (const int pages : {2000, kPages - 2000}) {
      std::vector<std::thread> threads;
      for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
          for (int n = 0; n < pages / kClients; ++n) {
            const auto &[url, body] = sessions[c][n % kSessions];
            clients[c]->Post(url, body, {"Content-Type: application/x-www-form-urlencoded"});
          }
        });
      for (std::thread &thread : threads) thread.join();
      if (afterTwoThousand == 0) afterTwoThousand = AgentsResidentKilobytes(peers.frontPid());
    }
    state.counters["agents_rss_kb_at_2000"] = static_cast<double>(afterTwoThousand);
    state.counters["agents_rss_kb_at_10000"] = static_cast<double>(AgentsResidentKilobytes(peers.frontPid()));
  }
}

BENCHMARK(CustomersFormThroughVelmosrv)->Threads(4)->UseRealTime()->MinTime(2.0);
BENCHMARK(CustomersPageFromPhp)->Threads(4)->UseRealTime()->MinTime(2.0);
BENCHMARK(AgentMemoryOverTenThousandPages)->Iterations(1)->Repetitions(1)->UseRealTime();

}  // namespace
