// The entry the mutation tests replay inputs through: both players on the
// same bytes (fuzz/wmf_fuzz.cpp and fuzz/emf_fuzz.cpp are the libFuzzer
// targets, one player each).
#include "platform/win32/gdi/metafile/metafile_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  metafile_exercise::PlayAsWmf(data, size);
  metafile_exercise::PlayAsEmf(data, size);
  return 0;
}
