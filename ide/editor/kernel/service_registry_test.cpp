// The service registry: version matching on the high 16 bits, one interface
// per request, release to the provider, hooks around the providers, private
// registries, and the operating-system service with its heaps.
#include "ide/editor/kernel/service_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace edit_kernel {
namespace {

// Drives the registry with a fake provider that hands out heap-allocated widgets and records the
// serials it gets back. The registry is shared by the whole process, so the tests that use the
// fake register it through a scoped object or a private registry, and it is gone again when the
// test ends. Hooks and provider append to one log, which shows the order of calls. The last tests
// query the operating-system service directly and put back the environment variable and heap flags
// they change.
constexpr uint32_t kTestService = 200;

// A provider that makes a counted object for each request of version 1.2.
struct Widget {
  int serial;
};
struct WidgetProvider {
  // Counts the widgets handed out and feeds their serials.
  int made = 0;
  // Serials in the order of their release, so a double or missing release shows up.
  std::vector<int> released;
  std::vector<std::string> *log = nullptr;
};

void ProvideWidgets(void *context, void *record) {
  auto *provider = static_cast<WidgetProvider *>(context);
  ApiRequest *request = ApiRequestOf(record);
  if (provider->log) provider->log->push_back("provider");
  // Acquire is tested before the version because ReleaseApi sends version 0, which would never
  // match here.
  if (!request->acquire) {
    auto *widget = static_cast<Widget *>(request->interface);
    provider->released.push_back(widget->serial);
    delete widget;
  } else if (SameServiceVersion(request->version, 0x01020000)) {
    // The counter is raised before the parameter is added: the first widget with parameter 100
    // gets serial 101, the second with 200 gets 202. On another version the interface stays null.
    request->interface = new Widget{++provider->made + static_cast<int>(request->parameter)};
  }
}

void Hook(void *context, void *) { static_cast<std::vector<std::string> *>(context)->push_back("hook"); }
void PostHook(void *context, void *) { static_cast<std::vector<std::string> *>(context)->push_back("post"); }

TEST(ServiceRegistry, MatchesTheMajorAndMinorVersionOnly) {
  WidgetProvider provider;
  StaticApiRegister registration(kTestService, ProvideWidgets, &provider);
  IDEAPI *registry = GetServiceRegistry();
  struct Case {
    uint32_t version;
    // 0x0102FFFF shifted right by 16 is 0x0102, the same as for 0x01020000, so it answers;
    // 0x01030000 gives 0x0103 and does not.
    bool answers;
  } cases[] = {{0x01020000, true}, {0x0102FFFF, true}, {0x01030000, false}, {0x01010000, false}, {0, false}};
  for (const Case &each : cases) {
    void *found = registry->QueryApi(0, each.version, kTestService);
    EXPECT_EQ(found != nullptr, each.answers) << std::hex << each.version;
    if (found) registry->ReleaseApi(found, kTestService);
  }
  EXPECT_EQ(registry->QueryApi(0, 0x01020000, kTestService + 1), nullptr) << "nobody provides it";
}

TEST(ServiceRegistry, EachQueryGetsItsOwnInterfaceAndReleaseHandsBackThatOne) {
  WidgetProvider provider;
  StaticApiRegister registration(kTestService, ProvideWidgets, &provider);
  {
    // The inner block makes both holders go while the provider and its registration still exist.
    ApiPtr<Widget, kTestService> first(GetServiceRegistry(), 0x01020000, 100);
    ApiPtr<Widget, kTestService> second(GetServiceRegistry(), 0x01020000, 200);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->serial, 101) << "the parameter reaches the provider";
    first.Release();
    EXPECT_EQ(provider.released, std::vector<int>{101});
    EXPECT_EQ(second->serial, 202) << "the other one is untouched";
  }
  // The explicit Release cleared the first holder, so its destructor hands nothing back and 101
  // appears just once.
  EXPECT_EQ(provider.released, (std::vector<int>{101, 202}));
}

TEST(ServiceRegistry, HooksRunBeforeAndAfterTheProviders) {
  std::vector<std::string> log;
  WidgetProvider provider;
  provider.log = &log;
  IDEAPI *registry = GetServiceRegistry();
  StaticApiRegister registration(kTestService, ProvideWidgets, &provider);
  // The post pair comes first in the argument list, although the pre hook runs first.
  registry->RegisterHooks(&log, PostHook, &log, Hook, kTestService);
  // The query and the release are two dispatches, and the hooks surround both, hence six log
  // entries.
  registry->ReleaseApi(registry->QueryApi(0, 0x01020000, kTestService), kTestService);
  EXPECT_EQ(log, (std::vector<std::string>{"hook", "provider", "post", "hook", "provider", "post"}));
  registry->UnregisterHooks(&log, PostHook, &log, Hook, kTestService);
  log.clear();
  registry->ReleaseApi(registry->QueryApi(0, 0x01020000, kTestService), kTestService);
  EXPECT_EQ(log, (std::vector<std::string>{"provider", "provider"}));
}

