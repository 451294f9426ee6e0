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
  // and stores a linked value at once.
  void Value(CVar &value, int set) override;
  void LinkProperty(CVar &value, int set);
  void OnDataLinkChanged() override;
  // A posted text that is none of the options is ignored.
  void ApplyPostedValue(const char *text) override;
  // A changed choice is written back and onChange fires; a refusal or an
  // error of either is raised to the caller, the change kept pending.
  bool CommitValue() override;
  // Writes a changed choice to the link; false when the linked value may
  // not be edited now.
  bool WriteBack();
  void RenderHtml(const RECT &rect) override;

  const std::vector<std::string> &OptionTexts() const { return m_options; }
  const std::string &CurrentText() const { return m_text; }
  bool IsChanged() const { return m_changed; }

 private:
  void FillList();
  // The first option that begins with the text (any case) becomes the
  // choice; none matching leaves the text and no choice.
  void SelectText(const std::string &text);
  void RefreshFromLink();
  bool IsOption(const std::string &text) const;
  // The rowset state of the linked field's rowset; -1 without one.
  int32_t LinkedRowsetState() const;

  int32_t m_lastSelection = -1;
  int32_t m_selection = -1;
  int32_t m_dropDownHeight = 6;
  uint32_t m_sourceKind = kSelectSourceNone;
  std::string m_optionsText;
  std::string m_fileMask = "*.*";
  CVar m_sourceValue{};
  std::string m_text;
  bool m_changed = false;
  std::vector<std::string> m_options;
  CAutoDispatch *m_wrapper = nullptr;
};

const ClassDescriptor &SelectClass();
// The script constructor: new Select(form [, name]).
ISupports *NewSelect(int32_t count, ...);
