// Sessions opened as fast as a client can, through the real velmosrv and two
// real velmo agents under a limit of 256 descriptors (the front's and so the
// agents'); each session's form has a query that holds a table open. A second
// client, from another address, presses a button in the session it has and
// now and then opens a new one, first alone and then during the flood: none
// of its pages may fail. The flood comes once from one address (whose
// sessions are capped) and once from twenty (the agents' descriptors run
// short: they take no more sessions, and the ones they have go on). The
// second client's 99th percentiles, alone and under the flood, are printed
// and kept as test properties for the record, not checked: timings belong to
// no test (a new session on an agent built with the sanitizers takes up to a
// few hundred milliseconds on a busy machine, and a press that comes in
// behind one waits for it).
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "data/engine/testing/koral_files.h"
#include "platform/webfront/testing/front_process.h"
#include "platform/webfront/testing/http_client.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Each session's query holds the table open in its agent.
constexpr char kFloodPeopleForm[] =
    "f = new Form(\"people\")\n"
    "f.title = \"People\"\n"
    "f.people = new Query()\n"
    "f.people.sql = \"select * from people.dbf\"\n"
    "f.people.active = true\n"
    "n = new Text(f, \"name\")\n"
    "n.dataLink = f.people.rowset.fields[\"NAME\"]\n"
    "b = new Button(f, \"next\")\n"
    "b.top = 3\n"
    "b.text = \"Next\"\n"
    "b.onServerClick = {; this.form.people.rowset.next(); "
    "if (this.form.people.rowset.endOfSet) this.form.people.rowset.first()}\n"
    "f.open()\n";

constexpr unsigned kFloodDescriptorLimit = 256;
// The second client alone first, then under the flood, which goes on until
// it has been told the server is busy, within a bound.
constexpr auto kPhaseTime = std::chrono::seconds(5);
constexpr auto kLongestFlood = std::chrono::seconds(120);
constexpr int kFloodConnections = 4;
// The sessions the second client opens in each phase: with its first, well
// inside its address's share of 100.
constexpr int kSecondClientSessions = 40;

std::string FloodMatch(const std::string &page, const char *pattern) {
  std::smatch match;
  return std::regex_search(page, match, std::regex(pattern)) ? match[1].str() : "";
}

// The 99th percentile of the times, in milliseconds; 0 for none.
double Percentile99(std::vector<double> times) {
  if (times.empty()) return 0;
  auto at = times.begin() + static_cast<long>(times.size() * 99 / 100);
  std::nth_element(times.begin(), at, times.end());
  return *at;
}

// The second client's presses and new sessions over one phase.
struct SecondClientPhase {
  std::vector<double> pageTimes, openTimes;
  std::vector<std::string> failures;
  double pageP99() const { return Percentile99(pageTimes); }
  double openP99() const { return Percentile99(openTimes); }
};

struct FloodOutcome {
  int floodPages = 0;
  std::atomic<int> floodBusy{0};  // 503 with a Retry-After
  int floodOther = 0;             // anything else
  SecondClientPhase alone, flooded;
};

