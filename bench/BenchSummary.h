#pragma once
// The bench program's console output plus a closing summary: one figure a line with how it was
// measured (the benchmark's label), so a maintainer reads the results without the table.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Line {
        std::string name, value, how;
    };
    std::vector<Line> lines_;
};
