#pragma once
// What the study-choice commands of analysis-cli share: a data root laid out
// by make-study (or the suite's own data folders), the English texts beside the program (keys without them),
// the open study's context and a message sink that prints every message's
// key on standard error and answers Cancel, so no command deletes anything
// it was not told to.

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "platform/langpack/CQelLangPack.h"
#include "studystore/entity/Patient.h"
#include "suitecommon/CAppPath.h"

#include <filesystem>
#include <optional>
#include <string>

namespace QEL::Tools::AnalysisCli {

class CCaseSession : public VY7::Analysis::CIStudyMessageSink {
public:
    explicit CCaseSession(const std::filesystem::path& root);
    // The data folders the suite's programs read (CAppPath as a program
    // beside this tool computes it).
    explicit CCaseSession(const VY7::Common::CAppPath& suitePaths);

    // False (with `error`) when the root has no system database, or when it
    // or a companion of it is no plain file with one name.
    bool IsValid(std::string& error) const;
    // Why the database of a case (its personal database, or the analysis
    // database in its folder `analysis` when given) cannot be taken: the
    // file named and why (a FIFO, a folder, a device, a link or a second
    // name in its or a companion's place); empty when it can.
    static std::string RefusedDatabase(const std::filesystem::path& recordFolder,
                                       const std::string& analysis = {});
    VY7::Common::CAppPath& AppPath() { return m_appPath; }
    const LANGPACK::CQelLangPack& Lang() const { return m_lang; }
    VY7::Analysis::AnalysisContext& Context() { return m_context; }

    // The case as the case dialog hands it on after OK; nothing (with
    // `error`) when it is not listed or its files are missing.
    std::optional<VY7::Entity::Patient> ChooseCase(const std::string& guid, std::string& error);

    VY7::Analysis::StudyMessageAnswer Ask(const VY7::Analysis::StudyMessage& message) override;
    // The key of the last message asked; empty before.
    const std::string& LastMessage() const { return m_lastMessage; }

private:
    std::filesystem::path m_root;
    VY7::Common::CAppPath m_appPath;
    LANGPACK::CQelLangPack m_lang;
    VY7::Analysis::AnalysisContext m_context;
    std::string m_lastMessage;
};

} // namespace QEL::Tools::AnalysisCli
