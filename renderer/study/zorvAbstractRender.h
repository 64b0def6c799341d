#ifndef ZORV_ZORVABSTRACTRENDER_H
#define ZORV_ZORVABSTRACTRENDER_H

#include "zorvRendererType.h"

#include <iosfwd>

class zorvAcquisitionAbstract;
class zorvTFBuffer;

// Common base of every renderer: the view widgets and the view model drive
// any renderer through these operations. Construction makes no GL call; the
// view calls initialize() in its own current context.
class zorvAbstractRender {
public:
    zorvAbstractRender();
    virtual ~zorvAbstractRender();

    zorvAbstractRender(const zorvAbstractRender&) = delete;
    zorvAbstractRender& operator=(const zorvAbstractRender&) = delete;

    virtual void initialize() = 0;
    virtual void render() = 0;
    virtual void resize(int width, int height) = 0;
    virtual void setAcquisition(zorvAcquisitionAbstract* acquisition) = 0;
    virtual zorvAcquisitionAbstract* getAcquisition() = 0;
    // Renderers only keep the buffer: they draw with the shared
    // transfer-function texture of their volume.
    virtual void setTransferFunction(zorvTFBuffer* transferFunction) = 0;

    zorvRendererType getType() const;
    void setType(const zorvRendererType& type);
    short getId() const;

    // Counts one frame and, once more than a second has passed since the
    // last report, prints the frame rate over that time to `out`.
    void printFPS(std::ostream& out);

protected:
    // Seconds of the monotonic raw clock, or of the wall clock where that
    // clock is missing.
    static double getRealTime();

private:
    // One counter for every renderer class, so ids follow the order in which
    // renderers are made.
    static short m_id_counter;

    zorvRendererType m_type;
    short m_id;

    int m_fpsFrames = 0;
    double m_fpsLastReport;
};

#endif
