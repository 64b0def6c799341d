#ifndef ZORV_ZORVCOREGISTRATIONCHECK_H
#define ZORV_ZORVCOREGISTRATIONCHECK_H

#include <string>

// What a co-registration matrix must be before a study adopts it, whether it
// comes from the engine or from a matrix file: the registration views invert
// it in single precision and build every form the volume tabs follow from
// it, so one that passes here leaves all of them finite. The file's reader
// and the registration renderer ask the same question, so that nothing the
// reader accepts is refused later, half-way into building the registration
// tab.
class zorvCoregistrationCheck {
public:
    zorvCoregistrationCheck() = delete;

    // `stored` holds the sixteen values row by row (element 4 x row +
    // column), as zorvControl and the matrix file keep them. Empty when the
    // matrix can be adopted; otherwise the reason, to be shown to the user.
    static std::string refusal(const float* stored);
};

#endif
