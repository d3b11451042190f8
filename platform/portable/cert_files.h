// Certificate and key files and certificate names, read without any TLS
// library: the win32 connection reads the PEM files itself and checks the
// receiver's names itself (the system's own name check does not cover
// every case there), by the rules OpenSSL applies on the host.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The decoded contents of every "-----BEGIN <label>-----" block of a PEM
// text with one of the given labels, in file order. A block whose base64
// does not decode is skipped and counted in *damaged (when given).
std::vector<std::string> pemBlocks(const std::string& text, const std::vector<std::string>& labels,
                                   int* damaged = nullptr);

// The RSA key (PKCS #1 RSAPrivateKey, DER) inside a PKCS #8 PrivateKeyInfo;
// false when der is no such structure or holds another kind of key.
bool rsaKeyFromPkcs8(const std::string& der, std::string* rsaKey);

// Whether a certificate's DNS name (pattern) names host: equal without
// regard to ASCII case, or pattern is "*." followed by at least two labels
// and host has one label more in front. A trailing dot of host is ignored.
bool dnsNameMatches(const std::string& pattern, const std::string& host);

}  // namespace platform
