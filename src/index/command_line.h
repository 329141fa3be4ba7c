// The command line of ovelyn-index:
//   ovelyn-index [--config FILE] [--jobs N] [--quiet | --verbose] [--update [--dry-run]] [TAG...]
//   ovelyn-index --help | --version
#pragma once

#include <string>
#include <vector>

struct IndexOptions {
    std::string configFile;
    int jobs = 0;                  // at most this many tasks at once; 0 until set
    bool quiet = false;            // errors only
    bool verbose = false;          // also the debug messages and every note about a package
    bool update = false;           // unchanged package files are not read again
    bool dryRun = false;           // with update: say what it would do, write nothing
    std::vector<std::string> tags; // the repositories to write; empty: every one
};

struct CommandLine {
    enum class Action { Index, Help, Version, UsageError } action = Action::Index;
    IndexOptions options;
    std::string error; // for UsageError: what was wrong
};

// Reads the arguments after the program name. `defaultConfig` is the configuration file when
// --config is not given, `defaultJobs` the number of tasks when --jobs is not. An option's
// value may follow as the next argument or after "=" ("--jobs=4"); "--" ends the options.
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::string& defaultConfig, int defaultJobs);

// The usage text written by --help, and after a usage error.
extern const char* const USAGE_TEXT;
