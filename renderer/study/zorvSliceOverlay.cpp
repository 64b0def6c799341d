/*
 * Fills a text renderer with the eleven items shown over a slice view and keeps them up to date.
 * initialize adds the items and so fixes their numbers; update then rewrites the slice line and
 * the letters and places what depends on the window's size. It therefore has to run after
 * initialize, and again when the slice, the orientation order or the size changes. render draws
 * what these two have set.
 */
#include "zorvSliceOverlay.h"

#include "zorvAcquisition.h"
#include "zorvGLStateGuard.h"
#include "zorvSliceGeometry.h"
#include "zorvTextRenderer.h"

#include <cstdio>
#include <string>

namespace {

const char* viewName(int axis)
{
    switch (axis) {
    case zorvSliceGeometry::kSagittal:
        return "Sagittal view";
    case zorvSliceGeometry::kCoronal:
        return "Coronal view";
    default:
        return "Axial view";
    }
}

const char* viewSuffix(int axis)
{
    switch (axis) {
    case zorvSliceGeometry::kSagittal:
        return "SAG";
    case zorvSliceGeometry::kCoronal:
        return "COR";
    default:
        return "AXI";
    }
}

// The letters at the left and right edge of the view.
void orientationLetters(int axis, bool neurological, const char** left, const char** right)
{
    // The letters have to agree with the mirroring in zorvSliceGeometry::quadTexCoords, which
    // swaps left and right in neurological order.
    const bool sagittal = axis == zorvSliceGeometry::kSagittal;
    const char* first = sagittal ? "A" : "R";
    const char* second = sagittal ? "P" : "L";
    *left = neurological ? second : first;
    *right = neurological ? first : second;
}

} // namespace

zorvSliceOverlay::zorvSliceOverlay() : m_text(std::make_unique<zorvTextRenderer>())
{
}

// Defaulted here and not in the header, because std::unique_ptr needs the complete
// zorvTextRenderer to delete it and the header only declares it.
zorvSliceOverlay::~zorvSliceOverlay() = default;

void zorvSliceOverlay::initialize(const zorvAcquisition* volume, int sliceAxis, bool neurological)
{
    m_text->initialize();
    m_text->setDefaultSize(15, 6);

    auto text = [volume](std::string (zorvAcquisition::*getter)() const) {
        // Without a volume the text is empty but its item is still added, so the numbering holds.
        return volume != nullptr ? (volume->*getter)() : std::string();
    };
    const char* left = nullptr;
    const char* right = nullptr;
    orientationLetters(sliceAxis, neurological, &left, &right);
    const auto slicedAxis = static_cast<unsigned short>(zorvSliceGeometry::slicedVolumeAxis(sliceAxis));
    const double spacing = volume != nullptr ? volume->getPixelSpacing(slicedAxis) : 0.0;
    // Bounded: a spacing too wide for the item is cut short, never overrun.
    char slab[30];
    std::snprintf(slab, sizeof slab, "Slab: %.3fmm", spacing);

    // Items are addressed by the order of the addText calls, here and in update and sliceLabel;
    // one added in between would shift those after it. Items 1, 2, 3, 7 and 8 get no origin here,
    // since theirs depends on the window and comes from update.
    m_text->addText("Im: 0/0");
    m_text->setTextOrigin(20, 5, 0);
    m_text->setTextColor(0.0f, 1.0f, 0.0f, 1.0f, 0);
    m_text->addText(left);
    m_text->setTextColor(1.0f, 1.0f, 0.0f, 1.0f, 1);
    m_text->addText(right);
    m_text->setTextColor(1.0f, 1.0f, 0.0f, 1.0f, 2);
    m_text->addText(slab);
    m_text->addText(text(&zorvAcquisition::getInstitutionName).c_str());
    m_text->setTextOrigin(20, 0, 4);
    m_text->rightAligneText(4, 0);
    m_text->addText(text(&zorvAcquisition::getManufacturesModel).c_str());
    m_text->setTextOrigin(35, 0, 5);
    m_text->rightAligneText(5, 5);
    m_text->addText(text(&zorvAcquisition::getSeriesDescription).c_str());
    m_text->setTextOrigin(35, 5, 6);
    m_text->addText(("ID: " + text(&zorvAcquisition::getPatientID)).c_str());
    m_text->addText(("Birth: " + text(&zorvAcquisition::getPatientBirthDate)).c_str());
    m_text->addText(("Study: " + text(&zorvAcquisition::getStudyDescription)).c_str());
    m_text->setTextOrigin(5, 5, 9);
    m_text->addText(viewName(sliceAxis));
    m_text->setTextOrigin(5, 0, 10);
    m_text->rightAligneText(10, 5);
}

void zorvSliceOverlay::update(int slice, int sliceCount, int sliceAxis, bool neurological, int width, int height)
{
    char label[50];
    std::snprintf(label, sizeof label, "Im: %i/%i %s", slice, sliceCount, viewSuffix(sliceAxis));
    m_text->changeText(label, 0);
    const char* left = nullptr;
    const char* right = nullptr;
    orientationLetters(sliceAxis, neurological, &left, &right);
    m_text->changeText(left, 1);
    m_text->changeText(right, 2);

    const auto w = static_cast<unsigned short>(width);
    const auto h = static_cast<unsigned short>(height);
    // The vertical place comes first. At 800 x 600 the letters go to (300, 5) and (300, 790) and
    // the slab text to (580, 5).
    m_text->setTextOrigin(static_cast<unsigned short>(h / 2), 5, 1);
    m_text->setTextOrigin(static_cast<unsigned short>(h / 2), static_cast<unsigned short>(w - 10), 2);
    m_text->setTextOrigin(static_cast<unsigned short>(h - 20), 5, 3);
    m_text->setTextOrigin(static_cast<unsigned short>(h - 35), 5, 7);
    m_text->rightAligneText(7, 5);
    m_text->setTextOrigin(static_cast<unsigned short>(h - 20), 5, 8);
    m_text->rightAligneText(8, 5);
}

void zorvSliceOverlay::setGrid(int width, int height)
{
    m_text->setGrid(static_cast<unsigned short>(width), static_cast<unsigned short>(height));
}

std::string zorvSliceOverlay::sliceLabel() const
{
    const zorvTextRenderer::_text_info* label = m_text->getTextInfo(0);
    return label != nullptr && label->text != nullptr ? std::string(label->text) : std::string();
}

void zorvSliceOverlay::render(int width, int height)
{
    zorvGLStateGuard state;
    state.enable(GL_BLEND);
    state.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    state.disable(GL_CULL_FACE);
    // Depths already in the buffer cannot hide the texts while the test is off.
    state.disable(GL_DEPTH_TEST);
    // The whole window, not the square slice viewport, because update works out the origins from
    // the full width and height.
    state.viewport(0, 0, width, height);
    m_text->render();
}
