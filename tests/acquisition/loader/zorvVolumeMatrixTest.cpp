// The generated matrices of volumes (tests/fixtures/make_volume_matrix.py,
// make_frame_matrix.py for multi-frame files and modalities, and
// make_encoding_matrix.py for how a file encodes its frames, and
// make_codec_matrix.py for codestreams against their headers): every
// case loaded as the viewer loads it, a file or a folder, against the
// outcome the generator computed from its own parameters: the true volume
// in LPS order, that volume with the warnings it must carry, or a refusal
// whose reason names a file of the case and what is wrong with it.

#include "AcquisitionTestSupport.h"
#include "ValueCases.h"
#include "zorvAcquisition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// matrixCases() reads this while the suite at the end of the file is being instantiated, before
// main runs. Globals of one source file are initialised in the order they are written, so DATA has
// to stay above that instantiation.
const std::string DATA = zorvtest::testData("");
// The folders of the matrices, below DATA.
const char* const MATRICES[] = {"matrix/", "frames-matrix/", "encoding-matrix/", "codec-matrix/"};

// A voxel that must lie where a file puts it.
struct Anchor {
    // Steps along the volume's three axes from its first voxel, in the same axis order as
    // TrueVolume's dims.
    unsigned index[3] = {0, 0, 0};
    double position[3] = {0, 0, 0};
};

// One true volume of a case.
struct TrueVolume {
    unsigned dims[3] = {0, 0, 0};
    double spacing[3] = {0, 0, 0};
    // The axes whose spacing compare() holds against the truth; an axis left false may load with
    // any spacing.
    bool checked[3] = {false, false, false};
    // The voxel that lies at the position the file gives its first one,
    // and the first voxels of other slices, where the file places the
    // volume.
    std::vector<Anchor> anchors;
    // Row k is the direction of axis k, as getDirCos(k, j) gives it.
    double rows[3][3] = {};
    // Real values, not stored samples, in the order of the record's buffer; compare() matches them
    // index by index.
    std::vector<double> values;
};

// A case and its true outcome, as truth.txt gives them.
struct MatrixCase {
    // Below DATA.
    std::string folder;
    std::string label;
    // The file or folder to open, relative to the case's folder.
    std::string load;
    // Names looked for, with their exact case, in the reason of a refusal.
    std::vector<std::string> files;
    // Its files hold no volume: it must be refused.
    bool refusedOnly = false;
    // Each a list of alternatives, any of which a text may hold.
    std::vector<std::vector<std::string>> refusals;
    // Both a demand and a permission: each list must be met by some warning, and a warning that
    // meets none of the lists fails the case.
    std::vector<std::vector<std::string>> warnings;
    // The largest absolute error of a value; the default of 0 asks for exact equality.
    double tolerance = 0;
    unsigned samples = 1;
    // How far a spacing (absolute, where given; else relative) and an
    // anchor may lie from their truth, in mm.
    double spacingNear = 0;
    double anchorNear = 1e-3;
    // The volume in LPS order, and where the case allows it, in the order
    // its file stores it.
    std::vector<TrueVolume> volumes;
};

// GoogleTest finds this overload by the argument's type and prints the folder and label instead of
// the object's raw bytes.
void PrintTo(const MatrixCase& c, std::ostream* os)
{
    *os << c.folder << " " << c.label;
}

// Splits at each bar, so "gap|evenly" gives "gap" and "evenly". An empty text gives an empty list,
// which about() matches with nothing, while an empty item between two bars would match every text.
std::vector<std::string> alternativesOf(const std::string& text)
{
    std::vector<std::string> alternatives;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, '|');)
        alternatives.push_back(item);
    return alternatives;
}

// The file is bare doubles in the machine's own byte order, without a header. Opening it at its
// end makes tellg() its size, so 24 bytes give 3 values; the seek back must come before the read.
std::vector<double> rawValues(const std::string& name)
{
    std::ifstream file(name, std::ios::binary | std::ios::ate);
    std::vector<double> values(std::size_t(file.tellg()) / sizeof(double));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * sizeof(double)));
    return values;
}

