/*
 * Holds the settings in memory and mirrors them to a property list file. Access goes through
 * ready() under the mutex, which switches to the current home's file and loads again after a
 * failed read. A change goes into `values` first and then through save(); a failed write leaves
 * `dirty` set for synchronize(). The typed getters work on the copy that object() returns, so they
 * take no lock themselves.
 */
#include "foundation/UserDefaults.h"

#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/PropertyList.h"

#include <cmath>

namespace fnd {

UserDefaults& UserDefaults::standard()
{
    static auto* defaults = [] {
        auto* d = new UserDefaults();
        d->followsHome = true;
        return d;
    }();
    return *defaults;
}

UserDefaults::UserDefaults(std::filesystem::path f) : file(std::move(f))
{
    std::lock_guard lock(mutex);
    load();
}

void UserDefaults::followHome()
{
    if (!followsHome) return;
    const auto current = Paths::preferences() / "defaults.plist";
    // An unchanged path keeps the values in memory, so the file is not read again on every access.
    if (current == file) return;
    file = current;
    // The mark belonged to the previous file, whose values load() now discards.
    dirty = false;
    load();
}

bool UserDefaults::ready()
{
    followHome();
    if (!loaded) load();
    return loaded;
}

void UserDefaults::load()
{
    values.clear();
    // Set before the missing-file check: having no file yet means empty settings, and changes are
    // accepted.
    loaded = true;
    if (FileManager::isMissing(file)) return;
    auto bytes = FileManager::readFile(file);
    if (!bytes) {
        // A passing fault (no file descriptor left, say): the file is not damaged, so it is
        // neither replaced nor moved; the next call tries again.
        loaded = false;
        log("UserDefaults: " + bytes.message());
        return;
    }
    auto value = detail::valueFromPropertyList(*bytes);
    if (value && value->asDictionary()) {
        values = *value->asDictionary();
        return;
    }
    const std::string why = value ? "not a dictionary" : value.message();
    // The damaged file must be kept before any save could replace it. If that fails, `loaded` goes
    // back to false, so changes are refused and the next access tries again.
    auto aside = FileManager::keepAside(file);
    if (!aside) {
        loaded = false;
        log("UserDefaults: " + file.string() + " cannot be read (" + why +
            ") nor kept aside: " + aside.message());
        return;
    }
    log("UserDefaults: " + file.string() + " cannot be read (" + why + "); kept as " +
        aside->string());
}

Status UserDefaults::save()
{
    auto bytes = detail::binaryPropertyList(Value(values));
    // Never a file that does not read back.
    if (bytes && !detail::valueFromPropertyList(*bytes))
        bytes = Result<Data>::failure("the settings do not read back once written");
    Status s = bytes ? FileManager::writeFileAtomically(file, *bytes) : bytes.status();
    // A failure keeps the change in memory and marks it unsaved; the next successful save writes
    // the whole dictionary and clears the mark.
    dirty = !s.ok();
    if (!s) log("UserDefaults: " + s.message());
    return s;
}

// The value is tested before the lock is taken, in a one-entry dictionary so that the key is
// tested with it. A refused value leaves both memory and file as they were.
void UserDefaults::set(std::string_view key, Value value)
{
    if (value.isNull()) {
        // Must come before the lock below, since removeObject() takes the same non-recursive
        // mutex.
        removeObject(key);
        return;
    }
    // A value the file cannot hold is refused here, so it never blocks later saves.
    if (auto storable =
            detail::binaryPropertyList(Value(Value::Dictionary{{std::string(key), value}}));
        !storable) {
        log("UserDefaults: " + std::string(key) + " not saved: " + storable.message());
        return;
    }
    std::lock_guard lock(mutex);
    if (!ready()) {
        log("UserDefaults: " + std::string(key) + " not saved: " + file.string() +
            " cannot be read");
        return;
    }
    auto it = values.find(key);
    if (it != values.end()) {
        // Storing an equal value costs no write.
        if (it->second == value) return;
        it->second = std::move(value);
    } else {
        values.emplace(std::string(key), std::move(value));
    }
    (void)save(); // a failure is logged and left for synchronize() to write again
}

void UserDefaults::removeObject(std::string_view key)
{
    std::lock_guard lock(mutex);
    if (!ready()) {
        log("UserDefaults: " + std::string(key) + " not removed: " + file.string() +
            " cannot be read");
        return;
    }
    auto it = values.find(key);
    if (it == values.end()) return;
    values.erase(it);
    (void)save(); // a failure is logged and left for synchronize() to write again
}

std::optional<Value> UserDefaults::object(std::string_view key)
{
    std::lock_guard lock(mutex);
    // The result can be ignored: load() empties `values` before it reads, so after a failure the
    // lookup finds nothing.
    ready();
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

std::int64_t UserDefaults::integer(std::string_view key)
{
    const auto v = object(key);
    if (!v) return 0;
    if (auto i = v->asInteger()) return *i;
    // The cast drops the fraction, so -2.7 gives -2. Casting a real outside the integer range is
    // undefined, so NaN, infinities and magnitudes from 9.2e18 up, just below the limit of about
    // 9.22e18, give 0.
    if (auto d = v->asReal())
        return std::isfinite(*d) && std::abs(*d) < 9.2e18 ? static_cast<std::int64_t>(*d) : 0;
    if (auto b = v->asBool()) return *b ? 1 : 0;
    return 0;
}

double UserDefaults::doubleValue(std::string_view key)
{
    const auto v = object(key);
    if (!v) return 0;
    // asNumber() covers integers and reals but not Booleans, which need the step after it.
    if (auto d = v->asNumber()) return *d;
    if (auto b = v->asBool()) return *b ? 1 : 0;
    return 0;
}

bool UserDefaults::boolValue(std::string_view key)
{
    const auto v = object(key);
    if (!v) return false;
    if (auto b = v->asBool()) return *b;
    if (auto d = v->asNumber()) return *d != 0;
    return false;
}

std::optional<std::string> UserDefaults::string(std::string_view key)
{
    const auto v = object(key);
    return v ? v->asString() : std::nullopt;
}

std::optional<Data> UserDefaults::data(std::string_view key)
{
    const auto v = object(key);
    return v ? v->asData() : std::nullopt;
}

std::optional<Value::Array> UserDefaults::array(std::string_view key)
{
    const auto v = object(key);
    if (!v || !v->asArray()) return std::nullopt;
    // Returned as a copy, because the pointer leads into the local `v`.
    return *v->asArray();
}

std::optional<Value::Dictionary> UserDefaults::dictionary(std::string_view key)
{
    const auto v = object(key);
    if (!v || !v->asDictionary()) return std::nullopt;
    return *v->asDictionary();
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(mutex);
    if (!ready()) return false;
    // With nothing unsaved this succeeds without touching the file.
    return dirty ? save().ok() : true;
}

} // namespace fnd
