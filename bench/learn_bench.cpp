// The automatic learning's pieces for the benchmark (bench/learn.sh):
//
//   sorinel-bench-learn straightforward DATADIR FILE
//       the collection pass the straightforward way: every statement prepared per use, every
//       lookup its own autocommit read, no index in AutoStudy.SQ3
//   sorinel-bench-learn printlist DATADIR RUNS
//       prints the median milliseconds of PrintList over RUNS runs, in this process
#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/LearnCommands.h"
#include "learning/AutoLearning.h"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc == 4 && mode == "straightforward") {
        LearnRequest request;
        request.place = DataPlace{argv[2]};
        request.claimFile = argv[3];
        request.straightforward = true;
        std::ios::sync_with_stdio(false);
        return RunLearn(request, std::cout, std::cerr);
    }
    if (argc == 4 && mode == "printlist") {
        AutoLearning learning(DataPlace{argv[2]});
        std::vector<double> ms;
        std::size_t lines = 0;
        for (int i = 0; i < std::stoi(argv[3]); ++i) {
            const auto start = std::chrono::steady_clock::now();
            lines = learning.PrintList().lines.size();
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        std::sort(ms.begin(), ms.end());
        std::cout << ms[ms.size() / 2] << " " << lines << "\n";
        return 0;
    }
    std::cerr << "usage: sorinel-bench-learn straightforward DATADIR FILE\n"
                 "       sorinel-bench-learn printlist DATADIR RUNS\n";
    return 2;
}
