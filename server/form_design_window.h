// `CDefFormWind`: the form window of the workspace, which a form is run or
// designed in. Beyond the run-time form window it keeps the form's source
// file name, its modified state and the companion objects the designers
// attach, hosts its controls in a view (`CKoralFormView`) and answers the
// parts through which the designer, the property inspector and the source
// writer reach it. A window is made in run mode; the designer's overlay,
// laid over it through the designer's services, puts it in design mode.
// The undo log and procedure manager are the designer's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/stream_parts.h"
#include "server/form_designer_services.h"
#include "server/form_view.h"
#include "server/form_window.h"

class CCmdUI;
class CDocTemplate;
class CNotify;

// Controls that the palettes make are placed on their workspace form
// (`CDefFormWind::PlaceNewControl`) from here on.
void InstallWorkspaceFormPlacement();

// The mouse hook of the workspace's form windows: every mouse message
// passes on unchanged to the hook put in before it.
LRESULT CALLBACK FormHook(int code, WPARAM wParam, LPARAM lParam);

// Interface 60.
class IMDIMenu {
 public:
  virtual void ActivateDesign() = 0;
  // Posts WM_COMMAND with the two values to the window; answers 0.
  virtual int32_t PostCommand(WPARAM wParam, LPARAM lParam) = 0;
  // 0 when the form's menu bar took the command, else 1.
  virtual int32_t MenuCommand(uint32_t command) = 0;
  virtual void SetModified() = 0;
  // FALSE (a veto) while the form keeps its menus itself, running with a
  // menu bar of its own: the frame's own initialisation of an opening menu
  // then stays out of them.
  virtual BOOL MenuInitAllowed() = 0;

 protected:
  ~IMDIMenu() = default;
};

// Interface 65.
class IMDIGroup {
 public:
  virtual int32_t Group() = 0;
  virtual HWND WindowHandle() = 0;

 protected:
  ~IMDIGroup() = default;
};

// Interface 69, answered in design mode only: what the designers ask of
// the surface without its overlay.
class IDesignSurface {
 public:
  virtual ISupports *SurfaceScriptObject() = 0;
  virtual ISupports *SurfaceFormObject() = 0;
  // The file-name part of the form's file name.
  virtual std::string FileTitle() = 0;
  virtual int IsCompanionSlot(int32_t slot) = 0;
  virtual void FieldsChanged() = 0;
  // The designer's selection object; null without an overlay.
  virtual ISupports *Selection() = 0;
  virtual void SelectObject(ISupports *object) = 0;
  virtual ISupports *Companion(int32_t slot) = 0;
  virtual void SetCompanion(int32_t slot, ISupports *object) = 0;
  // Makes the window the active MDI child.
  virtual void Activate() = 0;
  // The window's rectangle on the screen; a window parked off screen (a
  // side at 2000 or more) is reported 2000 back in both directions.
  virtual void ScreenRectangle(RECT &rectangle) = 0;
  // 1: the inspector sorts each level of its object list by name.
  virtual int32_t InspectorOption() = 0;
  // 0: the inspector shows all its tabs.
  virtual int32_t SinglePageInspector() = 0;
  // The designer's document template; null until the workspace gave it.
  virtual CDocTemplate *DocumentTemplate() = 0;
  // The command goes through the window's own command routing; whether a
  // handler took it.
  virtual BOOL RouteCommand(UINT message, UINT id, int code, void *extra) = 0;
  // Appends the form's child objects of that class (any case).
  virtual void CollectChildObjects(const std::string &className, std::vector<ISupports *> &objects) = 0;

 protected:
  ~IDesignSurface() = default;
};

// Interface 103: the files the form's source depends on.
class IFileDependency {
 public:
  virtual int32_t DependencyCount() = 0;
  virtual void DependencyItem(int32_t index, std::string &text) = 0;

 protected:
  ~IFileDependency() = default;
};

// The edit commands a workspace form takes.
constexpr UINT kFormEditDeleteCommand = 57632, kFormEditCopyCommand = 57634, kFormEditCutCommand = 57635,
               kFormEditPasteCommand = 57637, kFormEditPasteLinkCommand = 57638, kFormEditSelectAllCommand = 57642,
               kFormEditUndoCommand = 57643, kFormEditInsertObjectCommand = 57856, kFormEditLinksCommand = 57857,
               kFormEditFirstObjectVerbCommand = 57872;

