/*
 * Judges a measured value against a target and prints the verdict as one line of space-separated
 * fields. ReportGoal cleans the texts, shortens the numbers and takes the verdict from the
 * comparison, and warns on stderr about an unknown operator.
 */
#include "BenchGoals.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace lootvale::bench {

namespace {

bool KnownOp(std::string_view op) { return op == "<=" || op == ">=" || op == "==" || op == "<" || op == ">"; }

// An empty text becomes "-", so the line keeps its number of fields.
std::string Field(std::string_view text) {
    std::string out(text.empty() ? std::string_view("-") : text);
    for (char& c : out)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = '_';
    return out;
}

}  // namespace

bool GoalPasses(double measured, std::string_view op, double target) {
    if (std::isnan(measured) || std::isnan(target)) return false;
    if (op == "<=") return measured <= target;
    if (op == ">=") return measured >= target;
    if (op == "==") return measured == target;
    if (op == "<") return measured < target;
    if (op == ">") return measured > target;
    return false;
}

std::string FormatGoalValue(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", value);
    std::string text = buf;
    if (text.find('.') != std::string::npos) {
        // Stops at the point at the latest: "2.5000" becomes "2.5", and "2.0000" becomes "2.",
        // whose point goes next.
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    // Must precede the next test: -0.00001 gives "-0", then "0", and only then is printed again as
    // "-1e-05".
    if (text == "-0") text = "0";
    if (text == "0" && value != 0.0) {
        std::snprintf(buf, sizeof buf, "%.4g", value);
        text = buf;
    }
    return text;
}

void ReportGoal(std::string_view name, double measured, std::string_view unit, std::string_view op,
                double target) {
    // A misspelt op would otherwise read as an honest FAIL; say what is wrong.
    if (!KnownOp(op))
        std::fprintf(stderr, "bench goal %s: unknown comparison \"%.*s\" (use <=, >=, ==, < or >)\n",
                     Field(name).c_str(), static_cast<int>(op.size()), op.data());
    // The verdict uses the unrounded numbers, so 1.05004 against <= 1.05 prints as 1.05 and still
    // says FAIL.
    std::string line = "GOAL " + Field(name) + " " + FormatGoalValue(measured) + " " + Field(unit) + " " +
                       Field(op) + " " + FormatGoalValue(target) + " " +
                       (GoalPasses(measured, op, target) ? "PASS" : "FAIL") + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace lootvale::bench
