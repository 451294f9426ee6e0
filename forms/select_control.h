// `COrvikComboBox`: the form's drop-down choice, script class "Select". Its
// list comes from an options text ("array EXPRESSION" or "filename MASK"),
// its value is the chosen text, converted to the type of the value its
// dataLink names. A served form offers it as a SELECT and takes back a
// posted choice that is one of its options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forms/panel_object.h"
#include "objects/class_descriptor.h"

class CAutoDispatch;

// List sources.
constexpr uint32_t kSelectSourceNone = 0;
constexpr uint32_t kSelectSourceFiles = 8;
constexpr uint32_t kSelectSourceArray = 64;

class COrvikComboBox final : public COrvikPanelObject {
 public:
  COrvikComboBox(IControlContainer *container, int16_t nameId);
  ~COrvikComboBox() override;

  ISupports *NewScriptFace();
  // 31 (the list's properties) besides the base's.
  void *GetInterface(int id) override;

  // Empty, "array EXPRESSION" (67 without one; the expression's error, or
  // 163 when it gives no array) or "filename [MASK]" (63 for any other
  // keyword); a refused text changes nothing.
  const char *Options(const char *value, int set);
  // A linked select answers its data, else the text; a set takes the text
  // and stores a linked value at once (without a window nothing else would
  // write it back), so a refusal reaches the caller.
  void Value(CVar &value, int set) override;
  void LinkProperty(CVar &value, int set);
  void OnDataLinkChanged() override;
  // A posted text that is none of the options is ignored.
  void ApplyPostedValue(const char *text) override;
  void RenderHtml(const RECT &rect) override;
  // The sources of the handlers the page element forwards.
  void GetClientEventScript(std::string &script) override;

  const std::vector<std::string> &OptionTexts() const { return m_options; }

  // ---- The control's window (select_window.cpp) ----
  const char *WindowClassName() override { return "COMBOBOX"; }
  HWND MakeControlWindow(DWORD style, const RECT &rect, HWND owner) override;
  // The list filled and the text chosen; a window lower than the font's
  // height times (drop-down height + 1/2) is made that high, so that the
  // dropped list shows about that many lines.
  void CreateControlWindow() override;
  // A selection change commits through a message the control posts itself.
  void OnNotification(UINT code) override;
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The chosen value written to the link and onChange fired, when the
  // selection changed; a refusal or an error of the handler ends it quietly.
  bool CommitValue() override;
  // Not above 1: 192.
  int32_t DropDownHeight(int32_t value, int set);
  // 0 a simple combo box (its list always shown under an edit), 1 a
  // drop-down edit, 2 a drop-down list (the start); other values change
  // nothing. A new style closes an open list and remakes the window;
  // leaving the simple style gives the drop-down height 6 again.
  using COrvikPanelObject::Style;
  int32_t Style(int32_t value, int set);

 private:
  // The window's list made of the options, the text chosen in it.
  void FillWindowList();
  // The window's text, else the text of its chosen item (but for a simple
  // combo box); the text kept without a window.
  std::string ChosenText();
  // The combo-box kind among the style bits.
  uint32_t ComboKind() const;
  // The edit menu's commands handed to the combo box; false for others.
  bool OnEditCommand(UINT command);
  void FillList();
  // The first option that begins with the text (any case) becomes the
  // text; none matching leaves the text as it is.
  void SelectText(const std::string &text);
  void RefreshFromLink();
  bool IsOption(const std::string &text) const;
  // The rowset state of the linked field's rowset; -1 without one.
  int32_t LinkedRowsetState() const;

  uint32_t m_sourceKind = kSelectSourceNone;
  std::string m_optionsText;
  std::string m_fileMask = "*.*";
  CVar m_sourceValue{};
  std::string m_text;
  std::vector<std::string> m_options;
  CAutoDispatch *m_wrapper = nullptr;
  int32_t m_dropDownHeight = 6;
  int32_t m_lastSelection = -1;
};

const ClassDescriptor &SelectClass();
// The script constructor: new Select(form [, name]).
ISupports *NewSelect(int32_t count, ...);
