// Reading the command line, one option table row at a time.
#include "command_line.h"

#include <cstdlib>

// This is a printf format whose one %s takes the default configuration path; any other percent
// sign added here must be doubled.
const char* const USAGE_TEXT =
    "Usage: ovelyn-index [--config FILE] [--jobs N] [--quiet | --verbose]\n"
    "                    [--update [--dry-run]] [TAG...]\n"
    "Writes the databases and spec files of the configured repositories (all of them, parents\n"
    "before children, when no TAG is given) from their package directories.\n"
    "\n"
    "  --config FILE  the configuration file (default: %s)\n"
    "  --jobs N       read and write at most N parts at once (default: the number of cores)\n"
    "  --quiet        write errors only: no warnings, no summary, no progress\n"
    "  --verbose      also write the repository model library's debug messages and every\n"
    "                 note about a package's data (without it they are only counted)\n"
    "  --update       read only the package files that are new or changed (by name, size\n"
    "                 and modification time) since the databases were written; the result is\n"
    "                 that of a full run. Databases that cannot serve so give a full run\n"
    "  --dry-run      with --update: list, for each repository, the files it would read,\n"
    "                 reuse and drop, and write nothing\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Standard error has the errors, the warnings (one for each file left out) and, on a\n"
    "terminal, the progress; standard output has one summary line for each repository: the\n"
    "packages written, the files left out by reason and the notes by kind.\n"
    "\n"
    "Exit status: 0 when every repository was written, files left out included; 1 when one\n"
    "failed (the others are still written); 2 for a usage error.\n";

namespace {

// A positive number of tasks, or 0 for anything else.
int jobCount(const std::string& text) {
    // `end` shows where the number stopped, so "8x" is refused because 'x' is left over. A number
    // too large for a long is held at the limit of long and then fails the 1024 test, which also
    // keeps the cast to int exact.
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || value < 1 || value > 1024) return 0;
    return static_cast<int>(value);
}

// Both options call this after setting their own flag, so the second of the pair reports the
// conflict in either order; repeating one of them is accepted.
std::string exclusiveOutput(const CommandLine& line) {
    return line.options.quiet && line.options.verbose ? "--quiet and --verbose exclude each other"
                                                      : "";
}

struct Option {
    const char* name;
    // Decides whether the parser may take the next argument as the value; without it `apply`
    // receives an empty text.
    bool takesValue;
    // Applies the option; an error text when its value is not acceptable.
    std::string (*apply)(CommandLine& line, const std::string& value);
};

const Option OPTIONS[] = {
    {"--config", true,
     [](CommandLine& line, const std::string& value) {
         line.options.configFile = value;
         return std::string(value.empty() ? "--config needs a file name" : "");
     }},
    {"--jobs", true,
     [](CommandLine& line, const std::string& value) {
         // The 0 that marks a bad number is stored too, but the error returned next makes the
         // parser discard this `line`.
         line.options.jobs = jobCount(value);
         return line.options.jobs ? std::string()
                                  : "--jobs needs a number from 1 to 1024, not '" + value + "'";
     }},
    {"--quiet", false,
     [](CommandLine& line, const std::string&) {
         line.options.quiet = true;
         return exclusiveOutput(line);
     }},
    {"--verbose", false,
     [](CommandLine& line, const std::string&) {
         line.options.verbose = true;
         return exclusiveOutput(line);
     }},
    {"--update", false,
     [](CommandLine& line, const std::string&) {
         line.options.update = true;
         return std::string();
     }},
    {"--dry-run", false,
     [](CommandLine& line, const std::string&) {
         // Whether --update is present is tested only after the last argument, so the two may come
         // in either order.
         line.options.dryRun = true;
         return std::string();
     }},
    {"--help", false,
     [](CommandLine& line, const std::string&) {
         // Parsing goes on after this, so a later bad option still gives a usage error, and of
         // --help and --version the last one wins.
         line.action = CommandLine::Action::Help;
         return std::string();
     }},
    {"--version", false,
     [](CommandLine& line, const std::string&) {
         line.action = CommandLine::Action::Version;
         return std::string();
     }},
};

// Starts from a fresh CommandLine, so settings read before the error do not reach the caller.
CommandLine usageError(const std::string& error) {
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.error = error;
    return line;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::string& defaultConfig, int defaultJobs) {
    CommandLine line;
    line.options.configFile = defaultConfig;
    // A default of 0 or less still gives one job.
    line.options.jobs = defaultJobs > 0 ? defaultJobs : 1;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); i++) {
        const std::string& argument = arguments[i];
        // The empty test guards the look at the first character, and an empty argument counts as a
        // tag. A lone "-" goes on to the option lookup and is refused as unknown.
        if (optionsEnded || argument.empty() || argument[0] != '-') {
            line.options.tags.push_back(argument);
            continue;
        }
        // Only the first "--" ends the options; a second one is already caught above as a tag.
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // "--jobs=4" gives "--jobs"; without '=' the whole argument is the name.
        const std::string name = argument.substr(0, argument.find('='));
        const Option* option = nullptr;
        for (const Option& candidate : OPTIONS)
            if (name == candidate.name) option = &candidate;
        if (!option) return usageError("unknown option '" + argument + "'");
        std::string value;
        // A shorter name means there was an '=', even with nothing after it: "--quiet=" is
        // refused, and "--jobs=" passes on an empty value that `apply` rejects.
        if (name.size() < argument.size()) {
            if (!option->takesValue) return usageError(name + " takes no value");
            value = argument.substr(name.size() + 1);
        } else if (option->takesValue) {
            if (i + 1 == arguments.size()) return usageError(name + " needs a value");
            // The next argument is taken whatever it looks like, so "--config --quiet" names a
            // file "--quiet"; advancing `i` keeps it from being read again as an option.
            value = arguments[++i];
        }
        const std::string error = option->apply(line, value);
        if (!error.empty()) return usageError(error);
    }
    // Tested only when indexing is asked for, so "--help --dry-run" still shows the help.
    if (line.action == CommandLine::Action::Index && line.options.dryRun && !line.options.update)
        return usageError("--dry-run goes with --update");
    return line;
}
