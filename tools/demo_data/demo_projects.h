#pragma once
// The demo account's projects and scan photos: what the devserver serves for the demo.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace demo_data {

using json = nlohmann::ordered_json;

// The project listing of the demo user, {"documents": [...]}, in the store's typed form.
json project_listing();

struct DemoPhoto {
    std::string project;  // as listed, blanks included
    std::string file;     // the object's last name segment
    int width = 0;
    int height = 0;
    unsigned seed = 0;
    std::string text;  // not empty: the object holds this text instead of a picture
};

// Every photo object of the demo. `small`: the same objects at a fraction of the size,
// for tests that only need them to decode.
std::vector<DemoPhoto> photos(bool small);

// users/<uid>/<project with each blank as "_">/scan_photos/<file>
std::string object_name(const std::string& project, const std::string& file);

}  // namespace demo_data
