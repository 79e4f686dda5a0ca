#include <gtest/gtest.h>

#include "db/FileDatabase.h"
#include "support/TestMain.h"

int main(int argc, char** argv) {
    UseTestBusyTimeout();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
