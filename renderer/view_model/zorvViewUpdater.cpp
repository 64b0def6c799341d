/*
 * Keeps a borrowed pointer to the main view and moves each renderer list on to it; with no view
 * set, the list is dropped.
 */
#include "zorvViewUpdater.h"

#include "zorvMainView.h"

zorvViewUpdater* zorvViewUpdater::getInstance()
{
    static zorvViewUpdater instance;
    return &instance;
}

void zorvViewUpdater::setView(zorvMainView* view)
{
    m_view = view;
}

zorvMainView* zorvViewUpdater::getView() const
{
    return m_view;
}

void zorvViewUpdater::createNewWindow(std::vector<zorvAbstractRender*> renderers)
{
    if (m_view) {
        m_view->createNewTabWidget(std::move(renderers));
    }
}
