/*
 * Parses one reply of the photo listing with nlohmann's SAX interface and appends its items to the
 * caller's PhotoListing. The parser drives a PageReader, which knows where it is from a depth
 * counter and the last key seen at the top and inside an item. Items enter the listing while the
 * text is still being parsed, so a failure from then on cuts the list back to its size before the
 * page. What the reader found out about the page's shape is asked for only after the whole text
 * was parsed.
 */
#include "cloud/photo_listing_reader.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>

#include "cloud/cloud_error.h"
#include "cloud/reply_json.h"

namespace cloud {
namespace {

// Events of nlohmann's SAX parser, turned into the listing's items as they come.
class PageReader {
public:
    // Earlier pages' items may already be in `into`; its size now marks where this page's own
    // begin, and only those may be dropped again.
    explicit PageReader(PhotoListing& into) : into_(into), page_start_(into.items.size()) {}

    bool null() { return value(Kind::other); }
    bool boolean(bool) { return value(Kind::other); }
    bool number_integer(json::number_integer_t) { return value(Kind::other); }
    bool number_unsigned(json::number_unsigned_t) { return value(Kind::other); }
    bool number_float(json::number_float_t, const std::string&) { return value(Kind::other); }
    bool binary(json::binary_t&) { return value(Kind::other); }
    bool string(std::string& text) { return value(Kind::text, &text); }
    // The value is judged before the depth rises, so a container counts at its parent's depth: the
    // reply itself at 0, the "items" list at 1, an item at 2 and an item's members at 3.
    bool start_object(std::size_t) {
        value(Kind::object);
        ++depth_;
        return true;
    }
    bool start_array(std::size_t) {
        value(Kind::array);
        ++depth_;
        return true;
    }
    bool end_object() {
        --depth_;
        return true;
    }
    bool end_array() {
        // Only the end of the "items" list itself brings the depth back to 1 here; a list inside
        // an item ends at 2 or deeper and leaves the flag set.
        if (--depth_ == 1) in_items_ = false;
        return true;
    }
    bool key(std::string& name) {
        // A "name" in an object nested within an item comes at depth 4 or more and is passed over.
        if (depth_ == 1) {
            top_key_ = name == "items" ? TopKey::items : name == "nextPageToken" ? TopKey::next : TopKey::other;
        } else if (depth_ == 3 && in_items_) {
            item_key_ = name == "name"      ? ItemKey::name
                        : name == "size"    ? ItemKey::size
                        : name == "md5Hash" ? ItemKey::md5
                                            : ItemKey::other;
        }
        return true;
    }
    // Returning false makes sax_parse return false instead of throwing, so the caller words the
    // failure itself.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool is_object() const { return is_object_; }
    bool items_invalid() const { return items_invalid_; }
    std::string next_token() const { return next_token_.value_or(std::string()); }

private:
    enum class Kind { text, object, array, other };
    enum class TopKey { items, next, other };
    enum class ItemKey { name, size, md5, other };

    // A value (or the start of one) at the current depth, before it is entered.
    bool value(Kind kind, std::string* text = nullptr) {
        if (depth_ == 0) {
            is_object_ = kind == Kind::object;
        } else if (depth_ == 1) {
            top_value(kind, text);
        } else if (depth_ == 2 && in_items_) {
            // Whatever stands in the list becomes an entry: [7, {"name":"a"}] gives two, the first
            // with NameProblem::missing.
            add_item();
        } else if (depth_ == 3 && in_items_ && item_key_ != ItemKey::other) {
            item_value(into_.items.back(), kind, text);
            item_key_ = ItemKey::other;
        }
        return true;
    }

    // A member of an item that the listing keeps; where a key repeats, the last counts.
    void item_value(ListedPhoto& item, Kind kind, std::string* text) {
        // Each case overwrites what an earlier member of the same key left: after "name":"a" and
        // then "name":5 the name is empty and marked not_text.
        switch (item_key_) {
            case ItemKey::name:
                if (kind == Kind::text) {
                    item.name = std::move(*text);
                    item.problem = NameProblem::none;
                } else {
                    item.name.clear();
                    item.problem = NameProblem::not_text;
                }
                break;
            case ItemKey::size: item.size = kind == Kind::text ? decimal_size(*text) : std::nullopt; break;
            case ItemKey::md5:
                item.md5_base64.clear();
                if (kind == Kind::text) item.md5_base64 = std::move(*text);
                break;
            case ItemKey::other: break;
        }
    }

    // The service writes the size as a decimal text; anything else counts as unknown.
    static std::optional<std::uint64_t> decimal_size(const std::string& text) {
        // from_chars stops at the first character that is no digit, so "12a" is caught by
        // comparing the end; "-1" and numbers beyond 64 bits are caught by the error code.
        std::uint64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return value;
    }

    void top_value(Kind kind, std::string* text) {
        if (top_key_ == TopKey::items) {
            // The last "items" counts: the ones before it are dropped.
            into_.items.resize(page_start_);
            // Set anew for each "items", so a later list makes up for an earlier wrong value, and
            // the reverse.
            items_invalid_ = kind != Kind::array;
            in_items_ = kind == Kind::array;
        } else if (top_key_ == TopKey::next) {
            next_token_.reset();
            if (kind == Kind::text) next_token_ = std::move(*text);
        }
    }

    void add_item() {
        // Counts the items of all pages so far. The exception passes through the parser to
        // read_photo_listing_page, which drops this page's items.
        if (into_.items.size() >= kMaxListedPhotos) {
            throw ServiceError("Der Fotospeicher liefert mehr als " + std::to_string(kMaxListedPhotos) +
                               " Fotos für ein Projekt; die Liste wurde abgebrochen.");
        }
        into_.items.push_back(ListedPhoto{{}, NameProblem::missing, std::nullopt, {}});
        item_key_ = ItemKey::other;
    }

    PhotoListing& into_;
    const std::size_t page_start_;
    int depth_ = 0;
    bool is_object_ = false;
    TopKey top_key_ = TopKey::other;
    bool in_items_ = false;
    // Stays false when the page has no "items" at all: such a page is accepted and adds nothing.
    bool items_invalid_ = false;
    ItemKey item_key_ = ItemKey::other;
    std::optional<std::string> next_token_;
};

}  // namespace

std::string read_photo_listing_page(std::string_view reply, PhotoListing& into) {
    // Comes before the first item is added, so this failure has nothing to undo.
    if (nests_deeper_than(reply, kMaxReplyDepth)) throw ServiceError("Antwort ist zu tief verschachtelt.");
    const std::size_t page_start = into.items.size();
    PageReader reader(into);
    bool read = false;
    try {
        read = json::sax_parse(reply.begin(), reply.end(), &reader);
    } catch (const nlohmann::json::exception&) {
        read = false;
    } catch (...) {
        into.items.resize(page_start);
        throw;
    }
    // A page that fails adds nothing.
    const auto refuse = [&](const char* text) {
        into.items.resize(page_start);
        throw ServiceError(text);
    };
    // This test has to come first: after a broken text the reader's other answers describe only
    // the part parsed so far.
    if (!read) refuse("Antwort ist kein gültiges JSON.");
    if (!reader.is_object()) refuse("Antwort ist kein JSON-Objekt.");
    if (reader.items_invalid()) refuse("Antwort mit ungültigem \"items\".");
    return reader.next_token();
}

}  // namespace cloud
