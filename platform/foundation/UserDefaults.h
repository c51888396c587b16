#pragma once

#include "foundation/Result.h"
#include "foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

// Settings by key, kept in a binary property list. Every change is written at once
// (atomically), so nothing waits for synchronize(). Every call may come from any thread.
// A damaged file is kept aside under a unique name and the settings start empty; a file that
// cannot be read for a passing reason is left alone, changes are refused until it reads.
class UserDefaults
{
public:
    // The app's settings: Preferences/defaults.plist under the current home (it follows
    // Paths::setHome, so each test's home has its own).
    static UserDefaults& standard();
    explicit UserDefaults(std::filesystem::path file);

    // Storing a null value removes the key.
    void set(std::string_view key, Value value);
    void setInteger(std::string_view key, std::int64_t v) { set(key, Value(v)); }
    void setDouble(std::string_view key, double v) { set(key, Value(v)); }
    void setBool(std::string_view key, bool v) { set(key, Value(v)); }
    void setString(std::string_view key, std::string v) { set(key, Value(std::move(v))); }
    void setData(std::string_view key, Data v) { set(key, Value(std::move(v))); }
    void setArray(std::string_view key, Value::Array v) { set(key, Value(std::move(v))); }
    void setDictionary(std::string_view key, Value::Dictionary v) { set(key, Value(std::move(v))); }
    void removeObject(std::string_view key);

    // What is stored under the key, of whatever kind; nothing when absent.
    std::optional<Value> object(std::string_view key);
    // Numbers convert between integer and real; Booleans read as 0 and 1 and numbers as
    // Booleans (non-zero); anything else, or nothing stored, gives 0 or false.
    std::int64_t integer(std::string_view key);
    double doubleValue(std::string_view key);
    bool boolValue(std::string_view key);
    // Only a value of that kind; nothing otherwise.
    std::optional<std::string> string(std::string_view key);
    std::optional<Data> data(std::string_view key);
    std::optional<Value::Array> array(std::string_view key);
    std::optional<Value::Dictionary> dictionary(std::string_view key);

    // Writes what a failed write left unsaved; false when the file still cannot be written.
    bool synchronize();

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

private:
    UserDefaults() = default;
    void followHome(); // needs the lock
    void load();       // needs the lock
    bool ready();      // needs the lock: follows the home and (re)loads; false while unreadable
    Status save();     // needs the lock

    std::mutex mutex;
    std::filesystem::path file;
    bool followsHome = false;
    bool dirty = false;
    bool loaded = false;
    Value::Dictionary values;
};

} // namespace fnd
