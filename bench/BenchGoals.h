// Goal lines for benchmark executables. `./dev bench` collects every line that starts with "GOAL "
// and repeats them at the end of its output, so each benchmark states its verdict in one line:
//
//   GOAL <name> <measured> <unit> <op> <target> PASS|FAIL
#pragma once

#include <string>
#include <string_view>

namespace lootvale::bench {

// True when `measured <op> target` holds; op is one of "<=", ">=", "==", "<", ">".
// An unknown op, or a measured value that is not a number, never passes.
bool GoalPasses(double measured, std::string_view op, double target);

// Prints the goal line to stdout at once and flushes, so it survives a later crash of the benchmark.
// Whitespace inside name or unit becomes '_' to keep the line's fields separable.
void ReportGoal(std::string_view name, double measured, std::string_view unit, std::string_view op,
                double target);

// Shortest text of a value with at most 4 decimals ("2", "0.5", "1234.5679"); a non-zero value too
// small for that keeps 4 significant digits instead of printing as "0".
std::string FormatGoalValue(double value);

}  // namespace lootvale::bench
