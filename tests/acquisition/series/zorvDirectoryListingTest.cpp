// Folders as a directory load lists them: regular files once each, in name
// order; what cannot or need not be read is passed over with the reason,
// and nothing but the folders is opened.

#include "zorvDirectoryListing.h"
#include "AcquisitionTestSupport.h"
#include "ScratchDirectory.h"
#include "SyntheticDicom.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using zorvtest::load;
using zorvtest::loadError;

namespace {

// An ofstream makes no folders, so the parent of name must exist. One byte is enough, as the
// listing tests compare names and never parse the content.
void touch(const std::string& name)
{
    std::ofstream(name) << "x";
}

// The target is stored as written and need not exist. A relative one is resolved from the folder
// that holds the link, not from the working directory.
void link(const std::string& target, const std::string& name)
{
    std::filesystem::create_symlink(target, name);
}

// Opening a FIFO for reading blocks until a writer comes, so a walk or load that opened this one
// would hang instead of failing. ASSERT_EQ needs a void function, and a failure returns from this
// helper alone, not from the calling test.
void fifo(const std::string& name)
{
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
}

// Plain pairs let one EXPECT_EQ compare names, reasons and their order together, and print them on
// a mismatch.
std::vector<std::pair<std::string, std::string>> skippedOf(const zorvDirectoryListing& listing)
{
    std::vector<std::pair<std::string, std::string>> skipped;
    for (const auto& entry : listing.skipped())
        skipped.emplace_back(entry.name, entry.reason);
    return skipped;
}

TEST(zorvDirectoryListingTest, ListsEveryFileOnceFolderByFolderInNameOrder)
{
    ScratchDirectory dir;
    // Created out of order on purpose, so that the expected order cannot come from creation.
    for (const char* name : {"b.dcm", "a.dcm", "sub/c.dcm", "sub/a.dcm", "sub/deeper/x", "z.dcm", ".hidden"})
        touch(dir.file(name));

    const zorvDirectoryListing listing(dir.path());

    const std::string& d = dir.path();
    // A folder's content stands where its own name sorts: sub falls between b.dcm and z.dcm, and
    // deeper after c.dcm. The dot of .hidden sorts before the letters.
    EXPECT_EQ(listing.files(), (std::vector<std::string>{d + "/.hidden", d + "/a.dcm", d + "/b.dcm", d + "/sub/a.dcm",
                                                         d + "/sub/c.dcm", d + "/sub/deeper/x", d + "/z.dcm"}));
    EXPECT_TRUE(listing.skipped().empty());
    EXPECT_EQ(listing.describeSkipped(), "");
}

// Links to nothing, to themselves, to a device, back into the tree or out
// of it, a FIFO and a second name of a file: none ends the walk, none is
// read, and the walk never leaves the folder.
TEST(zorvDirectoryListingTest, PassesOverWhatIsNoFileToReadAndSaysWhy)
{
    ScratchDirectory dir;
    ScratchDirectory elsewhere;
    const std::string& d = dir.path();
    touch(dir.file("a.dcm"));
    touch(elsewhere.file("outside.dcm"));
    // The leading digits sort these entries before a.dcm, so the walk has to get past them before
    // it finds its first file.
    link("missing.dcm", dir.file("0-dangling"));
    fifo(dir.file("1-fifo"));
    link("/dev/null", dir.file("2-device"));
    link("3-loop", dir.file("3-loop"));
    link(".", dir.file("4-self"));
    // With two links to the folder itself, a walk that followed them would double its paths at
    // each level.
    link(".", dir.file("5-self-again"));
    // From sub, \"..\" is the listed folder itself, hence a repeat; the same target in v-parent,
    // one level up, leads outside.
    link("..", dir.file("sub/up"));
    touch(dir.file("sub/b.dcm"));
    link(elsewhere.file("outside.dcm"), dir.file("t-outside"));
    link(elsewhere.path(), dir.file("u-outside-folder"));
    link("..", dir.file("v-parent"));
    link("sub", dir.file("w-inner"));
    // Both twins sort after a.dcm, so the plain name is the one listed and the one their reasons
    // give.
    link("a.dcm", dir.file("z-twin"));
    link("../a.dcm", dir.file("sub/z-twin"));

    const zorvDirectoryListing listing(d);

    const std::string out = ", outside the folder";
    // The reasons give resolved targets, and the scratch path may itself run through a link, so
    // the expected text is resolved too.
    const std::string e = std::filesystem::canonical(elsewhere.path()).string();
    const std::string parent = std::filesystem::canonical(d + "/..").string();
    EXPECT_EQ(listing.files(), (std::vector<std::string>{d + "/a.dcm", d + "/sub/b.dcm"}));
    using Skip = std::pair<std::string, std::string>;
    EXPECT_EQ(skippedOf(listing), (std::vector<Skip>{
                                      {d + "/0-dangling", "a link to nothing"},
                                      {d + "/1-fifo", "not a regular file but a FIFO"},
                                      {d + "/2-device", "a link to /dev/null" + out},
                                      {d + "/3-loop", "a link that loops"},
                                      {d + "/4-self", "a folder listed already"},
                                      {d + "/5-self-again", "a folder listed already"},
                                      {d + "/sub/up", "a folder listed already"},
                                      {d + "/sub/z-twin", "the same file as " + d + "/a.dcm"},
                                      {d + "/t-outside", "a link to " + e + "/outside.dcm" + out},
                                      {d + "/u-outside-folder", "a link to " + e + out},
                                      {d + "/v-parent", "a link to " + parent + out},
                                      {d + "/w-inner", "a folder listed already"},
                                      {d + "/z-twin", "the same file as " + d + "/a.dcm"},
                                  }));
    // Thirteen entries are passed over: with a limit of 2, two are spelled out and the other 11
    // only counted.
    EXPECT_EQ(listing.describeSkipped(2),
              d + "/0-dangling (a link to nothing); " + d + "/1-fifo (not a regular file but a FIFO); and 11 more");
}

constexpr unsigned LISTED_COLUMNS = 4;
constexpr unsigned LISTED_ROWS = 3;

// Slice i lies at position i and holds the value i in all 12 of its pixels, so no two slices share
// a place.
void writeSeries(const ScratchDirectory& dir, int slices)
{
    for (int i = 0; i < slices; ++i)
        SyntheticDicom::image("MR", LISTED_COLUMNS, LISTED_ROWS, i)
            .pixels16(std::vector<std::uint16_t>(LISTED_COLUMNS * LISTED_ROWS, static_cast<std::uint16_t>(i)))
            .write(dir.file("s" + std::to_string(i) + ".dcm"));
}

// Entries that sort before the slices once ended the listing there, and
// two links to the folder itself made it walk without end.
TEST(zorvDirectoryListingTest, SeriesLoadsWholeBesideEntriesThatAreNoFiles)
{
    ScratchDirectory dir;
    writeSeries(dir, 5);
    link("gone.dcm", dir.file("a-dangling"));
    fifo(dir.file("b-fifo"));
    link(".", dir.file("l1"));
    link(".", dir.file("l2"));
    // Read as a file of its own, this second name would put a sixth image at the position of
    // s2.dcm.
    link("s2.dcm", dir.file("s2-again.dcm"));

    const auto record = load(dir.path());

    EXPECT_EQ(record->getDimensions(2), 5u);
}

// A link to the parent once walked the series beside the chosen one, and a
// loop beside it read the neighbours' files as well.
TEST(zorvDirectoryListingTest, LinksOutOfTheFolderLeaveTheNeighboursUnread)
{
    ScratchDirectory parent;
    for (int i = 0; i < 5; ++i)
        SyntheticDicom::image("MR", LISTED_COLUMNS, LISTED_ROWS, i).write(parent.file("series/s" + std::to_string(i)));
    // Three more images at positions 0 to 2, which the series also fills: reading them would show
    // in the slice count or in a warning.
    for (int i = 0; i < 3; ++i)
        SyntheticDicom::image("CT", LISTED_COLUMNS, LISTED_ROWS, i).write(parent.file("sibling/c" + std::to_string(i)));
    link("..", parent.file("series/up"));
    link("../sibling", parent.file("series/next"));
    link("loop", parent.file("series/loop"));
    // This one resolves to the series folder, not to its parent, so it tests a repeat from below
    // rather than a way out.
    link("..", parent.file("series/sub/back"));

    const auto record = load(parent.path() + "/series");

    EXPECT_EQ(record->getDimensions(2), 5u);
    // Links passed over beside a series that loads give no warning. The call to front() is
    // evaluated only if the assertion fails, when there is a warning to show.
    EXPECT_TRUE(record->getLoadWarnings().empty()) << record->getLoadWarnings().front();
}

TEST(zorvDirectoryListingTest, FolderOfNothingToReadSaysWhatItHolds)
{
    ScratchDirectory dir;
    link("gone.dcm", dir.file("a-dangling"));
    fifo(dir.file("b-fifo"));
    // A regular file, so the listing does not pass it over: the message below names the link and
    // the FIFO but not this one.
    std::ofstream(dir.file("notes.txt")) << "Slices on the second disc.\n";

    const std::string d = dir.path();
    EXPECT_EQ(loadError(d), "zorvDicomReader::importDicomImage -> The directory " + d +
                                " holds no DICOM file! Passed over: " + d + "/a-dangling (a link to nothing); " + d +
                                "/b-fifo (not a regular file but a FIFO)");
}

} // namespace
