#pragma once
// The review panes and dialogs of AnalysisPanes built alone over the open
// study for analysis-shot --pane: each with the size it is pictured at.

#include "analysis/shell/AnalysisContext.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

namespace QEL::Tools::AnalysisShot {

// The names --pane takes beside "trend" and "property".
bool IsPanePicture(const std::string& name);
// The pane or dialog of that name, shown; null for another name.
std::unique_ptr<QWidget> MakePanePicture(const std::string& name, VY7::Analysis::AnalysisContext& context,
                                         const std::filesystem::path& systemDb);

} // namespace QEL::Tools::AnalysisShot
