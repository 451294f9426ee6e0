// The clipboard's text as the standard controls use it, held in this
// process only: cut and copy put text here, paste takes it. A clipboard
// shared with other programs and other formats are not built.
#pragma once

#include <optional>
#include <string>

void PutClipboardText(std::string text);
// Nothing when no text was put there.
std::optional<std::string> ClipboardText();
void EmptyClipboardText();
