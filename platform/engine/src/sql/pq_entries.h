// The PostgreSQL client library's entries as the engine calls them: the
// library, and the network, security and directory libraries it needs, load
// when the first server alias connects.
#pragma once

#include <libpq-fe.h>

#include "platform/win32/kernel/on_demand_library.h"

namespace pq {

// Gives the engine callable versions of libpq functions in namespace pq, each tied to the one
// library object that Library() returns. Callers write pq::PQclear and the like, so a call goes by
// way of that object. The object is created on the first call of Library() and is shared by all
// the entries below.
OnDemandLibrary &Library();

// A libpq function has to be listed here before engine code can call it as pq::Name. The first
// argument names the accessor that supplies the library, so the accessor must be declared above
// the list.
VELMORA_ON_DEMAND_ENTRY(Library, PQcancel)
VELMORA_ON_DEMAND_ENTRY(Library, PQclear)
VELMORA_ON_DEMAND_ENTRY(Library, PQcmdTuples)
VELMORA_ON_DEMAND_ENTRY(Library, PQconnectdbParams)
VELMORA_ON_DEMAND_ENTRY(Library, PQconninfoFree)
VELMORA_ON_DEMAND_ENTRY(Library, PQconninfoParse)
VELMORA_ON_DEMAND_ENTRY(Library, PQconsumeInput)
VELMORA_ON_DEMAND_ENTRY(Library, PQdb)
VELMORA_ON_DEMAND_ENTRY(Library, PQdescribePrepared)
VELMORA_ON_DEMAND_ENTRY(Library, PQerrorMessage)
VELMORA_ON_DEMAND_ENTRY(Library, PQfinish)
VELMORA_ON_DEMAND_ENTRY(Library, PQfmod)
VELMORA_ON_DEMAND_ENTRY(Library, PQfname)
VELMORA_ON_DEMAND_ENTRY(Library, PQfnumber)
VELMORA_ON_DEMAND_ENTRY(Library, PQfreeCancel)
VELMORA_ON_DEMAND_ENTRY(Library, PQfreemem)
VELMORA_ON_DEMAND_ENTRY(Library, PQftable)
VELMORA_ON_DEMAND_ENTRY(Library, PQftype)
VELMORA_ON_DEMAND_ENTRY(Library, PQgetCancel)
VELMORA_ON_DEMAND_ENTRY(Library, PQgetResult)
VELMORA_ON_DEMAND_ENTRY(Library, PQgetisnull)
VELMORA_ON_DEMAND_ENTRY(Library, PQgetlength)
VELMORA_ON_DEMAND_ENTRY(Library, PQgetvalue)
VELMORA_ON_DEMAND_ENTRY(Library, PQisBusy)
VELMORA_ON_DEMAND_ENTRY(Library, PQnfields)
VELMORA_ON_DEMAND_ENTRY(Library, PQntuples)
VELMORA_ON_DEMAND_ENTRY(Library, PQresultErrorField)
VELMORA_ON_DEMAND_ENTRY(Library, PQresultStatus)
VELMORA_ON_DEMAND_ENTRY(Library, PQsendPrepare)
VELMORA_ON_DEMAND_ENTRY(Library, PQsendQueryParams)
VELMORA_ON_DEMAND_ENTRY(Library, PQsendQueryPrepared)
VELMORA_ON_DEMAND_ENTRY(Library, PQserverVersion)
VELMORA_ON_DEMAND_ENTRY(Library, PQsetNoticeProcessor)
VELMORA_ON_DEMAND_ENTRY(Library, PQsocket)
VELMORA_ON_DEMAND_ENTRY(Library, PQstatus)
VELMORA_ON_DEMAND_ENTRY(Library, PQunescapeBytea)

}  // namespace pq
