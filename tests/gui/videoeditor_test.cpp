/*
 * Tests VideoEditor through its preview label and child widgets, covering defaults, the own-image
 * background, station defaults, path handling and bitrate limits. The helpers read the 400 x 225
 * preview as RGB32 and count pixels, either those that differ between two previews or those near a
 * colour. This lets the checks tolerate slight edge differences between two drawings of the same
 * picture. Images are written as PNG files into a TempDir per test, and the editor is fed either
 * through its widgets or through setSettings.
 */
#include "gui/settings/videoeditor.h"
#include "tests/gui/settingsfixture.h"
#include "tests/support/tempdir.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QSpinBox>

#include <sys/stat.h>

namespace {

using kestrelux::VideoSettings;
using kestrelux::gui::VideoEditor;

// Converting to RGB32 makes pixel() comparisons independent of the pixmap's own format.
QImage preview(const VideoEditor& editor)
{
    return qwtest::child<QLabel>(&editor, "preview")
        ->pixmap()
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Preview rectangles in preview pixels (the picture is 960 x 540 scaled to 400 x 225).
const QRect kEqualizerArea(17, 190, 366, 25);
// The region where the station logo colour and a typed title show up in the tests below.
const QRect kHeadingArea(200, 0, 200, 70);

// How many pixels of the area differ between two previews.
int changedPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++changed;
    return changed;
}

// Text edges may come out a shade apart between two drawings of the same picture.
bool samePicture(const QImage& a, const QImage& b)
{
    // Up to 399 of the 90,000 preview pixels may differ and still count as the same picture.
    const int changed = changedPixels(a, b, QRect(0, 0, 400, 225));
    EXPECT_LT(changed, 400);
    return changed < 400;
}

// Pixels of the bottom strip in the colours of the level display's bars.
int barPixels(const QImage& image)
{
    int count = 0;
    for (int y = kEqualizerArea.top(); y <= kEqualizerArea.bottom(); ++y) {
        for (int x = kEqualizerArea.left(); x <= kEqualizerArea.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as bar colour when green is above 150, blue above 120 and red below
            // 120.
            if (c.green() > 150 && c.red() < 120 && c.blue() > 120) ++count;
        }
    }
    return count;
}

// How many pixels of the area are close to the colour.
int pixelsNear(const QImage& image, const QRect& area, QColor colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel must lie within 23 of the target, so for QColor(220, 20, 20) any red
            // from 197 to 243 matches.
            if (std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24 &&
                std::abs(c.blue() - colour.blue()) < 24)
                ++count;
        }
    }
    return count;
}

