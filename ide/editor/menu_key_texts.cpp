// The key texts a code-editor document template writes after its menu items:
// the keys of the template's accelerator table, in the resource library's
// words ("Ctrl+", "PgUp", ...).
#include <cstdio>
#include <cstring>

#include "foundation/locale.h"
#include "ide/editor/editor_host.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/string.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/menu.h"

namespace editor {
namespace {

// Upper bound on the entries copied from one accelerator table; entries past it get no key text
// and are not handed back to the caller.
constexpr int kMaxAccelerators = 64;
// Longest item text kept, without the terminator: the read buffer has one byte more, and
// AppendAcceleratorKeyText cuts at the same length.
constexpr size_t kMaxItemText = 128;

enum KeyTextString : UINT {
  kTextCtrl = 32800,
  kTextShift = 32801,
  kTextAlt = 32802,
  kTextPageUp = 32817,
  kTextPageDown = 32818,
  kTextDelete = 32819,
  kTextInsert = 32821,
  kTextKeypadPlus = 32840,
  kTextKeypadMinus = 32841,
  kTextKeypadStar = 32842,
};

std::string ResourceText(UINT id) {
  CString text;
  text.LoadString(id);
  return std::string(static_cast<const char *>(text));
}

// Walks the menu depth first, going down into each popup instead of labelling it. For an ordinary
// item the first accelerator in table order with the item's command id decides the text, so a
// command with two keys shows the earlier one.
void AppendToItems(HMENU menu, const std::vector<ACCEL> &accelerators) {
  int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    if (HMENU popup = GetSubMenu(menu, position)) {
      AppendToItems(popup, accelerators);
      continue;
    }
    UINT state = GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
    if (state & (MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK)) continue;
    UINT id = GetMenuItemID(menu, position);
    for (const ACCEL &accelerator : accelerators) {
      if (accelerator.cmd != id) continue;
      char item[kMaxItemText + 1] = {};
      GetMenuStringA(menu, static_cast<UINT>(position), item, sizeof item, MF_BYPOSITION);
      std::string text = AppendAcceleratorKeyText(item, accelerator);
      // ModifyMenuA replaces the item's flags along with its text, so the grayed, disabled and
      // checked bits read above are passed back; without them the item would lose that state.
      ModifyMenuA(menu, id, MF_BYCOMMAND | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), id,
                  text.c_str());
      break;
    }
  }
}

}  // namespace

// Builds "item TAB keys". Modifiers come in the order Shift, Ctrl, Alt, whatever the table says.
// With a resource text of "Ctrl+", the item "Save" and a virtual key 'S' with FCONTROL give
// "Save", a tab and "Ctrl+S".
std::string AppendAcceleratorKeyText(const std::string &itemText, const ACCEL &accelerator) {
  std::string text = itemText.substr(0, std::min(itemText.size(), kMaxItemText));
  // Key text already behind the last tab is dropped first, so a repeated call replaces it and does
  // not add a second one.
  size_t tab = text.rfind('\t');
  if (tab != std::string::npos) text.erase(tab);
  std::string keys;
  if (accelerator.fVirt & FSHIFT) keys += ResourceText(kTextShift);
  if (accelerator.fVirt & FCONTROL) keys += ResourceText(kTextCtrl);
  if (accelerator.fVirt & FALT) keys += ResourceText(kTextAlt);
  WORD key = accelerator.key;
  if (accelerator.fVirt & FVIRTKEY) {
    switch (key) {
      case 0x21: keys += ResourceText(kTextPageUp); break;
      case 0x22: keys += ResourceText(kTextPageDown); break;
      case 0x2D: keys += ResourceText(kTextInsert); break;
      case 0x2E: keys += ResourceText(kTextDelete); break;
      case 0x6A: keys += ResourceText(kTextKeypadStar); break;
      case 0x6B: keys += ResourceText(kTextKeypadPlus); break;
      case 0x6D: keys += ResourceText(kTextKeypadMinus); break;
      default:
        // Function keys are numbered from their virtual code: 0x74 - 0x70 + 1 = 5 gives "F5", and
        // 0x87 gives "F24".
        if (key >= 0x70 && key <= 0x87)
          keys += "F" + std::to_string(key - 0x70 + 1);
        else
          keys += static_cast<char>(key & 0xFF);
    }
  } else {
    // Without FVIRTKEY the key is a character code, and adding 64 turns a control code into its
    // letter: 19 + 64 = 83, 'S'.
    keys += static_cast<char>((key + 64) & 0xFF);
  }
  LocaleNativeToAnsi(keys.data(), keys.data(), static_cast<int>(keys.size()));
  return text + "\t" + keys;
}

// The list is emptied before the table is looked up, so a template without a table leaves the
// caller with no accelerators and the menu as it was.
void UpdateMenuKeyTexts(UINT templateId, HMENU menu, int offset, std::vector<ACCEL> &accelerators) {
  accelerators.clear();
  HACCEL table = LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(templateId + offset));
  if (!table) return;
  ACCEL entries[kMaxAccelerators];
  int count = CopyAcceleratorTableA(table, entries, kMaxAccelerators);
  accelerators.assign(entries, entries + std::max(count, 0));
  if (!accelerators.empty()) AppendToItems(menu, accelerators);
}

}  // namespace editor
