/*
 * Stores secret bytes under a service and account pair, either through libsecret or in a JSON
 * file. `activeStore()` decides which on first need and keeps the answer, and `save`, `load` and
 * `remove` each ask it before anything else. Both stores hold the value as base64 text. Changes to
 * the file work on the whole list: `readItems()` loads it, `without()` drops the old entry and
 * `writeItems()` replaces the file, all under `lock`, so that two threads can't lose each other's
 * changes. Calls that store, look up or clear a Secret Service item run without that lock.
 */
#include "net/Keychain.h"

#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"

#include <libsecret/secret.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace net {
namespace {

// libsecret matches items by schema name and attributes, so changing either would stop earlier
// items from being found. The null entry ends the list, and static storage keeps the returned
// pointer valid.
const SecretSchema* schema()
{
    static const SecretSchema s = {"org.tembrix.GenericPassword",
                                   SECRET_SCHEMA_NONE,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

// A session bus is there and a Secret Service on it answers a ping within two seconds.
bool secretServiceAnswers()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An address variable that is set and not empty is enough; failing that, the runtime folder
    // must hold an entry named `bus`.
    const bool haveBus =
        (address && *address) ||
        (runtime && *runtime && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0);
    if (!haveBus) return false; // never let GLib start a bus of its own
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.DBus.Peer",
        "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    const bool ok = reply != nullptr;
    if (reply) g_variant_unref(reply);
    g_clear_error(&error);
    g_object_unref(bus);
    return ok;
}

// Takes over the error and frees it, so callers must not use their pointer afterwards. The message
// is copied first; a null error gives a fixed text.
std::string gerror(GError* e)
{
    std::string m = e && e->message ? e->message : "unknown error";
    g_clear_error(&e);
    return m;
}

std::string base64(const Bytes& b)
{
    // Every started group of three bytes takes four characters, and OpenSSL adds a NUL: 4 bytes
    // need 4 * 2 + 1 = 9, and the resize to the returned 8 drops the NUL.
    std::string out(4 * ((b.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), b.data(),
                                  static_cast<int>(b.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<Bytes> unbase64(const std::string& s)
{
    if (s.size() % 4 != 0) return std::nullopt;
    Bytes out(s.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(s.data()),
                                  static_cast<int>(s.size()));
    if (n < 0) return std::nullopt;
    std::size_t len = static_cast<std::size_t>(n);
    // EVP_DecodeBlock counts padding as decoded zero bytes, so they are taken off here: "TWE="
    // decodes to 3 bytes, of which 2 are real.
    if (s.ends_with("=="))
        len -= 2;
    else if (s.ends_with("="))
        len -= 1;
    out.resize(len);
    return out;
}

// The file store: {"items": [{"service", "account", "value" (base64)}]}, mode 0600 in a
// folder of mode 0700.
std::filesystem::path storeFile()
{
    return fnd::Paths::home() / "Library" / "Keychains" / "keychain.json";
}

// An item as the file store writes it; anything else in the file is left alone.
bool wellFormed(const nlohmann::json& item)
{
    return item.is_object() && item.contains("service") && item["service"].is_string() &&
           item.contains("account") && item["account"].is_string() && item.contains("value") &&
           item["value"].is_string();
}

fnd::Result<nlohmann::json> readItems()
{
    const auto path = storeFile();
    if (fnd::FileManager::isMissing(path)) return nlohmann::json::array();
    auto bytes = fnd::FileManager::readFile(path);
    if (!bytes) return fnd::Result<nlohmann::json>::failure("the keychain file cannot be read");
    // The last argument turns exceptions off: broken JSON gives a discarded value, which is not an
    // object and so falls through to the damaged case.
    nlohmann::json doc = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (doc.is_object() && doc.contains("items") && doc["items"].is_array()) {
        nlohmann::json& items = doc["items"];
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!wellFormed(items[i]))
                fnd::log("The keychain file holds a malformed item (number " + std::to_string(i) +
                         "); it is skipped");
        // Malformed entries stay in the returned list; `matches()` passes over them, and a later
        // write carries them along.
        return std::move(items);
    }
    // Keep a damaged file aside rather than overwrite it.
    auto aside = fnd::FileManager::keepAside(path);
    // Failing here stops the caller before `writeItems()` could replace a file that was not kept
    // aside.
    if (!aside)
        return fnd::Result<nlohmann::json>::failure("the keychain file is damaged: " +
                                                    aside.message());
    fnd::log("The keychain file was damaged and is kept aside; starting empty");
    return nlohmann::json::array();
}

fnd::Status writeItems(const nlohmann::json& items)
{
    const auto path = storeFile();
    if (auto made = fnd::FileManager::createDirectories(path.parent_path()); !made) return made;
    ::chmod(path.parent_path().c_str(), 0700);
    std::string text;
    // `dump` throws on a string that isn't UTF-8. New values are base64, so only a service or
    // account name can cause it.
    try {
        text = nlohmann::json{{"items", items}}.dump();
    } catch (const nlohmann::json::exception&) {
        return fnd::Status::failure("the keychain item cannot be stored: a name is not UTF-8");
    }
    auto written =
        fnd::FileManager::writeFileAtomically(path, fnd::Data(text.begin(), text.end()),
                                                     fnd::FileManager::Flush::ToDisk, 0600);
    if (!written)
        return fnd::Status::failure("the keychain file cannot be written: " + written.message());
    return written;
}

bool matches(const nlohmann::json& item, const std::string& service, const std::string& account)
{
    // The shape check must come first: `[]` on a const json object needs the key to exist.
    return wellFormed(item) && item["service"] == service && item["account"] == account;
}

nlohmann::json without(const nlohmann::json& items, const std::string& service,
                       const std::string& account)
{
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& item : items)
        if (!matches(item, service, account)) kept.push_back(item);
    return kept;
}

} // namespace

Keychain& Keychain::shared()
{
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static Keychain* keychain = new Keychain();
    return *keychain;
}

void Keychain::setStore(Store store)
{
    std::lock_guard<std::mutex> guard(lock);
    chosen = store;
    // Forces a new choice at the next `activeStore()`; without it an earlier answer would outlive
    // the new setting.
    resolved.reset();
}

// Takes `lock` itself, and the mutex is not recursive, so it must not be called with the lock
// held; the item methods call it before locking. The ping runs under the lock, so other threads
// may wait for it.
Keychain::Store Keychain::activeStore()
{
    std::lock_guard<std::mutex> guard(lock);
    if (!resolved)
        resolved = chosen != Store::Automatic ? chosen
                   : secretServiceAnswers()   ? Store::SecretService
                                              : Store::File;
    return *resolved;
}

fnd::Status Keychain::save(const std::string& service, const std::string& account,
                           const Bytes& value)
{
    if (activeStore() == Store::SecretService) {
        GError* error = nullptr;
        const std::string label = service + " (" + account + ")";
        // libsecret takes the secret as NUL-terminated text; base64 keeps zero bytes in the value
        // from cutting it short.
        const std::string secret = base64(value);
        if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                        secret.c_str(), nullptr, &error, "service", service.c_str(),
                                        "account", account.c_str(), nullptr))
            return fnd::Status::failure("the Secret Service refused the item: " + gerror(error));
        return fnd::Status::success();
    }
    std::lock_guard<std::mutex> guard(lock);
    auto items = readItems();
    if (!items) return items.status();
    nlohmann::json kept = without(*items, service, account);
    kept.push_back({{"service", service}, {"account", account}, {"value", base64(value)}});
    return writeItems(kept);
}

std::optional<Bytes> Keychain::load(const std::string& service, const std::string& account)
{
    if (activeStore() == Store::SecretService) {
        GError* error = nullptr;
        gchar* secret =
            secret_password_lookup_sync(schema(), nullptr, &error, "service", service.c_str(),
                                        "account", account.c_str(), nullptr);
        // A failed lookup and an absent item both leave `secret` null and give the same empty
        // result.
        g_clear_error(&error);
        if (!secret) return std::nullopt;
        auto value = unbase64(secret);
        secret_password_free(secret);
        return value;
    }
    std::lock_guard<std::mutex> guard(lock);
    auto items = readItems();
    if (!items) return std::nullopt;
    for (const auto& item : *items)
        if (matches(item, service, account)) return unbase64(item["value"].get<std::string>());
    return std::nullopt;
}

fnd::Status Keychain::remove(const std::string& service, const std::string& account)
{
    if (activeStore() == Store::SecretService) {
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(), "account",
                                   account.c_str(), nullptr);
        // The clear call returns false also when nothing matched, so `error` alone tells a failure
        // from an absent item.
        if (error) return fnd::Status::failure("the Secret Service refused: " + gerror(error));
        return fnd::Status::success();
    }
    std::lock_guard<std::mutex> guard(lock);
    auto items = readItems();
    if (!items) return items.status();
    const nlohmann::json kept = without(*items, service, account);
    // Equal sizes mean nothing was dropped, so the file need not be written.
    if (kept.size() == items->size()) return fnd::Status::success();
    return writeItems(kept);
}

} // namespace net
