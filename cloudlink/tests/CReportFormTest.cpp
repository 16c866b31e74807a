// How a report file goes into the upload form: from memory up to
// 8,388,607 bytes, streamed above, always under its base name.

#include "cloudlink/internal/CReportForm.h"
#include "cloudlink/tests/CCloudTestServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace QEL::Cloud::Test {
namespace {

// Checks both sides of the size limit: an empty file and one of exactly kMaxInMemory bytes go from
// memory, one byte more is streamed.
TEST(CReportFormTest, MemoryUpToTheLimitStreamedAbove) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("cloudlink-form-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "report.pdf";
    // Declared before the forms, so the easy handle they were created with is cleaned up after
    // them.
    std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), &curl_easy_cleanup);
    struct CRow {
        std::uintmax_t size;
        bool fromMemory;
    };
    for (const CRow row :
         {CRow{0, true}, CRow{CReportForm::kMaxInMemory, true}, CRow{CReportForm::kMaxInMemory + 1, false}}) {
        SCOPED_TRACE(row.size);
        // Truncating first and then resizing gives a file of the wanted length filled with zeros,
        // without building megabytes of content in the test.
        WriteFile(file.string(), "");
        std::filesystem::resize_file(file, row.size);
        std::unique_ptr<curl_mime, void (*)(curl_mime*)> form(curl_mime_init(easy.get()), &curl_mime_free);
        CReportForm report;
        ASSERT_EQ(report.Build(form.get(), file), 0);
        EXPECT_EQ(report.FromMemory(), row.fromMemory);
    }
    std::unique_ptr<curl_mime, void (*)(curl_mime*)> form(curl_mime_init(easy.get()), &curl_mime_free);
    CReportForm report;
    // A missing file, a folder and an empty path all give the same code, -6.
    EXPECT_EQ(report.Build(form.get(), dir / "missing.pdf"), -6);
    EXPECT_EQ(report.Build(form.get(), dir), -6);
    EXPECT_EQ(report.Build(form.get(), ""), -6);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace QEL::Cloud::Test
