// Fixture of the member-name check: nothing here may be reported. Not compiled.
#include <map>
#include <string>

namespace {

struct Entry {
    std::string key;
    int value = 0;
};

class CTable {
public:
    void Add(const Entry& entry) { m_entries[entry.key] = entry.value; }
    static const char* Name() { return "table"; }

private:
    std::map<std::string, int> m_entries;
    const int m_limit = 16;
    mutable int m_lookups = 0;
};

} // namespace

int TableSize() {
    struct Local {
        int count = 0;
    };
    CTable table;
    table.Add({"a", 1});
    return Local{}.count;
}
