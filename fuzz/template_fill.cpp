// Filling the server's Apache templates with the installation's values,
// over any template text and any values.
// Properties: every pair of at-signs is consumed (with values that hold no
// at-sign, the result holds no two in a row); a text without a pair is
// copied as it is; a PORT placeholder after a plain prefix becomes the
// port with the rest filled on its own; the file form writes exactly what
// the text form gives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "setup/web_server.h"

using fuzzsupport::printable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::setUp();
  fuzzsupport::Input input(data, size);
  setup::TemplateValues values;
  values.port = input.u16();
  values.root = input.line();
  values.serverName = input.line();
  const std::string prefix = input.line();
  const std::string text = input.rest();

  const std::string filled = setup::fillTemplate(text, values);
  const bool valuesPlain = values.root.find('@') == std::string::npos &&
                           values.serverName.find('@') == std::string::npos;
  if (valuesPlain) {
    FUZZ_PROPERTY(filled.find("@@") == std::string::npos, "'" + printable(text) + "' filled as '" + printable(filled) + "'");
  }
  if (text.find("@@") == std::string::npos) {
    FUZZ_PROPERTY(filled == text, "'" + printable(text) + "' filled as '" + printable(filled) + "'");
  }

  // A prefix without a pair, not ending in an at-sign, is copied whole and
  // the placeholder after it stands alone.
  if (prefix.find("@@") == std::string::npos && (prefix.empty() || prefix.back() != '@')) {
    const std::string joined = setup::fillTemplate(prefix + "@@PORT@@" + text, values);
    FUZZ_PROPERTY(joined == prefix + std::to_string(values.port) + filled,
                  "'" + printable(prefix) + "' + PORT + '" + printable(text) + "' filled as '" + printable(joined) + "'");
  }

  fuzzsupport::writeFile("httpd.conf", text);
  const std::string error = setup::fillTemplateFile("httpd.conf", "httpd.out", values);
  FUZZ_PROPERTY(error.empty(), error);
  FUZZ_PROPERTY(fuzzsupport::readFile("httpd.out") == filled, "the file form of '" + printable(text) + "'");
  return 0;
}
