#ifndef ZORV_MODELTESTSUPPORT_H
#define ZORV_MODELTESTSUPPORT_H

#include "zorvMainView.h"
#include "zorvViewUpdater.h"

#include <string>
#include <vector>

namespace zorvtest {

// Stands in for the main window: keeps the renderer lists it is handed.
class RecordingMainView : public zorvMainView {
public:
    RecordingMainView() { zorvViewUpdater::getInstance()->setView(this); }
    ~RecordingMainView() override { zorvViewUpdater::getInstance()->setView(nullptr); }
    RecordingMainView(const RecordingMainView&) = delete;
    RecordingMainView& operator=(const RecordingMainView&) = delete;

    void createNewTabWidget(std::vector<zorvAbstractRender*> renderers) override { tabs.push_back(renderers); }

    std::vector<std::vector<zorvAbstractRender*>> tabs;
};

// A file or folder of the prepared test data.
inline std::string testData(const std::string& relative)
{
    return std::string(ZORV_TESTDATA_DIR) + "/" + relative;
}

} // namespace zorvtest

#endif
