// The import of record folders: the worker over make-study records, one of
// them damaged, and the import dialog's checks and final message.

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CQtMessageLoop.h"
#include "studydesk/CBrowseFolderDlg.h"
#include "studydesk/CImportWorker.h"
#include "studydesk/RecordFolderSearch.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/CInitDatabase.h"
#include "studydesk/tests/DeskFixture.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace QEL::VY7::StudyDesk;
using QEL::LANGPACK::Tr;
using QEL::UI::CMessageBox;
using QEL::UI::MessageAnswer;
using QEL::UI::MessageBoxRequest;

namespace {

// Written without braces and in upper case, the form MakeStudy takes. Braced gives the form used
// for folder names and for lookups in the system database.
const std::string kGood1 = "A1111111-2222-3333-4444-555555555555";
const std::string kBad = "B2222222-3333-4444-5555-666666666666";
const std::string kGood2 = "C3333333-4444-5555-6666-777777777777";

std::string Braced(const std::string& guid) {
    return "{" + guid + "}";
}

// Three make-study records written once; each test copies them.
const fs::path& Originals() {
    // The scratch folder must be declared before the records, whose initializer uses it. Being
    // static, it lasts until the program ends, so every test can copy from it.
    static DeskTest::CScratch scratch("import-originals");
    // The lambda runs on the first call only, so make-study is started three times per program and
    // not three times per test.
    static const fs::path records = [] {
        const fs::path folder = scratch.Root() / "records";
        for (const std::string& guid : {kGood1, kBad, kGood2}) {
            DeskTest::MakeStudy(folder, guid);
        }
        return folder;
    }();
    return records;
}

// Each test works on its own copy of the three records, because one copy is damaged and imports
// must not touch the originals. The source lies in incoming/site and the data root beside it, so
// copied records and records left in place can be told apart by path.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeskTest::UseEnglish();
        m_source = m_scratch.Root() / "incoming" / "site";
        fs::create_directories(m_source);
        // The target folder already exists, so the three record folders land directly in it, as
        // site/{GUID}.
        fs::copy(Originals(), m_source, fs::copy_options::recursive);
        // The damaged one: its personal database is no database.
        std::ofstream(m_source / Braced(kBad) / "PersonalDB", std::ios::trunc) << "not a database";
        m_dataRoot = m_scratch.Root() / "data";
        fs::create_directories(m_dataRoot);
        m_sysDB = m_scratch.Root() / "SysDB";
        ASSERT_EQ(QEL::VY7::Common::CInitDatabase::InitSysDB(m_sysDB), 1);
    }

    // A new data access object is opened for each question, so the answer comes from the database
    // file and not from anything a test object kept.
    bool Registered(const std::string& guid) {
        QEL::VY7::DAL::CPatientDao patients(m_sysDB);
        return patients.IsDataExistByGUID(Braced(guid)) == 1;
    }
    // Gives the folder that contains the record folder, not the record folder itself: for
    // data/{GUID} the tests expect data. The string stays empty if the lookup fills in nothing.
    std::string FolderOf(const std::string& guid) {
        QEL::VY7::DAL::CPatientDao patients(m_sysDB);
        std::string folder;
        patients.GetFileFolderByGuid(folder, Braced(guid));
        return folder;
    }

    DeskTest::CScratch m_scratch{"import"};
    fs::path m_source;
    fs::path m_dataRoot;
    fs::path m_sysDB;
};

// Boxes answered OK, their texts kept.
struct BoxLog {
    std::vector<MessageBoxRequest> boxes;
    // Read when a box is shown, not when the hook is set, so a test can change it after creating
    // the log.
    MessageAnswer answer = MessageAnswer::Ok;
    BoxLog() {
        // The hook holds a pointer to this object, so a BoxLog must stay where it was built, and
        // the destructor takes the hook away before the object is gone. As it sets an empty hook,
        // the lifetimes of two logs should not overlap.
        CMessageBox::SetAnswerHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            return answer;
        });
    }
    ~BoxLog() { CMessageBox::SetAnswerHook({}); }
};

} // namespace

