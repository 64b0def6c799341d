/*
 * Reduces a triangle mesh by collapsing edges, cheapest first. simplifyMesh gives the vertices
 * quadrics built from the planes of their faces, prices the half-edges and keeps those below the
 * threshold in a min-heap. It then repeats one cycle: pop an entry, note the neighbours of both
 * ends, merge the quadrics and move the kept vertex, collapse, and reprice the edges around it.
 * Heap and mesh are linked by vertex ids alone, and an outdated entry is recognised by its serial
 * number when it reaches the top. The triangle-quality tests work without quadrics.
 */
#include "Decimate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

using zorvEntities::destination;
using zorvEntities::HalfEdge;
using zorvEntities::oppositeSigns;
using zorvEntities::Point3D;
using zorvEntities::positionOf;
using zorvEntities::Vertex;

namespace {

const float kInvalidCost = std::numeric_limits<float>::max();
// Half of kTurnedOverPenalty, so a collapse that turns a face over ranks behind one that only
// leaves a degenerate face. Both values still fit in a float, the type of the heap's costs.
const double kDegeneratePenalty = 1.7014117331926443e38;
const double kTurnedOverPenalty = 3.4028234663852886e38;
const double kBoundaryFactor = 6.0;
const double kFourSqrtThree = 6.928203230275509;
const float kSingular = 1e-9f;
// No vertex of a real surface has this many neighbours; the bound only keeps
// a broken turn from running for ever.
const std::size_t kFanLimit = 1u << 16;

const Decimate::HeapEntry kInvalidEntry{{-1, -1}, kInvalidCost};

float length(float dx, float dy, float dz)
{
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The error of the position p under the quadric Q, from its upper triangle.
double quadricError(const float* Q, double x, double y, double z)
{
    // This is v Q v for v = (x, y, z, 1); the factor 2 stands for the mirrored element below the
    // diagonal. For a face of area 1 in the plane z = 0 only Q[10] = 1 is set, and the point (0,
    // 0, 3) gives 9, its squared distance.
    return Q[0] * x * x + 2 * Q[1] * x * y + 2 * Q[2] * x * z + 2 * Q[3] * x + Q[5] * y * y + 2 * Q[6] * y * z +
           2 * Q[7] * y + Q[10] * z * z + 2 * Q[11] * z + Q[15];
}

double quadricError(const float* Q, const Point3D& p)
{
    return quadricError(Q, p.x, p.y, p.z);
}

} // namespace

Decimate::Decimate() : m_targetMesh(nullptr), m_nextSerial(0)
{
}

Decimate::~Decimate() = default;

void Decimate::addMesh(zorvAbstractMesh* mesh)
{
    // Only the pointer is kept; the mesh stays the caller's. releaseQuadrics clears vertex
    // pointers through it, so the mesh must not be exchanged while quadrics are attached.
    m_targetMesh = mesh;
}

// --- Triangle quality ---------------------------------------------------------

float Decimate::computeArea(const Point3D* p1, const Point3D* p2, const Point3D* p3) const
{
    const double ux = static_cast<double>(p2->x) - p1->x;
    const double uy = static_cast<double>(p2->y) - p1->y;
    const double uz = static_cast<double>(p2->z) - p1->z;
    const double vx = static_cast<double>(p3->x) - p1->x;
    const double vy = static_cast<double>(p3->y) - p1->y;
    const double vz = static_cast<double>(p3->z) - p1->z;
    const float cx = static_cast<float>(uy * vz - uz * vy);
    const float cy = static_cast<float>(uz * vx - ux * vz);
    const float cz = static_cast<float>(ux * vy - uy * vx);
    // The squares are taken in double, where even the largest float components cannot overflow.
    // The corners (0, 0, 0), (2, 0, 0) and (0, 3, 0) give the cross product (0, 0, 6) and the area
    // 3.
    const double crossLength =
        std::sqrt(static_cast<double>(cx) * cx + static_cast<double>(cy) * cy + static_cast<double>(cz) * cz);
    return static_cast<float>(crossLength * 0.5);
}

namespace {

float triangleQuality(const Decimate& decimate, const Point3D& p1, const Point3D& p2, const Point3D& p3)
{
    const float l1 = length(p1.x - p2.x, p1.y - p2.y, p1.z - p2.z);
    const float l2 = length(p1.x - p3.x, p1.y - p3.y, p1.z - p3.z);
    const float l3 = length(p2.x - p3.x, p2.y - p3.y, p2.z - p3.z);
    // A right triangle with two sides of 1 has area 0.5 and scores 3.46 / 4 = 0.87; a sliver with
    // sides 10, 10 and 1 scores about 34.6 / 201 = 0.17.
    const float scaledArea = static_cast<float>(decimate.computeArea(&p1, &p2, &p3) * kFourSqrtThree);
    // Three equal points give 0 / 0, which is below no threshold.
    return scaledArea / (l1 * l1 + l2 * l2 + l3 * l3);
}

} // namespace

bool Decimate::isTurnedDegenerate(Point3D p1, Point3D p2, Point3D p3) const
{
    return triangleQuality(*this, p1, p2, p3) < 0.45f;
}

bool Decimate::isFaceQualityBelow(long face, float threshold) const
{
    std::vector<long> corners;
    m_targetMesh->getFVertices(face, &corners);
    // A face that is not a triangle, or has a corner without a position, cannot be judged and
    // counts as not below the threshold.
    if (corners.size() != 3)
        return false;
    const Point3D* p[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = static_cast<const Point3D*>(m_targetMesh->getVGeomPtr(corners[i]));
        if (p[i] == nullptr)
            return false;
    }
    return triangleQuality(*this, *p[0], *p[1], *p[2]) < threshold;
}

bool Decimate::isTurnedDegenerate(long face) const
{
    return isFaceQualityBelow(face, 0.4f);
}

bool Decimate::isTurnedDegenerate(long face, float threshold) const
{
    return isFaceQualityBelow(face, threshold);
}

// --- Quadrics -------------------------------------------------------------------

float* Decimate::quadricOf(long id) const
{
    return static_cast<float*>(m_targetMesh->getVGeneralPtr(id));
}

void Decimate::releaseQuadrics()
{
    if (m_targetMesh != nullptr && !m_quadricOwners.empty()) {
        std::vector<long> vertices;
        m_targetMesh->getAllVertices(&vertices);
        // The walk goes over the vertices still in the mesh, not over the owner ids, because
        // collapses have removed some of the owners since. Vertices outside the owner list keep
        // their general pointer.
        for (long id : vertices) {
            if (std::binary_search(m_quadricOwners.begin(), m_quadricOwners.end(), id))
                m_targetMesh->setVGeneralPtr(id, nullptr);
        }
    }
    // The storage may go only now that the remaining vertices no longer point into it.
    m_quadricOwners.clear();
    m_quadrics.clear();
}

void Decimate::computePlane(long a, long b, long c, float* plane) const
{
    const Point3D& p1 = *static_cast<const Point3D*>(m_targetMesh->getVGeomPtr(a));
    const Point3D& p2 = *static_cast<const Point3D*>(m_targetMesh->getVGeomPtr(b));
    const Point3D& p3 = *static_cast<const Point3D*>(m_targetMesh->getVGeomPtr(c));
    const float u[3] = {p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    const float v[3] = {p3.x - p1.x, p3.y - p1.y, p3.z - p1.z};
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double normalLength = std::sqrt(static_cast<double>(n[0]) * n[0] + static_cast<double>(n[1]) * n[1] +
                                          static_cast<double>(n[2]) * n[2]);
    // A triangle without area has a zero normal. Leaving it undivided avoids 0 / 0 and makes the
    // whole plane zero, so the face adds nothing to a quadric.
    if (normalLength > 2.2250738585072014e-308) {
        for (float& component : n)
            component = static_cast<float>(component / normalLength);
    }
    plane[0] = n[0];
    plane[1] = n[1];
    plane[2] = n[2];
    // Chosen so that the plane applied to (p1, 1) gives 0. For a face in z = 2 with normal (0, 0,
    // 1) this is -2, and a point at z = 5 gives 3, its signed distance.
    plane[3] = -(n[0] * p1.x + n[1] * p1.y + n[2] * p1.z);
}

float Decimate::computeArea(long a, long b, long c) const
{
    return computeArea(static_cast<const Point3D*>(m_targetMesh->getVGeomPtr(a)),
                       static_cast<const Point3D*>(m_targetMesh->getVGeomPtr(b)),
                       static_cast<const Point3D*>(m_targetMesh->getVGeomPtr(c)));
}

void Decimate::initializeMatrix(const std::vector<long>& vertices, const std::vector<long>& faces)
{
    releaseQuadrics();
    for (long id : vertices) {
        m_quadrics.emplace_back();
        m_quadrics.back().fill(0.0f);
        m_targetMesh->setVGeneralPtr(id, m_quadrics.back().data());
        m_quadricOwners.push_back(id);
    }
    // releaseQuadrics looks the ids up by binary search.
    std::sort(m_quadricOwners.begin(), m_quadricOwners.end());
    std::vector<long> corners;
    for (long face : faces) {
        corners.clear();
        m_targetMesh->getFVertices(face, &corners);
        if (corners.size() != 3)
            continue;
        float plane[4];
        computePlane(corners[0], corners[1], corners[2], plane);
        const float area = computeArea(corners[0], corners[1], corners[2]);
        float K[16];
        // Weighting by area makes the result independent of how finely a flat region is divided:
        // two faces of area 1 in one plane add as much as one of area 2. The same K goes in full
        // to the three corners.
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col)
                K[4 * row + col] = area * plane[row] * plane[col];
        }
        for (long corner : corners) {
            float* Q = quadricOf(corner);
            if (Q == nullptr)
                continue;
            for (int i = 0; i < 16; ++i)
                Q[i] += K[i];
        }
    }
}

