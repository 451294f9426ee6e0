// The paged dialog: reading and merging the templates, and showing a page.
#include "controls/paged_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <strings.h>

#include "foundation/resource_library.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"

namespace {

// Merges several dialog templates into one in memory and then shows one page's slice of the
// resulting controls at a time. The constructor passes each template id to AddTemplate, which
// checks the bytes, and then calls MergeTemplates, which records each template's item count and
// copies one header followed by all the items. DoModal opens the dialog from that result, so the
// merge has to come first. ShowPage walks the child windows in merge order and uses the recorded
// counts to tell where a page ends.
constexpr size_t kItemFixedBytes = 18;
constexpr int kDeferredWindows = 27;
constexpr int kPagedCaptionLength = 255;

// Rounds up to a multiple of 4: 18 becomes 20, and 20 stays 20.
size_t AlignFour(size_t at) { return (at + 3) & ~size_t{3}; }

uint16_t ReadWord(const uint8_t *data, size_t at) {
  return static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
}

// Moves *at past a string of 16-bit characters, terminator included; false when the bytes end
// before the terminator.
bool SkipString(const uint8_t *data, size_t size, size_t *at) {
  for (;;) {
    if (*at + 2 > size) return false;
    const uint16_t c = ReadWord(data, *at);
    *at += 2;
    if (c == 0) return true;
  }
}

bool SkipField(const uint8_t *data, size_t size, size_t *at) {
  if (*at + 2 > size) return false;
  // 0xFFFF announces a numeric id in the next word, so the field takes 4 bytes. An empty field is
  // a single zero word, which SkipString passes as an empty string.
  if (ReadWord(data, *at) == 0xFFFF) {
    *at += 4;
    return *at <= size;
  }
  return SkipString(data, size, at);
}

bool IsEditControl(HWND control) {
  char name[9] = {};
  GetClassNameA(control, name, sizeof name);
  return strcasecmp(name, "EDIT") == 0;
}

// Every `from` of the caption becomes `to`; edits keep their text.
void ReplaceInCaption(HWND control, char from, char to) {
  if (IsEditControl(control)) return;
  char caption[kPagedCaptionLength + 1] = {};
  GetWindowTextA(control, caption, sizeof caption);
  char *end = caption + std::strlen(caption);
  // Leaves the window alone when there is nothing to replace, so no needless text change reaches
  // it.
  if (std::find(caption, end, from) == end) return;
  std::replace(caption, end, from, to);
  SetWindowTextA(control, caption);
}

}  // namespace

bool MeasureDialogTemplate(const uint8_t *data, size_t size, DialogTemplateExtent *extent) {
  if (!data || size < 18) return false;
  extent->itemCount = ReadWord(data, 8);
  size_t at = 18;
  if (!SkipField(data, size, &at) || !SkipField(data, size, &at) || !SkipString(data, size, &at)) return false;
  at += 2;  // the font's point size
  // The bounds check in here also covers the point size just stepped over.
  if (!SkipString(data, size, &at)) return false;
  at = AlignFour(at);
  extent->itemsStart = at;
  for (int i = 0; i < extent->itemCount; ++i) {
    at = AlignFour(at);
    at += kItemFixedBytes;
    if (at > size || !SkipField(data, size, &at) || !SkipField(data, size, &at) || at + 2 > size) return false;
    // The word counts the creation data after it, so a value of 4 moves on by 6 bytes.
    at += 2 + ReadWord(data, at);
    if (at > size) return false;
  }
  // Within the resource's bytes, even when its last item is not padded.
  extent->itemsEnd = std::min(AlignFour(at), size);
  return true;
}

CPagedDialog::CPagedDialog(UINT first, UINT last, int commonTemplateId, CWnd *parent)
    : CDialog(first, parent), firstTemplateId(first), lastTemplateId(last) {
  m_pParentWnd = parent;
  // Virtual calls made during construction reach this class's AddTemplate and MergeTemplates, even
  // if a derived class overrides them.
  for (UINT id = first; id <= last; ++id) AddTemplate(id);
  if (commonTemplateId >= 0) hasCommon = AddTemplate(static_cast<UINT>(commonTemplateId));
  MergeTemplates();
}

INT_PTR CPagedDialog::DoModal() {
  if (merged.empty()) return -1;
  InitModalIndirect(merged.data(), m_pParentWnd);
  return CDialog::DoModal();
}

