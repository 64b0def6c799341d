/*
 * Makes a depth map from a formula, paints random strokes over it, and draws finished meshes back
 * into depth maps. The constructor fixes the projection and fills the map, which the views then
 * hand out together with the same matrix. Strokes are chains of blob outlines drawn by one
 * continuous pen, and the second stroke of a pair is placed from the blobs recorded for the first.
 * Choices come from the ByteSource in call order, so the same bytes give the same scene only while
 * that order stays unchanged.
 */
#include "SyntheticScene.h"

#include "zorvHalfMesh.h"
#include "zorvSurfaceTopology.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Model x, y in [-1.3, 1.3] fill the view, as the 3D view projects; window
// depth 0 at z = 1, 1 at z = -1.
vmath::Matrix4<float> orthographic()
{
    // Only three diagonal entries are set; the rest come from the default-constructed matrix.
    vmath::Matrix4<float> p;
    p.at(0, 0) = 1.0f / 1.3f;
    p.at(1, 1) = 1.0f / 1.3f;
    p.at(2, 2) = -1.0f;
    return p;
}

const float kPi = 3.14159265f;

} // namespace

const char* SyntheticScene::shapeName(Shape shape)
{
    return shape == Sphere ? "sphere" : "folded";
}

SyntheticScene::SyntheticScene(Shape shape, ByteSource& source, int size)
    : m_shape(shape), m_size(size), m_depth(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 1.0f)
{
    // Half the scenes are seen after a turn of the head: the surfaces then
    // lie in turned model space, and their normals are turned back for the
    // viewer test.
    if (source.byte() & 1) {
        m_model = vmath::Matrix4<float>::createRotationAroundAxis(
            source.between(-40.0f, 40.0f), source.between(-40.0f, 40.0f), source.between(-90.0f, 90.0f));
    }
    // The turn is applied first, then the projection, so the model coordinates of a visible point
    // depend on the turn while its pixel does not.
    m_mvp = orthographic() * m_model;
    // The shape is defined in view space, so m_model plays no part here: a turned and an unturned
    // scene share the same depth map.
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            // Samples lie at the pixel's lower corner: with 400 columns, column 0 gives -1, column
            // 200 gives 0 and column 399 gives 0.995.
            const float xn = 2.0f * static_cast<float>(column) / static_cast<float>(size) - 1.0f;
            const float yn = 2.0f * static_cast<float>(row) / static_cast<float>(size) - 1.0f;
            m_depth[static_cast<std::size_t>(row) * static_cast<std::size_t>(size) + static_cast<std::size_t>(column)] =
                volumeDepth(xn, yn);
        }
    }
}

// The visible surface at a point of the view, in window depth.
float SyntheticScene::volumeDepth(float xn, float yn) const
{
    const float x = 1.3f * xn;
    const float y = 1.3f * yn;
    float z = 0.0f;
    if (m_shape == Sphere) {
        const float r2 = 0.95f * 0.95f - x * x - y * y;
        // Outside the dome's outline there is no surface; depth 1 is the background.
        if (r2 <= 0.0f)
            return 1.0f;
        z = std::sqrt(r2);
    } else {
        if (x * x + y * y > 1.1f * 1.1f)
            return 1.0f;
        // z stays between 0.27 and 0.63, so the window depth runs from 0.185 to 0.365, clear of
        // the background's 1.
        z = 0.45f + 0.18f * std::sin(7.0f * x + 2.0f * std::sin(5.0f * y)) * std::cos(3.0f * y);
    }
    // This has to agree with orthographic(), which maps z to the same window depth; otherwise
    // points unprojected from the map would miss the shape.
    return (1.0f - z) * 0.5f;
}

zorvSurfaceBuilder::DepthView SyntheticScene::depthView() const
{
    // The view points into m_depth, so the scene has to outlive it.
    return zorvSurfaceBuilder::DepthView{m_depth.data(), m_size, m_size, m_mvp, {0, 0, m_size, m_size}};
}

