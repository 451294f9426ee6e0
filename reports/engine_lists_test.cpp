// The engine's driver and alias lists as the dialogs walk them: drivers by
// name, aliases all or of one driver, counted, and rewound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/access/engine_lists.h"
#include "reports/table_script_fixture.h"
#include "foundation/interface_ids.h"

namespace {

// Writes a configuration with two aliases, SHOP of type SQLITE and stock of type STANDARD, and
// reads the driver and alias lists back from it. The file is written before the base SetUp, so
// that the aliases are in place when that runs. Walk reads from the list's present place to its
// end and leaves it there, so a list must be rewound before it is read again.
class EngineListsTest : public TableScriptTest {
 protected:
  void SetUp() override {
    temp_.write("velmora-engine.cfg",
                "[DATABASES\\SHOP\\INFO]\nTYPE=SQLITE\nPATH=" + WindowsName(temp_.path()) + "\\shop.sqlite\n" +
                    "[DATABASES\\stock\\INFO]\nTYPE=STANDARD\nPATH=" + WindowsName(temp_.path()) + "\n");
    TableScriptTest::SetUp();
  }

  static std::vector<std::string> Walk(IEnumDatabaseList &list) {
    std::vector<std::string> names;
    std::string name;
    while (list.Next(name)) names.push_back(name);
    // The call that reports the end must also empty the name: after STOCK was read, name would
    // otherwise still hold it.
    EXPECT_EQ(name, "");
    return names;
  }

  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
};

TEST_F(EngineListsTest, DriversAreListedByNameUntilTheListIsRewound) {
  CEnumDriverList drivers;
  std::vector<std::string> names;
  std::string name;
  while (drivers.Next(name)) names.push_back(name);
  EXPECT_EQ(name, "");
  EXPECT_NE(std::find(names.begin(), names.end(), "KORAL"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "PARADOX"), names.end());
  EXPECT_FALSE(drivers.Next(name)) << "the end stays the end";
  drivers.Rewind();
  ASSERT_TRUE(drivers.Next(name));
  EXPECT_EQ(name, names.front());
  EXPECT_EQ(drivers.GetInterface(IID_IEnumDriverList), static_cast<IEnumDriverList *>(&drivers));
  EXPECT_EQ(drivers.GetInterface(IID_IEnumDatabaseList), nullptr);
}

TEST_F(EngineListsTest, AliasesAreFilteredByTheirDriverStandardStandingForKoral) {
  CEnumDatabaseList *all = NewEnumDatabaseList(nullptr);
  // The engine's own SAMPLES alias is a standard one.
  EXPECT_EQ(Walk(*all), (std::vector<std::string>{"SAMPLES", "SHOP", "STOCK"})) << "upper-cased";
  // Counted while the list stands at its end, so the figure is the whole list and not what is left
  // to read.
  EXPECT_EQ(all->Count(), 3u);
  all->Rewind();
  std::string name;
  // Starts at -1 so that the 0 below can only have been written by Next.
  int32_t needsLogin = -1;
  ASSERT_TRUE(all->Next(name, needsLogin, false));
  EXPECT_EQ(needsLogin, 0);
  all->Release();

  CEnumDatabaseList koral("KORAL");
  // SHOP drops out because its type is SQLITE.
  EXPECT_EQ(Walk(koral), (std::vector<std::string>{"SAMPLES", "STOCK"}));
  CEnumDatabaseList paradox("PARADOX");
  EXPECT_EQ(Walk(paradox), std::vector<std::string>{});
  CEnumDatabaseList lower("koral");
  EXPECT_EQ(Walk(lower), std::vector<std::string>{}) << "the filter is matched exactly";
  EXPECT_EQ(CountDatabases(nullptr), 3u);
}

}  // namespace
