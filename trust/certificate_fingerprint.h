#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// A certificate's SHA-256 fingerprint as the user compares it with the one
// on a camera's label or setup page, and as `openssl x509 -fingerprint
// -sha256` prints it: 64 upper-case hex digits in pairs separated by colons.

std::array<std::uint8_t, 32> Sha256(const std::uint8_t* bytes, std::size_t size);

// der: the certificate in its DER encoding.
std::string CertificateFingerprint(const std::uint8_t* der, std::size_t size);

// True for text of exactly that form, as stored fingerprints must be.
bool IsCertificateFingerprint(const std::string& text);
