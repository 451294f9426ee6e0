// A bounded load on velmosrv over loopback: 10,000 requests over 100
// sessions, from ten keep-alive clients at once, through a pool of four agent
// doubles. Every answer must be the page of the request's own session and
// echo the request's own field; the front's resident memory must not grow
// between the first 2,000 requests and the end. The posts' 99th-percentile
// time and their rate are printed (and kept as test properties) for the
// record, not checked: timings belong to no test.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/webfront/testing/front_process.h"
#include "platform/webfront/testing/http_client.h"
#include "tests/support/platform/temp_dir.h"

namespace {

constexpr int kClients = 10;
constexpr int kSessionsPerClient = 10;
constexpr int kRequestsPerSession = 100;
constexpr int kWarmUpRequests = 20;  // per session, before memory is first measured
// Allowed growth of the front's resident memory after the warm-up, for the
// allocator's and the sanitizer's own caches (under 2 MB when measured): less
// than 8,000 requests leave behind if each kept half a kilobyte, a page.
constexpr long kAllowedGrowthKb = 4 * 1024;

struct Session {
  std::string name;
  std::string token;
  std::string who;  // "session <id> agent <n> runs <name>"
};

TEST(VelmosrvLoadTest, TenThousandRequestsOverAHundredSessionsLoseNothing) {
  TempDir temp;
  std::string run = temp / "run";
  mkdir(run.c_str(), 0700);
  temp.write("app/VELMOSRV.INI", "[WebFront]\nPort=0\nAgents=4\nThreads=4\nAgentProgram=" AGENT_DOUBLE_PATH "\n");
  // Freed memory goes back to use at once, so that the resident size shows
  // what the front keeps rather than the sanitizer's quarantine.
  const char *asan = getenv("ASAN_OPTIONS");
  std::string asanOptions = "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":quarantine_size_mb=1";
  FrontProcess front;
  std::string error;
  ASSERT_TRUE(front.Start(VELMOSRV_PATH, temp / "app", {"VELMORA_RUN_DIR=" + run, asanOptions}, error)) << error;

  std::atomic<int> lost{0}, mixed{0}, warmedUp{0};
  std::atomic<long> warmRss{0};
  std::atomic<bool> measured{false};
  std::mutex timesMutex;
  std::vector<double> postMilliseconds;
  auto client = [&](int number) {
    HttpClient http;
    std::vector<double> times;
    std::vector<Session> sessions(kSessionsPerClient);
    for (int s = 0; s < kSessionsPerClient; ++s) {
      Session &session = sessions[s];
      session.name = "load" + std::to_string(number) + "-" + std::to_string(s) + ".jfm";
      HttpResult page = http.Get(front.base() + "/velmosrv.vqx?" + session.name);
      size_t token = page.body.find("session=");
      size_t who = page.body.find("<p>session ");
      size_t whoEnd = page.body.find("</p>", who);
      if (page.status != 200 || token == std::string::npos || who == std::string::npos) {
        ++lost;
        continue;
      }
      session.token = page.body.substr(token + 8, 32);
      session.who = page.body.substr(who + 3, whoEnd - who - 3);
      if (session.who.find("runs " + session.name) == std::string::npos) ++mixed;
    }
    for (int r = 1; r < kRequestsPerSession; ++r) {
      if (r == kWarmUpRequests && ++warmedUp == kClients) {
        warmRss = ResidentKilobytes(front.pid());
        measured = true;
      }
      for (Session &session : sessions) {
        if (session.token.empty()) continue;
        std::string field = std::to_string(number) + "x" + session.name + "x" + std::to_string(r);
        auto sent = std::chrono::steady_clock::now();
        HttpResult page =
            http.Post(front.base() + "/velmosrv.vqx?session=" + session.token, "session.FormHandle=1&n=" + field);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
        if (page.status != 200) ++lost;
        else if (page.body.find(session.who) == std::string::npos ||
                 page.body.find("<li>n=" + field + "</li>") == std::string::npos)
          ++mixed;
      }
    }
    std::lock_guard<std::mutex> hold(timesMutex);
    postMilliseconds.insert(postMilliseconds.end(), times.begin(), times.end());
  };
  auto began = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) threads.emplace_back(client, i);
  for (std::thread &thread : threads) thread.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  if (!postMilliseconds.empty()) {
    auto p99 = postMilliseconds.begin() + static_cast<long>(postMilliseconds.size() * 99 / 100);
    std::nth_element(postMilliseconds.begin(), p99, postMilliseconds.end());
    printf("%zu posts: p99 %.1f ms; %.0f requests/s\n", postMilliseconds.size(), *p99,
           kClients * kSessionsPerClient * kRequestsPerSession / seconds);
    ::testing::Test::RecordProperty("p99_ms", std::to_string(*p99));
  }
  long endRss = ResidentKilobytes(front.pid());

  EXPECT_EQ(lost.load(), 0);
  EXPECT_EQ(mixed.load(), 0);
  ASSERT_TRUE(measured.load());
  EXPECT_LE(endRss - warmRss.load(), kAllowedGrowthKb) << "from " << warmRss.load() << " kB to " << endRss << " kB";
  EXPECT_TRUE(front.Stop());
}

}  // namespace
