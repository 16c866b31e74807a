/*
 * Gives each test its own temporary directory with a "Protocol.xml" in it, and collects the log
 * entries of level WARN and above while the test runs. SetUp creates the directory and attaches
 * the collector, and TearDown undoes both. A database with the channel tables of the four models
 * is built once, on first use, and shared until the program ends. The montage file that covers all
 * four models is kept here as text.
 */
#include "ProtocolFixture.h"

#include "platform/log/CQelLog.h"
#include "studystore/CJ8ChannelInfoDao.h"
#include "studystore/CJ8EliteChannelInfoDao.h"
#include "studystore/CJ8PlusChannelInfoDao.h"
#include "studystore/CJ8ProChannelInfoDao.h"

#include <log4cplus/appender.h>
#include <log4cplus/spi/loggingevent.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace QEL::VY7::Montage::Test {

namespace {

// TearDown removes the appender by this name, so the constructor below must set the same one.
constexpr const char* kAppenderName = "montageeditor-test-capture";

// The list is shared with the fixture, so it stays valid whichever of the two is destroyed first.
class CaptureAppender : public log4cplus::Appender {
public:
    explicit CaptureAppender(std::shared_ptr<std::vector<std::string>> entries)
        : m_entries(std::move(entries)) {
        setName(LOG4CPLUS_TEXT(kAppenderName));
    }
    // log4cplus requires this call in the destructor of the derived class: it calls the virtual
    // close(), which can no longer be reached once the base destructor runs.
    ~CaptureAppender() override { destructorImpl(); }
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override {
        // Levels are ordered numbers, so ERROR and FATAL entries pass as well.
        if (event.getLogLevel() >= log4cplus::WARN_LOG_LEVEL)
            m_entries->push_back(LOG4CPLUS_TSTRING_TO_STRING(event.getMessage()));
    }

private:
    std::shared_ptr<std::vector<std::string>> m_entries;
};

fs::path MakeSysDB() {
    // The process id keeps test programs that run at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("montageeditor-sysdb-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "SysDB";
    // A file left by an earlier process with the same id is deleted, so that the tables are
    // created in a new database. The four DAOs then each add their own table to the same file.
    fs::remove(path);
    QEL::VY7::DAL::CJ8ChannelInfoDao j8(path);
    QEL::VY7::DAL::CJ8PlusChannelInfoDao plus(path);
    QEL::VY7::DAL::CJ8EliteChannelInfoDao elite(path);
    QEL::VY7::DAL::CJ8ProChannelInfoDao pro(path);
    EXPECT_EQ(j8.CreateTable(), 1);
    EXPECT_EQ(plus.CreateTable(), 1);
    EXPECT_EQ(elite.CreateTable(), 1);
    EXPECT_EQ(pro.CreateTable(), 1);
    return path;
}

// Removes the shared database when the test program ends.
struct SysDBHolder {
    fs::path path = MakeSysDB();
    ~SysDBHolder() {
        // The error code overload does not report failure by throwing, which in a destructor would
        // end the program.
        std::error_code ignored;
        fs::remove_all(path.parent_path(), ignored);
    }
};

} // namespace

void ProtocolFixture::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Names of parameterized tests contain slashes, which would act as path separators.
    // "Editor/TheToolbarOfAModel" becomes "Editor_TheToolbarOfAModel", for example.
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    m_dir = fs::temp_directory_path() / ("montageeditor-" + std::to_string(::getpid()) + "-" + name);
    // Leftovers under the same name are removed first, so the test starts with an empty directory.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    QEL::Log::CQelLog::GetLogger().addAppender(log4cplus::SharedAppenderPtr(new CaptureAppender(m_warnings)));
}

void ProtocolFixture::TearDown() {
    // Without this the appender would stay on the logger and go on collecting during later tests.
    QEL::Log::CQelLog::GetLogger().removeAppender(LOG4CPLUS_TEXT(kAppenderName));
    std::error_code ignored;
    // A test may leave the directory read-only, and its content cannot be deleted without write
    // permission, so the owner's rights are added first.
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_dir, ignored);
}

fs::path ProtocolFixture::ProtocolPath() const {
    return m_dir / "Protocol.xml";
}

fs::path ProtocolFixture::WriteProtocol(std::string_view xml) const {
    // Any earlier content is replaced. The temporary stream is closed at the end of this
    // statement, so the file is complete before the path is returned.
    std::ofstream(ProtocolPath(), std::ios::binary) << xml;
    return ProtocolPath();
}

// A missing file gives an empty string, the same as an empty file.
std::string ProtocolFixture::ReadProtocol() const {
    std::ifstream in(ProtocolPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const fs::path& ProtocolFixture::SysDB() {
    // The static is created on the first call, so programs that never ask for the database do not
    // build it.
    static SysDBHolder holder;
    return holder.path;
}

// Tests rely on the exact labels, their order and the number of montages per device. Every montage
// here has four child elements and no fifth, so CPAP can come only from the attribute.
std::string ProtocolFixture::FamilyProtocolXml() {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Devices>
	<Device name="J8">
		<Protocol name="Basic" default="1" CPAP="0" Num="0">
			<Main>Flow;Sound;Chest-Effort;</Main>
			<ECG>LA-RA;</ECG>
			<Elite_EEG>C4-M1;C3-M2;</Elite_EEG>
			<Pro_EEG>F3-M2;</Pro_EEG>
		</Protocol>
		<Protocol name="Titration" default="0" CPAP="1" Num="0">
			<Main>Sound;SPO2;</Main>
			<ECG />
			<Elite_EEG />
			<Pro_EEG />
		</Protocol>
	</Device>
	<Device name="J8 Plus">
		<Protocol name="Cardio" default="1" CPAP="0" Num="0">
			<Main>Flow;SPO2;</Main>
			<ECG>LA-RA;LL-RA;V-RA;</ECG>
			<Elite_EEG />
			<Pro_EEG />
		</Protocol>
	</Device>
	<Device name="J8 Elite">
		<Protocol name="Sleep" default="1" CPAP="0" Num="0">
			<Main>Flow;</Main>
			<ECG />
			<Elite_EEG>C4-M1;E1-M2;ECG+-ECG-;L1+-L1-;</Elite_EEG>
			<Pro_EEG />
		</Protocol>
	</Device>
	<Device name="J8 Pro">
		<Protocol name="Full" default="1" CPAP="0" Num="0">
			<Main>Flow;Flow-T;SPO2;</Main>
			<ECG />
			<Elite_EEG />
			<Pro_EEG>C4-M1;C3-M2;LA-RA;L2+-L2-;EMG+-EMG-;</Pro_EEG>
		</Protocol>
		<Protocol name="Empty" default="0" CPAP="0" Num="0">
			<Main />
			<ECG />
			<Elite_EEG />
			<Pro_EEG />
		</Protocol>
	</Device>
</Devices>
)";
}

} // namespace QEL::VY7::Montage::Test
