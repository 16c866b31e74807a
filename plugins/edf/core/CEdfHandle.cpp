/*
 * Owns one EDFlib handle and closes it once, whether through Close, destruction or assignment of
 * another handle. The value -1 marks an object that owns nothing, and moves leave it in their
 * source. A separate lookup turns EDFlib's error codes into texts for messages.
 */
#include "plugins/edf/core/CEdfHandle.h"

#include <edflib.h>

#include <utility>

namespace QEL::VY7::EDF {

CEdfHandle::~CEdfHandle() {
    Close();
}

CEdfHandle::CEdfHandle(CEdfHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}

CEdfHandle& CEdfHandle::operator=(CEdfHandle&& other) noexcept {
    // Without this test a self-move would close the very file it is meant to keep.
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

int CEdfHandle::Close() {
    if (m_handle < 0)
        return 0;
    const int result = edfclose_file(m_handle);
    // Cleared whatever the result, so the destructor cannot close the same number again after
    // EDFlib may have given it to another file.
    m_handle = -1;
    return result == 0 ? 1 : 0;
}

// Returns string literals, so the caller frees nothing and may keep the pointer.
const char* CEdfHandle::ReasonOf(int error) {
    switch (error) {
        case EDFLIB_MALLOC_ERROR:
            return "out of memory";
        case EDFLIB_NO_SUCH_FILE_OR_DIRECTORY:
            return "no such file or directory";
        case EDFLIB_FILE_CONTAINS_FORMAT_ERRORS:
            return "the header does not follow the EDF/EDF+ format (for example characters outside "
                   "printable ASCII, or a field of the wrong form)";
        case EDFLIB_MAXFILES_REACHED:
            return "too many EDF files open";
        case EDFLIB_FILE_READ_ERROR:
            return "read error";
        case EDFLIB_FILE_ALREADY_OPENED:
            return "the file is already open";
        case EDFLIB_FILETYPE_ERROR:
            return "wrong file type";
        case EDFLIB_FILE_WRITE_ERROR:
            return "write error";
        case EDFLIB_NUMBER_OF_SIGNALS_INVALID:
            return "invalid number of signals";
        case EDFLIB_FILE_IS_DISCONTINUOUS:
            return "the file is discontinuous (EDF+D/BDF+D)";
        case EDFLIB_INVALID_READ_ANNOTS_VALUE:
            return "invalid annotation mode";
        default:
            return "unknown error";
    }
}

} // namespace QEL::VY7::EDF
