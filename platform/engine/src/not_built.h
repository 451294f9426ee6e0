// The operations the engine does not build yet. Each answers
// kEngNotApplicable with "<operation>: not implemented yet." as its error
// text and its name as context entry 1. Later work removes entries from
// this one list as it builds them; the ordinal table exports whatever is
// listed here through the same refusal.
#pragma once

#define ENGINE_NOT_BUILT(X) \
  X(129, EngineOrdinal129) \
  X(240, EngineRestructureTable) \
  X(845, EngineBatchMove) \
  X(1053, EngineOrdinal1053) \
  X(1079, EngineOrdinal1079) \
  X(1089, EngineTranslateFieldDescriptorsBetweenDrivers)
