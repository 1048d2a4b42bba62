#pragma once

#include "config/config_file.h"

#include <wx/string.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

// Certificates the user trusted, each pinned to one camera's serial, never
// to an address: the [TrustedCertificates] group of the configuration
// file, one serial (encoded, so any text survives) to one fingerprint:
//     [TrustedCertificates]
//     SN%20123=AB:CD:...
inline constexpr char TrustedCertificateGroup[] = "TrustedCertificates";

// Bytes other than letters, digits, '-', '.' and '_' as %XX; empty as "%".
std::string SerialKey(std::string_view serial);
// The serial of a key, or none for a key SerialKey would not make.
std::optional<std::string> SerialOfKey(std::string_view key);

// What to do with a certificate the system does not trust.
enum class CertificateVerdict {
    Allow,   // the fingerprint the user trusted for this very serial
    Ask,     // nothing trusted for this serial
    Changed, // something else was trusted for this serial
};
// The one rule: only a stored pair for this serial lets a certificate
// through. pinned: the serial's stored fingerprint, if any.
CertificateVerdict VerdictOn(const std::optional<std::string>& pinned,
                             const std::string& fingerprint);

class TrustedCertificates {
public:
    explicit TrustedCertificates(wxString configPath) : file(std::move(configPath)) {}

    // Read from the file at each call, so another window's trust counts.
    std::optional<std::string> PinnedFor(const std::string& serial) const;
    // Each one change of the file; empty when saved, else why not. A pair
    // the file could not take holds until the program ends.
    std::string Trust(const std::string& serial, const std::string& fingerprint);
    std::string Forget(const std::string& serial);

private:
    const ConfigFile file;
    std::map<std::string, std::string> unsaved; // serial to fingerprint
};

// The hosts the web engine was told to let one certificate through for in
// this run. It cannot be told to forget, so before each load the pane asks
// whether an allowance stands for another camera or for trust the user
// took back, and stops that load.
class HostAllowances {
public:
    void Allowed(const std::string& host, const std::string& serial,
                 const std::string& fingerprint);
    // False when host was allowed in this run, but not for this serial with
    // the fingerprint now pinned for it.
    bool MayLoad(const std::string& host, const std::string& serial,
                 const std::optional<std::string>& pinned) const;

private:
    struct Allowance {
        std::string serial;
        std::string fingerprint;
    };
    std::map<std::string, Allowance> hosts;
};
