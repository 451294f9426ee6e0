// The templates' bars and panes as windows of different kinds become
// active: the one standard bar changes its buttons and picture in place,
// the same definition leaves it alone, large buttons take the large
// pictures, the last window closing brings back the generic bar and pane,
// and a bar's place is kept in the settings for the next start.
#include "shell/template_bars.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/foundation_test_support.h"
#include "foundation/frame_window_handles.h"
#include "foundation/resource_library.h"
#include "foundation/settings_test_support.h"
#include "platform/mfc/document.h"
#include "platform/mfc/view.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "shell/doc_templates.h"
#include "shell/frame_window.h"
#include "shell/frames/dummy_doc.h"
#include "shell/frames/system_mdi_child.h"
#include "shell/frames/template_classes.h"
#include "shell/system_tool_bars.h"
#include "shell/workspace_tools.h"
#include "objects/designer_services.h"
#include "tests/support/foundation/upper_floor_doubles.h"

namespace {

// A view with nothing to draw, standing for the views of later floors.
class PlainView : public CView {
  DECLARE_DYNCREATE(PlainView)
 public:
  void OnDraw(CDC *) override {}
};
IMPLEMENT_DYNCREATE(PlainView, CView)

class TemplateBars : public SettingsFileTest {
 protected:
  void SetUp() override {
    SettingsFileTest::SetUp();
    RegisterFrameTemplateClasses();
    // Stand-ins for the editor's, the form designer's and the inspector's
    // classes, which their floors register.
    for (const char *name : {"CEditor", "CDefFormWind", "CPropertyInspector"})
      RegisterTemplateClass(name, RUNTIME_CLASS(CSystemMDIChildWnd));
    for (const char *name : {"CScrivEditor", "CKoralFormView", "CPropertyInspectorView"})
      RegisterTemplateClass(name, RUNTIME_CLASS(PlainView));
    RegisterTemplateClass("CKoralFormDoc", RUNTIME_CLASS(CDummyDoc));
    Start();
  }
  void TearDown() override { Stop(); }
  void Start() {
    frame = new CFrameWindow;
    ASSERT_TRUE(frame->LoadFrame(kMainFrameResource, WS_OVERLAPPEDWINDOW));
    SetFrameWindow(frame->m_hWnd);
    app.m_pMainWnd = frame;
    frame->MoveWindow(0, 0, 800, 500);
    frame->ShowWindow(SW_SHOW);
    CreateDocTemplates();
    InstallTemplateActivation();
    ShowTemplateBars(GenericDocTemplate(), true);
    SetPreviousDocTemplate(GenericDocTemplate());
    session.Pump();
  }
  void Stop() {
    DestroyToolBars();
    app.m_pMainWnd = nullptr;
    SetFrameWindow(nullptr);
    frame->DestroyWindow();
    session.Pump();
  }
  // Opens a window of the template (the first of the id that has `frameClass`).
  CDocument *Open(UINT id, const char *frameClass) {
    for (CSystemDocTemplate *docTemplate : DocTemplates())
      if (docTemplate->GetResourceID() == id && docTemplate->FrameClass() == FindTemplateClass(frameClass)) {
        CDocument *document = docTemplate->OpenDocumentFile(nullptr);
        session.Pump();
        return document;
      }
    ADD_FAILURE() << "no template " << id << " of " << frameClass;
    return nullptr;
  }
  CSystemToolBar *Standard() { return GetStandardToolBar(); }

