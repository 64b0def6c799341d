#ifndef ZORV_TESTS_MESH_REFORMATSCENARIO_H
#define ZORV_TESTS_MESH_REFORMATSCENARIO_H

#include "ByteSource.h"
#include "SyntheticScene.h"

#include <string>
#include <vector>

// One run of the reformatting as a user drives it, on a synthetic scene:
// two strokes painted, a surface built under each, the two zipped, the
// first tidied and peeled. Every surface is checked after every step; a
// joined zip must leave one connected surface with one boundary cycle and
// a refused one both surfaces as they were. Each problem found is a line
// naming its step.
struct ReformatOutcome {
    int surfacesBuilt = 0;
    int zipResult = -1; // -1 when the zip did not run
    std::vector<std::string> problems;
};

ReformatOutcome runReformatScenario(SyntheticScene::Shape shape, ByteSource& source);

#endif
