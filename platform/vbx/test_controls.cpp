// A VBX control library for the tests (test-only): one class, "Gauge", with
// the standard name, index and rectangle properties, a property of each
// type, two array properties, an enumerated property, a picture, a property
// of an unknown type, flagged properties and "Visible"; its standard Click
// event and its own Change event, which it fires whenever "Pulse" is
// written; and methods.
#include "platform/vbx/vbx_library.h"

namespace {

const VBXHOSTSERVICES *host = nullptr;

enum GaugeProperty {
  kCaption = 6,
  kCount = 7,
  kTotal = 8,
  kPulse = 20,
};

const VBXPROPINFO properties[] = {
    {"CtlName", VBX_TYPE_TEXT, 0, 0, 0, nullptr},
    {"Index", VBX_TYPE_SHORT, 0, 1, 0, nullptr},
    {"Left", VBX_TYPE_X, 0, 5, 0, nullptr},
    {"Top", VBX_TYPE_Y, 0, 6, 0, nullptr},
    {"Width", VBX_TYPE_WIDTH, 0, 7, 0, nullptr},
    {"Height", VBX_TYPE_HEIGHT, 0, 8, 0, nullptr},
    {"Caption", VBX_TYPE_TEXT, 0, VBX_NOT_STANDARD, 0, "Caption property"},
    {"Count", VBX_TYPE_SHORT, 0, VBX_NOT_STANDARD, 0, nullptr},
    {"Total", VBX_TYPE_LONG, 0, VBX_NOT_STANDARD, 0, nullptr},
    {"Checked", VBX_TYPE_LOGICAL, 0, VBX_NOT_STANDARD, 0, nullptr},
    {"BackColor", VBX_TYPE_COLOR, 0, VBX_NOT_STANDARD, 0, nullptr},
    {"Style", VBX_TYPE_ENUM, 0, VBX_NOT_STANDARD, 2, nullptr},
    {"Ratio", VBX_TYPE_REAL, 0, VBX_NOT_STANDARD, 0, nullptr},
    {"MarkX", VBX_TYPE_X, 0, VBX_NOT_STANDARD, 0, nullptr},
    {"MarkY", VBX_TYPE_Y, 0, VBX_NOT_STANDARD, 0, nullptr},
    {"Picture", VBX_TYPE_PICTURE, 0, VBX_NOT_STANDARD, 0, nullptr},
    {"Odd", 13, 0, VBX_NOT_STANDARD, 0, nullptr},
    {"Nothing", VBX_TYPE_NONE, 0, VBX_NOT_STANDARD, 0, nullptr},
    {"List", VBX_TYPE_TEXT, VBX_PROP_ARRAY, VBX_NOT_STANDARD, 0, nullptr},
    {"Values", VBX_TYPE_SHORT, VBX_PROP_ARRAY, VBX_NOT_STANDARD, 0, nullptr},
    {"Pulse", VBX_TYPE_SHORT, 0, VBX_NOT_STANDARD, 0, nullptr},
    {"Locked", VBX_TYPE_SHORT, VBX_PROP_READ_ONLY | VBX_PROP_DESIGN_ONLY | VBX_PROP_HIDDEN, VBX_NOT_STANDARD, 0,
     nullptr},
    {"Visible", VBX_TYPE_LOGICAL, 0, VBX_NOT_STANDARD, 0, nullptr},
};

const uint8_t changeArguments[] = {VBX_ARG_SHORT, VBX_ARG_LONG, VBX_ARG_FLOAT, VBX_ARG_LONG_DOUBLE, VBX_ARG_TEXT};

const VBXEVENTINFO events[] = {
    {"Click", 2, 0, nullptr, "", nullptr},
    {"Change", VBX_NOT_STANDARD, 5, changeArguments,
     "Value As Integer, Total As Long, Half As Single, Quarter As Double, Note As String", "Change event"},
};

// Writing Pulse n fires Change (n, n * 10, n / 2, n / 4, "pulse"); each
// character typed into the control's window adds 1 to Total.
void GaugeProcedure(HCTL control, int message, int property) {
  if (message == VBX_MSG_CHAR) {
    VBXVALUE typed = 0;
    if (host->getProp(control, kTotal, &typed) == 0) host->setProp(control, kTotal, typed + 1);
    return;
  }
  if (message != VBX_MSG_PROPERTY_SET || property != kPulse) return;
  VBXVALUE raw = 0;
  if (host->getProp(control, kPulse, &raw) != 0) return;
  int16_t value = static_cast<int16_t>(raw);
  int32_t total = value * 10;
  float half = value / 2.0f;
  long double quarter = value / 4.0L;
  const char *note = "pulse";
  void *const args[] = {&value, &total, &half, &quarter, &note};
  host->reportEvent(control, 1, 5, args);
}

// AddItem (item, index) writes the item as the caption and the index as
// the count; Drag answers its action; the other methods answer 0.
int GaugeMethods(HCTL control, int method, VBXVALUE first, VBXVALUE second) {
  if (method == VBX_METHOD_ADD_ITEM) {
    host->setProp(control, kCaption, first);
    host->setProp(control, kCount, second);
  }
  return method == VBX_METHOD_DRAG ? static_cast<int>(first) : 0;
}

const VBXMODEL gauge = {"Gauge",  sizeof properties / sizeof properties[0], properties, 2, events, "GAUGE.HLP",
                        GaugeProcedure, GaugeMethods, 0};
const VBXMODEL *const models[] = {&gauge};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VBXMODEL *const *VbxLibraryModels(
    const VBXHOSTSERVICES *services, int *count) {
  host = services;
  *count = 1;
  return models;
}
