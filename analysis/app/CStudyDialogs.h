#pragma once
// The three small dialogs of a study choice over the shell's logic: the
// case list, the analyses of the chosen case, and the name of a new
// analysis. Questions and refusals go to the message sink.

#include "analysis/app/analysisapp_export.h"
#include "analysis/shell/CAnalysisChoice.h"
#include "analysis/shell/CCaseList.h"
#include "analysis/shell/CIStudyMessageSink.h"

#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace QEL::LANGPACK {
class CQelLangPack;
}

namespace QEL::VY7::Analysis::App {

// Study messages shown as the suite's message boxes.
class ANALYSISAPP_EXPORT CMessageBoxSink : public CIStudyMessageSink {
public:
    CMessageBoxSink(const LANGPACK::CQelLangPack& lang, QWidget* parent) : m_lang(lang), m_parent(parent) {}
    StudyMessageAnswer Ask(const StudyMessage& message) override;
    void SetParent(QWidget* parent) { m_parent = parent; }

private:
    const LANGPACK::CQelLangPack& m_lang;
    QWidget* m_parent;
};

class ANALYSISAPP_EXPORT CCaseSelectionDlg : public QDialog {
    Q_OBJECT
public:
    CCaseSelectionDlg(CCaseList& cases, QWidget* parent = nullptr);

    QTableWidget* List() const { return m_list; }
    QCheckBox* NotEvaluatedBox() const { return m_notEvaluated; }
    QCheckBox* EvaluatedBox() const { return m_evaluated; }
    // Selects the listed row of the case; false when it is not listed.
    bool SelectCase(const std::string& guid);

    void accept() override;

private:
    void Fill();

    CCaseList& m_cases;
    QTableWidget* m_list = nullptr;
    QCheckBox* m_notEvaluated = nullptr;
    QCheckBox* m_evaluated = nullptr;
};

class ANALYSISAPP_EXPORT CNewAnalysisNameDlg : public QDialog {
    Q_OBJECT
public:
    CNewAnalysisNameDlg(CIStudyMessageSink& sink, std::filesystem::path recordFolder,
                        QWidget* parent = nullptr);

    QLineEdit* Edit() const { return m_edit; }
    QPushButton* OkButton() const { return m_ok; }
    const std::string& GetName() const { return m_name; }

    void accept() override;

private:
    CIStudyMessageSink& m_sink;
    std::filesystem::path m_recordFolder;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    std::string m_name;
};

class ANALYSISAPP_EXPORT COpenAnalysisDlg : public QDialog {
    Q_OBJECT
public:
    // `askName` runs the name dialog (the program's, or a test's answer).
    COpenAnalysisDlg(CAnalysisChoice& choice, CAnalysisChoice::NameAsker askName, QWidget* parent = nullptr);

    QListWidget* AnalysisList() const { return m_analyses; }
    QListWidget* NewAnalysisList() const { return m_newAnalysis; }
    CAnalysisChoice::OkResult GetResult() const { return m_result; }

    void accept() override;

private:
    CAnalysisChoice& m_choice;
    CAnalysisChoice::NameAsker m_askName;
    QListWidget* m_analyses = nullptr;
    QListWidget* m_newAnalysis = nullptr;
    CAnalysisChoice::OkResult m_result = CAnalysisChoice::OkResult::Stay;
};

} // namespace QEL::VY7::Analysis::App
