/*
 * Forwards a load's reports to the single registered listener; with none registered, reports are
 * dropped and the question whether to stop is answered false.
 */
#include "zorvLoadProgress.h"

namespace {

zorvLoadProgress* current = nullptr;

} // namespace

void zorvLoadProgress::listen(zorvLoadProgress* listener)
{
    current = listener;
}

void zorvLoadProgress::publish(const std::string& label, float fraction)
{
    if (current)
        current->loadProgressed(label, fraction);
}

void zorvLoadProgress::end()
{
    if (current)
        current->loadEnded();
}

bool zorvLoadProgress::cancelled()
{
    return current && current->loadCancelled();
}
