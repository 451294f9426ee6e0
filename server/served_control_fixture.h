// Controls of a served form for tests of its pages and submits: the linked
// control of the form tests with a script object that also fires the
// click, server click and submit events, and an image that takes a click
// posted as its two coordinates.
#pragma once

#include <string>
#include <vector>

#include "forms/panel_object.h"
#include "objects/auto_dispatch.h"
#include "objects/class_descriptor.h"
#include "server/linked_control_fixture.h"

// The served tests' control: a linked control whose script object fires
// more events.
using CServedControl = CLinkedControl;

// Its script object fires onBlur, onServerUnload, Valid, When, onClick,
// onServerClick, onImageServerClick, onServerSubmit and onChange.
inline ISupports *MakeServedControlFace(CServedControl &control) {
  static PropertyDescriptor *const noProperties[] = {nullptr};
  static MethodDescriptor noMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
  static const int32_t servedEvents[] = {3, 22, 23, 24, 29, 30, 31, 33, 34, kEndOfEvents};
  static const ClassDescriptor servedClass = {"Object", noProperties, noMethods, servedEvents};
  static CDispatchMap *servedClassMap = nullptr;
  return MakeTestControlFace(control, servedClass, servedClassMap);
}

// Keeps the texts posted for it; a click has come when both coordinates did.
class CClickedImage : public CServedControl {
 public:
  CClickedImage(IControlContainer *container, const char *name) : CServedControl(container, kControlImage, name) {}
  void ResetForPostedData() override { posted.clear(); }
  void ApplyPostedValue(const char *text) override { posted.push_back(text); }
  bool FinishPostedData() override {
    bool x = false, y = false;
    for (const std::string &text : posted) {
      x = x || text.find('x') != std::string::npos;
      y = y || text.find('y') != std::string::npos;
    }
    return x && y;
  }
  std::vector<std::string> posted;
};
