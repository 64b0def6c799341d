/*
 * Turns loaded volumes into windows and keeps these in a list, where their position is their
 * index. A new volume is reduced to grey if it is in colour, equalised, recorded as textures under
 * its id and given to four renderers; the view updater then hears of the finished window. A
 * registration window makes no textures here: it borrows the volumes of two listed windows and
 * owns just its renderers. A replaced transfer function goes to the texture manager and to the
 * renderers of its window.
 */
#include "zorvModel.h"

#include "zorvAbstractRender.h"
#include "zorvAcquisition.h"
#include "zorvAcquisitionFactory.h"
#include "zorvEqualizer.h"
#include "zorvGrayScale.h"
#include "zorvLuminance.h"
#include "zorvOpenGLSharedTextureManager.h"
#include "zorvRenderRegistration2D.h"
#include "zorvRenderRegistration3D.h"
#include "zorvRendererFactory.h"
#include "zorvTFBuffer.h"
#include "zorvViewUpdater.h"
#include "zorvVolumeTexture.h"

#include <GL/glew.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

bool isKnownAcquisition(const zorvAcquisitionAbstract& volume)
{
    return volume.type == MRI_T1_T2_ACQUISITION || volume.type == PET_ACQUISITION || volume.type == CT_ACQUISITION;
}

std::size_t voxelCount(const zorvAcquisition& volume)
{
    return static_cast<std::size_t>(volume.getDimensions(0)) * volume.getDimensions(1) * volume.getDimensions(2);
}

std::size_t bytesPerSample(const zorvAcquisition& volume)
{
    // Must agree with the equaliser, which also reads single bytes up to 8 bits; otherwise
    // checkBuffer would measure the wrong length.
    return volume.getBitsAllocated() <= 8 ? 1 : 2;
}

// The equaliser reads every voxel of the dimensions from the buffer, each of
// `samples` samples.
void checkBuffer(const zorvAcquisition& volume, std::size_t samples = 1)
{
    // A 16-bit volume of 512 x 512 x 100 needs 52428800 bytes; a longer buffer passes.
    if (!volume.getImageBuffer() ||
        volume.getImageBufferLength() < voxelCount(volume) * samples * bytesPerSample(volume)) {
        throw std::runtime_error("zorvModel::createNewWindow -> the voxel buffer is smaller than the volume!");
    }
}

// Every view, the equalisation and the registration read one sample a voxel:
// an RGB volume becomes its luminance, and the user is told that its colour
// is not shown. Other sample counts have no picture the views could show.
void keepLuminanceOfColour(zorvAcquisition& volume)
{
    const unsigned samples = volume.getSamplesPerPixel();
    if (samples <= 1) {
        return;
    }
    if (samples != 3) {
        throw std::runtime_error("zorvModel::createNewWindow -> the volume holds " + std::to_string(samples) +
                                 " samples a pixel, of which no picture can be shown!");
    }
    // The conversion below gets no buffer length, so all three samples of each voxel must be known
    // to be there.
    checkBuffer(volume, samples);
    const std::size_t pixels = voxelCount(volume);
    const auto width = static_cast<unsigned>(bytesPerSample(volume));
    std::unique_ptr<char[]> grey(new char[pixels * width]);
    const zorvLuminance::Range range = zorvLuminance::fromRgb(volume.getImageBuffer(), pixels, width, grey.get());
    // Takes over the colour array, which is freed with delete[] on return, when the record already
    // points to the grey one.
    const std::unique_ptr<char[]> colour(volume.getImageBuffer());
    volume.setImageBuffer(grey.release());
    // The length and the largest value must change with the buffer, since makeTexturesOf checks
    // the one and sizes the equalisation table by the other.
    volume.setImageBufferLength(static_cast<std::uint32_t>(pixels * width));
    volume.setSamplesPerPixel(1);
    volume.setUmin(static_cast<int>(range.smallest));
    volume.setUmax(static_cast<int>(range.largest));
    volume.addLoadWarning("The images are in colour (RGB); every view shows their luminance in grey, the colour is "
                          "not shown.");
}

// The format must describe the bytes in the buffer: GL_RED for the one-byte grey ramp made at
// loading, GL_RGBA for the tables that replace it.
void recordTransferFunction(short id, zorvTFBuffer& buffer, GLenum format)
{
    zorvOpenGLSharedTextureManager::getInstance()->set1DTextureData(id, GL_RGBA, buffer.getBufferSize(), format,
                                                                    GL_UNSIGNED_BYTE, buffer.getTFBuffer(),
                                                                    ZORV_RESOURCE_TRANSFER_FUNCTION);
}