zorvZipOverlap::View SyntheticScene::zipView() const
{
    return zorvZipOverlap::View{
        m_size, m_size, m_mvp, {0, 0, m_size, m_size}, m_model, vmath::Vector3<float>(0.0f, 0.0f, -1.0f)};
}

// The pen's path between two pixels as the 3D view fills it between two
// pointer positions: diagonally until one coordinate matches, then
// straight.
void SyntheticScene::line(int x0, int y0, int x1, int y1, std::vector<unsigned char>* mask) const
{
    const auto paint = [&](int x, int y) {
        // Pixels outside the view are dropped, which lets blobs and pen paths run over the border.
        if (x >= 0 && y >= 0 && x < m_size && y < m_size)
            (*mask)[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_size) + static_cast<std::size_t>(x)] = 1;
    };
    // The start is painted before the loop, so a path of no length still leaves one pixel.
    paint(x0, y0);
    const int stepX = x0 <= x1 ? 1 : -1;
    const int stepY = y0 <= y1 ? 1 : -1;
    // From (0, 0) to (5, 2) the pen visits (1, 1), (2, 2), (3, 2), (4, 2) and (5, 2). Successive
    // pixels touch at least at a corner, so the path has no gaps.
    while (x0 != x1 || y0 != y1) {
        if (x0 != x1)
            x0 += stepX;
        if (y0 != y1)
            y0 += stepY;
        paint(x0, y0);
    }
}

void SyntheticScene::drawBlob(ByteSource& source, const Blob& blob, std::vector<unsigned char>* mask, int* penX,
                              int* penY) const
{
    const int corners = 6 + source.below(15);
    const float turn = source.between(0.0f, 2.0f * kPi);
    int firstX = 0;
    int firstY = 0;
    // One pass more than there are corners: the last returns to the first corner and closes the
    // outline. Only the outline is painted, not the inside.
    for (int k = 0; k <= corners; ++k) {
        const float a = turn + 2.0f * kPi * static_cast<float>(k % corners) / static_cast<float>(corners);
        // The closing pass draws no radius from the source, since its position is replaced by the
        // first corner below.
        const float r = k == corners ? 0.0f : blob.radius * source.between(0.55f, 1.35f);
        int x = static_cast<int>(blob.x + r * std::cos(a));
        int y = static_cast<int>(blob.y + r * std::sin(a));
        if (k == 0) {
            firstX = x;
            firstY = y;
        }
        if (k == corners) {
            x = firstX;
            y = firstY;
        }
        // On the first pass this runs from where the pen was left, which joins this blob to the
        // one before it.
        line(*penX, *penY, x, y, mask);
        *penX = x;
        *penY = y;
    }
}

std::vector<unsigned char> SyntheticScene::paintStroke(ByteSource& source, std::vector<Blob>* blobs,
                                                       const Blob* near) const
{
    std::vector<unsigned char> mask(static_cast<std::size_t>(m_size) * static_cast<std::size_t>(m_size), 0);
    const float s = static_cast<float>(m_size);
    // How far the centres of two neighbouring blobs lie, over the sum of
    // their radii: crossing, touching, apart.
    const float spacing[3] = {0.55f, 1.0f, 1.5f};
    // Braces evaluate from left to right, so x, y and radius are drawn in that order.
    Blob blob{source.between(0.2f * s, 0.8f * s), source.between(0.2f * s, 0.8f * s),
              source.between(0.045f * s, 0.2f * s)};
    if (near != nullptr) {
        const float a = source.between(0.0f, 2.0f * kPi);
        // With radii of 40 and 60 the centres lie 25 to 130 pixels apart, from deep overlap to a
        // clear gap.
        const float d = (near->radius + blob.radius) * source.between(0.25f, 1.3f);
        blob.x = near->x + d * std::cos(a);
        blob.y = near->y + d * std::sin(a);
    }
    const int count = 1 + source.below(3);
    // The pen starts at the blob's final centre, so this has to follow the placement near the
    // other stroke.
    int penX = static_cast<int>(blob.x);
    int penY = static_cast<int>(blob.y);
    for (int i = 0; i < count; ++i) {
        blobs->push_back(blob);
        drawBlob(source, blob, &mask, &penX, &penY);
        // The next blob is drawn from the source on the last pass too, though it is then neither
        // painted nor recorded; skipping it would shift the bytes that later calls read.
        const float a = source.between(0.0f, 2.0f * kPi);
        Blob next{0.0f, 0.0f, source.between(0.045f * s, 0.2f * s)};
        const float d = (blob.radius + next.radius) * spacing[source.below(3)];
        next.x = blob.x + d * std::cos(a);
        next.y = blob.y + d * std::sin(a);
        blob = next;
    }
    return mask;
}

