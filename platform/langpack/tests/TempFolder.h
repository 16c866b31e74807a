#pragma once
// A fresh folder under the system temp folder, removed again with the object.

#include <filesystem>
#include <string>
#include <string_view>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    // Writes `content` byte for byte to `name` inside the folder.
    std::filesystem::path Write(const std::string& name, std::string_view content) const;

private:
    std::filesystem::path m_path;
};
