// The application's final close and the database: a transaction the program
// left open is rolled back, not committed, whichever way the application
// ends; the document templates go before the window layer's tables do.
#include "shell/application_shutdown.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "data/engine/engine_calls.h"
#include "foundation/foundation_test_support.h"
#include "foundation/frame_window_handles.h"
#include "foundation/interpreter_exceptions.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "shell/doc_templates.h"
#include "shell/frame_window.h"
#include "shell/frames/template_classes.h"
#include "reports/table_script_fixture.h"

namespace {

constexpr uint16_t kEngineBeginTransaction = 860;

class ShutdownTransactionTest : public TableScriptTest {
 protected:
  // A record changed inside a transaction of the standard database, the
  // change already on disk.
  void ChangeInsideATransaction() {
    ASSERT_EQ(Run("use people"), "");
    ASSERT_FALSE(CurrentContext().databases.empty());
    ENGHandle transaction = 0;
    ASSERT_EQ(CallEngine(kEngineBeginTransaction, CurrentContext().databases[0]->handle, uint16_t{0}, &transaction),
              0);
    ASSERT_EQ(Run("replace name with \"Zed\""), "");
    ASSERT_NE(PeopleFile().find("Zed"), std::string::npos);
  }
  void ExpectTakenBack() {
    const std::string after = PeopleFile();
    EXPECT_EQ(after.find("Zed"), std::string::npos);
    EXPECT_NE(after.find("Ann"), std::string::npos);
  }
  std::string PeopleFile() {
    std::ifstream file(temp_.path() + "/people.dbf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
};

using ShutdownTransactionDeathTest = ShutdownTransactionTest;

TEST_F(ShutdownTransactionTest, WithAMainFrameTheTransactionIsTakenBackBeforeTheMainLoopHearsOfTheEnd) {
  WindowTestSession session;
  auto *frame = new CFrameWindow;
  ASSERT_TRUE(frame->LoadFrame(kMainFrameResource, WS_OVERLAPPEDWINDOW));
  SetFrameWindow(frame->m_hWnd);
  ChangeInsideATransaction();
  EXPECT_THROW(ShutdownApplication(), CEndApplicationException);
  ExpectTakenBack();  // the database layer is still up
  SetFrameWindow(nullptr);
  frame->DestroyWindow();  // the frame deletes itself
  session.Pump();
}

TEST_F(ShutdownTransactionDeathTest, WithoutAMainFrameTheTransactionIsTakenBackBeforeTheProcessEnds) {
  // The child must share this test's temporary folder: it forks.
  GTEST_FLAG_SET(death_test_style, "fast");
  ChangeInsideATransaction();
  EXPECT_EXIT(ShutdownApplication(), ::testing::ExitedWithCode(1), "");
  ExpectTakenBack();
}

// The templates hold menus of the window layer; ending without a main frame
// while they exist must not free those menus after the layer's menu table
// has gone with the process's other statics.
TEST(ShutdownTemplatesDeathTest, WithoutAMainFrameTheTemplatesAreFreedBeforeTheMenus) {
  // A child of its own, whose thread is its window thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        WindowTestSession session;
        ScopedResourceLibrary resources;
        RegisterFrameTemplateClasses();
        if (CreateDocTemplates() == 0 || !GenericDocTemplate() || !GenericDocTemplate()->SharedMenu()) std::_Exit(3);
        ShutdownApplication();
      },
      ::testing::ExitedWithCode(1), ::testing::Not(::testing::HasSubstr("AddressSanitizer")));
}

}  // namespace
