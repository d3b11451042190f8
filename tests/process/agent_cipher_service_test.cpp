// The service's start-up message carries the loaded key's date text: with a
// fake frame on every target, and under the real Service Control Manager on
// win32.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "agent/agent.h"
#include "agent/output/key_file_cipher.h"
#include "agent/service/agent_service.h"
#include "common/key_file.h"
#include "common/payload.h"
#include "fake_service_manager.h"
#include "recording_console.h"
#include "service_process.h"
#include "test_support.h"

namespace {

using testsupport::writeFile;

// The text is the key's time in seconds since 1970, in hex: 0x4d2b1a00 is 1294670336.
const char kKeyDate[] = "4d2b1a00";  // 2011/01/10 14:38:56 UTC
const char kKeyText[] = "service key text";

// Calls a hook in its first pass (the stop control arriving).
class HookSource : public agent::MessageSource {
 public:
  explicit HookSource(std::function<void()> hook) : hook_(std::move(hook)) {}
  void open() override {}
  void pass() override {
    // An empty std::function throws when called, hence the test before the call. Clearing the hook
    // afterwards keeps later passes from sending the control again.
    if (hook_) hook_();
    hook_ = nullptr;
  }
  void reload() override {}
  void close() override {}

 private:
  std::function<void()> hook_;
};

class AgentCipherService : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    // The base name matches the one handed to agentFiles() and the program copy's name, which is
    // how the agent finds this file and the key file.
    writeFile(dir.file("QX-sysmsg.cnf"),
              "DestinationAddress localhost\nDestinationPort " + std::to_string(receiver.port()) + "\n");
    std::string key;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // key.
    ASSERT_TRUE(common::keyFileText(kKeyDate, kKeyText, 11, &key));
    writeFile(dir.file("QX-sysmsg.key"), key);
  }
  // Uses the constants the key file was made from. A datagram that cannot be decrypted marks the
  // test as failed, and the comparison that follows still runs.
  std::string decrypt(const std::string& datagram) {
    std::string plain;
    EXPECT_TRUE(common::decryptPayload(datagram, kKeyDate, kKeyText, &plain));
    return plain;
  }
  testsupport::UdpReceiver receiver;
};

TEST_F(AgentCipherService, StartupMessageCarriesTheKeyDate) {
  testsupport::FakeClock clock;  // local time is UTC
  testsupport::RecordingConsole console;
  agent::Agent agent(agent::agentFiles(dir.file("QX-sysmsg")), clock, console);
  // The cipher has to be in place before serviceMain() runs, since the start-up message goes out
  // during that call.
  agent.setCipher(agent::loadCipherKey(agent.files().keyFile, agent.output(), clock));
  servicetest::FakeServiceFrame frame;
  agent::AgentService service(agent, frame, [](int) {});
  // The stop control is sent from inside the first pass, on the same thread. This lets
  // serviceMain() return, so the test needs no second thread and can read the datagram afterwards.
  agent.addSource(std::make_unique<HookSource>([&] { service.control(platform::kServiceControlStop); }));
  service.serviceMain();

  std::string datagram;
  ASSERT_TRUE(receiver.receive(&datagram, 5000));
  EXPECT_EQ(decrypt(datagram),
            "<46>Vormetta Syslog Message Service startup. (AES-256 Key Generation Date: 2011/01/10 14:38:56)");
}

#ifdef _WIN32
TEST_F(AgentCipherService, RealServiceSendsTheKeyDateEncrypted) {
  const std::string name = "Vormetta Message";
  // Service names are shared by the whole machine, so a service left behind by an interrupted run
  // is removed first; it would get in the way of the installation.
  servicetest::removeServiceQuietly(name);
  const std::string program = testsupport::copyProgram("QX-sysmsg", dir.path());
  int rc = -1;
  servicetest::runAndCapture(program, {"-install"}, dir.file("out.txt"), &rc);
  ASSERT_EQ(rc, 0);
  servicetest::runAndCapture(program, {"-start"}, dir.file("out.txt"), &rc);
  std::string datagram;
  bool received = receiver.receive(&datagram, 15000);
  // Stopping and removing come before the check of received: a failed ASSERT leaves the test at
  // once and would leave the service installed and running.
  servicetest::runAndCapture(program, {"-stop"}, dir.file("out.txt"), &rc);
  servicetest::removeServiceQuietly(name);
  ASSERT_TRUE(received);

  // The service formats the key's time in the machine's local time, as this process does.
  std::string date;
  ASSERT_TRUE(common::keyDateText(common::CipherKey{kKeyDate, kKeyText}, platform::systemClock(), &date));
  EXPECT_EQ(decrypt(datagram), "<46>Vormetta Syslog Message Service startup. (" + date + ")");
}
#endif

}  // namespace
