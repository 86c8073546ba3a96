// Password hashes in crypt(3) form: checking a password against a stored
// hash, making a new yescrypt hash, and telling a well-formed hash apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nwcalls {

// True when the bytes of password hash to stored. A password holding a NUL
// byte never matches (crypt sees only the bytes before it).
bool hash_matches(std::string_view password, const std::string& stored);

// A fresh yescrypt hash of password, or nothing when libcrypt fails.
std::optional<std::string> make_hash(std::string_view password);

// True when text is a complete hash in crypt(3) form: a setting that
// crypt_checksalt() accepts followed by a hash of the method's length.
bool is_well_formed_hash(const std::string& text);

// True when checking a password against the hash costs no more than the
// costliest setting libcrypt itself would make: the setting of a stored
// hash chooses crypt's work, and a description must not be able to make a
// change take days.
bool has_bounded_cost(const std::string& hash);

// What checking a password against the hash costs, in units of one check
// of a hash that make_hash makes (yescrypt at libcrypt's default cost, 16
// MiB and about 22 ms on a 2020s desktop); a cheaper one counts as a whole
// unit. 0 for a hash whose cost is not bounded as above.
std::int64_t check_work(const std::string& hash);

}   // namespace nwcalls
