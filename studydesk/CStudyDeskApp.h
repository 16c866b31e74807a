#pragma once
// The data manager's start and end: one instance per user, the folders, the
// system database, the log, the language, the modules, then the frame.

#include <filesystem>
#include <string_view>

namespace QEL::LANGPACK {
class CLangPackHelper;
struct LangProp;
} // namespace QEL::LANGPACK

namespace QEL::VY7::StudyDesk {

class CStudyDeskApp {
public:
    static constexpr const char* kInstanceLock = "VY7-StudyDesk.QEL";

    // The whole program; the exit status. A second instance returns 0 at once.
    static int Run(int argc, char** argv);

    // The language to start in: the stored name, else the system's language
    // type, else the first of the list; null for an empty list.
    static const LANGPACK::LangProp* ChooseLanguage(const LANGPACK::CLangPackHelper& languages,
                                                    std::string_view storedName, int systemLangType);

    // $XDG_CONFIG_HOME (else ~/.config) + "/kestrov/StudyDesk.ini".
    static std::filesystem::path SettingsFile();
};

} // namespace QEL::VY7::StudyDesk
