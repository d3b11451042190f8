/*
 * Decodes PEM text to DER, takes an RSA key out of its PKCS #8 wrapper and compares certificate
 * names with host names. The scan for PEM markers hands each wanted body to the base64 decoder,
 * and a block it yields can go on to the key reader, which walks the structure with a cursor that
 * one element reader moves forward. The name comparison stands apart from both. Nothing is kept
 * between calls.
 */
#include "portable/cert_files.h"

#include <cstdint>

namespace platform {

namespace {

// Gives -1 for a character outside the alphabet; whitespace and '=' must be handled before the
// call.
int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Base64 with line breaks and padding; false on any other character or a
// broken length.
bool decodeBase64(const std::string& text, std::string* out) {
  std::uint32_t bits = 0;
  int count = 0;
  int padding = 0;
  out->clear();
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    int v = base64Value(c);
    // Padding may only end the text: a digit after '=' fails, so "TQ==TQ==" is refused.
    if (v < 0 || padding > 0) return false;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    if (++count == 4) {
      out->push_back(static_cast<char>((bits >> 16) & 0xff));
      out->push_back(static_cast<char>((bits >> 8) & 0xff));
      out->push_back(static_cast<char>(bits & 0xff));
      bits = 0;
      count = 0;
    }
  }
  // One left-over digit holds 6 bits, too few for a byte. Two hold 12 and give one byte, three
  // hold 18 and give two: "TWE=" leaves 79236, whose shifts by 10 and 2 give 77 and 97, "Ma".
  if (count == 1 || padding > 2) return false;
  if (count == 2) out->push_back(static_cast<char>((bits >> 4) & 0xff));
  if (count == 3) {
    out->push_back(static_cast<char>((bits >> 10) & 0xff));
    out->push_back(static_cast<char>((bits >> 2) & 0xff));
  }
  return !out->empty();
}

// One DER element at *pos: its tag, and its contents as [*start, *end).
bool derElement(const std::string& der, std::size_t* pos, unsigned char* tag, std::size_t* start, std::size_t* end) {
  std::size_t p = *pos;
  if (p + 2 > der.size()) return false;
  *tag = static_cast<unsigned char>(der[p++]);
  std::size_t length = static_cast<unsigned char>(der[p++]);
  if (length & 0x80) {
    // Long form: the low seven bits count the length bytes that follow, so 82 01 0a means 266. A
    // count of zero, the indefinite form, is not DER.
    std::size_t bytes = length & 0x7f;
    if (bytes == 0 || bytes > 4 || p + bytes > der.size()) return false;
    length = 0;
    for (std::size_t i = 0; i < bytes; ++i) length = (length << 8) | static_cast<unsigned char>(der[p++]);
  }
  // Compared with what is left, not added to p, so a huge length cannot wrap round.
  if (length > der.size() - p) return false;
  *start = p;
  *end = p + length;
  *pos = *end;
  return true;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> pemBlocks(const std::string& text, const std::vector<std::string>& labels, int* damaged) {
  std::vector<std::string> blocks;
  if (damaged) *damaged = 0;
  std::size_t pos = 0;
  const std::string begin = "-----BEGIN ";
  while ((pos = text.find(begin, pos)) != std::string::npos) {
    std::size_t labelStart = pos + begin.size();
    std::size_t labelEnd = text.find("-----", labelStart);
    if (labelEnd == std::string::npos) break;
    const std::string label = text.substr(labelStart, labelEnd - labelStart);
    const std::string endLine = "-----END " + label + "-----";
    std::size_t bodyStart = labelEnd + 5;
    std::size_t bodyEnd = text.find(endLine, bodyStart);
    // A block without its matching end line stops the scan and is not counted as damaged; blocks
    // found before it are still returned.
    if (bodyEnd == std::string::npos) break;
    pos = bodyEnd + endLine.size();
    bool wanted = false;
    for (const std::string& l : labels) wanted = wanted || l == label;
    if (!wanted) continue;
    std::string der;
    if (decodeBase64(text.substr(bodyStart, bodyEnd - bodyStart), &der)) {
      blocks.push_back(der);
    } else if (damaged) {
      ++*damaged;
    }
  }
  return blocks;
}

bool rsaKeyFromPkcs8(const std::string& der, std::string* rsaKey) {
  // PrivateKeyInfo ::= SEQUENCE { version INTEGER, algorithm SEQUENCE {
  //   OID rsaEncryption, ... }, privateKey OCTET STRING, ... }
  static const std::string kRsaEncryption("\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01", 9);
  std::size_t pos = 0, start = 0, end = 0;
  unsigned char tag = 0;
  if (!derElement(der, &pos, &tag, &start, &end) || tag != 0x30) return false;
  // Steps into the outer SEQUENCE, since derElement left pos behind its end.
  pos = start;
  const std::size_t outerEnd = end;
  if (!derElement(der, &pos, &tag, &start, &end) || tag != 0x02) return false;
  if (!derElement(der, &pos, &tag, &start, &end) || tag != 0x30) return false;
  // A second cursor reads the OID, so pos stays behind the algorithm SEQUENCE, where the key's
  // OCTET STRING is expected.
  std::size_t algPos = start;
  std::size_t oidStart = 0, oidEnd = 0;
  if (!derElement(der, &algPos, &tag, &oidStart, &oidEnd) || tag != 0x06) return false;
  if (der.compare(oidStart, oidEnd - oidStart, kRsaEncryption) != 0 || oidEnd - oidStart != kRsaEncryption.size())
    return false;
  if (!derElement(der, &pos, &tag, &start, &end) || tag != 0x04 || end > outerEnd) return false;
  *rsaKey = der.substr(start, end - start);
  return true;
}

bool dnsNameMatches(const std::string& pattern, const std::string& hostName) {
  std::string host = hostName;
  if (!host.empty() && host.back() == '.') host.pop_back();
  if (host.empty() || pattern.empty()) return false;
  if (pattern.compare(0, 2, "*.") != 0) return equalNoCase(pattern, host);
  const std::string rest = pattern.substr(2);
  // "*.com" would name every host of a top-level domain.
  if (rest.find('.') == std::string::npos || rest.find('*') != std::string::npos) return false;
  // The star stands for exactly one non-empty label: "*.example.com" takes "a.example.com", but
  // "a.b.example.com" leaves "b.example.com" after its first dot and fails.
  std::size_t dot = host.find('.');
  if (dot == 0 || dot == std::string::npos) return false;
  return equalNoCase(rest, host.substr(dot + 1));
}

}  // namespace platform
