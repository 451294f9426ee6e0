// For tests that serve request messages in the test program as an agent
// does: the application made `_sys`, the answers collected as the pipe
// would carry them, and the page a request answered read back.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

#include "foundation/name_table.h"
#include "foundation/var.h"
#include "objects/application_object.h"
#include "platform/mfc/supports.h"
#include "platform/webfront/agent_answer.h"
#include "server/html_page_stream.h"
#include "server/server_requests.h"

class CollectedAnswers : public PageOutput {
 public:
  size_t Write(const void *bytes, size_t count) override {
    bytes_.append(static_cast<const char *>(bytes), count);
    return count;
  }
  std::string Take() { return std::exchange(bytes_, {}); }

 private:
  std::string bytes_;
};

// Makes `application` the run time's application and the value of `_sys`.
inline void InstallSysApplication(ISupports *application) {
  SetApplicationObject(application);
  ISupports *face = GetApplicationObject();
  CVar::SetObject(*GetNameEntry(LookupName("_sys")).variable, face);
  face->Release();
}

// Serves the framed message and reads back the page that answered it; an
// empty title with Nothing when no answer came. One page answers a request.
inline PageStream ServeFramed(ServerRequests &requests, CollectedAnswers &answers, const std::string &framed,
                              AnswerRead expected = AnswerRead::Complete) {
  // The worker hands the message over without its length word.
  requests.DispatchRequest(framed.substr(4));
  const std::string bytes = answers.Take();
  BufferedAnswer answer(bytes);
  PageStream page;
  EXPECT_EQ(ReadPageStream(answer, page, 1 << 20), expected) << bytes.size() << " bytes";
  PageStream after;
  EXPECT_EQ(ReadPageStream(answer, after, 1 << 20), AnswerRead::Nothing) << "one page answers a request";
  return page;
}