// --- Matrices -------------------------------------------------------------------

float Decimate::computeCofactor(const float* M, int row, int col) const
{
    // The three rows and columns left when one of four is struck out.
    static const int kept[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    const int* r = kept[row];
    const int* c = kept[col];
    // Reads the 3 x 3 remainder in place: with row 3 and column 0 struck out, m(0, 0) is M[1]. The
    // products are formed in double and narrowed only in the result.
    const auto m = [M, r, c](int i, int j) { return static_cast<double>(M[4 * r[i] + c[j]]); };
    const double determinant = m(0, 0) * m(1, 1) * m(2, 2) + m(0, 1) * m(1, 2) * m(2, 0) + m(0, 2) * m(1, 0) * m(2, 1) -
                               m(0, 2) * m(1, 1) * m(2, 0) - m(0, 0) * m(1, 2) * m(2, 1) - m(0, 1) * m(1, 0) * m(2, 2);
    return static_cast<float>((row + col) % 2 == 0 ? determinant : -determinant);
}

float Decimate::computeDeterminant(const float* M) const
{
    float determinant = 0.0f;
    // Expansion along the first row; computeCofactor already carries the alternating sign.
    for (int j = 0; j < 4; ++j)
        determinant += M[j] * computeCofactor(M, 0, j);
    return determinant;
}

bool Decimate::computeInverseMatrix(const float* M, float* inverse) const
{
    const float determinant = computeDeterminant(M);
    if (std::fabs(determinant) < kSingular)
        return false;
    for (int j = 0; j < 4; ++j) {
        // Row and column are swapped on purpose: the inverse is the transposed cofactor matrix
        // over the determinant. M is read until the last element, so inverse must not overlap it.
        for (int m = 0; m < 4; ++m)
            inverse[4 * j + m] = computeCofactor(M, m, j) / determinant;
    }
    return true;
}

// --- Costs ----------------------------------------------------------------------

void Decimate::computeNewPosition(const Vertex* a, const Vertex* b, const float* Q, Point3D* out) const
{
    const Point3D& pa = positionOf(a);
    const Point3D& pb = positionOf(b);
    const auto place = [out](float x, float y, float z) {
        out->x = x;
        out->y = y;
        out->z = z;
    };
    // Boundary vertices never move.
    if (a->boundary) {
        place(pa.x, pa.y, pa.z);
        return;
    }
    // Only the last column of the inverse is needed: the solution of
    // M (x, y, z, 1) = (0, 0, 0, 1) with M's last row (0, 0, 0, 1).
    float M[16];
    // The first three rows of Q applied to (x, y, z, 1) are half the gradient of the error, so the
    // solution is the point where the error is smallest.
    std::copy(Q, Q + 12, M);
    M[12] = 0.0f;
    M[13] = 0.0f;
    M[14] = 0.0f;
    M[15] = 1.0f;
    const float determinant = computeDeterminant(M);
    // The planes must pin down a single point. On a flat region they are parallel, the determinant
    // is 0 and the choice falls to the candidates below. The bound is absolute and the determinant
    // grows with the cube of the areas: three perpendicular faces of area 1 give 1, of area 0.0001
    // only 1e-12, which counts as singular.
    if (std::fabs(determinant) >= kSingular) {
        place(computeCofactor(M, 3, 0) / determinant, computeCofactor(M, 3, 1) / determinant,
              computeCofactor(M, 3, 2) / determinant);
        return;
    }
    const float mx = (pa.x + pb.x) / 2;
    const float my = (pa.y + pb.y) / 2;
    const float mz = (pa.z + pb.z) / 2;
    const double ea = quadricError(Q, pa);
    const double eb = quadricError(Q, pb);
    const double em = quadricError(Q, mx, my, mz);
    // An end wins only when it is strictly better than both other candidates. When the two ends
    // tie, the midpoint is no worse, as the error is convex along the edge; on a flat region the
    // three errors are 0 and the midpoint is taken.
    if (ea < eb && ea < em)
        place(pa.x, pa.y, pa.z);
    else if (eb < ea && eb < em)
        place(pb.x, pb.y, pb.z);
    else
        place(mx, my, mz);
}

double Decimate::computeCost(long a, long b) const
{
    const HalfEdge* ha = m_targetMesh->getVHalfdge(a);
    const HalfEdge* hb = m_targetMesh->getVHalfdge(b);
    // Without a half-edge there is no vertex to price, so the pair gets the highest penalty.
    if (ha == nullptr || hb == nullptr)
        return kTurnedOverPenalty;
    return costOf(ha->origin, hb->origin);
}

// The cost of collapsing b into a, with the quadrics the vertices carry.
double Decimate::costOf(const Vertex* a, const Vertex* b) const
{
    const float* qa = static_cast<const float*>(a->general);
    const float* qb = static_cast<const float*>(b->general);
    if (qa == nullptr || qb == nullptr)
        return kTurnedOverPenalty;
    float Q[16];
    // updateMatrix forms the same sum and calls computeNewPosition with it, so the price is the
    // error at the place where the kept vertex will really land. Swapping a and b can change the
    // price, since a boundary vertex stays put only as a; that is why both directions of an edge
    // have their own heap entries.
    for (int i = 0; i < 16; ++i)
        Q[i] = qa[i] + qb[i];
    Point3D position = positionOf(a);
    computeNewPosition(a, b, Q, &position);
    return quadricError(Q, position);
}

HalfEdge* Decimate::findHalfEdge(long a, long b) const
{
    // The result is null when b is not found around a, so callers have to allow for that.
    return zorvEntities::findAroundVertex(m_targetMesh->getVHalfdge(a), kFanLimit,
                                          [b](const HalfEdge* h) { return destination(h)->id == b; });
}

float Decimate::computeSignedFaceArea(const Point3D* p1, const Point3D* p2, const Point3D* p3) const
{
    // This is the triple product of the corners, six times the signed volume of the tetrahedron
    // they form with the origin; only its sign is used here. The corners (1, 0, 0), (0, 1, 0), (0,
    // 0, 1) give 1, and swapping two of them gives -1.
    const float cx = p2->y * p3->z - p2->z * p3->y;
    const float cy = p2->z * p3->x - p2->x * p3->z;
    const float cz = p2->x * p3->y - p2->y * p3->x;
    return p1->x * cx + p1->y * cy + p1->z * cz;
}

namespace {

// Calls visit with the two other corners of each face around the removed end
// of h that stays after the collapse, until visit returns true.
template <typename Visit>
bool anyFaceThatStays(HalfEdge* h, Visit visit)
{
    const Vertex* kept = h->origin;
    // h->next starts at the removed vertex, so the walk circles that end. Half-edges without a
    // face are passed over.
    return zorvEntities::findAroundVertex(h->next, kFanLimit, [&](const HalfEdge* g) {
               if (!zorvEntities::isFace(g))
                   return false;
               // A face that also has the kept vertex as a corner disappears in the collapse and
               // is not looked at.
               const Vertex* next = g->next->origin;
               const Vertex* prev = g->prev->origin;
               return next != kept && prev != kept && visit(positionOf(next), positionOf(prev));
           }) != nullptr;
}

} // namespace

// Looks at the faces around h's removed end that stay after the collapse,
// with the kept vertex in the removed one's place: whether one of them turns
// over and whether one is degenerate.
bool Decimate::turnsAFaceOver(HalfEdge* h, bool* degenerate) const
{
    const Point3D& kept = positionOf(h->origin);
    const Point3D& removed = positionOf(destination(h));
    bool turned = false;
    *degenerate = false;
    anyFaceThatStays(h, [&](const Point3D& next, const Point3D& prev) {
        *degenerate = *degenerate || triangleQuality(*this, kept, next, prev) < 0.3f;
        turned = turned || oppositeSigns(computeSignedFaceArea(&removed, &next, &prev),
                                         computeSignedFaceArea(&kept, &next, &prev));
        // The walk may stop early only when both answers are known: a degenerate face alone must
        // not end it, because a later face may still turn over and that carries the higher
        // penalty.
        return *degenerate && turned;
    });
    return turned;
}

bool Decimate::isTurnedDegenerate(HalfEdge* h) const
{
    // The limit here is the 0.3 of turnsAFaceOver, lower than those of the overloads for points
    // and for faces.
    bool degenerate;
    turnsAFaceOver(h, &degenerate);
    return degenerate;
}

bool Decimate::isOkOrientation(HalfEdge* h) const
{
    bool degenerate;
    return !turnsAFaceOver(h, &degenerate);
}

void Decimate::applyPenalties(double& cost, HalfEdge* h) const
{
    if (h == nullptr) {
        cost = kTurnedOverPenalty;
        return;
    }
    if (zorvEntities::isOuter(h) || zorvEntities::isOuter(h->twin))
        cost *= kBoundaryFactor;
    bool degenerate;
    const bool turned = turnsAFaceOver(h, &degenerate);
    // The order of the two tests sets the rank: the turned-over penalty is assigned last and
    // replaces the degenerate one. A boundary edge of cost 2 ends at 12 if neither applies,
    // otherwise at the plain penalty, as the factor is overwritten.
    if (degenerate)
        cost = kDegeneratePenalty;
    if (turned)
        cost = kTurnedOverPenalty;
}

// --- Heap -----------------------------------------------------------------------

void Decimate::clearHeap()
{
    m_heap.clear();
    m_serials.clear();
    m_validSerials.clear();
}

bool Decimate::isValid(std::size_t i) const
{
    const auto found = m_validSerials.find(m_heap[i].first);
    return found != m_validSerials.end() && found->second == m_serials[i];
}

void Decimate::append(long a, long b, float cost)
{
    const unsigned long serial = ++m_nextSerial;
    m_heap.push_back(HeapEntry{{a, b}, cost});
    m_serials.push_back(serial);
    // Overwriting the number retires an older entry of the same pair. If (3, 7) was entered as 5
    // and now as 9, the entry with 5 stays in the array but fails isValid. The heap order is not
    // restored here: insert sifts the entry up, while initializeHeap appends first and orders once
    // at the end.
    m_validSerials[Key(a, b)] = serial;
}

void Decimate::insert(long a, long b, float cost)
{
    append(a, b, cost);
    siftUp(m_heap.size() - 1);
}

void Decimate::invalidate(long a, long b)
{
    m_validSerials.erase(Key(a, b));
}

void Decimate::swapEntries(std::size_t i, std::size_t j)
{
    // The two arrays are parallel, so an entry and its serial number must move together.
    std::swap(m_heap[i], m_heap[j]);
    std::swap(m_serials[i], m_serials[j]);
}

void Decimate::siftUp(std::size_t i)
{
    while (i > 0) {
        const std::size_t parent = (i - 1) / 2;
        if (!(m_heap[parent].second > m_heap[i].second))
            return;
        swapEntries(i, parent);
        i = parent;
    }
}

void Decimate::minHeapify(unsigned i)
{
    const std::size_t size = m_heap.size();
    // Expects the subtrees under both children to be in order already; the entry at i then sinks
    // along the smaller child until neither child is cheaper.
    for (;;) {
        const std::size_t left = 2 * static_cast<std::size_t>(i) + 1;
        const std::size_t right = left + 1;
        std::size_t smallest = i;
        if (left < size && m_heap[i].second > m_heap[left].second)
            smallest = left;
        if (right < size && m_heap[smallest].second > m_heap[right].second)
            smallest = right;
        if (smallest == i)
            return;
        swapEntries(i, smallest);
        i = static_cast<unsigned>(smallest);
    }
}

void Decimate::buildMinHeap()
{
    // Runs from the last parents up to the root, so that minHeapify finds ordered subtrees. With
    // 10 entries it starts at 5, a leaf that is left alone, and 4 is the first with a child.
    for (std::size_t i = m_heap.size() / 2 + 1; i-- > 0;)
        minHeapify(static_cast<unsigned>(i));
}

void Decimate::buildPriorityQueue()
{
    if (!m_heap.empty())
        buildMinHeap();
}

Decimate::HeapEntry Decimate::extractMinHeap()
{
    if (m_heap.empty())
        return kInvalidEntry;
    // An outdated top is removed as well but reported as kInvalidEntry, so one call takes exactly
    // one entry off a heap that is not empty.
    const HeapEntry top = isValid(0) ? m_heap.front() : kInvalidEntry;
    // The pair counts as absent from now on. If the mesh then refuses the collapse, recost will
    // not bring it back.
    if (top.first.first != -1)
        invalidate(top.first.first, top.first.second);
    swapEntries(0, m_heap.size() - 1);
    m_heap.pop_back();
    m_serials.pop_back();
    if (!m_heap.empty())
        minHeapify(0);
    return top;
}

void Decimate::printHeap(std::ostream& out) const
{
    out << "Tamanho heap:" << m_heap.size() << std::endl;
    for (std::size_t i = 0; i < m_heap.size(); ++i) {
        const HeapEntry& entry = isValid(i) ? m_heap[i] : kInvalidEntry;
        out << "(" << entry.first.first << ", " << entry.first.second << ")"
            << " = " << entry.second << " " << std::endl;
    }
    out << std::endl;
}

// The cost of collapsing the half-edge h with its penalties, when below
// threshold.
bool Decimate::cheaperCost(HalfEdge* h, float threshold, float* cost) const
{
    if (h == nullptr)
        return false;
    double c = costOf(h->origin, destination(h));
    applyPenalties(c, h);
    *cost = static_cast<float>(c);
    // The comparison is strict, and a NaN compares false, so it never enters the heap and cannot
    // upset its order. A penalised collapse gets in only with a threshold above the penalty.
    return threshold > c;
}

void Decimate::initializeHeap(const std::vector<long>& vertices, float threshold)
{
    clearHeap();
    // A vertex of a closed triangle mesh has about six neighbours on average, and so about six
    // outgoing half-edges.
    m_validSerials.reserve(6 * vertices.size());
    for (long id : vertices) {
        // The walk starts from both ends of an edge in turn, which enters both directions.
        // Returning false keeps it going round the whole vertex.
        zorvEntities::findAroundVertex(m_targetMesh->getVHalfdge(id), kFanLimit, [&](HalfEdge* h) {
            float cost;
            if (cheaperCost(h, threshold, &cost))
                append(h->origin->id, destination(h)->id, cost);
            return false;
        });
    }
    buildPriorityQueue();
}

void Decimate::saveAdjVertex(HalfEdge* h, std::set<long>* aroundKept, std::set<long>* aroundRemoved) const
{
    // Has to run before the collapse, while h and its removed end still exist. The ids are added
    // to what the sets already hold, so the caller empties them between collapses. A vertex next
    // to both ends appears in both sets.
    const auto collectExcept = [](HalfEdge* start, long except, std::set<long>* ids) {
        zorvEntities::findAroundVertex(start, kFanLimit, [&](const HalfEdge* g) {
            if (destination(g)->id != except)
                ids->insert(destination(g)->id);
            return false;
        });
    };
    collectExcept(h, destination(h)->id, aroundKept);
    collectExcept(h->next, h->origin->id, aroundRemoved);
}

void Decimate::updateMatrix(HalfEdge* h)
{
    Vertex* kept = h->origin;
    const Vertex* removed = destination(h);
    float* Q = quadricOf(kept->id);
    const float* removedQ = quadricOf(removed->id);
    if (Q == nullptr || removedQ == nullptr)
        return;
    // The kept vertex takes over the planes of the removed one, so later costs still measure the
    // distance to the original faces. This too must precede the collapse: the new position may
    // depend on where the removed vertex lies.
    for (int i = 0; i < 16; ++i)
        Q[i] += removedQ[i];
    m_targetMesh->setVGeneralPtr(kept->id, Q);
    Point3D* position = static_cast<Point3D*>(kept->geom);
    Point3D moved = *position;
    computeNewPosition(kept, removed, Q, &moved);
    position->x = moved.x;
    position->y = moved.y;
    position->z = moved.z;
}

// An entry for a pair of vertices that has one is recomputed, and leaves
// the heap when its cost is no longer below threshold.
void Decimate::recost(long a, long b, float threshold)
{
    // A pair without a valid entry was too expensive, refused or already taken, and stays out.
    if (m_validSerials.count(Key(a, b)) == 0)
        return;
    float cost;
    if (cheaperCost(findHalfEdge(a, b), threshold, &cost))
        insert(a, b, cost);
    else
        invalidate(a, b);
}

// Only the entries of edges at the two ends change, and those edges are the
// ones to the neighbours saveAdjVertex listed, so the heap is not scanned.
// The heap stays ordered as entries are entered.
void Decimate::updateHeap(long kept, long removed, const std::set<long>& aroundKept,
                          const std::set<long>& aroundRemoved, float threshold)
{
    // The removed vertex's id must not come up again, so its pairs are retired in both directions
    // before the new ones are priced.
    invalidate(kept, removed);
    invalidate(removed, kept);
    for (long n : aroundRemoved) {
        invalidate(removed, n);
        invalidate(n, removed);
    }
    for (long n : aroundKept) {
        recost(kept, n, threshold);
        recost(n, kept, threshold);
    }
    // Neighbours of both ends were repriced above; what remains are edges the kept vertex has just
    // gained. With aroundKept {3, 4, 5} and aroundRemoved {3, 4, 6}, only 6 is entered as new.
    for (long n : aroundRemoved) {
        if (aroundKept.count(n) != 0)
            continue;
        float cost;
        if (cheaperCost(findHalfEdge(kept, n), threshold, &cost))
            insert(kept, n, cost);
        if (cheaperCost(findHalfEdge(n, kept), threshold, &cost))
            insert(n, kept, cost);
    }
}

// --- Simplification -------------------------------------------------------------

bool Decimate::simplifyMesh(float threshold, float percent)
{
    if (m_targetMesh == nullptr)
        return false;
    std::vector<long> faces;
    std::vector<long> vertices;
    m_targetMesh->getAllFaces(&faces);
    m_targetMesh->getAllVertices(&vertices);
    long faceCount = static_cast<long>(faces.size());
    // The fraction is cut off: 10 faces at 25 percent give a target of 2. At 100 percent the loop
    // does not run.
    const long target = static_cast<long>(static_cast<float>(faceCount) * percent / 100.0f);

    initializeMatrix(vertices, faces);
    initializeHeap(vertices, threshold);
    std::set<long> aroundKept;
    std::set<long> aroundRemoved;
    // The loop can end above the target when no edge below the threshold is left.
    while (!m_heap.empty() && faceCount > target) {
        const HeapEntry entry = extractMinHeap();
        const long a = entry.first.first;
        const long b = entry.first.second;
        // An outdated entry, or a pair no longer joined by an edge, leaves h null. isOkCollapse
        // has to refuse null, because saveAdjVertex dereferences h.
        HalfEdge* h = a == -1 ? nullptr : findHalfEdge(a, b);
        if (!m_targetMesh->isOkCollapse(h))
            continue;
        saveAdjVertex(h, &aroundKept, &aroundRemoved);
        updateMatrix(h);
        const int removedFaces = m_targetMesh->collapseEdge(h, nullptr);
        // Must follow the collapse, since findHalfEdge has to see the new connections. It works
        // with the ids a and b, as h may no longer exist.
        updateHeap(a, b, aroundKept, aroundRemoved, threshold);
        aroundKept.clear();
        aroundRemoved.clear();
        // Collapsing an inner edge takes two triangles at once, so the count can end just below
        // the target.
        faceCount -= removedFaces;
    }
    // Without this the remaining vertices would go on pointing at storage this object owns.
    releaseQuadrics();
    return true;
}
