#ifndef ZORV_DISPLAYPROBE_H
#define ZORV_DISPLAYPROBE_H

namespace zorvtest {

// Waits until the X server of $DISPLAY accepts a connection. A freshly started
// Xvfb, or one that many test programs reach at once, can refuse the first
// attempts; Qt's xcb platform would abort the whole program on the first
// refusal.
bool waitForDisplay(int attempts, int millisecondsBetween);

} // namespace zorvtest

#endif
