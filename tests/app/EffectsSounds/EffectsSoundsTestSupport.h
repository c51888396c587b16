/*
 * Prepares the process-wide database and player for a test and builds the rows it stores.
 * useFreshLibrary must run after the temporary home is in place and before rows are inserted,
 * since it replaces the database and creates the tables.
 */
#pragma once

#include "../Network/NetworkTestSupport.h"

#include "EffectsSounds/NetworkAudioPlayer.h"
#include "Storage/DbManager.h"

#include "audio/TestDevice.h"
#include "services/ServiceLog.h"

#include <memory>
#include <string>
#include <vector>

// A fresh database in the test's home, and the preview sounding on a silent real-time output.
inline void useFreshLibrary()
{
    DbManager::shared().db = DbManager::makeDatabase();
    DbManager::shared().dbOperator->createTables(*DbManager::shared().db);
    audio::TestDevice::Options o;
    o.pull = audio::TestDevice::Pull::OwnThread;
    o.realTime = true;
    o.capture = false;
    NetworkAudioPlayer::shared().output = std::make_shared<audio::TestDevice>(o);
}

inline MusicTagModelPtr storedTag(int64_t id, std::string name)
{
    auto tag = MusicTagModel::make();
    tag->id = id;
    tag->tagName = std::move(name);
    return tag;
}

inline MusicModelPtr storedSource(int64_t id, int64_t tagId, std::string name, std::string url)
{
    // The name is copied, not moved, because the author is built from it in the same call and the
    // order in which arguments are evaluated is not fixed.
    auto s = MusicModel::make(id, name, std::nullopt, "Author " + name, std::nullopt,
                              std::move(url), std::nullopt, std::nullopt, false);
    s->tagId = tagId;
    s->tagName = "Tag";
    return s;
}

// The analytics events recorded so far.
inline std::vector<std::string> analyticsEvents()
{
    std::vector<std::string> events;
    for (const auto& e : services::ServiceLog::entries())
        if (e.package == "analytics" && e.event == "event") events.push_back(e.detail);
    return events;
}
