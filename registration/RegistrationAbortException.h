#ifndef ZORV_REGISTRATION_REGISTRATIONABORTEXCEPTION_H
#define ZORV_REGISTRATION_REGISTRATIONABORTEXCEPTION_H

#include <exception>

// Thrown by a RegistrationListener to cancel the registration it observes.
class RegistrationAbortException : public std::exception {
public:
    ~RegistrationAbortException() override;
    const char* what() const noexcept override;
};

#endif
