// The main frame on the window layer: its status bar with prompts and the
// progress bar of the first pane (pinned by a picture), the progress
// scaling and throttling, and the pipe request message, whose semaphore is
// released only after the reply is written, also when the request throws;
// files dropped on its MDI client.
#include "shell/frame_window.h"

#include <gtest/gtest.h>

#include "foundation/interface_ids.h"

#include <stdexcept>
#include <string>
#include <algorithm>
#include <array>
#include <utility>
#include <optional>
#include <vector>

#include "foundation/foundation_test_support.h"
#include "foundation/html_writer.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/drop_files.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/win_help.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/testing/drop_source.h"
#include "platform/win32/user/window_long.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/semaphore.h"
#include "platform/win32/kernel/wait.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/registers.h"
#include "script/vm/help_topics.h"
#include "shell/application.h"
#include "server/form_design_window.h"
#include "shell/message_que.h"
#include "shell/status_bar.h"

namespace {

// Drives a live CFrameWindow through messages and its members, then checks what shows from
// outside: pane text, progress position, menu state, recorded messages. The fixture creates the
// frame and registers it with SetFrameWindow, which is how calls that name no window, such as
// SetStatusPromptText or the shell host's progress, reach its status bar. Tests that swap state
// living outside the frame (error presenter, message queue, help call, stop flag) reset it
// themselves before they end. The pipe request test does without the fixture: it sends to a bare
// window running FrameWindowProcedure and shares the event list and the semaphore handle with its
// writer through namespace variables.
class MainFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new CFrameWindow;
    // The frame needs its window before it can be registered, moved or shown; a failure here keeps
    // the test body from running.
    ASSERT_TRUE(frame->LoadFrame(kMainFrameResource, WS_OVERLAPPEDWINDOW));
    SetFrameWindow(frame->m_hWnd);
    // A fixed size gives the status bar the same width in each run, which the picture comparison
    // depends on.
    frame->MoveWindow(0, 0, 480, 200);
    frame->ShowWindow(SW_SHOW);
    // Handles what creating and showing the window left in the queue, so a test starts from a
    // settled frame.
    session.Pump();
  }
  void TearDown() override {
    // Unregistered before it is destroyed, so that no prompt or progress call can look up a window
    // that is going away.
    SetFrameWindow(nullptr);
    frame->DestroyWindow();  // the frame deletes itself
    // The fallback text outlives the frame; left set, it would show up in the next test that
    // clears a prompt.
    FallbackStatusText().clear();
    session.Pump();
  }
  // Hands out a copy, so a caller can keep the text while the pane changes, as the modal dialog
  // test does.
  std::string Prompt() { return std::string(frame->m_wndStatusBar.GetPaneText(0)); }

  // As a member it is built before SetUp and destroyed after TearDown, so the frame's whole life
  // falls inside the session.
  WindowTestSession session;
  // Never deleted here: destroying the window deletes the object, and the pointer must not be used
  // after that.
  CFrameWindow *frame = nullptr;
};

TEST_F(MainFrame, ItsWindowPropertiesAreItsCaptionVisibilityAndState) {
  auto *props = static_cast<ICWndProps *>(frame->GetInterface(IID_ICWndProps));
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(props->WindowHandle(), frame->m_hWnd);

  // The last argument tells the two uses apart: 1 sets the property, 0 reads it and ignores the
  // value passed.
  props->Caption("Orders", 1);
  EXPECT_STREQ(props->Caption(nullptr, 0), "Orders");
  // Longer than a read can answer: of the 300 characters set, 255 come back.
  const std::string longCaption(300, 'x');
  props->Caption(longCaption.c_str(), 1);
  EXPECT_EQ(std::string(props->Caption(nullptr, 0)), std::string(255, 'x')) << "a read answers 255 characters";

  // A setting call answers the resulting state, so 0 means hidden; the window itself is asked as
  // well, to show that it followed.
  EXPECT_EQ(props->Visible(0, 1), 0);
  EXPECT_FALSE(frame->IsWindowVisible());
  EXPECT_EQ(props->Visible(1, 1), 1);

  // Normal comes last on purpose: the call with 7 below must answer the state that was in force
  // before it.
  const int32_t states[] = {kWindowStateMaximized, kWindowStateMinimized, kWindowStateNormal};
  for (int32_t state : states) EXPECT_EQ(props->WindowState(state, 1), state);
  EXPECT_EQ(props->WindowState(7, 1), kWindowStateNormal) << "no such state: nothing changes";
  session.Pump();
}

