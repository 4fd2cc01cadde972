/*
 * Walks the text one sequence at a time and fails at the first length of zero; empty text is
 * valid.
 */
#include "shared/utf8.h"

namespace shared::utf8 {

bool is_valid(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = sequence_length(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

}  // namespace shared::utf8
