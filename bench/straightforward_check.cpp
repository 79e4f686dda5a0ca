// The check pass done the straightforward way, for comparison: every lookup prepares and
// finalizes its statement and reads in its own autocommit transaction.
//
//   sorinel-bench-straightforward DATADIR FILE
#include <iostream>

#include "app/cli/CheckCommand.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: sorinel-bench-straightforward DATADIR FILE\n";
        return 2;
    }
    CheckRequest request;
    request.place = DataPlace{argv[1]};
    request.claimFiles = {argv[2]};
    request.straightforward = true;
    std::ios::sync_with_stdio(false);
    return RunCheck(request, std::cout, std::cerr);
}
