#pragma once
// The arguments of one analysis-cli command: "--name value" options from a
// fixed list and plain arguments in order.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace QEL::Tools::AnalysisCli {

struct CliArguments {
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;

    bool Has(const std::string& name) const { return options.count(name) != 0; }
    const std::string& Get(const std::string& name) const;
};

class CCliArguments {
public:
    // Reads argv[first..]; every "--name" must be in `known` and take a value.
    // False with a reason in `error` otherwise.
    static bool Parse(int argc, char** argv, int first, const std::set<std::string>& known,
                      CliArguments& args, std::string& error);
    // As above; the names in `flags` take no value and are stored with "1".
    static bool Parse(int argc, char** argv, int first, const std::set<std::string>& known,
                      const std::set<std::string>& flags, CliArguments& args, std::string& error);
    // A relative --root is taken as the shell means it, from the working
    // folder, and made absolute (and plain) once, before any command compares
    // folders with it. Parse does it.
    static bool AbsoluteRoot(CliArguments& args, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
