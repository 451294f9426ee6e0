// The form window's design side: the overlay the designer lays over it and
// what changes with it (the design surface part, the view's room for the
// rulers, the grid), the mode commands without a designer, visual schemes,
// the mouse hook's lifetime, a parked window's screen rectangle and the
// pages a printed form goes through.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "data/access/query_object.h"
#include "data/engine/clipboard_formats.h"
#include "forms/control_font.h"
#include "forms/control_window_test_form.h"
#include "forms/designer_services.h"
#include "forms/panel_aggregate.h"
#include "foundation/dispatch.h"
#include "foundation/current_directory.h"
#include "foundation/error_presenter.h"
#include "foundation/file_name.h"
#include "foundation/file_name_manager.h"
#include "foundation/interface_ids.h"
#include "foundation/missing_service.h"
#include "foundation/name_table.h"
#include "foundation/notify.h"
#include "foundation/foundation_test_support.h"
#include "foundation/setting_keys.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/icon.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "server/form_aggregate.h"
#include "platform/mfc/doc_template.h"
#include "platform/mfc/win_app.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mdi_wnd.h"
#include "foundation/frame_window_handles.h"
#include "platform/mfc/print_info.h"
#include "platform/win32/comctl/tab_control.h"
#include "platform/win32/gdi/print/print.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/comdlg/print_dialog.h"
#include "tests/support/platform/temp_dir.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/controls/control_base.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "reports/table_script_fixture.h"
#include "server/form_design_grid.h"
#include "server/form_design_window.h"
#include "server/form_templates.h"
#include "server/form_view.h"
#include "objects/control_registry.h"
#include "objects/object_path.h"
#include "forms/ole_control.h"
#include "forms/control_container.h"
#include "server/form_source_writer.h"
#include "server/linked_control_fixture.h"
#include "script/vm/schedule_koral.h"
#include "server/server_install.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// The designer's overlay as a test sees it: what the window asked of it.
class CRecordingOverlay final : public IFormDesignOverlay {
 public:
  void FitToForm() override { ++fits; }
  void RepaintSelection() override { ++selectionRepaints; }
  void RedrawSelectionFrames() override {}
  bool HasSelection() override { return !selected.empty(); }
  ISupports *SelectionObject() override { return selectionObject; }
  void ClearSelection() override { selected.clear(); }
  void Select(COrvikPanelObject &control) override { selected.push_back(&control); }
  void SetArrowCursor() override {}
  void InvalidateArea(const RECT &area) override { invalidated.push_back(area); }
  void UpdateNow() override { ++updates; }
  POINT GridSteps() override { return POINT{10, 10}; }
  void SetControlOrderMode(bool on) override {
    orderMode = on;
    ++orderModeEntries;
  }
  bool ControlOrderMode() override { return orderMode; }
  void RunCommand(UINT id) override { commands.push_back(id); }
  void KeyDown(UINT key, UINT, UINT) override { keys.push_back(key); }
  void BringToTop() override { ++raises; }
  void PositionHandles(const RECT *rectangles) override { handles.assign(rectangles, rectangles + 8); }
  void HideHandles() override { ++handlesHidden; }
  RECT SelectionRectangle() override { return selectionRectangle; }
  bool CanUndo(std::string &description) override {
    description = undoDescription;
    return !undoDescription.empty();
  }
  void Undo() override { log.push_back("undo"); }
  void CutSelection() override { log.push_back("cut"); }
  void CopySelection() override { log.push_back("copy"); }
  void DeleteSelection() override { log.push_back("delete"); }
  void SelectAll() override { log.push_back("select all"); }
  void SelectLastCreated() override { log.push_back("select last"); }
  void MarkChildProperties() override { log.push_back("mark"); }
  void ClearLastDragSource() override { log.push_back("drag source cleared"); }

  ISupports *selectionObject = nullptr;
  int fits = 0;
  int selectionRepaints = 0;
  int updates = 0;
  std::vector<RECT> invalidated;
  bool orderMode = false;
  int orderModeEntries = 0;
  int raises = 0;
  std::vector<UINT> commands;
  std::vector<UINT> keys;
  std::vector<RECT> handles;
  int handlesHidden = 0;
  RECT selectionRectangle{};
  std::string undoDescription;
  std::vector<std::string> log;
  std::vector<COrvikPanelObject *> selected;
};

// The designer floor as a test installs it: overlays that record, and the
// inspector's shown object; saving and opening are not asked here.
class CTestDesignerServices final : public IFormDesignerServices {
 public:
  std::unique_ptr<IFormDesignOverlay> NewOverlay(CDefFormWind &) override {
    auto overlay = std::make_unique<CRecordingOverlay>();
    lastOverlay = overlay.get();
    return overlay;
  }
  bool Save(CDefFormWind &) override {
    ++saves;
    tasksRanWhileSaving = GetTaskQueue()->IsRunning() != 0;
    return false;
  }
  void OpenFormDesigner(const std::string &fileName, int flags) override {
    opened.push_back(fileName + "|" + std::to_string(flags) + (FileExists(fileName.c_str()) ? "|there" : "|missing"));
    if (onOpen) onOpen(fileName);
  }
  bool ShowInInspector(ISupports *objects) override {
    inspected = objects;
    return true;
  }
  void ShowFormInTool(FormDesignTool tool, ISupports *form) override { shownInTool.emplace_back(tool, form); }
  void TogglePalette(FormDesignPalette palette) override {
    bool &visible = palette == FormDesignPalette::Controls ? controlPalette : fieldPalette;
    visible = !visible;
  }
  bool PaletteVisible(FormDesignPalette palette) override {
    return palette == FormDesignPalette::Controls ? controlPalette : fieldPalette;
  }
  void RunFormExpert(CDefFormWind &form) override { expertRunOn = &form; }
  bool AllowModeSwitch() override { return allowModeSwitch; }
  bool FlushProcedureEditor(CDefFormWind &) override {
    designerLog.push_back("flush");
    return flushSucceeds;
  }
  bool ChooseCustomClass(CDefFormWind &, CCustomClassChoice &choice) override {
    designerLog.push_back("choose " + choice.formClassFile + "|" + choice.componentFile);
    if (!customChoice) return false;
    choice = *customChoice;
    return true;
  }
  void WriteSelectionAsComponent(CDefFormWind &, const std::string &fileName, const std::string &className) override {
    designerLog.push_back("component " + fileName + "|" + className);
  }
  void RefreshControlPalettes() override { designerLog.push_back("palettes"); }
  void AddCustomClassFile(const std::string &fileName) override { designerLog.push_back("custom file " + fileName); }
  bool ChooseBaseFormClass(CDefFormWind &, std::string &file, std::string &className) override {
    proposedBase = file + "|" + className;
    file = baseFile;
    className = baseClass;
    return chooseBase;
  }
  bool RunClipSource(CDefFormWind &, const std::string &source) override {
    clipSources.push_back(source);
    return runClipSource ? runClipSource(source) : false;
  }
  void SetupCustomComponents(CDefFormWind &form) override { dialogs.push_back({"setup", &form}); }
  void ShowActiveXProperties(COrvikPanelObject &control) override {
    dialogs.push_back({"activex", &control});
  }
  void ShowFormsInspector(CDefFormWind &form) override { dialogs.push_back({"forms inspector", &form}); }
  HWND ToolWindowShowing(FormDesignTool tool, ISupports *form, RECT &proposed) override {
    const ToolPlace &place = tool == FormDesignTool::Inspector ? inspectorPlace : editorPlace;
    toolsAsked.emplace_back(tool, form);
    proposed = place.proposed;
    return place.window;
  }
  CScheme CurrentScheme() override { return scheme; }
  std::string SchemeImage(const std::string &image) override { return image.empty() ? "" : "filename " + image; }
  void ShowFileTitleInTools(const std::string &fileTitle) override { toolTitles.push_back(fileTitle); }
  void ToolsObjectGone(ISupports *object) override { goneFromTools.push_back(object); }
  void SetFieldPaletteSession(int32_t session) override { fieldPaletteSessions.push_back(session); }
  void SetFieldPaletteSource(IDesignSurface *surface) override { fieldPaletteSource = surface; }
  IDesignSurface *FieldPaletteSource() override { return fieldPaletteSource; }

  CRecordingOverlay *lastOverlay = nullptr;
  int saves = 0;
  ISupports *inspected = nullptr;
  CScheme scheme;
  std::vector<std::pair<FormDesignTool, ISupports *>> shownInTool;
  bool controlPalette = false, fieldPalette = false;
  CDefFormWind *expertRunOn = nullptr;
  bool allowModeSwitch = true;
  std::vector<std::string> clipSources;
  std::function<bool(const std::string &)> runClipSource;
  std::vector<std::string> opened;
  std::function<void(const std::string &)> onOpen;
  std::string baseFile, baseClass, proposedBase;
  bool chooseBase = true;
  std::vector<std::string> designerLog;
  bool flushSucceeds = true;
  std::optional<CCustomClassChoice> customChoice;
  // The dialogs opened, with the form window or control they were opened
  // for.
  std::vector<std::pair<std::string, const void *>> dialogs;
  // A tool's window while it shows the form (null: it does not), and the
  // place it proposes.
  struct ToolPlace {
    HWND window = nullptr;
    RECT proposed{};
  };
  ToolPlace inspectorPlace, editorPlace;
  std::vector<std::pair<FormDesignTool, ISupports *>> toolsAsked;
  bool tasksRanWhileSaving = false;
  std::vector<std::string> toolTitles;
  std::vector<ISupports *> goneFromTools;
  std::vector<int32_t> fieldPaletteSessions;
  IDesignSurface *fieldPaletteSource = nullptr;
};

// The designer's write of a form's source, as a test sees it: the file
// written with a line, or a failed write.
class CWritingSourceWriter final : public IFormSourceWriter {
 public:
  CWritingSourceWriter() { previous_ = SetFormSourceWriter(this); }
  ~CWritingSourceWriter() override { SetFormSourceWriter(previous_); }
  bool WriteFormSource(CDefFormWind &form, bool) override {
    written.push_back(form.FileName());
    if (!succeeds) return false;
    HANDLE file = CreateFileA(form.FileName().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const char line[] = "class SalesForm of Form\r\n";
    DWORD done = 0;
    WriteFile(file, line, sizeof line - 1, &done, nullptr);
    CloseHandle(file);
    return true;
  }
  bool WriteFormClass(CDefFormWind &, const std::string &fileName, const std::string &className) override {
    classes.push_back(fileName + "|" + className);
    return succeeds;
  }
  std::vector<std::string> written;
  std::vector<std::string> classes;
  bool succeeds = true;

 private:
  IFormSourceWriter *previous_ = nullptr;
};

class FormDesignSurface : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
    form = MakeForm("f");
  }
  void TearDown() override {
    SetFormDesignerServices(nullptr);
    Run("close all");
    Run("f = null; g = null");
    EXPECT_EQ(FormWindowCount(), 0);
    SetTableWindows(nullptr);
    TableScriptTest::TearDown();
  }
  CDefFormWind *MakeForm(const char *variable) {
    Run(std::string(variable) + " = 0");
    ISupports *face = CDefFormWind::Create(-1);
    CVar::SetObject(*NameVariable(LookupName(variable)), face);
    face->Release();
    return static_cast<CDefFormWind *>(GetInterfaceAs<CDefWind>(face, IID_CDefWind));
  }
  void Design() {
    SetFormDesignerServices(&designer);
    form->OnModeCommand(2565);
  }

  CTestDesignerServices designer;
  CDefFormWind *form = nullptr;
};

