// The file named at start-up, by its type: a picture of every type the
// viewer reads opens in a viewer window of its own, through the run command
// of its type, as `velmo picture.gif` opens it; a file that cannot be shown
// opens none and says why.
#include "shell/open_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "forms/application_menu.h"
#include "foundation/file_types.h"
#include "foundation/frame_window_handles.h"
#include "foundation/name_table.h"
#include "images/testing_bitmaps.h"
#include "images/viewer/image_viewer_view.h"
#include "images/viewer/image_wnd.h"
#include "images/viewer/viewer_install.h"
#include "objects/application_object.h"
#include "objects/dispatch_bag.h"
#include "objects/image_viewer_opener.h"
#include "objects/sys_objects.h"
#include "platform/mfc/document.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/hit_test.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "server/form_templates.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "shell/doc_templates.h"
#include "shell/frame_window.h"
#include "shell/frames/template_classes.h"
#include "shell/system_tool_bars.h"
#include "shell/template_bars.h"
#include "tests/support/objects/absent_application.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// An application whose `_sys.images` is the real one.
class StartupImagesApplication : public AbsentApplication {
 public:
  ~StartupImagesApplication() override { images->Release(); }
  ISupports *GetImages() override { return images; }
  ISupports *images = NewSysImages();
};

class StartupPicture : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    // Made once the script names exist: the object names its members.
    application = std::make_unique<StartupImagesApplication>();
    SetApplicationObject(application.get());
    ISupports *face = GetApplicationObject();
    CVar::SetObject(*GetNameEntry(LookupName("_sys")).variable, face);
    face->Release();
    InstallImageViewer();
  }
  void TearDown() override {
    SetImageViewerOpener(nullptr);
    CloseAllFormWindows();
    session.Pump();
    CVar::Clear(*GetNameEntry(LookupName("_sys")).variable);
    SetApplicationObject(nullptr);
    application.reset();
    ScriptRuntimeTest::TearDown();
  }

  // A file of the fuzzing corpus under a name of the test's folder.
  std::string CorpusCopy(const std::string &corpusName, const std::string &name) {
    const char *source = std::getenv("VELMORA_TEST_SOURCE_DIR");
    EXPECT_NE(source, nullptr) << "ctest names the source tree";
    const std::string copy = dir / name;
    std::filesystem::copy_file(std::string(source ? source : ".") + "/fuzz/corpus/" + corpusName, copy);
    return copy;
  }

  // The viewer the last opening added, or null when none was added.
  CImageWnd *NewViewer(int32_t before) {
    if (FormWindowCount() != before + 1) return nullptr;
    return dynamic_cast<CImageWnd *>(GetFormWindowAt(before));
  }

  // A picture of two halves named at start: its viewer, or null when none
  // opened.
  CImageWnd *OpenPhotoInViewer() {
    const std::string file = dir / "photo.bmp";
    WriteSplitBmp(file, 30, 20, 0xFF0000, 0x0000FF);
    const int32_t before = FormWindowCount();
    if (!OpenStartupFile(file.c_str())) return nullptr;
    session.Pump();
    return NewViewer(before);
  }

  // A main frame with its bars and the document templates, the viewer's
  // among them, as the shell makes them at start.
  void OpenWorkspace() {
    frame = new CFrameWindow;
    ASSERT_TRUE(frame->LoadFrame(kMainFrameResource, WS_OVERLAPPEDWINDOW));
    SetFrameWindow(frame->m_hWnd);
    frame->MoveWindow(0, 0, 800, 500);
    frame->ShowWindow(SW_SHOW);
    RegisterFrameTemplateClasses();
    RegisterImageViewerClasses();
    RegisterFormTemplateClasses();
    CreateDocTemplates();
    viewerTemplate = FindDocTemplate(1131);
    SetImageViewerTemplate(viewerTemplate);
    SetFormDocumentTemplate(FormTemplateRole::PlainRun, FindDocTemplate(1124));
    InstallTemplateActivation();
    ShowTemplateBars(GenericDocTemplate(), true);
    SetPreviousDocTemplate(GenericDocTemplate());
    session.Pump();
  }
  void CloseWorkspace() {
    DestroyToolBars();
    SetFrameWindow(nullptr);
    frame->DestroyWindow();
    session.Pump();
  }

  WindowTestSession session;
  CFrameWindow *frame = nullptr;
  CSystemDocTemplate *viewerTemplate = nullptr;
  std::unique_ptr<StartupImagesApplication> application;
  TempDir dir;
};

