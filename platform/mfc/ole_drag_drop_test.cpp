// Drags between windows through the class library's data source, drop source
// and drop target, driven by mouse and keys as a user would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/ole_data_transfer.h"
#include "platform/mfc/ole_drop.h"
#include "platform/mfc/scroll_view.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/drop_files.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"

namespace {

// Drives real drags by injecting mouse and key input and checks what the drop targets record. Each
// test queues its input as modal drivers that run in turn inside DoDragDrop, so the queue must be
// filled before that call blocks. The targets append a line to a trace at each step, and the
// traces, the returned effect and the count of renders are compared afterwards. The fixture leaves
// the left button pressed over the source window, which is the state every drag here starts from.
std::string TextOf(HGLOBAL block) {
  if (!block) return "<none>";
  std::string text(static_cast<const char *>(GlobalLock(block)));
  GlobalUnlock(block);
  GlobalFree(block);
  return text;
}

// An editor's drag: the text cached now, a scrap file's name made only when
// a receiver asks for files.
class ScrapSource : public COleDataSource {
 public:
  // Counts the times the file list was really made, so a test can tell a mere availability check
  // from a request for the data.
  int renders = 0;
  BOOL OnRenderGlobalData(LPFORMATETC request, HGLOBAL *block) override {
    // FALSE for other formats: only the file list was promised for delayed rendering, and the text
    // is served from the cache.
    if (request->cfFormat != CF_HDROP) return FALSE;
    ++renders;
    // The written NUL and the literal's own one together end the list: 16 characters of path plus
    // 2 make 18 bytes, and sizeof copies both.
    const char name[] = "C:\\TMP\\SCRAP.TXT\0";
    *block = GlobalAlloc(GHND, sizeof(DROPFILES) + sizeof name);
    char *bytes = static_cast<char *>(GlobalLock(*block));
    // The first field is the offset of the names from the block's start, here straight after the
    // header; the last FALSE says they are ANSI, not wide.
    const DROPFILES header{sizeof(DROPFILES), POINT{0, 0}, FALSE, FALSE};
    memcpy(bytes, &header, sizeof header);
    memcpy(bytes + sizeof header, name, sizeof name);
    GlobalUnlock(*block);
    return TRUE;
  }
};

// A target that takes text: copy with Ctrl, else move; it writes each step.
class TextTarget : public COleDropTarget {
 public:
  std::vector<std::string> trace;
  DROPEFFECT OnDragEnter(CWnd *, COleDataObject *data, DWORD keys, CPoint at) override {
    // Asking whether files are available must not render them; the first test relies on this when
    // it expects one render for an enter and a drop.
    trace.push_back(std::string("enter ") + Where(at) + (data->IsDataAvailable(CF_HDROP) ? " files" : ""));
    return Effect(data, keys);
  }
  DROPEFFECT OnDragOver(CWnd *, COleDataObject *data, DWORD keys, CPoint at) override {
    trace.push_back("over " + Where(at));
    return Effect(data, keys);
  }
  void OnDragLeave(CWnd *) override { trace.push_back("leave"); }
  BOOL OnDrop(CWnd *, COleDataObject *data, DROPEFFECT effect, CPoint at) override {
    // This request is what makes the source render the file list. The block then belongs to the
    // receiver, and DragFinish frees it.
    HDROP files = data->GetGlobalData(CF_HDROP);
    char name[64] = "";
    DragQueryFileA(files, 0, name, sizeof name);
    DragFinish(files);
    trace.push_back(std::string("drop ") + (effect == DROPEFFECT_COPY ? "copy " : "move ") + Where(at) + " " +
                    TextOf(data->GetGlobalData(CF_TEXT)) + " " + name);
    return TRUE;
  }

