/*
 * Exercises the SQLite wrapper directly: values bound to question marks, errors reported as a
 * false result plus a message, and one connection shared by threads. Opens are counted, so the
 * database stays open until each open has been matched by a close. Result sets are dropped before
 * the last close.
 */
#include "Storage/SqliteDatabase.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

std::string dbPath(const TempHome& home)
{
    return (home.path / "t.db").string();
}

} // namespace

TEST(SqliteDatabase, BoundValuesAreStoredVerbatim)
{
    TempHome home;
    SqliteDatabase db(dbPath(home));
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeStatements("CREATE TABLE t (i INTEGER, r REAL, s TEXT, n TEXT);"));
    // Bound as a value, this text is stored and found again as it is and never runs as a
    // statement.
    const std::string hostile = "x'); DROP TABLE t; --";
    // 1 << 40 doesn't fit in 32 bits, so it shows that the full width is kept. The nullptr becomes
    // NULL.
    ASSERT_TRUE(db.executeUpdate("INSERT INTO t(i,r,s,n) VALUES(?,?,?,?)",
                                 {int64_t(1) << 40, 2.5, hostile, nullptr}));
    auto rows = db.executeQuery("SELECT * FROM t WHERE s = ?", {hostile});
    ASSERT_TRUE(rows);
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->longLongIntForColumn("i"), int64_t(1) << 40);
    EXPECT_EQ(rows->stringForColumn("s"), hostile);
    // NULL and an unknown column both read as an empty optional, while an unknown column read as a
    // number gives 0.
    EXPECT_FALSE(rows->stringForColumn("n"));
    EXPECT_FALSE(rows->stringForColumn("nope"));
    EXPECT_EQ(rows->intForColumn("nope"), 0);
    EXPECT_FALSE(rows->next());
    rows.reset();
    db.close();
    EXPECT_FALSE(db.isOpen());
}

TEST(SqliteDatabase, FailuresLeaveAnErrorMessage)
{
    TempHome home;
    SqliteDatabase db(dbPath(home));
    // Not opened yet, so the call fails with a message.
    EXPECT_FALSE(db.executeUpdate("SELECT 1"));
    EXPECT_FALSE(db.lastErrorMessage().empty());
    ASSERT_TRUE(db.open());
    EXPECT_FALSE(db.executeStatements("CREATE INDEX i ON missing(x)"));
    EXPECT_NE(db.lastErrorMessage().find("missing"), std::string::npos);
    EXPECT_FALSE(db.executeUpdate("SELECT ?", {})); // a question mark without its value
    EXPECT_FALSE(db.executeQuery("SELEC nonsense"));
    db.close();

    // Opening can create a database file but not the folders above it.
    SqliteDatabase nowhere((home.path / "no" / "such" / "dir.db").string());
    EXPECT_FALSE(nowhere.open());
    nowhere.close();
}

TEST(SqliteDatabase, ACloseOnOneThreadDoesNotEndAnotherThreadsUse)
{
    TempHome home;
    SqliteDatabase db(dbPath(home));
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeStatements("CREATE TABLE t (i INTEGER);"));

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // Each thread's close takes back its own open alone, so the others can go on
                // inserting.
                if (!db.open()) ++failures;
                if (!db.executeUpdate("INSERT INTO t(i) VALUES(?)", {int64_t(i)})) ++failures;
                db.close();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(db.isOpen()); // the main thread's open still holds
    auto rows = db.executeQuery("SELECT count(*) AS n FROM t");
    ASSERT_TRUE(rows && rows->next());
    // 4 threads with 200 inserts each.
    EXPECT_EQ(rows->intForColumn("n"), 800);
    rows.reset();
    db.close();
    EXPECT_FALSE(db.isOpen());
}
