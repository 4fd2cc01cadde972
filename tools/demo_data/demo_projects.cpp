#include "demo_projects.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include "demo_account.h"

namespace demo_data {
namespace {

// Fixed seeds and our own uniform draw, so that every run writes the same data.
class Draw {
public:
    explicit Draw(std::uint32_t seed) : engine_(seed) {}
    double between(double low, double high) { return low + (high - low) * (engine_() / 4294967296.0); }
    bool chance(double p) { return between(0.0, 1.0) < p; }

private:
    std::mt19937 engine_;
};

double round_to(double v, int decimals) {
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

json text(const std::string& s) { return {{"stringValue", s}}; }
json whole(long long n) { return {{"integerValue", std::to_string(n)}}; }  // the store sends digits as text
json number(double v) { return {{"doubleValue", v}}; }
json list(const json& values) {
    json a = json::object();
    if (!values.empty()) a["values"] = values;
    return {{"arrayValue", a}};
}
json map(const json& fields) { return {{"mapValue", {{"fields", fields}}}}; }

// "K07", "Z12": a letter and a number of at least `digits` digits.
std::string label(char letter, int n, int digits) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%c%0*d", letter, digits, n);
    return buffer;
}

struct Gps {
    double lat, lon, alt;
};

// A site's local grid (x east, y north, metres) placed at a geographic origin.
Gps to_gps(double x_m, double y_m, double height_m, double lat0, double lon0, double geoid) {
    constexpr double kPi = 3.14159265358979323846;
    const double lat = lat0 + y_m / 111132.9;
    const double lon = lon0 + x_m / (111319.5 * std::cos(lat0 * kPi / 180.0));
    return {round_to(lat, 8), round_to(lon, 8), round_to(height_m + geoid, 3)};
}

json document(const std::string& name, const std::string& unit, const std::string& updated, const json& rows,
              const std::string& device) {
    json fields = json::object();
    fields["rows"] = list(rows);
    fields["unit"] = text(unit);
    fields["updated"] = text(updated);
    fields["device"] = text(device);
    fields["pointCount"] = whole(static_cast<long long>(rows.size()));
    return {{"name", std::string("projects/") + kProjectId + "/databases/(default)/documents/users/" + kUid +
                         "/projects/" + name},
            {"fields", fields},
            {"createTime", "2024-10-01T08:00:00.000000Z"}};
}

// A bridge deck of 48 m, targets on both parapets, stored in centimetres. Most targets
// are AprilTags; the last ones are prisms without a family.
json bridge_rows() {
    Draw d(2);
    json rows = json::array();
    for (int i = 0; i < 36; ++i) {
        const int id = 201 + i;
        const double side = (i % 2 == 0) ? 1.0 : -1.0;
        json r = json::object();
        r["id"] = whole(id);
        r["x"] = number(round_to(i * 4800.0 / 35.0 + d.between(-15, 15), 2));
        r["y"] = number(round_to(side * d.between(320, 360), 2));
        r["z"] = number(round_to(d.between(450, 980), 2));
        if (id <= 228) r["family"] = text("tag36h11");
        rows.push_back(map(r));
    }
    return rows;
}

// A production hall of 60 × 36 m in metres, with GNSS positions for most targets.
json hall_rows() {
    Draw d(3);
    json rows = json::array();
    for (int i = 0; i < 24; ++i) {
        const double x = d.between(0.5, 59.5);
        const double y = d.between(0.5, 35.5);
        const double z = d.between(0.4, 9.6);
        json r = json::object();
        r["id"] = text(std::to_string(101 + i));
        r["x"] = number(round_to(x, 4));
        r["y"] = number(round_to(y, 4));
        r["z"] = number(round_to(z, 4));
        if (i % 9 != 7) {  // two targets inside the hall had no GNSS fix
            const Gps g = to_gps(x, y, z, 48.1371200, 11.5753800, 519.4);
            r["lat"] = number(g.lat);
            r["lon"] = number(g.lon);
            r["alt"] = number(g.alt);
        }
        r["family"] = text("tag36h11");
        rows.push_back(map(r));
    }
    return rows;
}

// A drainage channel in millimetres with text IDs; some targets lack a height.
json channel_rows() {
    Draw d(4);
    json rows = json::array();
    for (int i = 0; i < 30; ++i) {
        json r = json::object();
        r["id"] = text(label('K', i + 1, 2));
        r["x"] = number(std::round(i * 4000.0 + d.between(-40, 40)));
        r["y"] = number(std::round((i % 2 == 0 ? 1 : -1) * d.between(1700, 1900)));
        if (i % 7 != 3) r["z"] = number(std::round(d.between(-2400, -900)));
        rows.push_back(map(r));
    }
    return rows;
}

// A whole works site: several thousand targets along halls, roads and fences.
json site_rows() {
    Draw d(5);
    json rows = json::array();
    const int count = 4000;
    for (int i = 0; i < count; ++i) {
        // Targets sit in clusters (one per structure) rather than spread evenly.
        const int cluster = i / 40;
        const double cx = 40.0 + (cluster % 10) * 80.0;
        const double cy = 30.0 + (cluster / 10) * 55.0;
        const double x = cx + d.between(-25, 25);
        const double y = cy + d.between(-18, 18);
        const double h = 512.0 + 0.012 * x + 0.008 * y + d.between(0.0, 11.0);
        json r = json::object();
        r["id"] = whole(1001 + i);
        r["x"] = number(round_to(x, 4));
        r["y"] = number(round_to(y, 4));
        r["z"] = number(round_to(h, 4));
        if (i % 50 != 17) {
            const Gps g = to_gps(x, y, 0.0, 48.2104000, 11.6212000, h + 47.6);
            r["lat"] = number(g.lat);
            r["lon"] = number(g.lon);
            r["alt"] = number(g.alt);
        }
        if (i % 9 != 4) r["family"] = text("tag36h11");
        rows.push_back(map(r));
    }
    return rows;
}

// An old survey stored in US feet: the program knows no such unit, so its export fails.
json feet_rows() {
    Draw d(6);
    json rows = json::array();
    for (int i = 0; i < 12; ++i) {
        json r = json::object();
        r["id"] = text(label('Z', i + 1, 1));
        r["x"] = number(round_to(d.between(0, 180), 3));
        r["y"] = number(round_to(d.between(0, 95), 3));
        r["z"] = number(round_to(d.between(0, 40), 3));
        rows.push_back(map(r));
    }
    return rows;
}

}  // namespace

json project_listing() {
    // The store lists documents by name.
    json docs = json::array();
    docs.push_back(document("Brücke Süd 2", "cm", "2025-04-14T07:42:18.512Z", bridge_rows(), "iPad Pro 12.9"));
    docs.push_back(document("Halle 3", "m", "2025-03-01T10:00:00Z", hall_rows(), "iPad Pro 11"));
    docs.push_back(document("Kanal Ost", "mm", "2024-11-05T14:03:00+01:00", channel_rows(), "iPad Air"));
    docs.push_back(document("Neubau Lager", "m", "2025-05-20T08:00:00Z", json::array(), "iPad Pro 11"));
    docs.push_back(document("Werksgelände Gesamt", "m", "2025-06-02T15:27:44.120Z", site_rows(), "iPad Pro 12.9"));
    docs.push_back(document("Zollhof Altbau", "ft", "2023-09-12T16:45:00Z", feet_rows(), "iPad (9. Gen.)"));
    return {{"documents", docs}};
}

std::vector<DemoPhoto> photos(bool small) {
    // Landscape and portrait sizes of a tablet camera; `small` keeps the shapes.
    const int w = small ? 640 : 4000;
    const int h = small ? 480 : 3000;
    return {
        {"Brücke Süd 2", "IMG_2041.jpg", w, h, 1, {}},
        {"Brücke Süd 2", "IMG_2042.jpg", w, h, 2, {}},
        {"Brücke Süd 2", "IMG_2043_hochkant.jpg", h, w, 3, {}},
        {"Brücke Süd 2", "Pfeiler_Achse_B_Detail.jpg", w, h, 4, {}},
        {"Brücke Süd 2", "notiz.jpg", 0, 0, 0, "Notiz: Pfeiler B, Marke 214 beim nächsten Termin nachmessen.\n"},
        {"Halle 3", "IMG_0001.jpg", w, h, 5, {}},
        {"Halle 3", "IMG_0002.jpg", w, h, 6, {}},
        {"Halle 3", "IMG_0003.jpg", w, h, 7, {}},
        {"Halle 3", "vorschau_klein.jpg", 120, 80, 8, {}},
        {"Kanal Ost", "DSC_0815.jpg", w, h, 9, {}},
        {"Kanal Ost", "DSC_0816.jpg", w, h, 10, {}},
        {"Werksgelände Gesamt", "Luftbild_Nord.jpg", w, h, 11, {}},
        {"Werksgelände Gesamt", "Luftbild_Süd.jpg", w, h, 12, {}},
    };
}

std::string object_name(const std::string& project, const std::string& file) {
    std::string path = project;
    for (char& c : path) {
        if (c == ' ') c = '_';
    }
    return std::string("users/") + kUid + "/" + path + "/scan_photos/" + file;
}

}  // namespace demo_data
