#pragma once
// A temporary program folder with or without a "User.ini", made the
// process-wide source of the ProductWork switch for one test.

#include "signalprep/SignalPrep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace QEL::SignalPrep::Test {

enum class ProductWork { NoFile, Off, On };

class CProgramFolderFixture {
public:
    CProgramFolderFixture() {
        static int serial = 0;
        m_folder = std::filesystem::temp_directory_path() /
                   ("signalprep-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(m_folder);
    }
    ~CProgramFolderFixture() {
        DataPrep_SetProgramFolder(nullptr);
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    void Use(ProductWork productWork) {
        Write(productWork);
        DataPrep_SetProgramFolder(m_folder.string().c_str());
    }

    // Changes the file without asking for a new read.
    void Write(ProductWork productWork) {
        const std::filesystem::path ini = m_folder / "User.ini";
        if (productWork == ProductWork::NoFile) {
            std::filesystem::remove(ini);
            return;
        }
        std::ofstream(ini) << "[Test Equipment]\nProductWork=" << (productWork == ProductWork::On ? 1 : 0)
                           << "\n";
    }

private:
    std::filesystem::path m_folder;
};

} // namespace QEL::SignalPrep::Test
