#ifndef ZORV_TESTS_REGISTRATION_TESTLISTENER_H
#define ZORV_TESTS_REGISTRATION_TESTLISTENER_H

#include "RegistrationAbortException.h"
#include "RegistrationListener.h"

#include <vector>

// Records the progress of every report and cancels at the given one (counted
// from 1; 0 never cancels).
class TestListener : public RegistrationListener {
public:
    explicit TestListener(int cancelAtReport = 0)
        : m_cancelAtReport(cancelAtReport)
    {
    }

    void onProgressUpdate() override
    {
        progresses.push_back(progress);
        if (reports() == m_cancelAtReport)
            throw RegistrationAbortException();
    }

    int reports() const { return static_cast<int>(progresses.size()); }

    std::vector<int> progresses;

private:
    int m_cancelAtReport;
};

#endif
