// The general engine callback's answers by callback type: questions and
// logins are refused where no dialog can open, notices get the answers the
// engine waits for, and a trace record without text writes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/engine/engine_object.h"
#include "foundation/runtime_host.h"

namespace {

class TraceHost : public DefaultRuntimeHost {
 public:
  void OutputText(const std::string &text, int, unsigned) override { written += text; }
  std::string written;
};

TEST(CordaCallback, EachCallbackTypeGetsItsAnswer) {
  uint8_t record[kSqlTraceSize] = {};
  const auto restructure = [&](uint16_t code, uint32_t kind) {
    std::memcpy(record, &code, 2);
    std::memcpy(record + 6, &kind, 4);
  };
  EXPECT_EQ(CordaCB(3, 0, record), 2u) << "an input request finds no dialog";
  EXPECT_EQ(CordaCB(24, 0, record), 2u) << "a login without a system database";
  EXPECT_EQ(CordaCB(6, 0, record), 4u);
  EXPECT_EQ(CordaCB(20, 0, record), 1u);
  EXPECT_EQ(CordaCB(99, 0, record), 2u);
  const struct {
    uintptr_t clientData;
    uint16_t code;
    uint32_t kind;
    uint32_t answer;
  } notices[] = {{0, 10027, 4, 0}, {1, 10027, 4, 1}, {1, 10002, 1, 1}, {1, 10002, 4, 0}, {1, 10027, 1, 0}};
  for (const auto &n : notices) {
    restructure(n.code, n.kind);
    EXPECT_EQ(CordaCB(8, n.clientData, record), n.answer) << n.clientData << " " << n.code << " " << n.kind;
  }
}

TEST(CordaCallback, TraceRecordsGoToTheOutputDevices) {
  TraceHost host;
  IRuntimeHost *previous = SetRuntimeHost(&host);
  uint8_t record[kSqlTraceSize] = {};
  EXPECT_EQ(CordaCB(27, 0, record), 0u);
  EXPECT_EQ(host.written, "") << "a record of length 0 writes nothing";
  const char line[] = "SELECT * FROM ORDERS";
  const uint16_t length = sizeof line - 1;
  std::memcpy(record + 4, &length, 2);
  std::memcpy(record + 6, line, length);
  EXPECT_EQ(CordaCB(27, 0, record), 0u);
  EXPECT_EQ(host.written, line);
  SetRuntimeHost(previous);
}

}  // namespace
