/*
 * Stores an error's text, source place and result code, and prints them, without the code, to
 * standard error.
 */
#include "studystore/sqlite/SQLiteException.h"

#include <iostream>

namespace Kompex {

// A null message becomes empty text, since std::string cannot be built from null.
SQLiteException::SQLiteException(const std::string& file, int line, const char* message, int code)
    : m_message(message ? message : ""), m_file(file), m_line(line), m_code(code) {}

SQLiteException::SQLiteException(const std::string& file, int line, const std::string& message, int code)
    : m_message(message), m_file(file), m_line(line), m_code(code) {}

void SQLiteException::Show() const {
    std::cerr << "file: " << m_file << "\nline number: " << m_line << "\nerror: " << m_message << std::endl;
}

} // namespace Kompex
