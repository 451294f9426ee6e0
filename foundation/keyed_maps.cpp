// The runtime classes of the keyed maps; maps made by class name take
// associations ten at a time.
#include "foundation/keyed_maps.h"

IMPLEMENT_DYNCREATE(CMapDWordToOb, CObject)
IMPLEMENT_DYNCREATE(CMapQWordToOb, CObject)
