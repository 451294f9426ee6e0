// The face map: the Windows face names that scripts, forms and the system's
// own resources ask for, each drawn with one of the three pinned families.
// A LOGFONT keeps the name it asked for, so saved forms keep "MS Sans Serif".
#pragma once

#include <vector>

#include "platform/win32/gdi/font/font_set.h"
#include "platform/win32/gdi/gdi_types.h"

struct MappedFace {
  const char *name;
  FontFamily family;
};

// Every face we answer to, in the order EnumFontFamilies lists them.
const std::vector<MappedFace> &MappedFaces();

// The family a LOGFONT's face draws with: by name (any case), else by its
// pitch and family bits (FF_ROMAN to Serif, fixed pitch or FF_MODERN to Mono,
// the rest to Sans).
FontFamily FamilyFor(const LOGFONTA &log);
