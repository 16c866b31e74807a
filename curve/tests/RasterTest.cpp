// The direct pixel writes of dense curve lines against the painter they
// stand in for: the pixels the painter sets for each line, or nothing at all.

#include "curve/internal/CPixelTarget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <random>
#include <vector>

namespace QEL::VY7::Curve::Test {
namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 120;
// The top byte is full opacity. Format_RGB32 images keep it at 0xFF, so a pixel written directly
// can equal one set by the painter.
constexpr std::uint32_t kInk = 0xFF102030;

// A new QImage has undefined pixels. Without the fill, two images that got the same lines could
// still differ.
QImage Blank() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Draws the reference picture. A null rectangle means no clip; the clip must be set before the
// lines, since it has no effect on what is already drawn.
QImage ByPainter(const std::vector<QLine>& lines, const QRect& clip) {
    QImage image = Blank();
    QPainter painter(&image);
    if (!clip.isNull())
        painter.setClipRect(clip);
    painter.setPen(QPen(QColor::fromRgb(kInk), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    // One call per line: a batch of lines may close gaps where they meet.
    for (const QLine& line : lines)
        painter.drawLines(&line, 1);
    return image;
}

// Draws the same lines through CPixelTarget. The target learns of the clip through the painter
// alone, and every line must be accepted: a false from Line would mean that the line is still to
// be drawn by the painter.
QImage ByTarget(const std::vector<QLine>& lines, const QRect& clip) {
    QImage image = Blank();
    QPainter painter(&image);
    if (!clip.isNull())
        painter.setClipRect(clip);
    CPixelTarget target(&painter);
    EXPECT_TRUE(target.IsValid());
    for (const QLine& line : lines)
        EXPECT_TRUE(target.Line(line, kInk))
            << line.x1() << "," << line.y1() << " " << line.x2() << "," << line.y2();
    return image;
}

// The name becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
struct LineCase {
    const char* name;
    QLine line;
};

class DirectLineTest : public testing::TestWithParam<LineCase> {};

// The whole images are compared, so a pixel too many fails just like a missing one.
TEST_P(DirectLineTest, SetsExactlyThePixelsThePainterSets) {
    const std::vector<QLine> lines{GetParam().line};
    EXPECT_EQ(ByTarget(lines, QRect()), ByPainter(lines, QRect()));
}

// Some lines appear in both directions because the pixels chosen may depend on which end comes
// first. All end points lie within columns 0 to 299 and rows 0 to 119, as Line refuses what
// reaches past the image.
INSTANTIATE_TEST_SUITE_P(Lines, DirectLineTest,
                         testing::Values(LineCase{"Vertical", QLine(10, 10, 10, 60)},
                                         LineCase{"VerticalUpward", QLine(10, 60, 10, 10)},
                                         LineCase{"Horizontal", QLine(5, 7, 250, 7)},
                                         LineCase{"OnePoint", QLine(40, 40, 40, 40)},
                                         LineCase{"SteepNeighbourColumns", QLine(100, 5, 101, 90)},
                                         LineCase{"SteepUpward", QLine(101, 90, 100, 5)},
                                         LineCase{"Diagonal", QLine(0, 0, 119, 119)},
                                         LineCase{"ShallowLeftward", QLine(299, 3, 0, 40)},
                                         LineCase{"LongShallow", QLine(0, 119, 299, 0)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DirectLines, RandomLinesMatchThePainterWithAndWithoutAClip) {
    // The fixed seed gives the same lines on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, kWidth - 1);
    std::uniform_int_distribution<int> y(0, kHeight - 1);
    std::uniform_int_distribution<int> near(-3, 3);
    std::vector<QLine> lines;
    // Three of four lines span at most three columns but may have any height; the fourth goes
    // anywhere. The clamp keeps the near end in the image: a start at column 298 with +3 ends at
    // 299.
    for (int i = 0; i < 400; ++i) {
        const QPoint a(x(random), y(random));
        // Mostly short lines, as a dense curve makes them.
        const QPoint b = i % 4 ? QPoint(std::clamp(a.x() + near(random), 0, kWidth - 1), y(random))
                               : QPoint(x(random), y(random));
        lines.emplace_back(a, b);
    }
    EXPECT_EQ(ByTarget(lines, QRect()), ByPainter(lines, QRect()));
    // The strip covers columns 90 to 149 and rows 20 to 89, so lines fall inside, outside and
    // across its edges. ByTarget expects true for those outside as well: a clip is no reason to
    // refuse a line.
    const QRect strip(90, 20, 60, 70);
    EXPECT_EQ(ByTarget(lines, strip), ByPainter(lines, strip));
}

TEST(DirectLines, LinesReachingPastTheImageAreLeftToThePainter) {
    QImage image = Blank();
    QPainter painter(&image);
    CPixelTarget target(&painter);
    // Column -1 and row 120 each lie just one pixel outside. The comparison at the end shows that
    // a refused line leaves no part of itself behind, so the painter can draw it whole.
    EXPECT_FALSE(target.Line(QLine(-1, 5, 20, 5), kInk));
    EXPECT_FALSE(target.Line(QLine(5, 5, 5, kHeight), kInk));
    painter.end();
    EXPECT_EQ(image, Blank());
}

// Each setting is put back before the next is tried, so that one alone causes each refusal. The
// valid target near the end proves that the painter itself was usable all along. After end() it no
// longer has a device, and the target is invalid again.
TEST(DirectLines, PaintersThatTransformOrDoNotDrawOnAnImageGetNoTarget) {
    QImage image = Blank();
    QPainter painter(&image);
    painter.translate(1, 0);
    EXPECT_FALSE(CPixelTarget(&painter).IsValid());
    painter.resetTransform();
    painter.setOpacity(0.5);
    EXPECT_FALSE(CPixelTarget(&painter).IsValid());
    painter.setOpacity(1.0);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    EXPECT_FALSE(CPixelTarget(&painter).IsValid());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    EXPECT_TRUE(CPixelTarget(&painter).IsValid());
    painter.end();
    EXPECT_FALSE(CPixelTarget(&painter).IsValid());
}

} // namespace
} // namespace QEL::VY7::Curve::Test
