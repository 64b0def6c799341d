#ifndef ZORV_ZORVSLICEOVERLAY_H
#define ZORV_ZORVSLICEOVERLAY_H

#include <memory>
#include <string>

class zorvAcquisition;
class zorvTextRenderer;

// The texts over a slice view, the same in the study tabs and the
// registration tab: the slice line, the orientation letters of the left and
// right edges, the slab thickness, the volume's acquisition texts and the
// view's name. Items keep their order: 0 slice line, 1 and 2 letters, 3 slab,
// 4 institution, 5 model, 6 series, 7 patient ID, 8 birth date, 9 study,
// 10 view name.
class zorvSliceOverlay {
public:
    zorvSliceOverlay();
    ~zorvSliceOverlay();

    zorvSliceOverlay(const zorvSliceOverlay&) = delete;
    zorvSliceOverlay& operator=(const zorvSliceOverlay&) = delete;

    // Loads the font and adds the items; the view's context is current.
    // The acquisition texts come from `volume`, empty without one.
    void initialize(const zorvAcquisition* volume, int sliceAxis, bool neurological);
    // The slice line and the letters, and the places that follow the window
    // size. Before initialize the items do not exist and nothing changes.
    void update(int slice, int sliceCount, int sliceAxis, bool neurological, int width, int height);
    void setGrid(int width, int height);
    // Item 0 as it stands, "Im: n/N" and the view's suffix; empty before
    // initialize.
    std::string sliceLabel() const;
    // Draws over the whole window with blending.
    void render(int width, int height);

private:
    std::unique_ptr<zorvTextRenderer> m_text;
};

#endif
