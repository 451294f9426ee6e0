// Index operations shared by the table and index entry points: opening an
// index file on a cursor's table and choosing the controlling order. Both
// throw EngineError like the rest of the engine's inner code.
#pragma once

#include <string>

class TableCursor;

// Opens a single-index or multiple-index file (kEngIndexAlreadyOpen when open).
void OpenIndexFile(TableCursor &c, const std::string &name);
// Makes the named index (or tag) the controlling order; both empty: natural order.
void SwitchOrder(TableCursor &c, const std::string &name, const std::string &tag, bool keepCurrent);
