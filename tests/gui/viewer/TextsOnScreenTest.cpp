// The texts of a study's files drawn whole in its slice views, whatever
// character set the files declare: each compared, pixel for pixel, with
// the same text in UTF-8 drawn alone where the view puts it.

#include "InteractionFixture.h"
#include "QMainWindowZORV.h"
#include "QWidgetOpenGL.h"
#include "SyntheticDicom.h"

#include <QDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct TextCase {
    const char* name;
    const char* characterSet;
    // The Series Description and the Institution Name as the files store
    // them, and as they read.
    std::string description;
    std::string institution;
    const char* descriptionRead;
    const char* institutionRead;
};

const TextCase TEXT_CASES[] = {
    {"latin1", "ISO_IR 100",
     "Gr\xfc\xdf"
     "e",
     "H\xf4pital", u8"Grüße", u8"Hôpital"},
    {"japanese", "\\ISO 2022 IR 87", "\x1b$BF,It\x1b(B axial", "Tokyo", u8"頭部 axial", "Tokyo"},
    {"chinese", "GB18030", "\xcd\xb7\xb2\xbf \xd6\xe1\xce\xbb", "\xd2\xbd\xd4\xba", u8"头部 轴位", u8"医院"},
};

void PrintTo(const TextCase& texts, std::ostream* out)
{
    *out << texts.name;
}

// Where the slice overlay puts them: 15-pixel glyphs, the description 35
// rows down and 5 columns in, the institution 20 rows down at the right
// edge.
constexpr int kGlyphHeight = 15;
constexpr int kGlyphWidth = 6;
constexpr int kDescriptionRow = 35;
constexpr int kDescriptionColumn = 5;
constexpr int kInstitutionRow = 20;

class TextsOnScreen : public zorvtest::InteractionTest, public ::testing::WithParamInterface<TextCase> {
protected:
    std::string writeStudy(const TextCase& texts)
    {
        const std::string directory = scratch.path() + "/" + texts.name;
        for (int z = 0; z < 3; ++z) {
            SyntheticDicom::image("MR", 24, 24, z)
                .text(0x0008, 0x0005, "CS", texts.characterSet)
                .text(0x0008, 0x103E, "LO", texts.description)
                .text(0x0008, 0x0080, "LO", texts.institution)
                .pixels16(std::vector<std::uint16_t>(24 * 24, 0))
                .write(scratch.file(std::string(texts.name) + "/s" + std::to_string(z) + ".dcm"));
        }
        return directory;
    }

    // The white pixels of `text` drawn alone by a text overlay of the view's
    // size, left-aligned at `column` or (for a negative one) right-aligned at
    // the edge: one bit a pixel of the rectangle, rows from the top.
    std::vector<bool> alone(const QImage& view, const char* text, int row, int column, const QRect& box)
    {
        contextWidget()->makeCurrent();
        const zorvtest::TextPlace place{row, std::max(column, 0), column < 0, {1.0f, 1.0f, 1.0f, 1.0f}};
        const std::vector<unsigned char> rgba = zorvtest::textDrawnAlone(view.width(), view.height(), text, place);
        std::vector<bool> bits;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const unsigned char* p =
                    &rgba[(static_cast<std::size_t>(view.height() - 1 - y) * view.width() + x) * 4];
                bits.push_back(p[0] > 160 && p[1] > 160 && p[2] > 160);
            }
        return bits;
    }

    static std::vector<bool> shown(const QImage& view, const QRect& box)
    {
        std::vector<bool> bits;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QRgb p = view.pixel(x, y);
                bits.push_back(qRed(p) > 160 && qGreen(p) > 160 && qBlue(p) > 160);
            }
        return bits;
    }

    static int lit(const std::vector<bool>& bits)
    {
        return static_cast<int>(std::count(bits.begin(), bits.end(), true));
    }
};

TEST_P(TextsOnScreen, TheSliceViewsDrawTheFilesTextsWhole)
{
    const TextCase& texts = GetParam();
    openSeries(writeStudy(texts));
    const QImage axial = frame(view(0, 1));
    ASSERT_FALSE(axial.isNull());

    const QRect description(kDescriptionColumn, kDescriptionRow, 20 * kGlyphWidth, kGlyphHeight);
    const std::vector<bool> reference =
        alone(axial, texts.descriptionRead, kDescriptionRow, kDescriptionColumn, description);
    // Every character is a glyph of its own: an ideograph's cells are lit as
    // a letter's are.
    EXPECT_GT(lit(reference), 8 * static_cast<int>(QString::fromUtf8(texts.descriptionRead).size()));
    EXPECT_EQ(shown(axial, description), reference) << "the description";

    const QRect institution(axial.width() - 12 * kGlyphWidth, kInstitutionRow, 12 * kGlyphWidth, kGlyphHeight);
    const std::vector<bool> institutionAlone = alone(axial, texts.institutionRead, kInstitutionRow, -1, institution);
    EXPECT_GT(lit(institutionAlone), 10);
    EXPECT_EQ(shown(axial, institution), institutionAlone) << "the institution";
}

INSTANTIATE_TEST_SUITE_P(CharacterSets, TextsOnScreen, ::testing::ValuesIn(TEXT_CASES),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

} // namespace
