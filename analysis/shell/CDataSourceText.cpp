/*
 * Builds the data source text from one packed integer, an optional cloud prefix from its high half
 * followed by the kind from its low half.
 */
#include "analysis/shell/CDataSourceText.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"

namespace QEL::VY7::Analysis {

std::string CDataSourceText::Text(int dataSource, const QEL::LANGPACK::CQelLangPack& lang) {
    std::string text;
    // The unsigned cast keeps a negative value from shifting in sign bits. 65538 is 0x10002, so it
    // gives the cloud prefix and then the device text.
    if ((static_cast<unsigned>(dataSource) >> 16) == 1)
        text = lang["ANALYSIS_Dlg_DataSource_Cloud"] + " ";
    switch (dataSource & 0xFFFF) {
        case 1:
            return text + lang["ANALYSIS_Dlg_DataSource_PC"];
        case 2:
            return text + lang["ANALYSIS_Dlg_DataSource_Device"];
        case 3:
            return text + lang["ANALYSIS_Dlg_DataSource_Comm"];
        case 4:
            return text + lang["ANALYSIS_Dlg_DataSource_Convert"];
        default:
            QEL_LOG_INFO("Can't recognized data source!");
            return text;
    }
}

} // namespace QEL::VY7::Analysis
