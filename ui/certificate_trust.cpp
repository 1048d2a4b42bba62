/*
 * On WebKitGTK, decides whether a camera's HTTPS page may load by comparing its certificate's
 * fingerprint with the one stored for the camera's serial. Opening must name the camera first; a
 * TLS failure then goes through Decide to a reload, or to Ask, which shows a local page whose
 * links return through Intercepts to Follow. Committed and Stale check again, because the engine's
 * allowances go by host while trust goes by serial. Other back ends keep the stored fingerprints
 * and refuse the local page's links.
 */
#include "ui/certificate_trust.h"

#include "trust/certificate_fingerprint.h"
#include "trust/certificate_page.h"
#include "ui/browser_launch.h"

#include <wx/webview.h>

#include <cstdio>
#include <map>
#include <optional>
#include <random>

#if defined(__WXGTK__)
#include <webkit2/webkit2.h>
#endif

namespace {

// The explanation page's links; anything else under this scheme is
// refused, and so is a link of an earlier page.
const wxString Scheme = "kovil-discovery:";

} // namespace

#if defined(__WXGTK__)

namespace {

// Sixteen hex digits or more from the system's random source, so a web page cannot guess the
// ending Follow demands of a link.
wxString NewNonce()
{
    std::random_device random;
    return wxString::Format("%08x%08x", random(), random());
}

void TellOnStandardError(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

struct Host {
    std::string name;
    bool https = false;
};

// A null or unparsable uri gives an empty name and https false, which callers take as no match.
// The name comes without the port.
Host HostOf(const char* uri)
{
    Host host;
    GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
    if (!parsed)
        return host;
    if (const char* name = g_uri_get_host(parsed))
        host.name = name;
    host.https = g_strcmp0(g_uri_get_scheme(parsed), "https") == 0;
    g_uri_unref(parsed);
    return host;
}

std::string FingerprintOf(GTlsCertificate* certificate)
{
    GByteArray* der = nullptr;
    // The property hands over a reference to the DER bytes, given back below once the fingerprint
    // is taken.
    g_object_get(certificate, "certificate", &der, nullptr);
    if (!der)
        return std::string();
    std::string fingerprint = CertificateFingerprint(der->data, der->len);
    g_byte_array_unref(der);
    return fingerprint;
}

// Takes over the caller's reference to date and releases it; a null date, or one that cannot be
// converted, gives an empty text.
wxString DateOf(GDateTime* date)
{
    if (!date)
        return wxString();
    GDateTime* utc = g_date_time_to_utc(date);
    gchar* text = utc ? g_date_time_format(utc, "%Y-%m-%d %H:%M:%S UTC") : nullptr;
    const wxString shown = text ? wxString::FromUTF8(text) : wxString();
    g_free(text);
    if (utc)
        g_date_time_unref(utc);
    g_date_time_unref(date);
    return shown;
}

// A reference of our own to a certificate, for as long as a page may ask.
struct Certificate {
    GTlsCertificate* certificate = nullptr;
    unsigned problems = 0;

    Certificate() = default;
    Certificate(GTlsCertificate* held, unsigned problems)
        : certificate(G_TLS_CERTIFICATE(g_object_ref(held))), problems(problems)
    {
    }
    // Goes through the constructor above so that the copy takes its own reference; an empty
    // certificate copies as an empty one.
    Certificate(const Certificate& other) : Certificate()
    {
        if (other.certificate)
            *this = Certificate(other.certificate, other.problems);
    }
    // Taking other by value and swapping leaves the old reference to other's destructor, which
    // also makes self-assignment harmless.
    Certificate& operator=(Certificate other)
    {
        std::swap(certificate, other.certificate);
        std::swap(problems, other.problems);
        return *this;
    }
    ~Certificate()
    {
        if (certificate)
            g_object_unref(certificate);
    }
};

} // namespace

struct CertificateTrust::Native {
    Native(CertificateTrust& owner, WebKitWebView* engine) : owner(owner), engine(engine)
    {
        // Both handlers get this object as their data, so it must stay at the same address and be
        // disconnected before it goes while the view lives.
        g_signal_connect(engine, "load-failed-with-tls-errors", G_CALLBACK(&OnTlsErrors), this);
        g_signal_connect(engine, "load-changed", G_CALLBACK(&OnLoadChanged), this);
    }
    void Disconnect() { g_signal_handlers_disconnect_by_data(engine, this); }

    struct Camera {
        std::string serial;
        std::string name;
        std::string host;
    };
    // The certificate a shown explanation page is about.
    struct Question {
        Certificate certificate;
        std::string fingerprint;
        // Loaded again once the user trusts the certificate, or handed to the web browser.
        wxString uri;
        std::string host;
        wxString nonce;
    };

