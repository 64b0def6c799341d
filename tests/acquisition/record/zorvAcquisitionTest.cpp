/*
 * Pins down how the acquisition record behaves at its edges: a bad axis index, texts not yet set,
 * the numbering of records and the printed dump. The warnings are checked by capturing the
 * record's log channel in short scopes, so that each expected text holds just the messages of the
 * calls beside it.
 */
#include "zorvAcquisition.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Getters given a bad axis return 0 and setters change nothing, both with one warning line. The
// origin set at the start shows that the rejected setOrigin(5, ...) left axis 0 at 7.5.
TEST(zorvAcquisitionTest, AxisOutOfRangeIsReportedAndIgnored)
{
    zorvAcquisition record;
    record.setOrigin(0, 7.5);
    {
        const LogCapture err("zorv.acquisition.record", zorvLog::Level::Warning);
        EXPECT_EQ(record.getDimensions(3), 0);
        EXPECT_EQ(err.text(), "zorvAcquisition::getDimensions -> Index out of range! Value = 3\n");
    }
    {
        const LogCapture err("zorv.acquisition.record", zorvLog::Level::Warning);
        record.setOrigin(5, 1.0);
        EXPECT_EQ(err.text(), "zorvAcquisition::setOrigin -> Index out of range! Value = 5\n");
    }
    EXPECT_EQ(record.getOrigin(0), 7.5);
    {
        const LogCapture err("zorv.acquisition.record", zorvLog::Level::Warning);
        // Either index can be the one out of range, so the warning prints both. The two calls
        // share a capture, which also fixes the order of their lines.
        EXPECT_EQ(record.getDirCos(1, 3), 0.0);
        record.setDirCos(3, 0, 1.0);
        EXPECT_EQ(err.text(), "zorvAcquisition::getDirCos -> Index out of range! Value = [1][3]\n"
                              "zorvAcquisition::setDirCos -> Index out of range! Value = [3][0]\n");
    }
    {
        const LogCapture err("zorv.acquisition.record", zorvLog::Level::Warning);
        EXPECT_EQ(record.getPixelSpacing(4), 0.0);
        EXPECT_EQ(err.text(), "zorvAcquisition::getPixelSpacing -> Index out of range! Value = 4\n");
    }
}

TEST(zorvAcquisitionTest, TextsReadEmptyUntilSetAndKeepTheirLastValue)
{
    zorvAcquisition record;
    EXPECT_EQ(record.getPatientID(), "");
    record.setPatientID("");
    EXPECT_EQ(record.getPatientID(), "");
    record.setInstitutionName("first");
    record.setInstitutionName("second");
    EXPECT_EQ(record.getInstitutionName(), "second");
    EXPECT_EQ(record.getStudyDescription(), "");
}

// Relies on no other record being created between these two.
TEST(zorvAcquisitionTest, IdsFollowTheCounter)
{
    const zorvAcquisition first;
    const zorvAcquisition second;
    EXPECT_EQ(second.id, first.id + 1);
}

TEST(zorvAcquisitionTest, DumpNamesTheTypeExceptForCT)
{
    zorvAcquisition record;
    record.path = "/data/ct";
    record.modality = "CT";
    record.type = CT_ACQUISITION;
    std::ostringstream ctDump;
    record.printAttributes(ctDump);
    const std::string ct = ctDump.str();
    EXPECT_NE(ct.find("Acquisition path: /data/ct\nModality: CT\n"), std::string::npos) << ct;
    // The same record is dumped twice, and the type line must appear once the type is no longer
    // CT.
    EXPECT_EQ(ct.find("Type: "), std::string::npos);
    record.type = MRI_T1_T2_ACQUISITION;
    std::ostringstream out;
    record.printAttributes(out);
    EXPECT_NE(out.str().find("Type: MRI_T1_T2_ACQUISITION\n"), std::string::npos);
    EXPECT_NE(out.str().find("umin : 0; umax : 0\n" + std::string(78, '*') + "\n"), std::string::npos);
}

} // namespace
