// `COrvikListBox`: the form's list of texts, script class "ListBox", from
// which a user picks one item or, with `multiple`, several. Its items are
// the elements of a script array or the names of the files a mask finds; a
// served form offers them as a list and takes back the posted choices that
// are among them. In a form window it is an owner-drawn list in its own
// colours; the current item and the item count are the window's, so
// without one they answer what was asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forms/panel_object.h"
#include "foundation/var.h"
#include "objects/class_descriptor.h"

class CAutoDispatch;
class COrvikFont;
struct DRAWITEMSTRUCT;
struct MEASUREITEMSTRUCT;

// List sources.
constexpr int32_t kListSourceNone = 0;
constexpr int32_t kListSourceFiles = 8;
constexpr int32_t kListSourceArray = 64;

// An array source shows at most this many elements.
constexpr int32_t kListBoxMostItems = 8100;

class COrvikListBox final : public COrvikPanelObject {
 public:
  COrvikListBox(IControlContainer *container, int16_t nameId);
  ~COrvikListBox() override;

  ISupports *NewScriptFace();
  void *GetInterface(int id) override;

  // Empty, "array EXPRESSION" (67 without one; the expression's error, or
  // 163 when it gives no array) or "filename [MASK]", also spelt "FILEM"
  // to "FILEMASK" in capitals (63 for any other keyword). A refused text
  // changes nothing.
  const char *Options(const char *value, int set);
  // The window style's extended selection and sorting bits.
  int32_t Multiple(int32_t value, int set);
  int32_t Sorted(int32_t value, int set);
  // 1-based; negative raises 192. Without a window a set waits for the
  // next fill and a read answers what waits; with one a set selects (0
  // clears the selection) and a read answers the window's item, which then
  // waits for the next fill too.
  int32_t CurSel(int32_t value, int set);
  // The window's items; 0 without a window.
  int32_t GetItemCount();
  // More than one argument raises 59. The item of the 1-based index, else
  // the selected one: empty when there is none or, with `multiple`, when it
  // is not selected. Without a window the value text unless `multiple` is
  // set.
  std::string GetItemText(int32_t count, int32_t index);
  // An Array of the selected texts; with none, of the value text alone.
  ISupports *Selected();
  // A non-empty text is checked as a colour pair first.
  const char *ColorHighLight(const char *value, int set) override;
  // Read-only (282 "Value"): the value text as a string.
  void Value(CVar &value, int set) override;
  void OnDataLinkChanged() override;

  void ResetForPostedData() override;
  // Only a text among the list's items is taken: a post cannot choose what
  // the page did not offer.
  void ApplyPostedValue(const char *text) override;
  bool FinishPostedData() override;
  void RenderHtml(const RECT &rect) override;
  void GetClientEventScript(std::string &script) override;

  const std::vector<std::string> &ItemTexts() const { return m_items; }
  int32_t SourceKind() const { return m_sourceKind; }

  // ---- The list's window (list_box_window.cpp) ----
  const char *WindowClassName() override { return "LISTBOX"; }
  // The list asks its form about arrow keys, so the form can wrap them at
  // the list's ends.
  HWND MakeControlWindow(DWORD style, const RECT &rect, HWND owner) override;
  // An array source's window keeps no strings: its items are the array's
  // elements, formatted again whenever one is drawn or read. The list is
  // filled once the window exists.
  void CreateControlWindow() override;
  // A changed selection fires OnSelChange while the form runs.
  void OnNotification(UINT code) override;
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The owner-draw questions the form hands on: each row is the control
  // font's height; an item is drawn in `color`, or `ColorHighLight` when
  // selected, with a grey text while the control is disabled.
  void MeasureItem(MEASUREITEMSTRUCT &item);
  void DrawItem(const DRAWITEMSTRUCT &item);
  // The window draws its items again in the new colours.
  void OnColorChanged() override;
  // The window takes the new font and rows of its height.
  void OnFontChanged() override;
  // The rows that fit, from the window's top item (from the first without
  // a window), drawn into the context as the window draws them but none
  // chosen, each clipped to its row; the client area's size, else the
  // paint rectangle's.
  void Paint(HDC dc, int flags) override;

 private:
  void FillList();
  void MakeSelectionValue();
  // The 0-based item's text: an array source's element formatted, else
  // the window's string, else the text of the last fill.
  std::string ItemText(int32_t index);
  std::string ArrayElementText(int32_t index);
  // The texts of the window's selected items (at most 999).
  std::vector<std::string> SelectedWindowTexts();
  bool WindowKeepsStrings();
  // The control font's height with its leading.
  UINT RowHeight();

  int32_t m_sourceKind = kListSourceNone;
  std::string m_optionsText;
  std::string m_fileMask;
  std::string m_highlight;
  std::string m_valueText;
  std::vector<std::string> m_items;
  std::vector<std::string> m_posted;
  CVar m_sourceArray{};
  CVar m_selection{};
  int32_t m_pendingSelection = 0;
  int32_t m_lastSelection = -1;
  COrvikFont *m_font;  // counted
  CAutoDispatch *m_wrapper = nullptr;
};

const ClassDescriptor &ListBoxClass();
// The script constructor: new ListBox(form [, name]).
ISupports *NewListBox(int32_t count, ...);
