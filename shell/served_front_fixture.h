// The front every served-form test talks to: velmosrv started on a fresh
// application folder with velmo as its agents, a private run folder for
// their pipes, and what a browser does with the pages it gets back.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/webfront/testing/front_process.h"
#include "platform/webfront/testing/http_client.h"
#include "tests/support/platform/temp_dir.h"

class ServedFrontTest : public ::testing::Test {
 protected:
  // Call from SetUp once the application's files are written; the pipe
  // numbers differ between the programs so that fronts never share one.
  // `agentSettings` are further sections of the file, for the agents.
  void StartFront(int agents, int firstPipe, const std::string &agentSettings = "") {
    mkdir(run_.c_str(), 0700);
    temp_.write("app/VELMOSRV.INI", "[WebFront]\nPort=0\nAgents=" + std::to_string(agents) +
                                        "\nFirstPipe=" + std::to_string(firstPipe) +
                                        "\nAgentProgram=" VELMO_PATH "\nRequestTimeout=60\n" + agentSettings);
    std::string error;
    ASSERT_TRUE(front_.Start(VELMOSRV_PATH, app_, {"VELMORA_RUN_DIR=" + run_}, error, temp_ / "front.log")) << error;
  }
  void TearDown() override { EXPECT_TRUE(front_.Stop()) << Log(); }

  // What the front and its agents wrote to their standard error.
  std::string Log() const {
    return std::filesystem::exists(temp_ / "front.log") ? TempDir::read(temp_ / "front.log") : "";
  }
  std::string Url(const std::string &path) const { return front_.base() + path; }
  // The first group of `pattern` in the page, empty when it is not there.
  static std::string Find(const std::string &page, const std::string &pattern) {
    std::smatch match;
    return std::regex_search(page, match, std::regex(pattern)) ? match[1].str() : "";
  }
  static std::string TitleOf(const std::string &page) { return Find(page, "<title>([^<]*)</title>"); }
  static std::string ActionOf(const std::string &page) { return Find(page, "action=\"([^\"]+)\""); }
  static std::string HandleOf(const std::string &page) {
    return Find(page, "name=\"session.FormHandle\" value=\"([0-9]+)\"");
  }
  static bool Shows(const std::string &page, const std::string &text) { return page.find(text) != std::string::npos; }
  // Posts `body` to the form's action the way a browser submits a form.
  HttpResult PostTo(const std::string &action, const std::string &body) {
    return client_.Post(Url("/" + action), body, {"Content-Type: application/x-www-form-urlencoded"});
  }
  // Posts the page's form with `fields` after its handle.
  HttpResult Post(const std::string &page, const std::string &fields) {
    return PostTo(ActionOf(page), "session.FormHandle=" + HandleOf(page) + "&" + fields);
  }

  TempDir temp_;
  std::string app_ = temp_ / "app";
  std::string run_ = temp_ / "run";
  FrontProcess front_;
  HttpClient client_;
};
