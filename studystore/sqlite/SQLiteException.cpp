#include "studystore/sqlite/SQLiteException.h"

#include <iostream>

namespace Kompex {

SQLiteException::SQLiteException(const std::string& file, int line, const char* message, int code)
    : mMessage(message ? message : ""), mFile(file), mLine(line), mCode(code) {}

SQLiteException::SQLiteException(const std::string& file, int line, const std::string& message, int code)
    : mMessage(message), mFile(file), mLine(line), mCode(code) {}

void SQLiteException::Show() const {
    std::cerr << "file: " << mFile << "\nline number: " << mLine << "\nerror: " << mMessage << std::endl;
}

} // namespace Kompex