TEST_F(MainFrame, ItsWindowClassAndStatusBarAreTheShells) {
  // GetClassNameA cuts a name that does not fit, so the buffer has to be longer than the class
  // name for the comparison to hold.
  char name[32];
  GetClassNameA(frame->m_hWnd, name, sizeof name);
  EXPECT_STREQ(name, kMainFrameClass);
  EXPECT_EQ(frame->m_wndStatusBar.GetCount(), 1) << "one message pane";
  EXPECT_NE(frame->m_hWndMDIClient, nullptr);
}

TEST_F(MainFrame, PromptsReachTheFirstPaneAndAnEmptyOneShowsTheFallbackText) {
  SetStatusPromptText("Sorting records", true);
  EXPECT_EQ(Prompt(), "Sorting records");
  ClearStatusPrompt(false);
  EXPECT_EQ(Prompt(), "");
  FallbackStatusText() = "Server agent";
  // The same call as before, now with a fallback set: clearing puts that text in the pane where it
  // left it blank above.
  ClearStatusPrompt(false);
  EXPECT_EQ(Prompt(), "Server agent");
}

// The expected values fit a total divided by 100 until it is at most 65535. 65535 fits as it is,
// 5000000 becomes 50000 after one division, and 70000000 needs two, since 700000 is still too
// large, which gives scale 10000 and range 7000.
TEST_F(MainFrame, TheProgressScaleKeepsTheRangeWithinSixteenBits) {
  CSystemStatusBar &bar = frame->m_wndStatusBar;
  struct Case {
    int32_t total;
    int32_t scale;
    int range;
  } cases[] = {{100000, 100, 1000}, {5000000, 100, 50000}, {65535, 1, 65535}, {70000000, 10000, 7000}};
  for (const Case &c : cases) {
    // A current value of 0 is short of the total, so the bar stays and its range can be read.
    ShowProgress(bar, "Copying", c.total, 0, false);
    ASSERT_NE(bar.Progress(), nullptr);
    // Starting at -1 keeps a range that was never filled in from passing as a real one.
    int low = -1, high = -1;
    bar.Progress()->GetRange(low, high);
    EXPECT_EQ(bar.Progress()->m_scale, c.scale) << c.total;
    EXPECT_EQ(high, c.range) << c.total;
    // Removes the bar so that the next total builds a new one with its own scale.
    EndProgress(bar);
    EXPECT_EQ(bar.Progress(), nullptr);
  }
}

TEST_F(MainFrame, AThrottledBarMovesAtEachStepAndGoesAtTheTotal) {
  CSystemStatusBar &bar = frame->m_wndStatusBar;
  std::vector<int> shown;
  // Ends at 449, because a call with the total removes the bar and there would be no position left
  // to read.
  for (int32_t current = 1; current < 450; ++current) {
    ShowProgress(bar, "Indexing", 450, current, true);
    const int position = bar.Progress()->GetPos();
    // Keeps changes only, so 449 calls shrink to five entries: the first call shows 1, calls 2 to
    // 99 leave it there, and 100 is the next move.
    if (shown.empty() || shown.back() != position) shown.push_back(position);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 100, 200, 300, 400}));
  ShowProgress(bar, "Indexing", 450, 450, true);
  EXPECT_EQ(bar.Progress(), nullptr) << "the total removes the bar";
  ShowProgress(bar, "Packing", 10, 3, false);
  ASSERT_NE(bar.Progress(), nullptr) << "a new total makes a new bar";
  EXPECT_EQ(bar.Progress()->GetPos(), 3);
  EndProgress(bar);
}

