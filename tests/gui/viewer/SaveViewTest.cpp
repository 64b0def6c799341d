#include "InteractionFixture.h"
#include "WidgetEvents.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPushButton>
#include <QWheelEvent>

namespace {

using zorvtest::InteractionTest;

class SaveViewTest : public InteractionTest {
protected:
    // Saves through the camera button into `name` in the scratch folder.
    QString saveAs(const std::string& name)
    {
        const QString path = QString::fromStdString(scratch.file(name));
        dialogs->saveFiles.push_back(path);
        window->ui->m_pushButtonSaveImage->click();
        return path;
    }
};

TEST_F(SaveViewTest, TheFocusedViewIsSavedInTheFormatOfItsNameAtItsSize)
{
    openHead();

    // Nothing pressed yet: the user is asked to pick a view, after the
    // dialog, and nothing is written.
    const QString early = saveAs("early.png");
    EXPECT_EQ(dialogs->captions.back(), "Save image");
    EXPECT_EQ(dialogs->filters.back(), "Image Files (*.png *.jpg *.bmp)");
    ASSERT_FALSE(dialogs->informations.empty());
    EXPECT_EQ(dialogs->informations.back().title, "Alert message");
    EXPECT_EQ(dialogs->informations.back().text, "Select a window to save the image.");
    EXPECT_FALSE(QFileInfo::exists(early));

    // Slice views at twice their width and height, the 3D view at its own
    // size; the name's extension picks the format.
    struct Case {
        int view;
        const char* name;
        const char* format;
        int scale;
    };
    const Case cases[] = {
        {1, "axial.png", "png", 2},     {3, "coronal.bmp", "bmp", 2},
        {2, "sagittal.jpg", "jpeg", 2}, {0, "head.png", "png", 1}, // turned and zoomed first, below
        {0, "head.jpg", "jpeg", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidgetOpenGL* pressed = view(0, c.view);
        const QPointF centre = pressed->rect().center();
        if (c.view == 0) {
            // What the user made of the view is what gets saved.
            zorvtest::drag(pressed, centre, centre + QPointF(40, 10), 4);
            QWheelEvent notch(centre, pressed->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(pressed, &notch);
        } else {
            zorvtest::click(pressed, centre);
        }
        QApplication::processEvents();
        const QImage shown = frame(pressed);
        const QString path = saveAs(c.name);
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray(c.format));
        const QImage saved = reader.read();
        ASSERT_FALSE(saved.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(saved.size(), shown.size() * c.scale);
        // The picture is the view's: compare it, brought to the view's size,
        // with what the view shows.
        const QImage back = saved.scaled(shown.size()).convertToFormat(QImage::Format_RGB32);
        EXPECT_LT(std::abs(coverage(back, qRgb(0, 0, 0)) - coverage(shown, qRgb(0, 0, 0))), 0.02);
        if (c.scale == 1 && QByteArray(c.format) == "png") {
            EXPECT_EQ(back, shown.convertToFormat(QImage::Format_RGB32));
        }
    }

    // A cancelled dialog writes nothing and says nothing.
    const size_t notices = dialogs->informations.size();
    window->ui->m_pushButtonSaveImage->click();
    EXPECT_EQ(dialogs->informations.size(), notices);
}

} // namespace
