#pragma once

#include "net/Crypto.h"

#include "foundation/Result.h"

#include <mutex>
#include <optional>
#include <string>

namespace net {

// Generic-password items, each named by a service and an account. Kept in the desktop's
// Secret Service (libsecret) when a session bus has one that answers, else in a file under the
// app's home that only the user may read. Item values never reach the console. Any thread.
class Keychain
{
public:
    enum class Store
    {
        Automatic, // Secret Service when one answers, else the file
        SecretService,
        File,
    };

    static Keychain& shared();

    // Tests use Store::File so that the desktop's keyring is never touched.
    void setStore(Store store);
    // The store in use (Automatic resolved, asking the bus once).
    Store activeStore();

    // Replaces the item of that service and account.
    fnd::Status save(const std::string& service, const std::string& account, const Bytes& value);
    // Nothing when there is no such item.
    std::optional<Bytes> load(const std::string& service, const std::string& account);
    // Removing an item that is not there succeeds.
    fnd::Status remove(const std::string& service, const std::string& account);

private:
    Keychain() = default;
    std::mutex lock;
    Store chosen = Store::Automatic;
    std::optional<Store> resolved;
};

} // namespace net
