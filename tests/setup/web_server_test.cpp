// Filling the Apache templates, the web server configuration with its
// copies and password files, and the redirect to the TLS server.
#include "setup/web_server.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "setup_fakes.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// Root folder, port and server name, in that order; the expected texts below are built from them.
const setup::TemplateValues kValues{"C:/Vormetta", 8888, "loghost"};

TEST(FillTemplate, ReplacesTheThreeNamesAndDropsOthers) {
  // A name runs from one "@@" to the next, or to the end of the text. In "@@PORT@@@@PORT@@" the
  // second pair closes the first name and the third opens another, so 8888 appears twice.
  const struct {
    const char* text;
    const char* filled;
  } cases[] = {
      {"Listen @@PORT@@\n", "Listen 8888\n"},
      {"ServerRoot \"@@ROOTDIR@@/apache\"\nServerName @@SERVERNAME@@\n",
       "ServerRoot \"C:/Vormetta/apache\"\nServerName loghost\n"},
      {"a @@UNKNOWN@@ b", "a  b"},                 // an unknown name is dropped
      {"@@port@@", ""},                            // names are spelled exactly
      {"mail admin@example.com", "mail admin@example.com"},  // a single at-sign is copied
      {"@ @PORT@ @", "@ @PORT@ @"},
      {"x@@@PORT@@y", "xy"},                       // the name is "@PORT"
      {"@@PORT@@@@PORT@@", "88888888"},
      {"@@@@", ""},                                // an empty name
      {"tail @@PORT", "tail 8888"},                // the end of the text ends the name
      {"@", "@"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(setup::fillTemplate(c.text, kValues), c.filled) << c.text;
}

TEST(FillTemplate, ANameEndsAfter97Characters) {
  const std::string name97(97, 'N');
  // The name stops after 97 characters; what follows is copied.
  EXPECT_EQ(setup::fillTemplate("<@@" + name97 + "rest", kValues), "<rest");
  // A closing pair right after 97 characters still closes it.
  EXPECT_EQ(setup::fillTemplate("<@@" + name97 + "@@>", kValues), "<>");
  // One character below the limit, where the closing pair ends the name in the usual way.
  EXPECT_EQ(setup::fillTemplate("<@@" + std::string(96, 'N') + "@@>", kValues), "<>");
}

// Lays out an installed tree with its templates in apache/install and makes system the current
// directory, so the paths in the tests begin with "../". The folders x-cgi, s-html/reports and
// apache-tls are left out; tests that need them add them.
class WebServerTest : public setuptest::InFolderTest {
 protected:
  void SetUp() override {
    InFolderTest::SetUp();
    touch({"apache/conf/x", "apache/install/x", "s-cgi/x", "s-html/x", "private/x", "config/x", "system/x"});
    for (const char* name : {"access.conf", "mime.types", "srm.conf", "htaccess-priv.txt"}) {
      // Each template carries its own name, so a result shows which one it came from:
      // private/htaccess.txt must read "htaccess-priv.txt C:/Vormetta".
      writeFile(std::string("apache/install/") + name, std::string(name) + " @@ROOTDIR@@\n");
    }
    writeFile("apache/install/httpd.conf", "Listen @@PORT@@\nServerName @@SERVERNAME@@\nDocumentRoot @@ROOTDIR@@/s-html\n");
    writeFile("apache/install/htaccess.txt", "AuthUserFile @@ROOTDIR@@/apache/passwords.dat\n");
    writeFile("apache/install/passwords.dat", "admin:shipped-hash\n");
    writeFile("apache/install/pass.cnf", "admin shipped-password\n");
    ASSERT_TRUE(platform::setCurrentDirectory("system"));
  }
  // Gives an empty string on success, otherwise a message naming the file that failed.
  std::string configure() { return setup::configureWebServer(kValues, ports); }
  setuptest::FakePorts ports;
};

TEST_F(WebServerTest, FillsTheConfigurationAndAccessFiles) {
  // Neither folder is in the basic tree, and configuring succeeds without them in other tests.
  // When present, both get the same access file as s-cgi.
  touch({"../x-cgi/web.cnf", "../s-html/reports/x"});
  EXPECT_EQ(configure(), "");
  EXPECT_EQ(readFile("../apache/conf/httpd.conf"), "Listen 8888\nServerName loghost\nDocumentRoot C:/Vormetta/s-html\n");
  EXPECT_EQ(readFile("../apache/conf/srm.conf"), "srm.conf C:/Vormetta\n");
  EXPECT_EQ(readFile("../private/htaccess.txt"), "htaccess-priv.txt C:/Vormetta\n");
  const std::string access = "AuthUserFile C:/Vormetta/apache/passwords.dat\n";
  EXPECT_EQ(readFile("../s-cgi/htaccess.txt"), access);
  EXPECT_EQ(readFile("../x-cgi/htaccess.txt"), access);
  EXPECT_EQ(readFile("../s-html/reports/htaccess.txt"), access);
  EXPECT_EQ(readFile("../apache/passwords.dat"), "admin:shipped-hash\n");
  EXPECT_EQ(readFile("../config/pass.cnf"), "admin shipped-password\n");
  // No TLS server folder: no connection is tried.
  EXPECT_TRUE(ports.connects.empty());
}

TEST_F(WebServerTest, PasswordFilesAreResetTogether) {
  // Changed passwords survive only when both files exist. If either is missing, both are replaced
  // by the shipped copies, so a remaining file does not keep a login that its new partner lacks.
  const struct {
    bool passwords, pass;
    bool reset;
  } cases[] = {{false, false, true}, {false, true, true}, {true, false, true}, {true, true, false}};
  for (const auto& c : cases) {
    // Every round leaves both files in place, so they are removed before the next combination is
    // set up.
    platform::removeFile("../apache/passwords.dat");
    platform::removeFile("../config/pass.cnf");
    if (c.passwords) writeFile("../apache/passwords.dat", "admin:changed\n");
    if (c.pass) writeFile("../config/pass.cnf", "admin changed\n");
    EXPECT_EQ(configure(), "");
    EXPECT_EQ(readFile("../apache/passwords.dat"), c.reset ? "admin:shipped-hash\n" : "admin:changed\n");
    EXPECT_EQ(readFile("../config/pass.cnf"), c.reset ? "admin shipped-password\n" : "admin changed\n");
  }
}

TEST_F(WebServerTest, NamesTheFileThatCannotBeOpenedOrMade) {
  platform::removeFile("../apache/install/httpd.conf");
  EXPECT_EQ(configure(), "Cannot open ../apache/install/httpd.conf file.");
  // The template is put back so that the next call gets past it and fails at a later file.
  writeFile("../apache/install/httpd.conf", "Listen @@PORT@@\n");
  platform::removeFile("../s-cgi/x");
  // A missing s-cgi is an error, whereas a missing x-cgi is passed over in other tests.
  platform::removeDirectory("../s-cgi");
  EXPECT_EQ(configure(), "Cannot create ../s-cgi/htaccess.txt file.");
  platform::makeDirectory("../s-cgi");
  platform::removeFile("../apache/install/pass.cnf");
  EXPECT_EQ(configure(), "Cannot open ../apache/install/pass.cnf file.");
}

TEST_F(WebServerTest, RedirectsTheStartPageWhileTheTlsServerRuns) {
  const std::string page =
      "<html>\n<META HTTP-EQUIV=\"Refresh\" content=\"0;URL=/s-cgi/web.exe\">\n<body></body>\n";
  touch({"../apache-tls/logs/x"});
  writeFile("../s-html/index.html", page);
  // No process file, then a process file but nothing at port 443.
  EXPECT_EQ(configure(), "");
  EXPECT_EQ(readFile("../s-html/index.html"), page);
  writeFile("../apache-tls/logs/httpd.pid", "1234\n");
  EXPECT_EQ(configure(), "");
  // One entry after two calls: without the process file no connection was tried, and with it port
  // 443 was tried once.
  EXPECT_EQ(ports.connects, std::vector<int>{443});
  EXPECT_EQ(readFile("../s-html/index.html"), page);
  ports.listening.insert(443);
  EXPECT_EQ(configure(), "");
  // The refresh line is replaced as a whole: its relative address becomes an https one with the
  // server name from kValues and port 443. The other lines are kept.
  EXPECT_EQ(readFile("../s-html/index.html"),
            "<html>\n<meta http-equiv=\"refresh\" content=\"0;URL=https://loghost:443/s-cgi/web.exe\">\n"
            "<body></body>\n");
  EXPECT_FALSE(platform::fileExists("index.tmp"));
  // A page without the line stays as it is.
  writeFile("../s-html/index.html", "<html></html>\n");
  // Called directly because configure() returns an empty string whether or not the page was
  // changed.
  EXPECT_FALSE(setup::redirectToTlsServer("loghost", ports));
  EXPECT_EQ(readFile("../s-html/index.html"), "<html></html>\n");
  EXPECT_FALSE(platform::fileExists("index.tmp"));
}

TEST_F(WebServerTest, TheDefaultLoginComesFromTheShippedTemplate) {
  setup::WebLogin login;
  ASSERT_TRUE(setup::readDefaultLogin(&login));
  EXPECT_EQ(login.name, "admin");
  EXPECT_EQ(login.password, "shipped-password");
  // Comment and blank lines are skipped, then the first two words of the next line are taken as
  // name and password; "extra" is ignored.
  writeFile("../apache/install/pass.cnf", "# the front end's first login\n\noperator s3cret extra\n");
  ASSERT_TRUE(setup::readDefaultLogin(&login));
  EXPECT_EQ(login.name, "operator");
  EXPECT_EQ(login.password, "s3cret");
  // A name without a password is no login, so reading fails.
  writeFile("../apache/install/pass.cnf", "lonely\n");
  EXPECT_FALSE(setup::readDefaultLogin(&login));
}

}  // namespace