// Each line of truth.txt is a key followed by its value, and unknown keys are skipped. If the file
// cannot be read, the case keeps no volume and no "refused" outcome, which the test's first
// assertion rejects.
MatrixCase readCase(const std::string& folder)
{
    MatrixCase c;
    c.folder = folder;
    std::ifstream truth(DATA + folder + "/truth.txt");
    for (std::string line; std::getline(truth, line);) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        std::string rest;
        // Takes the whole remainder of the line, so labels and file names may contain spaces; a
        // key without a value leaves it empty.
        std::getline(in >> std::ws, rest);
        std::istringstream values(rest);
        // The volume that the lines after a "dims" line fill in. It is null until the first
        // "dims", so spacing, checked, anchor, rows and values must follow one.
        TrueVolume* v = c.volumes.empty() ? nullptr : &c.volumes.back();
        if (key == "label")
            c.label = rest;
        else if (key == "load")
            c.load = rest;
        else if (key == "file")
            c.files.push_back(rest);
        else if (key == "refusal")
            c.refusals.push_back(alternativesOf(rest));
        else if (key == "outcome")
            c.refusedOnly = rest == "refused";
        else if (key == "warning")
            c.warnings.push_back(alternativesOf(rest));
        else if (key == "tolerance")
            values >> c.tolerance;
        else if (key == "samples")
            values >> c.samples;
        else if (key == "near")
            values >> c.spacingNear >> c.anchorNear;
        else if (key == "dims") {
            // Starts a new volume, so a second "dims" line begins the alternative in stored order.
            // Growing the vector may move its elements and v still refers to the state before,
            // hence the fresh back() below.
            c.volumes.emplace_back();
            for (unsigned& d : c.volumes.back().dims)
                values >> d;
        } else if (key == "spacing")
            for (double& s : v->spacing)
                values >> s;
        else if (key == "checked")
            for (bool& b : v->checked)
                values >> b;
        else if (key == "anchor" && rest != "-") {
            // One anchor per line: three voxel indices, then the position in mm. A lone "-" stands
            // for no anchor and is passed over.
            Anchor& a = v->anchors.emplace_back();
            for (unsigned& i : a.index)
                values >> i;
            for (double& x : a.position)
                values >> x;
        } else if (key == "rows")
            for (auto& row : v->rows)
                for (double& x : row)
                    values >> x;
        else if (key == "values")
            v->values = rawValues(DATA + folder + "/" + rest);
    }
    return c;
}

// Runs while tests are being registered, where no assertion can report a problem, so a missing
// manifest has to become a case of its own.
std::vector<MatrixCase> matrixCases()
{
    std::vector<MatrixCase> cases;
    for (const std::string matrix : MATRICES) {
        const std::size_t before = cases.size();
        std::ifstream manifest(DATA + matrix + "manifest.txt");
        for (std::string folder; std::getline(manifest, folder);)
            if (!folder.empty())
                cases.push_back(readCase(matrix + folder));
        // A matrix that added nothing gets a placeholder with neither volumes nor a "refused"
        // outcome. It fails the test's first assertion and prints this label, where otherwise the
        // whole matrix would drop out unnoticed.
        if (cases.size() == before) {
            MatrixCase missing;
            missing.folder = matrix + "missing";
            missing.label = "no manifest in " + DATA + matrix + ": run tools/zorv.sh testdata";
            cases.push_back(missing);
        }
    }
    return cases;
}

std::string lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// True if the text contains at least one alternative as a substring, ignoring case: "not evenly
// spaced" is about {"gap", "Evenly"}.
bool about(const std::string& text, const std::vector<std::string>& alternatives)
{
    const std::string low = lower(text);
    return std::any_of(alternatives.begin(), alternatives.end(),
                       [&](const std::string& a) { return low.find(lower(a)) != std::string::npos; });
}

std::string joined(const std::vector<std::string>& items, const char* separator)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : separator) + item;
    return text;
}

// What the loader's refusal lacks, or nothing.
std::string judgeRefusal(const MatrixCase& c, const std::string& reason)
{
    // Refusals may be listed for a case that also has volumes; such a case passes whether it loads
    // truly or is refused for a listed reason. Without any listed, a refusal is a failure.
    if (c.refusals.empty())
        return "refused, although its files hold a volume: " + reason;
    const bool namesFile = std::any_of(c.files.begin(), c.files.end(),
                                       [&](const std::string& f) { return reason.find(f) != std::string::npos; });
    // One matching list is enough here, unlike the warnings, where every list has to be met.
    const bool subject = std::any_of(c.refusals.begin(), c.refusals.end(),
                                     [&](const std::vector<std::string>& r) { return about(reason, r); });
    if (namesFile && subject)
        return "";
    std::string wanted;
    for (const auto& r : c.refusals)
        wanted += (wanted.empty() ? "" : " or ") + joined(r, "|");
    return std::string("refused with a reason that ") + (namesFile ? "" : "names none of its files") +
           (namesFile || subject ? "" : " and ") + (subject ? "" : "is not about " + wanted) + ": " + reason;
}

