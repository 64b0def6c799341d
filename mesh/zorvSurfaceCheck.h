#ifndef ZORV_MESH_ZORVSURFACECHECK_H
#define ZORV_MESH_ZORVSURFACECHECK_H

class zorvHalfMesh;

// Whether a surface that a zip has joined is what a join must give: one
// connected piece, every vertex's turn closing over all its half-edges, and
// exactly one boundary cycle, on which the outer loop's half-edge lies (no
// gap left open, no rim closed up).
class zorvSurfaceCheck {
public:
    static bool isJoinedSurface(const zorvHalfMesh& mesh);
};

#endif