 private:
  static std::string Where(CPoint at) { return std::to_string(at.x) + "," + std::to_string(at.y); }
  // Without text the target refuses whatever the keys say. Enter and over both answer through
  // here, so they agree for the same keys.
  static DROPEFFECT Effect(COleDataObject *data, DWORD keys) {
    if (!data->IsDataAvailable(CF_TEXT)) return DROPEFFECT_NONE;
    return keys & MK_CONTROL ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  }
};

class OleDragDrop : public ::testing::Test {
 protected:
  // The source covers x 0 to 99 and the target x 200 to 299, so a screen point over the target is
  // 200 more in x than its client point.
  void SetUp() override {
    LPCSTR name = AfxRegisterWndClass(0);
    ASSERT_TRUE(source_.CreateEx(0, name, "source", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(target_.CreateEx(0, name, "target", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(drops_.Register(&target_));
    // Six bytes hold "hello" and its NUL, which TextOf needs to find the end. CacheGlobalData
    // takes the block over, so nothing here frees it.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
    memcpy(GlobalLock(text), "hello", 6);
    GlobalUnlock(text);
    data_.CacheGlobalData(CF_TEXT, text);
    data_.DelayRenderData(CF_HDROP);
    InjectMouseMove(POINT{10, 10});
    InjectMouseButton(VK_LBUTTON, true, POINT{10, 10});
    // The press has to be taken from the queue before a drag begins, because the drop source reads
    // the button through GetKeyState, which follows processed messages.
    session_.Pump();
  }
  void TearDown() override {
    drops_.Revoke();
    source_.DestroyWindow();
    target_.DestroyWindow();
    session_.Pump();
  }

  WindowTestSession session_;
  CWnd source_, target_;
  TextTarget drops_;
  ScrapSource data_;
};

TEST_F(OleDragDrop, ADragOntoATargetDropsTheCachedTextAndTheDelayedFiles) {
  session_.OnModal([](HWND) { InjectMouseMove(POINT{50, 50}); });  // out of the start square: the drag starts
  session_.OnModal([](HWND) { InjectMouseMove(POINT{210, 10}); });
  // Move and release come in one step, yet the target still sees an over at the new place before
  // the drop. Screen 230,40 is client 30,40.
  session_.OnModal([](HWND) {
    InjectMouseMove(POINT{230, 40});
    InjectMouseButton(VK_LBUTTON, false, POINT{230, 40});
  });
  // No Ctrl is held, so the target answers move, and that effect comes back to the source.
  EXPECT_EQ(data_.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE), DROPEFFECT(DROPEFFECT_MOVE));
  EXPECT_EQ(drops_.trace,
            (std::vector<std::string>{"enter 10,10 files", "over 30,40", "drop move 30,40 hello C:\\TMP\\SCRAP.TXT"}));
  EXPECT_EQ(data_.renders, 1);
  // The cached block is still the source's: a second reader gets it too.
  COleDataObject reader;
  reader.Attach(&data_);
  EXPECT_EQ(TextOf(reader.GetGlobalData(CF_TEXT)), "hello");
  // The data source offers just the formats it was given; unlike the clipboard it does not derive
  // OEM text from the ANSI text.
  EXPECT_EQ(reader.GetGlobalData(CF_OEMTEXT), nullptr);
}

TEST_F(OleDragDrop, AReleaseInsideTheStartSquareIsAClickNotADrag) {
  // One pixel from the press is still inside the start square, so the move decides nothing and the
  // release ends the wait before any target is asked.
  session_.OnModal([](HWND) {
    InjectMouseMove(POINT{11, 11});
    InjectMouseButton(VK_LBUTTON, false, POINT{11, 11});
  });
  EXPECT_EQ(data_.DoDragDrop(), DROPEFFECT(DROPEFFECT_NONE));
  EXPECT_TRUE(drops_.trace.empty());
  EXPECT_EQ(data_.renders, 0);
}

TEST_F(OleDragDrop, EscOrTheOtherButtonCancels) {
  // One fixture serves both turns, so the trace is cleared and every key or button released at the
  // end. The second turn therefore needs the press below; in the first SetUp has made one already.
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Esc" : "right button");
    drops_.trace.clear();
    InjectMouseButton(VK_LBUTTON, true, POINT{10, 10});
    session_.Pump();
    // One move does two things: it leaves the start square, which starts the drag, and it lands on
    // the target, which gives the enter.
    session_.OnModal([](HWND) { InjectMouseMove(POINT{210, 10}); });
    session_.OnModal([escape](HWND) {
      if (escape)
        InjectKey(VK_ESCAPE, true);
      else
        InjectMouseButton(VK_RBUTTON, true, POINT{210, 10});
    });
    EXPECT_EQ(data_.DoDragDrop(), DROPEFFECT(DROPEFFECT_NONE));
    // A cancelled drag still has to tell the target it was left, and must not drop.
    EXPECT_EQ(drops_.trace, (std::vector<std::string>{"enter 10,10 files", "leave"}));
    if (escape)
      InjectKey(VK_ESCAPE, false);
    else
      InjectMouseButton(VK_RBUTTON, false, POINT{210, 10});
    InjectMouseButton(VK_LBUTTON, false, POINT{210, 10});
    session_.Pump();
  }
}

// A long text view that takes drops: it writes each step and scrolls by
// ten-pixel lines.
class DropListingView : public CScrollView {
 public:
  std::vector<std::string> *trace = nullptr;
  void OnDraw(CDC *) override {}
  // The comma records the step first and then yields the effect as the return value.
  DROPEFFECT OnDragEnter(COleDataObject *, DWORD, CPoint) override { return Note("enter"), DROPEFFECT_COPY; }
  DROPEFFECT OnDragOver(COleDataObject *, DWORD, CPoint at) override {
    return Note("over " + std::to_string(at.y)), DROPEFFECT_COPY;
  }
  void OnDragLeave() override { Note("leave"); }
  BOOL OnDrop(COleDataObject *, DROPEFFECT, CPoint at) override { return Note("drop " + std::to_string(at.y)), TRUE; }

 private:
  void Note(const std::string &step) {
    if (trace) trace->push_back(step);
  }
};

TEST(OleDragScroll, APointerRestingAtAViewsEdgeScrollsItLineByLineAfterTheDelay) {
  WindowTestSession session;
  LPCSTR name = AfxRegisterWndClass(0);
  CWnd source, host;
  ASSERT_TRUE(source.CreateEx(0, name, "source", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
  ASSERT_TRUE(host.CreateEx(0, name, "host", WS_POPUP | WS_VISIBLE, 300, 0, 200, 200, nullptr, nullptr));
  std::vector<std::string> trace;
  auto *view = new DropListingView;  // deletes itself with its window
  view->trace = &trace;
  ASSERT_TRUE(view->Create(nullptr, "view", WS_VISIBLE, CRect(0, 0, 150, 150), &host, 1, nullptr));
  view->SetScrollSizes(MM_TEXT, CSize(100, 1000), CSize(100, 100), CSize(10, 10));
  // A plain COleDropTarget, so the default virtuals are tested: they find that the window is a
  // view and pass each step to it.
  COleDropTarget drops;
  ASSERT_TRUE(drops.Register(view));
  COleDataSource data;
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 3);
  memcpy(GlobalLock(text), "ab", 3);
  GlobalUnlock(text);
  data.CacheGlobalData(CF_TEXT, text);
  InjectMouseMove(POINT{10, 10});
  InjectMouseButton(VK_LBUTTON, true, POINT{10, 10});
  session.Pump();

  ManualClock &clock = session.clock();
  std::vector<int> positions;
  session.OnModal([](HWND) { InjectMouseMove(POINT{50, 50}); });
  // Client y 60 lies well inside the view, so this is an ordinary enter with no scrolling.
  session.OnModal([](HWND) { InjectMouseMove(POINT{350, 60}); });
  session.OnModal([](HWND) { InjectMouseMove(POINT{350, 145}); });  // 5 pixels above the bottom
  // Time stands still unless a step advances it. After the pointer reaches the edge the clock
  // reads 30, 50, 100 and 150 ms. With a delay and an interval of 50, lines go at 50, 100 and 150.
  // Each position is read before its advance, hence 0, 0, 10, 20 and then 30 in the last reading.
  for (const ULONGLONG step : {30, 20, 50, 50})
    session.OnModal([&, step](HWND) {
      positions.push_back(view->GetScrollPosition().y);
      clock.Advance(step);
    });
  session.OnModal([&](HWND) {
    positions.push_back(view->GetScrollPosition().y);
    InjectMouseMove(POINT{350, 70});
  });
  session.OnModal([](HWND) { InjectMouseButton(VK_LBUTTON, false, POINT{350, 70}); });
  EXPECT_EQ(data.DoDragDrop(DROPEFFECT_COPY), DROPEFFECT(DROPEFFECT_COPY));
  // No line before the delay; then one per interval. The view is told it
  // was left while it scrolls, and entered again when the pointer leaves
  // the edge.
  EXPECT_EQ(positions, (std::vector<int>{0, 0, 10, 20, 30}));
  EXPECT_EQ(trace, (std::vector<std::string>{"enter", "leave", "enter", "over 70", "drop 70"}));
  // The target is revoked while the view's window still exists; destroying the host afterwards
  // takes the view with it.
  drops.Revoke();
  host.DestroyWindow();
  source.DestroyWindow();
  session.Pump();
}

TEST(OleDataObject, TheClipboardIsReadAsCopies) {
  WindowTestSession session;
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 4);
  memcpy(GlobalLock(text), "abc", 4);
  GlobalUnlock(text);
  SetClipboardData(CF_TEXT, text);
  CloseClipboard();
  COleDataObject clipboard;
  ASSERT_TRUE(clipboard.AttachClipboard());
  // Only CF_TEXT was put there; the clipboard offers OEM text as a conversion of it.
  EXPECT_TRUE(clipboard.IsDataAvailable(CF_OEMTEXT));
  EXPECT_FALSE(clipboard.IsDataAvailable(CF_HDROP));
  // TextOf frees what it is given, so the second read can succeed only if each call returns a
  // fresh copy.
  EXPECT_EQ(TextOf(clipboard.GetGlobalData(CF_TEXT)), "abc");
  EXPECT_EQ(TextOf(clipboard.GetGlobalData(CF_TEXT)), "abc");  // the clipboard kept its own
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
}

}  // namespace
