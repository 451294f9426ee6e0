// The tree view's items, rows, drawing, mouse and keys.
#include "platform/win32/comctl/tree_view.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/nls/compare_string.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// One item of the tree. The map in TreeViewState owns the nodes, while parent, children and the
// root list hold plain pointers, so a node must leave its sibling list before it leaves the map.
// Drawing, scrolling and hit testing work on rows, a flat list rebuilt from the roots and the
// expanded flags whenever it is needed. Code that changes items, fonts or images therefore ends in
// TreeChanged, which fits the scroll position and bar to the new rows and repaints.
struct TreeNode {
  HTREEITEM handle;
  std::string text;
  int image = 0, selectedImage = 0;
  LPARAM data = 0;
  bool expanded = false;
  int childrenFlag = 0;  // TVIF_CHILDREN's promise of children not yet inserted
  TreeNode *parent = nullptr;
  std::vector<TreeNode *> children;
};

struct TreeViewState {
  // Handles from callers are looked up here and never dereferenced, so the handle of a deleted
  // item is simply not found.
  std::map<HTREEITEM, std::unique_ptr<TreeNode>> nodes;
  std::vector<TreeNode *> roots;
  TreeNode *selected = nullptr;
  HIMAGELIST images = nullptr;
  int indent = kTreeDefaultIndent;
  HFONT font = nullptr;
  // Handles are numbers counted up from 1, not addresses: null never names an item, and a deleted
  // item's handle isn't given to a later one.
  uintptr_t nextHandle = 1;
  int top = 0;  // the first row shown
  // Set while TreeChanged sets the scroll bar, which can resize the client area and bring WM_SIZE,
  // and so TreeChanged, back in.
  bool updatingBar = false;
};

TreeViewState *TreeStateOf(HWND hwnd) { return reinterpret_cast<TreeViewState *>(GetWindowLongPtrA(hwnd, 0)); }

HFONT TreeFont(const TreeViewState &tree) {
  // Created at the first use and shared by the tree views that have no font of their own.
  static HFONT standard = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  return tree.font ? tree.font : standard;
}

TreeNode *FindTreeNode(TreeViewState &tree, HTREEITEM item) {
  auto it = tree.nodes.find(item);
  return it == tree.nodes.end() ? nullptr : it->second.get();
}

// Returns the list itself, not a copy, because DeleteTreeNode erases from it.
std::vector<TreeNode *> &SiblingsOf(TreeViewState &tree, TreeNode *node) {
  return node->parent ? node->parent->children : tree.roots;
}

int TreeDepth(const TreeNode *node) {
  int depth = 0;
  for (const TreeNode *up = node->parent; up; up = up->parent) ++depth;
  return depth;
}

// The rows shown: every root, and the children of expanded items, in order.
void CollectTreeRows(const std::vector<TreeNode *> &level, std::vector<TreeNode *> &rows) {
  // A parent comes before its children, and a collapsed item hides its whole subtree even where
  // items inside it are still marked expanded.
  for (TreeNode *node : level) {
    rows.push_back(node);
    if (node->expanded) CollectTreeRows(node->children, rows);
  }
}

// An index into this list is the row number used throughout. It holds only until an item is
// expanded, collapsed, inserted or deleted.
std::vector<TreeNode *> TreeRows(const TreeViewState &tree) {
  std::vector<TreeNode *> rows;
  CollectTreeRows(tree.roots, rows);
  return rows;
}

int TreeItemHeight(const TreeViewState &tree) {
  // A memory DC lets the font be measured outside WM_PAINT. The old font goes back in before the
  // DC is deleted, so the tree's font isn't left selected in it.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, TreeFont(tree));
  TEXTMETRICA metrics{};
  GetTextMetrics(dc, &metrics);
  SelectObject(dc, old);
  DeleteDC(dc);
  int imageX = 0, imageY = 0;
  if (tree.images) ImageList_GetIconSize(tree.images, &imageX, &imageY);
  // The taller of text and icon wins: a font height of 13 gives 16, but icons 16 high make it 17.
  // The result is at least 3 because metrics starts zeroed, so callers can divide by it.
  return std::max<int>(metrics.tmHeight + 3, imageY + 1);
}

