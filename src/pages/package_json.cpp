// The shared parts of the package pages' JSON replies.
#include "package_json.h"

#include "display.h"
#include "json_members.h"
#include "reply.h"

// Writes package records as JSON by way of JsonObject and JsonArray. Each list function writes one
// array with an object per record, in the order of the vector it is given. Those functions write
// the bare array, so a caller that wants it as a member has to write the key first, as
// printRequiredInJson does before it calls printDependenciesJson. Plain dependencies and
// requirements share printDependencyMembers, which keeps their common members alike.
// failPackageReply stands apart and turns the outcome of a page without a package into a failed
// reply.
void printHeadJson(JsonObject& page, const PackageHead& head, const char* arch, const char* tag) {
    page.key("head");
    JsonObject object;
    object.text("name", head.name)
        .text("summary", head.summary)
        .text("version", head.version)
        .text("release", head.release);
    if (arch) object.text("arch", arch);
    object.text("repository", tag)
        .text("group", head.group)
        .text("license", head.license)
        .text("url", head.url)
        .number("size", head.size);
}

namespace {

// Adds to an object the caller has already begun and leaves it open, so that printRequirementsJson
// can add the provider after these members.
void printDependencyMembers(JsonObject& object, const Dependency& dependency) {
    // Decided once for both members, so that a sign never appears without its version. It also
    // guards the dereference of `version`, which may be absent.
    const bool versioned = dependency.hasVersion();
    object.text("name", dependency.name)
        .text("sign", versioned ? rpmFlagsSigns(dependency.flags) : "")
        .text("version", versioned ? *dependency.version : "");
}

} // namespace

void printDependenciesJson(const std::vector<Dependency>& dependencies) {
    JsonArray array;
    for (const Dependency& dependency : dependencies) {
        JsonObject object = array.object();
        printDependencyMembers(object, dependency);
    }
}

void printRequirementsJson(const std::vector<Requirement>& requirements) {
    JsonArray array;
    for (const Requirement& requirement : requirements) {
        JsonObject object = array.object();
        printDependencyMembers(object, requirement.dependency);
        // The key now waits for its value, so each path below has to write exactly one: the bare
        // null, or the provider's object.
        object.key("provider");
        if (!requirement.provider) {
            emitJson("null");
            continue;
        }
        const DependencyProvider& provider = *requirement.provider;
        JsonObject()
            .text("name", provider.name)
            .text("repository", provider.repository)
            .text("arch", provider.arch)
            .number("more", provider.more);
    }
}

void printChangelogJson(const std::vector<ChangelogEntry>& entries) {
    JsonArray array;
    for (const ChangelogEntry& entry : entries) {
        array.next();
        JsonObject()
            .number("time", entry.time)
            .text("author", entry.author)
            .text("release", entry.release)
            .text("text", entry.text);
    }
}

void printBuiltPackagesJson(const std::vector<BuiltPackage>& packages) {
    JsonArray array;
    for (const BuiltPackage& package : packages) {
        array.next();
        JsonObject().text("name", package.name).text("arch", package.arch);
    }
}

void printRequiredInJson(const std::vector<RequiredIn>& lists) {
    JsonArray array;
    for (const RequiredIn& list : lists) {
        array.next();
        JsonObject object;
        // The array written by the next call is the value of "packages", so nothing may come
        // between the two.
        object.text("repository", list.repository).key("packages");
        printDependenciesJson(list.packages);
    }
}

void failPackageReply(PageOutcome outcome) {
    // There is no default case, so a compiler can warn when PageOutcome gains a value that is not
    // handled here. Found leaves the reply untouched; Failed and Unanswered share one reason.
    switch (outcome) {
    case PageOutcome::Found:
        return;
    case PageOutcome::NotFound:
        reply::fail(reply::Failure::NotFound, "The repository has no package of that name.");
        return;
    case PageOutcome::Failed:
    case PageOutcome::Unanswered:
        reply::fail(reply::Failure::NotFound,
                    "The package's databases are missing or cannot be read.");
        return;
    }
}