  ScopedResourceLibrary resources;
  WindowTestSession session;
  CFrameWindow *frame = nullptr;
};

TEST_F(TemplateBars, EveryStandardBarHasItsCountOfButtonsWithAPictureEach) {
  struct Case {
    UINT id;
    int buttons;
    UINT bitmap;
  } cases[] = {{1100, 4, 1000}, {1115, 17, 1012}, {1106, 16, 1006}, {1112, 13, 1009}};
  for (const Case &c : cases) {
    CSystemDocTemplate *docTemplate = c.id == 1100 ? GenericDocTemplate() : FindDocTemplate(c.id);
    ASSERT_NE(docTemplate, nullptr) << c.id;
    EXPECT_EQ(docTemplate->m_definitions[0].count, c.buttons) << c.id;
    EXPECT_EQ(docTemplate->m_definitions[0].barId, c.bitmap) << c.id;
    ASSERT_TRUE(ShowTemplateToolBar(Standard(), true, docTemplate, 0)) << "the picture strip is missing for " << c.id;
    EXPECT_EQ(Standard()->GetCount(), c.buttons);
  }
  EXPECT_EQ(FindDocTemplate(1125), nullptr) << "the report output's classes are not registered";
}

TEST_F(TemplateBars, AnEditorThenAFormDesignerSwapTheButtonsOnTheSameBar) {
  Open(1115, "CEditor");
  HWND bar = Standard()->GetSafeHwnd();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(Standard()->GetCount(), 17);
  EXPECT_EQ(Standard()->BitmapId(), 1012u);
  EXPECT_EQ(frame->m_wndStatusBar.GetCount(), 3) << "the editor's panes";
  EXPECT_FALSE(GetFormAlignToolBar()->GetSafeHwnd());

  char title[32] = "";
  GetMenuStringA(GetMenu(frame->m_hWnd), 1, title, sizeof title, MF_BYPOSITION);
  EXPECT_STREQ(title, "&Edit") << "the editor's menu";
  Open(1106, "CDefFormWind");
  EXPECT_EQ(Standard()->GetSafeHwnd(), bar) << "not made again";
  EXPECT_EQ(Standard()->GetCount(), 16);
  EXPECT_EQ(Standard()->BitmapId(), 1006u);
  ASSERT_TRUE(GetFormAlignToolBar()->GetSafeHwnd());
  EXPECT_TRUE(GetFormAlignToolBar()->IsWindowVisible());
  EXPECT_EQ(frame->m_wndStatusBar.GetCount(), 4);

  // The inspector on a form has the same definition: the bar stays as it is.
  Standard()->SetButtonStyle(0, TBBS_CHECKED);
  Open(1106, "CPropertyInspector");
  EXPECT_EQ(Standard()->GetButtonStyle(0) & TBBS_CHECKED, UINT(TBBS_CHECKED)) << "set up again";

  // Closing every window brings back the generic bar and its one pane.
  for (CSystemDocTemplate *docTemplate : DocTemplates())
    for (CDocument *document : std::vector<CDocument *>(docTemplate->GetDocuments())) document->OnCloseDocument();
  session.Pump();
  EXPECT_EQ(Standard()->GetSafeHwnd(), bar);
  EXPECT_EQ(Standard()->GetCount(), 4);
  EXPECT_EQ(Standard()->BitmapId(), 1000u);
  EXPECT_EQ(frame->m_wndStatusBar.GetCount(), 1);
  EXPECT_FALSE(GetFormAlignToolBar()->IsWindowVisible());
}

TEST_F(TemplateBars, LargeButtonsTakeTheLargePictures) {
  WriteFile("[Toolbars]\nLargeButtons=1\n");
  ASSERT_TRUE(ShowTemplateToolBar(Standard(), true, GenericDocTemplate(), 0));
  EXPECT_EQ(Standard()->BitmapId(), 1030u);
  RECT button;
  Standard()->GetItemRect(0, &button);
  EXPECT_EQ(button.right - button.left, 31);
}

TEST_F(TemplateBars, ABarsVisibilityStyleAndPlaceAreKeptForTheNextStart) {
  Open(1106, "CDefFormWind");
  ASSERT_TRUE(GetFormAlignToolBar()->GetSafeHwnd());
  frame->FloatControlBar(GetFormAlignToolBar(), CPoint(300, 200));
  frame->ShowControlBar(Standard(), FALSE, FALSE);
  session.Pump();
  Open(1115, "CEditor");  // the form designer's template goes
  EXPECT_EQ(FileValue("Toolbars", "FormDesignerAlignmentStyle"), "4");
  EXPECT_EQ(FileValue("Toolbars", "Standard"), "0");
  EXPECT_NE(FileValue("Toolbars", "FormDesignerAlignmentPosition"), "<none>");
  EXPECT_EQ(FileValue("Toolbars", "StandardStyle"), "0");

  // The next start: the alignment bar floats where it was, the standard
  // bar stays hidden.
  Stop();
  Start();
  Open(1106, "CDefFormWind");
  ASSERT_TRUE(GetFormAlignToolBar()->GetSafeHwnd());
  EXPECT_TRUE(GetFormAlignToolBar()->IsFloating());
  EXPECT_FALSE(Standard()->GetSafeHwnd() && Standard()->IsWindowVisible());
}

TEST_F(TemplateBars, EachKindOfWindowAndTheBarsHaveTheirContextMenu) {
  // Without a user the popups close at once; what is checked is that each
  // menu exists and that a right click does not wait.
  SetNonInteractiveMode(true);
  Open(1115, "CEditor");
  CMDIChildWnd *child = frame->MDIGetActive();
  ASSERT_NE(child, nullptr);
  child->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(child->m_hWnd), MAKELPARAM(200, 200));
  Standard()->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Standard()->m_hWnd), MAKELPARAM(20, 20));
  for (CSystemDocTemplate *docTemplate : DocTemplates())
    EXPECT_TRUE(TrackTemplatePopup(docTemplate->GetResourceID() + 1150, CPoint(0, 0), docTemplate))
        << docTemplate->GetResourceID();
  EXPECT_TRUE(TrackTemplatePopup(2301, CPoint(0, 0), nullptr));
  EXPECT_FALSE(TrackTemplatePopup(9999, CPoint(0, 0), nullptr)) << "no such menu";
  SetNonInteractiveMode(false);
}

