#ifndef ZORV_CONTROLSTATEGUARD_H
#define ZORV_CONTROLSTATEGUARD_H

namespace zorvtest {

// Puts the shared view state (zorvControl) back as a program starts, when
// it is made and again when it goes: a test holding one, or a fixture, sees
// nothing an earlier test of its process left there and leaves nothing for
// a later one, whatever order the tests run in. The surfaces and the depth
// maps the state points to stay with their owners, which let go of them.
class ControlStateGuard {
public:
    ControlStateGuard();
    ~ControlStateGuard();

    ControlStateGuard(const ControlStateGuard&) = delete;
    ControlStateGuard& operator=(const ControlStateGuard&) = delete;

private:
    static void reset();
};

} // namespace zorvtest

#endif