// What is wrong with the warnings of a loaded volume, or nothing.
std::string judgeWarnings(const MatrixCase& c, const std::vector<std::string>& warnings)
{
    std::string wrong;
    // First the warnings that are missing, then those that nobody expected. One warning may
    // satisfy several lists, so the two counts need not agree.
    for (const auto& wanted : c.warnings)
        if (std::none_of(warnings.begin(), warnings.end(), [&](const std::string& w) { return about(w, wanted); }))
            wrong += "no warning about " + joined(wanted, "|") + "; ";
    for (const std::string& w : warnings)
        if (std::none_of(c.warnings.begin(), c.warnings.end(), [&](const auto& wanted) { return about(w, wanted); }))
            wrong += "a warning without cause: \"" + w + "\"; ";
    if (!wrong.empty())
        wrong += "warnings: [" + joined(warnings, " / ") + "]";
    return wrong;
}

std::vector<double> loadedValues(const zorvAcquisition& record)
{
    // Widened before multiplying, so that the product is not computed in int. A sample count of 0
    // is taken as 1.
    const std::size_t count = std::size_t(record.getDimensions(0)) * record.getDimensions(1) * record.getDimensions(2) *
                              std::max<unsigned short>(1, record.getSamplesPerPixel());
    std::vector<double> values(count);
    if (record.getBitsAllocated() == 8) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(record.getImageBuffer());
        // Bounded by the buffer as well as by the dimensions: values beyond a short buffer stay 0
        // instead of being read out of bounds.
        for (std::size_t i = 0; i < count && i < record.getImageBufferLength(); ++i)
            values[i] = zorvtest::trueValueOf(record, bytes[i]);
        return values;
    }
    const std::vector<std::uint16_t> voxels = zorvtest::voxels16(record);
    for (std::size_t i = 0; i < count && i < voxels.size(); ++i)
        values[i] = zorvtest::trueValueOf(record, voxels[i]);
    return values;
}

std::string numbers(const double* values, unsigned count)
{
    std::ostringstream text;
    for (unsigned i = 0; i < count; ++i)
        text << (i ? " " : "") << values[i];
    return text.str();
}

