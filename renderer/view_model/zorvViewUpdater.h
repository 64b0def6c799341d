#ifndef ZORV_ZORVVIEWUPDATER_H
#define ZORV_ZORVVIEWUPDATER_H

#include <vector>

class zorvAbstractRender;
class zorvMainView;

// Hands each new window's renderers from the view model to the main window,
// which builds the tab. Until a view is set, new windows stay in the model
// without a tab.
class zorvViewUpdater {
public:
    static zorvViewUpdater* getInstance();

    void setView(zorvMainView* view);
    zorvMainView* getView() const;

    // Returns when the view has built the tab.
    void createNewWindow(std::vector<zorvAbstractRender*> renderers);

    zorvViewUpdater(const zorvViewUpdater&) = delete;
    zorvViewUpdater& operator=(const zorvViewUpdater&) = delete;

private:
    zorvViewUpdater() = default;

    zorvMainView* m_view = nullptr;
};

#endif
