// tools/render: a listing reply turned into the export texts, as the window would show them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Starts the render program as a child process for each case and compares its exit status,
// standard output and standard error with what the two fixture files should yield. A test hands
// its options to render(), which puts the program path in front, waits for the child and returns
// everything in a RenderRun; lines_of() then splits the output where single lines matter. Exit
// status 0 means a finished export, 1 an export that failed and 2 a wrong command line. Tests
// share nothing but the fixtures and the call counter in render().
const std::string kListing = std::string(TOOLS_FIXTURES) + "/listing_halle3.json";
const std::string kMapping = std::string(TOOLS_FIXTURES) + "/rc_mapping.json";

// What one run left behind; status stays -1 when the program could not be started or ended by a
// signal, so it equals none of the expected 0, 1 and 2.
struct RenderRun {
    int status = -1;
    std::string out, err;
};

// Reads in binary, so the bytes compared are the bytes written. A file that does not exist gives
// an empty string, which covers a child that never started.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Output goes to files, not pipes: the child can write any amount while this process sits in
// waitpid, with no full pipe to block it.
RenderRun render(std::vector<std::string> args) {
    static int counter = 0;
    // The process id keeps test programs running side by side apart, the counter the calls within
    // one of them.
    const fs::path base = fs::temp_directory_path() /
                          ("render-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    const std::string out_path = base.string() + ".out", err_path = base.string() + ".err";
    // Must come before argv is filled: inserting moves the strings, and pointers taken earlier
    // would dangle.
    args.insert(args.begin(), RENDER_PATH);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    RenderRun run;
    // posix_spawn does not search PATH, so RENDER_PATH has to be a usable path by itself.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = read_all(out_path);
    run.err = read_all(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return run;
}

// Splits at each newline and keeps what follows the last one, even if empty: "a\nb" gives two
// lines, "a\n" gives "a" and "", and "" gives one empty line. A stray newline at the end therefore
// changes the count.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) return lines;
        start = nl + 1;
    }
}

// n counts copies, not bytes: 84 copies of "─" take 252 bytes in UTF-8.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(Render, TextReportOfHalle3InCentimetresWithRcIds) {
    const RenderRun run = render({"--listing", kListing, "--format", "txt", "--unit", "cm", "--project", "Halle 3",
                                  "--mapping", kMapping, "--user", "Team Nord"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string rule = repeat("=", 90), box = "  " + repeat("─", 84);
    // The stored 12.3456 m become 1234.5600 cm, while the altitude stays in metres. Point 131
    // takes its name from the mapping; 27 keeps its number, and its missing values leave blanks of
    // full column width.
    const std::vector<std::string> expected = {
        rule,
        "  Kontrollziele — Benutzer: Team Nord",
        "(export time)",
        "  Einheit    : cm  |  ID-Format: RealityCapture",
        rule,
        "",
        box,
        "  Projekt    : Halle 3  [cm]",
        "  Gespeichert: 01.03.2025  10:00 UTC",
        box,
        "  ID(RC)        Fam.                 X             Y             Z           Lat           Lon    Alt[m]",
        "  " + repeat("-", 90),
        "  36h11:01A     36h11        1234.5600      450.0000       75.0000     48.137123     11.575432     519.4",
        "  27                          100.0000                    -25.0000                                  12.5",
        "",
        rule,
    };
    const auto lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), expected.size()) << run.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The export time is that of the run, so only its form is checked; entry 2 of the expected
        // lines merely holds the place.
        if (i == 2) {
            EXPECT_TRUE(std::regex_match(lines[i], std::regex(R"(  Exportiert : \d\d\.\d\d\.\d{4}  \d\d:\d\d)")))
                << lines[i];
        } else {
            EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
        }
    }
    // back() needs a text that is not empty; the line count asserted above has already ruled that
    // out.
    EXPECT_NE(run.out.back(), '\n');
}

// Unlike the text report, CSV drops trailing zeros (450, not 450.0000), keeps seven decimals of
// latitude and longitude, and leaves nothing between the semicolons for a missing value.
TEST(Render, CsvOfHalle3InCentimetresWithRcIds) {
    const RenderRun run = render({"--listing", kListing, "--format", "csv", "--unit", "cm", "--project", "Halle 3",
                                  "--mapping", kMapping});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "# Projekt: Halle 3  [gespeichert: m, export: cm, ID: RC]\n"
              "ID(RC);X[cm];Y[cm];Z[cm];Lat;Lon;Alt[m];Fam\n"
              "36h11:01A;1234.56;450;75;48.1371234;11.5754321;519.4;36h11\n"
              "27;100;;-25;;;12.5;");
}

TEST(Render, WithoutMappingIdsStayAsStored) {
    const RenderRun run = render({"--listing", kListing, "--format", "csv", "--unit", "m", "--project", "Halle 3"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_of(run.out).at(0), "# Projekt: Halle 3  [gespeichert: m, export: m, ID: Standard]");
    EXPECT_EQ(lines_of(run.out).at(2), "131;12.3456;4.5;0.75;48.1371234;11.5754321;519.4;36h11");
}

TEST(Render, NamedProjectsInTheOrderNamed) {
    const RenderRun run = render({"--listing", kListing, "--format", "csv", "--unit", "mm", "--project", "Halle 3",
                                  "--project", "Lager Süd"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = lines_of(run.out);
    EXPECT_EQ(lines.at(0).rfind("# Projekt: Halle 3  [", 0), 0u);
    EXPECT_EQ(lines.at(4), "# Projekt: Lager Süd  [gespeichert: mm, export: mm, ID: Standard]");
    EXPECT_EQ(lines.at(6), "5;1500;20.5;-3");
}

TEST(Render, ExportThatFailsReportsOnStandardError) {
    // With every project, in reply order, the one stored in "ft" fails the whole export.
    const RenderRun all = render({"--listing", kListing, "--format", "txt", "--unit", "m"});
    EXPECT_EQ(all.status, 1);
    // Nothing of the projects before the failing one may reach standard output.
    EXPECT_EQ(all.out, "");
    EXPECT_NE(all.err.find("ft"), std::string::npos) << all.err;

    const RenderRun missing = render({"--listing", kListing, "--format", "csv", "--unit", "m", "--project", "Halle 4"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Halle 4"), std::string::npos);

    // A listing that cannot be read counts as a failed export (1), not as bad usage (2).
    const RenderRun unreadable = render({"--listing", kListing + ".fehlt", "--format", "csv", "--unit", "m"});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_FALSE(unreadable.err.empty());
}

TEST(Render, BadUsageExitsWithTwo) {
    // In order: no options, no listing, unknown format, unknown unit, unknown option, and an
    // option whose value is missing.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--format", "csv", "--unit", "m"},
        {"--listing", kListing, "--format", "pdf", "--unit", "m"},
        {"--listing", kListing, "--format", "csv", "--unit", "km"},
        {"--listing", kListing, "--format", "csv", "--unit", "m", "--farbe", "rot"},
        {"--listing", kListing, "--format", "csv", "--unit"},
    };
    for (const auto& args : cases) {
        const RenderRun run = render(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("usage: render", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
