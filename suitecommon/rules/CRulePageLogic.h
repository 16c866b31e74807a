#pragma once
// The part of a rule page that does not need a window: checking the input,
// telling whether anything changed, and writing it. A write reaches the
// analysis database, the shared rules and the rule handler together or not at
// all: the shared rules change and the handler hears of it only after every
// write of the page succeeded; a later failing write undoes the earlier ones.

#include "studystore/CBaseDao.h"
#include "suitecommon/rules/CRulePageSurface.h"
#include "suitecommon/suitecommon_export.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QEL::VY7::Common {
class CAnalysisRules;
class CIAnalysisRuleHandler;
} // namespace QEL::VY7::Common

namespace QEL::VY7::Common::Rules {

class CSubTypeGrid;

class SUITECOMMON_EXPORT CRulePageLogic {
public:
    CRulePageLogic(unsigned model, std::filesystem::path dbPath, CAnalysisRules* rules,
                   CIAnalysisRuleHandler* handler, CRulePageSurface* surface);
    virtual ~CRulePageLogic();
    CRulePageLogic(const CRulePageLogic&) = delete;
    CRulePageLogic& operator=(const CRulePageLogic&) = delete;

    // Validates the input; on the first fault a balloon and false.
    virtual bool Check() = 0;
    virtual bool HasChanged() const = 0;
    // Writes what changed; false (with nothing applied) when a write failed.
    virtual bool SetInfoToSignalDB(const std::filesystem::path& path) = 0;

    // Apply or OK: false when the check fails or a write failed (the message
    // is shown, the change stays pending).
    bool Apply();

    unsigned Model() const { return m_model; }
    const std::filesystem::path& DbPath() const { return m_dbPath; }
    CAnalysisRules* Rules() const { return m_rules; }

protected:
    // The data-access objects of one write, on one connection.
    class WriteChain {
    public:
        explicit WriteChain(std::filesystem::path path);
        template <typename Dao>
        Dao* Next() {
            auto dao = std::make_unique<Dao>();
            Dao* raw = dao.get();
            return Attach(std::move(dao)) ? raw : nullptr;
        }
        // Undo steps of the writes done so far, run in reverse on failure.
        void OnFailure(std::function<void()> undo) { m_undo.push_back(std::move(undo)); }
        void Rollback();
        // Writes one rule row through `Dao` and registers the row it replaces
        // as its undo; false, with the chain rolled back, when it fails.
        template <typename Dao, typename Row>
        bool UpdateRow(const Row& row, const Row& old) {
            Dao* dao = Next<Dao>();
            if (dao == nullptr || dao->UpdateInfo(row) != 1) {
                Rollback();
                return false;
            }
            OnFailure([this, old] {
                if (auto* undo = Next<Dao>())
                    undo->UpdateInfo(old);
            });
            return true;
        }

    private:
        bool Attach(std::unique_ptr<DAL::CBaseDao> dao);
        std::filesystem::path m_path;
        std::vector<std::unique_ptr<DAL::CBaseDao>> m_daos;
        std::vector<std::function<void()>> m_undo;
    };

    // The trimmed text as a whole number in [low, high]; otherwise the range
    // balloon at `edit`, titled by `caption`, and false.
    bool CheckInt(const std::string& text, int edit, const char* caption, int low, int high,
                  int& value) const;
    // The grid's empty-label check: the balloon at the first blank label cell.
    bool CheckLabels(const CSubTypeGrid& grid, int gridId) const;
    // Writes the grid's rows into the main type's catalogue list when the
    // grid changed (undone with the chain); `display` tells whether it did.
    bool WriteSubTypes(WriteChain& chain, const CSubTypeGrid& grid, int mainType, bool& display);
    // After every write: the shared catalogue takes the grid's rows, and the
    // grid is read again from it.
    void CommitSubTypes(CSubTypeGrid& grid, int mainType);

    void DisplayChanged(unsigned code) const;
    void WaveChanged(unsigned code) const;
    CRulePageSurface* Surface() const { return m_surface; }

private:
    unsigned m_model;
    std::filesystem::path m_dbPath;
    CAnalysisRules* m_rules;
    CIAnalysisRuleHandler* m_handler;
    CRulePageSurface* m_surface;
};

} // namespace QEL::VY7::Common::Rules
