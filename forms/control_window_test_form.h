// A small form for control-window tests: a plain white top-level window
// as the owner of its controls, pixels as its unit, its list owning the
// controls, and a record of what the controls asked of it. Test-only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "forms/control_container.h"
#include "forms/control_window_host.h"
#include "forms/form_services.h"
#include "forms/panel_object.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"

// The form's surface is white, so that dark borders show against it.
// It hands its controls' notifications back to them, as a form window does.
inline LRESULT CALLBACK WhiteFormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && ReflectControlNotification(wParam, lParam)) return 0;
  if (message != WM_ERASEBKGND) return DefWindowProcA(hwnd, message, wParam, lParam);
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  return 1;
}

// A control shown as a plain button window of the window layer.
class CWindowTestControl : public COrvikPanelObject {
 public:
  CWindowTestControl(IControlContainer *container, int32_t kind, RECT rect) : COrvikPanelObject(container, kind, -1) {
    SetRect(rect.left, rect.top, rect.right, rect.bottom);
    SetStyle(kControlStyleTabStop);
  }
  const char *WindowClassName() override { return className; }
  const char *className = "BUTTON";
};

// The form around the controls: a plain top-level window as their owner,
// pixels as its unit, and a record of what the controls asked of it.
class CWindowTestForm : public IControlContainer, public IFormServices, public IControlWindowHost, public CSupports {
 public:
  // Forms that live side by side need classes of their own names.
  explicit CWindowTestForm(const std::string &className = "ControlWindowTestForm")
      : m_class(className.c_str(), &WhiteFormProc) {
    owner = CreateWindowExA(0, m_class.name(), "Form", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, nullptr, nullptr,
                            nullptr, nullptr);
  }
  ~CWindowTestForm() {
    DropControls();
    if (IsWindow(owner)) DestroyWindow(owner);
  }

  // Each control's end takes it out of the list.
  void DropControls() {
    while (!controls.empty()) controls.back()->Release();
  }
  COrvikPanelObject &At(int32_t index) { return *controls[static_cast<size_t>(index)]; }

  CWindowTestControl *Add(int32_t kind, RECT rect) {
    auto *control = new CWindowTestControl(this, kind, rect);
    control->CreateControlWindow();
    return control;
  }

  // IControlContainer: the list owns its controls.
  int32_t GetControlCount() override { return static_cast<int32_t>(controls.size()); }
  COrvikPanelObject *GetControl(int32_t index) override {
    return index >= 0 && index < GetControlCount() ? controls[static_cast<size_t>(index)] : nullptr;
  }
  int IsReportContainer() override { return 0; }
  void AddControl(COrvikPanelObject *control) override { controls.push_back(control); }
  int32_t MoveControlOrder(int32_t, int32_t to) override { return to; }
  void RemoveEntryAt(int32_t index) override { controls.erase(controls.begin() + index); }
  int32_t FindControlIndex(COrvikPanelObject *control) override {
    for (size_t i = 0; i < controls.size(); ++i)
      if (controls[i] == control) return static_cast<int32_t>(i);
    return -1;
  }
  int32_t GetScrollX() override { return 0; }
  int32_t GetScrollY() override { return 0; }
  int32_t GetRowHeight() override { return 1; }
  int32_t GetCharWidth() override { return 1; }
  int HasControlNamed(const char *) override { return 0; }
  int32_t GetPageNo() override { return 1; }
  ISupports *GetObjectOfView() override { return nullptr; }
  int32_t GetMetric() override { return 6; }
  int32_t UnitsToPixelsX(long double value) override { return static_cast<int32_t>(value * pixelsPerUnit); }
  int32_t UnitsToPixelsY(long double value) override { return static_cast<int32_t>(value * pixelsPerUnit); }
  long double PixelsToUnitsX(long double pixels) override { return pixels / pixelsPerUnit; }
  long double PixelsToUnitsY(long double pixels) override { return pixels / pixelsPerUnit; }
  ISupports *GetTopObject() override { return topObject; }
  int IsContainerRunning() override { return running; }
  IFormServices *GetFormServices() override { return this; }
  IControlWindowHost *GetWindowHost() override { return this; }

  // IFormServices
  bool SetReady(bool on) override { return std::exchange(ready, on); }
  bool HasFormWindow() override { return true; }
  ISupports *FormWindowObject() override { return this; }
  bool EchoesServedControls() override { return true; }
  void SetPendingFocus(COrvikPanelObject *) override {}
  void SetFirstControl(COrvikPanelObject *) override {}
  RECT FormWindowRect() override { return RECT{0, 0, 200, 120}; }
  void BindToWorkArea(uint16_t) override {}
  bool LockLinkedRecord(COrvikPanelObject &, bool, bool) override { return true; }
  // A test form holds no menu.
  COrvikWinMenu *RootMenu() override { return nullptr; }
  void SetRootMenu(COrvikWinMenu *) override {}
  void RefreshMenu() override {}
  void RemoveMenu() override {}
  void ForgetMenuBarItem(COrvikWinMenu *) override {}
  int32_t NextMenuCommandId() override { return 1; }
  void RunEditMenuCommand(int32_t) override {}

  // IControlWindowHost
  HWND GetOwnerWnd() override { return owner; }
  COrvikPanelObject *GetCurrentControl() override { return COrvikPanelObject::FromWindow(current); }
  void SetCurrentControl(HWND window) override { current = window; }
  HBRUSH GetBackgroundBrush() override { return static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)); }
  void ShowStatusLine(const char *text) override { statusLine = text; }
  void OnControlEnter(COrvikPanelObject &control) override { entered.push_back(FindControlIndex(&control)); }
  void CloseOnEscape() override { ++escapes; }
  void FormHelp() override {}
  const char *FormHelpFile() override { return ""; }
  const char *FormStatusText() override { return "form status"; }
  bool SetReadyBit(bool on) override { return std::exchange(readyBit, on); }
  void ShowDesignHandles(COrvikPanelObject &, const RECT *handles) override {
    shownHandles.assign(handles, handles + COrvikPanelObject::kDesignHandleCount);
  }

  void *GetInterface(int) override { return nullptr; }

  // The index of the control whose window has the focus; -1 for none.
  int32_t Focused() {
    COrvikPanelObject *control = COrvikPanelObject::FromWindow(GetFocus());
    return control ? FindControlIndex(control) : -1;
  }

  HWND owner = nullptr;
  HWND current = nullptr;
  std::vector<RECT> shownHandles;
  ISupports *topObject = nullptr;
  std::vector<COrvikPanelObject *> controls;
  std::vector<int32_t> entered;
  std::string statusLine;
  int escapes = 0;
  bool ready = true;
  bool readyBit = true;
  // A designed form (0) shows what a running one hides; its unit may be
  // larger than a pixel.
  int running = 1;
  long double pixelsPerUnit = 1;

 private:
  TestWindowClass m_class;
};