// Interface 69 is the design surface only while the overlay lies over the
// window; the source writer's parts answer in both modes.
TEST_F(FormDesignSurface, TheSurfaceAnswersInDesignModeAndTheWritersPartsInBoth) {
  const int bothModes[] = {IID_IStreamInstance, IID_IFileDependency, IID_IFinalStream};
  EXPECT_EQ(form->GetInterface(IID_IDesignSurface), nullptr);
  for (int id : bothModes) EXPECT_NE(form->GetInterface(id), nullptr) << id;
  Design();
  EXPECT_FALSE(form->IsRunning());
  EXPECT_EQ(form->GetInterface(IID_IDesignSurface), static_cast<IDesignSurface *>(form));
  for (int id : bothModes) EXPECT_NE(form->GetInterface(id), nullptr) << id;
  // Designing in place shows the form in the inspector.
  EXPECT_EQ(designer.inspected, form->ScriptObject());
  ASSERT_NE(designer.lastOverlay, nullptr);
  EXPECT_EQ(designer.lastOverlay->selectionRepaints, 1);
  // The control-order mode goes on and off through its two commands.
  EXPECT_EQ(form->OnModeCommand(2564), 1);
  EXPECT_TRUE(designer.lastOverlay->orderMode);
  EXPECT_EQ(form->OnModeCommand(2563), 1);
  EXPECT_FALSE(designer.lastOverlay->orderMode);
  // Running from design mode first saves, with the script tasks held; a
  // cancelled save keeps the mode and lets the tasks run again.
  ASSERT_TRUE(GetTaskQueue()->IsRunning());
  EXPECT_EQ(form->OnModeCommand(2561), 0);
  EXPECT_FALSE(designer.tasksRanWhileSaving);
  EXPECT_TRUE(GetTaskQueue()->IsRunning());
  EXPECT_FALSE(form->IsRunning());
  EXPECT_EQ(form->OnModeCommand(2562), 0) << "a designed form is not designed again";
}

// The tool windows take a form's file title and let go of a form that
// goes; the field palettes follow the designed form that became active or
// changed, and forget one that goes.
TEST_F(FormDesignSurface, ToolsAndFieldPalettesFollowTheDesignedForms) {
  SetFormDesignerServices(&designer);
  form->SetFileName("/data/sales.jfm");
  EXPECT_EQ(designer.toolTitles, std::vector<std::string>{"sales.jfm"});
  CDefFormWind *other = MakeForm("g");
  EXPECT_EQ(designer.toolTitles.back(), "") << "a form made at the prompt has no file";
  form->OnUpdateFrameMenu(TRUE, form, nullptr);
  EXPECT_TRUE(designer.fieldPaletteSessions.empty()) << "a running form leaves the palettes";
  Design();
  form->OnUpdateFrameMenu(TRUE, form, nullptr);
  EXPECT_EQ(designer.fieldPaletteSessions, std::vector<int32_t>{form->Session()});
  auto *surface = static_cast<IDesignSurface *>(form);
  EXPECT_EQ(designer.fieldPaletteSource, surface);
  designer.fieldPaletteSource = nullptr;
  surface->FieldsChanged();
  EXPECT_EQ(designer.fieldPaletteSource, surface) << "a change lists the form's fields again";
  EXPECT_TRUE(form->IsModified());
  ISupports *otherFace = other->ScriptObject();
  Run("g = null");
  EXPECT_EQ(designer.goneFromTools, std::vector<ISupports *>{otherFace});
  EXPECT_EQ(designer.fieldPaletteSource, surface) << "another form's end leaves the palette";
  ISupports *face = form->ScriptObject();
  Run("f = null");
  form = nullptr;
  EXPECT_EQ(designer.goneFromTools.back(), face);
  EXPECT_EQ(designer.fieldPaletteSource, nullptr);
}

// The designers route commands through the surface and collect the form's
// data objects of a class from it.
TEST_F(FormDesignSurface, TheSurfaceRoutesCommandsAndCollectsTheFormsObjectsOfAClass) {
  Run("f.q1 = new Query(); f.q2 = new Query(); f.db = new Database()");
  Design();
  auto *surface = static_cast<IDesignSurface *>(form->GetInterface(IID_IDesignSurface));
  ASSERT_NE(surface, nullptr);
  ISupports *before = form->ScriptObject();
  std::vector<ISupports *> objects{before};
  surface->CollectChildObjects("QUERY", objects);
  ASSERT_EQ(objects.size(), 3u) << "appended after what the array held";
  EXPECT_EQ(objects[0], before);
  Run("q = f.q1");
  EXPECT_EQ(objects[1], CVar::GetObject(*NameVariable(LookupName("q"))));
  Run("q = null");
  surface->CollectChildObjects("Database", objects);
  EXPECT_EQ(objects.size(), 4u);
  ASSERT_EQ(form->GetPageNo(), 1);
  EXPECT_TRUE(surface->RouteCommand(WM_COMMAND, 2571, CN_COMMAND, nullptr));
  EXPECT_EQ(form->GetPageNo(), 0) << "the window's own handler turned the page";
  EXPECT_FALSE(surface->RouteCommand(WM_COMMAND, 1, CN_COMMAND, nullptr)) << "no handler";
}

// A running untitled form goes back to the designer only once saved; a
// cancelled save leaves it running.
TEST_F(FormDesignSurface, ACancelledSaveKeepsAnUntitledFormRunning) {
  SetFormDesignerServices(&designer);
  // A control no member of the form holds any more becomes its member again
  // before the save writes the source, which would otherwise lose it; one
  // the form holds keeps its members and goes by the one that holds it.
  Run("a = new HTML(f, \"a\"); f.a = null; f.mine = new HTML(f, \"b\"); f.b = null");
  EXPECT_EQ(form->OnModeCommand(2562), 1);
  EXPECT_EQ(designer.saves, 1);
  EXPECT_TRUE(form->IsRunning());
  EXPECT_EQ(designer.lastOverlay, nullptr);
  RunCases({
      {"? f.a == a, f.mine.name", "true mine\n"},
      {"? f.b == null", "true\n"},
  });
}

// A form whose file another window holds is not taken to the designer.
TEST_F(FormDesignSurface, AFileHeldElsewhereIsNotDesignedFromARunningForm) {
  SetFormDesignerServices(&designer);
  form->SetFileName("held.jfm");
  GetFileNameManager()->Register("held.jfm", 0);
  EXPECT_EQ(RaisedError([&] { form->OnModeCommand(2562); }), 9);
  EXPECT_TRUE(form->IsRunning());
  GetFileNameManager()->Release("held.jfm");
}

// Without the designer, designing fails with the missing-service error and
// the window stays in run mode; the run command of a running form is
// handled and changes nothing.
TEST_F(FormDesignSurface, WithoutTheDesignerTheModeCommandsChangeNothing) {
  EXPECT_EQ(RaisedError([&] { form->OnModeCommand(2565); }), kErrorServiceMissing);
  EXPECT_TRUE(form->IsRunning());
  EXPECT_EQ(form->GetInterface(IID_IDesignSurface), nullptr);
  EXPECT_EQ(form->OnModeCommand(2561), 1);
  EXPECT_TRUE(form->IsRunning());
  EXPECT_EQ(form->OnModeCommand(2600), 0) << "not a mode command";
}

