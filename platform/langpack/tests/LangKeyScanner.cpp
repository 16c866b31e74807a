/*
 * Recognises text keys by walking characters, with no real C++ parsing. ScanTree reads each source
 * file and hands its text to ScanText and, when families are given, to ScanKeyLiterals as well;
 * both run StripComments first and then walk the result with one index and a line counter. The
 * small helpers take a position and return a new one, or report a match through an out parameter,
 * so calls share no state. Blanking keeps the text's length and line breaks, which is why lines
 * counted in the stripped text hold for the source too.
 */
#include "LangKeyScanner.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

// The cast is needed because std::isalnum is undefined for negative values, which bytes above 127
// have where char is signed.
bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Where the quoted run opening at `open` ends: its closing quote, the line's
// end or the text's end.
std::size_t QuoteEnd(const std::string& text, std::size_t open) {
    std::size_t k = open + 1;
    // An escape counts as two characters, so \" does not end the run. A backslash at the very end
    // carries the result one past text.size(), so callers must clamp or compare it before
    // indexing.
    while (k < text.size() && text[k] != text[open] && text[k] != '\n')
        k += text[k] == '\\' ? 2 : 1;
    return k;
}

// Where a scan goes on after the quoted run opening at `open`; an unclosed
// run stops before its line's end, so the line is still counted.
std::size_t StepOverQuoted(const std::string& text, std::size_t open) {
    // The result is the last position consumed, because the callers' loops add one. For an
    // unclosed "ab at the start of a line, QuoteEnd gives 3, the line break; this returns 2, and
    // the loop lands on the break and counts it.
    const std::size_t i = std::min(QuoteEnd(text, open), text.size() - 1);
    return text[i] == '\n' ? i - 1 : i;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t SkipSpaces(std::string_view s, std::size_t i) {
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    return i;
}

// Position just before the blanks that end at `i` (exclusive); npos when none left.
std::size_t SkipSpacesBack(std::string_view s, std::size_t i) {
    // Yields 0 when only blanks lie before `i`, so callers compare with 0 before they read s[i -
    // 1].
    while (i > 0 && IsSpace(s[i - 1]))
        --i;
    return i;
}

// langPack, m_pLangPack, g_lang, pLang, LANG: the name ends in "lang" or
// "langpack" in any case, so that maps such as m_langByName stay out.
bool NameMeansLang(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.ends_with("lang") || lower.ends_with("langpack");
}

// Identifier ending at `end` (exclusive); empty when there is none.
std::string_view IdentBefore(std::string_view s, std::size_t end) {
    std::size_t begin = end;
    while (begin > 0 && IsIdentChar(s[begin - 1]))
        --begin;
    return s.substr(begin, end - begin);
}

// A plain string literal starting at `i` (optionally u8); sets `end` past it.
bool ReadLiteral(std::string_view s, std::size_t i, std::string& value, std::size_t& end) {
    // `i` may equal s.size(), where substr gives an empty view; a larger value would make it throw
    // std::out_of_range.
    if (s.substr(i, 3) == "u8\"")
        i += 2;
    if (i >= s.size() || s[i] != '"')
        return false;
    value.clear();
    for (++i; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\n')
            return false;
        if (c == '"') {
            end = i + 1;
            return true;
        }
        if (c == '\\' && i + 1 < s.size()) {
            ++i;
            // Only \n is translated; other escapes yield the character after the backslash, which
            // gives the real value for \" and \\.
            value += s[i] == 'n' ? '\n' : s[i];
            continue;
        }
        value += c;
    }
    return false;
}

// Literal, then optional blanks, then `closer`; the literal alone, no expression.
bool LiteralThen(std::string_view s, std::size_t i, char closer, std::string& key) {
    std::size_t end = 0;
    // `key` may be overwritten even when the result is false, so it counts only after true. In
    // Tr("ANALYSIS_" + name) the literal is read, but the next mark is + and not the closer, so
    // the call is refused.
    if (!ReadLiteral(s, SkipSpaces(s, i), key, end))
        return false;
    end = SkipSpaces(s, end);
    return end < s.size() && s[end] == closer;
}

bool IsTrCall(std::string_view s, std::size_t i, std::string& key) {
    // The character before rules out MyTr; the bracket required after the name rules out Trace and
    // Tr2.
    if (s.substr(i, 2) != "Tr" || (i > 0 && IsIdentChar(s[i - 1])))
        return false;
    std::size_t j = SkipSpaces(s, i + 2);
    if (j >= s.size() || s[j] != '(')
        return false;
    return LiteralThen(s, j + 1, ')', key);
}

bool IsLangIndex(std::string_view s, std::size_t i, std::string& key) {
    if (s[i] != '[' || !LiteralThen(s, i + 1, ']', key))
        return false;
    std::size_t before = SkipSpacesBack(s, i);
    if (before == 0)
        return false;
    if (IsIdentChar(s[before - 1]))
        return NameMeansLang(IdentBefore(s, before));
    // (*pLang)["key"]
    if (s[before - 1] != ')')
        return false;
    // Reads (*pLang) from right to left: the name, then the star, then the opening bracket, with
    // blanks allowed between them. A call such as f(lang)["x"] fails here for want of the star.
    std::size_t p = SkipSpacesBack(s, before - 1);
    const std::string_view name = IdentBefore(s, p);
    if (name.empty() || !NameMeansLang(name))
        return false;
    p = SkipSpacesBack(s, p - name.size());
    if (p == 0 || s[p - 1] != '*')
        return false;
    p = SkipSpacesBack(s, p - 1);
    return p > 0 && s[p - 1] == '(';
}

bool IsSourceFile(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".cc";
}

// Apart from the prefixes, names must match whole, so a folder named builder is still searched.
// CMakeCache.txt gives away a build folder of any name, and the error_code overload answers false
// instead of throwing when the check fails.
bool IsSkippedFolder(const std::filesystem::path& dir) {
    const std::string name = dir.filename().string();
    std::error_code ec;
    return name.starts_with('.') || name == "tests" || name == "bench" || name == "build" ||
           name.starts_with("build-") || name.starts_with("build_") ||
           std::filesystem::exists(dir / "CMakeCache.txt", ec);
}

} // namespace

