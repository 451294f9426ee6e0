// The operations the engine does not build yet. Each answers
// kEngNotApplicable with "<operation>: not implemented yet." as its error
// text and its name as context entry 1. Later work removes entries from
// this one list as it builds them; the ordinal table exports whatever is
// listed here through the same refusal.
#pragma once

#define ENGINE_NOT_BUILT(X) \
  X(38, EngineOpenValidityCheckListCursor) \
  X(39, EngineOpenReferentialIntegrityListCursor) \
  X(63, EngineClaimParadoxTable) \
  X(64, EngineReleaseParadoxTable) \
  X(129, EngineOrdinal129) \
  X(240, EngineRestructureTable) \
  X(382, EngineOrdinal382) \
  X(383, EngineOrdinal383) \
  X(384, EngineOrdinal384) \
  X(385, EngineOrdinal385) \
  X(386, EngineGetEngineSystemUserRecord) \
  X(387, EnginePutEngineSystemUserRecord) \
  X(388, EngineOrdinal388) \
  X(389, EngineOrdinal389) \
  X(390, EngineOrdinal390) \
  X(391, EngineOrdinal391) \
  X(392, EngineReleaseEngineSystemHandle) \
  X(845, EngineBatchMove) \
  X(1053, EngineOrdinal1053) \
  X(1079, EngineOrdinal1079) \
  X(1089, EngineTranslateFieldDescriptorsBetweenDrivers) \
  X(1098, EngineOrdinal1098) \
  X(1120, EngineOpenStoredProcedureListCursor) \
  X(1121, EngineOpenStoredProcedureParameterListCursor) \
  X(1122, EnginePrepareStoredProcedure) \
  X(1162, EngineOrdinal1162) \
  X(1163, EngineOrdinal1163) \
  X(1164, EngineOrdinal1164) \
  X(1229, EngineOrdinal1229)
