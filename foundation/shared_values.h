// What value cells point at without holding it: the shared String object in
// word 0 of every string a cell does not own and of null, the shared Date
// object in word 0 of every inline date, and the one-byte empty text handed
// out for every one-byte text request. The variable area makes them at
// start-up and frees them at the final clean-up.
#pragma once

#include <cstdint>

class ISupports;

ISupports *SharedStringObject();
ISupports *SharedDateObject();
void *SharedEmptyText();
// A text block of n bytes from the memory-block registry; a one-byte request
// takes another reference of the shared empty text.
void *AllocTextBlock(int32_t n);

// Start-up: the empty text, then (with the built-in variables) the two
// objects, made by the installed value objects.
void InitSharedEmptyText();
void InitSharedValueObjects();
// The final clean-up: releases all three.
void FreeSharedValues();
