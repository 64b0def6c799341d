// The reformatting on scenes an input describes: its first byte picks the
// shape of the volume surface, the rest decide the view's turn and the two
// painted strokes (see ReformatScenario). A surface left unsound by any step
// aborts with the problems found.

#include "ReformatScenario.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto shape = static_cast<SyntheticScene::Shape>(data[0] % SyntheticScene::kShapes);
    ByteSource source(std::vector<std::uint8_t>(data + 1, data + size));
    const ReformatOutcome outcome = runReformatScenario(shape, source);
    if (outcome.problems.empty())
        return 0;
    for (const std::string& problem : outcome.problems)
        std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
}
