#pragma once
// RAII owner of one EdfConverter object for C++ callers.

#include "plugins/edfconverter/EdfConverter.h"

namespace QEL::VY7::EDF {

class CConvertEdfHandle {
public:
    CConvertEdfHandle() : m_obj(Convert_EDF_CreateObject()) {}
    ~CConvertEdfHandle() { Convert_EDF_DestroyObject(m_obj); }
    CConvertEdfHandle(const CConvertEdfHandle&) = delete;
    CConvertEdfHandle& operator=(const CConvertEdfHandle&) = delete;

    CConvertEDF* Get() const { return m_obj; }
    explicit operator bool() const { return m_obj != nullptr; }

private:
    CConvertEDF* m_obj;
};

} // namespace QEL::VY7::EDF
