// The document around an agent's page: data escaped, markup kept, the form
// posting back to the session, and the code page turned into UTF-8.
#include "platform/webfront/page_document.h"

#include <gtest/gtest.h>

namespace {

TEST(PageDocumentTest, EscapesDataAndKeepsMarkup) {
  PageStream page;
  page.fields = {"Orders <&> \"1\"",   "<style>td{}</style>", "12345g", "velmosrv.vqx?op=i_background+0+0&sessionID=5&3",
                 "red\" onload=\"x", "", "onUnload=\"bye()\"", "function f() { return 1 < 2; }"};
  page.body = "\n<p>caf\xE9</p>";
  EXPECT_EQ(PageDocument(page, "velmosrv.vqx?session=ab"),
            "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
            "<title>Orders &lt;&amp;&gt; &quot;1&quot;</title>\n"
            "<style>td{}</style>\n"
            "<script language=\"javascript\">\nfunction f() { return 1 < 2; }\n</script>\n"
            "</head>\n"
            // Not six hexadecimal digits: no colour at all.
            "<body background=\"velmosrv.vqx?op=i_background+0+0&amp;sessionID=5&amp;3\" "
            "link=\"red&quot; onload=&quot;x\" onUnload=\"bye()\">\n"
            "<form method=\"post\" action=\"velmosrv.vqx?session=ab\">\n<p>caf\xC3\xA9</p>\n</form>\n</body>\n</html>\n");
}

}  // namespace
