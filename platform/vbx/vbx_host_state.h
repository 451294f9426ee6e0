// The host's own records (inside the host library only): its strings,
// classes, controls with their values and windows, and the state of the
// whole host.
#pragma once

#include "platform/vbx/vbx_host.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct VbxString {
  std::string text;
};

struct VbxClass {
  const VBXMODEL *model;
  HMODULE library;
};

struct VbxControl {
  struct Value {
    VBXVALUE scalar = 0;
    VbxString text;
    std::map<int, VBXVALUE> elements;
    std::map<int, VbxString> textElements;
  };
  VbxClass *cls;
  HWND parent;
  int id;
  HWND window = nullptr;
  bool design = false;        // made in design mode: reports no events
  std::vector<Value> values;  // one per property of the model
};

struct VbxFormFile {
  std::vector<unsigned char> bytes;
  size_t position = 0;
};

constexpr int kVbxMaxArrayElement = 0xFFFF;

struct VbxHostState {
  std::vector<HMODULE> libraries;
  std::vector<std::unique_ptr<VbxClass>> classes;
  std::map<HCTL, std::unique_ptr<VbxControl>> controls;
  std::vector<std::unique_ptr<VbxFormFile>> formFiles;
  std::vector<std::unique_ptr<VbxString>> strings;
  int mode = VBX_MODE_RUN;
  std::vector<HWND> batches;  // forms whose control windows are being made
  VBXEXTENSIONPROC extension = nullptr;
};

VbxHostState &TheVbxHost();
// The control of a handle that the host made and still holds; null else.
VbxControl *LiveVbxControl(HCTL control);
VbxClass *FindVbxClass(LPCSTR className);
// The control's window under its parent (a hidden one of its own without a
// parent).
void MakeVbxControlWindow(VbxControl &control, int left, int top, int width, int height);
void DestroyVbxControlWindow(VbxControl &control);
// Writes the values into a form file and reads them back; false when the
// bytes are not a set of this class's values.
std::vector<unsigned char> SaveVbxValues(const VbxControl &control);
bool LoadVbxValues(VbxControl &control, const std::vector<unsigned char> &bytes);
void FreeAllVbxFormFilesAndStrings();
// The form file of a handle the host made and still holds; null else.
VbxFormFile *LiveFormFile(const void *formFile);
