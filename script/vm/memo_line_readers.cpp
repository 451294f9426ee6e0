// The memo line readers the table layer installs for the output commands.
#include "script/vm/memo_line_readers.h"

#include <utility>

namespace {
IMemoLineReaders *installedReaders = nullptr;
}

IMemoLineReaders *InstalledMemoLineReaders() { return installedReaders; }

IMemoLineReaders *SetMemoLineReaders(IMemoLineReaders *readers) { return std::exchange(installedReaders, readers); }
