#pragma once
// The page-layout layer of the PDF report over libharu: one document, one
// font, A4 portrait pages, and the few blocks the report is made of. Every
// block is placed by a vertical cursor (points used from the top edge) that
// the caller carries from block to block; each block returns the cursor
// below itself. Texts are UTF-8 and converted for the font in use.
//
// libharu's errors are collected, not ignored: Errors() lists them. For the
// tests every drawing primitive can be recorded with its coordinates.

#include "reportkit/reportkit_export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::Report {

struct PdfTable {
    float Top = 0;
    float Left = 0;
    float Right = 0;
    float Margin = 0;
    int RowUnitsUsed = 0;
    int RowsDrawn = 0;
    int HeaderRows = 0;
    float Cursor = 0; // the cursor the table was created at
};

// One recorded primitive: "fill" (x, y, w, h), "stroke" (x, y, w, h),
// "line" (x1, y1, x2, y2), "text" (left, top, right, bottom), "textout"
// (x, y), "image" (x, y, w, h).
struct PdfTraceItem {
    std::string kind;
    float a = 0, b = 0, c = 0, d = 0;
    std::string text;
    int align = 0; // 0 left, 1 right, 2 centre
    float red = 0, green = 0, blue = 0;
};

// The font a language gets.
enum class PdfFontKind { Helvetica, ChineseSimSun, TrueType };
REPORTKIT_EXPORT PdfFontKind PdfFontForLanguage(int langType);
// The page-number text: the first "%d" is the page, the second the page
// count, "%%" a percent sign; the format is a text of the language file, so
// it never reaches printf.
REPORTKIT_EXPORT std::string FormatPageNumber(const std::string& format, int page, int pages);

class REPORTKIT_EXPORT CPDFDocment {
public:
    CPDFDocment();
    ~CPDFDocment();
    CPDFDocment(const CPDFDocment&) = delete;
    CPDFDocment& operator=(const CPDFDocment&) = delete;

    int Init(int langType);
    float AddPage();
    float DrawPicture(float cursor, int align, float share, const std::filesystem::path& path);
    float DrawPng(const std::filesystem::path& path, float x, float top, float boxWidth);
    void DrawTitleBar(float x, float y, float w, float h, const std::string& text, int whiteText,
                      float textOffset);
    void DrawUnderlinedText(float x, float y, float xEnd, float gap, const std::string& text,
                            float lineWidth);
    float DrawInfoBox(const std::string& title, const std::vector<std::string>& labels,
                      const std::vector<std::string>& values, float cursor, float margin, float indent,
                      float share, int side);
    float DrawKeyValueTable(const std::string& title, const std::vector<std::string>& labels,
                            const std::vector<std::string>& values, float cursor, float margin, float indent,
                            float share);
    PdfTable* CreateTable(int style, const std::string& title, float cursor, float margin, float share);
    void DrawTableHeader(PdfTable* table, const std::vector<std::string>& names,
                         const std::vector<int>& spans, int mode);
    void DrawRowStripes(PdfTable* table, const std::vector<int>& rowSpans);
    int DrawTableRow(const std::vector<int>& rowSpans, PdfTable* table,
                     const std::vector<std::string>& values, const std::vector<int>& columnSpans);
    float CloseTable(PdfTable* table, float thickness, const std::string* note);
    // Page numbers, then the file (through a temporary file and a rename).
    bool SaveToFile(const std::filesystem::path& path);

    void SetFontSize(float size);
    // The text as handed to libharu for the font in use.
    std::string ToPdfText(const std::string& text) const;

    float m_fPageWidth = 595.0f;
    float m_fPageHeight = 842.0f;
    int m_nHeaderOnEveryPage = 0;
    int m_nPageCount = 0;
    std::string m_strPageNumberFormat;
    std::filesystem::path m_strHeaderPicture;
    // Written in white on the header picture's band wherever it is drawn.
    std::string m_strHeaderTitle;
    std::filesystem::path m_strFontPath;

    const std::vector<std::string>& Errors() const { return m_errors; }
    void SetTrace(std::vector<PdfTraceItem>* trace) { m_trace = trace; }
    PdfFontKind FontKind() const { return m_fontKind; }

private:
    struct Impl;
    void SetFill(float red, float green, float blue);
    void FillRect(float x, float y, float w, float h);
    void StrokeRect(float x, float y, float w, float h);
    void Text(float left, float top, float right, float bottom, const std::string& text, int align);
    void Record(PdfTraceItem item);
    float DrawHeader();
    std::vector<float> ColumnEdges(const PdfTable* table, const std::vector<int>& spans) const;

    Impl* m_impl;
    PdfFontKind m_fontKind = PdfFontKind::TrueType;
    float m_red = 0, m_green = 0, m_blue = 0;
    std::vector<std::string> m_errors;
    std::vector<PdfTraceItem>* m_trace = nullptr;
};

} // namespace QEL::Report