// Writes a uniformly filled PNG into dir and returns its path. The save is checked as an
// expectation, so a failure is reported but the path still comes back.
std::string writeImage(const qwtest::TempDir& dir, const std::string& name, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    const std::string path = dir.file(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

bool rowEnabled(const VideoEditor& editor, const char* field)
{
    auto* widget = qwtest::child<QWidget>(&editor, field);
    // A picker's line edit sits in its row widget; the row and its label are what the form switches.
    auto* form = static_cast<QFormLayout*>(editor.layout());
    // If the field is not itself in the form, its parent row widget is.
    QWidget* row = form->indexOf(widget) >= 0 ? widget : widget->parentWidget();
    QWidget* label = form->labelForField(row);
    // The row's label must be enabled exactly when the row is.
    if (label && label->isEnabled() != row->isEnabled()) ADD_FAILURE() << "label of " << field << " differs";
    return row->isEnabled();
}

TEST(VideoEditor, ANewEditorPreviewsTheCardWithTheEqualizerAndItsPlaceholders)
{
    VideoEditor editor;
    EXPECT_EQ(qwtest::child<QLineEdit>(&editor, "title")->placeholderText(),
              "empty: the station name of the server");
    EXPECT_EQ(qwtest::child<QLineEdit>(&editor, "slogan")->placeholderText(), "optional");
    // There is no logo placeholder until station defaults supply a logo.
    EXPECT_EQ(qwtest::child<QLineEdit>(&editor, "logoPath")->placeholderText(), "");
    EXPECT_TRUE(qwtest::child<QRadioButton>(&editor, "nowPlaying")->isChecked());
    EXPECT_EQ(qwtest::child<QSpinBox>(&editor, "videoBitrate")->value(), 2500);
    const QImage withBars = preview(editor);
    ASSERT_EQ(withBars.size(), QSize(400, 225));

    qwtest::child<QCheckBox>(&editor, "equalizer")->setChecked(false);
    const QImage withoutBars = preview(editor);
    // The sample bars, in the green to blue of the level display, fill the bottom strip.
    EXPECT_GT(barPixels(withBars), 2000);
    EXPECT_EQ(barPixels(withoutBars), 0);

    qwtest::child<QCheckBox>(&editor, "equalizer")->setChecked(true);
    EXPECT_TRUE(samePicture(preview(editor), withBars));
    // Toggling back restores the picture, and settings() still equals a default VideoSettings.
    EXPECT_EQ(editor.settings(), VideoSettings{});
}

TEST(VideoEditor, OwnImageFillsThePreviewAndGreysTheCardRows)
{
    qwtest::TempDir dir;
    const std::string red = writeImage(dir, "red.png", QSize(960, 540), QColor(220, 20, 20));
    VideoEditor editor;
    const QImage card = preview(editor);
    auto* own = qwtest::child<QRadioButton>(&editor, "ownImage");
    own->setChecked(true);
    // Without an image the card stays, all the same the card's rows are off.
    EXPECT_TRUE(samePicture(preview(editor), card));
    EXPECT_TRUE(rowEnabled(editor, "imagePath"));
    for (const char* field : {"logoPath", "title", "slogan", "equalizer"})
        EXPECT_FALSE(rowEnabled(editor, field)) << field;

    auto* path = qwtest::child<QLineEdit>(&editor, "imagePath");
    path->setText(QString::fromStdString(red));
    EXPECT_TRUE(samePicture(preview(editor), card));  // a typed path waits for the end of editing
    // Emitting editingFinished by hand is what makes the editor load the typed path.
    emit path->editingFinished();
    const QImage filled = preview(editor);
    // 400 * 225 = 90,000, so every preview pixel must be near the image's red.
    EXPECT_EQ(pixelsNear(filled, QRect(0, 0, 400, 225), QColor(220, 20, 20)), 400 * 225);

    qwtest::child<QRadioButton>(&editor, "nowPlaying")->setChecked(true);
    EXPECT_TRUE(samePicture(preview(editor), card));
    // Back on now-playing, the image row is off and the card rows are on again.
    EXPECT_FALSE(rowEnabled(editor, "imagePath"));
    for (const char* field : {"logoPath", "title", "slogan", "equalizer"})
        EXPECT_TRUE(rowEnabled(editor, field)) << field;
}

TEST(VideoEditor, AnUnreadableImageKeepsTheCardForTheEditorsLife)
{
    qwtest::TempDir dir;
    const std::string path = dir.file("later.png");
    {
        QFile broken(QString::fromStdString(path));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
    }
    VideoEditor editor;
    const QImage card = preview(editor);
    // The settings name a file that exists but does not decode as an image, so the card stays.
    VideoSettings settings;
    settings.background = "image";
    settings.imagePath = path;
    editor.setSettings(settings);
    EXPECT_TRUE(samePicture(preview(editor), card));

    writeImage(dir, "later.png", QSize(960, 540), QColor(20, 20, 220));
    // Even after a valid PNG replaces the file, the same editor keeps showing the card for that
    // path.
    emit qwtest::child<QLineEdit>(&editor, "imagePath")->editingFinished();
    EXPECT_TRUE(samePicture(preview(editor), card));

    // A new editor reads the now-valid file and fills the preview with its blue.
    VideoEditor fresh;
    fresh.setSettings(settings);
    EXPECT_EQ(pixelsNear(preview(fresh), QRect(0, 0, 400, 225), QColor(20, 20, 220)), 400 * 225);
}

TEST(VideoEditor, APathThatIsNoRegularFileIsNeverOpened)
{
    qwtest::TempDir dir;
    const std::string fifo = dir.file("pipe.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    VideoEditor editor;
    const QImage card = preview(editor);
    // Both a pipe and the folder itself are tried, each as the background image and as the logo.
    for (const std::string& path : {fifo, dir.path()}) {
        VideoSettings settings;
        settings.background = "image";
        settings.imagePath = path;
        settings.logoPath = path;
        editor.setSettings(settings);  // opening the pipe would wait for a writer for ever
        EXPECT_TRUE(samePicture(preview(editor), card)) << path;
    }
}

TEST(VideoEditor, StationDefaultsFillThePlaceholdersAndThePreview)
{
    qwtest::TempDir dir;
    const std::string logo = writeImage(dir, "logo.png", QSize(200, 200), QColor(30, 200, 30));
    VideoEditor editor;
    const QImage plain = preview(editor);
    EXPECT_EQ(pixelsNear(plain, kHeadingArea, QColor(30, 200, 30)), 0);

    // An empty slogan leaves the 'optional' placeholder. A logo path sets the logo placeholder and
    // draws the logo's green into the heading area.
    editor.setStationDefaults("Radio Sunshine", "", QString::fromStdString(logo));
    EXPECT_EQ(qwtest::child<QLineEdit>(&editor, "title")->placeholderText(), "Radio Sunshine");
    EXPECT_EQ(qwtest::child<QLineEdit>(&editor, "slogan")->placeholderText(), "optional");
    EXPECT_EQ(qwtest::child<QLineEdit>(&editor, "logoPath")->placeholderText(), "empty: the station logo");
    const QImage withStation = preview(editor);
    EXPECT_GT(pixelsNear(withStation, kHeadingArea, QColor(30, 200, 30)), 100);
    // More than 800 heading pixels change once the station name and logo are drawn.
    EXPECT_GT(changedPixels(plain, withStation, kHeadingArea), 800);

    // With no logo path, the logo placeholder empties again and the green leaves the heading.
    editor.setStationDefaults("Radio Sunshine", "All day", "");
    EXPECT_EQ(qwtest::child<QLineEdit>(&editor, "slogan")->placeholderText(), "All day");
    EXPECT_EQ(qwtest::child<QLineEdit>(&editor, "logoPath")->placeholderText(), "");
    EXPECT_EQ(pixelsNear(preview(editor), kHeadingArea, QColor(30, 200, 30)), 0);

    // Typing a title redraws at once, and the typed title replaces the station's.
    const QImage before = preview(editor);
    qwtest::child<QLineEdit>(&editor, "title")->setText("Another title");
    EXPECT_GT(changedPixels(before, preview(editor), kHeadingArea), 400);
    // A title of only spaces counts as empty, so the station name is drawn again and the picture
    // matches the earlier one.
    qwtest::child<QLineEdit>(&editor, "title")->setText("  ");
    EXPECT_TRUE(samePicture(preview(editor), before));
}

TEST(VideoEditor, LoadsAndReadsBackTheRecord)
{
    VideoSettings stored;
    stored.enabled = false;
    stored.background = "Image";  // only the exact word chooses the own image
    stored.imagePath = "  /a/b.png ";
    stored.logoPath = " /c.png";
    stored.title = " Night show ";
    stored.slogan = "\tlate\t";
    stored.equalizer = false;
    stored.videoBitrateKbps = 4000;
    VideoEditor editor;
    editor.setSettings(stored);
    EXPECT_TRUE(qwtest::child<QRadioButton>(&editor, "nowPlaying")->isChecked());
    const VideoSettings back = editor.settings();
    // enabled comes back true although false was stored.
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.background, "nowplaying");
    // Paths and texts come back trimmed of spaces and tabs.
    EXPECT_EQ(back.imagePath, "/a/b.png");
    EXPECT_EQ(back.logoPath, "/c.png");
    EXPECT_EQ(back.title, "Night show");
    EXPECT_EQ(back.slogan, "late");
    EXPECT_FALSE(back.equalizer);
    EXPECT_EQ(back.videoBitrateKbps, 4000);

    stored.background = "image";
    editor.setSettings(stored);
    EXPECT_EQ(editor.settings().background, "image");
}

TEST(VideoEditor, TheBitrateStaysWithin300And8000)
{
    struct Case {
        int maximum;  // 0: not set
        int stored;
        int shown;
    };
    // A stored 9000 is clamped to 8000 and 100 to 300. A maximum of 6000 lowers the ceiling, so
    // 7000 shows as 6000, while a maximum of 51000 cannot lift it above 8000. 2501 passes
    // unchanged.
    for (const Case c : {Case{0, 9000, 8000}, Case{51000, 9000, 8000}, Case{0, 100, 300},
                         Case{6000, 7000, 6000}, Case{0, 2501, 2501}}) {
        VideoEditor editor;
        if (c.maximum) editor.setMaximumBitrate(c.maximum);
        VideoSettings stored;
        stored.videoBitrateKbps = c.stored;
        editor.setSettings(stored);
        EXPECT_EQ(editor.settings().videoBitrateKbps, c.shown) << c.stored;
    }
    VideoEditor editor;
    editor.setMaximumBitrate(51000);
    // The spin box itself keeps 8000 as its maximum.
    EXPECT_EQ(qwtest::child<QSpinBox>(&editor, "videoBitrate")->maximum(), 8000);
}

}  // namespace
