// The settings of QX-tsend.cnf: read from the configuration list with their
// defaults, evaluated (ErrorSeverity, the flags) and checked in the order
// that decides which fatal text an operator sees first.
#pragma once

#include <cstddef>
#include <string>

#include "tsend/config_list.h"

namespace tsend {

// A longer MatchAddress is cut to this length.
constexpr std::size_t kMatchAddressMax = 27;

struct TsendSettings {
  int syslogListenPort = 0;
  int trapListenPort = 0;
  int destinationPort = 0;
  std::string destinationAddress;  // the text as configured
  std::string encryptKey;
  std::string matchAddress = "*";
  int errorSeverity = 7;  // -1: no exit notice
  bool logLocal = false;
  bool bufferData = false;
};

// ErrorSeverity: a leading digit 0-7 gives its decimal value (so "35" is 35),
// "disab..." gives -1, else the first severity abbreviation found anywhere
// in the value, else 7.
int evaluateErrorSeverity(const std::string& value);

// LogLocal and BufferData: on when the first character is t or e in either
// case ("TRUE", "enabled"); "yes" and "1" leave them off.
bool evaluateFlag(const std::string& value);

// Reads and checks the settings. Returns an empty text when all checks
// pass, else the fatal-error text of the first failing one; *settings holds
// whatever was read either way (the fatal path needs the destination).
std::string readSettings(const ConfigList& list, TsendSettings* settings);

}  // namespace tsend
