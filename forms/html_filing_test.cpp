// Filing a control's fragment or answering an image request with no server
// floor installed fails with the missing-service error instead of dropping
// the control from the page or sending an empty answer.
#include "forms/html_filing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/missing_service.h"
#include "foundation/var.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

TEST(HtmlFiling, WithoutAServerFloorEveryCallFails) {
  IHTML *filing = SetHtmlFiling(nullptr);
  IHTMLImages *images = SetHtmlImages(nullptr);
  std::vector<std::string> none;
  std::string attribute;
  std::string script;
  CVar field{};
  struct Case {
    const char *call;
    std::function<void()> action;
  } cases[] = {
      {"AddTextItem", [] { GetHtmlFiling().AddTextItem(0, 0, 10, 10, "Total", 5, 0); }},
      {"AddEntryFieldItem",
       [] { GetHtmlFiling().AddEntryFieldItem(0, 0, 10, 10, "e", "v", 10, 10, false, "", ""); }},
      {"AddHiddenItem", [] { GetHtmlFiling().AddHiddenItem(0, 0, "h", "v"); }},
      {"AddSelectItem", [&] { GetHtmlFiling().AddSelectItem(0, 0, 10, 10, "s", "v", none, "", ""); }},
      {"IgnoreItem", [] { GetHtmlFiling().IgnoreItem(); }},
      {"GetEventAttribute",
       [&] { GetHtmlFiling().GetEventAttribute(nullptr, 1, attribute, script, "Button1"); }},
      {"IsMsie", [] { GetHtmlFiling().IsMsie(); }},
      {"ImageHandle", [] { GetHtmlImages().ImageHandle(nullptr); }},
      {"StreamImageFile", [] { GetHtmlImages().StreamImageFile("a.gif"); }},
      {"StreamImageField", [&] { GetHtmlImages().StreamImageField(field, 0); }},
  };
  for (const Case &c : cases) EXPECT_EQ(RaisedError(c.action), kErrorServiceMissing) << c.call;
  SetHtmlImages(images);
  SetHtmlFiling(filing);
}

}  // namespace