    // TRUE tells the engine that the failure is dealt with, so it does not show its own error
    // page; FALSE leaves the failure to it.
    static gboolean OnTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate* certificate,
                                GTlsCertificateFlags errors, gpointer self)
    {
        return static_cast<Native*>(self)->TlsErrors(uri, certificate, errors) ? TRUE : FALSE;
    }
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self)
    {
        // From the commit on, the engine knows the main page's final address and certificate,
        // after any redirects.
        if (event == WEBKIT_LOAD_COMMITTED)
            static_cast<Native*>(self)->Committed();
    }

    // The engine refused the certificate of uri.
    bool TlsErrors(const char* uri, GTlsCertificate* certificate, unsigned problems)
    {
        const Host host = HostOf(uri);
        // Only the page asked for, of the camera whose page it is.
        if (host.name.empty() || host.name != camera.host)
            return false;
        Decide(wxString::FromUTF8(uri), host.name, Certificate(certificate, problems));
        return true;
    }

    // The last word, whatever way the page came: a main page that loads
    // with a certificate the system does not trust, or at a host allowed in
    // this run, must have the one stored for the serial of the camera open.
    void Committed()
    {
        const Host host = HostOf(webkit_web_view_get_uri(engine));
        if (!host.https)
            return;
        GTlsCertificate* certificate = nullptr;
        GTlsCertificateFlags errors = GTlsCertificateFlags(0);
        // The certificate still belongs to the engine here; the Certificate made for Ask below
        // takes a reference of its own.
        if (!webkit_web_view_get_tls_info(engine, &certificate, &errors) || !certificate)
            return;
        // A certificate the system trusts loads as ever, unless this run
        // told the engine to let another one through for this host.
        if (errors == 0 && allowed.find(host.name) == allowed.end())
            return;
        const std::string fingerprint = FingerprintOf(certificate);
        if (host.name == camera.host
            && VerdictOn(owner.trusted.PinnedFor(camera.serial), fingerprint)
                   == CertificateVerdict::Allow)
            return;
        // Stopped before asking, so that the rest of the refused page does not go on loading until
        // the explanation replaces it.
        webkit_web_view_stop_loading(engine);
        Ask(wxString::FromUTF8(webkit_web_view_get_uri(engine)), host.name,
            Certificate(certificate, errors));
    }

    // A certificate that matches the stored one is allowed and the page loaded a second time,
    // since the first load has already failed; any other leads to the question.
    void Decide(const wxString& uri, const std::string& host, Certificate certificate)
    {
        const std::string fingerprint = FingerprintOf(certificate.certificate);
        if (VerdictOn(owner.trusted.PinnedFor(camera.serial), fingerprint)
            == CertificateVerdict::Allow) {
            Allow(host, certificate, fingerprint);
            owner.view->CallAfter([this, uri] { owner.view->LoadURL(uri); });
            return;
        }
        Ask(uri, host, std::move(certificate));
    }

    void Allow(const std::string& host, const Certificate& certificate,
               const std::string& fingerprint)
    {
        // The engine keeps this by certificate and host and knows nothing of cameras, so the
        // serial and fingerprint are noted beside it for Stale, and the certificate for asking
        // again.
        webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(engine),
                                                          certificate.certificate, host.c_str());
        allowances.Allowed(host, camera.serial, fingerprint);
        allowed[host] = certificate;
    }

    void Ask(const wxString& uri, const std::string& host, Certificate certificate)
    {
        // Replacing the question comes first: its new nonce ends the links of the page before, and
        // the links built below carry it.
        question = Question{certificate, FingerprintOf(certificate.certificate), uri, host,
                            NewNonce()};
        CertificateFacts facts;
        facts.name = camera.name;
        facts.serial = camera.serial;
        facts.address = wxString::FromUTF8(host);
        facts.problems = certificate.problems;
        facts.fingerprint = question->fingerprint;
        gchar* subject = g_tls_certificate_get_subject_name(certificate.certificate);
        facts.subject = subject ? wxString::FromUTF8(subject) : wxString();
        g_free(subject);
        facts.validFrom = DateOf(g_tls_certificate_get_not_valid_before(certificate.certificate));
        facts.validUntil = DateOf(g_tls_certificate_get_not_valid_after(certificate.certificate));
        facts.pinned = owner.trusted.PinnedFor(camera.serial);
        // With nonce 0123456789abcdef the trust link is kovil-discovery:trust/0123456789abcdef;
        // Follow checks the ending and reads the word between the colon and the slash.
        const wxString link = Scheme + "%s/" + question->nonce;
        const wxString page = UntrustedCertificatePage(
            facts, {wxString::Format(link, "trust"), wxString::Format(link, "browser"),
                    wxString::Format(link, "cancel")});
        // Not from inside the engine's own signal.
        owner.view->CallAfter([this, page] {
            owner.view->SetPage(page, wxString());
            owner.view->SetCursor(wxNullCursor);
        });
    }

    // A link of the explanation page shown now.
    void Follow(const wxString& url)
    {
        if (!question || !url.EndsWith("/" + question->nonce))
            return;
        const wxString action = url.Mid(Scheme.length()).BeforeFirst('/');
        // A copy with its own certificate reference, because the question is reset before its
        // parts are used and the deferred calls run later still.
        const Question asked = *question;
        if (action == "trust") {
            question.reset();
            // A failed save is only reported: the allowance and the reload below go ahead either
            // way.
            const std::string problem = owner.trusted.Trust(camera.serial, asked.fingerprint);
            if (!problem.empty())
                TellOnStandardError("trusted certificates: not saved: " + problem
                                    + "; the camera is trusted until the program ends");
            Allow(asked.host, asked.certificate, asked.fingerprint);
            owner.view->CallAfter([this, asked] { owner.view->LoadURL(asked.uri); });
        } else if (action == "browser") {
            // The question stays open here, so the page's other links still work after the browser
            // was started.
            owner.view->CallAfter([this, asked] { OpenInBrowser(asked.uri, owner.view); });
        } else if (action == "cancel") {
            question.reset();
            owner.view->CallAfter([this] { owner.view->LoadURL("about:blank"); });
        }
    }

    // An allowance of this run for host, given for another camera or for
    // trust taken back since: the engine would let it through unasked.
    bool Stale(const std::string& host)
    {
        // Asked before the engine leaves for the host. No allowance means nothing to check;
        // otherwise the serial open now and its current pin decide, and a refusal shows the
        // explanation in place of the page.
        const auto given = allowed.find(host);
        if (given == allowed.end()
            || allowances.MayLoad(host, camera.serial, owner.trusted.PinnedFor(camera.serial)))
            return false;
        const Certificate certificate = given->second;
        Ask("https://" + wxString::FromUTF8(host) + "/", host, certificate);
        return true;
    }

    CertificateTrust& owner;
    WebKitWebView* engine;
    Camera camera;
    // Empty when no explanation page awaits an answer; Follow then ignores every link.
    std::optional<Question> question;
    HostAllowances allowances;
    std::map<std::string, Certificate> allowed; // what each allowance was given for
};

