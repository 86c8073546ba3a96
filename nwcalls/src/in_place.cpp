// Edits at the parser's positions, checked by parsing the result.
#include "in_place.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "text.h"

namespace nwcalls {
namespace {

// Returns the first match, ignoring case. A missing key or one that is no array gives null;
// elements that are not tables, or have no string as their name, are passed over.
const toml::table* find_named(const toml::table& parent, std::string_view key, std::string_view name) {
    const toml::array* array = parent[key].as_array();
    if (array == nullptr) return nullptr;
    for (const toml::node& element : *array) {
        const toml::table* table = element.as_table();
        if (table == nullptr) continue;
        const toml::value<std::string>* value = (*table)["name"].as_string();
        if (value != nullptr && equal_ignoring_case(value->get(), name)) return table;
    }
    return nullptr;
}

const toml::table* find_user_table(const toml::table& document, std::string_view server, std::string_view user) {
    const toml::table* server_table = find_named(document, "servers", server);
    return server_table == nullptr ? nullptr : find_named(*server_table, "users", user);
}

// True when there are earlier hashes to store or the key already stands in the text; an existing
// key with nothing to store is rewritten as []. Planning and checking both ask this, so they agree
// on whether the key is part of the change.
bool writes_previous(const toml::table& user_table, const BinderyUser& user) {
    return !user.previous.empty() || user_table.contains("previous");
}

toml::array hash_array(const std::vector<std::string>& hashes) {
    toml::array array;
    for (const std::string& hash : hashes)
        array.push_back(hash);
    return array;
}

// Whether reparsed means document with exactly the user's change: the new
// values are there, and with the document's old values put in their place
// the two are equal. The comparison is made in place, without a copy of
// the whole document: the new values are set aside and then moved back,
// so that their positions stay those of the new text.
bool means_exactly_the_change(toml::table& reparsed, const toml::table& document, std::string_view server,
                              const BinderyUser& user) {
    // The cast only undoes the const that find_user_table adds; reparsed itself may be modified.
    auto* mine = const_cast<toml::table*>(find_user_table(reparsed, server, user.name));
    const toml::table* theirs = find_user_table(document, server, user.name);
    if (mine == nullptr || theirs == nullptr) return false;
    // Asked of the old table, as the new one may already have gained the key.
    const bool previous = writes_previous(*theirs, user);
    auto* new_hash = mine->get_as<std::string>("hash");
    auto* new_previous = mine->get_as<toml::array>("previous");
    const auto* old_hash = theirs->get_as<std::string>("hash");
    // Checked before the swap below, which would hide a wrong new value by overwriting it.
    if (new_hash == nullptr || old_hash == nullptr || new_hash->get() != user.hash) return false;
    if (previous && (new_previous == nullptr || *new_previous != hash_array(user.previous))) return false;

    toml::value<std::string> kept_hash = std::move(*new_hash);
    toml::array kept_previous;
    // This replaces the node, so new_hash must not be used from here on.
    mine->insert_or_assign("hash", *old_hash);
    if (previous) {
        kept_previous = std::move(*new_previous);
        if (const auto* old_previous = theirs->get_as<toml::array>("previous"))
            mine->insert_or_assign("previous", *old_previous);
        else
            mine->erase("previous");
    }
    // Equality looks at keys and values, not positions, so text shifted by the edit does not count
    // as a difference, while a changed value elsewhere does.
    const bool same = reparsed == document;
    // Put back whatever the result, since on success the caller keeps this table as the document
    // of the new text.
    mine->insert_or_assign("hash", std::move(kept_hash));
    if (previous) mine->insert_or_assign("previous", std::move(kept_previous));
    return same;
}

// A TOML basic string holding s.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            // The byte is at most 0x7F here, so the escape takes six characters and a terminating
            // zero, which fit.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// No hashes give [], and two give ["a", "b"], on one line even where the array replaced was spread
// over several.
std::string array_text(const std::vector<std::string>& hashes) {
    std::string out = "[";
    for (std::size_t i = 0; i < hashes.size(); ++i)
        out += (i == 0 ? "" : ", ") + quoted(hashes[i]);
    return out + "]";
}

// Byte offsets of the parser's line and column (code points, from 1).
class Positions {
public:
    explicit Positions(const std::string& text) : m_text(text) {
        // The parser counts the first line from after a byte order mark.
        m_starts.push_back(text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') m_starts.push_back(i + 1);
    }

    // Walks from the line's start, one code point per column. In a line "é=1" at offset 0, column
    // 3 is offset 3, because é takes two bytes. The place just past a line's last character is
    // accepted, as a value may end there; a zero line or column, or a place further on, gives
    // nothing.
    std::optional<std::size_t> offset(const toml::source_position& at) const {
        if (at.line == 0 || at.line > m_starts.size() || at.column == 0) return std::nullopt;
        std::size_t i = m_starts[at.line - 1];
        for (std::size_t column = 1; column < at.column; ++column) {
            if (i >= m_text.size() || m_text[i] == '\n') return std::nullopt;
            ++i;
            // Bytes of the form 10xxxxxx continue a UTF-8 character and do not count as columns.
            while (i < m_text.size() && (static_cast<unsigned char>(m_text[i]) & 0xC0) == 0x80)
                ++i;
        }
        return i;
    }

private:
    const std::string& m_text;
    std::vector<std::size_t> m_starts;
};

// Offsets refer to the text before any edit is applied.
struct Edit {
    std::size_t begin, end;   // the bytes replaced; begin == end inserts
    std::string text;
};

// Covers the node's whole span in the text, including line breaks and comments inside an array.
// Gives nothing when either end cannot be placed.
std::optional<Edit> replacing(const Positions& at, const toml::node& node, std::string text) {
    std::optional<std::size_t> begin = at.offset(node.source().begin), end = at.offset(node.source().end);
    if (!begin || !end || *end < *begin) return std::nullopt;
    return Edit{*begin, *end, std::move(text)};
}

// A previous key the table lacks: after the hash in an inline table, on a
// line of its own below the hash's line otherwise.
std::optional<Edit> inserting_previous(const std::string& text, const Positions& at, const toml::table& user_table,
                                       const toml::node& hash, const std::string& value) {
    std::optional<std::size_t> end = at.offset(hash.source().end);
    if (!end) return std::nullopt;
    if (user_table.is_inline()) return Edit{*end, *end, ", previous = " + value};
    // Searching from the end of the value leaves a comment after the hash on its own line, above
    // the new key.
    std::size_t line_end = text.find('\n', *end);
    // The hash stands on the last line, which has no line break, so one has to come before the new
    // key.
    if (line_end == std::string::npos) return Edit{text.size(), text.size(), "\nprevious = " + value + "\n"};
    // The new line ends the way the hash's line does, so a file with CRLF endings stays uniform
    // here.
    bool crlf = line_end > 0 && text[line_end - 1] == '\r';
    return Edit{line_end + 1, line_end + 1, "previous = " + value + (crlf ? "\r\n" : "\n")};
}

// Whether the array's elements stand a line each: the first begins its
// own line, and the last element's line ends before the closing bracket.
// New elements then go on lines of their own, indented as the first is.
bool is_one_a_line(const std::string& text, std::size_t first, std::size_t last_end, std::size_t close) {
    const std::size_t line_start = text.rfind('\n', first) + 1;
    const bool first_alone = text.find_first_not_of(" \t", line_start) == first;
    return first_alone && text.find('\n', last_end) < close;
}

// The edits that make an existing previous array hold hashes, element by
// element: each old element's value is replaced where it stands, elements
// beyond the old ones are added after the last (on lines of their own in a
// multi-line array), and elements the rules no longer keep are taken out.
// Comments, line breaks and spacing inside the array stay as they are.
bool plan_previous_edits(const std::string& text, const Positions& at, const toml::array& array,
                         const std::vector<std::string>& hashes, std::vector<Edit>& edits) {
    std::optional<std::size_t> open = at.offset(array.source().begin), close = at.offset(array.source().end);
    if (!open || !close || *close <= *open) return false;
    const std::size_t kept = std::min(array.size(), hashes.size());
    for (std::size_t i = 0; i < kept; ++i) {
        std::optional<Edit> edit = replacing(at, array[i], quoted(hashes[i]));
        if (!edit) return false;
        edits.push_back(*edit);
    }
    if (array.size() > hashes.size()) {
        // None kept: the whole inside goes, with its commas and comments.
        // Otherwise from the end of the last element kept to the end of the
        // last one there.
        if (kept == 0) {
            if (*close < *open + 2) return false;
            edits.push_back(Edit{*open + 1, *close - 1, ""});
            return true;
        }
        std::optional<std::size_t> from = at.offset(array[kept - 1].source().end);
        std::optional<std::size_t> to = at.offset(array[array.size() - 1].source().end);
        if (!from || !to || *to < *from) return false;
        edits.push_back(Edit{*from, *to, ""});
        return true;
    }
    if (array.size() == hashes.size()) return true;
    std::string added;
    for (std::size_t i = kept; i < hashes.size(); ++i)
        added += (i == kept ? "" : ", ") + quoted(hashes[i]);
    if (array.empty()) {
        edits.push_back(Edit{*open + 1, *open + 1, added});
        return true;
    }
    std::optional<std::size_t> last_end = at.offset(array[array.size() - 1].source().end);
    std::optional<std::size_t> first = at.offset(array[0].source().begin);
    if (!last_end || !first || *last_end >= *close) return false;
    if (!is_one_a_line(text, *first, *last_end, *close)) {
        edits.push_back(Edit{*last_end, *last_end, ", " + added});
        return true;
    }
    // One new element a line, after the last element's line, with its
    // indentation; a comma after the last element where it has none.
    const std::size_t line_start = text.rfind('\n', *first) + 1;
    const std::string indent = text.substr(line_start, *first - line_start);
    const std::size_t after = text.find_first_not_of(" \t", *last_end);
    const bool comma = after != std::string::npos && text[after] == ',';
    const std::size_t line_end = text.find('\n', *last_end);
    const bool crlf = line_end > 0 && text[line_end - 1] == '\r';
    if (!comma) edits.push_back(Edit{*last_end, *last_end, ","});
    std::string lines;
    for (std::size_t i = kept; i < hashes.size(); ++i)
        lines += indent + quoted(hashes[i]) + (comma || i + 1 < hashes.size() ? "," : "") + (crlf ? "\r\n" : "\n");
    edits.push_back(Edit{line_end + 1, line_end + 1, lines});
    return true;
}

bool plan_edits(const std::string& text, const toml::table& user_table, const BinderyUser& user,
                std::vector<Edit>& edits) {
    Positions at(text);
    const toml::node* hash = user_table.get("hash");
    if (hash == nullptr) return false;
    std::optional<Edit> hash_edit = replacing(at, *hash, quoted(user.hash));
    if (!hash_edit) return false;
    edits.push_back(*hash_edit);
    if (!writes_previous(user_table, user)) return true;
    const toml::node* previous = user_table.get("previous");
    if (previous != nullptr && previous->is_array())
        return plan_previous_edits(text, at, *previous->as_array(), user.previous, edits);
    std::string value = array_text(user.previous);
    std::optional<Edit> previous_edit = previous != nullptr
                                            ? replacing(at, *previous, value)
                                            : inserting_previous(text, at, user_table, *hash, value);
    if (!previous_edit) return false;
    edits.push_back(*previous_edit);
    return true;
}

std::string applied(std::string text, std::vector<Edit> edits) {
    // Applied from the back, so that no edit moves the place of one still to come. With a hash at
    // 10 to 20 and earlier hashes at 30 to 40, the later range is replaced first and 10 to 20
    // still holds.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
    for (const Edit& e : edits)
        text.replace(e.begin, e.end - e.begin, e.text);
    return text;
}

}   // namespace

bool edit_user_hashes(const std::string& text, const toml::table& document, std::string_view server,
                      const BinderyUser& user, std::string& out_text, toml::table& out_document,
                      std::string& error) {
    // The document must be the one parsed from this very text, as its positions are used as places
    // to cut.
    const toml::table* user_table = find_user_table(document, server, user.name);
    std::vector<Edit> edits;
    if (user_table == nullptr || !plan_edits(text, *user_table, user, edits)) {
        error = "the user's hash was not found where the parser placed it";
        return false;
    }
    std::string edited = applied(text, std::move(edits));
    // The parser throws on text it cannot read; that becomes an ordinary refusal here.
    try {
        toml::table reparsed = toml::parse(edited);
        if (!means_exactly_the_change(reparsed, document, server, user)) {
            error = "the edited text would not mean the description with only this change";
            return false;
        }
        // Handed over only after the check has passed, so a refusal leaves both out_document and
        // out_text as the caller had them.
        out_document = std::move(reparsed);
    } catch (const std::exception& e) {
        error = std::string("the edited text would not parse: ") + e.what();
        return false;
    }
    out_text = std::move(edited);
    return true;
}

}   // namespace nwcalls
