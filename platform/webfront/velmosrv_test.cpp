// velmosrv over real HTTP, with agent doubles behind it: what reaches the
// agents byte for byte, what comes back to the browser, which addresses are
// refused, and how the pool handles sessions and agents that die or hang.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/webfront/testing/front_process.h"
#include "platform/webfront/testing/http_client.h"
#include "tests/support/platform/temp_dir.h"

namespace {

std::string TestData(const std::string &name) {
  return TempDir::read(std::string(getenv("VELMORA_TEST_SOURCE_DIR")) + "/platform/webfront/testdata/" + name);
}

void AppendU32(std::string &out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

uint32_t U32At(const std::string &bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

// A golden message: hex bytes, "texts" and SID (the session id) per line,
// "#" comments.
std::string GoldenMessage(const std::string &name, uint32_t sessionId) {
  std::istringstream lines(TestData(name));
  std::string bytes, line;
  while (std::getline(lines, line)) {
    for (size_t i = 0; i < line.size();) {
      char c = line[i];
      if (c == '#') break;
      if (c == ' ') {
        ++i;
      } else if (c == '"') {
        size_t end = line.find('"', i + 1);
        bytes += line.substr(i + 1, end - i - 1);
        i = end + 1;
      } else if (line.compare(i, 3, "SID") == 0) {
        AppendU32(bytes, sessionId);
        i += 3;
      } else {
        bytes.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
        i += 2;
      }
    }
  }
  return bytes;
}

// An image request for the query as it goes down the pipe.
std::string ImageRequestBytes(const std::string &query) {
  std::string bytes;
  AppendU32(bytes, static_cast<uint32_t>(4 + query.size() + 1));
  AppendU32(bytes, 2);
  return bytes + query + '\0';
}

std::string Replace(std::string text, const std::string &from, const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string TokenOf(const std::string &page) {
  std::smatch match;
  return std::regex_search(page, match, std::regex("session=([0-9a-f]{32})")) ? match[1].str() : "";
}

// "session <id> agent <pipe>" as the double writes it.
std::pair<std::string, std::string> SessionAndAgentOf(const std::string &page) {
  std::smatch match;
  if (!std::regex_search(page, match, std::regex("session ([0-9]+) agent ([0-9]+)"))) return {};
  return {match[1].str(), match[2].str()};
}

bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// A bare TCP connection to the front over loopback, for the clients no HTTP
// library plays: slow ones, and ones that only hold a connection open.
class RawConnection {
 public:
  explicit RawConnection(unsigned port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) close(fd_);
  }
  RawConnection(const RawConnection &) = delete;
  RawConnection &operator=(const RawConnection &) = delete;

  bool connected() const { return fd_ >= 0; }
  bool Send(const std::string &bytes) {
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // What comes back up to the end of an answer's header, waiting at most
  // the milliseconds between bytes.
  std::string AnswerHeader(int milliseconds) {
    std::string answer;
    char c;
    pollfd p = {fd_, POLLIN, 0};
    while (answer.find("\r\n\r\n") == std::string::npos && poll(&p, 1, milliseconds) > 0 && recv(fd_, &c, 1, 0) == 1)
      answer += c;
    return answer;
  }
  // Whether the front has closed the connection, waiting at most the
  // milliseconds; whatever it sent before is read and dropped.
  bool ClosedByFront(int milliseconds) {
    pollfd p = {fd_, POLLIN, 0};
    char buffer[4096];
    while (poll(&p, 1, milliseconds) > 0) {
      ssize_t got = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
    return false;
  }

 private:
  int fd_ = -1;
};

class VelmosrvTest : public ::testing::Test {
 protected:
  void Start(unsigned agents, const std::string &settings = "", const std::string &program = AGENT_DOUBLE_PATH) {
    mkdir(run_.c_str(), 0700);
    mkdir(log_.c_str(), 0700);
    temp_.write("app/VELMOSRV.INI", "[WebFront]\nPort=0\nAgents=" + std::to_string(agents) +
                                        "\nAgentProgram=" + program + "\n" + settings);
    temp_.write("app/trans.gif", "GIF89a spacer");
    std::string error;
    ASSERT_TRUE(front_.Start(VELMOSRV_PATH, app_, {"VELMORA_RUN_DIR=" + run_, "VELMORA_DOUBLE_LOG=" + log_}, error,
                             frontLog_, descriptorLimit_))
        << error;
  }

  // What the front has written to its standard error.
  std::string FrontLog() const { return std::filesystem::exists(frontLog_) ? TempDir::read(frontLog_) : ""; }

  std::string Url(const std::string &path) const { return front_.base() + path; }

  // Every request the agents received, in order per agent, by kind.
  std::vector<std::string> Received(uint32_t kind) const {
    std::map<std::pair<int, int>, std::string> ordered;
    for (const auto &entry : std::filesystem::directory_iterator(log_)) {
      std::string name = entry.path().filename().string();
      int pipe = 0, sequence = 0;
      if (sscanf(name.c_str(), "%d-%d.msg", &pipe, &sequence) != 2) continue;
      ordered[{pipe, sequence}] = TempDir::read(entry.path().string());
    }
    std::vector<std::string> messages;
    for (auto &[key, bytes] : ordered)
      if (bytes.size() >= 8 && U32At(bytes, 4) == kind) messages.push_back(bytes);
    return messages;
  }

  TempDir temp_;
  std::string app_ = temp_ / "app";
  std::string run_ = temp_ / "run";
  std::string log_ = temp_ / "log";
  std::string frontLog_ = temp_ / "front.log";
  unsigned descriptorLimit_ = 0;  // for the front; 0: the test's own
  FrontProcess front_;
  HttpClient client_;
};

TEST_F(VelmosrvTest, NewSessionAndFormRequestReachTheAgentByteForByte) {
  Start(1);
  HttpResult page = client_.Get(Url("/velmosrv.vqx?orders+form.jfm(1,2)"),
                                {"User-Agent: GoldenAgent/1.0", "Referer: http://127.0.0.1/start.htm"});
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  std::vector<std::string> sessions = Received(8);
  ASSERT_EQ(sessions.size(), 1u);
  uint32_t id = U32At(sessions[0], 29);  // after the length, the kind and the script reference
  EXPECT_EQ(sessions[0], GoldenMessage("new_session.msg", id));
  std::string token = TokenOf(page.body);
  EXPECT_EQ(page.body, Replace(Replace(TestData("new_session_page.html"), "TOKEN", token), "SID", std::to_string(id)));

  HttpResult answer = client_.Post(Url("/velmosrv.vqx?session=" + token),
                                   "session.FormHandle=1&name=J%C3%BCrgen+M&choice=a&choice=b&pushbutton=OK");
  ASSERT_EQ(answer.status, 200);
  std::vector<std::string> forms = Received(1);
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0], GoldenMessage("form_request.msg", id));
  // The double echoes what it got; the page comes back in UTF-8.
  EXPECT_NE(answer.body.find("<p>button OK</p><ul><li>session.FormHandle=1</li><li>name=J\xC3\xBCrgen M</li>"),
            std::string::npos)
      << answer.body;
  EXPECT_EQ(TokenOf(answer.body), token);
}

// A request larger than the pipe holds at once is written as the agent reads
// it, and a page of many chunks is read whole.
TEST_F(VelmosrvTest, LargeFormsAndPagesPassWhole) {
  Start(1);
  HttpResult first = client_.Get(Url("/velmosrv.vqx?big.jfm"));
  std::string token = TokenOf(first.body);
  std::string id = SessionAndAgentOf(first.body).first;
  ASSERT_FALSE(id.empty());
  std::string body, entries;
  for (int i = 0; i < 150; ++i) {  // 300 KB, more than a socket holds
    std::string entry = "f" + std::to_string(i) + "=" + std::string(2000, static_cast<char>('a' + i % 26));
    body += entry + "&";
    entries += entry + '\0';
  }
  body += "pushbutton=Go";
  entries += std::string("pushbutton=Go") + '\0';

  HttpResult page = client_.Post(Url("/velmosrv.vqx?session=" + token), body);
  ASSERT_EQ(page.status, 200);
  std::string message;
  AppendU32(message, 1);
  message += std::string("Go") + '\0';
  AppendU32(message, static_cast<uint32_t>(std::stoul(id)));
  message += entries + '\0';
  std::string expected;
  AppendU32(expected, static_cast<uint32_t>(message.size()));
  expected += message;
  ASSERT_EQ(Received(1).size(), 1u);
  EXPECT_TRUE(Received(1)[0] == expected);
  // The double echoes every entry, in pieces of 16 KB.
  EXPECT_NE(page.body.find("<ul><li>f0=" + std::string(2000, 'a') + "</li><li>f1="), std::string::npos);
  EXPECT_NE(page.body.find("<li>f149=" + std::string(2000, 't') + "</li><li>pushbutton=Go</li></ul>"),
            std::string::npos);
}

TEST_F(VelmosrvTest, ImageAnswersArriveAsGifsOfTheirLength) {
  Start(1);
  std::string picture = "GIF89a";
  for (int i = 0; picture.size() < 40000; ++i) picture.push_back(static_cast<char>(i * 7));
  temp_.write("app/picture.gif", picture);
  std::string id = SessionAndAgentOf(client_.Get(Url("/velmosrv.vqx?pictures.jfm")).body).first;
  ASSERT_FALSE(id.empty());

  std::string query = "op=iImage1+3+0&sessionID=" + id + "&7";
  HttpResult image = client_.Get(Url("/velmosrv.vqx?" + query));
  EXPECT_EQ(image.status, 200);
  EXPECT_EQ(image.contentType, "image/gif");
  EXPECT_EQ(image.body.size(), picture.size());
  EXPECT_TRUE(image.body == picture);
  ASSERT_EQ(Received(2).size(), 1u);
  EXPECT_EQ(Received(2)[0], ImageRequestBytes(query));

  // The failure answer, no answer at all, and a session no agent holds.
  for (const std::string &tail :
       std::vector<std::string>{"sessionID=" + id + "&8", "sessionID=" + id + "&9", "sessionID=12&7", "sessionID=x&7"})
    EXPECT_EQ(client_.Get(Url("/velmosrv.vqx?op=iImage1+3+0&" + tail)).status, 404) << tail;
}

TEST_F(VelmosrvTest, NothingOutsideTheApplicationIsServedOrRun) {
  Start(1);
  temp_.write("app/welcome.htm", "<p>welcome</p>");
  temp_.write("app/orders.jfm", "class OrdersForm");
  temp_.write("app/.hidden.htm", "hidden");
  temp_.write("outside.htm", "outside");
  temp_.write("outside.jfm", "outside");
  temp_.write("app/cust.dbf", "a table");
  mkdir((app_ + "/images").c_str(), 0700);
  symlink((temp_ / "outside.htm").c_str(), (app_ + "/link.htm").c_str());
  // Links inside the directory are followed only to a file sent as itself.
  for (auto [link, target] : {std::pair{"cust.gif", "cust.dbf"}, {"hidden.htm", ".hidden.htm"},
                              {"settings.css", "VELMOSRV.INI"}, {"folder.gif", "images"},
                              {"spacer.gif", "trans.gif"}, {"page.gif", "welcome.htm"}})
    symlink(target, (app_ + "/" + link).c_str());
  // A form, and a folder of forms, linked from outside: neither runs.
  temp_.write("elsewhere/form.jfm", "outside");
  symlink((temp_ / "outside.jfm").c_str(), (app_ + "/linked.jfm").c_str());
  symlink((temp_ / "elsewhere").c_str(), (app_ + "/linked").c_str());
  symlink((temp_ / "gone.jfm").c_str(), (app_ + "/dangling.jfm").c_str());

  struct Case {
    const char *path;
    long status;
    const char *why;
  } cases[] = {
      {"/vlserver/trans.gif", 200, "the spacer image of the pages"},
      {"/welcome.htm", 200, "the application's own page"},
      {"/VELMOSRV.INI", 404, "settings are not sent"},
      {"/orders.jfm", 404, "nor scripts"},
      {"/.hidden.htm", 404, "nor hidden files"},
      {"/link.htm", 404, "a link that leads outside"},
      {"/cust.gif", 404, "a link to a table"},
      {"/hidden.htm", 404, "a link to a hidden file"},
      {"/settings.css", 404, "a link to the settings"},
      {"/folder.gif", 404, "a link to a folder"},
      {"/spacer.gif", 200, "a link to an image of the application"},
      {"/../outside.htm", 404, "a parent path"},
      {"/vlserver/../../outside.htm", 404, "a parent path under /vlserver/"},
      {"/vlserver/%2e%2e/outside.htm", 404, "an encoded parent path"},
      {"/velmosrv.vqx?..%2Foutside.jfm", 404, "a script reference into the parent"},
      {"/velmosrv.vqx?sub%5C..%5C..%5Coutside.jfm", 404, "the same with backslashes"},
      {"/velmosrv.vqx?%2Ftmp%2Foutside.jfm", 404, "an absolute script reference"},
      {"/velmosrv.vqx?C:%5Coutside.jfm(1)", 404, "a drive in a script reference"},
      {"/velmosrv.vqx", 404, "no script reference"},
      {"/velmosrv.vqx?linked.jfm", 404, "a form linked from outside"},
      {"/velmosrv.vqx?LINKED.JFM", 404, "the same in capitals, as an agent finds it"},
      {"/velmosrv.vqx?linked/form.jfm(1)", 404, "a form in a folder linked from outside"},
      {"/velmosrv.vqx?linked%5Cnew.jfm", 404, "a form not yet there in that folder"},
      {"/velmosrv.vqx?dangling.jfm", 404, "a link to nothing"},
  };
  for (const Case &c : cases) {
    HttpResult result = client_.Get(Url(c.path));
    EXPECT_EQ(result.status, c.status) << c.path << ": " << c.why;
  }
  EXPECT_TRUE(Received(8).empty()) << "a refused script reference reached an agent";
  // A file goes out with the type of its own name, not of the link's.
  EXPECT_EQ(client_.Get(Url("/page.gif")).contentType, "text/html");
}

// Every laid-out page asks for its spacer image: an application without one
// of its own gets the front's transparent pixel, and only under that name;
// and a browser's own question for the site's icon is no missing page.
TEST_F(VelmosrvTest, TheSpacerImageIsServedWhenTheApplicationHasNone) {
  Start(1);
  std::filesystem::remove(app_ + "/trans.gif");
  HttpResult spacer = client_.Get(Url("/vlserver/trans.gif"));
  EXPECT_EQ(spacer.status, 200);
  EXPECT_EQ(spacer.contentType, "image/gif");
  EXPECT_EQ(spacer.body.substr(0, 10), std::string("GIF89a\x01\x00\x01\x00", 10)) << "one pixel";
  EXPECT_EQ(spacer.body.back(), ';') << "a whole picture";
  EXPECT_EQ(client_.Get(Url("/trans.gif")).status, 404) << "the pages ask under /vlserver/ only";
  EXPECT_EQ(client_.Get(Url("/vlserver/other.gif")).status, 404);
  // The icon a browser asks for by itself: none, which is no error.
  EXPECT_EQ(client_.Get(Url("/favicon.ico")).status, 204);
  temp_.write("app/favicon.ico", "an icon");
  EXPECT_EQ(client_.Get(Url("/favicon.ico")).body, "an icon") << "the application's own";
}

TEST_F(VelmosrvTest, OversizedAndMalformedRequestsAreRefusedBeforeAnyAgent) {
  Start(1);
  std::string token = TokenOf(client_.Get(Url("/velmosrv.vqx?a.jfm")).body);
  std::string post = Url("/velmosrv.vqx?session=" + token);
  std::string manyFields;
  for (int i = 0; i <= 1000; ++i) manyFields += "f" + std::to_string(i) + "=1&";

  EXPECT_EQ(client_.Post(post, std::string(2 << 20, 'a')).status, 413);
  EXPECT_EQ(client_.Post(post, manyFields).status, 413);
  EXPECT_EQ(client_.Post(post, "name=a%00b").status, 400);  // a NUL would end the agent's entry list
  EXPECT_GE(client_.Get(Url("/velmosrv.vqx?a.jfm"), {"X-Long: " + std::string(100000, 'x')}).status, 400);
  EXPECT_TRUE(Received(1).empty());

  HttpResult ended = client_.Post(Url("/velmosrv.vqx?session=0123456789abcdef0123456789abcdef"), "a=1");
  EXPECT_EQ(ended.status, 410);
  EXPECT_NE(ended.body.find("Session ended"), std::string::npos);
}

// A NUL inside any text of a message would end that text early, and the
// agent would read the bytes after it as the fields that follow: a forged
// session id, client address, user agent, referrer and host. Browsers reach
// one through percent escapes and through the overlong UTF-8 form C0 80.
TEST_F(VelmosrvTest, ANulInAnyTextOfAMessageIsRefusedBeforeAnyAgent) {
  Start(1);
  HttpResult first = client_.Get(Url("/velmosrv.vqx?a.jfm"));
  std::string session = "/velmosrv.vqx?session=" + TokenOf(first.body);
  std::string id = SessionAndAgentOf(first.body).first;
  ASSERT_FALSE(id.empty());

  struct Case {
    const char *what;
    std::string path;
    const char *body;  // null: a GET
    std::vector<std::string> headers;
  } cases[] = {
      {"forged fields after the arguments",
       "/velmosrv.vqx?a.jfm(1%00%01%02%03%04%7F%00%00%01evil-UA%00%00evil-ref%00evil-host%00)", nullptr, {}},
      {"an overlong NUL in the arguments", "/velmosrv.vqx?a.jfm(%C0%80)", nullptr, {}},
      {"a NUL in the file name", "/velmosrv.vqx?a%00b.jfm", nullptr, {}},
      {"a NUL in the user agent", "/velmosrv.vqx?a.jfm", nullptr, {"User-Agent: evil\xC0\x80\x01\x02"}},
      {"a NUL in the referrer", "/velmosrv.vqx?a.jfm", nullptr, {"Referer: http://127.0.0.1/\xC0\x80" "evil"}},
      {"a NUL in a field name", session, "session.FormHandle=1&na%00me=1", {}},
      {"a NUL in a field value", session, "session.FormHandle=1&name=a%C0%80b", {}},
      {"a NUL in the pressed button", session, "session.FormHandle=1&pushbutton=O%00K", {}},
  };
  for (const Case &c : cases) {
    HttpResult result = c.body ? client_.Post(Url(c.path), c.body, c.headers) : client_.Get(Url(c.path), c.headers);
    EXPECT_EQ(result.status, 400) << c.what;
  }
  EXPECT_EQ(Received(8).size(), 1u) << "a new session with a NUL reached the agent";
  EXPECT_TRUE(Received(1).empty()) << "a form request with a NUL reached the agent";

  // An image address goes to the agent as it was written: an escaped NUL
  // stays three characters and never becomes a byte that ends the text.
  std::string query = "op=iImage1+3+0&sessionID=" + id + "&7%00";
  client_.Get(Url("/velmosrv.vqx?" + query));
  ASSERT_EQ(Received(2).size(), 1u);
  EXPECT_EQ(Received(2)[0], ImageRequestBytes(query));
}

TEST_F(VelmosrvTest, AnAgentKilledInsideARequestIsRestartedAndItsSessionsEnd) {
  Start(1);
  std::string before = TokenOf(client_.Get(Url("/velmosrv.vqx?before.jfm")).body);
  ASSERT_FALSE(before.empty());

  auto hanging = std::async(std::launch::async, [this] {
    HttpClient other;
    return other.Get(Url("/velmosrv.vqx?hang.jfm"));
  });
  // The agent makes the file before it writes its number into it.
  const std::string pidFile = app_ + "/hang.pid";
  std::string pidText;
  for (int i = 0; i < 3000 && pidText.empty(); ++i) {
    if (std::filesystem::exists(pidFile)) pidText = TempDir::read(pidFile);
    if (pidText.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(pidText.empty()) << "the hanging agent never wrote its process id";
  pid_t agent = std::stoi(pidText);
  ASSERT_EQ(kill(agent, SIGKILL), 0);

  HttpResult cut = hanging.get();
  EXPECT_EQ(cut.status, 502);
  EXPECT_NE(cut.body.find("Session ended"), std::string::npos);
  EXPECT_NE(FrontLog().find("the agent on pipe 1 was restarted: it was ended by signal 9 during a request"),
            std::string::npos)
      << FrontLog();
  HttpResult old = client_.Post(Url("/velmosrv.vqx?session=" + before), "session.FormHandle=1");
  EXPECT_EQ(old.status, 410) << "a session of the dead agent must not reach the new one";
  EXPECT_NE(old.body.find("Session ended"), std::string::npos);

  HttpResult fresh = client_.Get(Url("/velmosrv.vqx?again.jfm"));
  EXPECT_EQ(fresh.status, 200);
  EXPECT_NE(fresh.body.find("runs again.jfm"), std::string::npos);
  EXPECT_EQ(client_.Post(Url("/velmosrv.vqx?session=" + TokenOf(fresh.body)), "session.FormHandle=1").status, 200);
}

TEST_F(VelmosrvTest, AnAgentThatStopsAnsweringIsReplacedAfterTheRequestTimeout) {
  Start(1, "RequestTimeout=2\n");
  HttpResult hung = client_.Get(Url("/velmosrv.vqx?hang.jfm"));
  EXPECT_EQ(hung.status, 502);
  pid_t agent = std::stoi(TempDir::read(app_ + "/hang.pid"));
  EXPECT_TRUE(ProcessGone(agent));
  EXPECT_NE(FrontLog().find("restarted: it did not answer a request within 2 s (RequestTimeout)"), std::string::npos)
      << FrontLog();
  EXPECT_EQ(client_.Get(Url("/velmosrv.vqx?next.jfm")).status, 200);
}

// An agent that never opens its pipe never sees a request: a new session
// gets "No answer", not word of a session that never began, and the log says
// why the agent was restarted.
TEST_F(VelmosrvTest, AnAgentThatNeverOpensItsPipeGivesNoAnswerAndTheLogSaysWhy) {
  temp_.write("silent.sh", "#!/bin/sh\nexec sleep 120\n");
  chmod((temp_ / "silent.sh").c_str(), 0700);
  Start(1, "StartTimeout=1\n", temp_ / "silent.sh");
  for (int i = 0; i < 2; ++i) {
    HttpResult page = client_.Get(Url("/velmosrv.vqx?a.jfm"));
    EXPECT_EQ(page.status, 502);
    EXPECT_NE(page.body.find("No answer"), std::string::npos) << page.body;
  }
  EXPECT_NE(FrontLog().find("the agent on pipe 1 was restarted: it did not open its pipe within 1 s (StartTimeout)"),
            std::string::npos)
      << FrontLog();
  EXPECT_TRUE(front_.Stop());
}

TEST_F(VelmosrvTest, AnAgentThatEndsAtOnceGetsNoAnswerInsteadOfEndlessRestarts) {
  Start(1, "", "/bin/false");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client_.Get(Url("/velmosrv.vqx?a.jfm")).status, 502);
  EXPECT_TRUE(front_.Stop());
}

TEST_F(VelmosrvTest, SessionsStayWithTheirAgentAndNewOnesGoToTheLeastLoaded) {
  Start(2);
  std::map<std::string, int> perAgent;
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> sessions;
  for (int i = 0; i < 6; ++i) {
    HttpResult page = client_.Get(Url("/velmosrv.vqx?form" + std::to_string(i) + ".jfm"));
    if (i > 0) {
      EXPECT_EQ(page.newConnections, 0) << "the connection is kept alive";
    }
    sessions.push_back({TokenOf(page.body), SessionAndAgentOf(page.body)});
    ++perAgent[sessions.back().second.second];
  }
  EXPECT_EQ(perAgent, (std::map<std::string, int>{{"1", 3}, {"2", 3}}));
  for (auto &[token, where] : sessions) {
    HttpResult answer = client_.Post(Url("/velmosrv.vqx?session=" + token), "session.FormHandle=1");
    EXPECT_EQ(SessionAndAgentOf(answer.body), where);
  }

  // Closing the front closes every agent with request kind 32.
  EXPECT_TRUE(front_.Stop());
  EXPECT_EQ(Received(32).size(), 2u);
}

// A second front on pipe numbers a running one drives would send its
// requests to the first one's agents; it refuses to start instead, naming the
// front that holds them, and the first one serves on undisturbed.
TEST_F(VelmosrvTest, ASecondFrontOnTheSamePipesRefusesToStartAndNamesTheHolder) {
  Start(2);
  ASSERT_EQ(client_.Get(Url("/velmosrv.vqx?first.jfm")).status, 200);

  struct Case {
    const char *settings;
    bool starts;
  } cases[] = {
      {"FirstPipe=1\n", false},  // the same pipes
      {"FirstPipe=2\n", false},  // one of them
      {"FirstPipe=3\n", true},   // others of the same run directory
  };
  for (const Case &c : cases) {
    std::string app = temp_ / "other", log = temp_ / "other.log";
    temp_.write("other/VELMOSRV.INI",
                std::string("[WebFront]\nPort=0\nAgents=2\nAgentProgram=" AGENT_DOUBLE_PATH "\n") + c.settings);
    remove(log.c_str());
    FrontProcess other;
    std::string error;
    EXPECT_EQ(other.Start(VELMOSRV_PATH, app, {"VELMORA_RUN_DIR=" + run_}, error, log), c.starts) << c.settings;
    if (c.starts) continue;
    std::string said = TempDir::read(log);
    EXPECT_NE(said.find("in use by the web front of process " + std::to_string(front_.pid()) + " serving " + app_),
              std::string::npos)
        << said;
  }
  HttpResult page = client_.Get(Url("/velmosrv.vqx?again.jfm"));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("runs again.jfm"), std::string::npos);
}

TEST_F(VelmosrvTest, WithACertificateAndKeyTheFrontSpeaksHttps) {
  std::string key = temp_ / "key.pem", certificate = temp_ / "cert.pem";
  std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                        "-subj /CN=127.0.0.1 -keyout " + key + " -out " + certificate + " 2>/dev/null";
  ASSERT_EQ(system(command.c_str()), 0) << "openssl (scripts/setup.sh installs it) made no certificate";
  Start(1, "Certificate=" + certificate + "\nKey=" + key + "\n");
  ASSERT_EQ(front_.base().rfind("https://", 0), 0u) << front_.base();
  client_.TrustAnyCertificate();
  HttpResult page = client_.Get(Url("/velmosrv.vqx?secure.jfm"));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(client_.Post(Url("/velmosrv.vqx?session=" + TokenOf(page.body)), "session.FormHandle=1").status, 200);
}

// Each session costs an agent its forms: the pool holds at most MaxSessions,
// and a new one beyond them is told when to come back, the time until the
// first idle one ends.
TEST_F(VelmosrvTest, NewSessionsBeyondTheCapGetBusyWithARetryTime) {
  Start(2, "MaxSessions=2\nSessionTimeout=3\n");
  std::vector<std::string> tokens;
  for (const char *form : {"one.jfm", "two.jfm"}) {
    HttpResult page = client_.Get(Url(std::string("/velmosrv.vqx?") + form));
    ASSERT_EQ(page.status, 200) << form;
    tokens.push_back(TokenOf(page.body));
  }
  HttpResult full = client_.Get(Url("/velmosrv.vqx?three.jfm"));
  EXPECT_EQ(full.status, 503);
  EXPECT_NE(full.body.find("Too many sessions"), std::string::npos);
  std::smatch retry;
  ASSERT_TRUE(std::regex_search(full.headers, retry, std::regex("Retry-After: ([0-9]+)"))) << full.headers;
  EXPECT_GE(std::stoi(retry[1].str()), 1);
  EXPECT_LE(std::stoi(retry[1].str()), 3);
  EXPECT_EQ(Received(8).size(), 2u) << "the session beyond the cap reached an agent";
  // The sessions that are there work on.
  for (const std::string &token : tokens)
    EXPECT_EQ(client_.Post(Url("/velmosrv.vqx?session=" + token), "session.FormHandle=1").status, 200);

  // Once they have ended, there is room again.
  for (int i = 0; i < 200 && Received(16).size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(Received(16).size(), 2u);
  EXPECT_EQ(client_.Get(Url("/velmosrv.vqx?three.jfm")).status, 200);
}

// One client address holds at most SessionsPerAddress sessions: one more is
// told when the first of its own may end, while another address is served
// and the address's sessions work on. Once they have ended it has room again.
TEST_F(VelmosrvTest, AClientAddressHoldsAtMostItsSessions) {
  Start(2, "SessionsPerAddress=3\nSessionTimeout=5\n");
  std::vector<std::string> tokens;
  for (const char *form : {"one.jfm", "two.jfm", "three.jfm"}) {
    HttpResult page = client_.Get(Url(std::string("/velmosrv.vqx?") + form));
    ASSERT_EQ(page.status, 200) << form;
    tokens.push_back(TokenOf(page.body));
  }
  HttpResult refused = client_.Get(Url("/velmosrv.vqx?four.jfm"));
  EXPECT_EQ(refused.status, 503);
  std::smatch retry;
  ASSERT_TRUE(std::regex_search(refused.headers, retry, std::regex("Retry-After: ([0-9]+)"))) << refused.headers;
  EXPECT_GE(std::stoi(retry[1].str()), 1);
  EXPECT_LE(std::stoi(retry[1].str()), 5);
  EXPECT_EQ(Received(8).size(), 3u) << "the session beyond the address's share reached an agent";

  HttpClient other;
  other.SetSourceAddress("127.0.0.2");
  HttpResult theirs = other.Get(Url("/velmosrv.vqx?theirs.jfm"));
  EXPECT_EQ(theirs.status, 200) << "another address was shut out";
  for (const std::string &token : tokens)
    EXPECT_EQ(client_.Post(Url("/velmosrv.vqx?session=" + token), "session.FormHandle=1").status, 200);

  for (int i = 0; i < 300 && Received(16).size() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(Received(16).size(), 4u);
  EXPECT_EQ(client_.Get(Url("/velmosrv.vqx?four.jfm")).status, 200);
}

// Each "hold.jfm" session keeps eight of its agent's descriptors. Under a
// limit of 64 the agent is given new sessions only while it has 16 to spare:
// one beyond that never reaches it and is told when to come back, the
// sessions it has are served as before, and once they have ended there is
// room again.
TEST_F(VelmosrvTest, AnAgentShortOfDescriptorsGetsNoNewSessionAndServesItsOwn) {
  descriptorLimit_ = 64;
  Start(1, "SessionTimeout=5\n");
  std::vector<std::string> tokens;
  HttpResult refused;
  for (int i = 0; i < 20 && refused.status == 0; ++i) {
    HttpResult page = client_.Get(Url("/velmosrv.vqx?hold.jfm"));
    if (page.status == 200) tokens.push_back(TokenOf(page.body));
    else refused = page;
  }
  ASSERT_EQ(refused.status, 503) << "the agent was given every session";
  EXPECT_GE(tokens.size(), 3u);
  std::smatch retry;
  ASSERT_TRUE(std::regex_search(refused.headers, retry, std::regex("Retry-After: ([0-9]+)"))) << refused.headers;
  EXPECT_GE(std::stoi(retry[1].str()), 1);
  EXPECT_LE(std::stoi(retry[1].str()), 5);
  EXPECT_EQ(Received(8).size(), tokens.size()) << "the refused session reached the agent";
  EXPECT_NE(FrontLog().find("is short of descriptors"), std::string::npos) << FrontLog();
  EXPECT_EQ(client_.Get(Url("/velmosrv.vqx?hold.jfm")).status, 503) << "asked again at once";
  for (int round = 0; round < 3; ++round)
    for (const std::string &token : tokens)
      EXPECT_EQ(client_.Post(Url("/velmosrv.vqx?session=" + token), "session.FormHandle=1").status, 200);

  for (int i = 0; i < 300 && Received(16).size() < tokens.size(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(Received(16).size(), tokens.size());
  EXPECT_EQ(client_.Get(Url("/velmosrv.vqx?hold.jfm")).status, 200);
}

// Idle sessions end in the order of their last use, whenever it was: one used
// after another was made outlives it.
TEST_F(VelmosrvTest, ASessionInUseOutlivesAnIdleOlderOne) {
  Start(1, "SessionTimeout=3\n");
  HttpResult used = client_.Get(Url("/velmosrv.vqx?used.jfm"));
  HttpResult idle = client_.Get(Url("/velmosrv.vqx?idle.jfm"));
  uint32_t usedId = static_cast<uint32_t>(std::stoul(SessionAndAgentOf(used.body).first));
  uint32_t idleId = static_cast<uint32_t>(std::stoul(SessionAndAgentOf(idle.body).first));
  std::string usedPost = Url("/velmosrv.vqx?session=" + TokenOf(used.body));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(client_.Post(usedPost, "session.FormHandle=1").status, 200);

  auto ended = [this] {
    std::vector<uint32_t> ids;
    for (const std::string &message : Received(16)) ids.push_back(U32At(message, 8));
    return ids;
  };
  for (int i = 0; i < 200 && ended().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ended(), std::vector<uint32_t>{idleId}) << "the idle session ends first, alone";
  EXPECT_EQ(client_.Post(usedPost, "session.FormHandle=1").status, 200);
  for (int i = 0; i < 300 && ended().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ended(), (std::vector<uint32_t>{idleId, usedId}));
}

// A client that sends its request a byte now and then is never idle, so the
// idle timeout spares it; the arrival timeout ends it, wherever in the request
// it is. A request that comes whole in time restarts the clock for the next
// one on the same connection.
TEST_F(VelmosrvTest, RequestsThatArriveTooSlowlyAreCut) {
  Start(1, "ArrivalTimeout=2\n");
  std::string token = TokenOf(client_.Get(Url("/velmosrv.vqx?a.jfm")).body);
  ASSERT_FALSE(token.empty());

  struct Case {
    const char *what;
    std::string start;  // sent at once; a byte follows every 200 ms
  } cases[] = {
      {"the request line", "GET /velmosrv.vqx?"},
      {"the headers", "GET /velmosrv.vqx?slow.jfm HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "},
      {"the body", "POST /velmosrv.vqx?session=" + token +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                       "Content-Length: 1000\r\n\r\nsession.FormHandle=1&slow="},
  };
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (const Case &c : cases) {
    slow.push_back(std::make_unique<RawConnection>(front_.port()));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->Send(c.start);
  }
  auto began = std::chrono::steady_clock::now();
  std::vector<double> cutAfter(slow.size(), 0);
  for (int tick = 0; tick < 50; ++tick) {  // 10 s at most
    bool open = false;
    for (size_t i = 0; i < slow.size(); ++i) {
      if (cutAfter[i] > 0) continue;
      if (slow[i]->ClosedByFront(0) || !slow[i]->Send("a")) {
        cutAfter[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      } else {
        open = true;
      }
    }
    if (!open) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  for (size_t i = 0; i < slow.size(); ++i) {
    EXPECT_GT(cutAfter[i], 0) << cases[i].what << " kept the connection";
    EXPECT_GE(cutAfter[i], 1.5) << cases[i].what << " was cut before its time";
  }
  EXPECT_EQ(Received(8).size(), 1u);
  EXPECT_TRUE(Received(1).empty());

  // Between requests of one connection the clock starts again.
  ASSERT_EQ(client_.Post(Url("/velmosrv.vqx?session=" + token), "session.FormHandle=1").status, 200);
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    HttpResult page = client_.Post(Url("/velmosrv.vqx?session=" + token), "session.FormHandle=1");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.newConnections, 0) << "request " << i << " needed a new connection";
  }
}

// One client address holds at most ConnectionsPerAddress connections; a
// place is free again once one of them has closed.
TEST_F(VelmosrvTest, AClientAddressHoldsAtMostItsConnections) {
  Start(1, "ConnectionsPerAddress=3\n");
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<RawConnection>(front_.port()));
    ASSERT_TRUE(held.back()->Send("GET /trans.gif HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_NE(held.back()->AnswerHeader(10000).find("HTTP/1.1 200"), std::string::npos) << "connection " << i;
  }
  EXPECT_EQ(client_.Get(Url("/trans.gif")).status, 0) << "a fourth connection was served";

  held.pop_back();
  long status = 0;
  for (int i = 0; i < 100 && status != 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    status = client_.Get(Url("/trans.gif")).status;
  }
  EXPECT_EQ(status, 200);
  // The connections held meanwhile are served as before.
  ASSERT_TRUE(held[0]->Send("GET /trans.gif HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  EXPECT_NE(held[0]->AnswerHeader(10000).find("HTTP/1.1 200"), std::string::npos);
}

// Descriptors run out while many connections trickle in; once those have
// gone, the front takes connections again, round after round.
TEST_F(VelmosrvTest, AfterDescriptorsRunOutAcceptingResumesOnceTheyAreFree) {
  descriptorLimit_ = 64;
  Start(1, "ConnectionsPerAddress=1000\n");
  ASSERT_EQ(client_.Get(Url("/velmosrv.vqx?a.jfm")).status, 200);
  for (int round = 0; round < 3; ++round) {
    {
      std::vector<std::unique_ptr<RawConnection>> flood;
      for (int i = 0; i < 60; ++i) {
        flood.push_back(std::make_unique<RawConnection>(front_.port()));
        flood.back()->Send("GET / HTTP/1.1\r\n");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    HttpClient fresh;  // a new connection, not one the front already holds
    fresh.SetTimeout(10);
    EXPECT_EQ(fresh.Get(Url("/velmosrv.vqx?round.jfm")).status, 200) << "round " << round;
  }
  EXPECT_NE(FrontLog().find("no descriptor is left for a new connection"), std::string::npos)
      << "the descriptors never ran out: the test proves nothing";
}

TEST_F(VelmosrvTest, AnIdleSessionIsEndedOnItsAgentEvenWhileTheAgentIsBusy) {
  Start(1, "SessionTimeout=1\n");
  HttpResult page = client_.Get(Url("/velmosrv.vqx?idle.jfm"));
  uint32_t id = static_cast<uint32_t>(std::stoul(SessionAndAgentOf(page.body).first));
  // Another session keeps the agent busy meanwhile.
  std::string busy = Url("/velmosrv.vqx?session=" + TokenOf(client_.Get(Url("/velmosrv.vqx?busy.jfm")).body));
  for (int i = 0; i < 2000 && Received(16).empty(); ++i) client_.Post(busy, "session.FormHandle=1");
  std::string expected;
  AppendU32(expected, 8);
  AppendU32(expected, 16);
  AppendU32(expected, id);
  ASSERT_FALSE(Received(16).empty());
  EXPECT_EQ(Received(16)[0], expected);
  EXPECT_EQ(client_.Post(Url("/velmosrv.vqx?session=" + TokenOf(page.body)), "a=1").status, 410);
}

}  // namespace
