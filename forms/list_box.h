// `COrvikListBox`: the form's list of texts, script class "ListBox", from
// which a user picks one item or, with `multiple`, several. Its items are
// the elements of a script array or the names of the files a mask finds; a
// served form offers them as a list and takes back the posted choices that
// are among them. It has no window yet: the current item and the item
// count are the window's, so without one they answer what was asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forms/panel_object.h"
#include "foundation/var.h"
#include "objects/class_descriptor.h"

class CAutoDispatch;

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
  // next fill and a read answers what waits.
  int32_t CurSel(int32_t value, int set);
  int32_t GetItemCount() const { return 0; }
  // More than one argument raises 59; without a window the value text
  // unless `multiple` is set.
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

 private:
  void FillList();
  void MakeSelectionValue();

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
  CAutoDispatch *m_wrapper = nullptr;
};

const ClassDescriptor &ListBoxClass();
// The script constructor: new ListBox(form [, name]).
ISupports *NewListBox(int32_t count, ...);
