// The form window `CDefWind`: the run-time base of every script `Form`'s
// window (the workspace's `CDefFormWind`) and of the image viewer. It is
// listed in the program's form list from its construction, holds the form's
// geometry in pixels and hands it to scripts in the form's scale unit, and
// owns the form aggregate with the form's other properties.
//
// It is a display window: its scroll offsets and MDI flag are the display
// window's, while its character cell is measured from the form's own font
// object. The object lives without a window until the form opens and goes
// on without one after it closes; a served form never makes one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/control_container.h"
#include "forms/control_window_host.h"
#include "forms/form_services.h"
#include "foundation/var.h"
#include "objects/wrapper_parts.h"
#include "platform/mfc/supports.h"
#include "platform/win32/types.h"
#include "platform/win32/user/user_types.h"
#include "server/html_form.h"
#include "server/table_list.h"
#include "shell/frames/display_window.h"

struct ACCEL;
class CAutoDispatch;
class COrvikWinMenu;
class CFormAg;
class COrvikFont;
class CMethodArguments;
class CMDIFrameWnd;
struct ClassDescriptor;

// Interface 36, in the interface's slot order.
class IFormProps {
 public:
  virtual int32_t Moveable(int32_t value, int set) = 0;
  virtual int32_t Sizeable(int32_t value, int set) = 0;
  virtual int32_t SysMenu(int32_t value, int set) = 0;
  virtual int32_t Visible(int32_t value, int set) = 0;
  virtual int32_t WindowState(int32_t value, int set) = 0;
  virtual const char *StatusMessage(const char *value, int set) = 0;
  virtual const char *Title(const char *value, int set) = 0;
  virtual long double Left(long double value, int set) = 0;
  virtual long double Top(long double value, int set) = 0;
  virtual long double Width(long double value, int set) = 0;
  virtual long double Height(long double value, int set) = 0;
  virtual const char *Color(const char *value, int set) = 0;
  virtual int32_t EscExit(int32_t value, int set) = 0;
  virtual const char *FormFileName() = 0;
  virtual void View(CVar &value, int set) = 0;
  virtual void DesignView(CVar &value, int set) = 0;
  virtual int32_t MousePointer(int32_t value, int set) = 0;
  virtual int32_t ScrollBar(int32_t value, int set) = 0;
  virtual ISupports *First() = 0;
  virtual ISupports *ActiveControl(ISupports *value, int set) = 0;
  virtual ISupports *NextObj() = 0;
  // Close(count, optional value): true when the window was closed.
  virtual int32_t Close(const CMethodArguments &arguments) = 0;
  virtual int32_t Open() = 0;
  // The script method "release": 1, or false while a modal read runs.
  virtual int32_t ReleaseForm() = 0;
  virtual void ReadModal(CVar &result) = 0;
  virtual int32_t ReservedSlot1() = 0;
  virtual ISupports *ActiveControlObject() = 0;
  virtual long double FirstControlBottom() = 0;
  virtual long double FirstControlRight() = 0;
  virtual const char *MenuFile(const char *value, int set) = 0;
  virtual int32_t ReservedSlot2() = 0;
  // Up to four values: left, top, width, height.
  virtual void SetRectFromArgs(const CMethodArguments &arguments) = 0;

 protected:
  ~IFormProps() = default;
};

// Interface 58.
class IRunMode {
 public:
  virtual int GetStateBit2() = 0;

 protected:
  ~IRunMode() = default;
};

// The window options (bits of the options word).
constexpr uint16_t kFormOptionMaximize = 0x01;
constexpr uint16_t kFormOptionMinimize = 0x02;
constexpr uint16_t kFormOptionSizeable = 0x04;
constexpr uint16_t kFormOptionMoveable = 0x08;
constexpr uint16_t kFormOptionSysMenu = 0x10;
constexpr uint16_t kFormOptionEnabled = 0x20;

class IRowSetProps;

