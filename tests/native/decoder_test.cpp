#include <gtest/gtest.h>
TEST(Decoder, Placeholder) { SUCCEED(); }
