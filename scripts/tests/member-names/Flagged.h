#pragma once
// Fixture of the member-name check: every line marked "flagged" must be
// reported, no other line. Not compiled.

#include <functional>

namespace Fixture {

class CTrailing {
public:
    int Count() const { return count_; }

private:
    int count_ = 0; // flagged
    int mWidth;     // flagged
    int height;     // flagged
    int m_Depth;    // flagged
    int m_depth;
    void* m_pWindow = nullptr;
};

class CProtected {
protected:
    int value{0};                                     // flagged
    std::function<void(int)> callback;                // flagged
    std::function<void(int)> m_onChange;              // not a function: a member
    void (*handler)(int) = nullptr;                   // flagged
    int m_a, second;                                  // flagged
    char name[16];                                    // flagged
    unsigned flag : 1;                                // flagged
    double m_phase = 0, amplitude = 1.0, m_gain{2.0}; // flagged
    std::pair<int, int> m_range = std::make_pair(1, 2), m_span{3, 4};
    virtual void Paint() = 0;
    CProtected() : m_a(1), second{2} {}
};

struct Record {
    int sampleRateHz = 0;
    double gain = 1.0;

private:
    int cache_ = 0; // flagged
};

template <typename T>
class CHolder {
    T held; // flagged
    struct Node {
        Node* next = nullptr;
    };
    class CInner {
        int depth = 0; // flagged
    };
    enum class Kind { A, B };
    using Value = T;
    friend class CFriend;
    static int s_instances;
    static constexpr int kSize = 4;
    int m_size = kSize;
};

class CWidget {
    Q_OBJECT
    Q_PROPERTY(int level READ Level)

public:
    explicit CWidget(int level) : m_level(level) {
        if (level > 0) {
            int local = level;
            (void)local;
        }
    }
    int Level() const { return m_level; }
    int publicField = 0;

Q_SIGNALS:
    void Changed(int level);

private Q_SLOTS:
    void OnTimer();

private:
    std::function<void()> m_onIdle = [this] { m_level = 0; };
    int m_level = 0;
    int pending = 0; // flagged
    int m_spec = 0;
    int keptName = 0; // NOLINT(readability-identifier-naming)
    union {
        float asFloat;
        int asInt;
    } m_raw;
};

} // namespace Fixture
