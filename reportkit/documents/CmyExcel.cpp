/*
 * Edits one sheet of an .xlsx workbook in memory and writes it back to the same file. Opening
 * loads the package, follows the workbook's relationships to the wanted sheet and parses that
 * sheet and the styles into a fresh State, which the later calls share. SelectRange or FillRange
 * must come before SetCell, whose row and column are offsets from the range they set. Cell finds
 * or creates the XML node behind a position for SetCell, FillRange and CellText. Nothing reaches
 * the disk until Save turns the parsed trees back into parts and saves the package.
 */
#include "reportkit/documents/CmyExcel.h"

#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "reportkit/ReportModule.h"
#include "reportkit/documents/COoxmlPackage.h"
#include "reportkit/documents/OoxmlParts.h"

#include <pugixml.hpp>

#include <map>

namespace QEL::VY7::Report {

namespace {

// The message of `key` in the report's language.
void ExcelMessage(const char* key) {
    QEL::UI::CMessageBox::ShowText(nullptr, ReportText(key), "", QEL::UI::MessageButtons::Ok,
                                   QEL::UI::MessageIcon::Warning);
}

// Resolves a relationship target relative to the folder of `partName`.
std::string ResolveTarget(const std::string& partName, const std::string& target) {
    // A leading slash means the target counts from the package root, so the slash is cut off and
    // the base folder is ignored.
    if (!target.empty() && target[0] == '/')
        return target.substr(1);
    std::string base = partName.substr(0, partName.rfind('/') + 1);
    std::string rest = target;
    // Each "../" takes one folder off the base: "xl/worksheets/" loses its last slash and is cut
    // after the one before, giving "xl/". At the root the base stays empty, so further steps
    // upward have no effect.
    while (rest.rfind("../", 0) == 0) {
        rest.erase(0, 3);
        if (!base.empty())
            base.pop_back();
        base = base.substr(0, base.rfind('/') + 1);
    }
    return base + rest;
}

} // namespace

// Letters are read as a base 26 number whose digits run from 1 to 26, so "AB" gives 1 * 26 + 2 =
// 28. The outputs are written while reading, so after a false result they may hold partial values.
bool ParseCellName(const std::string& name, int& row, int& column) {
    std::size_t i = 0;
    column = 0;
    while (i < name.size() && std::isalpha(static_cast<unsigned char>(name[i]))) {
        column = column * 26 + (std::toupper(static_cast<unsigned char>(name[i])) - 'A' + 1);
        ++i;
        // The sheet limits, 16384 columns (XFD) and 1048576 rows, are tested inside the loops, so
        // a long name is refused before the int can overflow.
        if (column > 16384)
            return false;
    }
    if (i == 0 || i == name.size())
        return false;
    row = 0;
    for (; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
        row = row * 10 + (name[i] - '0');
        if (row > 1048576)
            return false;
    }
    return row > 0;
}

// Inverse of ParseCellName. The c - 1 makes up for the missing zero digit: 28 gives 27 % 26 = 1,
// "B", then 27 / 26 = 1, "A", put in front for "AB".
std::string CellName(int row, int column) {
    std::string letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row);
}

struct CmyExcel::State {
    std::filesystem::path path;
    COoxmlPackage package;
    std::string sheetPart;
    pugi::xml_document sheet;
    pugi::xml_document styles;
    bool stylesChanged = false;
    bool hasRange = false;
    int rangeRow = 1;
    int rangeColumn = 1;
    // Index of the shading fill among the styles' fills, -1 until the first FillRange adds it.
    int fillId = -1;
    std::map<unsigned, unsigned> shadedXf; // original cell format -> its shaded copy

    // Returns the node of a cell, or a null node when it is absent and create is false. Rows and
    // cells have to stand in ascending order in the sheet, so both searches stop at the first
    // larger number and insert before it: with rows 1 and 5 present, row 3 goes before row 5.
    pugi::xml_node Cell(int row, int column, bool create) {
        pugi::xml_node data = sheet.document_element().child("sheetData");
        if (!data) {
            if (!create)
                return {};
            data = sheet.document_element().append_child("sheetData");
        }
        pugi::xml_node rowNode;
        for (pugi::xml_node r : data.children("row")) {
            const int number = r.attribute("r").as_int();
            if (number == row) {
                rowNode = r;
                break;
            }
            if (number > row) {
                if (!create)
                    return {};
                rowNode = data.insert_child_before("row", r);
                rowNode.append_attribute("r") = row;
                break;
            }
        }
        if (!rowNode) {
            if (!create)
                return {};
            rowNode = data.append_child("row");
            rowNode.append_attribute("r") = row;
        }
        const std::string name = CellName(row, column);
        for (pugi::xml_node c : rowNode.children("c")) {
            int cellRow = 0;
            int cellColumn = 0;
            if (!ParseCellName(c.attribute("r").value(), cellRow, cellColumn))
                continue;
            if (cellColumn == column)
                return c;
            if (cellColumn > column) {
                if (!create)
                    return {};
                pugi::xml_node cell = rowNode.insert_child_before("c", c);
                cell.append_attribute("r") = name.c_str();
                return cell;
            }
        }
        if (!create)
            return {};
        pugi::xml_node cell = rowNode.append_child("c");
        cell.append_attribute("r") = name.c_str();
        return cell;
    }
};

