#ifndef ZORV_QWIDGETOPENGL3D_H
#define ZORV_QWIDGETOPENGL3D_H

#include "QWidgetOpenGLRayCast.h"

#include "Decimate.h"
#include "vmath.h"
#include "zorvEntities.h"
#include "zorvZipOverlap.h"
#include "zorvZipStitcher.h"

#include <iosfwd>
#include <set>
#include <string>
#include <utility>
#include <vector>

class zorvAbstractRender;
class zorvHalfMesh;
class zorvRender3D;

// The ray-cast 3D view of a study tab, driving one 3D renderer. The renderer
// belongs to the model; the view only drives it. The view is also where the
// stroke of the curvilinear reformatting is painted.
class QWidgetOpenGL3D : public QWidgetOpenGLRayCast {
    Q_OBJECT

public:
    QWidgetOpenGL3D(zorvAbstractRender* renderer, const QGLFormat& format, QWidget* parent,
                    const QGLWidget* shareWidget, Qt::WindowFlags flags);

    void doResizeGL(int width, int height) override;
    void doPaintGL() override;

    void rotate3DMouseTools(QMouseEvent* event);
    void zoom3DMouseTools(QMouseEvent* event);
    void move3DMouseTools(QMouseEvent* event);

    // The painted outline of the stroke in progress, rows from the bottom,
    // with the size it was made for.
    const std::vector<unsigned char>& paintMask() const { return m_mask_paint; }
    int paintMaskWidth() const { return m_maskWidth; }
    int paintMaskHeight() const { return m_maskHeight; }

    // Curvilinear reformatting. The surfaces live in zorvControl::meshes;
    // the work is done by the surface code of mesh/, on what the 3D
    // renderer left in zorvControl.
    //
    // The end of a stroke: the painted outline is filled and the surface
    // under it built from the depth map of the last painting frame.
    void fillSeletedRegion();
    void buildMesh();
    void glhfUnproject(float winx, float winy, float winz, vmath::Matrix4<float> m, int* viewport, float* out);
    void glProject(float x, float y, float z, vmath::Matrix4<float> m, int* viewport, float* out);
    void laplacianSmooth(zorvHalfMesh* mesh, int passes);
    void laplacianSmooth(zorvHalfMesh* mesh, std::vector<zorvEntities::HalfEdge*> front, int passes);
    float computeSignedFaceArea(zorvEntities::Point3D* a, zorvEntities::Point3D* b, zorvEntities::Point3D* c);
    float computeArea(zorvEntities::Point3D* a, zorvEntities::Point3D* b, zorvEntities::Point3D* c);

    // The zip of the last two surfaces, in the frame of the last painting.
    void findOverlappedFaces(zorvHalfMesh* mesh, float* depthMap, std::set<long>* overlapped);
    int transition_vertices(zorvHalfMesh* mesh, std::set<long> overlapped, zorvEntities::HalfEdge** start,
                            zorvEntities::HalfEdge** end);
    int removeOverlappedFaces(zorvHalfMesh* mesh, zorvEntities::HalfEdge* start, zorvEntities::HalfEdge* end,
                              std::set<long> overlapped);
    void getFront(zorvEntities::HalfEdge* start, zorvEntities::HalfEdge* end,
                  std::vector<zorvEntities::HalfEdge*>* front);
    int zipMesh(zorvHalfMesh* first, zorvHalfMesh* second);
    int linkMeshes(zorvHalfMesh* target, zorvHalfMesh* absorbed, zorvEntities::HalfEdge* a1, zorvEntities::HalfEdge* a2,
                   zorvEntities::HalfEdge* b1, zorvEntities::HalfEdge* b2);
    void copyVerticesFacesEdges(zorvHalfMesh* target, zorvHalfMesh* absorbed);
    void matchVertices(zorvHalfMesh* mesh, zorvEntities::HalfEdge* d1, zorvEntities::HalfEdge* d2,
                       zorvEntities::HalfEdge* o1, zorvEntities::HalfEdge* o2,
                       std::vector<zorvEntities::HalfEdge*>* holes);
    zorvEntities::HalfEdge* minDistanceEdge2Vertice(zorvHalfMesh* mesh, zorvEntities::HalfEdge* e,
                                                    zorvEntities::HalfEdge* cursor, zorvEntities::HalfEdge* stop);
    float distanceEdge2Vertice(zorvHalfMesh* mesh, zorvEntities::HalfEdge* e, zorvEntities::HalfEdge* h);
    float distanceVertice2Vertice(zorvHalfMesh* mesh, zorvEntities::HalfEdge* a, zorvEntities::HalfEdge* b);
    void mergeVertices(zorvHalfMesh* mesh, zorvEntities::HalfEdge* e, zorvEntities::HalfEdge* b,
                       std::vector<zorvEntities::HalfEdge*>* holes, int& flag);
    int updateOriginHalfEdge(zorvHalfMesh* mesh, zorvEntities::HalfEdge* b, zorvEntities::HalfEdge* e);
    void fillHoles(zorvHalfMesh* mesh, zorvEntities::HalfEdge* h);
    void computeAngles(zorvHalfMesh* mesh, zorvEntities::HalfEdge* h,
                       std::pair<zorvEntities::HalfEdge*, float>* corner);
    float cross3D(float ux, float uy, float uz, float vx, float vy, float vz, float* out);
    void collpaseTrianglesArea(zorvHalfMesh* mesh);