// Runs the worker function directly, without the dialog, and follows one damaged record among
// three: through the progress texts, the outcome, the files, the database and the final message.
TEST_F(ImportTest, WorkerImportsTheGoodRecordsAndNamesTheDamagedOne) {
    ImportJob job;
    // The search starts one level above the folder holding the records, so it has to go down
    // through "site" to find all three.
    job.folders = FindRecordFolders(m_scratch.Root() / "incoming");
    ASSERT_EQ(job.folders.size(), 3u);
    job.destination = m_dataRoot;
    job.sysDB = m_sysDB;
    job.waitingText = "Importing";
    CImportProgress progress;
    RunImport(job, DefaultRecordImporter(), progress);

    // RunImport has returned by now, so the texts are complete and can be taken in one go.
    const std::vector<std::string> texts = progress.TakeTexts();
    ASSERT_EQ(texts.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Counting starts at one, so the first text is "Importing (1 / 3)". The damaged record
        // gets a text as well, which is why there are three.
        EXPECT_EQ(texts[static_cast<std::size_t>(i)], "Importing (" + std::to_string(i + 1) + " / 3)");
    }
    const auto outcome = progress.GetOutcome();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->total, 3);
    ASSERT_EQ(outcome->failed.size(), 1u);
    // The outcome names the failed record by its source path, which is what the user can look up;
    // no copy of it remains in the data root.
    EXPECT_EQ(outcome->failed[0], m_source / Braced(kBad));

    // The good ones copied and registered at the copy; the damaged one neither.
    for (const std::string& guid : {kGood1, kGood2}) {
        EXPECT_TRUE(fs::exists(m_dataRoot / Braced(guid) / "PersonalDB")) << guid;
        EXPECT_TRUE(Registered(guid)) << guid;
        EXPECT_EQ(fs::path(FolderOf(guid)), m_dataRoot) << guid;
    }
    EXPECT_FALSE(fs::exists(m_dataRoot / Braced(kBad)));
    EXPECT_FALSE(Registered(kBad));

    const std::string message = CBrowseFolderDlg::FinalMessage(*outcome);
    EXPECT_NE(message.find((m_source / Braced(kBad)).string()), std::string::npos) << message;
    // One failure out of three records. The "done" text must be missing from this message, while
    // an outcome of two records with no failures gives exactly that text.
    EXPECT_NE(message.find("(1 / 3)"), std::string::npos) << message;
    EXPECT_EQ(message.find(Tr("studydesk_data_import_dlg_import_done")), std::string::npos) << message;
    EXPECT_EQ(CBrowseFolderDlg::FinalMessage({2, {}}), Tr("studydesk_data_import_dlg_import_done"));
}

// Replaces the importer with a function that throws for one folder. No destination is set, because
// the replacement ignores its paths apart from the folder.
TEST_F(ImportTest, AnImporterThatThrowsCountsAsAFailureAndTheOthersGoOn) {
    ImportJob job;
    // The failing record comes first, so the second call can happen only if the exception was
    // caught for that one record and the loop went on.
    job.folders = {m_source / Braced(kGood1), m_source / Braced(kGood2)};
    job.sysDB = m_sysDB;
    CImportProgress progress;
    int calls = 0;
    RunImport(
        job,
        [&calls](const fs::path& folder, const fs::path&, const fs::path&) {
            ++calls;
            if (folder.filename() == Braced(kGood1)) {
                throw std::runtime_error("disk gone");
            }
            return true;
        },
        progress);
    EXPECT_EQ(calls, 2);
    ASSERT_TRUE(progress.GetOutcome().has_value());
    EXPECT_EQ(progress.GetOutcome()->failed, std::vector<fs::path>{m_source / Braced(kGood1)});
}

// Goes through the three reasons for refusing a folder with one dialog, which also shows that a
// refusal leaves it usable for the next try.
TEST_F(ImportTest, DialogRefusesEmptyMissingAndRecordlessFoldersAndStaysOpen) {
    QEL::UI::CQtMessageLoop loop;
    CBrowseFolderDlg dialog(loop, m_dataRoot, m_sysDB);
    EXPECT_TRUE(dialog.GetCopyBox()->isChecked());
    const fs::path recordless = m_scratch.Root() / "nothing";
    // The subfolder makes this a folder that has contents but no record, so the search has
    // something to go into and must still come back empty.
    fs::create_directories(recordless / "sub");
    struct Case {
        std::string folder;
        const char* key;
    } cases[] = {
        {"", "studydesk_data_import_dlg_waring_empty_folder"},
        {(m_scratch.Root() / "missing").string(), "studydesk_data_import_dlg_waring_no_exist_folder"},
        {recordless.string(), "studydesk_data_import_dlg_waring_no_valid_file"},
    };
    for (const Case& c : cases) {
        // A new log for each round, so exactly one box is expected every time and boxes[0] belongs
        // to the current case.
        BoxLog log;
        dialog.GetFolderEdit()->setText(QString::fromStdString(c.folder));
        dialog.OnImport();
        ASSERT_EQ(log.boxes.size(), 1u) << c.key;
        EXPECT_EQ(log.boxes[0].text, Tr(c.key));
        // A dialog that was accepted would have the result QDialog::Accepted, which is 1; zero
        // shows it has not been.
        EXPECT_EQ(dialog.result(), 0) << c.key;
        EXPECT_FALSE(dialog.GetLastOutcome().has_value());
    }
}

