// The runtime classes of the named lists.
#include "platform/mfc/lists.h"

IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_DYNCREATE(CObList, CObject)
IMPLEMENT_DYNCREATE(CStringList, CObject)