// Without a saved place the designer's second bar docks beside the standard
// bar, in its row, on its side.
TEST_F(TemplateBars, TheSecondBarDocksNextToTheStandardBar) {
  Open(1106, "CDefFormWind");
  CSystemToolBar *align = GetFormAlignToolBar();
  ASSERT_TRUE(align->GetSafeHwnd());
  RECT standardPlace{}, alignPlace{};
  Standard()->GetWindowRect(&standardPlace);
  align->GetWindowRect(&alignPlace);
  EXPECT_EQ(alignPlace.top, standardPlace.top) << "the same row";
  EXPECT_GE(alignPlace.left, standardPlace.right) << "after the standard bar";
  EXPECT_EQ(::GetParent(align->GetSafeHwnd()), ::GetParent(Standard()->GetSafeHwnd())) << "the same dock bar";
}

// New (2016) drops the File menu's New submenu down at the bottom left of
// the standard tool bar's first button; its first item makes a new table.
class NewCommandTools : public AbsentWorkspaceTools {
 public:
  HWND CommandWindow() override { return reinterpret_cast<HWND>(this); }
  void RunInCommandWindow(const char *text) override { typed.push_back(text); }
  std::vector<std::string> typed;
};
class NewCommandDesignOn : public IDesignerServices {
 public:
  bool DesignModeAvailable() override { return true; }
  void CreateQuickForm(const std::string &, int, int) override {}
  void OpenTableDesigner(const std::string &, int, int, bool) override {}
  void RunTableSecurity() override {}
};

TEST_F(TemplateBars, NewDropsItsSubmenuUnderTheStandardBarsFirstButton) {
  FakeDatabaseLayer databaseLayer;
  NewCommandTools tools;
  NewCommandDesignOn design;
  SetWorkspaceTools(&tools);
  IDesignerServices *previousDesigner = SetDesignerServices(&design);
  ASSERT_TRUE(Standard()->m_hWnd);
  RECT button{};
  Standard()->GetItemRect(0, &button);
  POINT corner{button.left, button.bottom};
  ClientToScreen(Standard()->m_hWnd, &corner);
  RECT popup{};
  session.OnModal([&](HWND modal) {
    GetWindowRect(modal, &popup);
    for (BYTE key : {VK_DOWN, VK_RETURN}) {
      InjectKey(key, true);
      InjectKey(key, false);
    }
  });
  frame->SendMessage(WM_COMMAND, 2016, 0);
  session.Pump();
  SetWorkspaceTools(nullptr);
  SetDesignerServices(previousDesigner);
  EXPECT_EQ(popup.left, corner.x);
  EXPECT_EQ(popup.top, corner.y);
  ASSERT_EQ(tools.typed.size(), 1u) << "the New submenu's first item ran";
  EXPECT_NE(tools.typed[0].find("_sys.tables."), std::string::npos) << tools.typed[0];
}

}  // namespace

// The code editors' templates write the keys of their tables after the
// items of their menus (a key text already there is replaced, not doubled),
// and into a context menu about to show; only the text editor's template
// filters for ".txt".
TEST_F(TemplateBars, TheCodeEditorsMenusShowTheirKeysAndTheTextEditorFiltersForTxt) {
  auto itemText = [](HMENU menu, UINT id) {
    char text[160] = "";
    ::GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
    return std::string(text);
  };
  struct Case {
    UINT id;
    const char *filter;
  };
  for (const Case &c : {Case{1115, ""}, Case{1118, ".txt"}, Case{1121, ""}}) {
    SCOPED_TRACE(c.id);
    CSystemDocTemplate *docTemplate = FindDocTemplate(c.id);
    ASSERT_NE(docTemplate, nullptr);
    EXPECT_EQ(itemText(docTemplate->SharedMenu(), 57642), "Select &All\tCtrl+A");
    EXPECT_EQ(itemText(docTemplate->SharedMenu(), 57634), "&Copy\tCtrl+C");
    EXPECT_EQ(itemText(docTemplate->SharedMenu(), 2101), "File &Navigator") << "no key, no text";
    HMENU context = ::LoadMenuA(ResourceModule(), MAKEINTRESOURCEA(c.id + 1150));
    ASSERT_NE(context, nullptr);
    docTemplate->AdjustMenu(context);
    EXPECT_EQ(itemText(context, 57635), "Cu&t\tCtrl+X");
    ::DestroyMenu(context);
    CString filter;
    EXPECT_EQ(docTemplate->GetDocString(filter, CDocTemplate::filterExt) != FALSE, *c.filter != '\0');
    EXPECT_STREQ(static_cast<const char *>(filter), c.filter);
  }
}
