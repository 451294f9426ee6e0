// The record-retention layer under every table driver's cursor: the driver
// keeps reading its current record when the cursor answers that it is
// deleted while deleted records are hidden, as happens right after DELETE
// with SET DELETED ON, or that it is no longer in the view of the table's
// filter, as after an edit of a filtered field. The record stays current
// until the next move.
#pragma once

class CMerlaDriver;

// Nothing for the scratch area; returns the engine's result. The cursor's
// bookmarks grow by a header of 48 bytes and one unused byte at the end.
unsigned short InstallRetentionLayer(CMerlaDriver &driver);
// Closes the layer's clones of the cursor (made again when next needed).
void ResetRetentionLayer(CMerlaDriver &driver);
void RemoveRetentionLayer(CMerlaDriver &driver);
