#pragma once
// Texts of the user interface by key, in the loaded language.
//
// Language files (`resources/lang/<Name>.lang`, copied to `lang/` beside the
// programs) are UTF-8 text, LF or CRLF, an optional byte-order mark:
//
//   # a comment (a line whose first non-blank character is '#' or ';')
//   @name=English          header: the language's stored and sent name
//   @display=English       header: the language menu entry (default: the name)
//   @order=1               header: order number = language type code (>= 1)
//   @caption=Kestrov       header: the text of the empty key (message box caption)
//   vy7_ok=OK              one text per line: key=value
//
// Header lines come before the first text line. The key is what stands before
// the first '=' with surrounding blanks removed; it may not contain blanks.
// The value is the rest of the line taken as it is (no trimming) with the
// escapes \n (line break), \t (tab) and \\ (backslash); any other backslash is
// kept. A line that breaks these rules (no '=', an empty key, a header after
// the texts, text that is not UTF-8) is skipped with a warning; when a key
// appears twice the later line wins.
//
// Language type codes (order numbers) of the system locale: 1 English,
// 2 Chinese (simplified), 3 Chinese (traditional), 4 German, 5 French,
// 6 Spanish, 7 Italian, 8 Portuguese, 9 Russian, 10 Japanese, 11 Korean,
// 12 Turkish, 13 Polish, 14 Dutch, 15 Czech, 16 Arabic.
//
// Looking texts up from code: use one of these shapes with a string literal so
// that the key-coverage test finds the key and checks that English has it:
//   QEL::LANGPACK::Tr("key")          the program's current translation object
//   langPack["key"], m_lang["key"]    an object whose name ends in "lang" or
//   (*pLang)["key"]                   "langpack" (any case), indexed directly
//                                     or through a dereferenced pointer
// Keys built at run time are not checked; keep them rare.

#include "platform/langpack/langpack_export.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace QEL::LANGPACK {

class LANGPACK_EXPORT CQelLangPack {
public:
    CQelLangPack();
    ~CQelLangPack();
    CQelLangPack(const CQelLangPack&) = delete;
    CQelLangPack& operator=(const CQelLangPack&) = delete;

    // The text of `key` in the loaded language. A key the language lacks (or
    // any key before a language is loaded) gives the key itself and is logged
    // once per key and loaded language at WARN. The empty key gives the
    // caption of the programs' message boxes. Safe to call from any thread,
    // also while another thread loads a language.
    std::string operator[](std::string_view key) const;

    // True when the loaded language has a non-empty text for `key`; no log.
    bool HasText(std::string_view key) const;

    // Number of texts of the loaded language.
    int GetTextCount() const;

    // Loads a language file; 1 on success, 0 when it cannot be read, in which
    // case the language loaded before stays in use.
    int LoadFile(const std::filesystem::path& path);

    // The language type code of the system locale (LC_ALL, else LC_MESSAGES,
    // else LANG; unset or "C"/"POSIX" mean English), 0 for a language that
    // has no code.
    static int GetSystemDefaultLangType();

    // The language type code of a locale name such as "de_DE.UTF-8", 0 when
    // the language has no code.
    static int LangTypeOfLocale(std::string_view locale);

    // The program's translation object for `Tr`; the program sets it once at
    // start-up and keeps the object alive until it exits. Null when unset.
    static CQelLangPack* Current();
    static void SetCurrent(CQelLangPack* langPack);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The text of `key` through `CQelLangPack::Current()`; the key itself when no
// translation object is set.
LANGPACK_EXPORT std::string Tr(std::string_view key);

} // namespace QEL::LANGPACK
