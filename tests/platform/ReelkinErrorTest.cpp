// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/ReelkinError.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

// Checks that a raised error arrives in the catch as a ReelkinError with its number, source and
// description intact, and that the table of runtime errors ties each name to one number and one
// text. The source is put together from the running executable's base name and the class word, dot
// included, so the expected values hold only in a binary named platform_tests. The table is then
// read both ways, through the named constants and by bare number.
TEST(ReelkinError, SourceIsExecutableBaseNameAndClassWord) {
    constexpr ErrorNumber kNothingSelected{7, "Cannot fill DC as no bitmap is selected."};
    try {
        RaiseError(kNothingSelected, ".cMemDC");
        // Reached only when RaiseError returns; without it a raise that did nothing would pass
        // with no expectation run.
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

// The runtime's table: each name stands for its standard number and text, and a number the table
// does not hold has the general text.
TEST(ReelkinError, RuntimeErrorTableHoldsEachNumberAndText) {
    const struct {
        ErrorNumber error;
        int32_t number;
        const char* text;
    } cases[] = {
        {RuntimeError::InvalidArgument, 5, "Invalid procedure call or argument"},
        {RuntimeError::Overflow, 6, "Overflow"},
        {RuntimeError::OutOfMemory, 7, "Out of memory"},
        {RuntimeError::SubscriptOutOfRange, 9, "Subscript out of range"},
        {RuntimeError::DivisionByZero, 11, "Division by zero"},
        {RuntimeError::TypeMismatch, 13, "Type mismatch"},
        {RuntimeError::FileNotFound, 53, "File not found"},
        {RuntimeError::DeviceIOError, 57, "Device I/O error"},
        {RuntimeError::DiskFull, 61, "Disk full"},
        {RuntimeError::PathFileAccessError, 75, "Path/File access error"},
        {RuntimeError::PathNotFound, 76, "Path not found"},
        {RuntimeError::ObjectNotSet, 91, "Object variable or With block variable not set"},
        {RuntimeError::KeyAlreadyInUse, 457,
         "This key is already associated with an element of this collection"},
        {RuntimeError::InvalidPicture, 481, "Invalid picture"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.number, c.number) << c.text;
        EXPECT_STREQ(c.error.text, c.text);
        // The text has to be found from the number alone, as well as through the named constant.
        EXPECT_EQ(RuntimeErrorDescription(c.number), c.text);
    }
    // 12 lies between the held numbers 11 and 13, so a lookup that settled for a neighbour instead
    // of an equal number would show here.
    EXPECT_EQ(RuntimeErrorDescription(12), "Application-defined or object-defined error");
}
