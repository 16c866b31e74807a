#pragma once
// The text of a case's data source in the case list and the analysis dialog:
// "Cloud " before the kind for a case from the cloud (high 16 bits 1), then
// the kind of the low 16 bits (1 PC, 2 device, 3 communication, 4 converted).

#include "analysis/shell/analysisshell_export.h"

#include <string>

namespace QEL::LANGPACK {
class CQelLangPack;
}

namespace QEL::VY7::Analysis {

class ANALYSISSHELL_EXPORT CDataSourceText {
public:
    // An unknown kind adds nothing (logged at INFO); the cloud prefix stays.
    static std::string Text(int dataSource, const QEL::LANGPACK::CQelLangPack& lang);
};

} // namespace QEL::VY7::Analysis
