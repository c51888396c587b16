#pragma once

#include "Model/VxFileModel.h"
#include "Storage/DbOperator.h"
#include "Storage/SqliteDatabase.h"

#include <memory>

// Owner of the database Documents/"Tembrix.db" and its statements. The tables are created on
// first use of `shared()`.
class DbManager
{
public:
    static DbManager& shared();

    DbManager();
    virtual ~DbManager() = default;

    // Adds the item's row to the folder table; true on success.
    virtual bool insertFileModel(const VxFileModel& item);

    // The database object for the file, not yet open.
    static std::unique_ptr<SqliteDatabase> makeDatabase();

    std::unique_ptr<SqliteDatabase> db;
    std::unique_ptr<DbOperator> dbOperator;
};
