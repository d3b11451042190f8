/*
 * Drives writing, reading and deleting the agent's uninstall entry against a fake registry whose
 * keys the tests fill and inspect directly. Each test makes its own registry, so nothing carries
 * over. Writing replaces the whole key, and leaves it alone when the old one cannot be deleted.
 * Reading the location gives an empty string when the entry is missing or the value is too long.
 */
#include "setup/uninstall_entry.h"

#include <gtest/gtest.h>

#include "setup_fakes.h"

namespace {

using setup::Edition;

const std::string kAgentKey =
    "software\\microsoft\\windows\\currentversion\\uninstall\\vormetta syslog message service";

TEST(UninstallEntryTest, WrittenAnewWithItsFiveValues) {
  setuptest::FakeRegistry registry;
  // A value outside the expected five: the comparison of the whole map fails if writing merely
  // adds to the old key.
  registry.keys[kAgentKey]["Stale"] = "old";
  setup::writeUninstallEntry(registry, Edition::Agent, "C:\\V\\wintools\\QX-uninst.exe", "C:\\V\\wintools");
  const std::map<std::string, std::string> expected = {
      {"DisplayName", "Vormetta Syslog Message Service"},
      {"UninstallString", "C:\\V\\wintools\\QX-uninst.exe"},
      {"InstallLocation", "C:\\V\\wintools"},
      {"Version", "1.0.0"},
      {"Publisher", "Vormetta, Inc."},
  };
  EXPECT_EQ(registry.keys[kAgentKey], expected);
  EXPECT_EQ(setup::readInstallLocation(registry, Edition::Agent), "C:\\V\\wintools");
  EXPECT_EQ(setup::readInstallLocation(registry, Edition::Server), "");

  setup::deleteUninstallEntry(registry, Edition::Agent);
  // Checked with count, because operator[] would create the missing key.
  EXPECT_EQ(registry.keys.count(kAgentKey), 0u);
  EXPECT_EQ(setup::readInstallLocation(registry, Edition::Agent), "");
}

TEST(UninstallEntryTest, AKeyThatCannotBeDeletedIsNotRewritten) {
  setuptest::FakeRegistry registry;
  registry.keys[kAgentKey]["InstallLocation"] = "C:\\Old";
  registry.undeletable.insert(kAgentKey);
  setup::writeUninstallEntry(registry, Edition::Agent, "C:\\New\\QX-uninst.exe", "C:\\New");
  EXPECT_EQ(registry.keys[kAgentKey], (std::map<std::string, std::string>{{"InstallLocation", "C:\\Old"}}));
}

TEST(UninstallEntryTest, InstallLocationLongerThanItsBufferReadsAsMissing) {
  setuptest::FakeRegistry registry;
  // 255 characters is the longest location read back; one more gives an empty string, not a
  // shortened path.
  registry.keys[kAgentKey]["InstallLocation"] = std::string(255, 'a');
  EXPECT_EQ(setup::readInstallLocation(registry, Edition::Agent), std::string(255, 'a'));
  registry.keys[kAgentKey]["InstallLocation"] = std::string(256, 'a');
  EXPECT_EQ(setup::readInstallLocation(registry, Edition::Agent), "");
}

}  // namespace
