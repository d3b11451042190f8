// The client side of the agent's remote administration protocol, as the
// operator tool vm-remote and the tests use it: one connection per request,
// a request line (directive and pass key, optionally scrambled), then the
// directive's body and reply.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"

namespace remoteclient {

struct Target {
  std::string host;                // dotted address or host name
  std::uint16_t port = 0;
  std::uint32_t sourceAddress = 0;  // local address to connect from; 0: the system's choice
  int timeoutMs = 60000;            // for the connection and every read
  // How long a refused or reset connection is tried again: the agent
  // closes its port after every connection and opens it at its next pass,
  // about a second later. Meanwhile a connection is refused, and one that
  // was still queued when the port closed is reset before any reply.
  int retryRefusedMs = 3000;
  platform::Clock* clock = nullptr;  // paces the tries; null: the system clock
};

struct Request {
  std::string directive;  // "get ", "put ", "key ", "dmp ", or anything else for tests
  std::string passKey;    // never logged or shown
  bool scramble = false;  // send the request line in the "data://" form
  bool crlf = false;      // end the line with a carriage return and a line feed
};

// The outcome of one exchange: ok, or an error text for the operator.
struct Result {
  bool ok = false;
  std::string error;
  std::string reply;  // the bytes after the length field ("get ", "dmp "), or "OK\0" after an upload
  // The connection was refused, or reset before any byte of a reply came:
  // the agent's port was closed, and the same request may be tried again.
  bool portClosed = false;
};

// Runs `attempt` once, and again after a pause of 200 ms while it fails
// with portClosed and target.retryRefusedMs have not passed since the first
// try. An agent that refuses a request closes the connection in order,
// which is not tried again.
Result withRetries(const Target& target, const std::function<Result()>& attempt);

// The request line as sent (without its line end). Scrambling tries the
// scrambler's 99 offsets until the form holds no line feed and no zero
// byte, either of which would end the line early at the agent.
std::string requestLine(const Request& request);

Result getConfiguration(const Target& target, const Request& request);
// "put " and "key ": the length field, then the body.
Result upload(const Target& target, const Request& request, const std::string& body);
// "dmp " with the client's clock line ("%Y/%m/%d %H:%M:%S").
Result dump(const Target& target, const Request& request, const std::string& clockLine);

}  // namespace remoteclient
