#pragma once
// The one exception type of the data layer. Thrown by the SQLite wrapper,
// caught by the data-access classes; it never leaves the StudyStore library.

#include "studystore/studystore_export.h"

#include <string>

namespace Kompex {

class STUDYSTORE_EXPORT SQLiteException {
public:
    SQLiteException(const std::string& file, int line, const char* message, int code = -1);
    SQLiteException(const std::string& file, int line, const std::string& message, int code = -1);
    SQLiteException(const SQLiteException&) = default;
    SQLiteException& operator=(const SQLiteException&) = default;
    ~SQLiteException() = default;

    // Writes file, line and message to standard error.
    void Show() const;

    const std::string& GetErrorDescription() const { return m_message; }
    const std::string& GetFile() const { return m_file; }
    int GetLine() const { return m_line; }
    // SQLite's (extended) result code, or -1 for a failure found by the wrapper.
    int GetSqliteResultCode() const { return m_code; }

private:
    std::string m_message;
    std::string m_file;
    int m_line = 0;
    int m_code = -1;
};

} // namespace Kompex

// Throws with the source file and line of the throw.
#define KOMPEX_EXCEPT(message, code) throw Kompex::SQLiteException(__FILE_NAME__, __LINE__, (message), (code))
