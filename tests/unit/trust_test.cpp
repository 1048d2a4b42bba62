/*
 * Tests how a camera's TLS certificate is fingerprinted, judged, remembered and shown to the user.
 * Fingerprints are compared with openssl's output and known digests, and other tests then use
 * CertificateFingerprint, through Fingerprint, to make further valid pins. A pin is stored under
 * an escaped form of the camera's serial in a configuration file, which the file tests place in a
 * temporary folder and read back. The last tests look for text in the HTML page that asks about an
 * untrusted or changed certificate.
 */
#include "trust/certificate_fingerprint.h"
#include "trust/certificate_page.h"
#include "trust/tls_problems.h"
#include "trust/trusted_certificates.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filename.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Reads two hex digits per byte, so "3082" gives 0x30 and 0x82. An odd last digit is left out, and
// std::stoi throws if a pair holds no number.
std::vector<std::uint8_t> FromHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The length is passed along, so an empty text or one with null bytes is hashed as it stands.
// Tests that need some other valid fingerprint take the one of a short word.
std::string Fingerprint(const std::string& text)
{
    return CertificateFingerprint(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A self-signed certificate (CN=camera) made by openssl, in DER.
const char* const CameraCertificate =
    "308201763082011da003020102021424b287d061bdc5e71427b1152f389710210ff165300a06082a8648ce3d04030230"
    "11310f300d06035504030c0663616d657261301e170d3236313232313137353232315a170d3336313231383137353232"
    "315a3011310f300d06035504030c0663616d6572613059301306072a8648ce3d020106082a8648ce3d03010703420004"
    "88762c8203ecf5ad2caf117511e9cb38cd58f6cd2598989a1039a1f34d7c94cf6f304880fcc202a486d6a2fa0601667f"
    "8f5f726a40dcd09b85ecee347973aabea3533051301d0603551d0e04160414f110f0d839e281fb8459f947c914128bc0"
    "64915a301f0603551d23041830168014f110f0d839e281fb8459f947c914128bc064915a300f0603551d130101ff0405"
    "30030101ff300a06082a8648ce3d040302034700304402203edc54464b2169458ad8848e264ef6b4812cc6c30fdd4674"
    "ae95ce0cd2fa8d860220141bf6cc4661a1e4a116c23cd34e40bfc73f55c63ad59bf3e453e9b57fe05c4a";
// What `openssl x509 -noout -fingerprint -sha256` printed for it.
const char* const CameraFingerprint =
    "8A:D7:6E:D8:F3:92:F1:8F:85:D0:AA:4F:F3:D7:0C:BC:AD:66:21:E4:CC:FB:F2:B6:C5:3F:92:8F:78:8E:E1:A0";

TEST(CertificateFingerprintTest, AsOpensslPrintsIt)
{
    const std::vector<std::uint8_t> der = FromHex(CameraCertificate);
    // Catches a damaged literal before the digests are compared: 756 hex digits make 378 bytes.
    ASSERT_EQ(der.size(), 378u);
    EXPECT_EQ(CertificateFingerprint(der.data(), der.size()), CameraFingerprint);
    EXPECT_TRUE(IsCertificateFingerprint(CameraFingerprint));
}

TEST(CertificateFingerprintTest, KnownDigestsAcrossBlockEdges)
{
    // The standard's own examples, and lengths around the padding's edges.
    EXPECT_EQ(Fingerprint(""), "E3:B0:C4:42:98:FC:1C:14:9A:FB:F4:C8:99:6F:B9:24:27:AE:41:E4:64:9B:"
                               "93:4C:A4:95:99:1B:78:52:B8:55");
    EXPECT_EQ(Fingerprint("abc"), "BA:78:16:BF:8F:01:CF:EA:41:41:40:DE:5D:AE:22:23:B0:03:61:A3:96:"
                                  "17:7A:9C:B4:10:FF:61:F2:00:15:AD");
    // These 56 bytes, with the padding's marker byte and 8-byte length, no longer fit one 64-byte
    // block, so a second one is needed.
    EXPECT_EQ(Fingerprint("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "24:8D:6A:61:D2:06:38:B8:E5:C0:26:93:0C:3E:60:39:A3:3C:E4:59:64:FF:21:67:F6:EC:ED:D4:"
              "19:DB:06:C1");
    EXPECT_EQ(Fingerprint(std::string(1000000, 'a')),
              "CD:C7:6E:5C:99:14:FB:92:81:A1:C7:E2:84:D7:3E:67:F1:80:9A:48:A4:97:20:0E:04:6D:39:CC:"
              "C7:11:2C:D0");
    // One full block, so the padding goes into a block of its own.
    EXPECT_EQ(Fingerprint(std::string(64, 'a')),
              "FF:E0:54:FE:7A:E0:CB:6D:C6:5C:3A:F9:B6:1D:52:09:F4:39:85:1D:B4:3D:0B:A5:99:73:37:DF:"
              "15:46:68:EB");
}

TEST(CertificateFingerprintTest, OnlyTheExactFormIsAFingerprint)
{
    std::string lower = CameraFingerprint;
    // The first digit is 8, so putting 'a' there keeps it a hex digit and leaves only the case
    // wrong.
    lower[0] = 'a';
    // The last text has its first colon, at index 2, turned into a dash; its length stays right.
    for (const std::string& text : {std::string(), std::string("8A:D7"), lower,
                                    std::string(CameraFingerprint) + ":00",
                                    std::string(CameraFingerprint).replace(2, 1, "-")})
        EXPECT_FALSE(IsCertificateFingerprint(text)) << text;
}

TEST(TlsProblemTest, EachFlagInWords)
{
    EXPECT_TRUE(TlsProblemWords(0).empty());
    EXPECT_EQ(TlsProblemWords(TlsUnknownAuthority),
              std::vector<std::string>{"signed by an unknown authority (the camera may have made it "
                                       "itself)"});
    // 0x7F sets the seven low bits and 0x100 one above them. That makes eight sentences, the last
    // for the bit that has no words of its own.
    const std::vector<std::string> all = TlsProblemWords(0x7F | 0x100);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[1], "for another name than the camera's address");
    EXPECT_EQ(all[2], "not valid yet (or this computer's clock is behind)");
    EXPECT_EQ(all[3], "expired (or this computer's clock is ahead)");
    EXPECT_EQ(all[4], "revoked by its authority");
    EXPECT_EQ(all[5], "signed with an insecure algorithm");
    EXPECT_EQ(all[6], "faulty in another way");
    EXPECT_EQ(all[7], "faulty in a way not known to this program");
    // The words keep the order of the full list, so the other name comes before the expiry.
    EXPECT_EQ(TlsProblemWords(TlsExpired | TlsOtherName),
              (std::vector<std::string>{all[1], all[3]}));
}

TEST(TrustedCertificateTest, AnySerialSurvivesItsKey)
{
    struct Case {
        std::string serial;
        std::string key;
    };
    // An escaped byte becomes % and two upper-case hex digits: a space, 0x20, gives %20. A UTF-8
    // character is escaped byte by byte. The empty serial gets a lone %, which no escaped byte can
    // produce, so its key is neither empty nor shared.
    const Case cases[] = {
        {"KC-1234.5_a", "KC-1234.5_a"},
        {"SN 1", "SN%201"},
        {"a=b", "a%3Db"},
        {"[x]", "%5Bx%5D"},
        {"50%", "50%25"},
        {"\xC3\xA9\n\t\\;#\"", "%C3%A9%0A%09%5C%3B%23%22"},
        {std::string("a\0b", 3), "a%00b"},
        {"", "%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SerialKey(c.serial), c.key);
        EXPECT_EQ(SerialOfKey(c.key), c.serial) << c.key;
    }
    // Only the form that SerialKey writes is read back. "%41" would be a letter, which needs no
    // escape, so accepting it would give one serial two keys.
    for (const char* key : {"%4", "%zz", "%41", "a b", "%%", "", "ab%"})
        EXPECT_EQ(SerialOfKey(key), std::nullopt) << key;
}

TEST(TrustedCertificateTest, OnlyTheStoredPairForThatSerialIsAllowed)
{
    const std::string other = Fingerprint("another certificate");
    // No pin means ask, the same pin means allow, and a different pin means changed.
    EXPECT_EQ(VerdictOn(std::nullopt, CameraFingerprint), CertificateVerdict::Ask);
    EXPECT_EQ(VerdictOn(std::string(CameraFingerprint), CameraFingerprint), CertificateVerdict::Allow);
    EXPECT_EQ(VerdictOn(other, CameraFingerprint), CertificateVerdict::Changed);
    // Nothing that is not a fingerprint, however it is stored.
    EXPECT_EQ(VerdictOn(std::string(), ""), CertificateVerdict::Changed);
    // Equal texts are not enough for Allow; the text must also have the form of a fingerprint.
    EXPECT_EQ(VerdictOn(std::string("x"), "x"), CertificateVerdict::Changed);
}

TEST(TrustedCertificateTest, AnAllowanceHoldsForItsSerialAndItsPinOnly)
{
    // An allowance ties a host to a serial and a fingerprint. MayLoad answers true for a host that
    // has none, and otherwise only while the serial and the current pin both match.
    HostAllowances allowances;
    const std::optional<std::string> pinned = std::string(CameraFingerprint);
    EXPECT_TRUE(allowances.MayLoad("10.1.5.20", "A", std::nullopt)); // never allowed: the engine asks
    allowances.Allowed("10.1.5.20", "A", CameraFingerprint);
    EXPECT_TRUE(allowances.MayLoad("10.1.5.20", "A", pinned));
    EXPECT_FALSE(allowances.MayLoad("10.1.5.20", "A", std::nullopt)); // forgotten
    EXPECT_FALSE(allowances.MayLoad("10.1.5.20", "A", Fingerprint("new"))); // trusted anew
    EXPECT_FALSE(allowances.MayLoad("10.1.5.20", "B", pinned)); // another camera there now
    EXPECT_TRUE(allowances.MayLoad("10.1.5.21", "B", std::nullopt));
}

// Gives each test a new temporary folder and removes it afterwards. The kovil-discovery folder
// inside it does not exist at the start, so a test can make it or put a file in its place.
class TrustedCertificatesFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so the name has to be a writable array.
        char name[] = "/tmp/kovil-trust-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        path = folder + "/kovil-discovery/kovil-discovery.conf";
    }
    void TearDown() override { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }
    std::string Got()
    {
        // Binary mode, so that the comparison sees the line ends as they are in the file.
        wxFFile in(path, "rb");
        std::string bytes(static_cast<std::size_t>(in.Length()), '\0');
        in.Read(bytes.data(), bytes.size());
        return bytes;
    }

    wxString folder;
    wxString path;
};

TEST_F(TrustedCertificatesFileTest, PairsKeptBesideTheTypedAddresses)
{
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The temporary wxFFile closes the file at the end of the statement, so the text is written
    // before the next line uses the path.
    wxFFile(path, "wb").Write(std::string("[TypedAddresses]\n1=10.1.5.20\n"));
    TrustedCertificates trusted(path);
    EXPECT_EQ(trusted.PinnedFor("SN 1"), std::nullopt);
    // An empty text means success; a failure comes back as its reason.
    EXPECT_EQ(trusted.Trust("SN 1", CameraFingerprint), "");
    EXPECT_EQ(trusted.Trust("SN=2", Fingerprint("two")), "");
    EXPECT_EQ(trusted.PinnedFor("SN 1"), std::string(CameraFingerprint));
    EXPECT_EQ(trusted.PinnedFor("SN 2"), std::nullopt);
    // The pairs go into a section of their own after the one already there, which stays as it was.
    EXPECT_EQ(Got(), "[TypedAddresses]\n1=10.1.5.20\n[TrustedCertificates]\nSN%201="
                         + std::string(CameraFingerprint) + "\nSN%3D2=" + Fingerprint("two") + "\n");

    // Trusted anew after a factory reset: one pair still.
    EXPECT_EQ(trusted.Trust("SN 1", Fingerprint("reset")), "");
    // A new object on the same path shows that the change reached the file and not only the memory
    // of trusted.
    EXPECT_EQ(TrustedCertificates(path).PinnedFor("SN 1"), Fingerprint("reset"));
    EXPECT_EQ(trusted.Forget("SN 1"), "");
    EXPECT_EQ(trusted.PinnedFor("SN 1"), std::nullopt);
    EXPECT_EQ(Got(), "[TypedAddresses]\n1=10.1.5.20\n[TrustedCertificates]\nSN%3D2="
                         + Fingerprint("two") + "\n");
    EXPECT_EQ(trusted.Trust("SN 1", "not a fingerprint"), "that is no fingerprint");
}

TEST_F(TrustedCertificatesFileTest, APairTheFileCannotTakeHoldsForTheRun)
{
    // Where the file's folder should be there is a file.
    wxFFile(folder + "/kovil-discovery", "wb").Write(std::string("x"));
    TrustedCertificates trusted(path);
    // rfind with position 0 compares the beginning only, so the rest of the message is left open.
    EXPECT_EQ(trusted.Trust("SN1", CameraFingerprint).rfind("its folder cannot be made", 0), 0u);
    // The failed write is reported, but the pin still counts in this object until it is forgotten.
    EXPECT_EQ(trusted.PinnedFor("SN1"), std::string(CameraFingerprint));
    EXPECT_EQ(TrustedCertificates(path).PinnedFor("SN1"), std::nullopt); // not for the next run
    trusted.Forget("SN1");
    EXPECT_EQ(trusted.PinnedFor("SN1"), std::nullopt);
}

TEST_F(TrustedCertificatesFileTest, AHandWrittenValueThatIsNoFingerprintTrustsNothing)
{
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // A star, an empty value and a short lower-case one: none has the exact form, so none counts
    // as a pin.
    wxFFile(path, "wb").Write(std::string("[TrustedCertificates]\nA=*\nB=\nC=8a:d7\n"));
    for (const char* serial : {"A", "B", "C"})
        EXPECT_EQ(TrustedCertificates(path).PinnedFor(serial), std::nullopt) << serial;
}

TEST(CertificatePageTest, EverythingFromOutsideIsEscaped)
{
    // The quotes in the serial and in the first link would end an HTML attribute if they were left
    // as they are.
    CertificateFacts facts;
    facts.name = "<script>alert(1)</script>";
    facts.serial = "SN\"><img src=x>";
    facts.address = "10.1.5.20";
    facts.problems = TlsUnknownAuthority | TlsOtherName;
    facts.fingerprint = CameraFingerprint;
    facts.subject = "CN=<b>camera</b>";
    facts.validFrom = "2026-12-01 10:00:00 UTC";
    facts.validUntil = "2036-11-29 10:00:00 UTC";
    const wxString page = UntrustedCertificatePage(
        facts, {"kovil:trust?1\"x", "kovil:browser?1", "kovil:cancel?1"});
    EXPECT_EQ(page.Find("<script>alert"), wxNOT_FOUND);
    EXPECT_EQ(page.Find("<img"), wxNOT_FOUND);
    EXPECT_EQ(page.Find("<b>camera"), wxNOT_FOUND);
    // Finding the escaped forms shows that the values were escaped and not just left out.
    for (const char* shown :
         {"The camera's page uses a certificate that this computer does not trust",
          "&lt;script&gt;alert(1)&lt;/script&gt;", "SN&quot;&gt;&lt;img src=x&gt;", "10.1.5.20",
          "signed by an unknown authority", "for another name", CameraFingerprint,
          "CN=&lt;b&gt;camera&lt;/b&gt;", "2036-11-29 10:00:00 UTC",
          "<a href=\"kovil:trust?1&quot;x\">Trust This Camera</a>",
          "<a href=\"kovil:browser?1\">Open in Browser</a>", "<a href=\"kovil:cancel?1\">Cancel</a>"})
        EXPECT_NE(page.Find(wxString::FromUTF8(shown)), wxNOT_FOUND) << shown;
    // No pin is set in these facts, so the heading for a changed certificate must not appear.
    EXPECT_EQ(page.Find("has changed"), wxNOT_FOUND);
}

TEST(CertificatePageTest, AChangedCertificateShowsBothFingerprints)
{
    CertificateFacts facts;
    facts.serial = "SN1";
    facts.fingerprint = CameraFingerprint;
    // A pin that differs from the fingerprint switches the page to its changed heading.
    facts.pinned = Fingerprint("before");
    const wxString page = UntrustedCertificatePage(facts, {"t", "b", "c"});
    EXPECT_NE(page.Find("This camera's certificate has changed"), wxNOT_FOUND);
    const int before = page.Find(wxString(*facts.pinned));
    const int now = page.Find(CameraFingerprint);
    // wxNOT_FOUND is -1, so without this check a missing old fingerprint would pass the order test
    // below.
    EXPECT_NE(before, wxNOT_FOUND);
    EXPECT_NE(now, wxNOT_FOUND);
    EXPECT_LT(before, now);
    EXPECT_NE(page.Find("Trust This Camera"), wxNOT_FOUND);
    EXPECT_NE(page.Find("Open in Browser"), wxNOT_FOUND);
}

} // namespace
