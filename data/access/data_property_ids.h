// The property identifiers of the data-access classes, numbered on from the
// object model's own.
#pragma once

#include <cstdint>

#include "objects/property_ids.h"

enum DataPropertyId : uint32_t {
  kPropIdObjectArrayLength = kPropIdVBTranslate + 1,
  kPropIdObjectArrayParent,
  kPropIdObjectArrayCurrent,
  kPropIdDbErrorMessage,
  kPropIdDbErrorCode,
  kPropIdDbErrorNativeMessage,
  kPropIdDbErrorNativeCode,
  kPropIdDbErrorContext,
  kPropIdDbExceptionErrors,
  kPropIdSessionHandle,
  kPropIdSessionParent,
  kPropIdSessionLockRetryCount,
  kPropIdSessionLockRetryInterval,
  kPropIdDatabaseActive,
  kPropIdDatabaseName,
  kPropIdDatabaseDriverName,
  kPropIdDatabaseHandle,
  kPropIdDatabaseParent,
  kPropIdDatabaseCacheUpdates,
  kPropIdDatabaseLoginString,
  kPropIdDatabaseSession,
  kPropIdDatabaseIsolationLevel,
};
