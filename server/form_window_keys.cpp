// Keys the form window answers itself: keys standing for a window command
// (the form's popup-menu keys), which run the command as a menu would.
#include <cstdint>

#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/key_codes.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"

namespace {

// The command that opens the form's popup menu at its current control.
constexpr int32_t kFormKeysPopupCommand = 2330;
// The menu key alone, with Shift, with Ctrl+Shift and with Ctrl+Alt, and
// Shift+F10.
constexpr uint16_t kFormPopupMenuKeyValues[] = {93, 349, 861, 1629, 377};
// The notification word of a command that comes from an accelerator.
constexpr WORD kFormAcceleratorNotification = 1;

}  // namespace

void CDefWind::AddAcceleratorEntry(uint16_t keyValue, int32_t commandId) { m_commandKeys[keyValue] = commandId; }

int32_t CDefWind::RunAccelerator(uint16_t keyValue) {
  const auto entry = m_commandKeys.find(keyValue);
  if (entry == m_commandKeys.end()) return 0;
  // As an accelerator's command, without a control window: the command
  // takes the menus' way.
  OnCommand(MAKEWPARAM(static_cast<WORD>(entry->second), kFormAcceleratorNotification), 0);
  return 1;
}

void CDefWind::InstallPopupMenuKeys() {
  if (!m_aggregate->PopupMenu(nullptr, 0)) return;
  for (uint16_t key : kFormPopupMenuKeyValues) AddAcceleratorEntry(key, kFormKeysPopupCommand);
}

bool CDefWind::RunCommandKey(const MSG &message) {
  if (m_commandKeys.empty() || (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)) return false;
  // The program's key value: the virtual key and the shift state above it.
  uint32_t keyValue = static_cast<uint32_t>(message.wParam) & 0xFF;
  if (::GetKeyState(VK_SHIFT) < 0) keyValue |= kKeyShift;
  if (::GetKeyState(VK_CONTROL) < 0) keyValue |= kKeyCtrl;
  if (::GetKeyState(VK_MENU) < 0) keyValue |= kKeyAlt;
  return RunAccelerator(static_cast<uint16_t>(keyValue)) != 0;
}
