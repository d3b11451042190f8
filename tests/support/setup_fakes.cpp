// The parts of the fakes that are not one line.
#include "setup_fakes.h"

#include "platform/files.h"
#include "platform/net.h"

namespace setuptest {

// The system's own inet_addr: its answers are part of what is tested.
bool FakeLookup::inetAddr(const std::string& text, std::uint32_t* address) {
  return platform::inetAddr(text, address);
}

void InFolderTest::SetUp() {
  home_ = platform::currentDirectory();
  ASSERT_TRUE(platform::setCurrentDirectory(dir.path()));
}

void InFolderTest::TearDown() { platform::setCurrentDirectory(home_); }

void InFolderTest::touch(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    std::string::size_type slash = 0;
    while ((slash = p.find('/', slash + 1)) != std::string::npos) platform::makeDirectory(p.substr(0, slash));
    testsupport::writeFile(p, "");
  }
}

std::vector<std::string> FakeSystem::commandsRun() const {
  std::vector<std::string> out;
  for (const std::string& e : timeline) {
    if (e.rfind("pause ", 0) != 0) out.push_back(e);
  }
  return out;
}

}  // namespace setuptest