// The host is given no status bar; it finds one through the registered main frame, and so does
// nothing once that registration is gone.
TEST_F(MainFrame, TheShellsHostShowsProgressOnTheMainFramesBar) {
  CShellHost host;
  host.ShowProgress("Sorting", 100, 40, false);
  ASSERT_NE(frame->m_wndStatusBar.Progress(), nullptr);
  EXPECT_EQ(frame->m_wndStatusBar.Progress()->GetPos(), 40);
  host.ShowProgress("Sorting", 100, 100, false);
  EXPECT_EQ(frame->m_wndStatusBar.Progress(), nullptr) << "the last step removes the bar";
  // Only the registration goes, while the frame lives on, so its bar can still be checked for
  // staying absent.
  SetFrameWindow(nullptr);
  host.ShowProgress("Sorting", 100, 40, false);
  EXPECT_EQ(frame->m_wndStatusBar.Progress(), nullptr) << "no main frame, no bar";
  // Puts back what SetUp registered.
  SetFrameWindow(frame->m_hWnd);
}

TEST_F(MainFrame, APromptAndItsProgressBarLookAsPinned) {
  SetStatusPromptText("Reindexing CUSTOMER.DBF", false);
  // By the scale for this total the bar stands at 625 of 1000, five eighths full.
  ShowProgress(frame->m_wndStatusBar, "Reindexing CUSTOMER.DBF", 100000, 62500, false);
  // Lets pending painting happen before the picture is taken.
  session.Pump();
  std::unique_ptr<Surface> picture = CaptureWindow(frame->m_wndStatusBar.m_hWnd);
  // The limits let small drawing differences pass; 0.005 is half a percent of the pixels.
  ExpectGolden(*picture, "shell/testdata/status_prompt_progress.png", {.channel = 48, .pixels = 0.005});
  EndProgress(frame->m_wndStatusBar);
}

// With the refresh installed, a dialog clears the prompt once before it shows and once after it
// closes. With stop at 0, "Copying" is gone during the dialog and "Chosen" is gone after it; with
// stop at 1 both texts stay.
TEST_F(MainFrame, AModalDialogRefreshesThePromptBeforeAndAfterUnlessTheRunStops) {
  InstallModalStatusRefresh(true);
  TemplateBytes box(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 80, 40, "Question");
  for (int stopping : {0, 1}) {
    Registers().stop = stopping;
    SetStatusPromptText("Copying", false);
    std::string during;
    // Queued before the dialog opens, because DialogBoxIndirectParamA returns only after
    // EndDialog, and this driver is what calls it.
    QueueModalDriver([&](HWND dialog) {
      during = Prompt();
      // Gives the second refresh something to clear; without a new text, an empty prompt
      // afterwards would prove nothing.
      SetStatusPromptText("Chosen", false);
      EndDialog(dialog, IDOK);
    });
    DialogBoxIndirectParamA(nullptr, box.data(), frame->m_hWnd, nullptr, 0);
    EXPECT_EQ(during, stopping ? "Copying" : "") << stopping;
    EXPECT_EQ(Prompt(), stopping ? "Chosen" : "") << stopping;
  }
  // The stop flag and the refresh both outlast the frame, so they are switched off for the tests
  // that follow.
  Registers().stop = 0;
  InstallModalStatusRefresh(false);
}

// ---- The pipe request ----

std::vector<std::string> events;
// Shared so that the writer can look at the very semaphore the message is asked to release.
HANDLE served = nullptr;

// Writes its reply, noting whether the worker could already go on.
class RecordingWriter : public IHtmlWriter {
 public:
  void OpenPipeServer() override {}
  bool IsServingRequest() override { return false; }
  // Runs inside the SendMessageA call of the test, so what it records is in place when that call
  // returns or throws.
  void ProcessRequest(void *request) override {
    events.push_back(std::string("reply to ") + static_cast<const char *>(request));
    // A timeout of 0 polls without blocking. Success here means the count was already raised
    // before the reply was done.
    if (WaitForSingleObject(served, 0) == WAIT_OBJECT_0) events.push_back("released too early");
    // Thrown after the reply is recorded, so both rounds expect the same single event.
    if (fails) throw std::runtime_error("the request failed");
  }
  // This and the queries below exist to satisfy the interface; the test looks at none of their
  // answers.
  int32_t GetSessionId() override { return -1; }
  int32_t GetClientAddress() override { return -1; }
  std::string GetUserAgent() override { return {}; }
  std::string GetReferrer() override { return {}; }
  std::string GetRemoteHost() override { return {}; }
  bool fails = false;
};

