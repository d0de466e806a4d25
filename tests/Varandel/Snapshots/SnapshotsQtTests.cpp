// The snapshot's images as Qt draws them offscreen: every file a PNG of the size its composition
// gives, on the backgrounds it names.
#include "Host/Foundation/UserDefaults.h"
#include "Overlays/QtTestApp.h"
#include "Snapshots/SnapshotRig.h"
#include "Varandel/Settings.h"
#include "Varandel/UI/Overlays/SnapshotImages.h"

#include <QImage>

#include <gtest/gtest.h>

namespace varandel {
namespace snapshots_qt_tests {
namespace {

using snapshottest::kAllFiles;
using snapshottest::SnapshotRig;

class SnapshotsQt : public ::testing::Test {
  protected:
    void SetUp() override {
        overlaytest::qtApp();
        Settings::makeShared(std::make_shared<host::InMemoryDefaults>(), brevant::SettingsAccess::readWrite);
    }
    std::shared_ptr<ui::QtSnapshotRenderer> renderer =
        std::make_shared<ui::QtSnapshotRenderer>(std::make_shared<AppearancePreferences>());
};

QImage load(const std::filesystem::path& file) {
    QImage image;
    image.load(QString::fromStdString(file.string()), "PNG");
    return image;
}

int greyLevel(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y));
}

TEST_F(SnapshotsQt, AFullRunWritesSeventeenPNGsOfTheirSizesAndASecondRunTheSame) {
    SnapshotRig rig(renderer, {3});
    ASSERT_EQ(rig.run(), kAllFiles);
    for (const auto& name : kAllFiles) {
        const QImage image = load(rig.folder / name);
        EXPECT_FALSE(image.isNull()) << name << " is a PNG";
    }
    struct Case {
        std::string file;
        int width, height; // pixels
    };
    // One column of three windows, labels off. Classic: a 44-point tile collapsed (60 × 60 bar) and
    // 52-point chips in three rows expanded (68 × 180); glass around 48-point icons: 60-point tiles,
    // 10-point paddings, 6 between rows (80 × 80 and 80 × 212). Each with 24 around, at scale 2.
    for (const Case& c :
         {Case{"timeline-classic.png", 216, 216}, Case{"timeline-classic-expanded.png", 232, 456},
          Case{"timeline-glass.png", 256, 256}, Case{"timeline-glass-expanded.png", 256, 520},
          Case{"timeline-keys.png", 232, 456}, Case{"focus-border.png", 386, 246},
          Case{"menu-bar-icons.png", 596, 176}, Case{"overview.png", 1440, 900},
          Case{"overview-search.png", 1440, 900}}) {
        const QImage image = load(rig.folder / c.file);
        EXPECT_EQ(image.width(), c.width) << c.file;
        EXPECT_EQ(image.height(), c.height) << c.file;
    }
    const QImage welcome = load(rig.folder / "welcome.png");
    EXPECT_EQ(welcome.width(), 620);
    EXPECT_GT(welcome.height(), 300) << "the whole content at its natural height";
    const QImage checklist = load(rig.folder / "welcome-checklist.png");
    EXPECT_EQ(checklist.width(), 2 * (520 + 48));

    EXPECT_EQ(rig.run(), kAllFiles) << "the second run writes the same files again";
}

TEST_F(SnapshotsQt, TheImagesStandOnTheBackgroundsTheyName) {
    SnapshotRig rig(renderer, {1, 2});
    ASSERT_EQ(rig.run(), kAllFiles);
    struct Case {
        std::string file;
        int x, y;
        int grey; // 0...255
    };
    for (const Case& c : {
             Case{"focus-border.png", 2, 2, 51},         // grey 0.2 around
             Case{"focus-border.png", 193, 123, 217},    // the placeholder window, grey 0.85
             Case{"menu-bar-icons.png", 2, 170, 235},    // the light row at the bottom, grey 0.92
             Case{"menu-bar-icons.png", 2, 5, 41},       // the dark row on top, grey 0.16
             Case{"coffee-button-dark.png", 4, 4, 41},   // grey 0.16
             Case{"coffee-button-light.png", 4, 4, 242}, // grey 0.95
             Case{"welcome-checklist.png", 4, 4, 41},    // grey 0.16
             Case{"timeline-keys.png", 4, 4, 26},        // the margin, grey 0.1
         }) {
        const QImage image = load(rig.folder / c.file);
        ASSERT_FALSE(image.isNull()) << c.file;
        EXPECT_NEAR(greyLevel(image, c.x, c.y), c.grey, 1) << c.file << " at " << c.x << "," << c.y;
    }
    // The look images' margin is the purple to indigo wash: more blue than green in a corner.
    const QImage classic = load(rig.folder / "timeline-classic.png");
    const QRgb corner = classic.pixel(2, 2);
    EXPECT_GT(qBlue(corner), qGreen(corner) + 80);
    // The icons of the light row are black, of the dark row white.
    const QImage icons = load(rig.folder / "menu-bar-icons.png");
    int darkest = 255, lightest = 0;
    for (int y = 176 - 12 - 64; y < 176 - 12; ++y)
        for (int x = 10; x < 90; ++x)
            darkest = std::min(darkest, greyLevel(icons, x, y));
    for (int y = 12; y < 12 + 64; ++y)
        for (int x = 10; x < 90; ++x)
            lightest = std::max(lightest, greyLevel(icons, x, y));
    EXPECT_LT(darkest, 40);
    EXPECT_GT(lightest, 215);
}

TEST_F(SnapshotsQt, EncodingANullImageGivesNoPicture) {
    EXPECT_FALSE(ui::encodePNG(QImage()).has_value());
    QImage one(2, 2, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::red);
    const auto png = ui::encodePNG(one);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->substr(1, 3), "PNG");
}

} // namespace
} // namespace snapshots_qt_tests
} // namespace varandel
