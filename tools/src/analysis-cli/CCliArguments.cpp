/*
 * Turns the words after the command name into options and positional arguments, stopping at the
 * first error with a reason. Both Parse forms end in the same loop, and its last step rewrites
 * --root as an absolute path.
 */
#include "tools/src/analysis-cli/CCliArguments.h"

#include <filesystem>
#include <system_error>

namespace QEL::Tools::AnalysisCli {

// A missing option and an empty value both come back as an empty string; only Has tells them
// apart.
const std::string& CliArguments::Get(const std::string& name) const {
    static const std::string empty;
    const auto it = options.find(name);
    return it == options.end() ? empty : it->second;
}

bool CCliArguments::Parse(int argc, char** argv, int first, const std::set<std::string>& known,
                          CliArguments& args, std::string& error) {
    return Parse(argc, argv, first, known, {}, args, error);
}

bool CCliArguments::Parse(int argc, char** argv, int first, const std::set<std::string>& known,
                          const std::set<std::string>& flags, CliArguments& args, std::string& error) {
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            args.positional.push_back(arg);
            continue;
        }
        const std::string name = arg.substr(2);
        // Flags are looked up first, so a name in both sets takes no value.
        if (flags.count(name)) {
            if (!args.options.insert({name, "1"}).second) {
                error = arg + " is given twice";
                return false;
            }
            continue;
        }
        if (!known.count(name)) {
            error = "unknown option " + arg;
            return false;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        // The next word is taken as the value whatever it looks like, even with leading dashes.
        // insert keeps the first value, so a repeat is reported instead of overwriting.
        if (!args.options.insert({name, argv[++i]}).second) {
            error = arg + " is given twice";
            return false;
        }
    }
    return AbsoluteRoot(args, error);
}

bool CCliArguments::AbsoluteRoot(CliArguments& args, std::string& error) {
    const auto root = args.options.find("root");
    if (root == args.options.end() || root->second.empty())
        return true;
    std::error_code code;
    std::filesystem::path absolute = std::filesystem::absolute(root->second, code);
    if (code) {
        error = "--root " + root->second + " cannot be made absolute: " + code.message();
        return false;
    }
    // From /work, "a/../copy/" becomes "/work/copy/" here; its empty file name then drops the
    // trailing slash.
    absolute = absolute.lexically_normal();
    if (absolute.filename().empty() && absolute.has_parent_path())
        absolute = absolute.parent_path(); // "copy/" names the folder "copy"
    root->second = absolute.string();
    return true;
}

} // namespace QEL::Tools::AnalysisCli
