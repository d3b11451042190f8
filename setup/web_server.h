// The server edition's web server configuration: the Apache templates
// filled with the installation's values, the copies of the access files,
// the redirect to the TLS server and the web front end's password files.
#pragma once

#include <string>

#include "setup/system_services.h"

namespace setup {

// What the placeholders of a template stand for.
struct TemplateValues {
  std::string root;        // the installation root, "/" between levels
  int port = 0;            // the HTTP port
  std::string serverName;  // the host name
};

// A name between two pairs of at-signs is replaced: ROOTDIR, PORT and
// SERVERNAME by their values, any other name by nothing. A name ends at
// the next pair of at-signs, at the end of the text, or after 97
// characters; everything else, a single at-sign included, is copied.
std::string fillTemplate(const std::string& text, const TemplateValues& values);
constexpr std::size_t kPlaceholderNameMax = 97;

// Fills a template file into target. Empty on success, else "Cannot open
// SOURCE file." or "Cannot create TARGET file."; the target is replaced
// only by a copy written whole.
std::string fillTemplateFile(const std::string& source, const std::string& target, const TemplateValues& values);

// The web server configuration of the installation step; empty on
// success, else the message of the error box.
std::string configureWebServer(const TemplateValues& values, PortProbe& ports);

// Points the start page at the TLS server when it runs (its process file
// exists and 127.0.0.1 port 443 answers); true when the page was changed.
bool redirectToTlsServer(const std::string& hostName, PortProbe& ports);

// The web front end's default login as the shipped password template
// "../apache/install/pass.cnf" holds it: the first two words of its first
// line that has two. False when the template holds none.
struct WebLogin {
  std::string name;
  std::string password;
};
constexpr const char* kShippedPasswordTemplate = "../apache/install/pass.cnf";
bool readDefaultLogin(WebLogin* login);

}  // namespace setup
