// Apache configuration of the server edition.
#include "setup/web_server.h"

#include <vector>

#include "common/text.h"
#include "common/text_file.h"
#include "platform/files.h"
#include "setup/server_files.h"

namespace setup {

namespace {

// Turns the templates in ../apache/install into the web server's live configuration, and points
// the start page at the TLS server when one is running. configureWebServer drives the work:
// fillTemplateFile reads a template, fillTemplate puts in the values, and copyOrMessage copies
// files unchanged. Errors travel as message text, with an empty string for success, and the first
// one ends the run. Paths are relative, so the current directory must be a sibling of apache.
std::string copyOrMessage(const std::string& source, const std::string& target) {
  switch (copyWholeFile(source, target)) {
    case CopyResult::SourceNotOpened:
      return "Cannot open " + source + " file.";
    case CopyResult::TargetNotWritten:
      return "Cannot create " + target + " file.";
    case CopyResult::Done:
      break;
  }
  return std::string();
}

}  // namespace

// Copies the text and replaces names between pairs of "@@": with port 8080, "Listen @@PORT@@"
// becomes "Listen 8080". An unknown name is replaced by nothing, and so is the empty "@@@@".
std::string fillTemplate(const std::string& text, const TemplateValues& values) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  auto pairAt = [&](std::size_t i) { return i + 1 < n && text[i] == '@' && text[i + 1] == '@'; };
  std::size_t i = 0;
  while (i < n) {
    if (!pairAt(i)) {
      out.push_back(text[i++]);
      continue;
    }
    // The name: up to the closing pair (which is consumed), the end of the
    // text or its longest length. A name cut short is looked up as it is.
    std::size_t j = i + 2;
    std::string name;
    while (j < n) {
      if (pairAt(j)) {
        j += 2;
        break;
      }
      // The closing pair is tested first, so a name of exactly the longest length still has its
      // "@@" consumed.
      if (name.size() == kPlaceholderNameMax) break;
      name.push_back(text[j++]);
    }
    if (name == "ROOTDIR") {
      out += values.root;
    } else if (name == "PORT") {
      out += std::to_string(values.port);
    } else if (name == "SERVERNAME") {
      out += values.serverName;
    }
    // Scanning resumes after the placeholder in the source text, so an "@@" inside an inserted
    // value is not expanded.
    i = j;
  }
  return out;
}

std::string fillTemplateFile(const std::string& source, const std::string& target, const TemplateValues& values) {
  std::string text;
  if (!common::readWholeFile(source, &text)) return "Cannot open " + source + " file.";
  if (!writeWholeFile(target, fillTemplate(text, values))) return "Cannot create " + target + " file.";
  return std::string();
}

std::string configureWebServer(const TemplateValues& values, PortProbe& ports) {
  const std::string install = "../apache/install/";
  for (const char* name : {"access.conf", "httpd.conf", "mime.types", "srm.conf"}) {
    std::string error = fillTemplateFile(install + name, std::string("../apache/conf/") + name, values);
    if (!error.empty()) return error;
  }
  const std::string access = "../s-cgi/htaccess.txt";
  std::string error = fillTemplateFile(install + "htaccess.txt", access, values);
  // This and the reports copy reuse the filled-in file, so they must come after it is written.
  if (error.empty() && platform::fileExists("../x-cgi/web.cnf")) error = copyOrMessage(access, "../x-cgi/htaccess.txt");
  if (error.empty()) error = fillTemplateFile(install + "htaccess-priv.txt", "../private/htaccess.txt", values);
  if (error.empty() && platform::isDirectory("../s-html/reports")) {
    error = copyOrMessage(access, "../s-html/reports/htaccess.txt");
  }
  if (!error.empty()) return error;
  // The result is not used: a start page left unchanged does not fail the configuration.
  if (platform::isDirectory("../apache-tls")) redirectToTlsServer(values.serverName, ports);
  // Both password files are reset together, so that the web server's and
  // the front end's login always agree.
  if (!platform::fileExists("../apache/passwords.dat") || !platform::fileExists("../config/pass.cnf")) {
    error = copyOrMessage(install + "passwords.dat", "../apache/passwords.dat");
    if (error.empty()) error = copyOrMessage(install + "pass.cnf", "../config/pass.cnf");
  }
  return error;
}

bool redirectToTlsServer(const std::string& hostName, PortProbe& ports) {
  if (!platform::fileExists("../apache-tls/logs/httpd.pid")) return false;
  // A pid file can outlive its server, so a connection to port 443 has to succeed as well.
  if (ports.connectLoopback(443) != PortProbe::Connect::Connected) return false;
  const std::string refresh = "<meta http-equiv=\"refresh\"";
  // The first 23 characters end at "refre", inside the quoted word, and are matched without regard
  // to case.
  const std::string prefix = refresh.substr(0, 23);
  std::vector<std::string> lines;
  if (!readLinesKeepingEnds("../s-html/index.html", &lines)) return false;
  std::string out;
  bool replaced = false;
  for (const std::string& line : lines) {
    if (common::startsWithNoCase(line, prefix)) {
      out += refresh + " content=\"0;URL=https://" + hostName + ":443/s-cgi/web.exe\">\n";
      replaced = true;
    } else {
      out += line;
    }
  }
  bool changed = false;
  // The rename replaces the page in one step, so it is never missing.
  if (replaced && writeWholeFile("index.tmp", out)) changed = platform::renameFile("index.tmp", "../s-html/index.html");
  // Clears up after a failed write or rename; after a successful rename the name is already gone.
  platform::removeFile("index.tmp");
  return changed;
}

bool readDefaultLogin(WebLogin* login) {
  std::vector<std::string> lines;
  if (!readLinesKeepingEnds(kShippedPasswordTemplate, &lines)) return false;
  for (const std::string& line : lines) {
    std::vector<std::string> words = lineWords(line);
    // The first line with at least two words that does not start with "#" gives name and password;
    // further words are ignored.
    if (words.size() >= 2 && words[0][0] != '#') {
      login->name = words[0];
      login->password = words[1];
      return true;
    }
  }
  return false;
}

}  // namespace setup
