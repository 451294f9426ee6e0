// The four built-in colour schemes of the code editor (37 elements each, in
// palette-index colours of the default 20-colour palette) and the names of
// the elements the settings file can hold.
#pragma once

#include "ide/editor/kernel/editor_settings.h"

namespace editor {

constexpr int kColorSchemeCount = 4;
constexpr int kNamedColorElementCount = 8;

struct NamedColorElement {
  int element;
  const char *key;
};
// "Comment", "Error", "Float", "Identifier", "Integer", "Preprocessor",
// "ReservedWord" and "String", with their element numbers.
extern const NamedColorElement kNamedColorElements[kNamedColorElementCount];

// Scheme 0-3; any other number gives scheme 0.
const edit_kernel::ColorElement *GetColorScheme(int scheme);
// The settings section of the scheme's stored elements.
const char *ColorSchemeSection(int scheme);
bool IsColorElementChanged(const edit_kernel::ColorElement &element, int scheme, int number);

}  // namespace editor