CmyExcel::CmyExcel() : m_state(std::make_unique<State>()) {}

CmyExcel::~CmyExcel() = default;

int CmyExcel::Open(const std::filesystem::path& path) {
    return OpenWorkbook(path, 1);
}

// sheetIndex counts from 1 in the order of the workbook's sheet list. Even a failed call drops the
// workbook opened before, with its unsaved changes, because the State is replaced first.
int CmyExcel::OpenWorkbook(const std::filesystem::path& path, int sheetIndex) {
    m_state = std::make_unique<State>();
    State& state = *m_state;
    if (!state.package.Open(path)) {
        QEL_LOG_WARN("report: %s", state.package.LastError().c_str());
        ExcelMessage("REPORT_ID_TIP_WORKBOOK_OPEN_FAILED");
        return 0;
    }
    pugi::xml_document workbook;
    pugi::xml_document rels;
    const std::string* workbookBytes = state.package.Part("xl/workbook.xml");
    const std::string* relsBytes = state.package.Part("xl/_rels/workbook.xml.rels");
    if (workbookBytes == nullptr || relsBytes == nullptr ||
        !workbook.load_buffer(workbookBytes->data(), workbookBytes->size()) ||
        !rels.load_buffer(relsBytes->data(), relsBytes->size())) {
        ExcelMessage("REPORT_ID_TIP_WORKBOOK_NO_SHEETS");
        // The package is replaced on failure because the other methods ask IsOpen before they
        // touch the sheet.
        state.package = COoxmlPackage();
        return 0;
    }
    int index = 0;
    std::string relationId;
    // The list holds a relationship id for each sheet, and the part name comes from the Target of
    // the relationship with that id. An index outside the list leaves the id empty.
    for (pugi::xml_node sheet : workbook.document_element().child("sheets").children("sheet"))
        if (++index == sheetIndex) {
            relationId = sheet.attribute("r:id").value();
            break;
        }
    std::string target;
    for (pugi::xml_node relation : rels.document_element().children("Relationship"))
        if (relationId == relation.attribute("Id").value())
            target = relation.attribute("Target").value();
    state.sheetPart = target.empty() ? std::string() : ResolveTarget("xl/workbook.xml", target);
    const std::string* sheetBytes = state.package.Part(state.sheetPart);
    // parse_full keeps the declaration, comments and processing instructions, which a default
    // parse drops and Save would then lose.
    if (sheetBytes == nullptr ||
        !state.sheet.load_buffer(sheetBytes->data(), sheetBytes->size(), pugi::parse_full)) {
        ExcelMessage("REPORT_ID_TIP_WORKBOOK_SHEET_UNREADABLE");
        state.package = COoxmlPackage();
        return 0;
    }
    // Without a styles part this tree stays empty and FillRange stops before shading.
    if (const std::string* styles = state.package.Part("xl/styles.xml"))
        state.styles.load_buffer(styles->data(), styles->size(), pugi::parse_full);
    state.path = path;
    return 1;
}

int CmyExcel::SelectRange(const std::string& cell1, const std::string& cell2) {
    State& state = *m_state;
    if (!state.package.IsOpen()) {
        ExcelMessage("REPORT_ID_TIP_WORKBOOK_NOT_OPEN");
        return 0;
    }
    int row1 = 0, column1 = 0, row2 = 0, column2 = 0;
    if (!ParseCellName(cell1, row1, column1) || !ParseCellName(cell2, row2, column2)) {
        ExcelMessage("REPORT_ID_TIP_WORKBOOK_RANGE");
        return 0;
    }
    // Only the top-left corner is kept, whichever way the corners are given: "C5" and "A2" give
    // row 2, column 1. The far corner does not limit where SetCell writes.
    state.hasRange = true;
    state.rangeRow = std::min(row1, row2);
    state.rangeColumn = std::min(column1, column2);
    return 1;
}

void CmyExcel::SetCell(int row, int column, const std::string& text) {
    State& state = *m_state;
    if (!state.hasRange || row < 1 || column < 1)
        return;
    // Both positions count from 1, hence the - 1: with the range at B3, row 2 and column 3 land in
    // D4.
    pugi::xml_node cell = state.Cell(state.rangeRow + row - 1, state.rangeColumn + column - 1, true);
    // The old type, value and formula go, while the style attribute stays, so the cell keeps its
    // format.
    cell.remove_attribute("t");
    while (pugi::xml_node child = cell.first_child())
        cell.remove_child(child);
    // The text is stored in the cell itself, so the workbook's shared string table needs no
    // change.
    cell.append_attribute("t") = "inlineStr";
    pugi::xml_node t = cell.append_child("is").append_child("t");
    t.append_attribute("xml:space") = "preserve";
    t.text().set(text.c_str());
}

