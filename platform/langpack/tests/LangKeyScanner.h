#pragma once
// Finds the text keys that C++ sources look up with a string literal, in the
// shapes that CQelLangPack.h lists: Tr("key"), <lang object>["key"] and
// (*<lang pointer>)["key"], where the object's name ends in "lang" or
// "langpack" in any case; and the literals that have the shape of a key of
// a known family wherever they stand. Comments and raw strings are not
// searched.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class LangKeyScanner {
public:
    struct Use {
        std::string key;
        std::filesystem::path file;
        int line = 0;
    };

    // The code with comments and raw strings blanked out; line breaks stay.
    static std::string StripComments(std::string_view code);

    // Keys looked up in one source text, with their 1-based lines.
    static std::vector<Use> ScanText(std::string_view code);

    // Literals in one source text that are text keys of one of `families`
    // (a family is what a key holds before its first "_"): a string literal
    // that is a key as a whole, wherever it goes (a ribbon table, a message
    // box, a catalogue row in code), and a '...' literal inside one (the
    // catalogues' default rows in SQL). A literal glued to an expression by
    // "+" or ending in "_" is a part of a key, not a key.
    static std::vector<Use> ScanKeyLiterals(std::string_view code, const std::set<std::string>& families);

    // Keys looked up in every *.cpp/*.h/*.hpp/*.cc under `root`, leaving out
    // hidden folders, "tests" and "bench" folders and build folders; with
    // `families`, the key literals of those families as well.
    static std::vector<Use> ScanTree(const std::filesystem::path& root,
                                     const std::set<std::string>* families = nullptr);
};
