#pragma once
// An open EDFlib file: closes it on every path out of the scope that holds it.

namespace QEL::VY7::EDF {

class CEdfHandle {
public:
    CEdfHandle() = default;
    explicit CEdfHandle(int handle) : m_handle(handle) {}
    ~CEdfHandle();
    CEdfHandle(const CEdfHandle&) = delete;
    CEdfHandle& operator=(const CEdfHandle&) = delete;
    CEdfHandle(CEdfHandle&& other) noexcept;
    CEdfHandle& operator=(CEdfHandle&& other) noexcept;

    int Get() const { return m_handle; }
    bool IsOpen() const { return m_handle >= 0; }
    // 1 when the file was open and closed cleanly (a written file is complete).
    int Close();

    // EDFlib's reason for an error code of its open functions.
    static const char* ReasonOf(int error);

private:
    int m_handle = -1;
};

} // namespace QEL::VY7::EDF
