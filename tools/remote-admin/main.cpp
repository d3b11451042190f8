// vm-remote: the operator's client of the agent's remote administration
// port. Reads the configuration into a file, uploads a configuration or a
// cipher key file, or fetches the message dump.
//
// The pass key is taken from the environment variable VORMETTA_PASS_KEY or
// from the first line of a file (-k), never from the command line, where
// other users of the machine could read it; it is never printed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/net.h"
#include "platform/stdio_file.h"
#include "remote_client.h"

namespace {

// The defaults are named here as text only; without an option the value already in Target applies,
// so the two must be changed together.
const char kUsage[] =
    "usage: vm-remote [options] HOST PORT get FILE     store the agent's configuration in FILE\n"
    "       vm-remote [options] HOST PORT put FILE     replace the agent's configuration with FILE\n"
    "       vm-remote [options] HOST PORT key FILE     replace the agent's cipher key file with FILE\n"
    "       vm-remote [options] HOST PORT dmp FILE [CLOCK]\n"
    "                                                  store the message dump in FILE; CLOCK is this\n"
    "                                                  side's time as YYYY/MM/DD HH:MM:SS (default: now)\n"
    "options:\n"
    "  -k FILE      read the pass key from the first line of FILE (default: $VORMETTA_PASS_KEY)\n"
    "  -s           send the request line scrambled (\"data://\")\n"
    "  -t SECONDS   time-out for the connection and every read (default 60)\n"
    "  -w SECONDS   try a refused or reset connection again for this long (default 3; the\n"
    "               agent opens its port again about a second after each connection)\n"
    "  -b ADDRESS   connect from this local address\n"
    "  -d TEXT      send TEXT as the directive instead of the command's own (tests)\n"
    "  -r           end the request line with a carriage return and a line feed (tests)\n";

// Returns the exit code so that main can end with one statement. Code 2 stands for bad arguments
// or unreadable input, 1 for a failed exchange or a reply that could not be stored.
int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

bool readWholeFile(const std::string& path, std::string* out) {
  // Binary mode keeps uploads byte for byte, and a file that cannot be opened leaves *out as it
  // was.
  platform::StdioFile f(path, "rb");
  if (!f) return false;
  char buf[65536];
  std::size_t n;
  out->clear();
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out->append(buf, n);
  return true;
}

bool writeWholeFile(const std::string& path, const std::string& data) {
  platform::StdioFile f(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f.get()) == data.size();
  // Closing comes first so that it happens after a short write too; an error in writing out the
  // buffer may show only there.
  return f.close() && ok;
}

bool passKeyFromFile(const std::string& path, std::string* key) {
  std::string text;
  if (!readWholeFile(path, &text)) return false;
  // Without a line feed the position is npos and substr takes the whole text, so a file of one
  // unended line works.
  std::size_t end = text.find('\n');
  *key = text.substr(0, end);
  // A file with CR LF line ends gives "abc\r" here; the carriage return must not become part of
  // the key.
  if (!key->empty() && key->back() == '\r') key->pop_back();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  remoteclient::Target target;
  remoteclient::Request request;
  std::string keyFile;
  std::string directive;
  std::size_t i = 0;
  // Options must come before HOST: the loop stops at the first argument that does not begin with a
  // dash, or that is a dash alone.
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
    const std::string& a = args[i];
    // An option that needs a value but stands last matches none of the branches below and ends in
    // the usage text.
    bool hasValue = i + 1 < args.size();
    if (a == "-s") {
      request.scramble = true;
    } else if (a == "-r") {
      request.crlf = true;
    } else if (a == "-k" && hasValue) {
      // This step takes the value, and the loop's own step then moves past it to the next option.
      keyFile = args[++i];
    } else if (a == "-t" && hasValue) {
      int secs = std::atoi(args[++i].c_str());
      // atoi gives 0 for a text without a number, so this check refuses "-t abc" as well as "-t
      // 0".
      if (secs <= 0) return usage();
      target.timeoutMs = secs * 1000;
    } else if (a == "-w" && hasValue) {
      int secs = std::atoi(args[++i].c_str());
      // Zero is allowed here, unlike for -t: the connection is then tried once and not again.
      if (secs < 0) return usage();
      target.retryRefusedMs = secs * 1000;
    } else if (a == "-b" && hasValue) {
      if (!platform::inetAddr(args[++i], &target.sourceAddress)) {
        std::fprintf(stderr, "vm-remote: not an IPv4 address: %s\n", args[i].c_str());
        return 2;
      }
    } else if (a == "-d" && hasValue) {
      directive = args[++i];
    } else {
      return usage();
    }
  }
  // What is left is HOST, PORT, the command, FILE and, for dmp, perhaps CLOCK.
  std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());
  if (rest.size() < 4) return usage();
  target.host = rest[0];
  int port = std::atoi(rest[1].c_str());
  // Checked as an int before the cast below; 65537 would otherwise become port 1.
  if (port <= 0 || port > 65535) {
    std::fprintf(stderr, "vm-remote: not a port: %s\n", rest[1].c_str());
    return 2;
  }
  target.port = static_cast<std::uint16_t>(port);
  const std::string command = rest[2];
  const std::string file = rest[3];
  if (command != "get" && command != "put" && command != "key" && command != "dmp") return usage();
  // get, put and key take exactly four arguments; dmp takes four or five.
  if ((command != "dmp" && rest.size() != 4) || rest.size() > 5) return usage();
  // The pass key is appended directly to the directive, so the blank between them belongs here:
  // "get " and the key. A text given with -d is used as it stands and must bring its own blank.
  request.directive = directive.empty() ? command + " " : directive;

  // With -k the environment is not consulted, not even when the file cannot be read.
  if (!keyFile.empty()) {
    if (!passKeyFromFile(keyFile, &request.passKey)) {
      std::fprintf(stderr, "vm-remote: cannot read the pass key file %s\n", keyFile.c_str());
      return 2;
    }
  } else {
    platform::getEnv("VORMETTA_PASS_KEY", &request.passKey);
  }

  remoteclient::Result result;
  if (command == "get") {
    // Both put and key go through upload() with the same kind of body; the directive alone tells
    // the agent which file is meant.
    result = remoteclient::getConfiguration(target, request);
  } else if (command == "put" || command == "key") {
    std::string body;
    // Read before connecting, so an unreadable file ends the program without the agent being
    // contacted.
    if (!readWholeFile(file, &body)) {
      std::fprintf(stderr, "vm-remote: cannot read %s\n", file.c_str());
      return 2;
    }
    result = remoteclient::upload(target, request, body);
  } else {
    // The time is taken once, before the first attempt; repeated attempts send the same clock
    // line.
    platform::Clock& clock = platform::systemClock();
    std::string clockLine =
        rest.size() == 5 ? rest[4] : platform::formatTime("%Y/%m/%d %H:%M:%S", clock.localTime(clock.now()));
    result = remoteclient::dump(target, request, clockLine);
  }
  if (!result.ok) {
    std::fprintf(stderr, "vm-remote: %s\n", result.error.c_str());
    return 1;
  }
  // FILE is opened for writing only after a complete reply, so a failed fetch leaves an existing
  // file as it was.
  if ((command == "get" || command == "dmp") && !writeWholeFile(file, result.reply)) {
    std::fprintf(stderr, "vm-remote: cannot write %s\n", file.c_str());
    return 1;
  }
  if (command == "put" || command == "key") {
    // The agent answers "OK" whatever the outcome; only its syslog message
    // tells whether the upload was taken.
    std::printf("sent %s (%s answered \"OK\"; the outcome is in the agent's syslog messages)\n", file.c_str(),
                target.host.c_str());
  }
  return 0;
}
