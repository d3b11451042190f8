// Event rendering with message modules: a record made from the input, its
// source registered in the host registry with a message file whose text is
// the input's. Properties: the event text stays within its limit and is
// one line; and when the record's own texts are printable, so is the whole
// event text (the message file's text is escaped where it is not).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "agent/config/config.h"
#include "agent/eventlog/event_render.h"
#include "fuzz_support.h"
#include "platform/event_record.h"
#include "platform/registry.h"

using fuzzsupport::printable;

namespace {

const char kLog[] = "Application";
const char kSource[] = "FuzzSource";

void registerSource() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string key = std::string(agent::kEventlogRegistryKey) + "\\" + kLog + "\\" + kSource;
  platform::createLocalMachineKey(key);
  platform::setLocalMachineString(key, "EventMessageFile", fuzzsupport::workFolder() + "/source.mc");
}

std::u16string widen(const std::string& bytes) {
  std::u16string out;
  for (unsigned char c : bytes) {
    if (c != 0) out += static_cast<char16_t>(c);
  }
  return out;
}

bool printableUnits(const std::u16string& u) {
  for (char16_t c : u) {
    if (c < 0x20 || c >= 0x7f) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  registerSource();
  fuzzsupport::Input input(data, size);
  agent::AgentConfig config;
  config.settings.unicode = input.flag();
  // The agent reads wide records in Unicode mode.
  const bool wide = config.settings.unicode;
  platform::EventRecordContent content;
  content.header.eventId = 0x40000000u | input.u16();
  content.header.eventType = input.byte();
  content.sourceName = input.flag() ? widen(kSource) : widen(input.line());
  content.computerName = u"fuzz-host";
  for (std::uint8_t n = input.byte() % 12; n > 0; --n) {
    std::string s = input.upTo('\0');
    std::u16string u;
    for (std::size_t i = 0; i + 1 < s.size() + 1; i += wide ? 2 : 1) {
      char16_t c = static_cast<unsigned char>(s[i]);
      if (wide && i + 1 < s.size()) c = static_cast<char16_t>(c | (static_cast<unsigned char>(s[i + 1]) << 8));
      if (c != 0) u += c;
    }
    content.strings.push_back(u);
  }
  // The message file: one message with the record's identifier and the
  // input's text (lines holding only "." end it early).
  const std::string messageText = input.rest();
  fuzzsupport::writeFile("source.mc", "MessageId=" + std::to_string(content.header.eventId & 0xffff) +
                                          "\nSeverity=Informational\nFacility=System\nLanguage=English\n" +
                                          messageText + "\n.\n");

  std::vector<unsigned char> record = platform::buildEventRecord(content, wide);
  agent::EventRenderer renderer(config, "QX-sysmsg.dat");
  const std::string text = renderer.render(kLog, record.data(), record.size());
  FUZZ_PROPERTY(text.size() <= agent::kEventTextMax, std::to_string(text.size()));
  FUZZ_PROPERTY(text.find_first_of("\r\n") == std::string::npos, printable(text));
  bool recordPrintable = true;
  for (const std::u16string& u : content.strings) recordPrintable = recordPrintable && printableUnits(u);
  if (recordPrintable && printableUnits(content.sourceName)) {
    for (unsigned char c : text) {
      FUZZ_PROPERTY(c >= 0x20 && c < 0x7f, printable(text));
    }
  }
  return 0;
}
