// The clipboard's text as the standard controls use it: cut and copy put
// CF_TEXT on the process's clipboard, paste takes it. A clipboard shared
// with other programs is not built.
#pragma once

#include <optional>
#include <string>

void PutClipboardText(std::string text);
// Nothing when no text was put there.
std::optional<std::string> ClipboardText();
void EmptyClipboardText();