std::string LangKeyScanner::StripComments(std::string_view code) {
    // Searching goes on in the untouched `code` while only the copy is blanked, so blanks already
    // written cannot change what is recognised later. Raw strings are tested before plain quotes;
    // otherwise the quote after R would open an ordinary literal.
    std::string out(code);
    auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < out.size(); ++k) {
            if (out[k] != '\n')
                out[k] = ' ';
        }
    };
    std::size_t i = 0;
    while (i < code.size()) {
        const char c = code[i];
        if (code.substr(i, 2) == "//") {
            std::size_t end = code.find('\n', i);
            end = end == std::string_view::npos ? code.size() : end;
            blank(i, end);
            i = end;
        } else if (code.substr(i, 2) == "/*") {
            std::size_t end = code.find("*/", i + 2);
            end = end == std::string_view::npos ? code.size() : end + 2;
            blank(i, end);
            i = end;
        } else if (c == 'R' && i + 1 < code.size() && code[i + 1] == '"' &&
                   (i == 0 || !IsIdentChar(code[i - 1]) || code.substr(i - 1, 1) == "8" ||
                    code[i - 1] == 'L' || code[i - 1] == 'u' || code[i - 1] == 'U')) {
            // R"delim( ... )delim"
            const std::size_t open = code.find('(', i + 2);
            // Without a bracket ahead no raw string can begin, so R is passed over and its quote
            // is treated as a plain one.
            if (open == std::string_view::npos) {
                ++i;
                continue;
            }
            // For R"js(text)js" the delimiter is js and the closer is )js", so quotes and brackets
            // within the body do not end it.
            const std::string closer = ")" + std::string(code.substr(i + 2, open - i - 2)) + "\"";
            std::size_t end = code.find(closer, open);
            end = end == std::string_view::npos ? code.size() : end + closer.size();
            blank(i, end);
            i = end;
        } else if (c == '"' || (c == '\'' && (i == 0 || !IsIdentChar(code[i - 1])))) {
            // Skip the literal whole so that "//" or "/*" inside it is kept.
            std::size_t k = i + 1;
            while (k < code.size() && code[k] != c && code[k] != '\n')
                k += code[k] == '\\' ? 2 : 1;
            // An unclosed literal stops at its line break and is stepped over with it, which does
            // no harm because no lines are counted here. The clamp covers an escape at the end of
            // the text.
            i = std::min(k + 1, code.size());
        } else {
            ++i;
        }
    }
    return out;
}

std::vector<LangKeyScanner::Use> LangKeyScanner::ScanText(std::string_view code) {
    const std::string text = StripComments(code);
    std::vector<Use> uses;
    int line = 1;
    std::string key;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
        } else if (c == '"') {
            // Step over string contents: a quoted `Tr("x")` is not a lookup.
            i = StepOverQuoted(text, i);
        } else if (c == '\'' && (i == 0 || !IsIdentChar(text[i - 1]))) {
            // A character literal, so that '"' does not open a string.
            i = StepOverQuoted(text, i);
        } else if ((c == 'T' && IsTrCall(text, i, key)) || (c == '[' && IsLangIndex(text, i, key))) {
            // The line is that of the T or the bracket, even if the literal stands further down.
            // `i` is not moved past the lookup, so its literal and line breaks still go through
            // the branches above. The file stays empty until ScanTree fills it in.
            uses.push_back({key, {}, line});
        }
    }
    return uses;
}

