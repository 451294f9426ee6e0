// The interface record through which a host drives the edit kernel: one per
// host, made by GetEditKernelApi, holding the kernel's entry points and the
// host's callbacks (allocation, copying, character classes). Everything the
// host asks of a text goes through ExecuteKernelCommands as a command string.
#pragma once

#include <cstdint>

#include "ide/editor/kernel/kernel_types.h"
#include "ide/editor/kernel/syntax.h"

namespace edit_kernel {

struct KernelView;

constexpr uint32_t kEditKernelVersion = 0x010A1400;
constexpr uint8_t kFirstDynamicSyntaxId = 5;

struct IDEEditAPI {
  uint32_t version = kEditKernelVersion;
  uint16_t users = 1;
  // Entry points.
  bool (*CreateKernelInstance)(int16_t lineBufferHint, KernelView *view, IDEEditAPI *api) = nullptr;
  uint16_t (*ExecuteKernelCommands)(const uint8_t *commands, KernelView *view) = nullptr;
  bool (*DestroyKernelInstance)(KernelStatus *status) = nullptr;
  void (*Idle)() = nullptr;
  uint16_t (*ScanKernelCommands)(const uint8_t *commands, KernelView *view) = nullptr;
  bool (*GetBlockInfo)(uint8_t selector, DisplayRequest *request, KernelView *view) = nullptr;
  bool (*GetDisplayLine)(DisplayRequest *request, int32_t line, KernelView *view) = nullptr;
  SyntaxSlot *(*RegisterSyntax)(SyntaxRelease release, SyntaxStateFunction state, SyntaxScanner scanner,
                                WordGroup *groups, uint8_t groupCount, uint8_t number, IDEEditAPI *api) = nullptr;
  uint8_t (*IsSyntaxRegistered)(uint8_t number, IDEEditAPI *api) = nullptr;
  uint8_t (*NewSyntaxId)(IDEEditAPI *api) = nullptr;
  void (*EnumSyntaxes)(void *user, int (*function)(void *user, SyntaxSlot *slot), IDEEditAPI *api) = nullptr;
  bool (*LoadWordLists)(WordGroup **groups, uint8_t *groupCount, uint8_t caseSensitive, const uint8_t *classes,
                        const char *const *sectionNames, int sectionCount, void *user, TextReader reader,
                        IDEEditAPI *api) = nullptr;
  void (*FreeWordLists)(uint8_t groupCount, WordGroup *groups, IDEEditAPI *api) = nullptr;
  // Host callbacks.
  HostAllocate allocate = nullptr;
  HostFree free = nullptr;
  HostMove move = nullptr;
  HostCharMap toUpper = nullptr;
  HostCharMap toLower = nullptr;
  HostCharMap isUpper = nullptr;
  HostCharMap isWordChar = nullptr;
  HostCharMap isBlank = nullptr;
  uint8_t singleByte = 1;
  uint8_t nextSyntaxId = kFirstDynamicSyntaxId;
  SyntaxSlot syntaxSlots[kBuiltInSyntaxSlots];  // numbers 0-4
  SyntaxNode *moreSyntaxes = nullptr;           // numbers from 5
  // The maximum line length the host's settings give new instances.
  int16_t maxLineLength = 1024;
};

// Null when the major version (high 16 bits) differs from the kernel's or the
// record cannot be allocated. The host frees the record through its own free
// callback when it is done.
IDEEditAPI *GetEditKernelApi(uint8_t singleByte, HostCharMap isBlank, HostCharMap isWordChar,
                             HostCharMap isUpper, HostCharMap toLower, HostCharMap toUpper,
                             HostMove move, HostFree free, HostAllocate allocate, uint32_t version);

// The C library's allocator and character classes (blanks: space and tab;
// word characters: letters, digits and the underscore), for hosts and tools
// that need nothing else.
IDEEditAPI *GetStandardEditKernelApi();

}  // namespace edit_kernel
