#ifndef ZORV_TESTS_LOAD_PROGRESS_RECORD_H
#define ZORV_TESTS_LOAD_PROGRESS_RECORD_H

#include "zorvLoadProgress.h"

#include <string>
#include <utility>
#include <vector>

namespace zorvtest {

// What the loads report of their progress while the record lives: it is
// the loads' listener from its making to its end.
class LoadProgressRecord : public zorvLoadProgress {
public:
    LoadProgressRecord() { zorvLoadProgress::listen(this); }
    ~LoadProgressRecord() override { zorvLoadProgress::listen(nullptr); }
    LoadProgressRecord(const LoadProgressRecord&) = delete;
    LoadProgressRecord& operator=(const LoadProgressRecord&) = delete;

    void loadProgressed(const std::string& label, float fraction) override { steps.emplace_back(label, fraction); }
    void loadEnded() override { ++ends; }

    std::vector<float> fractions() const
    {
        std::vector<float> seen;
        for (const auto& step : steps)
            seen.push_back(step.second);
        return seen;
    }

    std::vector<std::pair<std::string, float>> steps;
    int ends = 0;
};

} // namespace zorvtest

#endif
