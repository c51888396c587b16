#include "audio/device/AudioSession.h"
#include "foundation/RunLoop.h"

#include <gtest/gtest.h>

namespace {

using audio::AudioSession;
using audio::SessionCategory;

TEST(AudioSession, KeepsCategoryAndActivationAndFailsActivationOnRequest)
{
    AudioSession& s = AudioSession::shared();
    ASSERT_TRUE(s.setCategory(SessionCategory::PlayAndRecord, 9));
    EXPECT_EQ(s.category(), SessionCategory::PlayAndRecord);
    EXPECT_EQ(s.categoryOptions(), 9u);

    const int before = s.activations();
    EXPECT_TRUE(s.setActive(true));
    EXPECT_TRUE(s.isActive());
    EXPECT_EQ(s.activations(), before + 1);

    ASSERT_TRUE(s.setActive(false));
    s.failActivation("busy");
    fnd::Status st = s.setActive(true);
    EXPECT_FALSE(st);
    EXPECT_EQ(st.message(), "busy");
    EXPECT_FALSE(s.isActive());
    EXPECT_EQ(s.activations(), before + 1);
    s.failActivation(std::nullopt);
    EXPECT_TRUE(s.setActive(true));
}

TEST(AudioSession, AnswersRecordPermissionOnTheMainQueue)
{
    std::optional<bool> granted;
    AudioSession::shared().requestRecordPermission([&](bool g) { granted = g; });
    EXPECT_FALSE(granted);
    fnd::RunLoop::main().runUntil([&] { return granted.has_value(); }, 5);
    EXPECT_EQ(granted, true);
    ASSERT_FALSE(AudioSession::shared().currentOutputs().empty());
}

} // namespace
