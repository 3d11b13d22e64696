#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "db/WipeText.h"

namespace zaq::db {
namespace {

// The bytes the string still owns after the wipe: none of a password that it held, the
// longer one held before a shorter was written over it included.
TEST(WipeText, NoByteOfAnyPasswordTheStringHeldIsLeftInItsMemory) {
    for (const std::string before : {"short", "a-password-long-enough-for-the-heap"}) {
        SCOPED_TRACE(before);
        std::string text = before;
        text = "pw";
        const char* memory = text.data();
        const std::size_t capacity = text.capacity();
        WipeText(text);
        ASSERT_EQ(text.data(), memory);
        EXPECT_EQ(text, "");
        EXPECT_TRUE(std::all_of(memory, memory + capacity, [](char c) { return c == '\0'; }))
            << std::string(memory, capacity);
    }
}

}  // namespace
}  // namespace zaq::db
