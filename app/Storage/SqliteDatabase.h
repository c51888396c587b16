#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A value bound to one question mark.
using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string>;

class SqliteDatabase;

// The rows of one query. Holds the database's lock until it is destroyed, so no other thread
// uses the connection while the rows are read.
class SqliteResultSet
{
public:
    SqliteResultSet(const SqliteResultSet&) = delete;
    SqliteResultSet& operator=(const SqliteResultSet&) = delete;
    ~SqliteResultSet();

    // Steps to the next row; false at the end or on an error.
    bool next();
    // Columns of the current row by name; 0 or nothing for an unknown column.
    int32_t intForColumn(const std::string& column) const;
    int64_t longLongIntForColumn(const std::string& column) const;
    std::optional<std::string> stringForColumn(const std::string& column) const; // NULL: nothing

private:
    friend class SqliteDatabase;
    SqliteResultSet(SqliteDatabase& db, sqlite3_stmt* statement,
                    std::unique_lock<std::recursive_mutex> lock);
    int columnIndex(const std::string& column) const;

    SqliteDatabase& db;
    sqlite3_stmt* statement = nullptr;
    std::unique_lock<std::recursive_mutex> lock;
    std::map<std::string, int> columns;
};

// One SQLite connection shared by every thread. Open and close are counted per thread, so a
// close only ends what the same thread opened and the connection stays open while any thread
// still uses it; every call runs under one lock.
class SqliteDatabase
{
public:
    explicit SqliteDatabase(std::string path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    const std::string& path() const { return filePath; }

    // Opens the file, creating it when missing. False when it cannot be opened.
    bool open();
    // Ends this thread's open; the connection closes when no thread holds it open.
    void close();
    bool isOpen() const;

    // Runs a text of one or more statements.
    bool executeStatements(const std::string& sql);
    // Runs one statement with the values bound to its question marks, in order.
    bool executeUpdate(const std::string& sql, const std::vector<SqlValue>& values = {});
    // Runs a query with bound values; nullptr when it cannot be run.
    std::unique_ptr<SqliteResultSet> executeQuery(const std::string& sql,
                                                  const std::vector<SqlValue>& values = {});

    std::string lastErrorMessage() const;

    // Holds the connection for a sequence of calls that must not interleave with other threads.
    std::unique_lock<std::recursive_mutex> serialise() { return std::unique_lock(mutex); }

private:
    friend class SqliteResultSet;
    sqlite3_stmt* prepare(const std::string& sql, const std::vector<SqlValue>& values);
    void fail(const std::string& message);

    std::string filePath;
    mutable std::recursive_mutex mutex;
    sqlite3* handle = nullptr;
    std::map<std::thread::id, int> opens;
    std::string lastError;
};
