#pragma once
// The Excel side of the reports, written directly into the .xlsx package:
// the first (or a chosen) sheet of a workbook, cells written relative to a
// selected range, a range shaded with the report's light blue (DCE6F1).
// Everything else the workbook holds is kept.

#include "reportkit/reportkit_export.h"

#include <filesystem>
#include <memory>
#include <string>

namespace QEL::VY7::Report {

// "B12" -> row 12, column 2; false for anything else.
REPORTKIT_EXPORT bool ParseCellName(const std::string& name, int& row, int& column);
REPORTKIT_EXPORT std::string CellName(int row, int column);

class REPORTKIT_EXPORT CmyExcel {
public:
    CmyExcel();
    virtual ~CmyExcel();
    CmyExcel(const CmyExcel&) = delete;
    CmyExcel& operator=(const CmyExcel&) = delete;

    int Open(const std::filesystem::path& path);
    int OpenWorkbook(const std::filesystem::path& path, int sheetIndex);
    int SelectRange(const std::string& cell1, const std::string& cell2);
    // Row and column count from 1 at the selected range's top-left cell.
    void SetCell(int row, int column, const std::string& text);
    void FillRange(const std::string& cell1, const std::string& cell2);
    int Save();
    // The text of a cell of the open sheet ("" when empty), for checks.
    std::string CellText(const std::string& name) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace QEL::VY7::Report