// The level a node's label is drawn at: its depth, one more when the roots
// have lines or buttons of their own.
int TreeLevel(HWND hwnd, const TreeNode *node) {
  const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
  // With root lines or buttons a root is at level 1 and its child at level 2, otherwise they are
  // at 0 and 1. Level 0 has no column to its left, so lines and buttons are left out there.
  const bool rootStep = (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS));
  return TreeDepth(node) + (rootStep ? 1 : 0);
}

RECT TreeLabelRect(HWND hwnd, const TreeViewState &tree, const TreeNode *node, int row) {
  const int height = TreeItemHeight(tree);
  int x = TreeLevel(hwnd, node) * tree.indent + kTreeLabelGap;
  if (tree.images) {
    int imageX = 0, imageY = 0;
    ImageList_GetIconSize(tree.images, &imageX, &imageY);
    x += imageX + kTreeLabelGap;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, TreeFont(tree));
  SIZE text{0, 0};
  GetTextExtentPoint32(dc, node->text.c_str(), int(node->text.size()), &text);
  SelectObject(dc, old);
  DeleteDC(dc);
  // Rows count from the first one shown: with top 3 and a height of 16, row 5 spans 32 to 48, and
  // a row scrolled off above gets negative coordinates. The 4 extra pixels leave 2 on either side
  // of the text, which PaintTree starts 2 pixels in.
  return RECT{x, (row - tree.top) * height, x + text.cx + 4, (row - tree.top + 1) * height};
}

// Gives -1 for an item under a collapsed ancestor, since it has no row.
int TreeRowOf(const TreeViewState &tree, const TreeNode *node) {
  const std::vector<TreeNode *> rows = TreeRows(tree);
  auto it = std::find(rows.begin(), rows.end(), node);
  return it == rows.end() ? -1 : int(it - rows.begin());
}

int TreeRowsShown(HWND hwnd, const TreeViewState &tree) {
  RECT client;
  GetClientRect(hwnd, &client);
  // Counts whole rows: 100 pixels at a height of 16 give 6. The minimum of 1 keeps paging and
  // scrolling working in a window lower than one row.
  return std::max(1, int(client.bottom) / TreeItemHeight(tree));
}

// Keeps the first row shown within the rows, sets the bar (hidden while
// every row fits) and repaints.
void TreeChanged(HWND hwnd, TreeViewState &tree) {
  const int rows = int(TreeRows(tree).size());
  // The last rows stay at the bottom of the window: with 20 rows and room for 6, top can't pass
  // 14. Callers may leave top out of range and rely on this.
  tree.top = std::clamp(tree.top, 0, std::max(0, rows - TreeRowsShown(hwnd, tree)));
  // A nested call from WM_SIZE skips the bar, which the outer call is still setting, but still
  // clamps top and repaints.
  if (!tree.updatingBar) {
    tree.updatingBar = true;
    // Twice: showing or hiding the bar changes the room the rows have.
    for (int pass = 0; pass < 2; ++pass) {
      // The range ends at the last row's index, and the system hides the bar once the page covers
      // the range. Six rows with room for six give a range of 0 to 5 and a page of 6, so no bar.
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, rows - 1),
                      UINT(TreeRowsShown(hwnd, tree)), tree.top, 0};
      SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
      tree.top = std::clamp(tree.top, 0, std::max(0, rows - TreeRowsShown(hwnd, tree)));
    }
    tree.updatingBar = false;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Scrolls as little as brings the node's row into view.
void ScrollTreeTo(HWND hwnd, TreeViewState &tree, const TreeNode *node) {
  const int row = TreeRowOf(tree, node);
  // A hidden item has no row to scroll to, so callers expand its ancestors first.
  if (row < 0) return;
  const int shown = TreeRowsShown(hwnd, tree);
  // A row above the view becomes the first one shown, and a row below it the last. With top 3 and
  // room for 6, row 10 sets top to 5, which shows rows 5 to 10.
  if (row < tree.top) tree.top = row;
  else if (row >= tree.top + shown) tree.top = row - shown + 1;
  TreeChanged(hwnd, tree);
}

