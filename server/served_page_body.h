// For tests of served forms: the body of the page that a form's shown
// controls file through the page writer, read back as the web front reads
// it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "forms/panel_object.h"
#include "platform/webfront/agent_answer.h"
#include "server/form_window.h"
#include "server/html_page_stream.h"
#include "server/html_writer.h"

inline std::string ShownControlsPageBody(CDefWind &form) {
  class CollectedPage : public PageOutput {
   public:
    size_t Write(const void *data, size_t count) override {
      bytes.append(static_cast<const char *>(data), count);
      return count;
    }
    std::string bytes;
  };
  CollectedPage output;
  CHTML &writer = GetPageWriter();
  writer.PushOutput(&output);
  writer.BeginBody();
  for (int32_t i = 0; i < form.GetControlCount(); ++i) {
    COrvikPanelObject *control = form.GetControl(i);
    if (control->ShouldShow()) control->RenderHtml(control->PixelRect());
  }
  writer.WriteHeaderFields(-1, kNoBackgroundImage, "", "", "", "", "", nullptr);
  writer.WriteBody(0, "");
  writer.EndPage();
  writer.PopOutput();
  BufferedAnswer answer(output.bytes);
  PageStream page;
  EXPECT_EQ(ReadPageStream(answer, page, 1 << 20), AnswerRead::Complete);
  return page.body;
}
