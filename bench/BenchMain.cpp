/*
 * Runs the registered benchmarks through a reporter that keeps the usual console output and also
 * stores one line per measured run, printed as a closing table when the runs are over.
 */
#include <cstdio>

#include "BenchSummary.h"

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
        // A run that failed has no figure to show, and aggregates such as a mean would list the
        // same benchmark again.
        if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
        char value[64];
        auto figure = r.counters.find("figure");
        auto ratio = r.counters.find("ratio");
        // "figure" wins over "ratio"; without either, the time is printed in the benchmark's own
        // unit.
        if (figure != r.counters.end())
            std::snprintf(value, sizeof value, "%.0f", double(figure->second));
        else if (ratio != r.counters.end())
            std::snprintf(value, sizeof value, "x%.2f", double(ratio->second));
        else
            std::snprintf(value, sizeof value, "%.3f", r.GetAdjustedRealTime());
        lines_.push_back({r.benchmark_name(), value, r.report_label});
    }
}

void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\nsummary (figure, then what it is and how it was measured)\n");
    for (const Line& l : lines_) std::printf("  %-28s %12s  %s\n", l.name.c_str(), l.value.c_str(), l.how.c_str());
    std::fflush(stdout);
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