class CDefWind : public CDisplayWindow,
                 public IFormProps,
                 public IRunMode,
                 public IGetFormObj,
                 public IContext,
                 public ITableWindow,
                 public IControlContainer,
                 public IFormServices,
                 public IControlWindowHost,
                 public IHTMLForm {
 public:
  // nameId -1: an unnamed form with a generated id. A named form replaces
  // (releases) a live form of the same name.
  explicit CDefWind(int16_t nameId);
  ~CDefWind() override;

  void *GetInterface(int id) override;

  // ---- IFormProps ----
  int32_t Moveable(int32_t value, int set) override { return FormOption(kFormOptionMoveable, value, set); }
  int32_t Sizeable(int32_t value, int set) override { return FormOption(kFormOptionSizeable, value, set); }
  int32_t SysMenu(int32_t value, int set) override { return FormOption(kFormOptionSysMenu, value, set); }
  int32_t Visible(int32_t value, int set) override;
  int32_t WindowState(int32_t value, int set) override;
  const char *StatusMessage(const char *value, int set) override;
  const char *Title(const char *value, int set) override;
  long double Left(long double value, int set) override;
  long double Top(long double value, int set) override;
  long double Width(long double value, int set) override;
  long double Height(long double value, int set) override;
  const char *Color(const char *value, int set) override;
  int32_t EscExit(int32_t value, int set) override;
  const char *FormFileName() override { return nullptr; }
  void View(CVar &value, int set) override;
  void DesignView(CVar &value, int set) override;
  int32_t MousePointer(int32_t value, int set) override;
  int32_t ScrollBar(int32_t value, int set) override;
  ISupports *First() override;
  ISupports *ActiveControl(ISupports *value, int set) override;
  ISupports *NextObj() override;
  int32_t Close(const CMethodArguments &arguments) override;
  int32_t Open() override;
  int32_t ReleaseForm() override;
  void ReadModal(CVar &result) override;
  int32_t ReservedSlot1() override { return 0; }
  ISupports *ActiveControlObject() override { return nullptr; }
  long double FirstControlBottom() override;
  long double FirstControlRight() override;
  const char *MenuFile(const char *, int) override { return nullptr; }
  int32_t ReservedSlot2() override { return 0; }
  void SetRectFromArgs(const CMethodArguments &arguments) override;

  // ---- IRunMode, IGetFormObj, IContext ----
  int GetStateBit2() override { return m_runMode; }
  ISupports *GetFormObject() override;
  int GetFormState() override { return m_ready; }
  int ActivateContext() override;
  // Row notices reach the form through its window; without one it hears
  // none.
  HWND GetTableWindowHandle() override { return m_hWnd; }
  bool DeferRowNotice(uint32_t message) override;

  // ---- IHTMLForm ----
  void SubmitPostedData(const std::vector<std::string> &entries, const std::string &pressedButton) override;
  // The form's page for the request being served: its header fields from
  // the form's properties, its shown controls' fragments laid out.
  void RenderHtmlPage() override;

  // The script face, with a reference for the caller; made when the form
  // has none.
  ISupports *NewScriptFace();
  // The script face (not counted), null once it let go of the form.
  ISupports *ScriptObject();
  CFormAg &Aggregate() { return *m_aggregate; }
  int16_t NameId() const { return m_nameId; }
  int32_t ListIndex() const { return m_listIndex; }
  int32_t OpenCount() const { return m_openCount; }
  bool IsRunning() const { return m_runMode; }
  // Cleared while the designer's overlay lies over the window.
  void SetRunMode(bool running) { m_runMode = running; }
  bool HasWindow() const { return m_hWnd != nullptr; }
  // The form's MDI property; its window is an MDI child only when there is
  // an MDI frame to hold it.
  bool IsMdi() const { return m_mdi; }
  void SetMdi(bool mdi) { m_mdi = mdi; }
  int32_t Session() const { return m_session; }
  // The browser session whose request made the form (-1 outside requests).
  int32_t ServedSessionId() const { return m_servedSessionId; }

  // ---- IControlContainer ----
  int32_t GetControlCount() override { return static_cast<int32_t>(m_controls.size()); }
  COrvikPanelObject *GetControl(int32_t index) override;
  int IsReportContainer() override { return 0; }
  void AddControl(COrvikPanelObject *control) override;
  int32_t MoveControlOrder(int32_t from, int32_t to) override;
  void RemoveEntryAt(int32_t index) override;
  int32_t FindControlIndex(COrvikPanelObject *control) override;
  int32_t GetScrollX() override { return m_horizontalOffset; }
  int32_t GetScrollY() override { return m_verticalOffset; }
  // The character cell of the form's font.
  int32_t GetRowHeight() override;
  int32_t GetCharWidth() override;
  int HasControlNamed(const char *name) override;
  int32_t GetPageNo() override;
  ISupports *GetObjectOfView() override { return ScriptObject(); }
  int32_t GetMetric() override;
  // The scale-unit conversions of the form's metric and character cell.
  int32_t UnitsToPixelsX(long double value) override;
  int32_t UnitsToPixelsY(long double value) override;
  long double PixelsToUnitsX(long double pixels) override;
  long double PixelsToUnitsY(long double pixels) override;
  ISupports *GetTopObject() override { return ScriptObject(); }
  int IsContainerRunning() override { return m_runMode; }
  IFormServices *GetFormServices() override { return this; }
  IControlWindowHost *GetWindowHost() override { return this; }
  // The form's surface behind the control's window, as the form paints it
  // around the window (form_window_paint.cpp).
  void PaintControlBackground(COrvikPanelObject *control, HDC dc) override;

  // ---- What the controls' windows ask (form_control_host.cpp) ----
  // A control's notification goes back to the control, a command of the
  // form's window menu to RunMenuCommand.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  HWND GetOwnerWnd() override { return SurfaceWindow(); }
  COrvikPanelObject *GetCurrentControl() override { return m_currentControl; }
  void SetCurrentControl(HWND window) override;
  HBRUSH GetBackgroundBrush() override;
  void ShowStatusLine(const char *text) override;
  // Enter in a control: its value committed, a push button pressed, else
  // the form's OnSelection with the control's id.
  void OnControlEnter(COrvikPanelObject &control) override;
  void FormHelp() override;
  const char *FormHelpFile() override;
  const char *FormStatusText() override { return m_statusMessage.c_str(); }
  bool SetReadyBit(bool on) override { return std::exchange(m_ready, on); }
  // A form window is designed only as the workspace's form (which shows
  // the handles through its designer); this one shows none.
  void ShowDesignHandles(COrvikPanelObject &, const RECT *) override {}

  // ---- IFormServices (form_record_checks.cpp) ----
  bool SetReady(bool ready) override;
  bool HasFormWindow() override { return HasWindow(); }
  ISupports *FormWindowObject() override { return static_cast<CSupports *>(this); }
  bool EchoesServedControls() override;
  void SetFirstControl(COrvikPanelObject *control) override { m_firstControl = control; }
  void SetPendingFocus(COrvikPanelObject *control) override { m_pendingFocus = control; }
  COrvikPanelObject *PendingFocus() const { return m_pendingFocus; }
  RECT FormWindowRect() override { return m_rect; }
  void BindToWorkArea(uint16_t workArea) override { GetTableList().AddWindow(workArea, this); }
  bool LockLinkedRecord(COrvikPanelObject &control, bool report, bool resultWhenChanged) override;

  // ---- the form's menu (form_window_menus.cpp) ----
  COrvikWinMenu *RootMenu() override { return m_rootMenu; }
  void SetRootMenu(COrvikWinMenu *menu) override { m_rootMenu = menu; }
  void RefreshMenu() override;
  void RemoveMenu() override;
  void ForgetMenuBarItem(COrvikWinMenu *menu) override;
  int32_t NextMenuCommandId() override;
  // The current control runs the edit operation that the menu bar's Edit
  // item of that id stands for.
  void RunEditMenuCommand(int32_t id) override;
  // A menu command: the item of that id fires its onClick, and the form
  // its OnSelection with the id, item or not.
  void RunMenuCommand(int32_t id);
  // A command from a menu or a key: the form's menu runs it; without one,
  // command 2330 (the popup keys) opens the form's popup menu at the
  // current control. False when neither took it.
  bool RunMenuPath(int32_t id);
  // Commands of the frame's bar while it shows this MDI child's menu, and
  // the states of its items there.
  BOOL OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) override;

  // ---- The menu on the main frame (form_frame_menu.cpp) ----
  // An MDI child's built menu goes onto the main frame while the child is
  // active; the frame's own menu comes back when it is not.
  void OnUpdateFrameMenu(BOOL bActive, CWnd *pActivateWnd, HMENU hMenuAlt) override;
  // The built menu onto the frame, when the window is the active MDI child.
  void SetFrameMenu();
  // The frame lets go of the built menu before it is destroyed.
  void DetachMenuBar();
  // Whether the frame's bar shows this form's menu (or the application's
  // for it) now.
  bool ShowsMenuOnFrame();
  // The main frame's key table: under a running form's menu its own keys
  // would run the workspace's commands, so while the active MDI child shows
  // a form's menu on the frame's bar, or a form has a popup window of its
  // own, the frame holds its small table of window keys (1145); its own
  // table otherwise.
  static void UpdateFrameKeys();

  // ---- Popup menus and the popup keys (form_popup_menu.cpp) ----
  // The form's PopupMenu opened at a point of the client area in pixels;
  // a call while one is open does nothing.
  void ShowPopupMenuAt(POINT client);
  // The popup at the centre of the current control; nothing without one.
  void ShowPopupMenuAtControl();

  // ---- Menu states, status texts and help (form_menu_help.cpp) ----
  // The menu bar's Edit items enabled as the current control can cut,
  // copy, paste and undo.
  void UpdateEditMenuItems();
  // The bar's OnInitMenu; its errors never leave the menu.
  void RunMenuBarInitEvent();
  // Help for the item last selected in the form's menu; at most one in
  // 250 ms. Answers 1 when the form has a menu to give help on.
  int32_t MenuHelp();
  // The status text of the form's menu item with that id; "" for none.
  const char *MenuItemStatusText(int32_t id);
  // The shortcut keys of the form's menu come before the frame's.
  BOOL PreTranslateMessage(MSG *pMsg) override;
  // Whether the form may close or leave its record: its CanClose event,
  // then its current control's Valid event.
  bool CanCloseForm();
  // The work areas (from 0) of the form's table-linked controls, each once,
  // appended to `areas`.
  void CollectControlAreas(std::vector<uint16_t> &areas);
  bool IsInsideValidation() const { return m_insideValidation; }
  // The events of a closing running form: onBlur of the current control
  // and the form, onServerUnload of the form and of the controls that hear
  // it; the queued tasks run, and the form is no longer ready. A handler's
  // error ends only that handler. Then, in either mode, the form's program
  // file is let go of once.
  void FireCloseEvents();
  // How often the form's program file is loaded for it (see
  // LoadProcedureFile).
  int32_t LoadedProcedureFiles() const { return m_loadedProcedureFiles; }
  // After an error the user chose to end: a form never opened is closed
  // and its script object released (1); an opened one is left alone (0).
  // (A modal read, during which it answers -1, needs a window.)
  int32_t CloseFormAfterError();
  // A new "Elements" collection of the controls that have names, the old
  // one emptied; its script object, not counted.
  ISupports *RebuildElements();
  COrvikPanelObject *CurrentControl() const { return m_currentControl; }
  void SetCurrentControl(COrvikPanelObject *control) { m_currentControl = control; }
  COrvikPanelObject *FirstControl() const { return m_firstControl; }
  // A window option bit as a logical property.
  int32_t FormOption(uint16_t bit, int32_t value, int set);

  // ---- The window (form_window_create.cpp) ----
  // Makes the form's window, an MDI child of the main frame when the form
  // is one and a frame exists, else a popup; a modal read's is a popup
  // (a dialog frame when it has neither scroll bars nor a window state).
  // Raises 292 when the window cannot be made.
  bool CreateFormWindow(bool modal, UINT id = 0, void *parameter = nullptr);
  // The controls' windows in z order: control 0 on top.
  void RestackControlWindows();
  // The window of a control: the child with the control's window id.
  HWND ControlWindowHandle(COrvikPanelObject *control) const;
  // The title, or the default text when it is empty.
  std::string FormTitle() const;
  // The window rectangle whose client area is `client`.
  RECT AdjustRectForFrame(const RECT &client) const;

  // ---- Building and tearing down (form_lifecycle.cpp) ----
  // Whether the form takes windows now: a form served without serverEcho
  // takes none.
  bool MayCreateWindowNow();
  // Builds every control's window; an error a control's window raises with
  // its error kept for later (a pending login) stops nothing: the first is
  // raised once all are built.
  void BuildControlWindows();
  // Whether the control may become current when the windows are built: one
  // that takes the focus, a radio only of a group with a checked button,
  // a push button only when it is no speed-bar button.
  bool BuildCountsForFocus(COrvikPanelObject *control);
  // Width and height from the controls' extent plus two cells.
  void FitToControls();
  void CenterOnScreen();
  // A modal read's system menu keeps Move and Close only.
  void RemoveSystemMenuItems();
  // Closes the window: the controls' edits saved, the close events fired,
  // the window destroyed; in a modal read, the read ends instead.
  void CloseWindow(int32_t value, bool hide);
  void DestroyFormWindow();
  void DestroyControlWindows();
  void FlushControlEdits(bool destroying);
  void SaveControlAreas();
  // A control's Esc: closes the form when EscExit allows and its record may
  // be left.
  void CloseOnEscape() override;
  bool InModalRead() const { return m_modalActive; }
  // The cursor the MousePointer kind gives the window; null for none.
  HCURSOR Cursor() const { return m_cursor; }
  // The first control, from the current one on, that may take the focus
  // gets it.
  void FocusFirstControl();
  // Enabled, with a visible window, and of a kind that takes the focus.
  bool ControlTakesFocus(COrvikPanelObject *control);
  // The current control (the first that takes it when none is) gets the
  // focus when it is enabled and shown.
  void FocusCurrentControl();
  // After the window was restored or sized normally while running: the
  // current control (the first that takes the focus on the current page
  // when none is) gets the focus when its window shows and lacks it. The
  // form comes forward with it: the window layer activates a popup's window,
  // an MDI child behind the active one is made the active one.
  void FocusControlAfterSizing();
  // The background colour of the form's colour text.
  COLORREF BackgroundColor();

  // ---- Scroll bars and pages (form_window_scroll.cpp) ----
  // The largest left, top, right and bottom edges of the controls on the
  // current page, scrolled contents included.
  RECT GetControlsBounds();
  // Bars by the ScrollBar mode: 0 none, 1 always, 2 while the controls
  // reach past the client area (or the form is scrolled), else disabled.
  void UpdateScrollBars();
  // The current page's control windows shown and the others hidden; the
  // focus leaves a control that went.
  void ShowCurrentPage();
  // The first control in list order that takes the focus and shows on the
  // current page (of a radio group only the checked button); null for none.
  COrvikPanelObject *FindFirstFocusableControl();

  // ---- Row notices (form_row_notices.cpp) ----
  // After the outermost queued script task: the notices it put off, the
  // re-read (else the write) first, then the move, each for every area.
  // True when any was pending.
  bool FlushRowNotices();
  // The visible controls of the area (0xFFFF: every area) show its record
  // again; a list box that sent the change keeps its list. 0 while the
  // window is hidden.
  int32_t RefreshAreaControls(uint16_t workArea, LPARAM sender);
  // The area's controls repaint their values; `full` leaves list boxes.
  void RepaintAreaControls(uint16_t workArea, bool full);
  // The form's CanNavigate: a form that is not ready, or no result, allows.
  bool CanNavigateCheck(uint16_t workArea);

  // ---- Keys of window commands (form_window_keys.cpp) ----
  // The key value (a virtual key with its shift state) runs the window
  // command as the form's menus' commands run.
  void AddAcceleratorEntry(uint16_t keyValue, int32_t commandId);
  // 1 when the key value names a window command (which ran), else 0.
  int32_t RunAccelerator(uint16_t keyValue);
  // With a popup menu, its keys (the menu key, Shift+F10 and the menu key
  // with Shift, Ctrl+Shift or Ctrl+Alt) run the command that opens it.
  void InstallPopupMenuKeys();
  // A key down that names a window command runs it; false for other keys.
  bool RunCommandKey(const MSG &message);

  // ---- Painting (form_window_paint.cpp) ----
  // The form's surface behind its control windows: the background picture
  // and the windowless lines and shapes of the current page.
  void PaintContainer(HDC dc);
  // The form's colour over the region, under what PaintContainer draws.
  virtual void PaintFormSurface(HDC dc, const RECT &region);
  // The window the control windows lie in and the surface is painted on:
  // the form window itself, or the view a workspace form hosts them in.
  virtual HWND SurfaceWindow() const { return m_hWnd; }

  // ---- Painting into another device context (form_paint_into.cpp) ----
  // The form as a printer gets it, from its own corner whatever the
  // scrolling: its lines of the current page, then the shown windows of
  // the controls that paint themselves, each at its place at the form's
  // paint factors.
  void PaintInto(CDC *dc, const RECT *rectangle, UINT flags) override;
  // Device pixels per form unit: the paint scaling's factors while it is
  // set, else the character cell.
  long double PaintZoomX();
  long double PaintZoomY();

 protected:
  // Drops one of the references an open took on the script object.
  void DropOpenHold();
  // Once the window is made, before its controls' windows.
  virtual void OnFormWindowCreated() {}
  // The form's background and nothing of the character cells
  // (form_window_paint.cpp), then its surface behind the control windows.
  void PaintCells(CDC *dc, HFONT font, const RECT &client, const RECT &update, int32_t horizontalOffset,
                  int32_t verticalOffset) override;
  void PaintFormContents(HDC dc);
  void PaintChildWindows(HDC dc, UINT flags);
  void OnClose();
  // The form's OnSize and OnMove hear the new client size and place in the
  // form's unit, scrolled contents included.
  void OnSize(UINT type, int cx, int cy);
  void OnMove(int x, int y);
  void ScrollFormTo(int32_t x, int32_t y);
  LRESULT OnSetCursorMessage(WPARAM wParam, LPARAM lParam);
  // The caption of a running form whose Moveable is false holds no drag.
  LRESULT OnHitTestMessage(WPARAM wParam, LPARAM lParam);
  // A system key releases the mouse capture first.
  LRESULT OnSysKeyDownMessage(WPARAM wParam, LPARAM lParam);
  // A control window's colour question (WM_CTLCOLOR*): its colour text
  // drawn on the form, or the form's own colour for a window that is no
  // control of the form.
  LRESULT OnControlColorMessage(WPARAM wParam, LPARAM lParam);
  // The mouse over the client area (form_mouse.cpp).
  void FireMouseEvent(int event, WPARAM flags, LPARAM lParam);
  void CloseDropDownLists();
  LRESULT DefaultThenMouseEvent(int event, WPARAM wParam, LPARAM lParam);
  LRESULT OnFormLeftDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnFormLeftUp(WPARAM wParam, LPARAM lParam);
  LRESULT OnFormMouseMove(WPARAM wParam, LPARAM lParam);
  LRESULT OnFormLeftDouble(WPARAM wParam, LPARAM lParam);
  LRESULT OnFormRightDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnFormRightUp(WPARAM wParam, LPARAM lParam);
  LRESULT OnFormRightDouble(WPARAM wParam, LPARAM lParam);
  LRESULT OnFormMiddleDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnFormMiddleUp(WPARAM wParam, LPARAM lParam);
  LRESULT OnFormMiddleDouble(WPARAM wParam, LPARAM lParam);
  // Alt and a letter (form_mnemonics.cpp): true when a control took it.
  bool MnemonicKey(char key);
  // The mnemonic, else the window command the letter's key value (with bit
  // 0x100) names.
  bool MnemonicOrCommandKey(char key);
  bool MnemonicMayTake(COrvikPanelObject &control);
  LRESULT OnMenuCharMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnInitMenuMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnMenuSelectMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnEnterIdleMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnSysCommandMessage(WPARAM wParam, LPARAM lParam);
  // form_window_messages.cpp
  // The form's onFocus, once at a time, and the script tasks it queued.
  void FireFormOnFocus();
  LRESULT OnSetFocusMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnQueryEndSessionMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnNcLeftDownMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnCloseDropDownsMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnMayLeaveRecord(WPARAM wParam, LPARAM lParam);
  // A VBX control's event report (form_window_vbx.cpp).
  LRESULT OnVbxEventReport(WPARAM wParam, LPARAM lParam);
  LRESULT OnRecordMoved(WPARAM wParam, LPARAM lParam);
  LRESULT OnRecordWritten(WPARAM wParam, LPARAM lParam);
  LRESULT OnTableClosing(WPARAM wParam, LPARAM lParam);
  LRESULT OnRecordReread(WPARAM wParam, LPARAM lParam);
  LRESULT OnCurrentValueChanged(WPARAM wParam, LPARAM lParam);
  // form_window_activation.cpp
  LRESULT OnActivateMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnMdiActivateMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnNcActivateMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseActivateMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnWindowPosChangingMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnIconEraseBackgroundMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnSysColorChangeMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnRaisePendingErrorMessage(WPARAM wParam, LPARAM lParam);
  // The user's scrolling in whole steps of the form's character width and
  // row height (form_window_scroll.cpp); a control's own bar is left alone.
  LRESULT OnFormScroll(int bar, WPARAM wParam, LPARAM lParam);
  // The step of the user's scrolling in pixels: a running form's character
  // across, its row down.
  virtual int32_t UserScrollStep(bool across);
  // After the user's scrolling moved the contents.
  virtual void AfterUserScroll() {}
  LRESULT OnFormVerticalScroll(WPARAM wParam, LPARAM lParam);
  LRESULT OnFormHorizontalScroll(WPARAM wParam, LPARAM lParam);
  // The workspace's record commands on a running form
  // (form_window_record_commands.cpp): they work on the form's rowset, or
  // on the current work area of the session when the form has none; each
  // has its rule for enabling and naming the menu item or button.
  // The table dialogs on the form's rowset
  // (form_window_table_dialogs.cpp).
  void OnTableDialogCommand(UINT id);
  void OnUpdateTableDialogCommand(CCmdUI *pCmdUI);
  void OnFirstRowCommand();
  void OnLastRowCommand();
  void OnNextRowCommand();
  void OnPreviousRowCommand();
  void OnAddRowCommand();
  void OnEditRowCommand();
  void OnSaveRowCommand();
  void OnAbandonRowCommand();
  void OnDeleteRowCommand();
  void OnLockRowCommand();
  void OnRequeryCommand();
  void OnLocateCommand();
  void OnFilterCommand();
  void OnClearFilterCommand();
  void OnUpdateRowMoveCommand(CCmdUI *pCmdUI);
  void OnUpdateAddRowCommand(CCmdUI *pCmdUI);
  void OnUpdateEditRowCommand(CCmdUI *pCmdUI);
  void OnUpdateSaveRowCommand(CCmdUI *pCmdUI);
  void OnUpdateAbandonRowCommand(CCmdUI *pCmdUI);
  void OnUpdateDeleteRowCommand(CCmdUI *pCmdUI);
  void OnUpdateRequeryCommand(CCmdUI *pCmdUI);
  void OnUpdateLockRowCommand(CCmdUI *pCmdUI);
  // Enabled while the current work area is in use.
  void OnUpdateTableDriverCommand(CCmdUI *pCmdUI);
  void OnUpdateDisabledCommand(CCmdUI *pCmdUI);
  // Leaves the item as it is, for the class library's rule.
  void OnUpdateLeftCommand(CCmdUI *) {}
  void OnUpdateLocateCommand(CCmdUI *pCmdUI);
  void OnUpdateFilterCommand(CCmdUI *pCmdUI);
  void OnUpdateClearFilterCommand(CCmdUI *pCmdUI);
  void OnUpdateRowStatePane(CCmdUI *pCmdUI);
  // A failed locate or filter: the text that says nothing was found, then
  // one row back.
  void ReportNothingFound();
  // The form's rowset; null without one.
  IRowSetProps *FormRowsetProps();
  // No current control, or one whose value may be left.
  bool CurrentControlAcceptsLeaving();
  // The list boxes' questions (form_list_box_messages.cpp): owner-drawn
  // rows measured and drawn by the list box they belong to, and the arrow
  // keys wrapping at a list's ends.
  LRESULT OnMeasureItemMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnDrawItemMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnVKeyToItemMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  // Every control still listed ends with the form.
  void DestroyControls();
  // After the form's font changed: the cell is measured again and the
  // form keeps its width and height in its own units.
  void ApplyFontChange();
  // The form object outlives its window: references, not the window, end it.
  void PostNcDestroy() override {}

 private:
  // While a running form is open, the program file it was made by (the
  // file of its class, or of the program that made a plain form) stays
  // loaded as a procedure file, so that its event handlers find the
  // file's functions after that program ended. Each open loads it once
  // more; each close lets one load go, the others' stay.
  void LoadProcedureFile();
  void UnloadProcedureFile();
  // The close events of a running form (FireCloseEvents without the
  // unload).
  void FireRunModeCloseEvents();
  void SetSizeCentered(long double width, long double height);
  bool WindowInNormalState() const;
  // The stored rectangle takes the window's place and its client's size.
  void RefreshRectFromWindow();
  // The window goes to the stored rectangle, its frame around it.
  void PlaceWindow();
  void ShowInWindowState(int32_t state);
  // Pixels beyond 32767 either way raise 192 for a running form; a designed
  // one is clamped.
  int32_t CheckedPixelOffset(int32_t pixels);
  // The elements collection let go of, emptied first: a script that still
  // holds it holds no control that went.
  void DropElements();
  void MeasureCell();
  static void OnFormFontChanged(void *form, ISupports *font, int code);
  void OpenFormCore(bool showWithoutActivation, bool modal);
  void ModalReadLoop();
  void PumpModalMessages();
  void ApplySetView(const std::string &text);

  int32_t m_listIndex = -1;
  int16_t m_nameId = -1;
  int32_t m_openerIndex = -1;
  std::string m_statusMessage;
  std::string m_title;
  std::string m_color = "silver";
  std::string m_view;
  std::string m_designView;
  RECT m_rect{};
  DWORD m_style = WS_CHILD | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW;
  DWORD m_exStyle = 0;
  bool m_modalActive = false;
  bool m_buildingControls = false;
  bool m_closingThroughMessage = false;
  int32_t m_widthPixels = -1;
  int32_t m_heightPixels = -1;
  uint16_t m_options = 63;
  int32_t m_windowState = 0;
  int32_t m_scrollBar = 2;
  int32_t m_mousePointer = 0;
  HCURSOR m_cursor = nullptr;
  int32_t m_session = 0;
  int32_t m_servedSessionId = -1;
  bool m_runMode = true;
  bool m_visible = true;
  bool m_escExitCleared = false;
  bool m_mdi = true;
  bool m_ready = false;
  bool m_closedDuringOpen = false;
  bool m_openedOnce = false;
  int32_t m_openCount = 0;
  int32_t m_openHolds = 0;
  // The program file that was running when the form was made; "" for a
  // form made at the prompt.
  std::string m_procedureFile;
  int32_t m_loadedProcedureFiles = 0;
  CVar m_modalResult{};
  COrvikFont *m_font;
  int m_fontAdvice = -1;
  bool m_fontChanged = false;
  long double m_widthBeforeFont = 0;
  long double m_heightBeforeFont = 0;
  // Each control's left, top, width and height in the form's unit, read
  // before the font changed; lines keep their ends as they are.
  struct ControlUnits {
    COrvikPanelObject *control;
    long double left, top, width, height;
  };
  std::vector<ControlUnits> m_controlsBeforeFont;
  // The cell of the form's font object, which its scale units follow.
  int32_t m_charWidth = 0;
  int32_t m_charHeight = 0;
  COrvikWinMenu *m_rootMenu = nullptr;
  // The window menu built from the tree; none while the form has no window.
  HMENU m_windowsMenu = nullptr;
  // The window whose bar holds it: the window layer destroys a bar with
  // its window.
  HWND m_windowsMenuWindow = nullptr;
  // The built menu let go of: destroyed unless it died with its window.
  void DropWindowsMenu();
  bool WindowsMenuAlive() const;
  // The shortcut keys of the tree's items as the window's accelerators.
  void RegisterMenuShortcuts();
  int32_t m_menuCommandCounter = 0;
  // The PopupMenu whose items' keys the accelerators hold: they follow it.
  // Compared only.
  const ISupports *m_popupKeysFor = nullptr;
  // The native menu of the form's PopupMenu; null for none.
  COrvikWinMenu *PopupMenuObject();
  // A popup opened by the form is showing.
  bool m_showingPopup = false;
  // The shortcut keys of the items of the form's PopupMenu, which the
  // accelerators then follow.
  void AddPopupMenuShortcuts(std::vector<ACCEL> &entries);
  // The menus outlive the form while scripts hold them: they are told.
  void DetachMenus();
  std::unique_ptr<CFormAg> m_aggregate;
  // In tab and z order; the list does not count its controls.
  std::vector<COrvikPanelObject *> m_controls;
  COrvikPanelObject *m_firstControl = nullptr;
  COrvikPanelObject *m_currentControl = nullptr;
  COrvikPanelObject *m_pendingFocus = nullptr;
  bool m_insideValidation = false;
  // While the form's onFocus runs.
  bool m_firingOnFocus = false;
  // Row notices put off until the outermost queued script task ends.
  bool m_pendingReread = false;
  bool m_pendingWrite = false;
  bool m_pendingMove = false;
  // Key values of window commands (kind 2 of the form's accelerators).
  std::map<uint16_t, int32_t> m_commandKeys;
  ISupports *m_elements = nullptr;  // counted script object of the collection
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds the form
};

