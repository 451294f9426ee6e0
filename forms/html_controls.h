// The controls that exist for served pages: the reset button (script class
// "Reset"), the password field ("Password") and the hidden field
// ("Hidden"). Each files its own input on the page; on a form they are a
// push button, an entry field and a value that shows nowhere.
#pragma once

#include <string>
#include <vector>

#include "forms/entry_field.h"
#include "forms/push_button.h"
#include "objects/object_path.h"

class COrvikResetButton final : public COrvikButton {
 public:
  // A push button whose caption is the word for resetting a page's inputs.
  COrvikResetButton(IControlContainer *container, int16_t nameId);
  // A hidden button files nothing.
  void RenderHtml(const RECT &rect) override;
};

class COrvikPassword final : public COrvikEntry {
 public:
  // An entry field without a template.
  COrvikPassword(IControlContainer *container, int16_t nameId);
  // The input's size and maximum length; its value never goes into the
  // page.
  void RenderHtml(const RECT &rect) override;
  // In a window (password_window.cpp) the characters show as asterisks,
  // and the window's text and the clipboard never get them.
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnChar(WPARAM character) override;

  CAutoDispatch *wrapper = nullptr;
};

class COrvikHidden final : public COrvikPanelObject, public IName {
 public:
  // Kind 0, the value an empty string.
  COrvikHidden(IControlContainer *container, int16_t nameId);
  ~COrvikHidden() override;

  // 111 its name besides the base's.
  void *GetInterface(int id) override;
  // The value held, of any type.
  void Value(CVar &value, int set) override;
  // The value as text, under the control's name, before the page's table.
  void RenderHtml(const RECT &rect) override;

  // ---- IName: "Hidden" without a name ----
  const char *GetObjectName() override;
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }

  CAutoDispatch *wrapper = nullptr;

 private:
  CVar m_value{};
};
