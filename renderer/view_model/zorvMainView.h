#ifndef ZORV_ZORVMAINVIEW_H
#define ZORV_ZORVMAINVIEW_H

#include <vector>

class zorvAbstractRender;

// What the view model needs of the main window: building the tab of a new
// window from its renderers. The main window implements it; so can a test
// or a benchmark that drives the model without one.
class zorvMainView {
public:
    virtual ~zorvMainView() = default;

    // The renderers of a volume window come as 3D, sagittal, coronal and
    // axial; they stay the model's.
    virtual void createNewTabWidget(std::vector<zorvAbstractRender*> renderers) = 0;
};

#endif
