/*
 * Runs the setup's startup from chosen current folders, with scripted answers for the service
 * manager and the host name, and checks the resulting state or the exact refusal text. The current
 * folder is both input and output: a successful agent start leaves the process in wintools, so the
 * folder has to be set again before the next start. Refusals are provoked by adding files step by
 * step, so that a different check refuses in each case. The state and the manager's answer live in
 * the fixture and carry over from one start to the next.
 */
#include "setup/setup_startup.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "setup_fakes.h"

namespace {

using setup::Edition;

class SetupStartupTest : public setuptest::InFolderTest {
 protected:
  bool start(const std::string& program, std::string* message) {
    setup::SetupStartupInput input;
    input.programPath = program;
    // Reads the fixture's flag when called, so a test can change the answer between starts.
    input.managerOpens = [this] { return managerOpens; };
    input.hostName = [] { return std::string("AgentHost-7"); };
    return setup::startSetup(input, &state, message);
  }
  // The current folder with "/" between levels.
  static std::string here() {
    std::string p = platform::currentDirectory();
    for (char& c : p) {
      if (c == '\\') c = '/';
    }
    return p;
  }
  bool managerOpens = true;
  setup::SetupState state;
};

TEST_F(SetupStartupTest, FindsTheProductFolderFromAboveIt) {
  touch({"Vormetta/wintools/QX-install.exe", "Vormetta/wintools/QX-uninst.exe"});
  // Taken before the first start, which moves the current folder; the other starting folders are
  // built from this absolute path.
  const std::string top = here();
  const std::string program = dir.file("Vormetta/wintools/QX-install.exe");
  for (const std::string& from : {top, top + "/Vormetta", top + "/Vormetta/wintools"}) {
    ASSERT_TRUE(platform::setCurrentDirectory(from));
    std::string message;
    ASSERT_TRUE(start(program, &message)) << from << message;
    EXPECT_EQ(here(), top + "/Vormetta/wintools") << from;
    EXPECT_EQ(state.edition, Edition::Agent);
    EXPECT_EQ(state.installationRoot, top + "/Vormetta");
    // The AgentHost-7 given by start() has been turned to lower case.
    EXPECT_EQ(state.hostName, "agenthost-7");
    EXPECT_EQ(state.destination, "127.0.0.1");
  }
}

TEST_F(SetupStartupTest, ChecksInOrder) {
  const std::string rule(55, '_');
  const std::string contact = std::string(setup::kSupportContact) + "\n\n";
  // The folder in the program's path picks the checks: wintools gives the agent's, system the
  // server's, though the current folder is work for both. The second case lacks QX-uninst.exe and
  // manager access, and the file is what gets named, so the file check comes first.
  const struct {
    std::vector<std::string> files;
    bool manager;
    const char* program;
    std::string message;
  } cases[] = {
      {{}, true, "C:/V/wintools/QX-install.exe",
       "\n\nCANNOT CONTINUE WITH INSTALLATION.\n\nYou cannot install from this current directory.\n"
       "(Cannot find the \"./QX-install\" files.)\nChange directories to the correct directory.\n"
       "Re-execute this program from that location.\n" + rule + "\n\n" + contact},
      {{"QX-install.exe"}, false, "C:/V/wintools/QX-install.exe",
       "\n\nCANNOT CONTINUE WITH INSTALLATION.\n\nYou cannot install from this current directory.\n"
       "(Cannot find the \"./QX-uninst.exe\" file.)\nChange directories to the correct directory.\n"
       "Re-execute this program from that location.\n" + rule + "\n\n" + contact},
      {{"QX-install.exe", "QX-uninst.exe"}, false, "C:/V/wintools/QX-install.exe",
       "\n\nCANNOT CONTINUE WITH INSTALLATION.\n\nYou do not have access to the Windows Service Manager.\n"
       "An \"Administrator\" login is required to install.\nLogin to system as \"Administrator\" before "
       "proceeding.\n" + rule + "\n\n" + contact},
      {{"QX-install.exe", "QX-uninst.exe"}, true, "C:/V/system/QX-install.exe",
       "\n\nCANNOT CONTINUE WITH INSTALLATION.\n\nYou cannot install from this current directory.\n"
       "(Cannot find the \"../apache/install\" files.)\nChange directories to the \"system\" directory.\n"
       "Re-execute this program from that location.\n" + rule + "\n\n" + contact},
      {{"QX-install.exe", "QX-uninst.exe", "../apache/install/httpd.conf"}, true, "C:/V/system/QX-install.exe",
       "\n\nCANNOT CONTINUE WITH INSTALLATION.\n\nYou cannot install from this current directory.\n"
       "(Cannot find the \"QX-svc.exe\" file.)\nChange directories to the \"system\" directory.\n"
       "Re-execute this program from that location.\n" + rule + "\n\n" + contact},
  };
  // One level below the test's own folder, so that ../apache/install in the last case stays inside
  // it.
  const std::string work = dir.file("work");
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::makeDirectory(work));
    ASSERT_TRUE(platform::setCurrentDirectory(work));
    // Files of earlier cases are still there; a case can add to them but not take one away.
    touch(c.files);
    managerOpens = c.manager;
    std::string message;
    EXPECT_FALSE(start(c.program, &message));
    EXPECT_EQ(message, c.message);
  }
  // Everything there: the server edition passes its checks too.
  touch({"QX-svc.exe"});
  std::string message;
  EXPECT_TRUE(start("C:/V/system/QX-install.exe", &message)) << message;
  EXPECT_EQ(state.edition, Edition::Server);
}

}  // namespace
