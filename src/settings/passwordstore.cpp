#include "settings/passwordstore.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>

#include <libsecret/secret.h>

namespace PasswordStore {

namespace {

// Tests running side by side on one keyring each use their own service name.
const char *Service()
{
    const char *service = getenv("ZORVANE_WX_KEYRING_SERVICE");
    return service && *service ? service : "zorvane-wx";
}

// How long one keyring call may hold the GUI thread. A healthy keyring
// answers in milliseconds; this only bounds a bus or keyring that hangs.
// After one call ran out of time the keyring is not asked again in this
// process, so a hung keyring costs the wait once, not at every save.
const std::chrono::milliseconds kCallLimit(2000);
std::atomic<bool> g_hung(false);

const SecretSchema *Schema()
{
    static SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.zorvane.wx.Password";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "service";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        s.attributes[1].name = "account";
        s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

// Cancels a keyring call that takes longer than kCallLimit.
class Watchdog {
public:
    Watchdog() : m_cancel(g_cancellable_new()), m_thread([this] { Run(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_one();
        m_thread.join();
        if (g_cancellable_is_cancelled(m_cancel))
            g_hung = true;
        g_object_unref(m_cancel);
    }
    GCancellable *Cancellable() { return m_cancel; }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cv.wait_for(lock, kCallLimit, [this] { return m_done; }))
            g_cancellable_cancel(m_cancel);
    }

    GCancellable *m_cancel;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

bool IsSocket(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::string Utf8(const wxString &s)
{
    return std::string(s.utf8_str());
}

} // namespace

bool IsReachable()
{
    // Without an address GLib would go looking for a bus (and may try to
    // launch one), which is exactly the wait the GUI must not take.
    if (g_hung)
        return false;
    const char *address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && IsSocket(std::string(runtime) + "/bus");
}

bool RemoveAll()
{
    if (!IsReachable())
        return false;
    Watchdog dog;
    GError *error = nullptr;
    gboolean removed = secret_password_clear_sync(Schema(), dog.Cancellable(), &error,
                                                  "service", Service(), nullptr);
    if (error) {
        g_error_free(error);
        return false;
    }
    return removed;
}

bool Store(const wxString &account, const wxString &password)
{
    if (!IsReachable())
        return false;
    RemoveAll();
    if (g_hung)
        return false;
    Watchdog dog;
    GError *error = nullptr;
    std::string user = Utf8(account);
    std::string secret = Utf8(password);
    std::string label = std::string("zorvane/wx login: ") + user;
    gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT,
                                             label.c_str(), secret.c_str(),
                                             dog.Cancellable(), &error, "service", Service(),
                                             "account", user.c_str(), nullptr);
    if (error) {
        g_error_free(error);
        return false;
    }
    return ok;
}

bool Lookup(const wxString &account, wxString &password)
{
    if (!IsReachable())
        return false;
    Watchdog dog;
    GError *error = nullptr;
    std::string user = Utf8(account);
    gchar *secret = secret_password_lookup_sync(Schema(), dog.Cancellable(), &error,
                                                "service", Service(), "account",
                                                user.c_str(), nullptr);
    if (error) {
        g_error_free(error);
        return false;
    }
    if (!secret)
        return false;
    password = wxString::FromUTF8(secret);
    secret_password_free(secret);
    return true;
}

} // namespace PasswordStore
