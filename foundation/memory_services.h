// Small memory services the run time uses everywhere: fixed blocks from the
// global heap (code buffers, save-stack blocks), the rounding of block sizes,
// the memory the system reports available, and the debug print.
#pragma once

#include <cstddef>
#include <cstdint>

// A fixed block of n bytes, zero-filled; null on failure.
void *GlobalAllocLocked(size_t n);
// The block reallocated to n bytes (bytes beyond the old size undefined);
// null on failure, when p stays valid.
void *GlobalReAllocLocked(void *p, size_t n);
void GlobalFreeLocked(void *p);

// The smallest 512 x 2^k - 16 that is not below n: 496, 1008, 2032, 4080, ...
uint64_t RoundBlockSize(uint64_t n);

// Available physical memory plus available swap, in bytes.
uint64_t AvailableMemory();
// Available physical memory alone, in bytes.
uint64_t AvailablePhysicalMemory();

// Debug output: the system formats the text and hands it to a sink that
// discards it, so nothing is ever shown.
void DebugPrint(const char *format, ...);
