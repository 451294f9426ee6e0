// The shared-buffer string loaders over LoadStringA and the loaded resource
// library. The shared buffer is the application's own 128 bytes; a longer
// text is cut to 127 characters.
#include "foundation/res_string.h"

#include "foundation/resource_library.h"
#include "platform/win32/kernel/resource.h"

namespace {
char sharedBuffer[128];
}

char *LoadResString(UINT id) { return LoadResStringEx(id, 1); }

char *LoadResStringEx(UINT id, int) {
  LoadResText(id, sharedBuffer, sizeof sharedBuffer);
  return sharedBuffer;
}

int LoadResText(UINT id, char *buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  HMODULE module = ResourceModule();
  return module ? LoadStringA(module, id, buffer, size) : 0;
}

std::string LoadResourceText(UINT id, int maxLength) {
  std::string text(maxLength + 1, '\0');
  text.resize(LoadResText(id, text.data(), maxLength + 1));
  return text;
}