class ServedFloodTest : public ::testing::Test {
 protected:
  void Start(const std::string &settings) {
    mkdir(run_.c_str(), 0700);
    temp_.write("app/VELMOSRV.INI", "[WebFront]\nPort=0\nAgents=2\nThreads=4\nFirstPipe=31\nAgentProgram=" VELMO_PATH
                                    "\nRequestTimeout=60\n" + settings);
    temp_.write("app/people.jfm", kFloodPeopleForm);
    temp_.write("app/people.dbf",
                KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Ann"}, {"Bob"}, {"Cy"}}));
    std::string error;
    ASSERT_TRUE(front_.Start(VELMOSRV_PATH, temp_ / "app", {"VELMORA_RUN_DIR=" + run_}, error, temp_ / "front.log",
                             kFloodDescriptorLimit))
        << error;
  }
  void TearDown() override { EXPECT_TRUE(front_.Stop()) << Log(); }

  std::string Log() const {
    return std::filesystem::exists(temp_ / "front.log") ? TempDir::read(temp_ / "front.log") : "";
  }

  // The second client, from 127.0.0.2, presses Next in its session and
  // opens a new one every tenth request: alone, then while new sessions
  // come from the addresses as fast as they can (round robin over the
  // connections), until the phase's time is over and the flood has been
  // told the server is busy.
  void Flood(const std::vector<std::string> &addresses, FloodOutcome &outcome) {
    HttpClient second;
    second.SetSourceAddress("127.0.0.2");
    const std::string opening = front_.base() + "/velmosrv.vqx?people.jfm";
    const HttpResult first = second.Get(opening);
    const std::string action = FloodMatch(first.body, "action=\"([^\"]+)\"");
    const std::string handle = FloodMatch(first.body, "name=\"session.FormHandle\" value=\"([0-9]+)\"");
    ASSERT_TRUE(first.status == 200 && !action.empty() && !handle.empty()) << first.status << " " << first.body;
    // Its own sessions count against its address's share too: on a quick
    // machine its two phases would open more than the share holds.
    const auto phase = [&](SecondClientPhase &times, const std::function<bool()> &over) {
      int opened = 0;
      for (int request = 1; !over(); ++request) {
        const auto sent = std::chrono::steady_clock::now();
        const bool opens = request % 10 == 0 && opened < kSecondClientSessions;
        opened += opens;
        const HttpResult page = opens ? second.Get(opening)
                                      : second.Post(front_.base() + "/" + action,
                                                    "session.FormHandle=" + handle + "&pushbutton=Next",
                                                    {"Content-Type: application/x-www-form-urlencoded"});
        (opens ? times.openTimes : times.pageTimes)
            .push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
        if (page.status != 200 || page.body.find("<title>People</title>") == std::string::npos)
          times.failures.push_back((opens ? "opening: " : "next: ") + std::to_string(page.status) + " " +
                                   page.body.substr(0, 300));
      }
    };
    auto until = std::chrono::steady_clock::now() + kPhaseTime;
    phase(outcome.alone, [&] { return std::chrono::steady_clock::now() >= until; });

    std::atomic<bool> flooding{true};
    std::mutex counted;
    std::vector<std::thread> flood;
    for (int c = 0; c < kFloodConnections; ++c)
      flood.emplace_back([&, c] {
        std::vector<std::unique_ptr<HttpClient>> clients;
        for (size_t a = c; a < addresses.size() || clients.empty(); a += kFloodConnections) {
          clients.push_back(std::make_unique<HttpClient>());
          clients.back()->SetSourceAddress(addresses[a % addresses.size()]);
        }
        int pages = 0, other = 0;
        for (size_t i = 0; flooding; ++i) {
          const HttpResult page = clients[i % clients.size()]->Get(opening);
          if (page.status == 200) ++pages;
          else if (page.status == 503 && page.headers.find("Retry-After: ") != std::string::npos) ++outcome.floodBusy;
          else ++other;
        }
        std::lock_guard<std::mutex> hold(counted);
        outcome.floodPages += pages;
        outcome.floodOther += other;
      });
    const auto began = std::chrono::steady_clock::now();
    until = began + kPhaseTime;
    phase(outcome.flooded, [&] {
      const auto now = std::chrono::steady_clock::now();
      return now >= began + kLongestFlood || (now >= until && outcome.floodBusy > 0);
    });
    flooding = false;
    for (std::thread &thread : flood) thread.join();
    printf("flood: %d sessions, %d busy, %d other; second client's p99 alone %.1f ms in its session, %.1f ms "
           "opening one; under the flood %.1f and %.1f ms\n",
           outcome.floodPages, outcome.floodBusy.load(), outcome.floodOther, outcome.alone.pageP99(),
           outcome.alone.openP99(), outcome.flooded.pageP99(), outcome.flooded.openP99());
    ::testing::Test::RecordProperty("alone_page_p99_ms", std::to_string(outcome.alone.pageP99()));
    ::testing::Test::RecordProperty("flooded_page_p99_ms", std::to_string(outcome.flooded.pageP99()));
    ::testing::Test::RecordProperty("flooded_open_p99_ms", std::to_string(outcome.flooded.openP99()));
  }

  TempDir temp_;
  std::string run_ = temp_ / "run";
  FrontProcess front_;
};

// One address gets its share of sessions (100 by default) and then the busy
// answer; the other client's pages come as before.
TEST_F(ServedFloodTest, OneClientOpeningSessionsAsFastAsItCanStopsNoOtherClientsPages) {
  Start("");
  FloodOutcome outcome;
  ASSERT_NO_FATAL_FAILURE(Flood({"127.0.0.1"}, outcome));
  EXPECT_EQ(outcome.floodPages, 100);
  EXPECT_GT(outcome.floodBusy, 0);
  EXPECT_EQ(outcome.floodOther, 0);
  for (const SecondClientPhase *phase : {&outcome.alone, &outcome.flooded}) {
    EXPECT_GT(phase->pageTimes.size(), 20u);
    EXPECT_TRUE(phase->failures.empty()) << phase->failures.size() << " failed, first: " << phase->failures.front();
  }
  EXPECT_EQ(Log().find("cannot be opened"), std::string::npos) << Log();
}

// Twenty addresses together ask for more sessions than the agents have
// descriptors for: the agents stop taking new ones short of their limit, and
// the sessions they have, the second client's among them, go on.
TEST_F(ServedFloodTest, AgentsShortOfDescriptorsTakeNoNewSessionsAndServeTheirOwn) {
  Start("SessionsPerAddress=10000\n");
  std::vector<std::string> addresses;
  for (int i = 0; i < 20; ++i) addresses.push_back("127.0.1." + std::to_string(i + 1));
  FloodOutcome outcome;
  ASSERT_NO_FATAL_FAILURE(Flood(addresses, outcome));
  EXPECT_GT(outcome.floodBusy, 0) << "the agents' descriptors never ran short: the test proves nothing";
  EXPECT_EQ(outcome.floodOther, 0);
  EXPECT_GT(outcome.flooded.pageTimes.size(), 20u);
  // The second client's new sessions may be refused as the flood's are;
  // its own session never.
  std::vector<std::string> failed;
  for (const std::string &failure : outcome.flooded.failures)
    if (failure.rfind("opening: 503", 0) != 0) failed.push_back(failure);
  EXPECT_TRUE(failed.empty()) << failed.size() << " failed, first: " << failed.front();
  EXPECT_NE(Log().find("is short of descriptors"), std::string::npos) << Log();
}

}  // namespace
