#include "zorvRendererFactory.h"

#include "zorvAbstractRender.h"

zorvAbstractRender* zorvRendererFactory::createRenderer(const zorvRendererParameters& parameters)
{
    switch (parameters.type) {
    default:
        return nullptr;
    }
}
