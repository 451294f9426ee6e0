// A second VBX control library for the tests (test-only): the class
// "VXKORAL", the program's data control, which counts the record-move
// notices it hears in its "Notices" property.
#include "platform/vbx/vbx_library.h"

namespace {

const VBXHOSTSERVICES *dataHost = nullptr;

constexpr int kNotices = 1;

const VBXPROPINFO dataProperties[] = {
    {"CtlName", VBX_TYPE_TEXT, 0, 0, 0, nullptr},
    {"Notices", VBX_TYPE_LONG, 0, VBX_NOT_STANDARD, 0, nullptr},
};

void DataControlProcedure(HCTL control, int message, int) {
  if (message != VBX_MSG_DATA_NOTICE) return;
  VBXVALUE heard = 0;
  if (dataHost->getProp(control, kNotices, &heard) == 0) dataHost->setProp(control, kNotices, heard + 1);
}

const VBXMODEL dataControl = {"VXKORAL", 2, dataProperties, 0, nullptr, nullptr, DataControlProcedure, nullptr, 0};
const VBXMODEL *const dataModels[] = {&dataControl};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VBXMODEL *const *VbxLibraryModels(
    const VBXHOSTSERVICES *services, int *count) {
  dataHost = services;
  *count = 1;
  return dataModels;
}
