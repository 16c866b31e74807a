/*
 * Fills a report template by searching for fixed marker texts and putting a prepared statistics
 * text in the place of each. Fixed markers are paired with positions in the source array; for
 * tables, TableMarker builds the marker from a column prefix and the row number. The wrapper is
 * passed by value, yet the fillers edit the same document, because copies share it. The markers
 * end in a bracket, which keeps [@1] from matching inside [@11]. InsertTrendPictures also relies
 * on the selection that ReplaceText leaves behind.
 */
#include "reportkit/documents/WordMarkers.h"

#include "reportkit/ReportTexts.h"

#include <cstdio>
#include <ctime>

namespace QEL::VY7::Report {

// Counts columns over the UTF-8 bytes, then appends what is missing; a text that is already wide
// enough comes back unchanged and is not cut. é (U+00E9) counts one column and 中 (U+4E2D) two, so
// 中 padded to 5 gets three spaces.
std::string PadToColumns(const std::string& text, int width) {
    int columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        unsigned codePoint = lead;
        // A sequence cut off by the end of the text keeps its lead byte as the value and counts
        // one column, so nothing past the end is read.
        if (length > 1 && i + length <= text.size()) {
            // The mask drops the length bits of the lead byte. For E4 B8 AD it is 0xFF >> 4 =
            // 0x0F, and the value grows from 4 to 0x138 to 0x4E2D.
            codePoint = lead & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k)
                codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        columns += codePoint > 255 ? 2 : 1;
        i += length;
    }
    std::string out = text;
    if (width - columns > 0)
        out.append(static_cast<std::size_t>(width - columns), ' ');
    return out;
}

// Hex keeps rows 10 to 15 to one character: prefix [@40 gives [@40a] for row 10 and [@40f] for row
// 15.
std::string TableMarker(const std::string& prefix, int row, const std::string& ending) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", row);
    return prefix + hex + ending;
}

std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

void FillPatientMarkers(const ReportPatientInfo& patient, CmyWord word, const std::string& today) {
    const auto& t = patient.text;
    // The position does not always follow the marker number: [@12] takes 12 but [@13] takes 11.
    // The text array must reach position 18, which [@18] reads below.
    static const std::pair<const char*, int> plain[] = {
        {"[@1]", 0}, {"[@2]", 1}, {"[@3]", 2},   {"[@4]", 3},  {"[@5]", 4},   {"[@6]", 5},  {"[@7]", 6},
        {"[@8]", 7}, {"[@9]", 8}, {"[@11]", 10}, {"[@10]", 9}, {"[@12]", 12}, {"[@13]", 11}};
    for (const auto& [marker, index] : plain)
        word.ReplaceText(marker, t[static_cast<std::size_t>(index)]);
    word.ReplaceText("[@301-1]", PadToColumns(t[0], 25));
    word.ReplaceText("[@301-11]", PadToColumns(t[10], 16));
    word.ReplaceText("[@301-10]", PadToColumns(t[9], 25));
    word.ReplaceText("[@301-2]", PadToColumns(t[1], 18));
    word.ReplaceText("[@301-3]", PadToColumns(t[2], 25));
    // The unit is added before padding, so it counts towards the column width.
    word.ReplaceText("[@301-5]", PadToColumns(MeasureWithUnit(t[4], "cm"), 18));
    word.ReplaceText("[@301-6]", PadToColumns(MeasureWithUnit(t[5], "kg"), 25));
    word.ReplaceText("[@301-7]", PadToColumns(t[6], 26));
    word.ReplaceText("[@301-date]", today);
    word.ReplaceText("[@14]", today);
    word.ReplaceText("[@15]", t[15]);
    word.ReplaceText("[@16]", t[16]);
    word.ReplaceText("[@17]", t[17]);
    word.ReplaceText("[@18]", t[18]);
}

