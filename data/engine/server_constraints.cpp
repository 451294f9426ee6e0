// The installed service that lists a server table's constraints.
#include "data/engine/server_constraints.h"

namespace {

IServerConstraints *installed = nullptr;

}  // namespace

void InstallServerConstraints(IServerConstraints *service) { installed = service; }

IServerConstraints *GetServerConstraints() { return installed; }
