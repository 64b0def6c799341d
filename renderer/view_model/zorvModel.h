#ifndef ZORV_ZORVMODEL_H
#define ZORV_ZORVMODEL_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RegistrationListener;
class zorvAbstractRender;
class zorvAcquisitionAbstract;
class zorvSeriesListing;
class zorvTFBuffer;

// Turns a path into a volume tab's worth of renderers and owns everything
// behind the tabs: the volumes, their renderers and transfer-function
// buffers. Windows are kept in the order they were made, which is the order
// of the tab bar (first volume, second volume, registration tab), and are
// never removed.
//
// The model lives until the program ends: renderers own GL objects, which
// must not be released after the GL contexts are gone.
class zorvModel {
public:
    // One tab of the model.
    struct zorvWindow {
        zorvWindow() = default;
        ~zorvWindow();
        zorvWindow(const zorvWindow&) = delete;
        zorvWindow& operator=(const zorvWindow&) = delete;

        // The volume of a volume tab (a zorvAcquisition); null in a
        // registration window, which shows volumes of other windows.
        zorvAcquisitionAbstract* acquisition = nullptr;
        // A volume tab: 3D, sagittal, coronal, axial.
        std::vector<zorvAbstractRender*> renderers;
        // The volume's current table; null in a registration window.
        zorvTFBuffer* transferFunction = nullptr;
        // The equalisation table that the volume record points to.
        std::unique_ptr<std::uint16_t[]> equalizationMap;
    };

    static zorvModel* getInstance();

    // Opens a DICOM file or directory: loads and equalises the volume,
    // records its textures, makes its four renderers and hands them to the
    // view updater. Loading errors (std::runtime_error) pass to the caller
    // before any window is made; a volume of no known acquisition type is
    // dropped.
    // modality: of a NIfTI file, the one it is shown as; empty for the one
    // it suggests.
    void createNewWindow(const std::string& path, const std::string& modality = std::string());
    // The same for the series of index in the listing of a folder, loaded
    // from the listing's reading of the folder.
    void createNewWindow(std::shared_ptr<const zorvSeriesListing> listing, std::size_t index);

    // Installs a new table for the volume of window `index`. The model takes
    // the buffer in every case: a window without a volume, or an index
    // outside the list, discards it.
    void updateTransferFunctionData(short index, zorvTFBuffer* buffer);

    // The registration window of the volumes of windows `reference` and
    // `floating`: renderers of types 5, 7, 6 and 8 over both volumes, the
    // listener (not owned, may be null) with the registration 3D renderer.
    // The view updater gets a copy of the list; the main window builds the
    // registration tab itself. Null, with nothing made, when either index
    // names no volume window or both name the same one.
    zorvWindow* createAcqRegistrationWindow(int reference, int floating, RegistrationListener* listener);
    // The same without a listener.
    zorvWindow* createRegistrationWindow(int reference, int floating);

    int windowCount() const;
    // Null for an index outside the list.
    zorvWindow* getWindow(int index) const;

    zorvModel(const zorvModel&) = delete;
    zorvModel& operator=(const zorvModel&) = delete;

private:
    zorvModel() = default;

    std::unique_ptr<zorvWindow> makeVolumeWindow(std::unique_ptr<zorvAcquisitionAbstract> volume);
    // Makes the window of a loaded volume and hands its renderers on; drops
    // a volume of no known acquisition type.
    void addVolumeWindow(std::unique_ptr<zorvAcquisitionAbstract> volume);

    std::vector<std::unique_ptr<zorvWindow>> m_windows;
};

#endif