void FillSleepSummaryMarkers(const ReportSleepSummary& summary, CmyWord word) {
    // Position 10 has no marker here, so the offset shifts: [@110] takes 9, but [@111] takes 11.
    static const std::pair<const char*, int> markers[] = {
        {"[@101]", 0},  {"[@102]", 1},  {"[@103]", 2}, {"[@104]", 3}, {"[@105]", 4},
        {"[@106]", 5},  {"[@107]", 6},  {"[@108]", 7}, {"[@109]", 8}, {"[@110]", 9},
        {"[@111]", 11}, {"[@112]", 12}, {"[@113]", 13}};
    for (const auto& [marker, index] : markers)
        word.ReplaceText(marker, summary.text[static_cast<std::size_t>(index)]);
}

void FillStageMarkers(CmyWord word, const ReportStageTable& stages) {
    // The two marker groups read blocks seven positions apart: [@202] takes 3 and [@212] takes 10.
    // Positions 1, 2, 8 and 9 are not used here.
    static const std::pair<const char*, int> markers[] = {
        {"[@201]", 0}, {"[@202]", 3},  {"[@203]", 4},  {"[@204]", 5},  {"[@205]", 6},
        {"[@211]", 7}, {"[@212]", 10}, {"[@213]", 11}, {"[@214]", 12}, {"[@215]", 13}};
    for (const auto& [marker, index] : markers)
        word.ReplaceText(marker, stages.text[static_cast<std::size_t>(index)]);
}

void FillArousalMarkers(CmyWord word, const ReportArousalStatistics& texts) {
    static const std::pair<const char*, int> markers[] = {{"[@301]", 4}, {"[@311]", 2}, {"[@321]", 0},
                                                          {"[@331]", 6}, {"[@302]", 5}, {"[@312]", 3},
                                                          {"[@322]", 1}, {"[@332]", 7}};
    for (const auto& [marker, index] : markers)
        word.ReplaceText(marker, texts[static_cast<std::size_t>(index)]);
}

void FillRespiratoryMarkers(CmyWord word, const std::vector<ReportEventRow10>& rows) {
    static const std::pair<const char*, int> columns[] = {{"[@40", 0}, {"[@41", 1}, {"[@42", 2}, {"[@43", 3},
                                                          {"[@44", 4}, {"[@45", 5}, {"[@46", 8}, {"[@47", 6},
                                                          {"[@48", 7}, {"[@49", 9}};
    // The cap of 15 keeps the row to a single hex digit. With fewer rows, the markers of the
    // remaining ones are left as they are.
    for (std::size_t r = 0; r < rows.size() && r < 15; ++r)
        for (const auto& [prefix, index] : columns)
            word.ReplaceText(TableMarker(prefix, static_cast<int>(r + 1)),
                             rows[r][static_cast<std::size_t>(index)]);
}

// Each source row fills two template rows: the `counts` positions go to row 2p - 1 and the
// `indexes` positions to row 2p, while the label in [@50 uses p itself. For the fifth row, p = 5,
// the markers are [@505], [@519] and [@51a], and so on for the other prefixes.
void FillPositionMarkers(CmyWord word, const std::vector<ReportPositionRow19>& rows) {
    static const char* prefixes[] = {"[@51", "[@52", "[@53", "[@54", "[@55", "[@56", "[@57", "[@58"};
    // Both arrays run parallel to `prefixes`, so the three must change together. [@54 takes 9 and
    // [@55 takes 7, so the columns are not in source order.
    static const int counts[] = {1, 3, 5, 9, 7, 13, 15, 17};
    static const int indexes[] = {2, 4, 6, 10, 8, 14, 16, 18};
    for (std::size_t r = 0; r < rows.size() && r < 5; ++r) {
        const int p = static_cast<int>(r + 1);
        word.ReplaceText(TableMarker("[@50", p), rows[r][0]);
        for (int k = 0; k < 8; ++k)
            word.ReplaceText(TableMarker(prefixes[k], 2 * p - 1),
                             rows[r][static_cast<std::size_t>(counts[k])]);
        for (int k = 0; k < 8; ++k)
            word.ReplaceText(TableMarker(prefixes[k], 2 * p), rows[r][static_cast<std::size_t>(indexes[k])]);
    }
}

