// What the editor's tests share: the standard kernel wired into a view's
// settings, the resource library and editor host a window needs, and how a
// test reads an editor's text and its commands' state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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
