// The uninstall entry's registry calls against the system's registry: the
// host registry natively, Wine's registry on win32 (under a key of the
// test's own).
#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "platform/hostroot.h"
#include "platform/registry.h"
#include "setup/system_services.h"
#include "test_support.h"

namespace {

using Creation = setup::SetupRegistry::Creation;

class SystemRegistryTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    platform::setEnv(platform::kHostRootVariable, dir.path());
    // Every machine has this key; the host registry of a new root does not yet.
    ASSERT_TRUE(platform::createLocalMachineKey("SOFTWARE"));
    ASSERT_EQ(registry.createSubKey("SOFTWARE", parentName), Creation::Created);
  }
  void TearDown() override {
    registry.deleteSubKey(parent, "Entry\\Inner");
    registry.deleteSubKey(parent, "Entry");
    registry.deleteSubKey("SOFTWARE", parentName);
  }
  setup::SetupRegistry& registry = setup::systemSetupRegistry();
  const std::string parentName = "VormettaSetupTest" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                 dir.path().substr(dir.path().size() - 6);
  const std::string parent = "SOFTWARE\\" + parentName;
};

TEST_F(SystemRegistryTest, CreateSetReadDelete) {
  EXPECT_EQ(registry.createSubKey(parent, "Entry"), Creation::Created);
  EXPECT_EQ(registry.createSubKey(parent, "entry"), Creation::OpenedExisting);
  EXPECT_TRUE(registry.setString(parent + "\\Entry", "InstallLocation", "C:\\Vormetta\\wintools"));
  std::string value;
  EXPECT_TRUE(registry.readString(parent + "\\ENTRY", "InstallLocation", 256, &value));
  EXPECT_EQ(value, "C:\\Vormetta\\wintools");
  // A buffer that cannot hold the text and its terminating zero.
  EXPECT_FALSE(registry.readString(parent + "\\Entry", "InstallLocation", 20, &value));
  EXPECT_FALSE(registry.readString(parent + "\\Entry", "Missing", 256, &value));

  EXPECT_TRUE(registry.deleteSubKey(parent, "Entry"));
  EXPECT_FALSE(registry.readString(parent + "\\Entry", "InstallLocation", 256, &value));
  EXPECT_FALSE(registry.deleteSubKey(parent, "Entry"));
  EXPECT_FALSE(registry.setString(parent + "\\Entry", "InstallLocation", "x"));
  EXPECT_EQ(registry.createSubKey(parent + "\\Missing", "Entry"), Creation::Failed);
}

TEST_F(SystemRegistryTest, KeyWithASubKeyStays) {
  ASSERT_EQ(registry.createSubKey(parent, "Entry"), Creation::Created);
  ASSERT_EQ(registry.createSubKey(parent + "\\Entry", "Inner"), Creation::Created);
  EXPECT_FALSE(registry.deleteSubKey(parent, "Entry"));
  EXPECT_EQ(registry.createSubKey(parent, "Entry"), Creation::OpenedExisting);
}

}  // namespace
