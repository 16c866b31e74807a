#pragma once
// Finds the text keys that C++ sources look up with a string literal, in the
// shapes that CQelLangPack.h lists: Tr("key"), <lang object>["key"] and
// (*<lang pointer>)["key"], where the object's name ends in "lang" or
// "langpack" in any case. Comments, string contents and raw strings are not searched.

#include <filesystem>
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

    // Keys looked up in every *.cpp/*.h/*.hpp/*.cc under `root`, leaving out
    // hidden folders, "tests" folders and build folders.
    static std::vector<Use> ScanTree(const std::filesystem::path& root);
};
