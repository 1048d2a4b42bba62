#include "ui/web_engine.h"

#include <wx/webview.h>

#include <webkit2/webkit2.h>

#include <cstdio>

struct WebEngine::Native {
    WebKitWebView* view = nullptr;
    // Cancelled when the engine goes, so that no late answer calls back.
    GCancellable* cancellable = nullptr;
};

namespace {

using Then = std::function<void()>;
using Allow = std::function<bool(const wxString& url)>;

gboolean RefusePrint(WebKitWebView*, WebKitPrintOperation*, gpointer)
{
    return TRUE;
}

gboolean AnswerScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer)
{
    // Leaving a page is never held up; confirm and prompt get their
    // defaults, false and no text.
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    return TRUE;
}

// False when the call was cancelled: nobody waits for it any more. A
// failure is said and passed over, so that the pane never waits for ever.
bool Settled(GError* error)
{
    if (!error)
        return true;
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (!cancelled)
        std::fprintf(stderr, "web view: website data not removed: %s\n", error->message);
    g_error_free(error);
    return !cancelled;
}

void Cleared(GObject* source, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<Then> then(static_cast<Then*>(data));
    GError* error = nullptr;
    webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
    if (Settled(error))
        (*then)();
}

void Removed(GObject* source, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<Then> then(static_cast<Then*>(data));
    GError* error = nullptr;
    webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
    if (Settled(error))
        (*then)();
}

struct Forget {
    Forget(const wxString& host, GCancellable* cancellable, Then then)
        : host(host.Lower()), cancellable(G_CANCELLABLE(g_object_ref(cancellable))),
          then(std::move(then))
    {
    }
    ~Forget() { g_object_unref(cancellable); }
    Forget(const Forget&) = delete;
    Forget& operator=(const Forget&) = delete;

    wxString host;
    GCancellable* cancellable;
    Then then;
};

void Fetched(GObject* source, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<Forget> forget(static_cast<Forget*>(data));
    auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(source);
    GError* error = nullptr;
    GList* all = webkit_website_data_manager_fetch_finish(manager, result, &error);
    if (error) {
        if (Settled(error))
            forget->then();
        return;
    }
    // The engine groups a host's data of every scheme and port under its name.
    GList* host = nullptr;
    for (GList* item = all; item; item = item->next) {
        auto* site = static_cast<WebKitWebsiteData*>(item->data);
        if (wxString::FromUTF8(webkit_website_data_get_name(site)).Lower() == forget->host)
            host = g_list_prepend(host, site);
    }
    if (host) {
        webkit_website_data_manager_remove(manager, WEBKIT_WEBSITE_DATA_ALL, host,
                                           forget->cancellable, &Removed,
                                           new Then(std::move(forget->then)));
        g_list_free(host);
    } else {
        forget->then();
    }
    g_list_free_full(all, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
}

gboolean DecideResponse(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data)
{
    // Only a response tells whether it is the main frame's page: a frame's
    // navigation asks for a decision as the page's own does. The request has
    // gone by then, but nothing of the answer is shown or run.
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response))
        return FALSE;
    const gchar* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (!uri || (*static_cast<Allow*>(data))(wxString::FromUTF8(uri)))
        return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void DeleteAllow(gpointer data, GClosure*)
{
    delete static_cast<Allow*>(data);
}

WebKitWebsiteDataManager* DataManager(WebKitWebView* view)
{
    return webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view));
}

} // namespace

WebEngine::WebEngine(wxWebView* view, std::function<void()> ready) : native(new Native)
{
    void* backend = view ? view->GetNativeBackend() : nullptr;
    if (!backend || !WEBKIT_IS_WEB_VIEW(backend)) {
        ready();
        return;
    }
    native->view = WEBKIT_WEB_VIEW(backend);
    native->cancellable = g_cancellable_new();
    // The engine's own choice would keep a device's scripts on disk for a
    // year and run them in the page of the next device at that address.
    // The toolkit makes its views in the default context, which cannot be
    // made ephemeral: the cache goes off, and what earlier runs left goes
    // before the first page loads.
    webkit_web_context_set_cache_model(webkit_web_view_get_context(native->view),
                                       WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    g_signal_connect(native->view, "print", G_CALLBACK(&RefusePrint), nullptr);
    g_signal_connect(native->view, "script-dialog", G_CALLBACK(&AnswerScriptDialog), nullptr);
    webkit_website_data_manager_clear(DataManager(native->view), WEBKIT_WEBSITE_DATA_ALL, 0,
                                      native->cancellable, &Cleared, new Then(std::move(ready)));
}

WebEngine::~WebEngine()
{
    if (native->cancellable) {
        g_cancellable_cancel(native->cancellable);
        g_object_unref(native->cancellable);
    }
}

void WebEngine::ForgetHost(const wxString& host, std::function<void()> done)
{
    if (!native->view) {
        done();
        return;
    }
    webkit_website_data_manager_fetch(DataManager(native->view), WEBKIT_WEBSITE_DATA_ALL,
                                      native->cancellable, &Fetched,
                                      new Forget(host, native->cancellable, std::move(done)));
}

void WebEngine::WatchTopLevel(std::function<bool(const wxString& url)> allow)
{
    if (!native->view)
        return;
    // After the toolkit's own handler, which leaves responses alone.
    g_signal_connect_data(native->view, "decide-policy", G_CALLBACK(&DecideResponse),
                          new Allow(std::move(allow)), &DeleteAllow, GConnectFlags(0));
}