// Equalises the volume, keeps its table in the window and records the
// grey ramp and the equalised voxels as the volume's textures.
void makeTexturesOf(zorvModel::zorvWindow& window, zorvAcquisition& volume)
{
    checkBuffer(volume);
    const int bits = volume.getBitsAllocated();
    std::uint16_t* table = nullptr;
    const unsigned int entries = zorvEqualizer::EqualizeHistogram(
        volume.getDimensions(0), volume.getDimensions(1), volume.getDimensions(2),
        reinterpret_cast<const unsigned short*>(volume.getImageBuffer()), bits, volume.getUmax(), &table);
    // The window owns the table and the record just points to it. The destructor deletes the
    // record in its body, before this member is destroyed.
    window.equalizationMap.reset(table);
    volume.equalizationMap = table;
    // The record counts its entries in 16 bits; a table of 65536 entries
    // gives up its last one rather than reading as empty.
    volume.equalizationMapSize =
        static_cast<std::uint16_t>(std::min<unsigned int>(entries, std::numeric_limits<std::uint16_t>::max()));

    int rampSize = 0;
    unsigned char* ramp = nullptr;
    // Nodes 0 and 2^bits scale to entries 0 and 256 at any depth, so the ramp fills the whole
    // table, from 0 up to 255 / 256 x 255, cut to 254.
    zorvGrayScale::GetGrayScaleTF(4, 0, 1 << bits, &rampSize, &ramp, static_cast<unsigned short>(bits));
    window.transferFunction =
        new zorvTFBuffer(ramp, static_cast<unsigned short>(rampSize), zorvTFBuffer::ZORV_TF_FORMAT_GRAY);
    recordTransferFunction(volume.id, *window.transferFunction, GL_RED);

    auto voxels = zorvVolumeTexture::equalizedVoxels(volume, volume.equalizationMap, volume.equalizationMapSize);
    // After release() nothing here frees the voxels, so the pointer handed over stays valid when
    // this function returns.
    zorvOpenGLSharedTextureManager::getInstance()->set3DTextureData(
        volume.id, GL_R16, volume.getDimensions(0), volume.getDimensions(1), volume.getDimensions(2), GL_RED,
        GL_UNSIGNED_SHORT, voxels.release(), ZORV_RESOURCE_VOLUME);
}

} // namespace

zorvModel::zorvWindow::~zorvWindow()
{
    // The renderers go first because they were given pointers to the two objects deleted after
    // them. A registration window sets neither of those, and its renderers' volumes belong to
    // other windows.
    for (zorvAbstractRender* renderer : renderers) {
        delete renderer;
    }
    delete transferFunction;
    delete acquisition;
}

zorvModel* zorvModel::getInstance()
{
    // Never destroyed: see the class comment.
    static zorvModel* const instance = new zorvModel();
    return instance;
}

void zorvModel::createNewWindow(const std::string& path, const std::string& modality)
{
    zorvAcquisitionParameters parameters;
    parameters.path = path;
    parameters.modality = modality;
    // The factory's raw pointer is wrapped at once, so that the record is freed if a later step
    // throws.
    addVolumeWindow(std::unique_ptr<zorvAcquisitionAbstract>(zorvAcquisitionFactory::createAcquisition(parameters)));
}

void zorvModel::createNewWindow(std::shared_ptr<const zorvSeriesListing> listing, std::size_t index)
{
    addVolumeWindow(
        std::unique_ptr<zorvAcquisitionAbstract>(zorvAcquisitionFactory::createAcquisition(std::move(listing), index)));
}

void zorvModel::addVolumeWindow(std::unique_ptr<zorvAcquisitionAbstract> volume)
{
    // No volume, or one of another type, ends here quietly, whereas a record that cannot be shown
    // throws from makeVolumeWindow.
    if (!volume || !isKnownAcquisition(*volume)) {
        return;
    }
    // The window is listed only once it is complete: an exception while making it leaves the list
    // unchanged, and the updater is called when the window can already be looked up.
    m_windows.push_back(makeVolumeWindow(std::move(volume)));
    zorvViewUpdater::getInstance()->createNewWindow(m_windows.back()->renderers);
}