std::array<std::vector<unsigned char>, 2> SyntheticScene::paintTwoStrokes(ByteSource& source) const
{
    std::vector<Blob> first;
    std::vector<Blob> second;
    std::vector<unsigned char> mask1 = paintStroke(source, &first);
    // `first` holds at least one blob, as a stroke has one to three. The reference stays valid
    // because the second stroke records into its own vector.
    const Blob& near = first[static_cast<std::size_t>(source.below(static_cast<int>(first.size())))];
    std::vector<unsigned char> mask2 = paintStroke(source, &second, &near);
    return {std::move(mask1), std::move(mask2)};
}

std::vector<float> SyntheticScene::surfaceDepth(const zorvHalfMesh& mesh) const
{
    std::vector<float> map(static_cast<std::size_t>(m_size) * static_cast<std::size_t>(m_size), 1.0f);
    const int viewport[4] = {0, 0, m_size, m_size};
    std::vector<long> corners;
    for (long face : zorvSurfaceTopology::faces(&mesh)) {
        corners.clear();
        mesh.getFVertices(face, &corners);
        float w[3][3];
        for (int i = 0; i < 3; ++i) {
            const zorvEntities::Point3D* p = zorvSurfaceTopology::point(&mesh, corners[static_cast<std::size_t>(i)]);
            zorvSurfaceBuilder::glProject(p->x, p->y, p->z, m_mvp, viewport, w[i]);
        }
        // Twice the signed area in pixels; its sign follows the winding. A face seen edge-on has
        // none and would lead to a division by zero below.
        const float area = (w[1][0] - w[0][0]) * (w[2][1] - w[0][1]) - (w[2][0] - w[0][0]) * (w[1][1] - w[0][1]);
        if (area == 0.0f)
            continue;
        // The box is cut to the view, so a face wholly outside gives an empty loop.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({w[0][0], w[1][0], w[2][0]}))));
        const int x1 = std::min(m_size - 1, static_cast<int>(std::ceil(std::max({w[0][0], w[1][0], w[2][0]}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({w[0][1], w[1][1], w[2][1]}))));
        const int y1 = std::min(m_size - 1, static_cast<int>(std::ceil(std::max({w[0][1], w[1][1], w[2][1]}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                // Pixel centres, as the rasteriser samples them; both
                // windings, as the maps of a turned surface need.
                const float px = static_cast<float>(x) + 0.5f;
                const float py = static_cast<float>(y) + 0.5f;
                float b[3];
                for (int i = 0; i < 3; ++i) {
                    const float* p = w[(i + 1) % 3];
                    const float* q = w[(i + 2) % 3];
                    // The weight of corner i comes from the edge opposite it. Dividing by the
                    // signed area makes the weights positive inside for either winding. For
                    // corners (0, 0), (4, 0), (0, 4) the centre (1.5, 1.5) gets 4/16, 6/16 and
                    // 6/16, which add up to 1.
                    b[i] = ((q[0] - p[0]) * (py - p[1]) - (px - p[0]) * (q[1] - p[1])) / area;
                }
                if (b[0] < 0.0f || b[1] < 0.0f || b[2] < 0.0f)
                    continue;
                const float depth = b[0] * w[0][2] + b[1] * w[1][2] + b[2] * w[2][2];
                float& pixel =
                    map[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_size) + static_cast<std::size_t>(x)];
                // The smallest depth wins, whatever order the faces come in. Depths in front of
                // the view are held at 0, and those beyond 1 lose to the initial value.
                pixel = std::min(pixel, std::max(0.0f, depth));
            }
        }
    }
    return map;
}
