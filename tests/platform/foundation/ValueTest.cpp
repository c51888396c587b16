/*
 * Checks that a Value keeps its kind apart from all others, both in comparison and in the typed
 * readers, and that containers compare by content, copy deeply and look up members.
 */
#include "foundation/Value.h"

#include <gtest/gtest.h>

using fnd::Value;

TEST(Value, KindsStayDistinct)
{
    // The order must follow the Kind enumeration, since the loop expects the kind of element i to
    // be i.
    const Value values[] = {Value(), Value(true), Value(1), Value(1.0), Value("1"),
                            Value(fnd::Data{1}), Value(fnd::Timestamp{1}), Value(Value::Array{Value(1)}),
                            Value(Value::Dictionary{{"1", Value(1)}})};
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(static_cast<size_t>(values[i].kind()), i);
        for (size_t j = 0; j < std::size(values); ++j) EXPECT_EQ(values[i] == values[j], i == j);
    }
    EXPECT_FALSE(Value(1).asBool());
    EXPECT_FALSE(Value(true).asInteger());
    EXPECT_FALSE(Value(1).asReal());
    // asNumber takes integers as well as reals, but not booleans, whereas asReal refuses the
    // integer 1.
    EXPECT_EQ(Value(1).asNumber(), 1.0);
    EXPECT_FALSE(Value(true).asNumber());
    EXPECT_EQ(Value(std::int64_t{-5}).asInteger(), -5);
    EXPECT_EQ(Value(std::uint32_t{7}).asInteger(), 7);
}

TEST(Value, NestedContainersCompareDeeplyAndFindMembers)
{
    Value a(Value::Dictionary{{"list", Value(Value::Array{Value(1), Value("x")})}, {"n", Value(2.5)}});
    Value b = a;
    EXPECT_EQ(a, b);
    // Changes a list deep inside the copy; a must not change with it.
    b.asDictionary()->at("list").asArray()->push_back(Value(false));
    EXPECT_NE(a, b);
    ASSERT_NE(a.find("n"), nullptr);
    EXPECT_EQ(a.find("n")->asReal(), 2.5);
    EXPECT_EQ(a.find("missing"), nullptr);
    const Value three(3);
    // Looking up a member in something that is no dictionary gives null.
    EXPECT_EQ(three.find("n"), nullptr);
}