TEST_F(ImportTest, DialogImportsOnTheWorkerAndItsFinalBoxNamesTheFailure) {
    QEL::UI::CQtMessageLoop loop;
    CBrowseFolderDlg dialog(loop, m_dataRoot, m_sysDB);
    // The log has to exist before the import starts: the final box needs an answer, and the hook
    // gives it without a user.
    BoxLog log;
    dialog.GetFolderEdit()->setText(QString::fromStdString(m_source.string()));
    dialog.OnImport();
    // The outcome is read straight after OnImport, so that call must not return before the import
    // has ended.
    ASSERT_TRUE(dialog.GetLastOutcome().has_value());
    // One failed record does not keep the dialog open: it is accepted all the same, and the single
    // box carries the failure.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_NE(log.boxes[0].text.find(Braced(kBad)), std::string::npos) << log.boxes[0].text;
    EXPECT_TRUE(Registered(kGood1));
    EXPECT_TRUE(Registered(kGood2));
    EXPECT_FALSE(Registered(kBad));
}

// Uses one dialog for four steps that build on each other: untick and cancel, untick and confirm,
// import and cancel, import and confirm. The state of the box and the folder text carry over from
// step to step.
TEST_F(ImportTest, UntickingCopyAsksTwiceAndRegistersInPlace) {
    QEL::UI::CQtMessageLoop loop;
    CBrowseFolderDlg dialog(loop, m_dataRoot, m_sysDB);
    {
        // Cancel on the untick question ticks the box again.
        BoxLog log;
        log.answer = MessageAnswer::Cancel;
        dialog.GetCopyBox()->click();
        EXPECT_TRUE(dialog.GetCopyBox()->isChecked());
        ASSERT_EQ(log.boxes.size(), 1u);
        EXPECT_EQ(log.boxes[0].text, Tr("studydesk_data_import_dlg_check_popup_message"));
    }
    {
        BoxLog log;
        // The default answer is OK, so the box stays unticked this time, and the imports below run
        // without copying.
        dialog.GetCopyBox()->click();
        EXPECT_FALSE(dialog.GetCopyBox()->isChecked());
    }
    {
        // Cancel on "records stay where they are" imports nothing.
        BoxLog log;
        log.answer = MessageAnswer::Cancel;
        // Points at a single record folder instead of its parent, so its neighbours in the same
        // folder must not be picked up.
        dialog.GetFolderEdit()->setText(QString::fromStdString((m_source / Braced(kGood1)).string()));
        dialog.OnImport();
        ASSERT_EQ(log.boxes.size(), 1u);
        EXPECT_EQ(log.boxes[0].text, Tr("studydesk_data_import_dlg_waring_no_copy_data"));
        EXPECT_FALSE(Registered(kGood1));
    }
    BoxLog log;
    // The folder text is still the one entered before the cancelled try. Two boxes follow: the
    // question about leaving the records in place, answered OK, then the final message at index 1.
    dialog.OnImport();
    ASSERT_EQ(log.boxes.size(), 2u);
    EXPECT_EQ(log.boxes[1].text, Tr("studydesk_data_import_dlg_import_done"));
    // Only the chosen record, registered where it lies.
    EXPECT_TRUE(Registered(kGood1));
    EXPECT_FALSE(Registered(kGood2));
    // The registered folder is the parent of the record where it already lay, and nothing was
    // copied to the data root.
    EXPECT_EQ(fs::path(FolderOf(kGood1)), m_source);
    EXPECT_FALSE(fs::exists(m_dataRoot / Braced(kGood1)));
}