namespace {

// With the family app, app_known is a key, while app_prefix_ (trailing bar), _known (nothing
// before the bar) and app_a b (a blank) are not. The empty test comes before back() and front(),
// which are undefined on an empty view.
bool IsKeyOfFamily(std::string_view text, const std::set<std::string>& families) {
    const std::size_t bar = text.find('_');
    if (text.empty() || bar == std::string_view::npos || bar == 0 || text.back() == '_' ||
        !std::isalpha(static_cast<unsigned char>(text.front())))
        return false;
    if (!std::all_of(text.begin(), text.end(), IsIdentChar))
        return false;
    return families.count(std::string(text.substr(0, bar))) != 0;
}

// The next non-blank character after `i` and the last one before `i`.
char NextMark(std::string_view s, std::size_t i) {
    // At either end of the text these two return '\0', which never equals the + that callers look
    // for.
    i = SkipSpaces(s, i);
    return i < s.size() ? s[i] : '\0';
}

char PreviousMark(std::string_view s, std::size_t i) {
    i = SkipSpacesBack(s, i);
    return i > 0 ? s[i - 1] : '\0';
}

} // namespace

std::vector<LangKeyScanner::Use> LangKeyScanner::ScanKeyLiterals(std::string_view code,
                                                                 const std::set<std::string>& families) {
    const std::string text = StripComments(code);
    std::vector<Use> uses;
    int line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            continue;
        }
        // A quote after an identifier character opens nothing, so the separator in 1'000 does not
        // swallow the rest of the line.
        if (c == '\'' && (i == 0 || !IsIdentChar(text[i - 1]))) {
            i = StepOverQuoted(text, i);
            continue;
        }
        if (c != '"')
            continue;
        const std::size_t end = QuoteEnd(text, i);
        // The size is compared first because QuoteEnd can point beyond the text.
        if (end >= text.size() || text[end] != '"') {
            i = StepOverQuoted(text, i);
            continue;
        }
        const std::string_view body(text.data() + i + 1, end - i - 1);
        if (IsKeyOfFamily(body, families)) {
            // A key next to + is dropped outright: "app_b" + n only begins some longer key.
            if (PreviousMark(text, i) != '+' && NextMark(text, end + 1) != '+')
                uses.push_back({std::string(body), {}, line});
        } else {
            // SQL in the literal: its own '...' literals.
            for (std::size_t q = body.find('\''); q != std::string_view::npos; q = body.find('\'', q)) {
                // Quotes are paired from left to right. VALUES (9, 'app_row', 'plain') yields
                // app_row and plain, of which only the first belongs to the family app.
                const std::size_t close = body.find('\'', q + 1);
                if (close == std::string_view::npos)
                    break;
                const std::string_view inner = body.substr(q + 1, close - q - 1);
                if (IsKeyOfFamily(inner, families))
                    uses.push_back({std::string(inner), {}, line});
                // Moves past the closing quote; otherwise it would be taken as the opening of the
                // next pair and the text between two literals would be tested.
                q = close + 1;
            }
        }
        i = end;
    }
    return uses;
}

std::vector<LangKeyScanner::Use> LangKeyScanner::ScanTree(const std::filesystem::path& root,
                                                          const std::set<std::string>* families) {
    std::vector<Use> uses;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(
        root, std::filesystem::directory_options::skip_permission_denied, ec);
    // A failure to open `root` or to advance ends the walk without an exception, keeping what was
    // found so far. Errors from the queries inside the loop do not end it, since increment sets
    // `ec` afresh before it is tested.
    for (const std::filesystem::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec)) {
            // Must happen before the next increment, which would otherwise descend. `root` itself
            // is never tested, so its own name does not matter.
            if (IsSkippedFolder(it->path()))
                it.disable_recursion_pending();
            continue;
        }
        if (!IsSourceFile(it->path()) || !it->is_regular_file(ec))
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        std::vector<Use> found = ScanText(content.str());
        // A key of a known family inside Tr("...") is found by both scans and appears twice in the
        // result, so callers that count keys must fold duplicates.
        if (families != nullptr) {
            std::vector<Use> literals = ScanKeyLiterals(content.str(), *families);
            found.insert(found.end(), literals.begin(), literals.end());
        }
        for (Use& use : found) {
            use.file = std::filesystem::relative(it->path(), root, ec);
            uses.push_back(std::move(use));
        }
    }
    return uses;
}
