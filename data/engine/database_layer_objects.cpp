// The installed maker of the database layer's script objects (main thread
// only, like the rest of the layer's state).
#include "data/engine/database_layer_objects.h"

namespace {
IDatabaseLayerObjects *installedObjects = nullptr;
}  // namespace

void InstallDatabaseLayerObjects(IDatabaseLayerObjects *objects) { installedObjects = objects; }

IDatabaseLayerObjects *DatabaseLayerObjects() { return installedObjects; }