void CPagedDialog::AddTemplateData(const uint8_t *templateData, size_t size) {
  // Only the pointer is kept: the bytes must stay valid until MergeTemplates has copied them.
  templates.push_back(TemplateBytes{templateData, size});
}

bool CPagedDialog::AddTemplate(UINT templateId) {
  HMODULE library = ResourceModule();
  HRSRC found = library ? FindResourceA(library, MAKEINTRESOURCEA(templateId), RT_DIALOG) : nullptr;
  const auto *bytes = found ? static_cast<const uint8_t *>(LockResource(LoadResource(library, found))) : nullptr;
  const size_t size = bytes ? SizeofResource(library, found) : 0;
  DialogTemplateExtent extent;
  const bool whole = bytes && MeasureDialogTemplate(bytes, size, &extent);
  // A missing page still takes its place, so that the page walk stays
  // aligned with the pages after it.
  AddTemplateData(whole ? bytes : nullptr, whole ? size : 0);
  return whole;
}

bool CPagedDialog::MergeTemplates() {
  merged.clear();
  pageControlCounts.clear();
  if (templates.size() > kMaxTemplates) return false;
  std::vector<DialogTemplateExtent> extents(templates.size());
  const uint8_t *header = nullptr;
  size_t headerLength = 0, itemBytes = 0;
  int total = 0;
  for (size_t i = 0; i < templates.size(); ++i) {
    // A null template keeps the zeroed extent and so adds a count of 0 and no bytes.
    if (templates[i].data) MeasureDialogTemplate(templates[i].data, templates[i].size, &extents[i]);
    pageControlCounts.push_back(extents[i].itemCount);
    total += extents[i].itemCount;
    itemBytes += extents[i].itemsEnd - extents[i].itemsStart;
    if (!header && templates[i].data) {
      header = templates[i].data;
      headerLength = extents[i].itemsStart;
    }
  }
  if (!header) return false;
  // Each template may need up to 3 bytes of padding before its items; the zero fill supplies their
  // value.
  merged.assign(2 * (headerLength + itemBytes + 4 * (templates.size() + 1)), 0);
  // The first usable template decides the style, size, title and font of the whole dialog.
  std::memcpy(merged.data(), header, headerLength);
  // The item count is stored low byte first: 300 becomes 44 and 1.
  merged[8] = static_cast<uint8_t>(total);
  merged[9] = static_cast<uint8_t>(total >> 8);
  size_t at = headerLength;
  for (size_t i = 0; i < templates.size(); ++i) {
    if (!templates[i].data) continue;
    // Items must start on a 4-byte boundary, and a last item without padding can leave the
    // position off it. After a 40-byte header, 50 bytes of items end at 90, so the next template's
    // items start at 92.
    at = AlignFour(at);
    const size_t length = extents[i].itemsEnd - extents[i].itemsStart;
    std::memcpy(merged.data() + at, templates[i].data + extents[i].itemsStart, length);
    at += length;
  }
  return true;
}

bool CPagedDialog::ShowPage(int page) {
  if (!CanShowPage(page)) return false;
  currentPage = page;
  // The common template is merged last, so leaving it out ends the walk before its controls, which
  // keep their state.
  const int pages = static_cast<int>(pageControlCounts.size()) - (hasCommon ? 1 : 0);
  std::vector<HWND> others;
  HWND first = nullptr;
  HDWP batch = BeginDeferWindowPos(kDeferredWindows);
  HWND control = ::GetWindow(m_hWnd, GW_CHILD);
  for (int p = 0; p < pages; ++p) {
    for (int i = 0; i < pageControlCounts[static_cast<size_t>(p)] && control; ++i) {
      const bool shown = p == page;
      const UINT show = shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
      // SWP_NOZORDER matters beyond this call: the next walk again relies on the children standing
      // in template order.
      batch = DeferWindowPos(batch, control, nullptr, 0, 0, 0, 0,
                             show | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (shown) {
        // Shown captions change before the batch is applied and hidden ones after it, so a control
        // that switches state has its caption altered while it is invisible.
        ReplaceInCaption(control, '|', '&');
        if (!first) first = control;
      } else {
        others.push_back(control);
      }
      control = ::GetWindow(control, GW_HWNDNEXT);
    }
  }
  EndDeferWindowPos(batch);
  for (HWND other : others) ReplaceInCaption(other, '&', '|');
  // A page without controls leaves the focus where it was.
  if (focusFirst && first) ::SetFocus(first);
  return true;
}