    // Export and auxiliary surface operations; nothing in the viewer calls
    // them.
    bool saveOBJ(zorvHalfMesh* mesh, std::string path);
    void posProcessingMesh(zorvHalfMesh* mesh);
    // Prints to `out` the voxels under the surface at growing depths.
    void meninge(zorvHalfMesh* mesh, std::ostream& out);
    void getIntensity(unsigned short dx, unsigned short dy, unsigned short dz, float* position, int* index, float fx,
                      float fy, float fz);
    zorvEntities::HalfEdge* findMinDistance(zorvHalfMesh* a, zorvHalfMesh* b, std::vector<zorvEntities::HalfEdge*> list,
                                            long vertex, float maxDistance);
    zorvEntities::HalfEdge* findMinDistance(zorvHalfMesh* mesh, std::vector<zorvEntities::HalfEdge*> list, long vertex,
                                            float maxDistance);
    zorvEntities::HalfEdge* findExtremeR(zorvHalfMesh* a, zorvHalfMesh* b, std::vector<zorvEntities::HalfEdge*> la,
                                         std::vector<zorvEntities::HalfEdge*> lb, int* position, float maxDistance);
    zorvEntities::HalfEdge* findExtremeL(zorvHalfMesh* a, zorvHalfMesh* b, std::vector<zorvEntities::HalfEdge*> la,
                                         std::vector<zorvEntities::HalfEdge*> lb, int* position, float maxDistance);
    int changeOrientation(zorvEntities::HalfEdge* e);
    float distanceVertice2Vertice(zorvHalfMesh* mesh, long a, long b);
    void linkVertices(zorvHalfMesh* mesh, zorvEntities::HalfEdge* e, zorvEntities::HalfEdge* b);
    // While a stroke may be painted (from the Paint press to the stroke's
    // end) every motion event is delivered, none merged by Qt.
    void keepEveryMove(bool keep);

public slots:
    void setEnabledThreshold(int id);
    void setThreshold(int value);
    // The renderer's interactive options; they take effect with the next
    // low-steps switch, so no repaint.
    void setEnableFixedLowSteps(bool enable);
    void setEnableProgressiveRefinement(bool enable);
    // Peels the first surface into layers down to the crop depth.
    void on_m_Crop();
    // Zips the last two surfaces into one.
    void on_m_Zip();

signals:
    void releaseMouseOnWidget();
    // Why a stroke built no surface, or a zip joined nothing: a line for
    // the status bar.
    void reformattingMessage(const QString& message);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // The tools rest while a stroke is painted.
    bool toolsAct() const override;

private:
    void resetPaintMask();
    void captureStroke(QMouseEvent* event);
    void paintMaskPixel(int column, int row);
    void endStroke();
    void reportNoSurface(int outcome, bool oneSlice);
    // The frame the renderer drew the surfaces' depth maps in.
    zorvZipOverlap::View zipView() const;
    // The zip over this view's own surface depth maps.
    zorvZipStitcher stitcher();

    zorvRender3D* m_renderer;
    vmath::Vector2<float> m_lastPaintPosition;
    // The paint mask of the widget's size, rows from the bottom, with the
    // size it was made for: a resize in paint mode keeps the old mask.
    std::vector<unsigned char> m_mask_paint;
    int m_maskWidth;
    int m_maskHeight;
    // The simplifier's triangle-quality test guards the smoothing.
    Decimate m_decimate;
    // The surface built by the last release; null when it was discarded.
    zorvHalfMesh* m_mesh_build;
    // Whether every motion event is being delivered for the stroke under
    // way, and the application's setting before it.
    bool m_keepingEveryMove;
    bool m_compressedBefore;
};

#endif
