// The files a page reads beside its own.
#include "page_files.h"

// Decides how a file is reached and remembers the answer in reaches_. The key is the file alone,
// so the alias of the first call stands for later ones. An unreachable file is remembered too,
// with a null `db`, and is not tried again.
const PageFiles::Reach& PageFiles::reachOf(const std::string& file, const std::string& alias) {
    auto found = reaches_.find(file);
    if (found != reaches_.end()) return found->second;
    const bool silent = failures_ == Failures::Silent;
    Reach reach;
    if (home_ && databases_.isOpen(file)) { // one connection reads each file
        reach.db = databases_.open(file);
        reach.schema = "main";
    } else if (home_ && (home_->knows(file) || home_->hasRoomFor(1))) {
        reach.schema = home_->attach(file, alias, silent);
        if (!reach.schema.empty()) reach.db = home_;
    } else if (home_) {
        reach.db = databases_.open(file, silent ? nullptr : "");
        reach.schema = "main";
    }
    // A std::map does not move its elements, so the returned reference stays valid when other
    // files are added.
    return reaches_.emplace(file, std::move(reach)).first->second;
}