void CmyExcel::FillRange(const std::string& cell1, const std::string& cell2) {
    State& state = *m_state;
    int row1 = 0, column1 = 0, row2 = 0, column2 = 0;
    if (!state.package.IsOpen() || !ParseCellName(cell1, row1, column1) ||
        !ParseCellName(cell2, row2, column2))
        return;
    state.hasRange = true;
    state.rangeRow = std::min(row1, row2);
    state.rangeColumn = std::min(column1, column2);
    pugi::xml_node styleSheet = state.styles.document_element();
    if (!styleSheet)
        return;
    // The fill is appended once per opened workbook and then reused. Its id is its position: with
    // two fills present the new one is third, so fillId is 2 and count becomes 3.
    if (state.fillId < 0) {
        pugi::xml_node fills = styleSheet.child("fills");
        if (!fills)
            fills = styleSheet.prepend_child("fills");
        pugi::xml_node pattern = fills.append_child("fill").append_child("patternFill");
        pattern.append_attribute("patternType") = "solid";
        pattern.append_child("fgColor").append_attribute("rgb") = "FFDCE6F1";
        pattern.append_child("bgColor").append_attribute("indexed") = 64;
        state.fillId =
            static_cast<int>(std::distance(fills.children("fill").begin(), fills.children("fill").end())) - 1;
        if (fills.attribute("count"))
            fills.attribute("count") = state.fillId + 1;
    }
    pugi::xml_node xfs = styleSheet.child("cellXfs");
    if (!xfs)
        return;
    // A cell names its format by an index into cellXfs and may share it with cells outside the
    // range, so the format is copied, not changed. Cells with the same original format share one
    // copy through shadedXf.
    for (int row = state.rangeRow; row <= std::max(row1, row2); ++row)
        for (int column = state.rangeColumn; column <= std::max(column1, column2); ++column) {
            pugi::xml_node cell = state.Cell(row, column, true);
            const unsigned original = cell.attribute("s").as_uint(0);
            auto found = state.shadedXf.find(original);
            if (found == state.shadedXf.end()) {
                // count ends as the number of formats, which is also the index of the copy
                // appended next. With five formats and original 2, the third is copied to index 5
                // and the count attribute becomes 6.
                unsigned count = 0;
                pugi::xml_node source;
                for (pugi::xml_node xf : xfs.children("xf")) {
                    if (count == original)
                        source = xf;
                    ++count;
                }
                pugi::xml_node copy = source ? xfs.append_copy(source) : xfs.append_child("xf");
                // Assigning to a missing attribute has no effect in pugixml, so both are created
                // first.
                for (const char* name : {"fillId", "applyFill"})
                    if (!copy.attribute(name))
                        copy.append_attribute(name);
                copy.attribute("fillId") = state.fillId;
                copy.attribute("applyFill") = 1;
                if (xfs.attribute("count"))
                    xfs.attribute("count") = count + 1;
                found = state.shadedXf.emplace(original, count).first;
            }
            if (!cell.attribute("s"))
                cell.append_attribute("s");
            cell.attribute("s") = found->second;
        }
    state.stylesChanged = true;
}

int CmyExcel::Save() {
    State& state = *m_state;
    if (!state.package.IsOpen()) {
        ExcelMessage("REPORT_ID_TIP_WORKBOOK_SAVE_FAILED");
        return 0;
    }
    state.package.SetPart(state.sheetPart, OoxmlToString(state.sheet));
    if (state.stylesChanged)
        state.package.SetPart("xl/styles.xml", OoxmlToString(state.styles));
    if (!state.package.Save(state.path)) {
        QEL_LOG_WARN("report: %s", state.package.LastError().c_str());
        ExcelMessage("REPORT_ID_TIP_WORKBOOK_SAVE_FAILED");
        return 0;
    }
    return 1;
}

std::string CmyExcel::CellText(const std::string& name) const {
    int row = 0, column = 0;
    if (!m_state->package.IsOpen() || !ParseCellName(name, row, column))
        return {};
    // create is false, so asking for a missing cell adds nothing to the sheet.
    pugi::xml_node cell = m_state->Cell(row, column, false);
    if (!cell)
        return {};
    // Text written by SetCell sits under is/t. Other cells answer with their stored v value, and a
    // missing v gives an empty string.
    if (pugi::xml_node inlineText = cell.child("is").child("t"))
        return inlineText.text().get();
    return cell.child("v").text().get();
}

} // namespace QEL::VY7::Report