// Without a view there is no native part: Opening and Intercepts do nothing, while HasTrusted and
// Forget still work.
CertificateTrust::CertificateTrust(wxWebView* view, wxString configPath)
    : view(view), trusted(std::move(configPath))
{
    if (!view)
        return;
    native = std::make_unique<Native>(*this, WEBKIT_WEB_VIEW(view->GetNativeBackend()));
    view->Bind(wxEVT_DESTROY, &CertificateTrust::OnViewDestroyed, this);
}

CertificateTrust::~CertificateTrust()
{
    // A view still there must not call into what is gone.
    if (native && view)
        native->Disconnect();
}

void CertificateTrust::OnViewDestroyed(wxWindowDestroyEvent& event)
{
    // Destroy events of child windows travel up to this handler too, so only the view's own clears
    // the pointer, which keeps the destructor away from a dead engine.
    if (event.GetEventObject() == view)
        view = nullptr;
    event.Skip();
}

void CertificateTrust::Opening(const std::string& serial, const std::string& name,
                               const wxString& host)
{
    if (!native)
        return;
    // The port is cut off, camera1:8443 becoming camera1, to compare equal with the names HostOf
    // gives.
    native->camera = Native::Camera{serial, name, std::string(host.BeforeFirst(':').utf8_str())};
    native->question.reset();
}

bool CertificateTrust::Intercepts(const wxString& url)
{
    if (!native)
        return false;
    if (url.StartsWith(Scheme)) {
        native->Follow(url);
        return true;
    }
    // Plain HTTP carries no certificate, so only HTTPS addresses are checked for a stale
    // allowance.
    const Host host = HostOf(url.utf8_str());
    return host.https && native->Stale(host.name);
}

#else

// Empty, but defined, since the unique_ptr to it needs a complete type where it is destroyed.
struct CertificateTrust::Native {};

CertificateTrust::CertificateTrust(wxWebView* view, wxString configPath)
    : view(view), trusted(std::move(configPath))
{
}

CertificateTrust::~CertificateTrust() = default;

void CertificateTrust::OnViewDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
}

void CertificateTrust::Opening(const std::string&, const std::string&, const wxString&) {}

bool CertificateTrust::Intercepts(const wxString& url)
{
    // No page of ours has such links here; none is followed.
    return url.StartsWith(Scheme);
}

#endif

bool CertificateTrust::HasTrusted(const std::string& serial) const
{
    return trusted.PinnedFor(serial).has_value();
}

// The engine's allowance is not withdrawn here; Stale reads the pin afresh when the next address
// comes to Intercepts.
std::string CertificateTrust::Forget(const std::string& serial)
{
    return trusted.Forget(serial);
}
