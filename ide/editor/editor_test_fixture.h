// What the editor's tests share: the standard kernel wired into a view's
// settings, the resource library and editor host a window needs, and how a
// test reads an editor's text and its commands' state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "foundation/resource_library.h"
#include "foundation/settings_test_support.h"
#include "ide/editor/editor_host.h"
#include "ide/editor/kernel/editor_settings.h"
#include "ide/editor/kernel/kernel_api.h"
#include "ide/editor/kernel/kernel_status.h"
#include "ide/editor/scriv_editor.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/resource_handle.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

namespace editor {

// Points `settings` at the standard kernel's entry points; the caller frees
// the kernel after the last view made with them.
inline edit_kernel::IDEEditAPI *UseStandardKernel(edit_kernel::EditorSettings &settings) {
  edit_kernel::IDEEditAPI *api = edit_kernel::GetStandardEditKernelApi();
  settings.api = api;
  settings.CreateKernelInstance = api->CreateKernelInstance;
  settings.ExecuteKernelCommands = api->ExecuteKernelCommands;
  settings.DestroyKernelInstance = api->DestroyKernelInstance;
  settings.GetBlockInfo = api->GetBlockInfo;
  settings.GetDisplayLine = api->GetDisplayLine;
  return api;
}

// The view's lines joined by `separator`.
inline std::string ViewText(CScrivEditor *view, const char *separator = "\n") {
  std::string all;
  for (int32_t line = 1; line <= static_cast<int32_t>(view->Status()->lineCount); ++line)
    all += (line > 1 ? separator : "") + view->LineText(line);
  return all;
}

// Whether the command is enabled, as its menu item would be updated.
inline bool CommandEnabled(CScrivEditor *view, UINT id) {
  struct Probe : CCmdUI {
    void Enable(BOOL on) override { enabled = on != FALSE; }
    bool enabled = false;
  } probe;
  probe.m_nID = id;
  probe.DoUpdate(view, FALSE);
  return probe.enabled;
}

// A hidden window that runs an action when its message arrives. Posted just
// before a call that waits in a message loop of its own, the action runs
// inside that wait, where a user would act on the window it opened.
class WaitDriver {
 public:
  WaitDriver()
      : window_(CreateWindowExA(0, windowClass_.name(), "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr)) {}
  ~WaitDriver() {
    action_ = nullptr;
    DestroyWindow(window_);
  }
  WaitDriver(const WaitDriver &) = delete;
  WaitDriver &operator=(const WaitDriver &) = delete;

  void Post(std::function<void()> action) {
    action_ = std::move(action);
    PostMessageA(window_, kRunAction, 0, 0);
  }

 private:
  static constexpr UINT kRunAction = WM_USER + 7;
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunAction && action_) {
      action_();
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }

  static inline std::function<void()> action_;
  TestWindowClass windowClass_{"EditorWaitDriver", Procedure};
  HWND window_;
};

// Editor windows with their resources and the editor host running, over a
// private settings file. A derived fixture tears its windows down before
// calling TearDown here.
class EditorWindowTest : public SettingsFileTest {
 protected:
  void SetUp() override {
    SettingsFileTest::SetUp();
    library = LoadLibraryA("velm0009");
    ASSERT_NE(library, nullptr);
    AfxSetResourceHandle(library);
    SetResourceModule(library);
    ASSERT_TRUE(StartEditorHost());
  }
  void TearDown() override {
    StopEditorHost();
    SetResourceModule(nullptr);
    AfxSetResourceHandle(nullptr);
  }

  HMODULE library = nullptr;
};

// A kernel view's settings over the standard kernel, with the resource
// library its messages come from. A derived fixture drops its views before
// calling TearDown here.
class StandardKernelTest : public testing::Test {
 protected:
  void SetUp() override {
    library = LoadLibraryA("VELM0009.DLL");
    ASSERT_NE(library, nullptr);
    SetResourceModule(library);
    api = UseStandardKernel(settings);
  }
  void TearDown() override {
    if (api) api->free(api);
    SetResourceModule(nullptr);
    FreeLibrary(library);
  }

  HMODULE library = nullptr;
  edit_kernel::IDEEditAPI *api = nullptr;
  edit_kernel::EditorSettings settings;
};

}  // namespace editor
