// Storing a changed password in the description's own text: only the
// values that change (the user's hash and earlier hashes) are rewritten, at
// the places the parser found them; comments, order and layout stay as the
// user wrote them.
#pragma once

#include <string>
#include <string_view>

#include <toml++/toml.h>

#include "network.h"

namespace nwcalls {

// Edits text, which parses as document, so that the table of user on the
// named server holds user's hash and earlier hashes. The new text is parsed
// again and must mean document with exactly that change; only then is it
// returned, in out_text, with out_document the document it means (whose
// positions are those of out_text). Otherwise returns false with error
// saying why; the text is then not to be stored.
bool edit_user_hashes(const std::string& text, const toml::table& document, std::string_view server,
                      const BinderyUser& user, std::string& out_text, toml::table& out_document,
                      std::string& error);

}   // namespace nwcalls