// The message carries the semaphore in its WPARAM and the request text in its LPARAM. Each round
// expects one reply event and then one count to take.
TEST(PipeRequestMessage, TheReplyIsWrittenBeforeTheSemaphoreIsReleasedOnEveryWayOut) {
  WindowTestSession session;
  TestWindowClass frames("RequestFrame", FrameWindowProcedure);
  HWND window = CreateWindowA(frames.name(), "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  RecordingWriter writer;
  // The writer is a local, so it has to be uninstalled before the test returns.
  SetHtmlWriter(&writer);
  // Starts at 0, so a wait can succeed only after a release; the maximum of 1 leaves no room for a
  // second count.
  served = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  char request[] = "GET /orders";
  for (bool fails : {false, true}) {
    events.clear();
    writer.fails = fails;
    // The exception has to come out of SendMessageA to the sender; releasing the semaphore must
    // not swallow it.
    if (fails)
      EXPECT_THROW(SendMessageA(window, kServePipeRequestMessage, reinterpret_cast<WPARAM>(served),
                                reinterpret_cast<LPARAM>(request)),
                   std::runtime_error);
    else
      SendMessageA(window, kServePipeRequestMessage, reinterpret_cast<WPARAM>(served),
                   reinterpret_cast<LPARAM>(request));
    EXPECT_EQ(events, std::vector<std::string>{"reply to GET /orders"}) << fails;
    // The wait also takes the count back to 0, so the second round starts exactly like the first.
    EXPECT_EQ(WaitForSingleObject(served, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "released once; " << fails;
  }
  // Without a semaphore the request is served and nothing is released.
  events.clear();
  writer.fails = false;
  SendMessageA(window, kServePipeRequestMessage, 0, reinterpret_cast<LPARAM>(request));
  EXPECT_EQ(events.size(), 1u);
  SetHtmlWriter(nullptr);
  CloseHandle(served);
  DestroyWindow(window);
}

// WM_PALETTECHANGED is passed on to each document window unless the frame itself made the change;
// WM_QUERYNEWPALETTE is put to all of them and answered TRUE if one of them says so.
TEST_F(MainFrame, PaletteChangesReachEveryDocumentWindow) {
  MessageRecorder recorder;
  TestWindowClass documentClass{"PaletteDocument", MessageRecorder::Procedure};
  HWND documents[2];
  for (HWND &document : documents)
    document = CreateWindowExA(0, documentClass.name(), "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50,
                               frame->m_hWndMDIClient, nullptr, nullptr, nullptr);
  HWND realising = documents[1];
  // Captures by reference, so assigning to realising later changes the answers without a new
  // handler.
  recorder.SetHandler([&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_QUERYNEWPALETTE) return hwnd == realising;
    return std::nullopt;
  });
  // Drops the unrelated messages windows receive and clears the recorder, so each check sees only
  // what came since the last one.
  auto paletteMessages = [&] {
    std::vector<MessageRecorder::Entry> seen;
    for (const MessageRecorder::Entry &e : recorder.entries())
      if (e.message == WM_PALETTECHANGED || e.message == WM_QUERYNEWPALETTE) seen.push_back(e);
    recorder.Clear();
    return seen;
  };
  // The changer is itself a document window, and it is told about its own change too.
  const WPARAM changer = reinterpret_cast<WPARAM>(documents[0]);
  frame->SendMessage(WM_PALETTECHANGED, changer, 0);
  std::vector<MessageRecorder::Entry> told = paletteMessages();
  // The order in which the frame visits its documents is left open, so both lists are sorted by
  // handle before they are compared.
  std::sort(told.begin(), told.end(), [](const auto &a, const auto &b) { return a.hwnd < b.hwnd; });
  std::vector<MessageRecorder::Entry> expected = {{documents[0], WM_PALETTECHANGED, changer, 0},
                                                  {documents[1], WM_PALETTECHANGED, changer, 0}};
  std::sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) { return a.hwnd < b.hwnd; });
  EXPECT_EQ(told, expected) << "each document window, with the window that changed it";
  frame->SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(frame->m_hWnd), 0);
  EXPECT_TRUE(paletteMessages().empty()) << "the frame's own change goes nowhere";

  EXPECT_TRUE(frame->SendMessage(WM_QUERYNEWPALETTE, 0, 0)) << "the second realised one";
  EXPECT_EQ(paletteMessages().size(), 2u) << "every document window is asked";
  // No window handle equals null, so both documents now answer 0 and the frame has to report
  // FALSE.
  realising = nullptr;
  EXPECT_FALSE(frame->SendMessage(WM_QUERYNEWPALETTE, 0, 0));
  for (HWND document : documents) DestroyWindow(document);
}