// A form file that declares no class is refused and stays in run mode.
TEST_F(FormDesignSurface, AFileWithoutAClassIsNotDesigned) {
  const std::string fileName = testing::TempDir() + "noclass.jfm";
  FILE *file = std::fopen(fileName.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("? 1\r\n", file);
  std::fclose(file);
  form->SetFileName(fileName);
  SetFormDesignerServices(&designer);
  EXPECT_EQ(form->OnModeCommand(2565), 1);
  EXPECT_TRUE(form->IsRunning());
  EXPECT_EQ(designer.lastOverlay, nullptr);
  std::remove(fileName.c_str());
}

// Selecting a script object's control on the surface: only in design
// mode, only a control of this form; the form turns to the control's page.
TEST_F(FormDesignSurface, SelectingAnObjectSelectsItsControlOnThisFormOnly) {
  Run("a = new HTML(f, \"a\"); a.pageno = 2");
  COrvikPanelObject *control = form->GetControl(0);
  form->SelectObjectControl(control->ScriptFace());
  Design();
  CRecordingOverlay &overlay = *designer.lastOverlay;
  CDefFormWind *other = MakeForm("g");
  Run("b = new HTML(g, \"b\")");
  form->SelectObjectControl(other->GetControl(0)->ScriptFace());
  EXPECT_TRUE(overlay.selected.empty()) << "another form's control";
  form->SelectObjectControl(control->ScriptFace());
  ASSERT_EQ(overlay.selected.size(), 1u);
  EXPECT_EQ(overlay.selected[0], control);
  EXPECT_TRUE(control->HasFlag(kControlSelected));
  EXPECT_EQ(form->GetPageNo(), 2);
  // The inspector shows the selection object, else the form.
  EXPECT_EQ(designer.inspected, nullptr) << "the recording overlay's selection object is none";
  // The design surface's companion of the form is the form itself.
  auto *surface = static_cast<IDesignSurface *>(form->GetInterface(IID_IDesignSurface));
  ASSERT_NE(surface, nullptr);
  surface->SelectObject(form->ScriptObject());
  EXPECT_TRUE(overlay.selected.empty());
  EXPECT_EQ(designer.inspected, form->ScriptObject());
  // A data object is selected through its icon.
  ISupports *query = CreateQueryObject(3, form->ScriptObject(), "people", "select * from people", false);
  query->Release();
  ASSERT_EQ(form->GetControl(1)->Kind(), kControlCompanion);
  surface->SelectObject(query);
  ASSERT_EQ(overlay.selected.size(), 1u);
  EXPECT_EQ(overlay.selected[0], form->GetControl(1));
}

// A selection change repaints where the selection went; an unchanged
// rectangle repaints only when forced.
TEST_F(FormDesignSurface, ASelectionChangeRepaintsWhereTheSelectionWent) {
  const RECT before{10, 10, 50, 30};
  const RECT after{60, 10, 90, 30};
  form->RepaintDesignRect(before, after, true);
  Design();
  CRecordingOverlay &overlay = *designer.lastOverlay;
  form->RepaintDesignRect(before, before, false);
  EXPECT_EQ(overlay.updates, 0);
  form->RepaintDesignRect(before, after, false);
  ASSERT_EQ(overlay.updates, 1);
  ASSERT_FALSE(overlay.invalidated.empty());
  EXPECT_TRUE(EqualRect(&overlay.invalidated.back(), &after));
  form->RepaintDesignRect(before, before, true);
  EXPECT_EQ(overlay.updates, 2);
}

// A new control on a form that has controls takes the scheme and its
// place; the overlay is fitted to the form either way.
TEST_F(FormDesignSurface, ANewControlTakesTheCurrentSchemeAndItsPlace) {
  Design();
  designer.scheme = CScheme{"", "", "", "", "", "maroon/white", ""};
  Run("first = new HTML(f, \"first\")");
  auto *placed = new CLinkedControl(form->FormView(), kControlCheckBox, "check1");
  ISupports *face = MakeControlFace(*placed);
  EXPECT_EQ(RaisedError([&] { form->PlaceNewControl(RECT{10, 20, 110, 40}, POINT{0, 0}, *placed); }), 0);
  EXPECT_TRUE(placed->HasFlag(kControlWidthSet));
  EXPECT_STREQ(placed->Color(nullptr, 0), "maroon/white");
  RECT rectangle{};
  placed->GetStoredRect(rectangle);
  EXPECT_EQ(rectangle.left, 10);
  EXPECT_EQ(rectangle.top, 20);
  EXPECT_EQ(designer.lastOverlay->fits, 1);
  face->Release();
}

// A data object dropped from the palette on a designed form is placed by
// the form: its icon where it was dropped, in its own size, with a window,
// the object told its place in form units; a form that is not a workspace
// form places nothing.
TEST_F(FormDesignSurface, APaletteObjectIsPlacedOnTheDesignedForm) {
  Run("f.metric = 6; f.MDI = false; f.open()");
  Design();
  ControlFactory factory = ControlFactoryOfClass("Session");
  ASSERT_NE(factory, nullptr);
  ISupports *session = factory(form->ScriptObject(), RECT{30, 40, 31, 41}, POINT{0, 0});
  ASSERT_NE(session, nullptr);
  ASSERT_EQ(form->GetControlCount(), 1);
  COrvikPanelObject *icon = form->GetControl(0);
  EXPECT_NE(icon->Window(), nullptr) << "a designed form shows the icon";
  const RECT &place = icon->PixelRect();
  EXPECT_EQ(place.left, 30);
  EXPECT_EQ(place.top, 40);
  EXPECT_GT(place.right - place.left, 1) << "the icon's own size";
  EXPECT_EQ(Run("? f.session1.left == 30, f.session1.top == 40"), "true true\n");
  EXPECT_EQ(designer.lastOverlay->fits, 1);
  CWindowTestForm other;
  COrvikPanelObject *stray = new CLinkedControl(&other, kControlCheckBox, "stray");
  EXPECT_EQ(RaisedError([&] { ControlPlacementServices().PlaceNewControl(*stray, RECT{}, POINT{}); }),
            kErrorServiceMissing);
  other.DropControls();
  ::SendMessageA(form->m_hWnd, WM_CLOSE, 1, 0);
  form->SetRunMode(true);
}

// A data object taken off the form takes the control that stands for it.
TEST_F(FormDesignSurface, ReleasingAnObjectReleasesItsControl) {
  Run("a = new HTML(f, \"a\"); b = new HTML(f, \"b\")");
  ISupports *object = form->GetControl(1)->ScriptFace();
  form->ReleaseObjectControl(object);
  ASSERT_EQ(form->GetControlCount(), 1);
  EXPECT_EQ(Run("? a.name"), "a\n");
}

TEST_F(FormDesignSurface, TheViewLeavesRoomForTheRulersInDesignModeOnly) {
  const int ruler = GetFormDesignerShowRuler();
  SetFormDesignerShowRuler(1);
  EXPECT_EQ(form->GetViewOrigin().x, 0);
  EXPECT_EQ(form->GetViewOrigin().y, 0);
  Design();
  EXPECT_EQ(form->GetViewOrigin().x, 20);
  EXPECT_EQ(form->GetViewOrigin().y, 20);
  SetFormDesignerShowRuler(0);
  EXPECT_EQ(form->GetViewOrigin().x, 0);
  SetFormDesignerShowRuler(ruler);
}

// The view's window lies in the form window at the view origin and 50
// pixels past the client area, framed without the sunken edge, and holds
// the controls' windows. Its document belongs to the template of the form's
// mode (a running form's by its quick-form table) and goes with the window;
// around the view the form window shows the button face.
TEST_F(FormDesignSurface, TheViewWindowHoldsTheControlsAndItsDocumentBelongsToTheModesTemplate) {
  auto makeTemplate = [] {
    return std::make_unique<CMultiDocTemplate>(0, RUNTIME_CLASS(CKoralFormDoc), RUNTIME_CLASS(CDefFormWind),
                                               RUNTIME_CLASS(CKoralFormView));
  };
  const std::unique_ptr<CMultiDocTemplate> designer = makeTemplate(), table = makeTemplate(), quick = makeTemplate(),
                                           plain = makeTemplate();
  const std::pair<FormTemplateRole, CMultiDocTemplate *> roles[] = {{FormTemplateRole::Designer, designer.get()},
                                                                    {FormTemplateRole::TableRun, table.get()},
                                                                    {FormTemplateRole::QuickRun, quick.get()},
                                                                    {FormTemplateRole::PlainRun, plain.get()}};
  for (const auto &[role, made] : roles) SetFormDocumentTemplate(role, made);
  const int ruler = GetFormDesignerShowRuler();
  SetFormDesignerShowRuler(1);
  Run("b = new Button(f, \"ok\")");
  CKoralFormView *view = form->FormView();
  auto viewPlace = [&] {
    RECT place{};
    ::GetWindowRect(view->m_hWnd, &place);
    ::MapWindowPoints(nullptr, form->m_hWnd, reinterpret_cast<POINT *>(&place), 2);
    return place;
  };
  const struct {
    const char *quickFormTable;
    CMultiDocTemplate *expected;
  } running[] = {{"", plain.get()}, {"0CUSTOMER.DBF", quick.get()}, {"1CUSTOMER.DBF", table.get()}};
  for (const auto &c : running) {
    SCOPED_TRACE(c.quickFormTable);
    Run(std::string("f.__runTableInfo = \"") + c.quickFormTable + "\"; f.open()");
    ASSERT_NE(view->m_hWnd, nullptr);
    EXPECT_EQ(::GetParent(view->m_hWnd), form->m_hWnd);
    EXPECT_EQ(::GetParent(form->GetControl(0)->Window()), view->m_hWnd);
    RECT client{};
    ::GetClientRect(form->m_hWnd, &client);
    const RECT place = viewPlace();
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(place.top, 0);
    EXPECT_EQ(place.right, client.right + 50);
    EXPECT_EQ(place.bottom, client.bottom + 50);
    EXPECT_NE(::GetWindowLongPtrA(view->m_hWnd, GWL_STYLE) & WS_BORDER, 0);
    EXPECT_EQ(::GetWindowLongPtrA(view->m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    ASSERT_EQ(c.expected->GetDocuments().size(), 1u);
    EXPECT_EQ(view->GetDocument(), c.expected->GetDocuments()[0]);
    EXPECT_NE(dynamic_cast<CKoralFormDoc *>(view->GetDocument()), nullptr);
    Run("f.close()");
    EXPECT_EQ(view->m_hWnd, nullptr);
    EXPECT_TRUE(c.expected->GetDocuments().empty()) << "the document went with the view's window";
  }
  Run("f.__runTableInfo = \"\"");
  Design();
  Run("f.open()");
  const RECT place = viewPlace();
  EXPECT_EQ(place.left, 20);
  EXPECT_EQ(place.top, 20);
  EXPECT_EQ(designer->GetDocuments().size(), 1u);
  EXPECT_EQ(static_cast<IDesignSurface *>(form->GetInterface(IID_IDesignSurface))->DocumentTemplate(), designer.get());
  ::InvalidateRect(form->m_hWnd, nullptr, TRUE);
  ::UpdateWindow(form->m_hWnd);
  HDC dc = ::GetDC(form->m_hWnd);
  EXPECT_EQ(::GetPixel(dc, 5, 5), ::GetSysColor(COLOR_BTNFACE)) << "where the rulers lie";
  ::ReleaseDC(form->m_hWnd, dc);
  form->SetRunMode(true);
  Run("f.close()");
  EXPECT_TRUE(designer->GetDocuments().empty());
  for (const auto &[role, made] : roles) SetFormDocumentTemplate(role, nullptr);
  SetFormDesignerShowRuler(ruler);
}

// The application's idle pass reaches a running form's document, which
// follows whether the form window showing its view is shown.
TEST_F(FormDesignSurface, TheIdlePassTellsTheFormsDocumentWhetherItsViewShows) {
  CMultiDocTemplate plain(0, RUNTIME_CLASS(CKoralFormDoc), RUNTIME_CLASS(CDefFormWind), RUNTIME_CLASS(CKoralFormView));
  SetFormDocumentTemplate(FormTemplateRole::PlainRun, &plain);
  CWinApp app;
  Run("b = new Button(f, \"ok\"); f.__runTableInfo = \"\"; f.open()");
  ASSERT_EQ(plain.GetDocuments().size(), 1u);
  auto *document = dynamic_cast<CKoralFormDoc *>(plain.GetDocuments()[0]);
  ASSERT_NE(document, nullptr);
  EXPECT_FALSE(document->ViewsShown()) << "nothing told before the first idle pass";
  for (const char *visible : {"true", "false", "true"}) {
    SCOPED_TRACE(visible);
    Run(std::string("f.visible = ") + visible);
    app.OnIdle(0);
    EXPECT_EQ(document->ViewsShown() != FALSE, std::string(visible) == "true");
  }
  Run("f.close()");
  app.OnIdle(0);
  EXPECT_TRUE(plain.GetDocuments().empty());
  SetFormDocumentTemplate(FormTemplateRole::PlainRun, nullptr);
}

// A tab control on the form hears of its changed selection from the view
// as its private message 2024.
TEST_F(FormDesignSurface, ATabControlsChangedSelectionComesBackToItAsMessage2024) {
  Run("b = new Button(f, \"ok\"); f.open()");
  HWND control = form->GetControl(0)->Window();
  ASSERT_NE(control, nullptr);
  NMHDR header{};
  header.hwndFrom = control;
  header.code = TCN_SELCHANGE;
  ::SendMessageA(form->SurfaceWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  MSG message{};
  EXPECT_TRUE(::PeekMessageA(&message, control, 2024, 2024, PM_REMOVE));
  Run("f.close()");
}

// The designed form's window shows the grid's dots on the form's colour,
// and none once the grid is switched off.
TEST_F(FormDesignSurface, ADesignedFormShowsTheGridUnderItsControls) {
  const int grid = GetFormDesignerShowGrid();
  SetFormDesignerShowGrid(1);
  Run("f.color = \"white\"");
  Design();
  Run("f.open()");
  HWND window = form->SurfaceWindow();
  ASSERT_NE(window, nullptr);
  auto pixelAt = [&](int x, int y) {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    HDC dc = GetDC(window);
    const COLORREF pixel = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return pixel;
  };
  EXPECT_EQ(pixelAt(10, 10), RGB(0, 0, 0));
  EXPECT_EQ(pixelAt(15, 10), RGB(255, 255, 255));
  SetFormDesignerShowGrid(0);
  EXPECT_EQ(pixelAt(10, 10), RGB(255, 255, 255));
  SetFormDesignerShowGrid(grid);
  // Closing a designed form is the designer's; here it closes as a
  // running form.
  form->SetRunMode(true);
  Run("f.close()");
}

// One hook serves every form window: any window that goes takes it out,
// and the next window made puts it back.
TEST_F(FormDesignSurface, DestroyingOneOfTwoFormsRemovesTheMouseHookUntilTheNextIsMade) {
  EXPECT_TRUE(CDefFormWind::MouseHookInstalled());
  MakeForm("g");
  EXPECT_TRUE(CDefFormWind::MouseHookInstalled());
  Run("g = null");
  EXPECT_FALSE(CDefFormWind::MouseHookInstalled());
  EXPECT_NE(form->GetInterface(IID_CDefFormWind), nullptr) << "the other form lives on";
  MakeForm("g");
  EXPECT_TRUE(CDefFormWind::MouseHookInstalled());
}

TEST_F(FormDesignSurface, AParkedWindowReportsItsScreenRectangleBackOnTheScreen) {
  Run("f.open()");
  HWND window = form->m_hWnd;
  ASSERT_NE(window, nullptr);
  struct Case {
    int left;
    int top;
    int reportedLeft;
  } cases[] = {{2100, 30, 100}, {40, 30, 40}};
  for (const Case &c : cases) {
    ::SetWindowPos(window, nullptr, c.left, c.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT screen{};
    form->ScreenRectangle(screen);
    RECT actual{};
    ::GetWindowRect(window, &actual);
    EXPECT_EQ(screen.left, c.reportedLeft) << c.left;
    EXPECT_EQ(screen.right - screen.left, actual.right - actual.left) << "the size is kept";
  }
  // The window's menu part names the window and posts commands to it.
  auto *group = static_cast<IMDIGroup *>(form->GetInterface(IID_IMDIGroup));
  EXPECT_EQ(group->WindowHandle(), window);
  auto *menu = static_cast<IMDIMenu *>(form->GetInterface(IID_IMDIMenu));
  EXPECT_EQ(menu->PostCommand(4321, 0), 0);
  MSG posted{};
  ASSERT_TRUE(PeekMessageA(&posted, window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(posted.wParam, 4321u);
  EXPECT_EQ(menu->MenuCommand(4321), 1) << "a form without a menu bar leaves the command to others";
  EXPECT_TRUE(menu->MenuInitAllowed()) << "and the frame's initialisation of menus";
  ASSERT_EQ(Run("f.bar = new MenuBar(f, \"bar\"); new Menu(f.bar, \"file\")"), "");
  EXPECT_FALSE(menu->MenuInitAllowed()) << "a running form with its own menu bar keeps its menus";
  Run("f.close()");
  EXPECT_EQ(group->WindowHandle(), nullptr);
  // The bar outlives the form, which the variable lets go of: the bar's
  // owner (the form's view) is gone and no longer called.
  ASSERT_EQ(Run("b = f.bar; f = null"), "");
  EXPECT_EQ(Run("? b.file.text; b = null"), "File\n");
}

// The scheme's texts reach titles and labels; other kinds keep theirs.
TEST_F(FormDesignSurface, SchemesDressTitlesAndLabelsAndLeaveOtherControls) {
  SetFormDesignerServices(&designer);
  // The form's own title property keeps scripts from naming a control
  // "title" on it; the designer's expert names it natively.
  Run("heading = new HTML(f, \"heading\")");
  form->GetControl(0)->SetNameId(InternNameCopy("title"));
  Run("heading.text = \"Monthly sales\"");
  Run("c = new HTML(f, \"caption\")");
  Run("c.text = \"Region\"");
  Run("o = new HTML(f, \"odd\")");
  form->GetControl(2)->SetNameId(InternNameCopy("Title"));
  Run("o.text = \"<B>Sales</B>\"");
  Run("edit1 = new Text(f, \"field1\")");
  COrvikPanelObject &entry = *form->GetControl(3);
  const std::string entryColor = entry.Color(nullptr, 0);
  designer.scheme = CScheme{"Blue", "Times New Roman, 16 bold", "Courier New, 9", "white", "blue/white", "black/white", ""};
  form->ApplySchemeToAll(designer.scheme);
  struct Case {
    const char *expression;
    const char *expected;
  } cases[] = {
      {"heading.text", "<H1><Font Size=\"+4\">M</Font>onthly <Font Size=\"+4\">s</Font>ales</H1>"},
      {"heading.color", "blue/white"},
      {"heading.fontName", "Times New Roman"},
      {"heading.fontBold", "true"},
      {"o.text", "<B>Sales</B>"},
      {"o.color", "blue/white"},
      {"c.text", "Region"},
      {"c.color", "black/white"},
      {"c.fontName", "Courier New"},
      {"c.fontBold", "false"},
      {"f.color", "white"},
  };
  for (const Case &c : cases) EXPECT_EQ(Run(std::string("? ") + c.expression), std::string(c.expected) + "\n") << c.expression;
  EXPECT_EQ(entry.Color(nullptr, 0), entryColor) << "an entry field has no role in a scheme";
  EXPECT_TRUE(form->IsModified());
}

// A listener of the selection that fails when told of the scheme is
// reported; the scheme stays applied and the form changed.
TEST_F(FormDesignSurface, ASchemeStaysWhenTheSelectionsListenerFails) {
  Design();
  Run("c = new HTML(f, \"caption\"); sel = new Object()");
  ISupports *selection = CVar::GetObject(*NameVariable(LookupName("sel")));
  auto *notices = GetInterfaceAs<INotify>(selection, IID_INotify);
  ASSERT_NE(notices, nullptr);
  notices->Advise(kNotifyChanges, [](void *, ISupports *, int) { throw CNotSupportedException(); }, nullptr);
  designer.lastOverlay->selectionObject = selection;
  RecordingPresenter presenter;
  IErrorPresenter *previous = SetErrorPresenter(&presenter);
  EXPECT_NO_THROW(form->ApplySchemeToAll(CScheme{"", "", "", "", "", "green/white", ""}));
  SetErrorPresenter(previous);
  EXPECT_FALSE(presenter.boxText.empty()) << "the failure is shown";
  EXPECT_EQ(Run("? c.color"), "green/white\n");
  EXPECT_TRUE(form->IsModified());
  designer.lastOverlay->selectionObject = nullptr;
  Run("sel = null");
}

// A label whose script object has no font part gets the label colour and
// nothing else.
TEST_F(FormDesignSurface, ALabelWithoutAFontGetsOnlyItsColour) {
  auto *label = new CLinkedControl(form->FormView(), kControlCheckBox, "check1");
  ISupports *face = MakeControlFace(*label);
  ASSERT_EQ(GetInterfaceAs<IFontProps>(face, IID_IFontProps), nullptr);
  form->ApplySchemeToControl(*label, CScheme{"", "", "Arial, 9", "", "", "green/white", ""});
  EXPECT_STREQ(label->Color(nullptr, 0), "green/white");
  face->Release();
}

// A designed form's queries activated as a designer shows them: the rowset
// standing past the end of its empty set shows a blank row (its end is
// false, its fields read as blanks of their kinds, none takes a value);
// the one editing a row keeps its row and its edit. Closing ends the
// blank row.
TEST_F(FormDesignSurface, ActivatedQueriesShowABlankRowOnlyWhereTheirSetHasNone) {
  Design();
  RunCases({
      {"f.empty = new Query(\"select * from orders\")", ""},
      {"f.people = new Query(\"select * from people\")", ""},
      {"f.note = \"not a query\"", ""},
      {"f.people.rowset.beginEdit(); f.people.rowset.fields[\"NAME\"].value = \"Abe\"", ""},
      {"? f.empty.rowset.endOfSet", "true\n"},
  });
  EXPECT_EQ(Run("? f.empty.rowset.fields[\"AMOUNT\"].value").rfind("! ", 0), 0u) << "no row to read yet";
  form->ActivateChildQueries(form->ScriptObject());
  RunCases({
      {"? f.empty.rowset.endOfSet", "false\n"},
      {"? type(\"f.empty.rowset.fields['AMOUNT'].value\")", "N\n"},
      {"? type(\"f.empty.rowset.fields['NAME'].value\")", "C\n"},
      {"? f.people.rowset.endOfSet", "false\n"},
      {"? f.people.rowset.state", "         2\n"},
      {"? f.people.rowset.fields[\"NAME\"].value", "Abe\n"},
  });
  EXPECT_EQ(Run("f.empty.rowset.fields[\"NAME\"].value = \"Zed\"").rfind("! ", 0), 0u)
      << "a blank row shown takes no value";
  RunCases({
      {"f.empty.active = false; f.empty.active = true", ""},
      {"? f.empty.rowset.endOfSet", "true\n"},
      {"f.people.rowset.abandon()", ""},
  });
}

// The page walk before each printed page: the pages with controls, none at
// or past 256, none past the last page of a range the print dialog set.
TEST_F(FormDesignSurface, PrintingGoesThroughThePagesThatHoldControls) {
  auto *first = new CLinkedControl(form->FormView(), kControlEntry, "a");
  auto *third = new CLinkedControl(form->FormView(), kControlEntry, "b");
  first->Aggregate().PageNo(1, 1);
  third->Aggregate().PageNo(3, 1);
  CKXWPrintInfo info;
  std::vector<UINT> printed;
  for (info.currentPage = 1;; ++info.currentPage) {
    form->OnPrepareDC(nullptr, &info);
    if (!info.continuePrinting) break;
    printed.push_back(info.currentPage);
  }
  EXPECT_EQ(printed, (std::vector<UINT>{1, 3}));
  // A range that ends at page 2 prints page 1 only.
  info.printDialog->m_pd.Flags |= PD_PAGENUMS;
  info.printDialog->m_pd.nToPage = 2;
  info.currentPage = 2;
  form->OnPrepareDC(nullptr, &info);
  EXPECT_FALSE(info.continuePrinting);
  third->Aggregate().PageNo(255, 1);
  info.printDialog->m_pd.Flags = 0;
  info.currentPage = 2;
  form->OnPrepareDC(nullptr, &info);
  EXPECT_EQ(info.currentPage, 255u) << "the last page a form has";
  EXPECT_TRUE(info.continuePrinting);
  // Controls that all show on every page print once, on page 1.
  first->Aggregate().PageNo(0, 1);
  third->Aggregate().PageNo(0, 1);
  printed.clear();
  for (info.currentPage = 1;; ++info.currentPage) {
    form->OnPrepareDC(nullptr, &info);
    if (!info.continuePrinting) break;
    printed.push_back(info.currentPage);
  }
  EXPECT_EQ(printed, std::vector<UINT>{1});
}

// A form printed on the record printer (100 dots to the inch) through its
// print command and the print dialog, as a user prints it.
class FormPrinting : public FormDesignSurface {
 protected:
  void SetUp() override {
    const std::string port = WindowsName(printers_ / "page");
    printers_.write("win.ini", "[windows]\ndevice=Test Record,Record," + port + "\n[devices]\nTest Record=Record," +
                                   port + "\n[Test Record," + port + "]\nResolution=100\nPapers=1\n");
    FormDesignSurface::SetUp();
  }
  // The print command with OK pressed in the dialog: every page.
  void PrintForm() {
    session.OnModal([&](HWND dialog) {
      SetFocus(GetDlgItem(dialog, IDOK));
      session.Key(VK_RETURN);
    });
    SendMessageA(form->m_hWnd, WM_COMMAND, kFilePrintCommand, 0);
    session.Pump();
  }
  std::string Page(int n) { return printers_ / ("page-" + std::to_string(n) + ".png"); }
  // The printer's device context, asked of as the page loop asks.
  HDC PrinterDC() { return CreateDC("Record", "Test Record", WindowsName(printers_ / "page").c_str(), nullptr); }

  static constexpr UINT kFilePrintCommand = 2029;
  TempDir printers_;
  ScopedEnv profile_{"VELMORA_SETTINGS_DIR", printers_.path().c_str()};
  WindowTestSession session;
};

// Controls on pages 1 and 3 print two pages, page 2 (empty) left out, each
// showing its own page's controls (a rule of page 1 too) at the printer's
// scale.
TEST_F(FormPrinting, AFormWithControlsOnPagesOneAndThreePrintsThoseTwoPages) {
  ASSERT_EQ(Run("a = new HTML(f, \"a\"); a.text = \"<font size=6>First page</font>\"; a.left = 2; a.top = 1; "
                "a.width = 40; a.height = 3; b = new HTML(f, \"b\"); b.pageno = 3; "
                "b.text = \"<font size=6>Third page</font>\"; b.left = 20; b.top = 5; b.width = 40; b.height = 3; "
                "r = new Rule(f); r.left = 2; r.top = 5; r.right = 40; r.size = 2; f.open()"),
            "");
  session.Pump();
  PrintForm();
  ASSERT_TRUE(std::filesystem::exists(Page(1)));
  ASSERT_TRUE(std::filesystem::exists(Page(2)));
  EXPECT_FALSE(std::filesystem::exists(Page(3))) << "page 2 of the form holds nothing";
  std::unique_ptr<Surface> first = ReadPng(Page(1)), third = ReadPng(Page(2));
  ASSERT_TRUE(first && third);
  ExpectGolden(*first, "server/testdata/form_print_page1.png", GoldenTolerance{8, 0.002});
  ExpectGolden(*third, "server/testdata/form_print_page3.png", GoldenTolerance{8, 0.002});
  Run("f.close(); a = null; b = null; r = null");
  session.Pump();
}

// The controls that paint themselves are shrunk by one figure to fit the
// printable part of the page, measured from the form's corner (where the
// painting starts); a form that fits keeps its factors.
TEST_F(FormPrinting, ScalingToThePageFitsTheControlsFromTheFormsCorner) {
  ASSERT_EQ(Run("a = new HTML(f, \"a\"); a.left = 1; a.top = 1; a.width = 10; a.height = 2"), "");
  HDC printer = PrinterDC();
  ASSERT_NE(printer, nullptr);
  CDC dc;
  dc.Attach(printer);
  const long double width = dc.GetDeviceCaps(HORZRES) - dc.GetDeviceCaps(PHYSICALOFFSETX);
  const long double height = dc.GetDeviceCaps(VERTRES) - dc.GetDeviceCaps(PHYSICALOFFSETY);
  struct Case {
    const char *place;
    long double expected;  // the figure both factors are multiplied by
  } cases[] = {
      {"a.left = 1; a.width = 10", 1.0L},
      // 160 characters of 10 dots reach past the page: fitted by their far
      // edge, not by the control's own width.
      {"a.left = 150; a.width = 10", width / 1600.0L},
      {"a.left = 1; a.width = 10; a.top = 200; a.height = 10", height / (210.0L * 10.0L)},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(Run(c.place), "") << c.place;
    form->SetPaintScaling(nullptr, 10.0L, 10.0L, 0, 0);
    form->ScaleToPage(&dc);
    EXPECT_NEAR(static_cast<double>(form->HorizontalFactor()), static_cast<double>(10.0L * c.expected), 1e-9) << c.place;
    EXPECT_NEAR(static_cast<double>(form->VerticalFactor()), static_cast<double>(10.0L * c.expected), 1e-9) << c.place;
    form->ClearPaintScaling();
  }
  dc.Detach();
  DeleteDC(printer);
  Run("a = null");
}

// Black dots at the crossings on the form's colour; steps of 1 draw none.
TEST(FormDesignGrid, DotsAtTheCrossingsAndNoneForStepsOfOne) {
  constexpr COLORREF kFormColor = RGB(192, 192, 192);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 40);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT region{0, 0, 40, 40};
  auto clear = [&] {
    HBRUSH brush = CreateSolidBrush(kFormColor);
    FillRect(dc, &region, brush);
    DeleteObject(brush);
  };
  auto blackDots = [&] {
    std::vector<POINT> dots;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (GetPixel(dc, x, y) == RGB(0, 0, 0)) dots.push_back(POINT{x, y});
    return dots;
  };
  clear();
  DrawDesignGrid(dc, region, POINT{1, 1}, false, false, kFormColor);
  EXPECT_TRUE(blackDots().empty());
  DrawDesignGrid(dc, region, POINT{10, 1}, false, false, kFormColor);
  EXPECT_TRUE(blackDots().empty());
  DrawDesignGrid(dc, region, POINT{10, 10}, false, false, kFormColor);
  std::vector<POINT> dots = blackDots();
  ASSERT_EQ(dots.size(), 9u) << "a step in from the corner, 3 by 3";
  EXPECT_EQ(dots.front().x, 10);
  EXPECT_EQ(dots.front().y, 10);
  for (const POINT &dot : dots) EXPECT_TRUE(dot.x % 10 == 0 && dot.y % 10 == 0);
  int nonForm = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (GetPixel(dc, x, y) != kFormColor && GetPixel(dc, x, y) != RGB(0, 0, 0)) ++nonForm;
  EXPECT_EQ(nonForm, 0) << "the lines between the dots are the form's colour again";
  // Scrolled sideways, the first column is at 0.
  clear();
  DrawDesignGrid(dc, region, POINT{10, 10}, true, false, kFormColor);
  EXPECT_EQ(blackDots().size(), 12u);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// What a design command's update rule made of its menu item or pane.
class CDesignCommandUI : public CCmdUI {
 public:
  explicit CDesignCommandUI(UINT id) { m_nID = id; }
  void Enable(BOOL on) override {
    enabled = on != FALSE;
    ++enables;
  }
  void SetCheck(int check) override { checked = check; }
  void SetRadio(BOOL on) override { radio = on != FALSE; }
  void SetText(LPCSTR value) override { text = value ? value : ""; }

  bool enabled = false;
  int enables = 0;
  int checked = -1;
  bool radio = false;
  std::string text;
};

class FormDesignCommands : public FormDesignSurface {
 protected:
  void Command(UINT id) { form->OnCmdMsg(WM_COMMAND, id, CN_COMMAND, nullptr); }
  CDesignCommandUI Update(UINT id) {
    CDesignCommandUI ui(id);
    form->OnCmdMsg(WM_COMMAND, id, static_cast<int>(CN_UPDATE_COMMAND_UI), &ui);
    return ui;
  }
  // Closing a designed form is the designer's; here it closes as a running
  // form, its changes forgotten (designing in place again clears them).
  void CloseAsRunning() {
    if (!form->IsRunning()) form->OnModeCommand(2565);
    form->SetRunMode(true);
    Run("f.close()");
  }
  // A shown MDI frame as the program's main frame; null when it cannot be
  // made.
  static CMDIFrameWnd *OpenMainFrame() {
    auto *frame = new CMDIFrameWnd;
    if (!frame->LoadFrame(999, WS_OVERLAPPEDWINDOW)) return nullptr;
    frame->ShowWindow(SW_SHOW);
    SetFrameWindow(frame->m_hWnd);
    SetFrameClientWindow(frame->m_hWndMDIClient);
    return frame;
  }
  static void CloseMainFrame(CMDIFrameWnd *frame) {
    SetFrameClientWindow(nullptr);
    SetFrameWindow(nullptr);
    frame->DestroyWindow();
  }
};

// The caption of a designed form names its file, or "Untitled", with the
// designer's title, which tells a custom form class apart; a mode command
// the window does not take refreshes it; a running form shows its title.
TEST_F(FormDesignCommands, TheCaptionNamesTheDesignedFileOrShowsTheRunningFormsTitle) {
  form->Title("Sales", 1);
  Run("f.MDI = false; f.open()");
  ASSERT_TRUE(form->HasWindow());
  Design();
  const auto caption = [&] { return WindowTextOf(form->WindowHandle()); };
  form->UpdateTitle();
  EXPECT_EQ(caption(), "Untitled - Form Designer");
  form->SetCustomClass(true);
  form->UpdateTitle();
  EXPECT_EQ(caption(), "Untitled - Custom Form Class Designer");
  form->SetCustomClass(false);
  form->SetFileName(testing::TempDir() + "sales.jfm");
  EXPECT_EQ(form->OnModeCommand(2562), 0) << "a designed form is not designed again";
  EXPECT_EQ(caption(), "sales.jfm - Form Designer");
  form->SetRunMode(true);
  form->UpdateTitle();
  EXPECT_EQ(caption(), "Sales");
  // The class name the designer read is kept to its longest.
  form->SetClassName(std::string(300, 'C'));
  EXPECT_EQ(form->ClassName(), std::string(259, 'C'));
  CloseAsRunning();
}

// Closing a designed form ends the overlay's order mode and selection and
// lets its file go in the registry, so the file can be run or designed
// again; the running form's CanClose is not asked.
TEST_F(FormDesignCommands, ClosingADesignedFormLetsItsFileGoWithoutAskingTheRunningForm) {
  const std::string fileName = testing::TempDir() + "closing.jfm";
  form->SetFileName(fileName);
  Run("a = new HTML(f, \"a\"); f.MDI = false; f.CanClose = {|| false}; f.open()");
  ASSERT_TRUE(form->HasWindow());
  Design();
  GetFileNameManager()->Register(fileName.c_str(), 1);
  form->OnModeCommand(2564);
  form->SelectObjectControl(form->GetControl(0)->ScriptFace());
  ASSERT_FALSE(designer.lastOverlay->selected.empty());
  designer.inspected = nullptr;
  static std::vector<bool> afterRuns;
  afterRuns.clear();
  SetAfterFormRunHandler([](bool reshow) { afterRuns.push_back(reshow); });
  Command(2028);
  SetAfterFormRunHandler(nullptr);
  EXPECT_FALSE(form->HasWindow());
  EXPECT_FALSE(GetFileNameManager()->IsRegistered(fileName.c_str()));
  EXPECT_FALSE(designer.lastOverlay->orderMode);
  EXPECT_TRUE(designer.lastOverlay->selected.empty());
  EXPECT_EQ(designer.lastOverlay->log, std::vector<std::string>{"drag source cleared"});
  EXPECT_EQ(designer.inspected, form->ScriptObject()) << "the inspector was told";
  EXPECT_EQ(afterRuns, std::vector<bool>{true}) << "the shell may show the program's window menu again";
  form->SetRunMode(true);
}

// The data objects shown by icons on a designed form leave its members
// when it closes; the icons keep their objects until they go.
TEST_F(FormDesignCommands, ADesignedFormsDataObjectsLeaveItWhenItCloses) {
  Run("f.MDI = false; f.open()");
  ISupports *query = CreateQueryObject(3, form->ScriptObject(), "people", "select * from people", false);
  query->Release();
  Run("f.kept = 7");
  Design();
  ASSERT_EQ(form->GetControlCount(), 1);
  EXPECT_EQ(Run("? type(\"f.people\")"), "O\n");
  Command(2028);
  EXPECT_FALSE(form->HasWindow());
  RunCases({
      {"? type(\"f.people\")", "U\n"},
      {"? f.kept", "         7\n"},
  });
  EXPECT_EQ(form->GetControl(0)->ScriptFace(), query);
  form->SetRunMode(true);
}

// The user's scrolling of a designed form goes by the grid's steps: the
// pixel grid's, or the one-character grid's two character widths across;
// a thumb between steps snaps down, and the position stops at the larger
// of the lowest control's top and the client height. The overlay is
// brought over the moved controls.
TEST_F(FormDesignCommands, ScrollingADesignedFormGoesByTheGridsSteps) {
  const int oneCharacter = GetFormDesignerGridOneCharacter();
  const SettingPair pixels = GetFormDesignerGridPixelUnits();
  SetFormDesignerGridOneCharacter(0);
  SetFormDesignerGridPixelUnits(SettingPair{10, 10});
  Run("f.metric = 6; f.width = 200; f.height = 100; f.scrollBar = 1");
  Run("a = new HTML(f, \"a\"); a.top = 437; a.left = 333; a.width = 20; a.height = 10");
  Design();
  Run("f.open()");
  HWND window = form->m_hWnd;
  ASSERT_NE(window, nullptr);
  CRecordingOverlay &overlay = *designer.lastOverlay;
  SendMessageA(window, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(form->GetScrollY(), 10);
  EXPECT_EQ(overlay.raises, 1);
  SendMessageA(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 37), 0);
  EXPECT_EQ(form->GetScrollY(), 30) << "between steps: the lower one";
  // The bar's own range (kept by the running form's rules) is not what is
  // tested here.
  SetScrollRange(window, SB_VERT, 0, 1000, FALSE);
  SendMessageA(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 900), 0);
  EXPECT_EQ(form->GetScrollY(), 430) << "the lowest top, in whole steps";
  SetFormDesignerGridOneCharacter(1);
  const int32_t across = 2 * form->GetCharWidth();
  ASSERT_GT(across, 0);
  SendMessageA(window, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(form->GetScrollX(), across);
  // A running form goes by its character again.
  form->SetRunMode(true);
  SendMessageA(window, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(form->GetScrollX(), across + form->GetCharWidth());
  SetFormDesignerGridOneCharacter(oneCharacter);
  SetFormDesignerGridPixelUnits(pixels);
  Run("f.close()");
}

// The page commands: next and previous within 0 to 255, each a change of
// the form; their update rules follow the page; in control-order mode the
// order is entered again for the new page. A running form ignores them.
TEST_F(FormDesignCommands, PageCommandsTurnThePageWithinItsRange) {
  ASSERT_EQ(form->GetPageNo(), 1);
  Command(2572);
  EXPECT_EQ(form->GetPageNo(), 1) << "unchanged while running";
  Design();
  CRecordingOverlay &overlay = *designer.lastOverlay;
  Command(2571);
  EXPECT_EQ(form->GetPageNo(), 0);
  EXPECT_TRUE(form->IsModified());
  EXPECT_FALSE(Update(2571).enabled);
  EXPECT_TRUE(Update(2572).enabled);
  Command(2571);
  EXPECT_EQ(form->GetPageNo(), 0);
  overlay.orderMode = true;
  Command(2572);
  EXPECT_EQ(form->GetPageNo(), 1);
  EXPECT_EQ(overlay.orderModeEntries, 1);
  form->SetDesignPage(255);
  EXPECT_FALSE(Update(2572).enabled);
  Command(2572);
  EXPECT_EQ(form->GetPageNo(), 255);
  Command(2571);
  EXPECT_EQ(form->GetPageNo(), 254);
}

// The control order: the selected controls to the front or back, one place
// earlier or later, or all by place; each a change of the form.
TEST_F(FormDesignCommands, OrderCommandsMoveTheSelectedControls) {
  Run("f.metric = 6");
  Run("a = new HTML(f, \"a\"); a.top = 50; a.left = 0");
  Run("b = new HTML(f, \"b\"); b.top = 10; b.left = 40");
  Run("c = new HTML(f, \"c\"); c.top = 10; c.left = 5");
  Design();
  auto order = [&] {
    std::string names;
    for (int32_t index = 0; index < form->GetControlCount(); ++index)
      names += static_cast<char>(std::toupper(form->GetControl(index)->Aggregate().Name(nullptr, 0)[0]));
    return names;
  };
  EXPECT_FALSE(Update(2610).enabled) << "nothing selected";
  EXPECT_TRUE(Update(2614).enabled);
  form->GetControl(2)->SetFlag(kControlSelected, true);
  EXPECT_TRUE(Update(2610).enabled);
  Command(2610);
  EXPECT_EQ(order(), "CAB");
  EXPECT_TRUE(form->IsModified());
  Command(2613);
  EXPECT_EQ(order(), "ACB");
  Command(2611);
  EXPECT_EQ(order(), "ABC");
  Command(2612);
  EXPECT_EQ(order(), "ACB");
  Command(2614);
  EXPECT_EQ(order(), "CBA") << "top to bottom, then left to right";
}

// The designer's own commands go to the overlay; its aligning, sizing and
// spacing commands change the form, and their update rules count the
// selection (some need one control, the others two). Select-none clears
// the selection.
TEST_F(FormDesignCommands, LayoutCommandsGoToTheOverlayByTheirSelectionRules) {
  Run("a = new HTML(f, \"a\"); b = new HTML(f, \"b\")");
  Design();
  CRecordingOverlay &overlay = *designer.lastOverlay;
  EXPECT_FALSE(Update(2584).enabled);
  EXPECT_FALSE(Update(2555).enabled);
  form->SelectObjectControl(form->GetControl(0)->ScriptFace());
  EXPECT_TRUE(Update(2584).enabled) << "one control is enough";
  EXPECT_FALSE(Update(2580).enabled) << "aligning needs two";
  form->GetControl(1)->SetFlag(kControlSelected, true);
  EXPECT_TRUE(Update(2580).enabled);
  EXPECT_TRUE(Update(2605).enabled);
  // The one selected control's handles go to the overlay; with two selected
  // the overlay marks them itself.
  form->GetControl(0)->PaintDesignFrame();
  EXPECT_TRUE(overlay.handles.empty());
  form->GetControl(1)->SetFlag(kControlSelected, false);
  form->GetControl(0)->PaintDesignFrame();
  EXPECT_EQ(overlay.handles.size(), 8u);
  form->GetControl(1)->SetFlag(kControlSelected, true);
  Command(2580);
  Command(3102);
  EXPECT_EQ(overlay.commands, (std::vector<UINT>{2580, 3102}));
  EXPECT_TRUE(form->IsModified());
  Command(2555);
  EXPECT_TRUE(form->SelectedDesignControls().empty());
  EXPECT_TRUE(overlay.selected.empty());
  EXPECT_FALSE(Update(2584).enabled);
}

// The tools and palettes: the inspector and the code editor shown for the
// form, the palettes toggled with their check marks in both modes, the
// form expert run on the form; the mode items show the mode. Without a
// designer the palettes are unchecked and toggling one is not available.
TEST_F(FormDesignCommands, ToolsPalettesAndTheModeItemsAnswerTheDesigner) {
  EXPECT_EQ(Update(2573).checked, 0);
  EXPECT_EQ(RaisedError([&] { Command(2573); }), kErrorServiceMissing);
  Design();
  EXPECT_TRUE(Update(2562).radio);
  EXPECT_FALSE(Update(2561).radio);
  Command(2568);
  Command(2569);
  ASSERT_EQ(designer.shownInTool.size(), 2u);
  EXPECT_EQ(designer.shownInTool[0].first, FormDesignTool::Inspector);
  EXPECT_EQ(designer.shownInTool[1].first, FormDesignTool::CodeEditor);
  EXPECT_EQ(designer.shownInTool[1].second, form->ScriptObject());
  Command(2574);
  EXPECT_EQ(Update(2574).checked, 1);
  EXPECT_EQ(Update(2573).checked, 0);
  Command(2625);
  EXPECT_EQ(designer.expertRunOn, form);
  designer.allowModeSwitch = false;
  EXPECT_FALSE(Update(2562).enabled);
  form->SetRunMode(true);
  EXPECT_TRUE(Update(2561).radio);
  Command(2574);
  EXPECT_EQ(Update(2574).checked, 0) << "the palettes answer a running form too";
}

// Shift+F2 switches modes where the workspace allows it; in design mode
// every other key goes to the overlay.
TEST_F(FormDesignCommands, KeysGoToTheOverlayAndShiftF2SwitchesModes) {
  Design();
  Run("f.open()");
  HWND window = form->m_hWnd;
  ASSERT_NE(window, nullptr);
  CRecordingOverlay &overlay = *designer.lastOverlay;
  SendMessageA(window, WM_KEYDOWN, VK_NEXT, 0);
  SendMessageA(window, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(overlay.keys, (std::vector<UINT>{VK_NEXT, VK_LEFT}));
  // The focus given to a designed form goes on to its view, whose keys
  // reach the overlay through the form.
  ::SetFocus(window);
  EXPECT_EQ(::GetFocus(), form->SurfaceWindow());
  ASSERT_NE(form->SurfaceWindow(), window);
  SendMessageA(::GetFocus(), WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(overlay.keys.back(), static_cast<UINT>(VK_UP));
  designer.allowModeSwitch = false;
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  SendMessageA(window, WM_KEYDOWN, VK_F2, 0);
  EXPECT_FALSE(form->IsRunning()) << "the workspace does not allow switching";
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  CloseAsRunning();
}

// A designed form's size and place are changes of the form.
TEST_F(FormDesignCommands, MovingOrSizingADesignedFormChangesIt) {
  Design();
  Run("f.open()");
  HWND window = form->m_hWnd;
  ASSERT_NE(window, nullptr);
  CRecordingOverlay &overlay = *designer.lastOverlay;
  const int fitsBefore = overlay.fits;
  ::SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(form->IsModified());
  form->OnModeCommand(2565);
  ASSERT_FALSE(form->IsModified());
  EXPECT_GT(overlay.fits, fitsBefore);
  ::SetWindowPos(window, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(form->IsModified());
  CloseAsRunning();
}

// The status panes of a form in the frame: with nothing selected the
// form's page and its own place and size; with one control its name,
// number, page and place. Activating the designed form shows it in the
// inspector.
TEST_F(FormDesignCommands, StatusPanesShowTheSelectedControlOrTheForm) {
  CMDIFrameWnd *frame = OpenMainFrame();
  ASSERT_NE(frame, nullptr);
  Run("f.metric = 6; f.top = 5; f.left = 7; f.height = 120; f.width = 240; f.pageno = 3");
  Run("a = new HTML(f, \"a\"); b = new HTML(f, \"b\"); b.top = 11; b.left = 12; b.height = 13; b.width = 14; "
      "b.pageno = 2");
  EXPECT_EQ(Update(30007).text, "") << "a form without a parent shows nothing yet";
  Design();
  EXPECT_EQ(Update(30007).text, "Page 0") << "no parent";
  EXPECT_EQ(Update(30001).text, "T: 0  L: 0  H: 0  W: 0");
  EXPECT_EQ(Update(30004).text, "");
  Run("f.open()");
  ASSERT_NE(GetParent(form->m_hWnd), nullptr);
  designer.inspected = nullptr;
  ::SendMessageA(frame->m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(form->m_hWnd), 0);
  EXPECT_EQ(designer.inspected, form->ScriptObject());
  EXPECT_EQ(Update(30007).text, "Page 3");
  EXPECT_EQ(Update(30006).text, "Object 0");
  EXPECT_EQ(Update(30004).text, "form");
  EXPECT_EQ(Update(30001).text, "T: 5  L: 7  H: 120  W: 240");
  form->SelectObjectControl(form->GetControl(1)->ScriptFace());
  EXPECT_EQ(Update(30004).text, "b");
  EXPECT_TRUE(Update(30004).enabled);
  EXPECT_EQ(Update(30006).text, "Object 2");
  EXPECT_EQ(Update(30007).text, "Page 2");
  EXPECT_EQ(Update(30001).text, "T: 11  L: 12  H: 13  W: 14");
  Run("f.metric = 0");
  EXPECT_TRUE(std::regex_match(Update(30001).text, std::regex(R"(T: \d+\.\d\d  L: \d+\.\d\d  H: \d+\.\d\d  W: \d+\.\d\d)")))
      << "characters with two decimals: " << Update(30001).text;
  CloseAsRunning();
  EXPECT_EQ(Update(30004).enables, 0) << "a running form leaves the panes";
  CloseMainFrame(frame);
}

// A running MDI form that loses the activation to another fires its onBlur
// once: the frame's caption and the MDI activation both tell it.
TEST_F(FormDesignCommands, AnMdiFormDeactivatedFiresOnBlurOnce) {
  CMDIFrameWnd *frame = OpenMainFrame();
  ASSERT_NE(frame, nullptr);
  CDefFormWind *other = MakeForm("g");
  Run("blurred = 0; f.onBlur = {|| blurred = blurred + 1}; f.open(); g.open()");
  ASSERT_NE(GetParent(form->m_hWnd), nullptr);
  ::SendMessageA(frame->m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(form->m_hWnd), 0);
  Run("blurred = 0");
  ::SendMessageA(frame->m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(other->m_hWnd), 0);
  EXPECT_EQ(Run("? blurred"), "         1\n");
  Run("g.close(); f.close()");
  CloseMainFrame(frame);
}

// The clipboard holding the text, with the designer's mark beside it or
// without.
void PutOnClipboard(const std::string &text, bool formsObjectMark) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  auto block = [](const void *bytes, size_t size) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(handle), bytes, size);
    GlobalUnlock(handle);
    return handle;
  };
  SetClipboardData(CF_TEXT, block(text.c_str(), text.size() + 1));
  if (formsObjectMark) {
    const char mark[2] = {1, 0};
    SetClipboardData(ClipboardFormats().GetAt(CClipboard::kFormsObject), block(mark, sizeof mark));
  }
  CloseClipboard();
}

// Pasting controls: only the designer's own copies (text with the "Forms
// Object" mark) run as source for the form; the controls made are selected
// on the current page, each moved by 10 off a control standing exactly
// where it landed; the paste item follows the mark.
TEST_F(FormDesignCommands, PasteRunsOnlyTheDesignersCopiesAndPlacesWhatTheyMade) {
  RegisterClipboardFormats();
  Run("f.metric = 6; f.pageno = 2");
  Run("a = new HTML(f, \"a\"); a.left = 10; a.top = 10; b = new HTML(f, \"b\"); b.left = 20; b.top = 20");
  Design();
  CRecordingOverlay &overlay = *designer.lastOverlay;
  const std::string copied =
      "x = new HTML(f, \"x\"); x.left = 10; x.top = 10; y = new HTML(f, \"y\"); y.left = 100; y.top = 5; "
      "z = new HTML(f, \"z\"); z.left = 200; z.top = 5";
  designer.runClipSource = [&](const std::string &source) { return Run(source).empty(); };
  PutOnClipboard(copied, false);
  EXPECT_FALSE(Update(57637).enabled);
  Command(57637);
  EXPECT_TRUE(designer.clipSources.empty()) << "text of another program is not run";
  EXPECT_EQ(form->GetControlCount(), 2);
  PutOnClipboard(copied, true);
  EXPECT_TRUE(Update(57637).enabled);
  Command(57637);
  ASSERT_EQ(designer.clipSources, std::vector<std::string>{copied});
  ASSERT_EQ(form->GetControlCount(), 5);
  EXPECT_EQ(form->SelectedDesignControls().size(), 3u);
  EXPECT_EQ(overlay.selected.size(), 3u);
  for (int32_t index = 2; index < 5; ++index) {
    EXPECT_TRUE(form->GetControl(index)->HasFlag(kControlSelected));
    EXPECT_EQ(form->GetControl(index)->PageNo(), 2);
  }
  EXPECT_FALSE(form->GetControl(0)->HasFlag(kControlSelected));
  EXPECT_EQ(Run("? x.left == 30 && x.top == 30"), "true\n") << "off a, then off b";
  EXPECT_EQ(Run("? y.left == 100 && y.top == 5"), "true\n");
  EXPECT_EQ(overlay.handlesHidden, 1) << "three selected";
  EXPECT_EQ(overlay.log, (std::vector<std::string>{"select last", "mark"}));
  EXPECT_TRUE(form->IsModified());
  // Non-text data with the mark changes nothing.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  Command(57637);
  EXPECT_EQ(designer.clipSources.size(), 1u);
  EXPECT_EQ(form->GetControlCount(), 5);
}

// The other edit commands of a designed form go to the designer, each with
// the window's part: repaints, the inspector, the change of the form; the
// update rules follow the selection and the undo log.
TEST_F(FormDesignCommands, EditCommandsOfADesignedFormActOnTheSelection) {
  Run("a = new HTML(f, \"a\"); b = new HTML(f, \"b\")");
  Design();
  CRecordingOverlay &overlay = *designer.lastOverlay;
  EXPECT_FALSE(Update(57643).enabled);
  overlay.undoDescription = "Undo move";
  CDesignCommandUI undo = Update(57643);
  EXPECT_TRUE(undo.enabled);
  EXPECT_EQ(undo.text, "Undo move");
  EXPECT_FALSE(Update(57634).enabled) << "nothing selected";
  EXPECT_TRUE(Update(57642).enabled);
  form->GetControl(0)->SetFlag(kControlSelected, true);
  EXPECT_TRUE(Update(57635).enabled);
  EXPECT_TRUE(Update(57632).enabled);
  form->GetControl(1)->SetFlag(kControlSelected, true);
  EXPECT_FALSE(Update(57642).enabled) << "every control selected";
  overlay.selectionRectangle = RECT{0, 0, 40, 20};
  const int updates = overlay.updates;
  for (UINT id : {57643u, 57635u, 57634u, 57632u, 57642u}) Command(id);
  EXPECT_EQ(overlay.log, (std::vector<std::string>{"undo", "cut", "copy", "delete", "select all"}));
  EXPECT_EQ(overlay.updates, updates + 1) << "cut's ensuring repaints; the others' rectangle stayed";
  EXPECT_TRUE(form->IsModified());
}

// Changing the base class of a form with controls writes it to a temporary
// "BAS" file, which the designer reopens; the new window takes the form's
// own name and the new base, and the copy and its compiled twin are gone
// afterwards, also when the base goes back to Form.
TEST_F(FormDesignCommands, ABaseClassChangeGoesThroughABasFileThatIsGoneAfterwards) {
  const std::string fileName = testing::TempDir() + "sales.jfm";
  form->SetFileName(fileName);
  Run("a = new HTML(f, \"a\")");
  Design();
  CWritingSourceWriter writer;
  std::string compiled;
  CDefFormWind *reopened = nullptr;
  designer.onOpen = [&](const std::string &name) {
    // The designer compiles what it opens.
    CFileName twin(name.c_str());
    MakeCompiledFileName(twin);
    compiled = twin.Text();
    HANDLE file = CreateFileA(compiled.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    reopened = MakeForm("g");
  };
  struct Case {
    std::string baseFile, baseClass, classAfter;
  } cases[] = {{testing::TempDir() + "base.jfm", "BaseForm", "BaseForm"}, {"", "", "Form"}};
  for (const Case &c : cases) {
    writer.written.clear();
    designer.opened.clear();
    designer.baseFile = c.baseFile;
    designer.baseClass = c.baseClass;
    Command(2552);
    ASSERT_EQ(writer.written.size(), 1u) << c.classAfter;
    const std::string copy = writer.written[0];
    EXPECT_EQ(copy.substr(copy.find_last_of("/\\") + 1, 3), "BAS");
    EXPECT_EQ(designer.opened, std::vector<std::string>{copy + "|1024|there"});
    EXPECT_FALSE(FileExists(copy.c_str())) << "the copy is gone";
    EXPECT_FALSE(FileExists(compiled.c_str())) << "its compiled twin too";
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->FileName(), fileName);
    EXPECT_FALSE(reopened->IsUntitled());
    auto *bag = GetInterfaceAs<IBDispatch>(reopened->ScriptObject(), IID_IBDispatch);
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(NameText(bag->GetClassId()), c.classAfter);
    EXPECT_EQ(std::string(GetFormDesignerBaseFormClassFileName()), c.baseFile);
    // The next change starts from the reopened window.
    form->SetRunMode(true);
    form = reopened;
    Run("f = g");
    Run("a = new HTML(f, \"a\")");
    Design();
  }
  form->SetRunMode(true);
  SetFormDesignerBaseFormClassFileName("");
  SetFormDesignerBaseFormClassName("");
}

// A form without controls is reopened from its own file; a failed write of
// a form with controls keeps the window and its name and leaves no copy;
// the form's own file and class are refused as its base.
TEST_F(FormDesignCommands, ABaseClassChangeReopensAnEmptyFormAndKeepsAFormWhoseWriteFailed) {
  const std::string fileName = testing::TempDir() + "empty.jfm";
  form->SetFileName(fileName);
  Design();
  CWritingSourceWriter writer;
  designer.baseFile = testing::TempDir() + "base.jfm";
  designer.baseClass = "BaseForm";
  Command(2552);
  EXPECT_TRUE(writer.written.empty());
  EXPECT_EQ(designer.opened, std::vector<std::string>{fileName + "|1024|missing"});
  // Back in design mode with a control and a failing write.
  Run("a = new HTML(f, \"a\")");
  form->OnModeCommand(2565);
  designer.opened.clear();
  writer.succeeds = false;
  Command(2552);
  ASSERT_EQ(writer.written.size(), 1u);
  EXPECT_FALSE(FileExists(writer.written[0].c_str()));
  EXPECT_TRUE(designer.opened.empty());
  EXPECT_EQ(form->FileName(), fileName);
  EXPECT_FALSE(form->IsRunning());
  // The form's own file and class as its base.
  RecordingPresenter presenter;
  IErrorPresenter *previous = SetErrorPresenter(&presenter);
  designer.baseFile = fileName;
  designer.baseClass = NameText(GetInterfaceAs<IBDispatch>(form->ScriptObject(), IID_IBDispatch)->GetClassId());
  writer.written.clear();
  Command(2552);
  SetErrorPresenter(previous);
  EXPECT_EQ(presenter.boxText, "A form cannot take its own class as its base class.");
  EXPECT_TRUE(writer.written.empty());
  EXPECT_TRUE(designer.opened.empty());
  // A cancelled dialog changes nothing.
  designer.chooseBase = false;
  designer.baseFile = "";
  Command(2552);
  EXPECT_TRUE(designer.opened.empty());
  form->SetRunMode(true);
  SetFormDesignerBaseFormClassFileName("");
  SetFormDesignerBaseFormClassName("");
}

// A custom form class is reopened on its new base as a custom form class.
TEST_F(FormDesignCommands, ACustomFormClassIsReopenedAsOneOnANewBase) {
  const std::string fileName = testing::TempDir() + "custom.jcf";
  form->SetFileName(fileName);
  Design();
  form->SetCustomClass(true);
  CWritingSourceWriter writer;
  designer.baseFile = "";
  designer.baseClass = "";
  Command(2552);
  EXPECT_EQ(designer.opened, std::vector<std::string>{fileName + "|1536|missing"});
  form->SetRunMode(true);
  SetFormDesignerBaseFormClassFileName("");
  SetFormDesignerBaseFormClassName("");
}

// The system menu's mode commands switch modes; the end of the session asks
// a modified designed form whether to save, and a cancel keeps the session;
// a palette change repaints the visible image controls.
TEST_F(FormDesignCommands, SystemMenuSessionEndAndPaletteMessagesOfADesignedForm) {
  Run("i = new Image(f, \"pic\"); i.width = 10; i.height = 4; h = new HTML(f, \"h\")");
  Design();
  Run("f.open()");
  HWND window = form->m_hWnd;
  ASSERT_NE(window, nullptr);
  SendMessageA(window, WM_SYSCOMMAND, 2561, 0);
  EXPECT_EQ(designer.saves, 1) << "running a designed form saves it first";
  EXPECT_FALSE(form->IsRunning()) << "the save was cancelled";
  form->OnModeCommand(2565);
  ASSERT_FALSE(form->IsModified());
  EXPECT_EQ(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), TRUE) << "nothing to save";
  form->SetModified();
  RecordingPresenter presenter;
  IErrorPresenter *previous = SetErrorPresenter(&presenter);
  presenter.boxAnswer = IDCANCEL;
  EXPECT_EQ(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), FALSE);
  EXPECT_EQ(presenter.boxes, 1);
  SetErrorPresenter(previous);
  HWND picture = form->GetControl(0)->Window();
  ASSERT_NE(picture, nullptr);
  ValidateRect(picture, nullptr);
  EXPECT_EQ(SendMessageA(window, WM_QUERYNEWPALETTE, 0, 0), TRUE);
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(picture, &update, FALSE));
  ValidateRect(picture, nullptr);
  SendMessageA(window, WM_PALETTECHANGED, 0, 0);
  EXPECT_TRUE(GetUpdateRect(picture, &update, FALSE));
  CloseAsRunning();
}

// Saving as a custom class: the edited procedure is written back first
// (nothing is asked when that fails); the form goes to a form class file,
// or its selection to a component file, registered on the palettes when
// chosen; the files are remembered for the next time.
TEST_F(FormDesignCommands, SavingAsACustomClassWritesTheFormOrItsSelection) {
  Design();
  CWritingSourceWriter writer;
  const std::string lastForm = static_cast<const char *>(GetFormDesignerLastCustomForm());
  const std::string lastComponent = static_cast<const char *>(GetFormDesignerLastCC());
  designer.flushSucceeds = false;
  Command(2551);
  EXPECT_EQ(designer.designerLog, std::vector<std::string>{"flush"});
  designer.flushSucceeds = true;
  designer.designerLog.clear();
  Command(2551);
  EXPECT_EQ(designer.designerLog.size(), 2u) << "a cancelled dialog writes nothing";
  EXPECT_TRUE(writer.classes.empty());
  CCustomClassChoice formClass;
  formClass.asFormClass = true;
  formClass.formClassFile = testing::TempDir() + "sales";
  formClass.className = "SalesBase";
  designer.customChoice = formClass;
  Command(2551);
  ASSERT_EQ(writer.classes.size(), 1u);
  const std::string classFile = writer.classes[0].substr(0, writer.classes[0].find('|'));
  EXPECT_EQ(writer.classes[0].substr(writer.classes[0].find('|')), "|SalesBase");
  EXPECT_EQ(classFile.substr(classFile.size() - 4), ".jcf") << "the form class file type";
  EXPECT_EQ(std::string(GetFormDesignerLastCustomForm()), classFile);
  CCustomClassChoice component;
  component.componentFile = testing::TempDir() + "buttons";
  component.className = "OkButtons";
  component.registerComponent = true;
  designer.customChoice = component;
  designer.designerLog.clear();
  Command(2551);
  ASSERT_EQ(designer.designerLog.size(), 5u);
  const std::string componentFile = static_cast<const char *>(GetFormDesignerLastCC());
  EXPECT_EQ(componentFile.substr(componentFile.size() - 3), ".cc");
  EXPECT_EQ(designer.designerLog[2], "component " + componentFile + "|OkButtons");
  EXPECT_EQ(designer.designerLog[3], "palettes");
  EXPECT_EQ(designer.designerLog[4], "custom file " + componentFile);
  EXPECT_EQ(writer.classes.size(), 1u) << "the form itself is not written";
  SetFormDesignerLastCustomForm(lastForm.c_str());
  SetFormDesignerLastCC(lastComponent.c_str());
  form->SetRunMode(true);
}

// A running form closes on Esc when its EscExit allows it; a designed one
// hands Esc to the overlay. The window that takes the focus becomes the
// last active form window in either mode.
TEST_F(FormDesignCommands, EscClosesARunningFormThatAllowsItAndTheFocusMarksTheLastActiveForm) {
  Run("f.MDI = false; f.EscExit = false; f.open()");
  HWND window = form->m_hWnd;
  ASSERT_NE(window, nullptr);
  SendMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(form->HasWindow()) << "EscExit is false";
  CDefFormWind *other = MakeForm("g");
  Run("g.MDI = false; g.open()");
  ASSERT_NE(other->m_hWnd, nullptr);
  SendMessageA(window, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(CDefFormWind::LastActiveFormWindow(), form);
  SendMessageA(other->m_hWnd, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(CDefFormWind::LastActiveFormWindow(), other);
  Run("f.EscExit = true");
  SendMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(form->HasWindow()) << "closed by Esc";
  // Designed, Esc is the overlay's (which closes the design window).
  Design();
  Run("f.open()");
  SendMessageA(form->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(form->HasWindow());
  EXPECT_EQ(designer.lastOverlay->keys, std::vector<UINT>{VK_ESCAPE});
  Run("g.close()");
  CloseAsRunning();
}

// A running form restored or sized gives the focus to its current control,
// or the first on its page that takes it; a minimised one leaves it.
TEST_F(FormDesignCommands, ARestoredRunningFormFocusesItsControl) {
  Run("a = new Text(f, \"a\"); b = new Text(f, \"b\"); b.top = 3; f.MDI = false; f.open()");
  HWND window = form->m_hWnd;
  ASSERT_NE(window, nullptr);
  HWND first = form->GetControl(0)->Window(), second = form->GetControl(1)->Window();
  ASSERT_NE(first, nullptr);
  RECT client{};
  ::GetClientRect(window, &client);
  const LPARAM size = MAKELPARAM(client.right, client.bottom);
  // The focus elsewhere: a form without controls keeps it.
  CDefFormWind *other = MakeForm("g");
  Run("g.MDI = false; g.open()");
  HWND elsewhere = other->m_hWnd;
  ::SetFocus(elsewhere);
  ASSERT_EQ(::GetFocus(), elsewhere);
  form->SetCurrentControl(static_cast<COrvikPanelObject *>(nullptr));
  SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, size);
  EXPECT_EQ(::GetFocus(), elsewhere) << "minimised";
  SendMessageA(window, WM_SIZE, SIZE_RESTORED, size);
  EXPECT_EQ(::GetFocus(), first) << "the first control that takes the focus";
  form->SetCurrentControl(form->GetControl(1));
  ::SetFocus(elsewhere);
  SendMessageA(window, WM_SIZE, SIZE_RESTORED, size);
  EXPECT_EQ(::GetFocus(), second) << "the current control";
  Run("g.close(); f.close()");
}

// The designer's procedure manager as a test sees it: the procedure
// operations the window asked for, and the references it holds.
class CRecordingProcedureManager final : public CSupports, public IProcedureManager {
 public:
  void *GetInterface(int id) override { return id == IID_IProcedureManager ? static_cast<IProcedureManager *>(this) : nullptr; }
  int32_t GetProcedureCount() override { return 2; }
  void GetProcedureName(int32_t, std::string &) override {}
  std::vector<std::string> *GetProcedureText(int32_t) override { return nullptr; }
  void DeleteProcedure(int32_t) override {}
  void NewProcedure() override { calls.push_back("new"); }
  int ApplyProcedureName(int32_t, int &) override { return 1; }
  int CheckProcedure(int32_t) override { return 1; }
  void GetLinkedEvents(int32_t, std::vector<std::string> &) override {}
  void GetProcedureState(int32_t, int32_t &, int32_t &, int32_t &) override {}
  void SetProcedureState(int32_t, int32_t, int32_t, int32_t) override {}
  void ChooseEventToEdit(int32_t) override {}
  void LinkProcedureToEvent(int32_t index) override { calls.push_back("link " + std::to_string(index)); }
  void UnlinkProcedure(int32_t index) override { calls.push_back("unlink " + std::to_string(index)); }
  int IsUserProcedure(int32_t index) override { return index > 1; }
  int32_t FindProcedureBySymbol(int16_t) override { return 0; }
  int32_t References() const { return m_refCount; }

  std::vector<std::string> calls;
};

// The designer's dialogs open for the designed form: component setup, the
// forms inspector (two commands) and the properties of one selected
// ActiveX control, no other selection; without the designer each is not
// available, and a running form takes none of them.
TEST_F(FormDesignCommands, TheDesignersDialogsOpenForTheDesignedForm) {
  Run("h = new HTML(f, \"h\")");
  auto *ocx = new COrvikOcx(GetInterfaceAs<IControlContainer>(form, IID_IControlContainer), -1);
  COrvikPanelObject *html = form->GetControl(0);
  ASSERT_EQ(form->FindControlIndex(ocx), 1);
  Design();
  struct DialogCase {
    UINT id;
    std::vector<COrvikPanelObject *> selected;
    const char *opened;  // null: nothing opens
    const void *openedFor;
  };
  const DialogCase cases[] = {
      {2553, {}, "setup", form},
      {2212, {}, "forms inspector", form},
      {2331, {ocx}, "forms inspector", form},
      {2200, {ocx}, "activex", ocx},
      {2200, {html}, nullptr, nullptr},
      {2200, {}, nullptr, nullptr},
      {2200, {ocx, html}, nullptr, nullptr},
  };
  for (const DialogCase &c : cases) {
    designer.dialogs.clear();
    Command(2555);
    for (COrvikPanelObject *control : c.selected) control->SetFlag(kControlSelected, true);
    Command(c.id);
    if (!c.opened) {
      EXPECT_TRUE(designer.dialogs.empty()) << c.id << " with " << c.selected.size() << " selected";
      continue;
    }
    ASSERT_EQ(designer.dialogs.size(), 1u) << c.id;
    EXPECT_EQ(designer.dialogs[0].first, c.opened) << c.id;
    EXPECT_EQ(designer.dialogs[0].second, c.openedFor) << c.id;
  }
  // Without the designer none of them is available.
  Command(2555);
  SetFormDesignerServices(nullptr);
  ocx->SetFlag(kControlSelected, true);
  for (UINT id : {2553u, 2212u, 2331u, 2200u})
    EXPECT_EQ(RaisedError([&] { Command(id); }), kErrorServiceMissing) << id;
  SetFormDesignerServices(&designer);
  designer.dialogs.clear();
  form->SetRunMode(true);
  for (UINT id : {2553u, 2212u, 2331u, 2200u, 2260u}) Command(id);
  EXPECT_TRUE(designer.dialogs.empty()) << "a running form takes none";
  EXPECT_TRUE(designer.toolsAsked.empty());
  form->SetRunMode(false);
  ocx->SetFlag(kControlSelected, false);
  ocx->DestroyControl();
  CloseAsRunning();
}

// A designed form's window takes a new icon at once, staying shown with the
// focus where it was.
TEST_F(FormDesignCommands, ADesignedFormsWindowTakesANewIconAtOnce) {
  WindowTestSession session;
  ScopedResourceLibrary resources;
  const HICON program = LoadIconA(ResourceModule(), MAKEINTRESOURCEA(1));
  const HICON other = LoadIconA(ResourceModule(), MAKEINTRESOURCEA(31234));
  ASSERT_TRUE(program && other);
  Run("f.open()");
  Design();
  ASSERT_TRUE(form->HasWindow());
  const auto classIcon = [&] { return reinterpret_cast<HICON>(GetClassLongPtrA(form->m_hWnd, GCLP_HICON)); };
  EXPECT_EQ(classIcon(), program);
  HWND focus = ::GetFocus();
  CFormAg &aggregate = form->Aggregate();
  aggregate.Icon("resource 31234", 1);
  EXPECT_EQ(classIcon(), other);
  aggregate.Icon("", 1);
  EXPECT_EQ(classIcon(), program) << "an empty text gives the program's icon back";
  EXPECT_TRUE(::IsWindowVisible(form->m_hWnd));
  EXPECT_EQ(::GetFocus(), focus);
  CloseAsRunning();
}

// The procedure commands go to the form's procedure manager in design mode
// and do nothing without one or on a running form; new procedure and link
// are always enabled and unlink never, in both modes. The window answers
// the manager's interfaces and lets it go when replaced or closed.
TEST_F(FormDesignCommands, ProcedureCommandsGoToTheFormsProcedureManager) {
  struct UpdateCase {
    UINT id;
    bool enabled;
  };
  const UpdateCase rules[] = {{4350, true}, {4353, true}, {4355, false}};
  const auto checkRules = [&](const char *when) {
    for (const UpdateCase &rule : rules) {
      const CDesignCommandUI ui = Update(rule.id);
      EXPECT_EQ(ui.enables, 1) << rule.id << " " << when;
      EXPECT_EQ(ui.enabled, rule.enabled) << rule.id << " " << when;
    }
  };
  checkRules("running, no manager");
  Design();
  checkRules("designed, no manager");
  for (UINT id : {4350u, 4353u, 4355u}) Command(id);
  EXPECT_EQ(form->GetInterface(IID_IProcedureManager), nullptr);

  auto *manager = new CRecordingProcedureManager;
  form->AttachProcedureManager(manager);
  EXPECT_EQ(manager->References(), 2);
  EXPECT_EQ(form->GetInterface(IID_IProcedureManager), static_cast<IProcedureManager *>(manager));
  checkRules("designed, with a manager");
  for (UINT id : {4350u, 4353u, 4355u}) Command(id);
  EXPECT_EQ(manager->calls, (std::vector<std::string>{"new", "link 0", "unlink 0"}));
  form->SetRunMode(true);
  checkRules("running, with a manager");
  for (UINT id : {4350u, 4353u, 4355u}) Command(id);
  EXPECT_EQ(manager->calls.size(), 3u) << "a running form takes none";
  form->SetRunMode(false);

  auto *next = new CRecordingProcedureManager;
  form->AttachProcedureManager(next);
  EXPECT_EQ(manager->References(), 1) << "the replaced manager is let go";
  manager->Release();
  EXPECT_EQ(next->References(), 2);
  CloseAsRunning();
  Run("f = null");
  form = nullptr;
  EXPECT_EQ(next->References(), 1) << "the window let it go when it went";
  next->Release();
}

// Arranging the design workspace: the maximised form window restored at the
// size of its properties, the tools that show the form moved to the places
// they propose, every other window of the workspace minimised, and the form
// active again.
TEST_F(FormDesignCommands, ArrangingTheWorkspacePlacesTheToolsAndMinimisesTheRest) {
  CMDIFrameWnd *frame = OpenMainFrame();
  ASSERT_NE(frame, nullptr);
  CDefFormWind *other = MakeForm("g");
  CDefFormWind *inspector = MakeForm("i");
  CDefFormWind *editor = MakeForm("e");
  Run("f.metric = 6; f.width = 200; f.height = 120; f.open(); g.open(); i.open(); e.open()");
  HWND client = frame->m_hWndMDIClient;
  ASSERT_EQ(GetParent(form->m_hWnd), client);
  Design();
  const long double width = form->Width(0, 0), height = form->Height(0, 0);
  ::ShowWindow(form->m_hWnd, SW_MAXIMIZE);
  ASSERT_TRUE(::IsZoomed(form->m_hWnd));
  ::ShowWindow(inspector->m_hWnd, SW_MINIMIZE);
  designer.inspectorPlace = {inspector->m_hWnd, RECT{300, 10, 500, 210}};
  designer.editorPlace = {editor->m_hWnd, RECT{20, 250, 420, 400}};
  Command(2260);
  EXPECT_FALSE(::IsZoomed(form->m_hWnd));
  EXPECT_FALSE(::IsIconic(form->m_hWnd));
  EXPECT_EQ(form->Width(0, 0), width);
  EXPECT_EQ(form->Height(0, 0), height);
  ASSERT_EQ(designer.toolsAsked.size(), 2u);
  EXPECT_EQ(designer.toolsAsked[0].first, FormDesignTool::Inspector);
  EXPECT_EQ(designer.toolsAsked[1].first, FormDesignTool::CodeEditor);
  EXPECT_EQ(designer.toolsAsked[0].second, form->ScriptObject());
  const auto placeOf = [&](HWND window) {
    RECT place{};
    ::GetWindowRect(window, &place);
    ::MapWindowPoints(nullptr, client, reinterpret_cast<POINT *>(&place), 2);
    return std::vector<LONG>{place.left, place.top, place.right, place.bottom};
  };
  EXPECT_FALSE(::IsIconic(inspector->m_hWnd)) << "the minimised inspector is restored";
  EXPECT_EQ(placeOf(inspector->m_hWnd), (std::vector<LONG>{300, 10, 500, 210}));
  EXPECT_EQ(placeOf(editor->m_hWnd), (std::vector<LONG>{20, 250, 420, 400}));
  EXPECT_FALSE(::IsIconic(editor->m_hWnd));
  EXPECT_TRUE(::IsIconic(other->m_hWnd)) << "the rest make room";
  EXPECT_EQ(reinterpret_cast<HWND>(::SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), form->m_hWnd);

  // A tool that shows another object stays where it is.
  ::ShowWindow(other->m_hWnd, SW_RESTORE);
  designer.inspectorPlace = {};
  designer.editorPlace = {};
  Command(2260);
  EXPECT_TRUE(::IsIconic(inspector->m_hWnd)) << "not the form's tool: minimised with the rest";
  EXPECT_TRUE(::IsIconic(other->m_hWnd));
  EXPECT_FALSE(::IsIconic(form->m_hWnd));
  // Without the designer no tool can be asked.
  SetFormDesignerServices(nullptr);
  EXPECT_EQ(RaisedError([&] { Command(2260); }), kErrorServiceMissing);
  SetFormDesignerServices(&designer);
  Run("g.close(); i.close(); e.close(); i = null; e = null");
  CloseAsRunning();
  CloseMainFrame(frame);
}

}  // namespace
