#pragma once
// The language pack the study-choice tests hand the code: without a loaded
// language every text is its key, which the tests compare.

#include "platform/langpack/CQelLangPack.h"

inline const QEL::LANGPACK::CQelLangPack& Keys() {
    static const QEL::LANGPACK::CQelLangPack lang;
    return lang;
}
