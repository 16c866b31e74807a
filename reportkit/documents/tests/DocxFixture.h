#pragma once
// Small .docx packages written from XML snippets, and ways to read parts of
// a written package back.

#include <filesystem>
#include <string>

namespace ReportKitTest {

// A document whose body holds `bodyXml` (w:p and w:tbl elements); a header
// part holds `headerXml` paragraphs when given.
void WriteDocx(const std::filesystem::path& path, const std::string& bodyXml,
               const std::string& headerXml = "");
// One paragraph of one run per text.
std::string Paragraph(const std::string& text);
// One paragraph whose runs hold the texts, the first run bold.
std::string SplitParagraph(std::initializer_list<std::string> runs);
// A workbook of one sheet "CPAP" whose row 1 holds a heading.
void WriteXlsx(const std::filesystem::path& path);
std::string PartOf(const std::filesystem::path& docx, const std::string& part);
// The visible text of a part: the w:t texts, paragraphs ended by newlines.
std::string TextOf(const std::filesystem::path& docx, const std::string& part = "word/document.xml");
int CountOf(const std::string& haystack, const std::string& needle);
// A small BMP of the given size.
void WriteBmp(const std::filesystem::path& path, int width, int height);
// Output of a shell command and its exit status (for the outside checkers).
int RunCommand(const std::string& command, std::string* output = nullptr);
bool HasProgram(const std::string& name);

} // namespace ReportKitTest
