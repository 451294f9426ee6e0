// The record-retention layer under every table driver's cursor: the driver
// keeps reading its current record when the cursor answers that it is
// deleted while deleted records are hidden, as happens right after DELETE
// with SET DELETED ON, or that it is no longer in the view of the table's
// filter, as after an edit of a filtered field. The record stays current
// until the next move.
#pragma once

#include <cstdint>

#include "data/engine/table_driver.h"

// Nothing for the scratch area; returns the engine's result. The cursor's
// bookmarks grow by a header of 48 bytes and one unused byte at the end.
unsigned short InstallRetentionLayer(CMerlaDriver &driver);
// Closes the layer's clones of the cursor (made again when next needed).
void ResetRetentionLayer(CMerlaDriver &driver);
void RemoveRetentionLayer(CMerlaDriver &driver);

// The operations the driver calls on its cursor's layer; each answers
// kEngNotApplicable for a driver without the layer.
// A record just appended that the cursor's view leaves out stays current:
// reads go through the natural clone, when there is one, until the next move.
unsigned short MarkAppendedOutOfView(CMerlaDriver &driver);
// Goes to record n through the natural clone, which then serves the reads
// until the next move, whether the cursor's view holds the record or not.
unsigned short GoToRecordNumber(CMerlaDriver &driver, uint32_t n);
// While the natural clone serves the reads, brings the cursor to its
// record, so that the next move goes on from there; then reads the current
// record through the cursor as every read does.
unsigned short ReadThroughRetention(CMerlaDriver &driver, uint16_t lock, void *record,
                                    EngineRecordProperties *properties);
// Reads the current record as the record filters judge it, passing by the
// layer's clones: kEngRecordNotInView for a record the filters leave out.
unsigned short ApplyRecordFilter(CMerlaDriver &driver, uint16_t lock, void *record,
                                 EngineRecordProperties *properties);
// Seeks the key in the described order on the natural clone, which sees
// every record (deleted ones, those outside the range or the filters) and
// takes the run time's exact-key setting; the clone keeps its own order and
// the driver its place. 0 when a key equals it.
unsigned short SeekThroughNaturalCursor(CMerlaDriver &driver, const EngineIndexDescription &order,
                                        const SearchKey &key);
