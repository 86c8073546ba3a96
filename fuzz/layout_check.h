// The fuzz target's check that a stored change kept the user's text: with
// the changed values (the user's hash and earlier hashes, where the parser
// places them) taken out of the text before and after, what is left must be
// the same to the byte, but for commas and white space where an earlier
// hash was added to an array, and for the previous key where one was added.
// Written apart from the store's own editing, so that a fault there is not
// repeated here.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>

namespace layout_check {

using Range = std::pair<std::size_t, std::size_t>;

// The byte offset of a parser position (line and column counted from 1,
// columns in code points, the first line after a byte order mark).
inline std::optional<std::size_t> offset(const std::string& text, const toml::source_position& at) {
    std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    for (std::size_t line = 1; line < at.line; ++line) {
        i = text.find('\n', i);
        if (i == std::string::npos) return std::nullopt;
        ++i;
    }
    for (std::size_t column = 1; column < at.column; ++column) {
        if (i >= text.size() || text[i] == '\n') return std::nullopt;
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return i;
}

inline std::optional<Range> range_of(const std::string& text, const toml::source_region& region) {
    auto begin = offset(text, region.begin), end = offset(text, region.end);
    if (!begin || !end || *end < *begin) return std::nullopt;
    return Range{*begin, *end};
}

inline std::string without(const std::string& text, std::vector<Range> ranges) {
    std::sort(ranges.begin(), ranges.end());
    std::string left;
    std::size_t at = 0;
    for (const Range& r : ranges) {
        if (r.first < at) return {};
        left += text.substr(at, r.first - at);
        at = r.second;
    }
    return left + text.substr(at);
}

inline const toml::table* user_table(const toml::table& document, std::string_view server, std::string_view user) {
    auto named = [](const toml::node_view<const toml::node> list, std::string_view name) -> const toml::table* {
        const toml::array* array = list.as_array();
        if (array == nullptr) return nullptr;
        for (const toml::node& n : *array) {
            const toml::table* t = n.as_table();
            const auto* value = t ? t->get_as<std::string>("name") : nullptr;
            if (value == nullptr || value->get().size() != name.size()) continue;
            if (std::equal(name.begin(), name.end(), value->get().begin(), [](char a, char b) {
                    return std::toupper(static_cast<unsigned char>(a)) ==
                           std::toupper(static_cast<unsigned char>(b));
                }))
                return t;
        }
        return nullptr;
    };
    const toml::table* s = named(document["servers"], server);
    return s == nullptr ? nullptr : named((*s)["users"], user);
}

// The ranges of the user's changed values in text: the hash's, each
// earlier hash's; and with whole_previous, the previous key and its value
// with what joins them to the table (an added key).
inline bool value_ranges(const std::string& text, const toml::table& user, bool whole_previous,
                         std::vector<Range>& out) {
    const toml::node* hash = user.get("hash");
    auto h = hash ? range_of(text, hash->source()) : std::nullopt;
    if (!h) return false;
    out.push_back(*h);
    const toml::array* previous = user.get_as<toml::array>("previous");
    if (previous == nullptr) return true;
    if (!whole_previous) {
        for (const toml::node& n : *previous) {
            auto r = range_of(text, n.source());
            if (!r) return false;
            out.push_back(*r);
        }
        return true;
    }
    for (auto&& [key, value] : user) {
        if (key.str() != "previous") continue;
        auto k = range_of(text, key.source()), v = range_of(text, value.source());
        if (!k || !v) return false;
        std::size_t begin = k->first, end = v->second;
        if (user.is_inline()) {
            // ", previous = [...]" after the hash.
            const std::size_t comma = text.rfind(',', begin);
            if (comma == std::string::npos) return false;
            begin = comma;
        } else {
            // A line of its own.
            if (text.compare(end, 2, "\r\n") == 0)
                end += 2;
            else if (end < text.size() && text[end] == '\n')
                ++end;
        }
        out.push_back({begin, end});
    }
    return true;
}

// Whether shorter is longer with characters only of extra added.
inline bool with_only_added(const std::string& shorter, const std::string& longer, std::string_view extra) {
    std::size_t i = 0;
    for (char c : longer) {
        if (i < shorter.size() && shorter[i] == c)
            ++i;
        else if (extra.find(c) == std::string_view::npos)
            return false;
    }
    return i == shorter.size();
}

// The check itself: text before the change and stored after it, for the
// user of that name on that server. Both are parsed here, so that the
// positions are the parser's own.
inline bool keeps_layout(const std::string& text, const std::string& stored, std::string_view server,
                         std::string_view user) {
    toml::table document, stored_document;
    try {
        document = toml::parse(text);
        stored_document = toml::parse(stored);
    } catch (const std::exception&) {
        return false;
    }
    const toml::table* before = user_table(document, server, user);
    const toml::table* after = user_table(stored_document, server, user);
    if (before == nullptr || after == nullptr) return false;
    const toml::array* old_previous = before->get_as<toml::array>("previous");
    const toml::array* new_previous = after->get_as<toml::array>("previous");
    const bool added_key = old_previous == nullptr && new_previous != nullptr;
    std::vector<Range> old_ranges, new_ranges;
    if (!value_ranges(text, *before, false, old_ranges) || !value_ranges(stored, *after, added_key, new_ranges))
        return false;
    if (old_previous != nullptr && new_previous != nullptr && new_previous->size() < old_previous->size()) {
        // Earlier hashes the rules no longer keep were taken out: the
        // array is compared no further.
        auto a = range_of(text, old_previous->source()), b = range_of(stored, new_previous->source());
        return a && b && without(text, {old_ranges.front(), *a}) == without(stored, {new_ranges.front(), *b});
    }
    const std::string left_before = without(text, old_ranges), left_after = without(stored, new_ranges);
    const bool grew =
        old_previous != nullptr && new_previous != nullptr && new_previous->size() > old_previous->size();
    return grew ? with_only_added(left_before, left_after, ", \t\r\n") : left_before == left_after;
}

}   // namespace layout_check