// The texts of every message box, in order.
class BoxTexts : public RecordingPresenter {
 public:
  // Notes the text and leaves the answer to the base presenter.
  int MessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style,
                 const std::string &helpFile, DWORD helpContext) override {
    texts.push_back(text);
    return RecordingPresenter::MessageBox(owner, text, caption, style, helpFile, helpContext);
  }
  std::vector<std::string> texts;
};

TEST_F(MainFrame, FilesDroppedOnTheClientAreOpenedInTheirOrderByTheFrame) {
  ScopedResourceLibrary resources;
  BoxTexts boxes;
  // Kept for restoring, since the presenter installed here is a local of this test.
  IErrorPresenter *previous = SetErrorPresenter(&boxes);
  AcceptDroppedFiles(frame->m_hWndMDIClient);
  // Starts the count at zero, so the 2 expected below belongs to these two files alone.
  ResetFrameRunFailures();
  ::SetActiveWindow(nullptr);
  // Files of types that have no command, so each one's opening shows in its
  // message box; the second names a new file of a type nobody makes.
  HDROP drop = MakeDropBlock({"/tmp/classes.jco", ".new.jfo"}, POINT{5, 5});
  // The receiver owns the block from here on and must free it; the test checks that instead of
  // freeing it itself.
  PostMessageA(frame->m_hWndMDIClient, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  session.Pump();
  SetErrorPresenter(previous);
  EXPECT_EQ(boxes.texts, (std::vector<std::string>{
                             "classes.jco cannot be opened: no program here runs files of its type.",
                             ".new.jfo cannot be opened for design: no designer here works on files of its type."}));
  EXPECT_EQ(FrameRunFailures(), 2);
  // No window was active before the drop, so handling it must have activated the frame.
  EXPECT_EQ(::GetActiveWindow(), frame->m_hWnd);
  EXPECT_EQ(GlobalSize(drop), 0u) << "the drop block is freed";
  // One drop does not use up the client's readiness to accept files.
  EXPECT_TRUE(GetWindowLongPtrA(frame->m_hWndMDIClient, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(MainFrame, ADoubleClickOnAMaximisedDocumentsIconInTheMenuBarClosesIt) {
  auto *child = new CMDIChildWnd;  // deletes itself with its window
  ASSERT_TRUE(child->Create(nullptr, "doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), frame,
                            nullptr));
  // Taken now because the child object is gone once its window closes, while a handle can still be
  // asked about with IsWindow.
  const HWND document = child->GetSafeHwnd();
  child->ShowWindow(SW_SHOW);
  frame->MDIActivate(child);
  CRect place;
  frame->GetWindowRect(&place);
  // The icon's cell: a caption button wide, a menu bar high, where the menu
  // bar starts inside the frame's border.
  const int left = place.left + GetSystemMetrics(SM_CXFRAME);
  // With a caption of 19, a frame of 4 and a border of 1, for instance, the menu bar starts 22
  // pixels below the window's top.
  const int top = place.top + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) -
                  GetSystemMetrics(SM_CXBORDER);
  // Non-client mouse messages carry screen coordinates, x in the low word and y in the high; two
  // pixels in keeps the point off the cell's edge.
  const int inside = MAKELPARAM(left + 2, top + 2);
  // The cases share one child, so their order matters: the one without maximising must come first,
  // as nothing restores the child, and the one that closes it must come last.
  struct Case {
    const char *what;
    bool maximise;
    WPARAM hit;
    LPARAM point;
  } cases[] = {
      {"not maximised", false, HTMENU, inside},
      {"maximised, outside the menu bar", true, HTCAPTION, inside},
      {"maximised, past the icon", true, HTMENU, MAKELPARAM(left + GetSystemMetrics(SM_CXSIZE) + 1, top + 2)},
      {"maximised, at the icon", true, HTMENU, inside},
  };
  for (const Case &c : cases) {
    if (c.maximise) frame->MDIMaximize(child);
    session.Pump();
    frame->SendMessage(WM_NCLBUTTONDBLCLK, c.hit, c.point);
    // Gives a close that was posted rather than carried out at once time to finish before the
    // window is looked for.
    session.Pump();
    EXPECT_EQ(::IsWindow(document) == FALSE, &c == &cases[3]) << c.what;
  }
  // Reached with a live window only if the last case failed to close it.
  if (::IsWindow(document)) ::DestroyWindow(document);
}

// A document window that answers for its menus (interface 60) and says
// whether the frame may initialise them.
class MenuKeepingDocument : public CMDIChildWnd, public IMDIMenu {
 public:
  explicit MenuKeepingDocument(BOOL allowed) : allowed_(allowed) {}
  // Only the menu interface is answered here; other ids go to the base class, so the window
  // otherwise behaves as an ordinary child.
  void *GetInterface(int id) override {
    return id == IID_IMDIMenu ? static_cast<IMDIMenu *>(this) : CMDIChildWnd::GetInterface(id);
  }
  void ActivateDesign() override {}
  int32_t PostCommand(WPARAM, LPARAM) override { return 0; }
  int32_t MenuCommand(uint32_t) override { return 1; }
  void SetModified() override {}
  // FALSE is the veto: the frame then leaves the states of the menu's items alone.
  BOOL MenuInitAllowed() override { return allowed_; }

 private:
  BOOL allowed_;
};

// The frame greys a menu's items that no command handler answers, unless
// the first document window vetoes its initialisation of menus.
TEST_F(MainFrame, AFirstDocumentThatKeepsItsMenusVetoesTheFramesInitialisation) {
  // As nothing handles this id, the item turns grey whenever the frame initialises the menu, so
  // its state tells whether that happened.
  constexpr UINT kItemWithoutHandler = 4321;
  enum Kind { kNoWindow, kPlain, kAllows, kVetoes };
  struct Case {
    const char *what;
    // Only the front window's answer counts, which is what the last case shows with its vetoing
    // window behind.
    Kind front, behind;
    bool grayed;
  } cases[] = {
      {"no document", kNoWindow, kNoWindow, true},
      {"a plain document", kPlain, kNoWindow, true},
      {"a document that allows it", kAllows, kNoWindow, true},
      {"a document that vetoes", kVetoes, kNoWindow, false},
      {"a vetoing document behind another", kAllows, kVetoes, true},
  };
  for (const Case &c : cases) {
    std::vector<HWND> documents;
    for (Kind kind : {c.behind, c.front}) {  // the last made comes first
      if (kind == kNoWindow) continue;
      CMDIChildWnd *child = kind == kPlain ? new CMDIChildWnd : new MenuKeepingDocument(kind == kAllows);
      ASSERT_TRUE(child->Create(nullptr, "doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100),
                                frame, nullptr));
      frame->MDIActivate(child);
      documents.push_back(child->GetSafeHwnd());
    }
    session.Pump();
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, kItemWithoutHandler, "Item");
    // Sent in the order Windows uses when a menu opens: the menu as a whole, then the popup.
    frame->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(popup), 0);
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    EXPECT_EQ((GetMenuState(popup, kItemWithoutHandler, MF_BYCOMMAND) & MF_GRAYED) != 0, c.grayed) << c.what;
    DestroyMenu(popup);
    // Each case needs an empty client area, or a window left over from the last one could answer
    // for it.
    for (HWND document : documents)
      if (::IsWindow(document)) ::DestroyWindow(document);
    session.Pump();
  }
}

// Kept outside the test because the recorder below is installed as a plain function pointer and
// cannot capture anything.
std::vector<std::pair<UINT, ULONG_PTR>> &HelpAskedOfTheFrame() {
  static std::vector<std::pair<UINT, ULONG_PTR>> asked;
  return asked;
}

// A nonzero answer reports success, as WinHelp does.
int RecordFrameHelp(UINT command, ULONG_PTR data) {
  HelpAskedOfTheFrame().emplace_back(command, data);
  return 1;
}

// Each WM_ENTERIDLE does one of two things: with F1 down and Shift up it gives help and leaves the
// queue alone, otherwise it hands on one queued message. The checks on the queue's count tell
// which of the two happened.
TEST_F(MainFrame, IdleInAMenuOrDialogGivesHelpForF1ElseHandsOnOneQueuedMessage) {
  ProgramHelpCall previousHelp = SetProgramHelpCall(&RecordFrameHelp);
  HelpAskedOfTheFrame().clear();
  CMessageQue queue(8);
  CMessageQue *previousQueue = GetMessageQue();
  SetMessageQue(&queue);
  MessageRecorder recorder;
  TestWindowClass targets{"IdleTarget", MessageRecorder::Procedure};
  // One window plays all the parts in turn: owner of the menu, dialog, and holder of the mouse.
  HWND menuOwner = CreateWindowA(targets.name(), "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  session.Pump();
  // The high bit marks a key as down. Each call replaces the whole keyboard state, so no key stays
  // held from an earlier step.
  auto keys = [](bool f1, bool shift) {
    BYTE state[256] = {};
    state[VK_F1] = f1 ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
  };
  auto seen = [&](UINT message) {
    int count = 0;
    for (const MessageRecorder::Entry &e : recorder.entries()) count += e.message == message && e.hwnd == menuOwner;
    return count;
  };

  // F1 in a menu: help on the item last selected, once; the queue waits.
  queue.Enqueue(MSG{nullptr, WM_USER + 5, 0, 0, 0, POINT{0, 0}}, kQueueOther | kQueueSynthetic, false);
  // The first idle asks for help on 2101 and resets this to -1, so the second asks for nothing
  // although F1 is still down.
  frame->m_lastMenuCommand = 2101;
  keys(true, false);
  frame->SendMessage(WM_ENTERIDLE, MSGF_MENU, 0);
  frame->SendMessage(WM_ENTERIDLE, MSGF_MENU, 0);
  EXPECT_EQ(HelpAskedOfTheFrame(), (std::vector<std::pair<UINT, ULONG_PTR>>{{HELP_CONTEXT, 2101}}));
  EXPECT_EQ(frame->m_lastMenuCommand, -1);
  EXPECT_EQ(queue.Count(), 1);

  // F1 in a dialog: the dialog's own help command; with Shift held, not.
  keys(true, false);
  // For a dialog the LPARAM carries its window, which is where the help command goes.
  frame->SendMessage(WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(menuOwner));
  keys(true, true);
  frame->SendMessage(WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(menuOwner));
  session.Pump();
  // Covers both turns: the one with F1 alone sent the command, the one with Shift added none.
  EXPECT_EQ(seen(WM_COMMAND), 1);

  // Without F1 the queued message goes to the window that holds the mouse
  // in a menu (the Shift+F1 turn above handed it to the dialog's focus).
  EXPECT_EQ(queue.Count(), 0);
  recorder.Clear();
  // The message names no window, so the frame has to choose who receives it.
  queue.Enqueue(MSG{nullptr, WM_USER + 6, 0, 0, 0, POINT{0, 0}}, kQueueOther | kQueueSynthetic, false);
  keys(false, false);
  ::SetCapture(menuOwner);
  frame->SendMessage(WM_ENTERIDLE, MSGF_MENU, 0);
  ::ReleaseCapture();
  session.Pump();
  EXPECT_EQ(seen(WM_USER + 6), 1);
  EXPECT_EQ(queue.Count(), 0);

  // Releases the keys for later tests; the temporary array lives until the call returns.
  SetKeyboardState(std::array<BYTE, 256>{}.data());
  DestroyWindow(menuOwner);
  // Must happen before the local queue goes out of scope.
  SetMessageQue(previousQueue);
  SetProgramHelpCall(previousHelp);
}

}  // namespace
