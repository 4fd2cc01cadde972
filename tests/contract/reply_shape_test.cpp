// The comparison the contract tests rest on: a reply that gains, loses or retypes a member
// anywhere, or differs in status, media type or download headers, must not pass as alike.
#include "reply_shape.h"

#include <gtest/gtest.h>

namespace {

using contract::json;
using testing_support::RawReply;

// `differences` is an exact count, so a difference reported twice fails the case just as one
// overlooked does. The label also becomes part of the test's name, where gtest accepts only
// letters, digits and underscores.
struct ShapeCase {
    const char* label;
    const char* expected;
    const char* actual;
    std::size_t differences;
};
// gtest finds this by argument-dependent lookup and prints the label in place of the struct's raw
// bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.label; }

class ShapeComparison : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeComparison, FindsEveryDifference) {
    const auto found = contract::shape_differences(json::parse(GetParam().expected), json::parse(GetParam().actual));
    std::string listed;
    for (const auto& d : found) listed += "\n  " + d;
    EXPECT_EQ(found.size(), GetParam().differences) << listed;
}

// The first case reorders the members, changes the values and sets 1 against 2.5, none of which is
// a difference of shape. In "deep_in_an_array" the one line expected is "$.items[0].size: not sent
// by the service", which shows that the path is carried through object and array.
INSTANTIATE_TEST_SUITE_P(
    Table, ShapeComparison,
    testing::Values(ShapeCase{"same_shape_other_values", R"({"a": "x", "n": 1, "l": [{"b": true}]})",
                              R"({"l": [{"b": false}], "n": 2.5, "a": "y"})", 0},
                    ShapeCase{"member_gained", R"({"a": "x"})", R"({"a": "x", "displayName": ""})", 1},
                    ShapeCase{"member_lost", R"({"a": "x", "b": "y"})", R"({"a": "x"})", 1},
                    ShapeCase{"number_sent_as_text", R"({"size": "10"})", R"({"size": 10})", 1},
                    ShapeCase{"deep_in_an_array", R"({"items": [{"name": "a", "bucket": "b"}]})",
                              R"({"items": [{"name": "a", "bucket": "b", "size": "1"}]})", 1},
                    ShapeCase{"other_number_of_elements", R"({"items": [1, 2]})", R"({"items": [1]})", 1},
                    ShapeCase{"null_is_not_absent", R"({"a": null})", R"({})", 1},
                    ShapeCase{"object_for_array", R"({"prefixes": []})", R"({"prefixes": {}})", 1}),
    [](const auto& info) { return std::string(info.param.label); });

// Header names are given in lower case, as service_header_names looks them up. The content type is
// added as one more header, so its name stands on both sides of a header comparison and makes no
// difference there.
RawReply reply(long status, const char* type, std::string body,
               std::vector<std::pair<std::string, std::string>> headers = {}) {
    RawReply r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    r.headers.emplace_back("content-type", type);
    return r;
}

TEST(ReplyComparison, StatusMediaTypeAndBodyKindCount) {
    const RawReply json_404 = reply(404, "application/json", R"({"error": {"code": 404}})");
    EXPECT_TRUE(contract::reply_differences(json_404, json_404, false).empty());
    // The `code` values 404 and 403 are both numbers, so the status is the only difference.
    EXPECT_EQ(contract::reply_differences(json_404, reply(403, "application/json", R"({"error": {"code": 403}})"),
                                          false)
                  .size(),
              1u);
    // A text where the service sends text, and JSON where it sends JSON.
    const RawReply text_404 = reply(404, "text/plain", "Not Found");
    // Neither the charset parameter nor the wording of the text may count.
    EXPECT_TRUE(contract::reply_differences(text_404, reply(404, "text/plain; charset=utf-8", "Nope"), false).empty());
    // The status agrees, which leaves two: the media type, and an object where a string is
    // expected.
    EXPECT_EQ(contract::reply_differences(text_404, json_404, false).size(), 2u);
}

TEST(ReplyComparison, DownloadHeadersByNameAndHashForm) {
    // The date is dropped as a transport header and cache-control because it is empty, so
    // content-range, content-type and x-goog-hash remain to be matched.
    const RawReply service = reply(206, "image/jpeg", "2345",
                                   {{"date", "now"},
                                    {"x-goog-hash", "crc32c=AAAAAA==,md5=BBBB"},
                                    {"content-range", "bytes 2-5/10"},
                                    {"cache-control", ""}});
    // Other values, the transport's headers and empty ones aside: alike.
    EXPECT_TRUE(contract::reply_differences(service,
                                            reply(206, "image/jpeg", "abcd",
                                                  {{"x-goog-hash", "crc32c=CCCCCC==,md5=DDDD"},
                                                   {"content-range", "bytes 2-5/10"},
                                                   {"connection", "close"}}),
                                            true)
                    .empty());
    // Each reply departs in one way: the first lacks content-range, the second lacks the crc32c
    // key of the hash, and the third has five body bytes instead of four under the same header
    // names.
    const std::vector<RawReply> unlike = {
        reply(206, "image/jpeg", "2345", {{"x-goog-hash", "crc32c=AAAAAA==,md5=BBBB"}}),
        reply(206, "image/jpeg", "2345", {{"x-goog-hash", "md5=BBBB"}, {"content-range", "bytes 2-5/10"}}),
        reply(206, "image/jpeg", "23456",
              {{"x-goog-hash", "crc32c=AAAAAA==,md5=BBBB"}, {"content-range", "bytes 2-6/10"}}),
    };
    for (const RawReply& other : unlike) {
        EXPECT_FALSE(contract::reply_differences(service, other, true).empty()) << other.body;
    }
}

}  // namespace
