// POSITION, the opaque cursor of the class library's lists and maps: the
// address of a list node or map association, null past the end.
#pragma once

struct CollectionPosition;
typedef CollectionPosition *POSITION;

// A map position before its first association: GetNextAssoc then starts
// with the first association of the first bucket that has one.
#define BEFORE_START_POSITION ((POSITION)-1L)
