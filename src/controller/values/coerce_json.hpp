#pragma once
// Lenient JSON: text that is almost JSON (unquoted or single-quoted keys and
// texts, bare words, any-case booleans) turned into strict JSON text.
#include <optional>
#include <string>
#include <vector>

namespace dorv::controller {

// `kind` lists the allowed top-level kinds by name ("list", "object",
// "number", "string"); empty allows any. `indent` absent writes one line.
// Content that already is JSON is returned re-written and never restricted.
//
// Errors: JsonError "Invalid JSON value: {content} ", "Invalid JSON object
// item: {item} ", "Invalid JSON string: {key} ", "Invalid JSON: {content}",
// "Invalid JSON, open token: {content} | {tokens} ", or the JSON reader's
// error; core::ValueError "Invalid kind {kind}." and "JSON is not of type in
// {allowed}.".
std::string coerce_to_json(const std::string& content, const std::vector<std::string>& kind = {},
                           std::optional<int> indent = std::nullopt);

// The items of a list or object text, split at top-level commas.
std::vector<std::string> split_json_items(const std::string& content);

}  // namespace dorv::controller
