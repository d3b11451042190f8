// Every agent configuration the project ships passes the configuration
// tool's validator, and the agent reads the validated file in check mode
// without a warning or an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/config/config_reader.h"
#include "agent_fakes.h"
#include "config-tool/validator.h"
#include "platform/files.h"
#include "platform/net.h"
#include "test_support.h"

namespace {

// Collects the QX-sysmsg*.cnf files of three source folders, then passes a temporary copy of each
// through two readers in a fixed order. The validator goes first and rewrites the copy in place,
// so the agent's reader sees the normalised text and not the shipped one. The shipped files
// themselves are only read.
std::vector<std::string> shippedConfigurations() {
  std::vector<std::string> files;
  for (const char* folder : {"examples", "setup", "setup/templates"}) {
    std::vector<platform::DirectoryEntry> entries;
    const std::string dir = testsupport::sourceDir() + "/" + folder;
    if (!platform::listMatching(dir + "/QX-sysmsg*.cnf", &entries)) continue;
    for (const platform::DirectoryEntry& e : entries) files.push_back(dir + "/" + e.name);
  }
  return files;
}

class ShippedConfigurationTest : public testsupport::TempDirTest {
 protected:
  ShippedConfigurationTest() { platform::netStartup(); }
};

TEST_F(ShippedConfigurationTest, AcceptedAndReadByTheAgentWithoutWarning) {
  std::vector<std::string> files = shippedConfigurations();
  // A folder that cannot be listed is skipped silently, so without this check a wrong source
  // directory would leave the loop empty and the test would pass.
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string path = dir.file("QX-sysmsg.cnf");
    testsupport::writeFile(path, testsupport::readFile(file));
    configtool::Verdict v = configtool::validateFile(path);
    EXPECT_TRUE(v.accepted) << v.fault << " / " << v.hint;

    agent::AgentConfig config;
    config.settings.checkMode = true;
    agenttest::RecordingSink sink;
    agenttest::RecordingConsole console;
    EXPECT_EQ(agent::readConfiguration(path, &config, sink, console), agent::ConfigReadResult::Whole);
    EXPECT_EQ(console.text(), "");
    EXPECT_TRUE(sink.errors.empty());
    // An empty console and sink would also fit a file from which nothing was read, so at least one
    // directive must have arrived.
    EXPECT_FALSE(config.directives.empty());
  }
}

}  // namespace
