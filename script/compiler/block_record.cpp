// Unloading a code block, by its program or by the loaded-code table's
// eviction.
#include "script/compiler/block_record.h"

#include "foundation/runtime_error.h"
#include "script/compiler/loaded_code_table.h"

void UnloadBlock(BlockRecord &record) {
  if (!record.loaded) return;
  const int entry = LoadedBlockEntry(record);
  record.loaded = 0;
  record.code = nullptr;
  record.capacity = record.codeSize = record.poolSize = 0;
  LoadedCodeRelease(entry);
}

void EvictLoadedBlock(int entry) {
  auto *record = static_cast<BlockRecord *>(LoadedCodeEntryAt(entry).backReference);
  if (!record || !record->loaded || LoadedBlockEntry(*record) != entry) RaiseError(151);
  UnloadBlock(*record);
}
