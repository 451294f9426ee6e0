// Where each character of a run goes: its advance in device pixels from the
// font's metrics, plus the DC's character extra and the justification extra
// spread over the break characters. Measuring and drawing share it, so a
// text is drawn exactly as wide as it measures.
#pragma once

#include <vector>

#include "platform/win32/gdi/font/font_instance.h"

std::vector<LONG> DeviceAdvances(DeviceContext &dc, const FontInstance &font, const char *text, int count);