// What differs between a loaded record and a true volume, or nothing.
std::string compare(const zorvAcquisition& record, const TrueVolume& truth, const MatrixCase& c)
{
    std::ostringstream wrong;
    double dims[3], spacing[3], origin[3], rows[9], trueDims[3], trueRows[9];
    for (unsigned short k = 0; k < 3; ++k) {
        dims[k] = record.getDimensions(k);
        trueDims[k] = truth.dims[k];
        spacing[k] = record.getPixelSpacing(k);
        origin[k] = record.getOrigin(k);
        for (unsigned short j = 0; j < 3; ++j) {
            rows[3 * k + j] = record.getDirCos(k, j);
            trueRows[3 * k + j] = truth.rows[k][j];
        }
    }
    // Nothing further is compared once the dimensions differ, since an index would then mean
    // another voxel in each volume.
    if (!std::equal(dims, dims + 3, trueDims)) {
        wrong << "dims " << numbers(dims, 3) << " for " << numbers(trueDims, 3);
        return wrong.str();
    }
    if (record.getSamplesPerPixel() != c.samples)
        wrong << record.getSamplesPerPixel() << " samples per pixel for " << c.samples << "; ";
    for (unsigned k = 0; k < 3; ++k) {
        // The case's own limit is absolute. Without one it is a ten-thousandth of the true spacing
        // but at least 1e-4 mm: 2.5 mm allows 2.5e-4, and 0.5 mm allows 1e-4.
        const double near = c.spacingNear > 0 ? c.spacingNear : 1e-4 * std::max(1.0, truth.spacing[k]);
        // Written as "not within" rather than "greater than", so that a NaN, for which every
        // comparison is false, counts as a difference. The checks below do the same.
        if (truth.checked[k] && !(std::fabs(spacing[k] - truth.spacing[k]) <= near)) {
            wrong << "spacing " << numbers(spacing, 3) << " for " << numbers(truth.spacing, 3) << "; ";
            break;
        }
    }
    for (const Anchor& a : truth.anchors) {
        double placed[3];
        for (unsigned j = 0; j < 3; ++j) {
            placed[j] = origin[j];
            // Origin plus index times spacing along each axis: with origin (-90, -91, -71), unit
            // spacing and axes along the patient's, voxel 0 0 5 lies at (-90, -91, -66).
            for (unsigned k = 0; k < 3; ++k)
                placed[j] += a.index[k] * spacing[k] * rows[3 * k + j];
        }
        double off = 0;
        for (unsigned j = 0; j < 3; ++j)
            off = std::max(off, std::fabs(placed[j] - a.position[j]));
        // The largest deviation of the three coordinates is judged, not the distance. Anchors in
        // other slices also catch a wrong slice direction or spacing, which the first voxel alone
        // cannot show.
        if (!(off <= c.anchorNear)) {
            wrong << "origin " << numbers(origin, 3) << " puts voxel " << a.index[0] << " " << a.index[1] << " "
                  << a.index[2] << " at " << numbers(placed, 3) << " for " << numbers(a.position, 3) << "; ";
            break;
        }
    }
    for (unsigned k = 0; k < 9; ++k)
        if (!(std::fabs(rows[k] - trueRows[k]) <= 1e-4)) {
            wrong << "cosines " << numbers(rows, 9) << " for " << numbers(trueRows, 9) << "; ";
            break;
        }
    const std::vector<double> values = loadedValues(record);
    std::size_t off = 0, first = 0;
    double worst = 0;
    for (std::size_t i = 0; i < values.size() && i < truth.values.size(); ++i) {
        const double error = std::fabs(values[i] - truth.values[i]);
        if (!(error <= c.tolerance)) {
            if (off++ == 0)
                first = i;
            // Once infinite or NaN, the worst error stays non-finite: std::max returns its first
            // argument when a comparison with NaN is false.
            worst = std::isfinite(error) ? std::max(worst, error) : error;
        }
    }
    if (off)
        wrong << off << " of " << values.size() << " values off by up to " << worst << " (first: voxel " << first
              << " holds " << values[first] << " for " << truth.values[first] << "; tolerance " << c.tolerance << ")";
    return wrong.str();
}

class VolumeMatrix : public testing::TestWithParam<MatrixCase> {};

TEST_P(VolumeMatrix, LoadsTheTrueVolumeOrSaysWhatIsWrong)
{
    const MatrixCase& c = GetParam();
    // Rejects a case without any expected outcome, which includes the placeholder of a missing
    // manifest.
    ASSERT_TRUE(c.refusedOnly || !c.volumes.empty()) << c.label;
    SCOPED_TRACE(c.folder + ": " + c.label);
    std::unique_ptr<zorvAcquisition> record;
    try {
        record = zorvtest::load(DATA + c.folder + "/" + c.load);
    } catch (const std::runtime_error& error) {
        const std::string wrong = judgeRefusal(c, error.what());
        EXPECT_TRUE(wrong.empty()) << wrong;
        return;
    }
    ASSERT_FALSE(c.refusedOnly) << "loaded, although its files hold no volume";
    const std::string warnings = judgeWarnings(c, record->getLoadWarnings());
    EXPECT_TRUE(warnings.empty()) << warnings;
    std::string wrong;
    for (const TrueVolume& truth : c.volumes) {
        // Matching any one of the volumes is enough. The differences from each are collected and
        // reported only if none fits.
        const std::string differs = compare(*record, truth, c);
        if (differs.empty())
            return;
        wrong += (wrong.empty() ? "" : "; or, in its stored order: ") + differs;
    }
    ADD_FAILURE() << "not the true volume: " << wrong;
}

std::string caseName(const testing::TestParamInfo<MatrixCase>& info)
{
    // GoogleTest accepts only letters, digits and underscores in these names and requires them to
    // be unique, so folder and label must still differ after the replacement: "matrix/a-1" and
    // "matrix/a_1" with equal labels would collide.
    std::string name = "c" + info.param.folder + "_" + info.param.label;
    std::replace_if(
        name.begin(), name.end(), [](unsigned char ch) { return !std::isalnum(ch); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Generated, VolumeMatrix, testing::ValuesIn(matrixCases()), caseName);

} // namespace
