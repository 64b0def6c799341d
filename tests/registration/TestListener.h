#ifndef ZORV_TESTS_REGISTRATION_TESTLISTENER_H
#define ZORV_TESTS_REGISTRATION_TESTLISTENER_H

#include "RegistrationAbortException.h"
#include "RegistrationListener.h"

#include <algorithm>
#include <vector>

// Records the progress of every report and cancels at the given one (counted
// from 1; 0 never cancels), or at the final report of a finished run: the
// one of progress 100 that repeats the matrices of the report before it.
class TestListener : public RegistrationListener {
public:
    static constexpr int finalReport = -1;

    explicit TestListener(int cancelAtReport = 0) : m_cancelAtReport(cancelAtReport) {}

    void onProgressUpdate() override
    {
        const bool repeated = std::equal(&forwardMatrix[0][0], &forwardMatrix[0][0] + 16, &m_previous[0][0]);
        std::copy(&forwardMatrix[0][0], &forwardMatrix[0][0] + 16, &m_previous[0][0]);
        progresses.push_back(progress);
        if (progress == 100 && repeated)
            ++finalReports;
        if (reports() == m_cancelAtReport || (m_cancelAtReport == finalReport && progress == 100 && repeated))
            throw RegistrationAbortException();
    }

    int reports() const { return static_cast<int>(progresses.size()); }

    std::vector<int> progresses;
    int finalReports = 0;

private:
    int m_cancelAtReport;
    double m_previous[4][4] = {};
};

#endif