class CDefFormWind final : public CDefWind,
                           public IMDIMenu,
                           public IMDIGroup,
                           public IDesignSurface,
                           public IContainer,
                           public IFileDependency,
                           public IFinalStream,
                           public IStreamInstance {
 public:
  // A form window of that name id in run mode, its script object made; the
  // script object, with a reference for the caller, holds the window.
  static ISupports *Create(int16_t nameId);
  ~CDefFormWind() override;

  void *GetInterface(int id) override;
  // The form's source file, "" while untitled.
  const char *FormFileName() override { return m_fileName.c_str(); }

  // ---- IMDIMenu ----
  void ActivateDesign() override;
  int32_t PostCommand(WPARAM wParam, LPARAM lParam) override;
  int32_t MenuCommand(uint32_t command) override;
  void SetModified() override { m_modified = true; }
  BOOL MenuInitAllowed() override;

  // ---- IMDIGroup ----
  int32_t Group() override { return 0; }
  HWND WindowHandle() override { return m_hWnd; }

  // ---- IDesignSurface ----
  ISupports *SurfaceScriptObject() override { return ScriptObject(); }
  ISupports *SurfaceFormObject() override { return ScriptObject(); }
  std::string FileTitle() override;
  int IsCompanionSlot(int32_t slot) override { return slot >= 0 && slot < kCompanionSlots; }
  // The form changed; the form field palette lists its fields again.
  void FieldsChanged() override;
  ISupports *Selection() override { return m_overlay ? m_overlay->SelectionObject() : nullptr; }
  void SelectObject(ISupports *object) override { SelectObjectControl(object); }
  ISupports *Companion(int32_t slot) override;
  void SetCompanion(int32_t slot, ISupports *object) override;
  void Activate() override;
  void ScreenRectangle(RECT &rectangle) override;
  int32_t InspectorOption() override { return 1; }
  int32_t SinglePageInspector() override { return 0; }
  CDocTemplate *DocumentTemplate() override;
  BOOL RouteCommand(UINT message, UINT id, int code, void *extra) override {
    return OnCmdMsg(message, id, code, extra);
  }
  void CollectChildObjects(const std::string &className, std::vector<ISupports *> &objects) override;

  // ---- IContainer, IFileDependency, IFinalStream ----
  int32_t Query() override { return 0; }
  int32_t DependencyCount() override;
  void DependencyItem(int32_t index, std::string &text) override;
  // 1 when a member of the form holds the query whose rowset is the
  // form's, else 0 (a rowset set another way gives no line).
  int32_t FinalLineCount() override;
  // Line 0: "this.rowset = this.NAME.rowset;" for that member; any other
  // index, or no such member, leaves the text.
  void FinalLine(int32_t index, std::string &text) override;

  // ---- IStreamInstance ----
  const char *GetCommandArguments() override { return nullptr; }
  int32_t GetCommandCount() override { return kCommandLineCount; }
  // 0: "f = new NAME();" (with the arguments between the brackets), 1:
  // "f.open();".
  void GetCommandText(std::string &text, int32_t index, const char *name) override;

  // Names the form's file through the save dialog: unless forced, a form
  // with a file name keeps it at once. 1 when the form has a file name
  // afterwards, 0 when the dialog was cancelled (nothing changed then). The
  // new name replaces the old in the file-name registry. The caller saves.
  int SaveAsPrompt(bool force);
  // Before a close: a modified form asks whether to save. Yes names the file
  // when untitled and writes the source; No clears the modified state.
  // False when the close must stop (Cancel, a cancelled dialog, a failed
  // write).
  bool QuerySave();

  const std::string &FileName() const { return m_fileName; }
  void SetFileName(const std::string &name);
  // The caption: a running form's title; a designed form's file-name part
  // (or the untitled name) with the designer's title, which names a custom
  // form class apart.
  void UpdateTitle();
  // The class name the designer read from the form's source when it opened
  // the file (at most 259 characters); empty lets saving derive it from the
  // file name.
  const std::string &ClassName() const { return m_className; }
  void SetClassName(const std::string &name) { m_className = name.substr(0, kLongestClassName); }
  // Whether the window designs a custom form class (".jcf") rather than a
  // form (".jfm"), as the designer opened it.
  bool IsCustomClass() const { return m_customClass; }
  void SetCustomClass(bool customClass) { m_customClass = customClass; }
  bool IsUntitled() const { return m_untitled; }
  bool IsModified() const { return m_modified; }
  CKoralFormView *FormView() const { return m_view.get(); }
  IFormDesignOverlay *Overlay() const { return m_overlay.get(); }

  // ---- A new control and visual schemes (form_schemes.cpp) ----
  // Puts a control made on a form that already has controls in its place
  // there, in the current scheme; fits the overlay to the form.
  void PlaceNewControl(const RECT &rectangle, POINT reference, COrvikPanelObject &control);
  void ApplySchemeToAll(const CScheme &scheme);
  void ApplySchemeToForm(const CScheme &scheme);
  // A title (an HTML control named "TITLE") takes the title font and colour
  // and its text set large in a heading; a label (another HTML control, a
  // check box, radio button, ...) the label colour and, where it has a
  // font, the label font; any other control is left alone.
  void ApplySchemeToControl(COrvikPanelObject &control, const CScheme &scheme);

  // ---- Design and run mode (form_design_mode.cpp) ----
  // The mode commands 2561 (run) to 2565 (design in place): 1 when handled.
  int32_t OnModeCommand(uint32_t command);
  int32_t RunForm();
  // In place: the overlay over this window (0); else the file reopened in
  // the designer in place of this run-mode window (1).
  int32_t DesignForm(bool inPlace);
  void RefreshInspector() { ShowSelectionInInspector(true); }
  void ShowSelectionInInspector(bool wholeForm);
  void EnsureDesigner();
  // Repaints what a selection moving from `before` to `after` touched.
  void RepaintDesignRect(const RECT &before, const RECT &after, bool force);
  // Selects the control that stands for the object on this form: its own
  // control, or the icon of a data object.
  void SelectObjectControl(ISupports *object);
  void RefreshDesignSelection();
  // Releases the control (a companion icon) that stands for the object.
  void ReleaseObjectControl(ISupports *object);
  // The rowsets of the object's queries that stand past the end of their
  // sets show a blank row (form_child_queries.cpp); a query without a
  // rowset is passed over.
  void ActivateChildQueries(ISupports *object);
  // The view's top-left corner in the window: room for the rulers in
  // design mode while they are shown.
  POINT GetViewOrigin() const;
  // The document and the view's window for the window just made: the
  // designer's template in design mode, else the running form's by its
  // quick-form table text; the template's menu and keys become the
  // window's while it is active.
  void CreateDocumentAndView();
  // The template CreateDocumentAndView chooses for the window now.
  CDocTemplate *FormTemplate();
  HWND SurfaceWindow() const override { return m_view && m_view->m_hWnd ? m_view->m_hWnd : m_hWnd; }
  // The designer's grid over the form's colour while it is designed.
  void PaintFormSurface(HDC dc, const RECT &region) override;
  // A running MDI form without a menu of its own shows the program's
  // application menu before its template's.
  void OnUpdateFrameMenu(BOOL bActive, CWnd *pActivateWnd, HMENU hMenuAlt) override;

  // The handles of the one selected control go to the overlay.
  void ShowDesignHandles(COrvikPanelObject &control, const RECT *handles) override;

  // ---- Design commands (form_design_commands.cpp) ----
  // The controls the designer selected, in the control order.
  std::vector<COrvikPanelObject *> SelectedDesignControls();
  // The one selected control; null for none or several.
  COrvikPanelObject *SingleSelectedControl();
  // Shows the page (0 to 255): the form changed, the inspector told.
  void SetDesignPage(int32_t page);

  // ---- The designer's tools and the procedure manager (form_design_tools.cpp) ----
  // The designer's procedure manager of the form (a counted reference kept
  // until replaced or the window goes; null for none). Interfaces the
  // window does not answer itself are asked of it first.
  void AttachProcedureManager(ISupports *manager);
  ISupports *ProcedureManager() const { return m_procedureManager; }
  // Restores the form window to the size of its properties, places the
  // inspector and the procedure editor showing the form where they propose,
  // minimises every other visible window of the workspace and activates the
  // form.
  void ArrangeDesignWorkspace();

  // ---- The base form class (form_base_class.cpp) ----
  // Asks for the base class and changes to it; the form's own file and
  // class are refused.
  void OnSetBaseFormClass();
  // Reopens the form in the designer on the base class (an empty file: the
  // system's Form). A form with controls is written to a temporary "BAS"
  // file first, which is reopened under the form's own name and class and
  // then deleted with its compiled twin. A failed write keeps the window.
  void ChangeBaseFormClass(const std::string &baseFile, const std::string &baseClass);

  // ---- Custom classes (form_custom_class.cpp) ----
  // Command 2551: the form as a custom form class, or its selection as a
  // custom component, as the designer's dialog chooses.
  void OnSaveAsCustomClass();
  // Writes the form as the class into the file, deriving from the form's
  // own base; its binary data goes to the twin whose extension starts with
  // 'B'.
  void WriteCustomFormClass(const std::string &fileName, const std::string &className);

  // ---- Printing (form_design_print.cpp) ----
  // Before each page: the page to print becomes the first from the current
  // one that has controls (below 256 and within the dialog's range); with
  // none, printing ends. Controls that all show on every page print on
  // page 1 alone.
  void OnPrepareDC(CDC *dc, CKXWPrintInfo *info) override;
  // The form turned to the page, then printed.
  void OnPrint(CDC *dc, CKXWPrintInfo *info) override;
  // Both paint factors shrink by the one figure that fits the painting
  // controls on the printable part of the page; a form that fits keeps
  // them.
  void ScaleToPage(CDC *dc) override;

  // Whether a form window's mouse hook is installed: from the first window
  // made until any of them goes.
  static bool MouseHookInstalled();

  // The window constructed last, and the one that was active last (null
  // once it went).
  static CDefFormWind *CurrentFormWindow();
  static CDefFormWind *LastActiveFormWindow();

 protected:
  // In design mode with the grid shown, the grid between the form's colour
  // and its windowless controls.
  void PaintCells(CDC *dc, HFONT font, const RECT &client, const RECT &update, int32_t horizontalOffset,
                  int32_t verticalOffset) override;

 private:
  static constexpr int32_t kCompanionSlots = 3;
  static constexpr size_t kLongestClassName = 259;
  static constexpr int32_t kCommandLineCount = 2;

  explicit CDefFormWind(int16_t nameId);
  // WM_CLOSE: a first parameter of 1 closes without the save question.
  LRESULT OnCloseMessage(WPARAM wParam, LPARAM lParam);
  // A designed form's window goes without the running form's close events:
  // the overlay's order mode and selection ended, the inspector told, the
  // file let go in the file-name registry.
  void CloseDesignWindow();
  // The data objects the form's icons show leave its members.
  void NotifyCompanionsOfDesignClose();
  // A running form hands an edit command to its current control's window;
  // a designed one has the designer act on its selection.
  void OnEditCommand(UINT id);
  void OnUpdateEditCommand(CCmdUI *pCmdUI);
  // Runs the designer's copied controls as source for the form and selects
  // those it made, on the current page, each moved off a control standing
  // exactly where it landed. Any other clipboard is left alone.
  void PasteControls();
  void MoveOffOverlappedControl(COrvikPanelObject &control);
  // form_design_commands.cpp
  void OnDesignCommand(UINT id);
  void OnDesignModeCommand(UINT id) { OnModeCommand(id); }
  void SelectNoControl();
  // The selected controls to the front or back, one place earlier or
  // later, or every control in the order of its place.
  void ChangeDesignOrder(UINT id);
  void OnUpdateDesignCommand(CCmdUI *pCmdUI);
  void OnUpdateDesignPane(CCmdUI *pCmdUI);
  // form_design_tools.cpp
  void OnDesignToolCommand(UINT id);
  void OnUpdateProcedureCommand(CCmdUI *pCmdUI);
  // A tool window showing the form goes to the place the tool proposes;
  // null when none does.
  HWND PlaceDesignTool(FormDesignTool tool);
  // form_design_messages.cpp
  int32_t UserScrollStep(bool across) override;
  void AfterUserScroll() override;
  LRESULT OnDesignKeyDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnDesignSize(WPARAM wParam, LPARAM lParam);
  LRESULT OnDesignMove(WPARAM wParam, LPARAM lParam);
  LRESULT OnDesignMdiActivate(WPARAM wParam, LPARAM lParam);
  LRESULT OnDesignSysCommand(WPARAM wParam, LPARAM lParam);
  // A window that is no MDI child shows its design in the inspector; any
  // becomes the last active form window, then the running form's focus
  // handling.
  LRESULT OnDesignSetFocus(WPARAM wParam, LPARAM lParam);
  void MarkLastActiveFormWindow();
  // A designed form asks whether to save; a running one as any form.
  LRESULT OnDesignQueryEndSession(WPARAM wParam, LPARAM lParam);
  // The visible image controls' (and kind 29's) windows invalidated; how
  // many.
  int InvalidatePaletteControls();
  LRESULT OnDesignPaletteChanged(WPARAM wParam, LPARAM lParam);
  // True when a control was invalidated.
  LRESULT OnDesignQueryNewPalette(WPARAM wParam, LPARAM lParam);
  std::string RowsetQueryMemberName();
  COrvikPanelObject *CompanionOf(ISupports *object);

  std::string m_fileName;
  bool m_untitled = true;
  bool m_modified = false;
  std::string m_className;
  bool m_customClass = false;
  CNotify *m_notify = nullptr;  // made on the first request for 19
  ISupports *m_companions[kCompanionSlots] = {};
  ISupports *m_procedureManager = nullptr;
  // The script object as the tools know it; it goes before the window, so
  // this is never used to reach it, only to name it to them.
  ISupports *m_scriptIdentity = nullptr;
  std::unique_ptr<CKoralFormView> m_view;
  std::unique_ptr<IFormDesignOverlay> m_overlay;

  void OnFormWindowCreated() override { CreateDocumentAndView(); }
  // Under the view: the button face, where the rulers lie in design mode.
  LRESULT OnDesignEraseBackground(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
  DECLARE_DYNAMIC(CDefFormWind)
};
