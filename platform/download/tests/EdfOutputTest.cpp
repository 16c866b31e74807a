// EDF output (kind 7) through the real EDF plug-in, read back with EDFlib.

#include "platform/download/CDeviceDataDownloadDlg.h"
#include "platform/download/CPluginJob.h"
#include "platform/download/tests/DownloadFixture.h"

#include <edflib.h>

#include <QLineEdit>
#include <QProgressBar>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace QEL::Download::Test {
namespace {

// Binary mode gives the bytes unchanged. A file that cannot be opened reads as empty text.
std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns bare names in directory order, which is unspecified; the callers compare against a
// single expected file, where order cannot matter.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path().filename());
    }
    return files;
}

using EdfOutput = DownloadTest;

// Exports a synthetic night and lets EDFlib, a separate reader, judge the result, so that the
// plug-in's output is not checked by its own code.
TEST_F(EdfOutput, WritesTheRecordingAsEdfPlusThatEdflibReads) {
    const fs::path night = Night();
    // A folder name outside ASCII reaches the plug-in intact.
    const fs::path out = m_dir / "out-Schlaf-\u00c4-\u7761\u7720";
    fs::create_directories(out);
    CEdfExportJob job(night, out / "night.edf");
    const JobOutcome outcome = job.Run();
    ASSERT_TRUE(outcome.complete) << outcome.messageKey << " " << outcome.detail;
    EXPECT_EQ(outcome.messageKey, "download_edf_done");
    EXPECT_EQ(job.Percent(), 100);
    // Only the finished file: the partial one was renamed.
    EXPECT_EQ(FilesIn(out), std::vector<fs::path>{"night.edf"});

    // EDFlib fills this header, and its handle serves the later read and close. An open result
    // other than 0 ends the test here, before the header is used.
    edf_hdr_struct header{};
    ASSERT_EQ(edfopen_file_readonly((out / "night.edf").c_str(), &header, EDFLIB_READ_ALL_ANNOTATIONS), 0);
    EXPECT_EQ(header.filetype, EDFLIB_FILETYPE_EDFPLUS);
    EXPECT_GT(header.edfsignals, 5);
    // Three minutes of night, starting 2 s after the device start.
    const long long seconds = header.file_duration / EDFLIB_TIME_DIMENSION;
    // Night() asks for 0.05 hours, which is 180 s; less the 2 s offset about 178 s remain, and the
    // lower bound leaves some slack.
    EXPECT_GE(seconds, 170);
    EXPECT_LE(seconds, 180);
    // The buffer takes the sample count the header claims for signal 0. A read that returns fewer
    // samples means the data do not match the header.
    std::vector<int> samples(static_cast<std::size_t>(header.signalparam[0].smp_in_file));
    EXPECT_EQ(edfread_digital_samples(header.handle, 0, static_cast<int>(samples.size()), samples.data()),
              static_cast<int>(samples.size()));
    edfclose_file(header.handle);
}

TEST_F(EdfOutput, StopLeavesNoPartialFileAndKeepsAnExistingOne) {
    const fs::path night = Night();
    const fs::path out = m_dir / "out";
    fs::create_directories(out);
    // An earlier export under the same name is put in place first, so the test can tell whether a
    // stopped run touches it.
    std::ofstream(out / "night.edf") << "an older export";
    CEdfExportJob job(night, out / "night.edf");
    // The first progress report is already answered with a stop, so the job ends long before the
    // file is complete.
    job.Progress().StopAtReport(1);
    const JobOutcome outcome = job.Run();
    EXPECT_FALSE(outcome.complete);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.messageKey, "download_edf_stopped");
    // The two checks belong together: the single name shows that no partial file stayed behind,
    // and the unchanged text shows that the old export was not overwritten.
    EXPECT_EQ(FilesIn(out), std::vector<fs::path>{"night.edf"});
    EXPECT_EQ(Contents(out / "night.edf"), "an older export");
}

