// The common dialogs' templates in code and the callers' templates.
#include "platform/win32/comdlg/dialog_layout.h"

#include "platform/win32/comdlg/common_dialog_error.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/nls/multi_byte.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/window.h"

// Builds dialog templates in memory, either from measurements in code or from a caller's bytes or
// dialog resource, so that both end up as a DialogTemplate. LayoutDialog gives the frame with no
// controls and LayoutItem gives one control for its item list, both turning their texts into
// UTF-16 through LayoutText. CallerTemplate parses instead of building, and explains a failure
// through its error argument.
std::u16string LayoutText(const std::string &text) {
  std::u16string wide;
  for (char c : text) {
    WCHAR unit = 0;
    MultiByteToWideChar(CP_ACP, 0, &c, 1, &unit, 1);
    wide += static_cast<char16_t>(unit);
  }
  return wide;
}

DialogTemplate LayoutDialog(const std::string &title, short cx, short cy) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;
  t.cx = cx, t.cy = cy;
  t.title = LayoutText(title);
  t.pointSize = 8;
  t.face = u"MS Sans Serif";
  return t;
}

DialogTemplateItem LayoutItem(WORD classOrdinal, WORD id, const std::string &title, DWORD style, short x, short y,
                              short cx, short cy) {
  DialogTemplateItem item;
  item.style = style | WS_CHILD;
  item.x = x, item.y = y, item.cx = cx, item.cy = cy;
  item.id = id;
  item.windowClass.isOrdinal = true;
  item.windowClass.ordinal = classOrdinal;
  item.title.text = LayoutText(title);
  return item;
}

// When bytes are given, module and name are not looked at. Each nullopt comes with a code in
// error, but success leaves error unwritten, so test the optional and not the code.
std::optional<DialogTemplate> CallerTemplate(HINSTANCE module, LPCSTR name, const void *bytes, size_t size,
                                            DWORD &error) {
  std::optional<DialogTemplate> parsed;
  if (bytes) {
    parsed = ParseDialogTemplate(bytes, size);
  } else {
    if (!module) return error = CDERR_NOHINSTANCE, std::nullopt;
    if (!name) return error = CDERR_NOTEMPLATE, std::nullopt;
    HRSRC resource = FindResourceA(static_cast<HMODULE>(module), name, RT_DIALOG);
    HGLOBAL data = resource ? LoadResource(static_cast<HMODULE>(module), resource) : nullptr;
    // Null passes down the chain, so a failed find, load or lock ends in the same check.
    const void *found = data ? LockResource(data) : nullptr;
    if (!found) return error = CDERR_FINDRESFAILURE, std::nullopt;
    parsed = ParseDialogTemplate(found, SizeofResource(static_cast<HMODULE>(module), resource));
  }
  if (!parsed) error = CDERR_FINDRESFAILURE;
  return parsed;
}