TEST(ServiceRegistry, APrivateRegistryKeepsItsOwnProviders) {
  WidgetProvider provider;
  IDEAPI *global = GetServiceRegistry();
  // The holder remembers the global registry, so its destructor hands the private one back there,
  // where it is deleted.
  ApiPtr<IDEAPI, kServiceRegistry> own(global, 0x7FFF0000);  // any version
  ASSERT_TRUE(own);
  EXPECT_NE(own.get(), global);
  own->RegisterProvider(&provider, ProvideWidgets, kTestService);
  // The provider was added to the private registry's own event manager, so the global one has no
  // handler to answer.
  EXPECT_EQ(global->QueryApi(0, 0x01020000, kTestService), nullptr);
  void *widget = own->QueryApi(0, 0x01020000, kTestService);
  ASSERT_NE(widget, nullptr);
  own->ReleaseApi(widget, kTestService);
  own->UnregisterProvider(&provider, ProvideWidgets, kTestService);
  EXPECT_EQ(own->QueryApi(0, 0x01020000, kTestService), nullptr);
}

TEST(EditorOS, AnswersThePlatformOfTheWindowsFamilyInForce) {
  auto *os = static_cast<IDEOS *>(GetServiceRegistry()->QueryApi(0, 0x01000000, kServiceOS));
  ASSERT_EQ(os, GetOSServices());
  EXPECT_EQ(GetServiceRegistry()->QueryApi(0, 0x02000000, kServiceOS), nullptr);
  EXPECT_EQ(os->GetReservedValue(), 0u);
  EXPECT_EQ(os->GetMajorVersion(), 4u);
  EXPECT_EQ(os->GetMinorVersion(), 0u);
  const char *saved = getenv("VELMORA_WINDOWS_FAMILY");
  // Copied before the variable is changed, since setenv and unsetenv may invalidate the pointer
  // that getenv returned.
  std::string keep = saved ? saved : "";
  unsetenv("VELMORA_WINDOWS_FAMILY");
  EXPECT_EQ(os->GetPlatform(), 3u);
  // The same object answers 3 and then 2, so the platform has to follow the variable at the time
  // of the call rather than a value kept from earlier.
  setenv("VELMORA_WINDOWS_FAMILY", "95", 1);
  EXPECT_EQ(os->GetPlatform(), 2u);
  if (saved)
    setenv("VELMORA_WINDOWS_FAMILY", keep.c_str(), 1);
  else
    unsetenv("VELMORA_WINDOWS_FAMILY");
}

TEST(EditorOS, InterfacesByKind) {
  IDEOS *os = GetOSServices();
  for (int32_t kind = 0; kind <= 5; ++kind) EXPECT_NE(os->GetInterface(kind), nullptr) << kind;
  EXPECT_EQ(os->GetInterface(6), nullptr);
  EXPECT_EQ(os->GetInterface(-1), nullptr);
  auto *thread = static_cast<IDEOSThread *>(os->GetInterface(kOSThread));
  EXPECT_EQ(thread->Create([](void *) {}, nullptr), 0u) << "no thread is started";
}

TEST(EditorOS, HeapsByTypeAndTheirZeroFill) {
  IDEOS *os = GetOSServices();
  // Types 0 to 2 make heaps; 3 is the first one past them.
  EXPECT_EQ(os->CreateHeap(0, 3), nullptr);
  for (uint32_t type : {0u, 1u, 2u}) {
    IDEHeap *heap = os->CreateHeap(0, type);
    ASSERT_NE(heap, nullptr) << type;
    EXPECT_EQ(heap->GetFlags(), 0);
    heap->SetFlags(HeapZeroFill);
    // Dirty some blocks first so that a fresh block is likely to reuse them.
    for (int round = 0; round < 8; ++round) {
      auto *dirty = static_cast<unsigned char *>(heap->Alloc(256));
      // A nonzero pattern, so that bytes left over in a reused block would fail the zero check
      // below.
      memset(dirty, 0xAB, 256);
      heap->Free(dirty);
      auto *block = static_cast<unsigned char *>(heap->Alloc(256));
      ASSERT_NE(block, nullptr);
      for (int i = 0; i < 256; ++i) ASSERT_EQ(block[i], 0) << "byte " << i;
      heap->Free(block);
    }
    IDEHeap *released = heap;
    os->ReleaseHeap(released);
    void *still = heap->Alloc(8);
    EXPECT_NE(still, nullptr) << "a released heap stays usable";
    heap->Free(still);
  }
  auto *defaultHeap = static_cast<IDEHeap *>(os->GetInterface(kOSDefaultHeap));
  defaultHeap->SetFlags(HeapZeroFill);
  // Realloc takes the new size first and the block second; this grows a block from 16 to 64 bytes.
  void *block = defaultHeap->Realloc(64, defaultHeap->Alloc(16));
  ASSERT_NE(block, nullptr);
  defaultHeap->Free(block);
  // The registry's event managers are given this same heap, so the flag must not stay on after the
  // test.
  defaultHeap->SetFlags(0);
}

}  // namespace
}  // namespace edit_kernel
