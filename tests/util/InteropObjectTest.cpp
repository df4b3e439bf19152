/*
 * Checks a holder that pairs an object with the raw address native code is given for it. The
 * address is the object's data where the type has such a buffer, and the object itself otherwise.
 * Setting an object or a bare address replaces both halves, and Clear empties both.
 */
#include "util/TInteropObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Has no data() member, which is what sends InitObject to the address of the object itself.
struct Plain {
    int a = 7;
};

}  // namespace

TEST(InteropObjectTest, NewObjectHoldsNothing) {
    Util::TInteropObject<Bytes> interop;
    EXPECT_EQ(interop.Object(), nullptr);
    EXPECT_EQ(interop.Pointer(), nullptr);
}

TEST(InteropObjectTest, InitObjectHandsOutTheAddressOfTheData) {
    Bytes bytes{1, 2, 3, 4};
    Util::TInteropObject<Bytes> interop;
    interop.InitObject(&bytes);
    EXPECT_EQ(interop.Object(), &bytes);
    ASSERT_EQ(interop.Pointer(), bytes.data());
    // Native code writing through the address changes our object in place.
    static_cast<std::uint8_t*>(interop.Pointer())[2] = 9;
    EXPECT_EQ(bytes[2], 9);

    interop.Clear();
    EXPECT_EQ(interop.Object(), nullptr);
    EXPECT_EQ(interop.Pointer(), nullptr);
}

TEST(InteropObjectTest, InitObjectOfATypeWithoutDataUsesTheObjectItself) {
    Plain plain;
    Util::TInteropObject<Plain> interop;
    interop.InitObject(&plain);
    EXPECT_EQ(interop.Pointer(), &plain);
    EXPECT_EQ(static_cast<const Plain*>(interop.Pointer())->a, 7);
}

TEST(InteropObjectTest, BareAddressIsHeldWithoutAnObjectUntilClear) {
    std::uint8_t native[8] = {};
    Bytes bytes{5};
    Util::TInteropObject<Bytes> interop;
    // Set first so that InitPoint has an object to drop; otherwise the null check below would pass
    // without testing anything.
    interop.InitObject(&bytes);
    interop.InitPoint(native);  // replaces the object as well as the address
    EXPECT_EQ(interop.Object(), nullptr);
    EXPECT_EQ(interop.Pointer(), native);

    interop.ptr = native + 4;  // the receive record sets the address directly
    EXPECT_EQ(interop.Pointer(), native + 4);
    interop.Clear();
    EXPECT_EQ(interop.Pointer(), nullptr);
    EXPECT_EQ(interop.Object(), nullptr);

    // A null object must give a null address, without asking it for its data.
    interop.InitObject(nullptr);
    EXPECT_EQ(interop.Pointer(), nullptr);
}
