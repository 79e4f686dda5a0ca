/*
 * Prepares the process's folders and lock wait before any test runs.
 */
#include <gtest/gtest.h>

#include "support/TestMain.h"

int main(int argc, char** argv) {
    SetUpTestProcess();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
