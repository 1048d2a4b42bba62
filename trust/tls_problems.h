#pragma once

#include <string>
#include <vector>

// Why a certificate is not trusted, from the flags the TLS library gives.
// The bits are GLib's GTlsCertificateFlags, which WebKitGTK passes on; no
// GLib header is needed to read them.
enum TlsProblem : unsigned {
    TlsUnknownAuthority = 1u << 0,
    TlsOtherName = 1u << 1,
    TlsNotYetValid = 1u << 2,
    TlsExpired = 1u << 3,
    TlsRevoked = 1u << 4,
    TlsInsecure = 1u << 5,
    TlsOtherError = 1u << 6,
};

// One phrase a problem, in the order above, to follow "The certificate
// is ...": "signed by an unknown authority", "for another name", ...; bits
// not known here are "faulty in a way not known to this program".
std::vector<std::string> TlsProblemWords(unsigned flags);