// A promised child counts like a real one, so an item can show its button before its children are
// inserted.
bool HasTreeChildren(const TreeNode *node) { return !node->children.empty() || node->childrenFlag > 0; }

// Fills in the fields that the mask asks for and leaves the others alone, apart from hItem, which
// is set regardless. It serves both TVM_GETITEMA and the notifications.
void FillTreeItem(const TreeNode &node, TVITEMA &item) {
  item.hItem = node.handle;
  if ((item.mask & TVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
    // One character is kept back for the terminator: with cchTextMax 8, a text of 10 characters is
    // cut to 7.
    const size_t n = std::min<size_t>(node.text.size(), size_t(item.cchTextMax - 1));
    memcpy(item.pszText, node.text.data(), n);
    item.pszText[n] = '\0';
  }
  if (item.mask & TVIF_IMAGE) item.iImage = node.image;
  if (item.mask & TVIF_SELECTEDIMAGE) item.iSelectedImage = node.selectedImage;
  if (item.mask & TVIF_PARAM) item.lParam = node.data;
  if (item.mask & TVIF_CHILDREN) item.cChildren = HasTreeChildren(&node) ? 1 : 0;
  if (item.mask & TVIF_STATE) item.state = (node.expanded ? TVIS_EXPANDED : 0);
}

// Either node may be null, which leaves its half of the record without a handle. The return value
// is the parent's answer, and callers take nonzero as a refusal for the two notices sent before a
// change.
LRESULT NotifyTree(HWND hwnd, UINT code, UINT action, TreeNode *oldNode, TreeNode *newNode) {
  NMTREEVIEWA nm{};
  nm.hdr = NMHDR{hwnd, UINT_PTR(GetDlgCtrlID(hwnd)), code};
  nm.action = action;
  nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  if (oldNode) FillTreeItem(*oldNode, nm.itemOld);
  if (newNode) FillTreeItem(*newNode, nm.itemNew);
  // The record lives on this stack, so the parent can use it only while it handles the message.
  return SendMessageA(GetParent(hwnd), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Returns whether the node is the selection afterwards. Selecting the current one again succeeds
// without notices, and a null node clears the selection.
bool SelectTreeNode(HWND hwnd, TreeViewState &tree, TreeNode *node, UINT action) {
  if (node == tree.selected) return true;
  // Asked before anything changes, so a refusal leaves the tree as it was.
  if (NotifyTree(hwnd, TVN_SELCHANGINGA, action, tree.selected, node)) return false;
  TreeNode *old = tree.selected;
  tree.selected = node;
  for (TreeNode *up = node ? node->parent : nullptr; up; up = up->parent) up->expanded = true;  // it must show
  if (node) ScrollTreeTo(hwnd, tree, node);
  else TreeChanged(hwnd, tree);
  NotifyTree(hwnd, TVN_SELCHANGEDA, action, old, node);
  return true;
}

bool ExpandTreeNode(HWND hwnd, TreeViewState &tree, TreeNode *node, UINT code) {
  const bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && !node->expanded);
  // An item already in the wanted state sends no notices and reports false.
  if (expand == node->expanded) return false;
  const UINT action = expand ? TVE_EXPAND : TVE_COLLAPSE;
  // Sent while the flag still has its old value. The parent can refuse, or use the moment to
  // insert the children it promised, which then appear with the expansion.
  if (NotifyTree(hwnd, TVN_ITEMEXPANDINGA, action, nullptr, node)) return false;
  node->expanded = expand;
  // A selection hidden by a collapse moves up to the collapsed item.
  if (!expand)
    for (TreeNode *up = tree.selected ? tree.selected->parent : nullptr; up; up = up->parent)
      if (up == node) {
        // This expands the ancestors of node but not node itself, so the collapse stands. The
        // parent can refuse this change too, and the selection then stays on the hidden item.
        SelectTreeNode(hwnd, tree, node, TVC_UNKNOWN);
        break;
      }
  TreeChanged(hwnd, tree);
  NotifyTree(hwnd, TVN_ITEMEXPANDEDA, action, nullptr, node);
  return true;
}

// Deletes the subtree from the leaves up. Each call takes its node out of the parent's list, which
// is what ends the loop. It doesn't repaint or notify, so the caller runs TreeChanged once at the
// end.
void DeleteTreeNode(TreeViewState &tree, TreeNode *node) {
  while (!node->children.empty()) DeleteTreeNode(tree, node->children.back());
  auto &siblings = SiblingsOf(tree, node);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  // Cleared before the node is freed, so selected never points at a deleted item.
  if (tree.selected == node) tree.selected = nullptr;
  // Frees the node, so this has to come last.
  tree.nodes.erase(node->handle);
}

HTREEITEM InsertTreeNode(HWND hwnd, TreeViewState &tree, const TVINSERTSTRUCTA &insert) {
  TreeNode *parent = nullptr;
  // No parent handle, or TVI_ROOT, makes a root; a handle that isn't found makes the insertion
  // fail with null.
  if (insert.hParent && insert.hParent != TVI_ROOT && !(parent = FindTreeNode(tree, insert.hParent))) return nullptr;
  auto node = std::make_unique<TreeNode>();
  node->handle = reinterpret_cast<HTREEITEM>(tree.nextHandle++);
  node->parent = parent;
  const TVITEMA &item = insert.item;
  if ((item.mask & TVIF_TEXT) && item.pszText) node->text = item.pszText;
  if (item.mask & TVIF_IMAGE) node->image = item.iImage;
  if (item.mask & TVIF_SELECTEDIMAGE) node->selectedImage = item.iSelectedImage;
  if (item.mask & TVIF_PARAM) node->data = item.lParam;
  if (item.mask & TVIF_CHILDREN) node->childrenFlag = item.cChildren;
  // The expanded bit counts only when stateMask names it, so a caller that leaves stateMask at 0
  // gets a collapsed item.
  if ((item.mask & TVIF_STATE) && (item.stateMask & TVIS_EXPANDED)) node->expanded = (item.state & TVIS_EXPANDED) != 0;
  std::vector<TreeNode *> &siblings = parent ? parent->children : tree.roots;
  auto at = siblings.end();
  if (insert.hInsertAfter == TVI_FIRST) {
    at = siblings.begin();
  } else if (insert.hInsertAfter == TVI_SORT) {
    // Goes before the first sibling with a greater text, so equal texts keep the order they were
    // inserted in: a second "b" among "a", "b", "c" lands just before "c". This expects the
    // siblings to be sorted already.
    at = std::find_if(siblings.begin(), siblings.end(), [&](const TreeNode *other) {
      return lstrcmpiA(node->text.c_str(), other->text.c_str()) < 0;
    });
  } else if (insert.hInsertAfter && insert.hInsertAfter != TVI_LAST) {
    auto after = std::find_if(siblings.begin(), siblings.end(),
                              [&](const TreeNode *other) { return other->handle == insert.hInsertAfter; });
    // A sibling that isn't found puts the item last.
    at = after == siblings.end() ? siblings.end() : after + 1;
  }
  // Taken before the move below empties node: the sibling list gets the plain pointer, the map the
  // ownership.
  TreeNode *raw = node.get();
  siblings.insert(at, raw);
  tree.nodes[raw->handle] = std::move(node);
  TreeChanged(hwnd, tree);
  return raw->handle;
}

TreeNode *NextTreeNode(HWND hwnd, TreeViewState &tree, UINT code, TreeNode *from) {
  (void)hwnd;
  // These codes don't depend on a starting item, so they are answered before the null check on
  // from.
  switch (code) {
    case TVGN_ROOT: return tree.roots.empty() ? nullptr : tree.roots.front();
    case TVGN_CARET: return tree.selected;
    case TVGN_FIRSTVISIBLE: {
      const std::vector<TreeNode *> rows = TreeRows(tree);
      return size_t(tree.top) < rows.size() ? rows[size_t(tree.top)] : nullptr;
    }
    default: break;
  }
  if (!from) return nullptr;
  switch (code) {
    case TVGN_PARENT: return from->parent;
    case TVGN_CHILD: return from->children.empty() ? nullptr : from->children.front();
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      auto &siblings = SiblingsOf(tree, from);
      // Always found, since a node stays in its sibling list for as long as it exists; the
      // neighbours can be read with just the end checks.
      auto it = std::find(siblings.begin(), siblings.end(), from);
      if (code == TVGN_NEXT) return it + 1 == siblings.end() ? nullptr : *(it + 1);
      return it == siblings.begin() ? nullptr : *(it - 1);
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      const std::vector<TreeNode *> rows = TreeRows(tree);
      auto it = std::find(rows.begin(), rows.end(), from);
      // An item hidden by a collapse has no visible neighbours.
      if (it == rows.end()) return nullptr;
      if (code == TVGN_NEXTVISIBLE) return it + 1 == rows.end() ? nullptr : *(it + 1);
      return it == rows.begin() ? nullptr : *(it - 1);
    }
    default: return nullptr;
  }
}

// A dotted grey line, every other pixel, as the classic tree draws them.
void DottedTreeLine(HDC dc, int x0, int y0, int x1, int y1) {
  const COLORREF grey = GetSysColor(COLOR_BTNSHADOW);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if ((x + y) % 2 == 0) SetPixel(dc, x, y, grey);
}

bool HasNextSibling(TreeViewState &tree, TreeNode *node) {
  const auto &siblings = SiblingsOf(tree, node);
  return !siblings.empty() && siblings.back() != node;
}

// The lines of one row: from the parent's line across to the item, down to
// a following sibling, and through the row for every ancestor whose own
// siblings go on below.
void PaintTreeLines(HWND hwnd, HDC dc, TreeViewState &tree, TreeNode *node, const RECT &row) {
  // The line runs down the middle of the column left of the item. With an indent of 20, an item at
  // level 2 has it at x = 30 and a branch from there to 40.
  const int level = TreeLevel(hwnd, node);
  if (level == 0) return;
  const int cy = (row.top + row.bottom) / 2;
  const int cx = (level - 1) * tree.indent + tree.indent / 2;
  // The first root has nothing above it, so its line starts at the middle of the row instead of
  // the top.
  const bool firstRoot = !node->parent && !tree.roots.empty() && tree.roots.front() == node;
  DottedTreeLine(dc, cx, cy, level * tree.indent, cy);
  DottedTreeLine(dc, cx, firstRoot ? cy : int(row.top), cx, HasNextSibling(tree, node) ? int(row.bottom) - 1 : cy);
  // Moves up in step with the ancestors, so each line falls in that ancestor's own column. The
  // loop stops at level 0, where a root has no column.
  int upLevel = level - 1;
  for (TreeNode *up = node->parent; up && upLevel > 0; up = up->parent, --upLevel)
    if (HasNextSibling(tree, up)) {
      const int x = (upLevel - 1) * tree.indent + tree.indent / 2;
      DottedTreeLine(dc, x, row.top, x, row.bottom - 1);
    }
}

void PaintTree(HWND hwnd, TreeViewState &tree) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  // WM_ERASEBKGND leaves the background to this fill.
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ oldFont = SelectObject(dc, TreeFont(tree));
  SetBkMode(dc, TRANSPARENT);
  const bool buttons = (GetWindowLongPtrA(hwnd, GWL_STYLE) & TVS_HASBUTTONS) != 0;
  const bool lines = (GetWindowLongPtrA(hwnd, GWL_STYLE) & TVS_HASLINES) != 0;
  const std::vector<TreeNode *> rows = TreeRows(tree);
  // The cast needs a top that isn't negative, which TreeChanged ensures.
  for (size_t row = size_t(tree.top); row < rows.size(); ++row) {
    TreeNode *node = rows[row];
    const RECT label = TreeLabelRect(hwnd, tree, node, int(row));
    // A row cut off by the lower edge is still drawn; the first one wholly below it ends the loop.
    if (label.top >= client.bottom) break;
    // Drawn before the button, so the box covers the dots that cross it.
    if (lines) PaintTreeLines(hwnd, dc, tree, node, RECT{0, label.top, client.right, label.bottom});
    const int level = TreeLevel(hwnd, node);
    if (buttons && level > 0 && HasTreeChildren(node)) {
      // A 9-pixel box with a minus, and a plus while collapsed.
      const int cx = (level - 1) * tree.indent + tree.indent / 2, cy = (label.top + label.bottom) / 2;
      // The right and bottom edges of a RECT are left out, so cx - 4 to cx + 5 is 9 pixels with cx
      // in the middle.
      RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
      FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
      FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
      RECT minus{cx - 2, cy, cx + 3, cy + 1};
      FillRect(dc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
      if (!node->expanded) {
        RECT plus{cx, cy - 2, cx + 1, cy + 3};
        FillRect(dc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
      }
    }
    if (tree.images) {
      int imageX = 0, imageY = 0;
      ImageList_GetIconSize(tree.images, &imageX, &imageY);
      ImageList_Draw(tree.images, node == tree.selected ? node->selectedImage : node->image, dc,
                     label.left - kTreeLabelGap - imageX, label.top + (label.bottom - label.top - imageY) / 2,
                     ILD_TRANSPARENT);
    }
    const bool selected = node == tree.selected;
    if (selected) FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text = label;
    // Half of the 4 pixels that TreeLabelRect adds to the text's width.
    text.left += 2;
    DrawText(dc, node->text.c_str(), int(node->text.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

// Where a point falls: on a label, on an expanding button, in the indent.
TreeNode *TreeHit(HWND hwnd, TreeViewState &tree, POINT at, UINT &flags) {
  flags = TVHT_NOWHERE;
  const int height = TreeItemHeight(tree);
  // Division rounds toward zero, so without this check a y of -5 would land on the first row
  // shown.
  if (at.y < 0) return nullptr;
  const std::vector<TreeNode *> rows = TreeRows(tree);
  // With a height of 16 and top 3, a y of 40 gives 2 + 3 = row 5.
  const size_t row = size_t(at.y / height + tree.top);
  if (row >= rows.size()) return nullptr;
  TreeNode *node = rows[row];
  const RECT label = TreeLabelRect(hwnd, tree, node, int(row));
  const int level = TreeLevel(hwnd, node);
  // The button answers over its whole column and the full row height, not just the drawn box. An
  // icon counts as indent, being left of the label, and a point right of the label hits nothing.
  if (at.x >= label.left && at.x < label.right)
    flags = TVHT_ONITEMLABEL;
  else if (level > 0 && at.x >= (level - 1) * tree.indent && at.x < level * tree.indent && HasTreeChildren(node))
    flags = TVHT_ONITEMBUTTON;
  else if (at.x < label.left)
    flags = TVHT_ONITEMINDENT;
  else
    return nullptr;
  return node;
}

LRESULT CALLBACK TreeViewProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TreeViewState *tree = TreeStateOf(hwnd);
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new TreeViewState));
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    delete tree;
    SetWindowLongPtrA(hwnd, 0, 0);
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY have no state to work on.
  if (!tree) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: PaintTree(hwnd, *tree); return 0;
    case WM_SIZE: TreeChanged(hwnd, *tree); return 0;
    case WM_VSCROLL: {
      const int shown = TreeRowsShown(hwnd, *tree);
      // The cases move top without checking it; TreeChanged brings it back into range.
      switch (LOWORD(wParam)) {
        case SB_LINEUP: --tree->top; break;
        case SB_LINEDOWN: ++tree->top; break;
        case SB_PAGEUP: tree->top -= shown; break;
        case SB_PAGEDOWN: tree->top += shown; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          // The bar is asked for the position because wParam carries just 16 bits of it, too few
          // for a very long tree.
          SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
          GetScrollInfo(hwnd, SB_VERT, &info);
          tree->top = info.nTrackPos;
          break;
        }
        case SB_TOP: tree->top = 0; break;
        // Far past any real row, so the clamp in TreeChanged turns it into the last page.
        case SB_BOTTOM: tree->top = 1 << 30; break;
        default: return 0;
      }
      TreeChanged(hwnd, *tree);
      return 0;
    }
    case WM_ERASEBKGND: return TRUE;
    case WM_SETFONT:
      tree->font = reinterpret_cast<HFONT>(wParam);
      TreeChanged(hwnd, *tree);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(TreeFont(*tree));
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(hwnd);
      UINT flags = 0;
      TreeNode *node = TreeHit(hwnd, *tree, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, flags);
      if (!node) return 0;
      // A press on a button toggles the item without selecting it. A double click on a label
      // toggles too, but only if the parent didn't refuse the selection.
      if (flags == TVHT_ONITEMBUTTON && (GetWindowLongPtrA(hwnd, GWL_STYLE) & TVS_HASBUTTONS))
        ExpandTreeNode(hwnd, *tree, node, TVE_TOGGLE);
      else if (flags == TVHT_ONITEMLABEL && SelectTreeNode(hwnd, *tree, node, TVC_BYMOUSE) &&
               message == WM_LBUTTONDBLCLK)
        ExpandTreeNode(hwnd, *tree, node, TVE_TOGGLE);
      return 0;
    }
    case WM_KEYDOWN: {
      TreeNode *at = tree->selected;
      TreeNode *to = nullptr;
      switch (wParam) {
        // With nothing selected, Down starts at the first root, while Up does nothing.
        case VK_DOWN: to = at ? NextTreeNode(hwnd, *tree, TVGN_NEXTVISIBLE, at) : NextTreeNode(hwnd, *tree, TVGN_ROOT, nullptr); break;
        case VK_UP: to = at ? NextTreeNode(hwnd, *tree, TVGN_PREVIOUSVISIBLE, at) : nullptr; break;
        // The first press opens a closed item, and the next one goes to its first child. Left
        // mirrors this: it closes an open item, then goes to the parent.
        case VK_RIGHT:
          if (at && HasTreeChildren(at) && !at->expanded) ExpandTreeNode(hwnd, *tree, at, TVE_EXPAND);
          else if (at && at->expanded && !at->children.empty()) to = at->children.front();
          break;
        case VK_LEFT:
          if (at && at->expanded) ExpandTreeNode(hwnd, *tree, at, TVE_COLLAPSE);
          else if (at) to = at->parent;
          break;
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
      }
      // At either end of the rows to is null and the selection stays.
      if (to) SelectTreeNode(hwnd, *tree, to, TVC_BYKEYBOARD);
      return 0;
    }
    case TVM_INSERTITEMA: {
      auto *insert = reinterpret_cast<const TVINSERTSTRUCTA *>(lParam);
      return insert ? reinterpret_cast<LRESULT>(InsertTreeNode(hwnd, *tree, *insert)) : 0;
    }
    case TVM_DELETEITEM: {
      HTREEITEM item = reinterpret_cast<HTREEITEM>(lParam);
      // A null handle clears the whole tree, just as TVI_ROOT does.
      if (item == TVI_ROOT || !item) {
        while (!tree->roots.empty()) DeleteTreeNode(*tree, tree->roots.back());
      } else if (TreeNode *node = FindTreeNode(*tree, item)) {
        DeleteTreeNode(*tree, node);
      } else {
        return FALSE;
      }
      TreeChanged(hwnd, *tree);
      return TRUE;
    }
    case TVM_EXPAND: {
      TreeNode *node = FindTreeNode(*tree, reinterpret_cast<HTREEITEM>(lParam));
      // The mask keeps the action and drops other flags sent along with it.
      return node ? ExpandTreeNode(hwnd, *tree, node, UINT(wParam) & TVE_TOGGLE) : FALSE;
    }
    case TVM_GETITEMRECT: {
      auto *r = reinterpret_cast<RECT *>(lParam);
      if (!r) return FALSE;
      HTREEITEM item;
      memcpy(&item, r, sizeof item);  // the item's handle comes in the rectangle's place
      TreeNode *node = FindTreeNode(*tree, item);
      const int row = node ? TreeRowOf(*tree, node) : -1;
      // An unknown handle and an item hidden by a collapse both fail, and the rectangle is left
      // untouched.
      if (row < 0) return FALSE;
      *r = TreeLabelRect(hwnd, *tree, node, row);
      // A zero wParam asks for the whole row rather than the label alone.
      if (!wParam) {
        RECT client;
        GetClientRect(hwnd, &client);
        r->left = 0;
        r->right = client.right;
      }
      return TRUE;
    }
    case TVM_GETCOUNT: return LRESULT(tree->nodes.size());
    case TVM_GETINDENT: return tree->indent;
    case TVM_SETINDENT:
      // The lower limit keeps a zero or negative request from folding the levels onto each other.
      tree->indent = std::max(int(wParam), kTreeLabelGap + 1);
      TreeChanged(hwnd, *tree);
      return 0;
    case TVM_GETITEMHEIGHT: return TreeItemHeight(*tree);
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(tree->images);
    case TVM_SETIMAGELIST: {
      HIMAGELIST old = tree->images;
      // The tree never destroys an image list, neither the one replaced here nor the last one at
      // WM_NCDESTROY; that stays with the caller.
      tree->images = reinterpret_cast<HIMAGELIST>(lParam);
      TreeChanged(hwnd, *tree);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM: {
      TreeNode *from = FindTreeNode(*tree, reinterpret_cast<HTREEITEM>(lParam));
      TreeNode *next = NextTreeNode(hwnd, *tree, UINT(wParam), from);
      return next ? reinterpret_cast<LRESULT>(next->handle) : 0;
    }
    case TVM_SELECTITEM: {
      if (wParam != TVGN_CARET) return FALSE;
      // Zero clears the selection, while a handle that isn't found is an error and changes
      // nothing.
      TreeNode *node = lParam ? FindTreeNode(*tree, reinterpret_cast<HTREEITEM>(lParam)) : nullptr;
      if (lParam && !node) return FALSE;
      return SelectTreeNode(hwnd, *tree, node, TVC_UNKNOWN);
    }
    case TVM_ENSUREVISIBLE: {
      TreeNode *node = FindTreeNode(*tree, reinterpret_cast<HTREEITEM>(lParam));
      if (!node) return FALSE;
      // Opens the ancestors directly, without the expanding notices and so without a chance for
      // the parent to refuse.
      for (TreeNode *up = node->parent; up; up = up->parent) up->expanded = true;
      ScrollTreeTo(hwnd, *tree, node);
      return TRUE;
    }
    case TVM_GETITEMA:
    case TVM_SETITEMA: {
      auto *item = reinterpret_cast<TVITEMA *>(lParam);
      TreeNode *node = item ? FindTreeNode(*tree, item->hItem) : nullptr;
      if (!node) return FALSE;
      if (message == TVM_GETITEMA) {
        FillTreeItem(*node, *item);
        return TRUE;
      }
      if ((item->mask & TVIF_TEXT) && item->pszText) node->text = item->pszText;
      if (item->mask & TVIF_IMAGE) node->image = item->iImage;
      if (item->mask & TVIF_SELECTEDIMAGE) node->selectedImage = item->iSelectedImage;
      if (item->mask & TVIF_PARAM) node->data = item->lParam;
      if (item->mask & TVIF_CHILDREN) node->childrenFlag = item->cChildren;
      // A new text changes the label's width and a new children flag may add a button, so the tree
      // is repainted.
      TreeChanged(hwnd, *tree);
      return TRUE;
    }
    case TVM_HITTEST: {
      auto *info = reinterpret_cast<TVHITTESTINFO *>(lParam);
      if (!info) return 0;
      TreeNode *node = TreeHit(hwnd, *tree, info->pt, info->flags);
      info->hItem = node ? node->handle : nullptr;
      return reinterpret_cast<LRESULT>(info->hItem);
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterTreeViewClass() {
  WNDCLASSA cls{};
  // Without CS_DBLCLKS the system wouldn't send the WM_LBUTTONDBLCLK that toggles an item.
  cls.style = CS_GLOBALCLASS | CS_DBLCLKS;
  cls.lpfnWndProc = TreeViewProcedure;
  cls.cbWndExtra = sizeof(LONG_PTR);
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = WC_TREEVIEWA;
  RegisterClassA(&cls);
}
