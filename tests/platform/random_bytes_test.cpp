#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

TEST(PlatformRandomBytes, FillsEveryByteOfLargeAndEmptyRequests) {
    platform::RandomBytes(nullptr, 0);

    // Larger than one getrandom(2) call is sure to return; count the bytes
    // still zero: a fill that stopped short leaves a long zero tail.
    std::vector<unsigned char> big(1 << 20, 0);
    platform::RandomBytes(big.data(), big.size());
    std::size_t zeros = 0;
    for (unsigned char b : big) zeros += (b == 0);
    EXPECT_LT(zeros, big.size() / 128);  // about 1/256 expected
    EXPECT_NE(big[big.size() - 1] | big[big.size() - 2] | big[big.size() - 3], 0);

    std::vector<unsigned char> a(32), b(32);
    platform::RandomBytes(a.data(), a.size());
    platform::RandomBytes(b.data(), b.size());
    EXPECT_NE(a, b);
}

}  // namespace
