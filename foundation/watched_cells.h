// Watched cells: a cell whose marks have the watched bit has an observer in
// one program-wide map from cell address to object. The data-link code
// registers the cells it shows; after every assignment into such a cell its
// observer hears of the change (notice 1), and when the cell is freed that it
// is gone (notice 2). The observer answers `INotify` (19), whose change and
// owner-gone deliveries carry the two notices to its subscribers.
#pragma once

class ISupports;
struct CVar;

// Sets the watched mark and records the observer (not counted).
void WatchCell(CVar *cell, ISupports *observer);
// Clears the mark and forgets the cell.
void UnwatchCell(CVar *cell);
// Tells the cell's observer: 1 after an assignment, 2 when the cell is freed
// (after which the cell is no longer watched). 0 when the cell has no
// observer, else 1.
int NotifyWatchedCell(CVar *cell, int code);