// Separates failures of the input, which give the open key, from failures of the output, which
// give the write key. Appending an empty name in the last row yields a path with a trailing slash,
// so the target is the folder itself.
TEST_F(EdfOutput, FailuresNameTheirCauseAndWriteNothing) {
    const fs::path night = Night();
    fs::create_directories(m_dir / "out");
    fs::create_directories(m_dir / "empty");
    struct Case {
        const char* name;
        fs::path recording;
        fs::path edf;
        const char* key;
    } cases[] = {
        {"no recording folder", m_dir / "missing", m_dir / "out" / "a.edf", "download_edf_open_failed"},
        {"a folder that is no recording", m_dir / "empty", m_dir / "out" / "b.edf",
         "download_edf_open_failed"},
        {"no output folder", night, m_dir / "nowhere" / "c.edf", "download_edf_write_failed"},
        {"output is a folder", night, m_dir / "out" / "", "download_edf_write_failed"},
    };
    // Only non-fatal checks are used, each tagged with the case name, so one failing row does not
    // hide the rows after it.
    for (const Case& c : cases) {
        CEdfExportJob job(c.recording, c.edf);
        const JobOutcome outcome = job.Run();
        EXPECT_FALSE(outcome.complete) << c.name;
        EXPECT_FALSE(outcome.stopped) << c.name;
        EXPECT_EQ(outcome.messageKey, c.key) << c.name;
        EXPECT_FALSE(outcome.detail.empty()) << c.name;
    }
    // Checked once after all rows, since three of them aim at this folder.
    EXPECT_TRUE(fs::is_empty(m_dir / "out"));
}

TEST_F(EdfOutput, MissingPluginIsReportedWithTheLoadersReason) {
    // The folder does not exist, so loading the library from it has to fail.
    SetDownloadPluginFolder(m_dir / "no-plugins");
    CEdfExportJob job(Night(), m_dir / "x.edf");
    const JobOutcome outcome = job.Run();
    // Put back right after the run and ahead of the checks: the setting is module-wide and
    // TearDown resets only the host. An empty path restores the default place beside the program.
    SetDownloadPluginFolder({});
    EXPECT_EQ(outcome.messageKey, "download_plugin_missing");
    EXPECT_NE(outcome.detail.find("libEDF.so"), std::string::npos) << outcome.detail;
    EXPECT_FALSE(fs::exists(m_dir / "x.edf"));
}

TEST_F(EdfOutput, DialogOfKindSevenSuggestsAFileAndShowsTheEnd) {
    const fs::path night = Night();
    CDeviceDataDownloadDlg dialog(CDeviceDataDownloadDlg::kEdfOutput, night.wstring(), nullptr);
    EXPECT_EQ(dialog.GetKind(), 7);
    // The record folder's GUID names the suggested file.
    EXPECT_EQ(dialog.GetOutputPath().filename(), "0B7C6E2A-1111-4222-8333-444455556666.edf");
    // Replaces the suggested path, so the export lands directly in the scratch folder under a name
    // the checks below can use.
    dialog.SetOutputPath(m_dir / "night.edf");
    ASSERT_TRUE(dialog.StartJob());
    EXPECT_FALSE(dialog.StartJob()); // one job at a time
    // The outcome, the progress bar and the status text are final only once the job has ended, so
    // the wait comes before these checks.
    dialog.WaitForJob();
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_TRUE(dialog.GetLastOutcome().complete);
    EXPECT_EQ(dialog.GetProgressBar()->value(), 100);
    EXPECT_TRUE(dialog.GetStatusText().contains(QString::fromStdString((m_dir / "night.edf").string())));
    EXPECT_TRUE(fs::exists(m_dir / "night.edf"));
}

TEST_F(EdfOutput, DialogOfAnUnknownKindStartsNothing) {
    // Kind 3 is neither the card download (0) nor the EDF output (7). The refusal must come with a
    // status text, not in silence.
    CDeviceDataDownloadDlg dialog(3, L"/tmp", nullptr);
    EXPECT_FALSE(dialog.StartJob());
    EXPECT_FALSE(dialog.GetStatusText().isEmpty());
}

} // namespace
} // namespace QEL::Download::Test
