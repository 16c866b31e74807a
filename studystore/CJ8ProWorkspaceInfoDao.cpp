#include "studystore/CJ8ProWorkspaceInfoDao.h"

#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "J8ProWorkspacePropertyTableDefault";

constexpr std::string_view kDefaultRows[] = {
    "VALUES ('EOG1-M2', 2306, 'EOG1-M2', 0, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 0, 200, 0)",
    "VALUES ('EOG2-M2', 2562, 'EOG2-M2', 1, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 1, 200, 0)",
    "VALUES ('F3-M2', 1282, 'F3-M2', 2, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 2, 150, 0)",
    "VALUES ('F4-M1', 1537, 'F4-M1', 3, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 3, 150, 0)",
    "VALUES ('C3-M2', 770, 'C3-M2', 4, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 4, 150, 0)",
    "VALUES ('C4-M1', 1025, 'C4-M1', 5, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 5, 150, 0)",
    "VALUES ('O1-M2', 1794, 'O1-M2', 6, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 6, 150, 0)",
    "VALUES ('O2-M1', 2049, 'O2-M1', 7, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 7, 150, 0)",
    "VALUES ('EMG+ - EMG-', 3083, 'EMG+ - EMG-', 8, 7895160, 0, 1, 1, 100, 100, 10, 10, 0, 1, 8, 200, 0)",
    "VALUES ('LA-RA', 4370, 'LA-RA', 10, 192, 0, 1, 1, 70, 70, 0.3, 0.3, 0, 1, 10, 1600, 0)",
    "VALUES ('LL-RA', 4882, 'LL-RA', 9, 192, 0, 1, 1, 70, 70, 0.3, 0.3, 0, 1, 9, 1600, 0)",
    "VALUES ('L1+ - L1-', 3342, 'L1+ - L1-', 24, 7895160, 0, 1, 1, 100, 100, 10, 10, 0, 1, 24, 200, 0)",
    "VALUES ('L2+ - L2-', 3856, 'L2+ - L2-', 25, 7895160, 0, 1, 1, 100, 100, 10, 10, 0, 1, 25, 200, 0)",
    "VALUES ('X1-M2', 6402, 'X1-M2', 27, 7895160, 0, 1, 1, 35, 35, 0.3, 0.3, 0, 2, -1, 150, 0)",
    "VALUES ('X2-M1', 6913, 'X2-M1', 28, 7895160, 0, 1, 1, 35, 35, 0.3, 0.3, 0, 2, -1, 150, 0)",
    "VALUES ('X3+ - X3-', 5912, 'X3+ - X3-', 29, 7895160, 0, 1, 1, 35, 35, 0.3, 0.3, 0, 2, -1, 200, 0)",
    "VALUES ('Snore', 18, 'Snore', 12, 2326528, 0, 1, 1, 25, 25, 10, 10, 0, 1, 12, 200, 0)",
    "VALUES ('Sound', 27, 'Sound', 13, 20000, 0, 1, 1, 25, 25, 10, 10, 0, 1, 13, 200, 0)",
    "VALUES ('CPAP', 16, 'CPAP', 14, 700, 0, 1, 8960, '-', '-', '-', '-', 0, 1, 14, -1, 0)",
    "VALUES ('Flow', 6, 'Flow', 15, 0, 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, 15, 1280, 0)",
    "VALUES ('Flow-T', 26, 'Flow-T', 16, 0, 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, 16, 80, 0)",
    "VALUES ('Chest', 7, 'Chest', 17, 0, 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, 17, 2560, 0)",
    "VALUES ('Abdomen', 8, 'Abdomen', 18, 0, 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, 18, 2560, 0)",
    "VALUES ('SpO2', 21, 'SpO2', 20, 128, 0, 1, 25670, '-', '-', '-', '-', 0, 1, 20, -1, 0)",
    "VALUES ('Position', 19, 'Position', 21, 0, 0, 1, '-', '-', '-', '-', '-', 0, 1, 21, -1, 0)",
    "VALUES ('Pulse', 12, 'Pulse', 22, 128, 0, 1, 1, '-', '-', '-', '-', 0, 1, 22, 200, 0)",
    "VALUES ('PR', 31, 'PR', 23, 128, 0, 1, 38400, '-', '-', '-', '-', 0, 1, 23, -1, 0)",
};

} // namespace

CJ8ProWorkspaceInfoDao::CJ8ProWorkspaceInfoDao(const std::filesystem::path& path)
    : CWorkspaceInfoDao("J8ProWorkspaceInfoDao", path) {}

int CJ8ProWorkspaceInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CJ8ProWorkspaceInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
