// Many sessions at once through the real velmosrv and two real velmo agents:
// 10,000 requests over 100 sessions from ten keep-alive clients. Each session
// counts its own presses in its agent and shows its marker and count in the
// title, so a lost request, an answer of another session or a press counted
// twice all show on the next page. The agents are this build's velmo: built
// with AddressSanitizer, they report any leak to the front's log when the
// front closes them, and the test reads the log.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/webfront/testing/front_process.h"
#include "platform/webfront/testing/http_client.h"
#include "tests/support/platform/temp_dir.h"

namespace {

constexpr int kLoadClients = 10;
constexpr int kLoadSessionsPerClient = 10;
constexpr int kLoadRequestsPerSession = 100;  // the opening request and 99 presses

// The session's marker comes as the script's argument; each press of Next
// counts in the form the agent holds for the session.
constexpr char kCounterScript[] =
    "function counter(marker) {\n"
    "  f = new CounterForm()\n"
    "  f.marker = marker\n"
    "  f.title = marker + \"#0\"\n"
    "  f.open()\n"
    "}\n"
    "class CounterForm extends Form {\n"
    "  this.count = 0\n"
    "  this.next = new Button(this, \"next\")\n"
    "  this.next.text = \"Next\"\n"
    "  this.next.onServerClick = {; this.form.count = this.form.count + 1; "
    "this.form.title = this.form.marker + \"#\" + this.form.count}\n"
    "}\n";

struct CountedSession {
  std::string marker;
  std::string action;  // the address the page posts back to
  std::string handle;
};

std::string LoadMatch(const std::string &page, const char *pattern) {
  std::smatch match;
  return std::regex_search(page, match, std::regex(pattern)) ? match[1].str() : "";
}

TEST(ServedLoadTest, TenThousandRequestsOverAHundredSessionsThroughTwoAgentsLoseNothing) {
  TempDir temp;
  const std::string run = temp / "run";
  mkdir(run.c_str(), 0700);
  temp.write("app/VELMOSRV.INI", "[WebFront]\nPort=0\nAgents=2\nThreads=4\nFirstPipe=11\nAgentProgram=" VELMO_PATH
                                 "\nRequestTimeout=60\n");
  temp.write("app/counter.js", kCounterScript);
  FrontProcess front;
  std::string error;
  ASSERT_TRUE(front.Start(VELMOSRV_PATH, temp / "app", {"VELMORA_RUN_DIR=" + run}, error, temp / "front.log"))
      << error;

  std::atomic<int> lost{0}, mixed{0};
  std::mutex firstFaultMutex;
  std::string firstFault;
  const auto fault = [&](std::atomic<int> &counter, const std::string &what) {
    ++counter;
    std::lock_guard<std::mutex> hold(firstFaultMutex);
    if (firstFault.empty()) firstFault = what;
  };
  const auto client = [&](int number) {
    HttpClient http;
    std::vector<CountedSession> sessions(kLoadSessionsPerClient);
    for (int s = 0; s < kLoadSessionsPerClient; ++s) {
      CountedSession &session = sessions[s];
      session.marker = "m" + std::to_string(number) + "x" + std::to_string(s);
      const HttpResult page = http.Get(front.base() + "/velmosrv.vqx?counter.js('" + session.marker + "')");
      session.action = LoadMatch(page.body, "action=\"([^\"]+)\"");
      session.handle = LoadMatch(page.body, "name=\"session.FormHandle\" value=\"([0-9]+)\"");
      if (page.status != 200 || session.action.empty() || session.handle.empty()) {
        fault(lost, "opening " + session.marker + ": " + std::to_string(page.status) + " " + page.body);
        session.action.clear();
      } else if (LoadMatch(page.body, "<title>([^<]*)</title>") != session.marker + "#0") {
        fault(mixed, "opening " + session.marker + ": " + page.body);
      }
    }
    // Round robin over the client's sessions, as ten users of one browser.
    for (int press = 1; press < kLoadRequestsPerSession; ++press) {
      for (CountedSession &session : sessions) {
        if (session.action.empty()) continue;
        const HttpResult page = http.Post(front.base() + "/" + session.action,
                                          "session.FormHandle=" + session.handle + "&pushbutton=Next",
                                          {"Content-Type: application/x-www-form-urlencoded"});
        const std::string expected = session.marker + "#" + std::to_string(press);
        if (page.status != 200) {
          fault(lost, expected + ": " + std::to_string(page.status) + " " + page.body);
          session.action.clear();  // the rest of its count cannot match
        } else if (LoadMatch(page.body, "<title>([^<]*)</title>") != expected) {
          fault(mixed, expected + ": " + page.body);
          session.action.clear();
        }
      }
    }
  };
  const auto began = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < kLoadClients; ++i) threads.emplace_back(client, i);
  for (std::thread &thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  printf("%d requests through two agents in %.1f s\n", kLoadClients * kLoadSessionsPerClient * kLoadRequestsPerSession,
         seconds);

  EXPECT_EQ(lost.load(), 0) << firstFault;
  EXPECT_EQ(mixed.load(), 0) << firstFault;
  EXPECT_TRUE(front.Stop());
  const std::string log = std::filesystem::exists(temp / "front.log") ? TempDir::read(temp / "front.log") : "";
  // Neither agent was replaced; both closed by themselves when asked (so the
  // leak check at their exit ran), and neither reported a leak or a fault.
  EXPECT_EQ(log.find("was restarted"), std::string::npos) << log;
  EXPECT_EQ(log.find("did not close"), std::string::npos) << log;
  EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
  EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
}

}  // namespace
