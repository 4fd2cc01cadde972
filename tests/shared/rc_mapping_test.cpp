/*
 * Checks how a JSON file becomes a table from numeric id to label, how load_rc_mapping finds and
 * caches that table, and how fmt_id applies it. The fixture makes a new folder for each test and
 * points the loader at it with set_base_folder. Tests of the parsing rules go through read, which
 * takes in the file anew on each call. Tests that use load_rc_mapping must call set_base_folder
 * again to get rid of a cached result.
 */
#include "shared/rc_mapping.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "shared/executable_folder.h"

namespace shared {
namespace {

namespace fs = std::filesystem;

// A throw-away program folder; load_rc_mapping looks there while the test runs.
class RcMappingFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Two random numbers in the name make it unlikely that test runs going on at the same time
        // share a folder.
        std::random_device random;
        folder_ = fs::temp_directory_path() /
                  ("rc_mapping_test_" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(folder_);
        set_base_folder(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw for a file system error, so a file that
        // cannot be deleted does not fail the test.
        fs::remove_all(folder_, ignored);
        set_base_folder(folder_);  // drop what this test left in the cache
    }

    fs::path mapping_file() const { return folder_ / "36h11 rc" / "rc_to_standard_mapping.json"; }

    void write_mapping(const std::string& bytes) const {
        fs::create_directories(mapping_file().parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are written out
        // before a loader opens the file. Binary mode keeps them unchanged, and truncating removes
        // what the previous case wrote.
        std::ofstream(mapping_file(), std::ios::binary | std::ios::trunc) << bytes;
    }

    RcMapping read(const std::string& bytes) const {
        write_mapping(bytes);
        return read_rc_mapping_file(mapping_file());
    }

    fs::path folder_;
};

// The file maps tag number to id and the result runs the other way. The key is decimal and becomes
// at least three upper-case hex digits: 26 is 1A, so id 131 gets "36h11:01A". Both 300 (12C) and
// 31 (1F) name 133; the later member wins and leaves "36h11:01F".
const std::string kWorkedExample = R"({ "26": 131, "27": "132", "300": 133, "31": 133 })";

TEST_F(RcMappingFolder, WorkedExampleGivesTheLaterLabelForARepeatedId) {
    write_mapping(kWorkedExample);
    RcMapping expected = {{131, "36h11:01A"}, {132, "36h11:01B"}, {133, "36h11:01F"}};
    EXPECT_EQ(load_rc_mapping(), expected);
}

TEST_F(RcMappingFolder, ReadsKeysAndValuesAsWholeNumbers) {
    struct Case {
        const char* json;
        RcMapping want;
    };
    // The minus sign counts towards the three characters, so -5 gives "-05" and -255 gives "-FF",
    // while 4096 grows to four digits. Fractions are cut towards zero: 131.9 becomes 131 and
    // -131.9 becomes -131. The magnitude of the lowest 64-bit key does not fit a signed 64-bit
    // integer, so plain negation would overflow there. In the repeated key, "kaputt" does no harm
    // because 133 has replaced it before values are converted.
    const std::vector<Case> cases = {
        {R"({"0": 1, "4095": 2, "4096": 3})", {{1, "36h11:000"}, {2, "36h11:FFF"}, {3, "36h11:1000"}}},
        {R"({"-5": 1, "-255": 2, "-4096": 3})", {{1, "36h11:-05"}, {2, "36h11:-FF"}, {3, "36h11:-1000"}}},
        {R"({" 007 ": 1, "+26": 2})", {{1, "36h11:007"}, {2, "36h11:01A"}}},
        {R"({"26": 131.9, "27": -131.9})", {{131, "36h11:01A"}, {-131, "36h11:01B"}}},
        {R"({"26": true, "27": false})", {{1, "36h11:01A"}, {0, "36h11:01B"}}},
        {R"({"26": " 0131 ", "27": "-4", "28": 1e3})", {{131, "36h11:01A"}, {-4, "36h11:01B"}, {1000, "36h11:01C"}}},
        {R"({"26": 9223372036854775807})", {{INT64_MAX, "36h11:01A"}}},
        {R"({"-9223372036854775808": 1})", {{1, "36h11:-8000000000000000"}}},
        // a repeated key: its last value, at its first place, then the later 31 wins
        {R"({"26": "kaputt", "31": 133, "26": 133})", {{133, "36h11:01F"}}},
        {"{\"26\": 131, \"n\u00e4me\": 1}", {}},  // a good file except for one key
        {R"({})", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.json), c.want) << c.json;
    }
}

TEST_F(RcMappingFolder, AnyBadByteOrMemberGivesTheEmptyMappingSilently) {
    // A valid member stands in nearly all of the files below, so a loader that kept the good part
    // of a bad file would return a non-empty mapping and fail. Numbers written as text are held to
    // a stricter rule than JSON numbers: "131.5" and "1e3" spoil the file, while a bare 131.9 or
    // 1e3 is accepted.
    const std::string good = R"("26": 131)";
    const std::vector<std::string> files = {
        "",
        "{",
        "[" + good + "]",
        R"([1, 2])",
        R"("26")",
        "{" + good + "} x",
        "\xEF\xBB\xBF{" + good + "}",                    // byte-order mark
        "{" + good + ", \"27\": \"\xC0\xAF\"}",          // overlong "/"
        "{" + good + ", \"27\": \"\xED\xA0\x80\"}",      // surrogate
        "{" + good + ", \"27\": \"\xF4\x90\x80\x80\"}",  // above U+10FFFF
        "{" + good + ", \"27\": \"\x80\"}",              // stray continuation byte
        "{" + good + ", \"27\": \"\xE2\x82\"}",          // cut sequence
        "{" + good + "}\xFF",
        "{" + good + R"(, "1A": 132})",  // hexadecimal key
        "{" + good + R"(, "27": "131.5"})",
        "{" + good + R"(, "27": "1e3"})",
        "{" + good + R"(, "27": null})",
        "{" + good + R"(, "27": [132]})",
        "{" + good + R"(, "27": {"id": 132}})",
        "{" + good + R"(, "27": ""})",
        "{" + good + R"(, "27": "+-1"})",
        "{" + good + R"(, "": 132})",
        "{" + good + R"(, "9223372036854775808": 132})",
        "{" + good + R"(, "27": 9223372036854775808})",
        "{" + good + R"(, "27": 1e19})",
        "{" + good + R"(, "27": 1e400})",
        "{" + good + ", \"27\": \"\xD9\xA1\"}",  // a digit, but not a decimal one
    };
    for (const auto& bytes : files) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        write_mapping(bytes);
        set_base_folder(folder_);  // a wrong load must not hide the next case
        RcMapping got = load_rc_mapping();
        // Both streams are collected before the expectations run, so the test's own failure
        // messages go to the real output and do not end up in the captured text.
        std::string out = ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(got.empty()) << bytes;
        EXPECT_EQ(out + err, "") << bytes;
    }
}

TEST_F(RcMappingFolder, MissingFolderOrFileGivesTheEmptyMapping) {
    // At this point even the subfolder is missing; the second call finds the folder but no file in
    // it.
    EXPECT_TRUE(load_rc_mapping().empty());
    fs::create_directories(mapping_file().parent_path());
    EXPECT_TRUE(load_rc_mapping().empty());
}

TEST_F(RcMappingFolder, OnlyANonEmptyResultIsCached) {
    write_mapping("{}");
    EXPECT_TRUE(load_rc_mapping().empty());

    write_mapping(R"({"26": 131})");  // an empty result counted as "not loaded"
    EXPECT_EQ(load_rc_mapping(), (RcMapping{{131, "36h11:01A"}}));

    write_mapping(R"({"27": 131})");  // loaded: the file is not read again
    EXPECT_EQ(load_rc_mapping(), (RcMapping{{131, "36h11:01A"}}));
    // With the file gone, the same answer can come from the cache alone.
    fs::remove(mapping_file());
    EXPECT_EQ(load_rc_mapping(), (RcMapping{{131, "36h11:01A"}}));

    write_mapping(R"({"27": 131})");
    set_base_folder(folder_);  // a new base folder starts from scratch
    EXPECT_EQ(load_rc_mapping(), (RcMapping{{131, "36h11:01B"}}));
}

TEST(ExecutableFolder, IsTheAbsoluteFolderOfThisTestProgram) {
    fs::path folder = executable_folder();
    EXPECT_TRUE(folder.is_absolute()) << folder;
    // Ties the test to the program's file name, with or without the .exe suffix; renaming the test
    // binary means changing this line too.
    EXPECT_TRUE(fs::exists(folder / "shared_tests") || fs::exists(folder / "shared_tests.exe")) << folder;
}

TEST(FmtId, GivesTheLabelOfAWholeNumberIdOrTheIdUnchanged) {
    const RcMapping mapping = {{131, "36h11:01A"}, {132, "36h11:01B"}, {133, "36h11:01F"}, {-7, "36h11:-07"}, {5, ""}};
    struct Case {
        const char* id;
        const char* shown;
    };
    // Ids are compared as numbers after trimming, so "0131", "+131" and " 131\t" all reach key
    // 131. Text that is not a whole number, such as "131.0" or "13a", comes back unchanged, and so
    // does the last case, whose twenty digits exceed 64 bits.
    const std::vector<Case> cases = {
        {"131", "36h11:01A"},
        {"0131", "36h11:01A"},
        {"132", "36h11:01B"},
        {"131.0", "131.0"},
        {"999", "999"},
        {"", ""},
        {" 131\t", "36h11:01A"},
        {"+131", "36h11:01A"},
        {"-7", "36h11:-07"},
        {"13a", "13a"},
        {"1 31", "1 31"},
        {"+", "+"},
        {"5", "5"},  // an empty label is no label
        {"99999999999999999999", "99999999999999999999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fmt_id(c.id, &mapping), c.shown) << "\"" << c.id << "\"";
    }
    // The mapping is an optional pointer; an empty table and no table at all both leave the id as
    // it is.
    const RcMapping empty;
    EXPECT_EQ(fmt_id("131", &empty), "131");
    EXPECT_EQ(fmt_id("131"), "131");
}

}  // namespace
}  // namespace shared
