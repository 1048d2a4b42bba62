/*
 * Keeps the user's trust in certificates, one fingerprint per serial, and decides from it. Trust
 * writes a pair to the configuration file under the key SerialKey makes, or holds it in memory
 * when the file refuses; PinnedFor looks in memory first, then in the file. Its result feeds both
 * VerdictOn, which judges a certificate, and HostAllowances, which compares it with what was
 * allowed for a host earlier in the run.
 */
#include "trust/trusted_certificates.h"

#include "trust/certificate_fingerprint.h"

namespace {

// Fixed ASCII ranges rather than the locale's idea of a letter, so a key is the same under any
// locale.
bool Plain(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_';
}

// Lower-case digits are refused because SerialKey writes upper-case ones; each serial so keeps a
// single spelling.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string SerialKey(std::string_view serial)
{
    // A lone '%' cannot be mistaken for another serial, since elsewhere a '%' is followed by two
    // digits.
    if (serial.empty())
        return "%";
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string key;
    for (const char c : serial) {
        if (Plain(c)) {
            key += c;
        } else {
            // Through unsigned char, as a negative char would give an index outside Hex. A space,
            // 0x20, becomes "%20".
            const auto byte = static_cast<unsigned char>(c);
            key += '%';
            key += Hex[byte >> 4];
            key += Hex[byte & 0xF];
        }
    }
    return key;
}

std::optional<std::string> SerialOfKey(std::string_view key)
{
    if (key == "%")
        return std::string();
    std::string serial;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (Plain(key[i])) {
            serial += key[i];
            continue;
        }
        // Two digits must follow: "%4" fails here, as 0 + 2 reaches its size of 2.
        if (key[i] != '%' || i + 2 >= key.size())
            return std::nullopt;
        const int high = HexValue(key[i + 1]);
        const int low = HexValue(key[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        const char c = static_cast<char>(high * 16 + low);
        // "%41" would be 'A', which has the plain key "A", so it is refused.
        if (Plain(c))
            return std::nullopt; // SerialKey writes it as it is
        serial += c;
        i += 2;
    }
    if (serial.empty())
        return std::nullopt;
    return serial;
}

CertificateVerdict VerdictOn(const std::optional<std::string>& pinned,
                             const std::string& fingerprint)
{
    if (!pinned)
        return CertificateVerdict::Ask;
    // A malformed fingerprint never matches, even if the same text were pinned.
    if (IsCertificateFingerprint(fingerprint) && *pinned == fingerprint)
        return CertificateVerdict::Allow;
    return CertificateVerdict::Changed;
}

std::optional<std::string> TrustedCertificates::PinnedFor(const std::string& serial) const
{
    // A held pair is newer than what the file has for this serial, so it goes first.
    if (const auto held = unsaved.find(serial); held != unsaved.end())
        return held->second;
    const std::string key = SerialKey(serial);
    std::optional<std::string> pinned;
    for (const auto& [name, value] : file.Read().text.Entries(TrustedCertificateGroup)) {
        // The last of a key written twice, as the toolkit would read it.
        if (name == key && IsCertificateFingerprint(value))
            pinned = value;
    }
    return pinned;
}

std::string TrustedCertificates::Trust(const std::string& serial, const std::string& fingerprint)
{
    if (!IsCertificateFingerprint(fingerprint))
        return "that is no fingerprint";
    const std::string problem = file
                                    .Apply(TrustedCertificateGroup,
                                           [&](ConfigGroup& group) {
                                               const std::string key = SerialKey(serial);
                                               group.Remove(key);
                                               group.Set(key, fingerprint);
                                           })
                                    .problem;
    // Once saved, the pair leaves memory, so that later changes to the file are seen again.
    if (problem.empty())
        unsaved.erase(serial);
    else
        unsaved[serial] = fingerprint;
    return problem;
}

std::string TrustedCertificates::Forget(const std::string& serial)
{
    unsaved.erase(serial);
    return file
        .Apply(TrustedCertificateGroup,
               [&](ConfigGroup& group) { group.Remove(SerialKey(serial)); })
        .problem;
}

void HostAllowances::Allowed(const std::string& host, const std::string& serial,
                             const std::string& fingerprint)
{
    hosts[host] = Allowance{serial, fingerprint};
}

bool HostAllowances::MayLoad(const std::string& host, const std::string& serial,
                             const std::optional<std::string>& pinned) const
{
    const auto allowed = hosts.find(host);
    if (allowed == hosts.end())
        return true;
    // An empty pinned equals no string, so trust taken back stops the load, as does a new
    // fingerprint.
    return allowed->second.serial == serial && pinned == allowed->second.fingerprint;
}
