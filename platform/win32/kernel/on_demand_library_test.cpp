// On-demand libraries: a forwarder reaches the library's own function, and a
// library or entry that cannot be had is named to the user's failure, each
// time it is asked for.
#include "platform/win32/kernel/on_demand_library.h"

#include <cstring>  // the forwarder's declared type
#include <string>

#include <gtest/gtest.h>

namespace {

struct Missing {
  std::string file, why;
};

[[noreturn]] void ThrowMissing(const char *file, const std::string &why) { throw Missing{file, why}; }

OnDemandLibrary &C() {
  static OnDemandLibrary library("libc.so.6", ThrowMissing);
  return library;
}

namespace onDemand {
VELMORA_ON_DEMAND_ENTRY(C, strlen)
}  // namespace onDemand

TEST(OnDemandLibrary, AForwarderCallsTheLibrarysOwnFunction) {
  EXPECT_EQ(onDemand::strlen("four"), 4u);
  EXPECT_EQ(onDemand::strlen(""), 0u);
}

TEST(OnDemandLibrary, WhatCannotBeHadIsNamedToTheFailure) {
  struct Case {
    const char *file, *entry, *why;
  };
  const Case cases[] = {
      {"libvelmora-absent.so.0", "strlen", "libvelmora-absent.so.0 cannot be loaded."},
      {"libc.so.6", "velmoraAbsentEntry", "libc.so.6 lacks velmoraAbsentEntry."},
  };
  for (const Case &c : cases) {
    OnDemandLibrary library(c.file, ThrowMissing);
    // Asked twice: a library that failed to load is not tried again, and says so again.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        library.Entry(c.entry);
        ADD_FAILURE() << c.file << " " << c.entry << " was found";
      } catch (const Missing &missing) {
        EXPECT_EQ(missing.file, c.file);
        EXPECT_EQ(missing.why, c.why);
      }
    }
  }
}

TEST(OnDemandLibrary, LoadedAnswersWhetherTheLibraryCanBeHadWithoutCallingTheFailure) {
  OnDemandLibrary absent("libvelmora-absent.so.0", ThrowMissing);
  EXPECT_FALSE(absent.Loaded());
  EXPECT_FALSE(absent.Loaded());
  EXPECT_STREQ(absent.File(), "libvelmora-absent.so.0");
  OnDemandLibrary present("libc.so.6", ThrowMissing);
  EXPECT_TRUE(present.Loaded());
  EXPECT_NE(present.Entry("strlen"), nullptr);
}

}  // namespace