TEST_F(StartupPicture, EveryTypeTheViewerReadsOpensInAViewer) {
  // One file for each extension of the picture types (20 to 30); the
  // metafiles and the EPS file give their own sizes.
  struct Case {
    const char *corpus, *name;
    int width, height;  // 0: any size
  } cases[] = {
      {"image_bmp/rgb24.bmp", "picture.bmp", 9, 5},      {"image_gif/plain.gif", "picture.gif", 9, 5},
      {"image_jpeg/baseline.jpg", "picture.jpg", 9, 5},  {"image_jpeg/progressive.jpg", "picture.jpeg", 9, 5},
      {"image_xbm/chars.xbm", "picture.xbm", 9, 5},      {"image_tiff/palette.tif", "picture.tif", 9, 5},
      {"image_tiff/lzw.tif", "picture.tiff", 0, 0},      {"wmf/small.wmf", "picture.wmf", 0, 0},
      {"emf/small.emf", "picture.emf", 0, 0},            {"image_pcx/palette8.pcx", "picture.pcx", 9, 5},
      {"image_eps/binary.eps", "picture.eps", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = CorpusCopy(c.corpus, c.name);
    const int type = GetFileTypeFromExtension(std::filesystem::path(file).extension().c_str());
    EXPECT_EQ(GetFileTypeCategory(type), kCategoryImages);
    const int32_t before = FormWindowCount();
    EXPECT_TRUE(OpenStartupFile(file.c_str()));
    CImageWnd *viewer = NewViewer(before);
    ASSERT_NE(viewer, nullptr) << "no viewer; boxes shown: " << presenter.boxes;
    const SIZE size = viewer->Image().GetImageSize();
    if (c.width) {
      EXPECT_EQ(size.cx, c.width);
      EXPECT_EQ(size.cy, c.height);
    } else {
      EXPECT_GT(size.cx, 0);
      EXPECT_GT(size.cy, 0);
    }
    EXPECT_EQ(presenter.boxes, 0);
    CloseAllFormWindows();
    session.Pump();
  }
}

TEST_F(StartupPicture, APictureThatCannotBeShownOpensNoViewerAndSaysWhy) {
  // A BMP with a later Windows header (124 bytes) is refused by its reader.
  std::string later = "BM";
  PutBmpLittleEndian(later, 14 + 124 + 4, 4);
  PutBmpLittleEndian(later, 0, 4);
  PutBmpLittleEndian(later, 14 + 124, 4);
  PutBmpLittleEndian(later, 124, 4);
  for (uint32_t value : {1u, 1u}) PutBmpLittleEndian(later, value, 4);
  PutBmpLittleEndian(later, 1, 2);
  PutBmpLittleEndian(later, 24, 2);
  later.append(124 - 16, '\0');
  later.append(4, '\0');
  const std::string refused = dir.write("later.bmp", later);
  for (const std::string &file : {dir / "missing.gif", refused}) {
    SCOPED_TRACE(file);
    const int32_t before = FormWindowCount();
    const int shownBefore = presenter.boxes;
    OpenStartupFile(file.c_str());
    EXPECT_EQ(FormWindowCount(), before);
    EXPECT_EQ(presenter.boxes, shownBefore + 1) << "the reader tells why";
  }
}

// In the workspace the viewer is a window of its template: while it is
// active the frame shows the template's menu and the standard bar its
// buttons; when it goes, its document goes with it and the generic bar
// comes back.
TEST_F(StartupPicture, InTheWorkspaceTheViewerShowsItsTemplatesMenuAndBar) {
  OpenWorkspace();
  ASSERT_NE(viewerTemplate, nullptr) << "the viewer's classes make its template";
  const HMENU before = ::GetMenu(frame->m_hWnd);

  const int32_t count = FormWindowCount();
  CImageWnd *viewer = OpenPhotoInViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(frame->MDIGetActive(), viewer);
  ASSERT_NE(viewer->TemplateView(), nullptr);
  EXPECT_EQ(viewer->GetActiveDocument()->GetDocTemplate(), viewerTemplate);
  EXPECT_EQ(GetActiveDocTemplate(), viewerTemplate);
  EXPECT_EQ(::GetMenu(frame->m_hWnd), viewerTemplate->SharedMenu());
  EXPECT_EQ(GetStandardToolBar()->GetCount(), viewerTemplate->m_definitions[0].count);
  // The picture lies over the view, which draws nothing.
  RECT client{};
  ::GetClientRect(viewer->m_hWnd, &client);
  POINT middle{client.right / 2, client.bottom / 2};
  EXPECT_EQ(::ChildWindowFromPoint(viewer->m_hWnd, middle), viewer->Image().m_hWnd);
  // The viewer is the one captioned window in the workspace: its view and
  // picture inside it draw no caption of their own.
  std::vector<HWND> captioned;
  ::EnumChildWindows(
      frame->m_hWnd,
      [](HWND child, LPARAM list) -> BOOL {
        if ((::GetWindowLongPtrA(child, GWL_STYLE) & WS_CAPTION) == WS_CAPTION)
          reinterpret_cast<std::vector<HWND> *>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&captioned));
  EXPECT_EQ(captioned, std::vector<HWND>{viewer->m_hWnd});
  // The focus given to the view goes to the viewer, which takes the keys.
  ::SetFocus(viewer->TemplateView()->m_hWnd);
  EXPECT_EQ(::GetFocus(), viewer->m_hWnd);

  ::PostMessageA(viewer->m_hWnd, WM_CHAR, 27, 0);
  session.Pump();
  EXPECT_EQ(FormWindowCount(), count);
  EXPECT_TRUE(viewerTemplate->GetDocuments().empty()) << "the viewer's document went with it";
  EXPECT_EQ(::GetMenu(frame->m_hWnd), before);
  EXPECT_EQ(GetStandardToolBar()->GetCount(), GenericDocTemplate()->m_definitions[0].count);
  CloseWorkspace();
}

// The active window's own menu comes before the application menu: the
// viewer shows its template's, a form its bar; a form with neither shows
// the application's, and without one its template's.
TEST_F(StartupPicture, TheApplicationMenuShowsOnlyForAWindowWithoutItsOwn) {
  OpenWorkspace();
  ASSERT_NE(viewerTemplate, nullptr);
  auto *frameObject = new CBDispatchBag;
  SetMainFrameObject(frameObject);
  ASSERT_EQ(Run("app = 0"), "");
  CVar::SetObject(*NameVariable(LookupName("app")), frameObject);
  for (const char *line : {"a = new Menu(app, \"Main\")", "new Menu(a, \"Tools\")", "new Menu(a.Tools, \"Run\")"})
    ASSERT_EQ(Run(line), "") << line;
  const HMENU applicationMenu = BuiltApplicationMenu();
  ASSERT_NE(applicationMenu, nullptr);
  const auto frameMenu = [&] { return ::GetMenu(frame->m_hWnd); };

  CImageWnd *viewer = OpenPhotoInViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(frameMenu(), viewerTemplate->SharedMenu());

  ASSERT_EQ(Run("g = new Form(); g.open()"), "");
  session.Pump();
  EXPECT_EQ(frameMenu(), applicationMenu);

  for (const char *line : {"f = new Form()", "f.bar = new MenuBar(f, \"bar\")", "new Menu(f.bar, \"file\")",
                           "new Menu(f.bar.file, \"open\")", "f.open()"})
    ASSERT_EQ(Run(line), "") << line;
  session.Pump();
  CDefWind *withMenu = GetFormWindowAt(FormWindowCount() - 1);
  EXPECT_TRUE(withMenu->ShowsMenuOnFrame());
  EXPECT_NE(frameMenu(), applicationMenu);
  EXPECT_NE(frameMenu(), viewerTemplate->SharedMenu());

  frame->MDIActivate(viewer);
  session.Pump();
  EXPECT_EQ(frameMenu(), viewerTemplate->SharedMenu());

  // Without the application menu a running form shows its template's.
  ASSERT_EQ(Run("f.close(); a.release()"), "");
  CDefWind *plain = GetFormWindowAt(FormWindowCount() - 2);
  frame->MDIActivate(plain);
  session.Pump();
  EXPECT_EQ(frameMenu(), FindDocTemplate(1124)->SharedMenu());
  ASSERT_NE(frameMenu(), nullptr);

  ASSERT_EQ(Run("g.close(); f = null; g = null; a = null; app = null"), "");
  CloseAllFormWindows();
  session.Pump();
  SetMainFrameObject(nullptr);
  frameObject->Release();
  CloseWorkspace();
}

}  // namespace