// WinHelp on a help file by a help id: the contents for an empty id, the
// context number after a leading "#", else a partial-key search. Nothing
// without a file.
void OpenHelpTopic(HWND window, const std::string &file, const std::string &id);
// The item id of the last WM_MENUSELECT, program-wide, for menu help.
void RememberSelectedMenuItem(int32_t id);
// Menu help for the frame's active MDI child when it is a form; else 0.
int32_t ActiveFormMenuHelp();
// The menus find the main frame through this from now on.
void InstallApplicationMenuFrame();
// The menu built from the application menu's tree; null for none.
HMENU BuiltApplicationMenu();
// The running program's window menu (the application menu) onto the main
// frame's bar, when one exists and the bar does not show it already.
void ActivateWindowMenu();
// A menu onto the frame's bar, the list of windows going into the given
// window menu (null: the frame's own), which must outlive the bar's menu;
// null for none shows no menu.
void ShowMenuOnFrameBar(CMDIFrameWnd &frame, HMENU menu, HMENU windowMenu);
// What the shell does after a form's window closed (its run-state update,
// with the re-show flag when the close may have left no window shown): the
// floor above installs it; nothing until then.
void SetAfterFormRunHandler(void (*handler)(bool reshow));
void NotifyAfterFormRun(bool reshow);

