// Printing a page of curves: the printer set up by name, and a PDF printer
// that works without a screen, checked with poppler's pdfinfo and pdftotext.

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <filesystem>

#include <unistd.h>

namespace QEL::VY7::Curve::Test {
namespace {

// Runs a command line tool and returns what it wrote to standard output. The checks are EXPECT
// because the ASSERT macros work only in functions that return void. After a failure the caller
// therefore goes on with whatever output there is, and its own checks fail too.
QString RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // False also when the program could not be started, for example because it is not installed,
    // and not just after the 30 seconds.
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString() << " did not run";
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

class PrintFixture : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Within one process the tests share the name, so TearDown has to remove the
        // folder before the next SetUp.
        m_dir = std::filesystem::temp_directory_path() / ("curve-print-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        const CKXRect rect(0, 0, 1160, 400);
        m_window.SetDrawRect(&rect);
        m_window.SetTitleWidth(160);
        m_window.SetBackgroundColor(0xFFFFFF);
        // The fraction 22.5 / 24 of a day puts time 0 at 22:30:00. The PDF test relies on it: the
        // label 22:30:05 stands for 5000 ms on the axis.
        m_window.SetHAxisBase(45000.0 + 22.5 / 24.0);
        m_window.SetHAxisRange(0, 30000);
        m_window.EnableDrawTime(1);
        // The event added below uses the same code 0x0501; that is how this caption gets onto the
        // printed page.
        m_window.SetElementAttr(0x0501, 0x00C08040, "Obstructive apnea");
        const char* titles[] = {"EEG C3", "Flow", "SpO2"};
        for (unsigned id = 0; id < 3; ++id) {
            CKXCurve* curve = m_window.AddCurve(id, CKXCurve::TypeWaveform, 1);
            curve->SetMainTitleText(titles[id]);
            curve->SetVAxisTitleRange(-100, 100);
            // Gives 1501 points, one every 20 ms. The values climb from -60 to 60 in steps of 20
            // and start again, so they stay inside the title range of -100 to 100.
            for (int t = 0; t <= 30000; t += 20)
                curve->AddPoint(t, (t / 20) % 7 * 20 - 60, t == 0 ? 0 : 1);
        }
        m_window.GetCurveByID(1)->AddEvent(CKXCurve::EventGroup0, 0x0501, 1, 5000, 15000);
        m_window.HypodispersionCurves();
        m_window.AdjustSize();
    }
    // GoogleTest also runs this after a failed ASSERT in the test body, so no folder with PDF
    // files is left behind.
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
    CKXContainer m_window;
};

TEST_F(PrintFixture, APageOfCurvesPrintsToAPdfFileWithoutAScreen) {
    const std::filesystem::path file = m_dir / "page.pdf";
    QPrinter printer(QPrinter::HighResolution);
    // The path with the ending .pdf takes the place of a printer name and switches the printer to
    // PDF output. This has to come before PrintPage, which writes to the printer as set up here.
    ASSERT_EQ(m_window.GetPrinterDevice(file.string(), &printer), 1);
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    ASSERT_EQ(m_window.PrintPage(printer), 1);
    ASSERT_TRUE(std::filesystem::exists(file));

    const QString info = RunTool(QStringLiteral("pdfinfo"), {QString::fromStdString(file.string())});
    // The line break in the pattern makes the 1 the whole number, so that 10 or 12 pages do not
    // match.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    const auto size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts \\(A4\\)")).match(info);
    // Without a match the captured texts would be empty and both sizes would read as 0, so the
    // test ends here.
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()); // landscape
    // Text stays text on paper: titles, time labels and event captions.
    const QString text =
        RunTool(QStringLiteral("pdftotext"), {QString::fromStdString(file.string()), QStringLiteral("-")});
    // pdftotext finds these words only if they were written as text and not as a picture or as
    // outlines. The "-" makes it write to standard output, where RunTool picks the text up.
    for (const char* expected : {"EEG C3", "SpO2", "22:30:05", "Obstructive apnea"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected << " missing in:\n"
                                                                  << text.toStdString();
}

TEST_F(PrintFixture, AnUnknownPrinterGivesNoDeviceAndLeavesItAlone) {
    QPrinter printer;
    // The format of a new QPrinter depends on the printers of the machine, so it is remembered
    // here rather than assumed.
    const auto format = printer.outputFormat();
    EXPECT_EQ(m_window.GetPrinterDevice("no printer of this name", &printer), 0);
    EXPECT_EQ(printer.outputFormat(), format);
    EXPECT_TRUE(printer.outputFileName().isEmpty());
    // A usable path does not help without a printer to set up: null also gives 0.
    EXPECT_EQ(m_window.GetPrinterDevice((m_dir / "page.pdf").string(), nullptr), 0);
}

TEST_F(PrintFixture, ThePrintGridIsForPaperOnly) {
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_EQ(m_window.GetPrinterDevice((m_dir / "grid.pdf").string(), &printer), 1);
    // A painter on a QPrinter starts the print job at once, so the output file must be set before
    // this line. IsPrinting gets nothing but the painter and has to tell paper from screen by it.
    QPainter onPaper(&printer);
    EXPECT_TRUE(CBaseCurve::IsPrinting(&onPaper));
    onPaper.end();
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter onScreen(&image);
    EXPECT_FALSE(CBaseCurve::IsPrinting(&onScreen));
}

} // namespace
} // namespace QEL::VY7::Curve::Test
