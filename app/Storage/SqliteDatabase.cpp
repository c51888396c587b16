/*
 * Runs SQL text against a single sqlite3 connection and hands query rows back through a result
 * set. A caller opens first, since the execute calls fail without a handle, and closes once per
 * successful open. Both parameterised calls go through one routine that compiles and binds;
 * updates then step the statement to its end, while queries pass it, together with the held lock,
 * to the result set. Failures come back as false or null, with the text kept in one shared
 * last-error string.
 */
#include "Storage/SqliteDatabase.h"

#include <sqlite3.h>

SqliteResultSet::SqliteResultSet(SqliteDatabase& db, sqlite3_stmt* statement,
                                 std::unique_lock<std::recursive_mutex> lock)
    : db(db), statement(statement), lock(std::move(lock))
{
    const int n = sqlite3_column_count(statement);
    // With duplicate names emplace keeps the first: two columns named id at 0 and 1 resolve to 0.
    for (int i = 0; i < n; ++i)
        if (const char* name = sqlite3_column_name(statement, i)) columns.emplace(name, i);
}

SqliteResultSet::~SqliteResultSet()
{
    // Runs before the lock member is destroyed, so the statement is finalized while the connection
    // is still held; after a finished read the pointer is null, which sqlite3 ignores.
    sqlite3_finalize(statement);
}

bool SqliteResultSet::next()
{
    if (!statement) return false;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) return true;
    // False covers both the end and an error, and the message must be taken before finalize.
    if (rc != SQLITE_DONE) db.fail(sqlite3_errmsg(sqlite3_db_handle(statement)));
    sqlite3_finalize(statement);
    // Stepping a finished statement again could restart the query; null keeps later calls at
    // false.
    statement = nullptr;
    return false;
}

int SqliteResultSet::columnIndex(const std::string& column) const
{
    auto it = columns.find(column);
    return it == columns.end() || !statement ? -1 : it->second;
}

int32_t SqliteResultSet::intForColumn(const std::string& column) const
{
    const int i = columnIndex(column);
    return i < 0 ? 0 : sqlite3_column_int(statement, i);
}

int64_t SqliteResultSet::longLongIntForColumn(const std::string& column) const
{
    const int i = columnIndex(column);
    return i < 0 ? 0 : sqlite3_column_int64(statement, i);
}

std::optional<std::string> SqliteResultSet::stringForColumn(const std::string& column) const
{
    const int i = columnIndex(column);
    if (i < 0 || sqlite3_column_type(statement, i) == SQLITE_NULL) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
    // The byte count is asked for after the text, because fetching the text may convert the
    // value's encoding and change its length.
    const int bytes = sqlite3_column_bytes(statement, i);
    return text ? std::string(text, size_t(bytes)) : std::string();
}

SqliteDatabase::SqliteDatabase(std::string path) : filePath(std::move(path)) {}

SqliteDatabase::~SqliteDatabase()
{
    if (handle) sqlite3_close_v2(handle);
}

bool SqliteDatabase::open()
{
    std::lock_guard lock(mutex);
    if (!handle) {
        sqlite3* h = nullptr;
        const int rc = sqlite3_open_v2(
            filePath.c_str(), &h,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            fail(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc));
            // A failed open usually still yields a handle that has to be released. The thread's
            // count is not raised.
            sqlite3_close_v2(h);
            return false;
        }
        handle = h;
    }
    ++opens[std::this_thread::get_id()];
    return true;
}

void SqliteDatabase::close()
{
    std::lock_guard lock(mutex);
    auto it = opens.find(std::this_thread::get_id());
    if (it == opens.end()) return;
    // With counts A:2 and B:1, two closes by A drop its entry and leave the connection open; B's
    // close then empties the map and ends it.
    if (--it->second == 0) opens.erase(it);
    if (opens.empty() && handle) {
        sqlite3_close_v2(handle);
        handle = nullptr;
    }
}

bool SqliteDatabase::isOpen() const
{
    std::lock_guard lock(mutex);
    return handle != nullptr;
}

// Takes no lock itself, so callers must already hold it. Success never clears the text, so it
// means something only right after a failure.
void SqliteDatabase::fail(const std::string& message)
{
    lastError = message;
}

std::string SqliteDatabase::lastErrorMessage() const
{
    std::lock_guard lock(mutex);
    return lastError;
}

bool SqliteDatabase::executeStatements(const std::string& sql)
{
    std::lock_guard lock(mutex);
    if (!handle) {
        fail("database is not open");
        return false;
    }
    char* error = nullptr;
    // Stops at the first failing statement; earlier ones stay applied unless the text opened a
    // transaction.
    const int rc = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) fail(error ? error : sqlite3_errmsg(handle));
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

// Needs the lock held by the caller, who must finalize the returned statement. Only the first
// statement of the text is compiled.
sqlite3_stmt* SqliteDatabase::prepare(const std::string& sql, const std::vector<SqlValue>& values)
{
    if (!handle) {
        fail("database is not open");
        return nullptr;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), int(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        fail(sqlite3_errmsg(handle));
        sqlite3_finalize(statement);
        return nullptr;
    }
    // SQLite would treat unbound parameters as NULL, so a count mismatch is refused here.
    if (sqlite3_bind_parameter_count(statement) != int(values.size())) {
        fail("the statement has " + std::to_string(sqlite3_bind_parameter_count(statement)) +
             " question marks for " + std::to_string(values.size()) + " values");
        sqlite3_finalize(statement);
        return nullptr;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        // SQLite numbers parameters from 1.
        const int at = int(i) + 1;
        int rc = SQLITE_OK;
        if (auto* v = std::get_if<int64_t>(&values[i]))
            rc = sqlite3_bind_int64(statement, at, *v);
        else if (auto* d = std::get_if<double>(&values[i]))
            rc = sqlite3_bind_double(statement, at, *d);
        else if (auto* s = std::get_if<std::string>(&values[i]))
            rc = sqlite3_bind_text(statement, at, s->data(), int(s->size()), SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_null(statement, at);
        if (rc != SQLITE_OK) {
            fail(sqlite3_errmsg(handle));
            sqlite3_finalize(statement);
            return nullptr;
        }
    }
    return statement;
}

bool SqliteDatabase::executeUpdate(const std::string& sql, const std::vector<SqlValue>& values)
{
    std::lock_guard lock(mutex);
    sqlite3_stmt* statement = prepare(sql, values);
    if (!statement) return false;
    int rc;
    // Any rows are discarded. An update that matches no row still ends in SQLITE_DONE and returns
    // true.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) fail(sqlite3_errmsg(handle));
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}

std::unique_ptr<SqliteResultSet> SqliteDatabase::executeQuery(const std::string& sql,
                                                              const std::vector<SqlValue>& values)
{
    std::unique_lock lock(mutex);
    sqlite3_stmt* statement = prepare(sql, values);
    if (!statement) return nullptr;
    // The lock moves into the result set, so other threads wait until it is destroyed, which must
    // happen on this thread.
    return std::unique_ptr<SqliteResultSet>(new SqliteResultSet(*this, statement, std::move(lock)));
}
