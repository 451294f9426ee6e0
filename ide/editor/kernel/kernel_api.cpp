// The kernel's entry points and the interface record that hands them to a
// host. Kernel errors never leave an entry point: the executor and instance
// creation catch them.
#include "ide/editor/kernel/kernel_api.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ide/editor/kernel/edit_kernel.h"

namespace edit_kernel {

namespace {

// Connects a host to the kernel: GetEditKernelApi fills a record with entry points and the host's
// callbacks, and the host passes that record back to create a kernel for a view. Commands then
// find their kernel through the view, and destruction takes the status pointer stored there. A
// kernel's own block comes from api->allocate and returns through api->free, also when
// construction throws. The view is changed only after construction succeeds, so a failed creation
// leaves it as it was.
bool CreateKernelInstanceEntry(int16_t lineBufferHint, KernelView *view, IDEEditAPI *api) {
  void *block = api->allocate(sizeof(EditKernel));
  if (!block) return false;
  EditKernel *kernel;
  try {
    kernel = new (block) EditKernel(api, lineBufferHint);
  } catch (const KernelError &) {
    api->free(block);  // the first page could not be built: error 1 is the only one here
    return false;
  } catch (const std::bad_alloc &) {
    api->free(block);
    return false;
  }
  view->LeaveRing();
  view->status = kernel;
  // Lines and columns count from 1.
  view->cursor = {1, 1};
  view->topLine = 1;
  view->leftColumn = 1;
  kernel->view = view;
  return true;
}

uint16_t ExecuteKernelCommandsEntry(const uint8_t *commands, KernelView *view) {
  return KernelOf(*view).Execute(commands, view);
}

bool DestroyKernelInstanceEntry(KernelStatus *status) {
  auto *kernel = static_cast<EditKernel *>(status);
  // A locked text refuses destruction and stays fully usable; the host must unlock it first.
  if (kernel->lockCount != 0) return false;
  // Sent while the kernel is still whole.
  kernel->Notify(kNotifyDestroyed);
  // Saved now, because the destructor ends the life of the object that holds it.
  IDEEditAPI *api = kernel->instance;
  kernel->~EditKernel();
  api->free(kernel);
  return true;
}

void IdleEntry() {}

uint16_t ScanKernelCommandsEntry(const uint8_t *commands, KernelView *view) {
  // The scan is static and does not need the view; the kernel only takes it as its current one.
  KernelOf(*view).view = view;
  return EditKernel::Scan(commands);
}

void *StandardAllocate(uint32_t bytes) { return std::malloc(bytes); }
void StandardFree(void *block) { std::free(block); }
void StandardMove(void *destination, const void *source, uint32_t bytes) { std::memmove(destination, source, bytes); }
// As for the other C library wrappers, ch must be EOF or fit an unsigned char.
int StandardToUpper(int ch) { return std::toupper(ch); }
int StandardToLower(int ch) { return std::tolower(ch); }
int StandardIsUpper(int ch) { return std::isupper(ch) != 0; }
int StandardIsWordChar(int ch) { return std::isalnum(ch) || ch == '_'; }
int StandardIsBlank(int ch) { return ch == ' ' || ch == '\t'; }

}  // namespace

IDEEditAPI *GetEditKernelApi(uint8_t singleByte, HostCharMap isBlank, HostCharMap isWordChar, HostCharMap isUpper,
                             HostCharMap toLower, HostCharMap toUpper, HostMove move, HostFree free,
                             HostAllocate allocate, uint32_t version) {
  // Only the high halves are compared: 0x010A0000 is accepted, 0x010B0000 is not.
  if ((version >> 16) != (kEditKernelVersion >> 16)) return nullptr;
  void *block = allocate(sizeof(IDEEditAPI));
  if (!block) return nullptr;
  // Placement construction applies the member defaults, such as users 1, so only the pointers and
  // singleByte are set below.
  auto *api = new (block) IDEEditAPI;
  api->CreateKernelInstance = CreateKernelInstanceEntry;
  api->ExecuteKernelCommands = ExecuteKernelCommandsEntry;
  api->DestroyKernelInstance = DestroyKernelInstanceEntry;
  api->Idle = IdleEntry;
  api->ScanKernelCommands = ScanKernelCommandsEntry;
  api->GetBlockInfo = GetBlockInfoEntry;
  api->GetDisplayLine = GetDisplayLineEntry;
  api->RegisterSyntax = RegisterSyntaxEntry;
  api->IsSyntaxRegistered = IsSyntaxRegisteredEntry;
  api->NewSyntaxId = NewSyntaxIdEntry;
  api->EnumSyntaxes = EnumSyntaxesEntry;
  api->LoadWordLists = LoadWordListsEntry;
  api->FreeWordLists = FreeWordListsEntry;
  api->allocate = allocate;
  api->free = free;
  api->move = move;
  api->toUpper = toUpper;
  api->toLower = toLower;
  api->isUpper = isUpper;
  api->isWordChar = isWordChar;
  api->isBlank = isBlank;
  api->singleByte = singleByte;
  return api;
}

IDEEditAPI *GetStandardEditKernelApi() {
  return GetEditKernelApi(1, StandardIsBlank, StandardIsWordChar, StandardIsUpper, StandardToLower, StandardToUpper,
                          StandardMove, StandardFree, StandardAllocate, kEditKernelVersion);
}

}  // namespace edit_kernel
