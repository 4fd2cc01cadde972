// render: the export text of a project listing, for fixtures and for support.
//   render --listing FILE --format txt|csv --unit m|cm|mm [--project NAME]... [--mapping FILE] [--user NAME]
// FILE is a listing reply of the document store ({"documents": [...]}), decoded as the
// program decodes it. The text goes to standard output, without a line feed at its end.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cloud/cloud_error.h"
#include "cloud/listing_reader.h"
#include "shared/csv_export.h"
#include "shared/export_error.h"
#include "shared/rc_mapping.h"
#include "shared/text_report.h"

namespace {

constexpr const char* kUsage =
    "usage: render --listing FILE --format txt|csv --unit m|cm|mm [--project NAME]... "
    "[--mapping FILE] [--user NAME]\n";

// The command line as given; an empty user or an unset mapping means that the option was absent.
struct Options {
    std::string listing;
    std::string format;
    std::string unit;
    std::vector<std::string> projects;
    std::optional<std::string> mapping;
    std::string user;
};

// Reads the arguments in pairs of name and value, so a lone flag or an unknown name yields nullopt
// and main prints the usage. A repeated option keeps its last value, except --project, which
// collects them.
std::optional<Options> parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; i += 2) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        const std::string value = argv[i + 1];
        if (arg == "--listing") o.listing = value;
        else if (arg == "--format") o.format = value;
        else if (arg == "--unit") o.unit = value;
        else if (arg == "--project") o.projects.push_back(value);
        else if (arg == "--mapping") o.mapping = value;
        else if (arg == "--user") o.user = value;
        else return std::nullopt;
    }
    // With format and unit checked here, main can take anything other than txt to be csv.
    if (o.listing.empty() || (o.format != "txt" && o.format != "csv") ||
        (o.unit != "m" && o.unit != "cm" && o.unit != "mm")) {
        return std::nullopt;
    }
    return o;
}

// Carries a complete message for standard error. It does not derive from std::exception, so main
// needs a separate handler for it.
struct Failure {
    std::string message;
};

shared::ProjectMap read_listing(const std::string& path) {
    // Opened at the end, so that tellg gives the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw Failure{"render: cannot read " + path};
    // tellg returns -1 on failure; without the clamp the cast would turn that into an enormous
    // size.
    std::string text(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) throw Failure{"render: cannot read " + path};
    shared::ProjectMap projects;
    try {
        cloud::decode_listing_page(text, projects);
    } catch (const cloud::ServiceError& e) {
        // Rethrown with the path, as the decoder gets only the text and cannot name the file.
        throw Failure{path + ": " + e.what()};
    }
    return projects;
}

// Narrows the listing to the named projects, or passes it on whole when none is named. The first
// unknown name throws, before any text is written. A name given twice is stored twice under the
// same key, so it still appears once.
shared::ProjectMap pick(shared::ProjectMap all, const std::vector<std::string>& names) {
    if (names.empty()) return all;
    shared::ProjectMap chosen;
    for (const auto& name : names) {
        const shared::ProjectRecord* record = all.find(name);
        if (record == nullptr) throw Failure{"render: project not in the listing: " + name};
        chosen.insert_or_assign(name, *record);
    }
    return chosen;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse_options(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        const shared::ProjectMap projects = pick(read_listing(options->listing), options->projects);
        std::optional<shared::RcMapping> mapping;
        if (options->mapping) mapping = shared::read_rc_mapping_file(*options->mapping);
        // Points into mapping, which therefore has to stay alive until the text is built; null
        // stands for no mapping file.
        const shared::RcMapping* rc = mapping ? &*mapping : nullptr;
        // Only the txt report takes the user; with csv the --user value has no effect.
        const std::string text = options->format == "txt"
                                     ? shared::build_txt_content(options->user, projects, options->unit, rc)
                                     : shared::build_csv_content(projects, options->unit, rc);
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Standard output is buffered, so an output error may show only at the flush; it then
        // turns the exit status into 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const Failure& f) {
        std::cerr << f.message << "\n";
    } catch (const std::exception& e) {
        // Export and mapping errors carry their German message text.
        std::cerr << "render: " << e.what() << "\n";
    }
    // Both handlers fall through to here: 1 means that the run failed, while 2 is kept for a wrong
    // command line.
    return 1;
}
