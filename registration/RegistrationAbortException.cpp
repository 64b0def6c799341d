/*
 * Gives the cancellation exception a fixed text that needs no allocation.
 */
#include "RegistrationAbortException.h"

RegistrationAbortException::~RegistrationAbortException() = default;

const char* RegistrationAbortException::what() const noexcept
{
    return "RegistrationAbortException";
}