void FillDesaturationMarkers(CmyWord word, const std::vector<ReportTextPair>& rows) {
    // Rows count from 0 here, and the column digit is part of the ending: the first row fills
    // [@601] and [@602], the fourth [@631] and [@632].
    for (std::size_t d = 0; d < rows.size() && d < 4; ++d) {
        word.ReplaceText(TableMarker("[@6", static_cast<int>(d), "1]"), rows[d][0]);
        word.ReplaceText(TableMarker("[@6", static_cast<int>(d), "2]"), rows[d][1]);
    }
}

void FillSpO2Markers(CmyWord word, const std::vector<ReportEventRow10>& rows) {
    static const char* prefixes[] = {"[@70", "[@71", "[@72", "[@73", "[@74", "[@75", "[@76", "[@77", "[@78"};
    // Position 9 of a row, which the respiratory table prints, has no marker here.
    for (std::size_t r = 0; r < rows.size() && r < 5; ++r)
        for (std::size_t k = 0; k < 9; ++k)
            word.ReplaceText(TableMarker(prefixes[k], static_cast<int>(r + 1)), rows[r][k]);
}

void FillEcgMarkers(CmyWord word, const std::vector<ReportEcgRow4>& rows) {
    static const char* prefixes[] = {"[@80", "[@81", "[@82", "[@83"};
    for (std::size_t r = 0; r < rows.size() && r < 5; ++r)
        for (std::size_t k = 0; k < 4; ++k)
            word.ReplaceText(TableMarker(prefixes[k], static_cast<int>(r + 1)), rows[r][k]);
}

// The row is hex and counts from 0, the column is decimal and counts from 1: rows[1][2] goes to
// [@913].
void FillLegMovementMarkers(CmyWord word, const std::vector<ReportLegRow8>& rows) {
    for (std::size_t l = 0; l < rows.size(); ++l)
        for (std::size_t k = 0; k < 8; ++k)
            word.ReplaceText(TableMarker("[@9", static_cast<int>(l), std::to_string(k + 1) + "]"),
                             rows[l][k]);
}

void FillSnoreMarkers(std::int64_t count, std::int64_t seconds, CmyWord word) {
    char index[32];
    // A window shorter than a second has no rate; print 0.0 rather than inf.
    const double hours = static_cast<double>(seconds) / 3600.0;
    // Events per hour with one decimal: 90 in 27000 seconds, which is 7.5 hours, gives 12.0.
    std::snprintf(index, sizeof index, "%.1f", hours > 0 ? static_cast<double>(count) / hours : 0.0);
    word.ReplaceText("[@400I]", index);
    word.ReplaceText("[@400N]", std::to_string(count));
}

const std::vector<std::string>& TrendPictureNames() {
    // Each name serves as both marker and file name: "Vtlt Press" stands for [@Vtlt Press] and
    // Vtlt Press.bmp, so a changed name must match both the templates and the picture files.
    static const std::vector<std::string> names = {
        "SleepStage", "Position", "SpO2",        "SpO2Event",   "Snore",    "OSA",
        "CSA",        "MSA",      "APN",         "ResEvent",    "HYP",      "Arousal",
        "LeftLeg",    "RightLeg", "Tachycardia", "Bradycardia", "PTT",      "BloodPressure",
        "STRatio",    "STValue",  "Vtlt Press",  "Vtlt Flow",   "Vtlt Leak"};
    return names;
}

// The bookmark is a gate: without it no marker is touched and the result is 0. Replacing a marker
// with an empty text then does two jobs, removing it and moving the selection to its place, which
// is where InsertPicture works.
int InsertTrendPictures(CmyWord word, const std::filesystem::path& pictureFolder) {
    if (!word.GoToBookmark("TrendChartInsertStart"))
        return 0;
    int inserted = 0;
    for (const std::string& name : TrendPictureNames()) {
        if (!word.ReplaceText("[@" + name + "]", ""))
            continue;
        // The marker is already gone here, so a name without a picture file leaves no marker text
        // in the report.
        const std::filesystem::path picture = pictureFolder / (name + ".bmp");
        // With an error_code, a folder that cannot be read counts as "no picture" instead of
        // throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(picture, error)) {
            word.InsertPicture(picture);
            ++inserted;
        }
    }
    return inserted;
}

} // namespace QEL::VY7::Report
