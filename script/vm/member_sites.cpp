// The table of member sites, shared by every loaded program.
#include "script/vm/member_sites.h"

MemberSite theMemberSites[kMemberSiteCount];
