#pragma once
// A listing page decoded twice, by the program's one-pass reader on its text and by the
// reference decoder on nlohmann's parsed tree, for tests that state what a page gives:
// the reader must give it, and the reference alike, field by field.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cloud/cloud_error.h"
#include "cloud/listing_reader.h"
#include "cloud/reply_json.h"
#include "record_difference.h"
#include "shared/records.h"
#include "tree_listing_decoder.h"

namespace testing_support {

// The reader's records of an accepted page; the reference's must not differ.
inline shared::ProjectMap decode_alike(const std::string& reply) {
    shared::ProjectMap projects;
    cloud::decode_listing_page(reply, projects);
    shared::ProjectMap expected;
    try {
        listing_reference::decode_project_listing(cloud::parse_reply_json(reply), expected);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the reference refuses what the reader accepts: " << e.what();
    }
    EXPECT_EQ(listing_reference::first_difference(projects, expected), std::nullopt);
    return projects;
}

// The reader's message for a refused page, "(angenommen)" for an accepted one. The parser
// and the reference must refuse it alike, and a refused page leaves the records decoded
// before it as they were.
inline std::string refusal_alike(const std::string& reply) {
    shared::ProjectMap projects;
    projects.insert_or_assign("vorher", {});
    std::string read = "(angenommen)", reference = "(angenommen)";
    try {
        cloud::decode_listing_page(reply, projects);
    } catch (const cloud::ServiceError& e) {
        read = e.what();
    }
    if (read != "(angenommen)") {
        EXPECT_EQ(projects.size(), 1u);
    }
    shared::ProjectMap expected;
    expected.insert_or_assign("vorher", {});
    try {
        listing_reference::decode_project_listing(cloud::parse_reply_json(reply), expected);
    } catch (const cloud::ServiceError& e) {
        reference = e.what();
    } catch (const listing_reference::Refused& e) {
        reference = e.what();
    }
    if (reference != "(angenommen)") {
        EXPECT_EQ(expected.size(), 1u);
    }
    EXPECT_EQ(read, reference);
    return read;
}

}  // namespace testing_support