std::unique_ptr<zorvModel::zorvWindow> zorvModel::makeVolumeWindow(std::unique_ptr<zorvAcquisitionAbstract> volume)
{
    // A second pointer to the object that volume still owns; it stays usable after the release
    // below.
    auto* record = dynamic_cast<zorvAcquisition*>(volume.get());
    if (!record) {
        throw std::runtime_error("zorvModel::createNewWindow -> the loader returned no volume record!");
    }
    // Has to come before the textures, whose buffer check and equalisation count one sample a
    // voxel.
    keepLuminanceOfColour(*record);
    auto window = std::make_unique<zorvWindow>();
    makeTexturesOf(*window, *record);
    // Ownership moves to the window only now, so that until here volume frees the record on an
    // exception.
    window->acquisition = volume.release();
    // The order matters: the main view takes the list as 3D, sagittal, coronal and axial.
    for (zorvRendererType type : {ZORV_RENDERER_3D_GL_330_CORE_TOLVEN, ZORV_RENDERER_2D_SAGITTAL_GL_330_CORE,
                                  ZORV_RENDERER_2D_CORONAL_GL_330_CORE, ZORV_RENDERER_2D_AXIAL_GL_330_CORE}) {
        zorvRendererParameters parameters;
        parameters.type = type;
        zorvAbstractRender* renderer = zorvRendererFactory::createRenderer(parameters);
        renderer->setAcquisition(window->acquisition);
        renderer->setTransferFunction(window->transferFunction);
        window->renderers.push_back(renderer);
    }
    return window;
}

void zorvModel::updateTransferFunctionData(short index, zorvTFBuffer* buffer)
{
    // Takes ownership before any test, so that the buffer is freed on the early return as well.
    std::unique_ptr<zorvTFBuffer> table(buffer);
    zorvWindow* window = getWindow(static_cast<unsigned short>(index));
    // A registration window has no acquisition of its own, so its transfer function is not
    // replaced here.
    if (!window || !window->acquisition || !table) {
        return;
    }
    // The texture manager borrows the bytes until its next upload, so the
    // new table is recorded before the old one goes.
    recordTransferFunction(window->acquisition->id, *table, GL_RGBA);
    delete window->transferFunction;
    window->transferFunction = table.release();
    // The renderers still point to the deleted table, so each must get the new one before it draws
    // again.
    for (zorvAbstractRender* renderer : window->renderers) {
        renderer->setTransferFunction(window->transferFunction);
    }
}

namespace {

// Hands the pair (and the listener) to a registration renderer of either
// kind.
void giveVolumes(zorvAbstractRender* renderer, zorvAcquisitionAbstract* reference, zorvAcquisitionAbstract* floating,
                 RegistrationListener* listener)
{
    // The listener goes to the 3D view alone; the slice views get just the two volumes.
    if (auto* view3D = dynamic_cast<zorvRenderRegistration3D*>(renderer)) {
        view3D->setAcquisition(reference, floating);
        view3D->setRegistrationListener(listener);
    } else if (auto* slice = dynamic_cast<zorvRenderRegistration2D*>(renderer)) {
        slice->setAcquisition(reference, floating);
    }
}

} // namespace

zorvModel::zorvWindow* zorvModel::createAcqRegistrationWindow(int reference, int floating,
                                                              RegistrationListener* listener)
{
    const zorvWindow* referenceWindow = getWindow(reference);
    const zorvWindow* floatingWindow = getWindow(floating);
    // Two different windows are required, each with its own volume, which rules out registration
    // windows as sources.
    if (!referenceWindow || !floatingWindow || reference == floating || !referenceWindow->acquisition ||
        !floatingWindow->acquisition) {
        return nullptr;
    }
    auto window = std::make_unique<zorvWindow>();
    for (zorvRendererType type :
         {ZORV_RENDERER_REGISTRATION_3D_GL_330_CORE, ZORV_RENDERER_REGISTRATION_2D_SAGITTAL_GL_330_CORE,
          ZORV_RENDERER_REGISTRATION_2D_CORONAL_GL_330_CORE, ZORV_RENDERER_REGISTRATION_2D_AXIAL_GL_330_CORE}) {
        zorvRendererParameters parameters;
        parameters.type = type;
        zorvAbstractRender* renderer = zorvRendererFactory::createRenderer(parameters);
        // The renderers borrow both volumes, so the two source windows must outlive their use
        // here.
        giveVolumes(renderer, referenceWindow->acquisition, floatingWindow->acquisition, listener);
        window->renderers.push_back(renderer);
    }
    m_windows.push_back(std::move(window));
    zorvViewUpdater::getInstance()->createNewWindow(m_windows.back()->renderers);
    // The list holds pointers to windows, so this address stays valid when the list grows.
    return m_windows.back().get();
}

zorvModel::zorvWindow* zorvModel::createRegistrationWindow(int reference, int floating)
{
    return createAcqRegistrationWindow(reference, floating, nullptr);
}

int zorvModel::windowCount() const
{
    return static_cast<int>(m_windows.size());
}

zorvModel::zorvWindow* zorvModel::getWindow(int index) const
{
    // Tested while still signed: a negative index cast to size_t would become a huge one.
    if (index < 0 || index >= windowCount()) {
        return nullptr;
    }
    return m_windows[static_cast<std::size_t>(index)].get();
}
