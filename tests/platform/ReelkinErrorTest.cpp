#include "platform/core/ReelkinError.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(ReelkinError, SourceIsExecutableBaseNameAndClassWord) {
    try {
        RaiseError(7, ".cMemDC", "Cannot fill DC as no bitmap is selected.");
        FAIL() << "no error raised";
    } catch (const ReelkinError& error) {
        EXPECT_EQ(error.Number(), 7);
        EXPECT_EQ(error.Source(), "platform_tests.cMemDC");
        EXPECT_EQ(error.Description(), "Cannot fill DC as no bitmap is selected.");
        EXPECT_STREQ(error.what(), "Cannot fill DC as no bitmap is selected.");
    }
}

TEST(ReelkinError, RuntimeErrorsCarryTheirStandardText) {
    try {
        RaiseRuntimeError(RuntimeError::SubscriptOutOfRange, ".cPalette");
        FAIL() << "no error raised";
    } catch (const ReelkinError& error) {
        EXPECT_EQ(error.Number(), 9);
        EXPECT_EQ(error.Source(), "platform_tests.cPalette");
        EXPECT_EQ(error.Description(), "Subscript out of range");
    }
}