// The cursor of a MousePointer kind: 0 and 1 the arrow, 2-11 the system's
// shapes, any other none.
HCURSOR FormPointerCursor(int32_t kind);
// The window style bits the window options ask for.
DWORD ApplyWindowOptionStyles(DWORD style, uint16_t options);
// The list index of the form with that window, searched from the end; -1.
int32_t FindFormByWindowHandle(HWND window);
// At shutdown: every form's window torn down, the last first.
void CloseAllFormWindows();
// When the outermost queued script task ends: the row notices the forms put
// off are shown.
void FlushRowNoticesOfTask(ISupports *object);
// The list index of the form whose modal read runs; -1 when none.
int32_t ModalFormIndex();
// The modal reads running now.
int32_t ModalReadDepth();
void SetModalFormIndex(int32_t index);

// The program's form list, in creation order.
int32_t FormWindowCount();
CDefWind *GetFormWindowAt(int32_t index);
// The list index of the form of that name id that the request being served
// made (outside requests: a form made outside them); -1 for none or for id
// -1. A server agent serves many browser users, and a name one of them uses
// never reaches another's form.
int32_t FindFormByNameId(int16_t nameId);
// One less than the smallest name id at most 0 that a form holds.
int16_t NextGeneratedNameId();

const ClassDescriptor &FormClass();
// "Form::Form": no argument for an unnamed form, or its name (text or
// number).
ISupports *NewForm(int32_t count, ...);
