/*
 * Implements the credential store on libsecret. open() first checks that a session bus exists,
 * keeps the shared connection from ending the program, and then opens a Secret Service proxy owned
 * by Connection. Then read, write and remove each build a two-attribute table (the target and the
 * fixed kUser) and call the service synchronously through that proxy. Failures go to the debug log
 * under kTag, and read tells a missing item apart from a failed lookup.
 */
#include "config/secretservicestore.h"

#include "engine/debuglog.h"

#include <cstdlib>
#include <libsecret/secret.h>
#include <sys/stat.h>

namespace kestrelux {

// Owns one reference to the service proxy and drops it on destruction. It stays null until
// secret_service_open_sync succeeds, so destroying a failed one does nothing.
struct SecretServiceStore::Connection {
    SecretService* service = nullptr;
    ~Connection()
    {
        if (service) g_object_unref(service);
    }
};

namespace {

constexpr const char* kTag = "CRED";
// The same "user" value for every target, so items differ only by their "target" attribute.
constexpr const char* kUser = "Quillonwave";

const SecretSchema& schema()
{
    // Items are found by their attributes alone, so entries made with secret-tool and the same
    // attributes count as well.
    static const SecretSchema table = [] {
        SecretSchema s{};
        s.name = "Quillonwave.Credential";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        // libsecret ends the attribute list at the first entry without a name; s{} leaves every
        // later entry zeroed.
        s.attributes[0] = {"target", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return table;
}

// Holds a GError out-parameter and frees it at scope exit, so every early return releases it.
// text() falls back to a fixed phrase when there is no error or no message.
struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder()
    {
        if (error) g_error_free(error);
    }
    std::string text() const { return error && error->message ? error->message : "unknown error"; }
};

class Attributes {
public:
    // The table was made without destroy functions, so it only borrows its keys and values. The
    // target string must therefore outlive this object, which holds because each Attributes is a
    // local beside its target argument.
    explicit Attributes(const std::string& target) : m_table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(m_table, const_cast<char*>("target"), const_cast<char*>(target.c_str()));
        g_hash_table_insert(m_table, const_cast<char*>("user"), const_cast<char*>(kUser));
    }
    ~Attributes() { g_hash_table_unref(m_table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    GHashTable* get() const { return m_table; }

private:
    GHashTable* m_table;
};

// D-Bus strings must be UTF-8 without zero bytes; such a target cannot name an item.
bool usableTarget(const std::string& target)
{
    // The length -1 makes validation stop at the first zero byte, so the explicit search for '\0'
    // is what refuses embedded zero bytes.
    return target.find('\0') == std::string::npos && g_utf8_validate(target.data(), -1, nullptr);
}

// GLib would otherwise start a bus of its own through X11 when none is set; that one holds no keyring.
bool sessionBusConfigured()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // An address in the environment is enough. Otherwise the per-user path $XDG_RUNTIME_DIR/bus
    // must exist and be a socket, not just any file.
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat info {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

std::unique_ptr<SecretServiceStore> SecretServiceStore::open(std::string& reason)
{
    if (!sessionBusConfigured()) {
        reason = "no session bus";
        return nullptr;
    }
    ErrorHolder busError;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &busError.error);
    if (!bus) {
        reason = "no session bus: " + busError.text();
        return nullptr;
    }
    // A bus that goes away must not end the program (GLib's default for the shared connection).
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    // Only this reference is dropped; the exit-on-close setting belongs to the shared session
    // connection itself.
    g_object_unref(bus);

    ErrorHolder error;
    auto connection = std::make_unique<Connection>();
    // SECRET_SERVICE_OPEN_SESSION opens the transfer session before returning; the proxy needs it
    // before secrets can be loaded or stored.
    connection->service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                                   nullptr, &error.error);
    if (!connection->service) {
        reason = "no Secret Service: " + error.text();
        return nullptr;
    }
    return std::make_unique<SecretServiceStore>(std::move(connection));
}

SecretServiceStore::SecretServiceStore(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection))
{}

SecretServiceStore::~SecretServiceStore() = default;

CredentialLookup SecretServiceStore::read(const std::string& target, std::string& secret)
{
    secret.clear();
    // Targets that cannot travel over D-Bus are reported as absent rather than failed, with secret
    // left empty.
    if (!usableTarget(target)) return CredentialLookup::NotFound;
    const Attributes attributes(target);
    ErrorHolder error;
    // UNLOCK asks the service to unlock locked items, and LOAD_SECRETS fetches their values during
    // the search. Without SECRET_SEARCH_ALL, at most one item is returned.
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    GList* items = secret_service_search_sync(m_connection->service, &schema(), attributes.get(), flags,
                                              nullptr, &error.error);
    if (error.error) {
        DebugLog::write(kTag, "Reading " + target + " failed: " + error.text());
        return CredentialLookup::Failed;
    }
    if (!items) return CredentialLookup::NotFound;

    // The result starts as Failed, so an item that stays locked counts as a failure, not as
    // not-found.
    CredentialLookup result = CredentialLookup::Failed;
    SecretItem* item = SECRET_ITEM(items->data);
    // A keyring that stays locked holds the item but will not show it.
    SecretValue* value = secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
    if (value) {
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        // Copying by length takes the bytes exactly, without relying on a terminator.
        secret.assign(bytes, length);
        secret_value_unref(value);  // libsecret keeps secrets in memory that it wipes on release
        result = CredentialLookup::Found;
    } else {
        DebugLog::write(kTag, "Reading " + target + " failed: the keyring is locked");
    }
    // Frees the list and drops each item's reference on both the found and the locked path.
    g_list_free_full(items, g_object_unref);
    return result;
}

bool SecretServiceStore::write(const std::string& target, const std::string& secret, std::string& error)
{
    // When the target is unusable, the store call is skipped and failure.error stays null. The
    // code then falls back to G_IO_ERROR_INVALID_ARGUMENT and the log says the name is not UTF-8.
    ErrorHolder failure;
    if (usableTarget(target)) {
        const Attributes attributes(target);
        SecretValue* value =
            secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
        // The item goes to the default collection, and the target also serves as the item's label.
        const gboolean stored = secret_service_store_sync(m_connection->service, &schema(), attributes.get(),
                                                          SECRET_COLLECTION_DEFAULT, target.c_str(), value,
                                                          nullptr, &failure.error);
        // The value is released whether storing succeeded or not.
        secret_value_unref(value);
        if (stored) return true;
    }
    const int code = failure.error ? failure.error->code : G_IO_ERROR_INVALID_ARGUMENT;
    DebugLog::write(kTag, "Writing " + target + " failed: " +
                              (failure.error ? failure.text() : std::string("the name is not UTF-8")));
    // The caller's message carries only the numeric code; the detailed text goes to the debug log.
    error = "The system keyring refused to save the password (code " + std::to_string(code) + ").";
    return false;
}

bool SecretServiceStore::remove(const std::string& target)
{
    // A target that cannot name an item has nothing to delete, so the removal succeeds.
    if (!usableTarget(target)) return true;  // no item can carry that name
    const Attributes attributes(target);
    ErrorHolder error;
    // The boolean result is ignored and only an error counts, so clearing a target that has no
    // item also returns true.
    secret_service_clear_sync(m_connection->service, &schema(), attributes.get(), nullptr, &error.error);
    if (!error.error) return true;
    DebugLog::write(kTag, "Deleting " + target + " failed: " + error.text());
    return false;
}

std::string SecretServiceStore::description() const
{
    return "the system keyring (Secret Service)";
}

}  // namespace kestrelux
