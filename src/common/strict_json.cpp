/*
 * Reads JSON text under strict or lenient rules and measures JSON trees without recursion. A
 * counting pass bounds the nesting before a tree is built, then the strict reader builds the tree
 * while its handler refuses repeated keys and unsuitable numbers. A last scan of the raw text
 * finds negative zeros, which the finished tree can't show. That scan depends on the earlier steps
 * having accepted the text.
 */
#include "common/strict_json.h"

#include <set>
#include <string>
#include <vector>

#include "common/text.h"

namespace tarnwey {
namespace {

// Builds the value through the library's own DOM builder, watching every key and number.
class StrictSax : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
  using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;

 public:
  // The false turns the library's exceptions off, so a syntax error ends the parse with a false
  // result.
  explicit StrictSax(nlohmann::json& root) : Base(root, false) {}

  std::optional<StrictJsonError> failure;

  bool start_object(std::size_t size) {
    // Each open object gets its own key set, so {"a":{"a":1}} is fine while {"a":1,"a":2} is
    // refused.
    keys_.emplace_back();
    return Base::start_object(size);
  }
  bool end_object() {
    keys_.pop_back();
    return Base::end_object();
  }
  bool key(string_t& name) {
    if (!keys_.back().insert(name).second) return fail(StrictJsonError::RepeatedKey);
    return Base::key(name);
  }
  // The library also reports whole numbers too wide for 64 bits as floats. The source text tells
  // them apart: "18446744073709551616" is OutOfRange, "1.0" is NotWhole.
  bool number_float(number_float_t, const string_t& text) {
    const bool whole = text.find_first_of(".eE") == string_t::npos;
    return fail(whole ? StrictJsonError::OutOfRange : StrictJsonError::NotWhole);
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    if (!failure) failure = StrictJsonError::Syntax;
    return Base::parse_error(position, token, error);
  }

 private:
  // Keeps the first failure; returning false makes the parser stop.
  bool fail(StrictJsonError error) {
    if (!failure) failure = error;
    return false;
  }
  std::vector<std::set<std::string>> keys_;
};

// Counts how deep arrays and objects lie and stops at the first one past the bound.
class NestingCounter {
 public:
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  explicit NestingCounter(std::size_t max_depth) : max_depth_(max_depth) {}
  // Needed beside the parse result, which is false for bad syntax as well as for excess depth.
  bool too_deep = false;

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(number_integer_t) { return true; }
  bool number_unsigned(number_unsigned_t) { return true; }
  bool number_float(number_float_t, const string_t&) { return true; }
  bool string(string_t&) { return true; }
  bool binary(binary_t&) { return true; }
  bool key(string_t&) { return true; }
  bool start_object(std::size_t) { return enter(); }
  bool start_array(std::size_t) { return enter(); }
  bool end_object() { return leave(); }
  bool end_array() { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  bool enter() {
    // With a bound of 2, "[[[" stops at the third bracket; a bound of 0 refuses every container.
    if (++depth_ > max_depth_) too_deep = true;
    return !too_deep;
  }
  bool leave() {
    --depth_;
    return true;
  }
  std::size_t max_depth_;
  std::size_t depth_ = 0;
};

// The replace handler matters: the default one throws on invalid UTF-8.
std::size_t compact_size_of_leaf(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
}

// The library reads "-0" as the integer 0; find it in the text, outside strings.
bool has_negative_zero(std::string_view text) {
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so an escaped quote doesn't end the string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '-' && i + 1 < text.size() && text[i + 1] == '0') {
      const char after = i + 2 < text.size() ? text[i + 2] : '\0';
      // This would also match "-0.5" and the exponent of "1e-0", but the strict reader has refused
      // both as NotWhole before this scan runs.
      if (after < '0' || after > '9') return true;
    }
  }
  return false;
}

}  // namespace

bool json_nesting_within(std::string_view text, std::size_t max_depth) {
  NestingCounter counter(max_depth);
  (void)nlohmann::json::sax_parse(text.begin(), text.end(), &counter, nlohmann::json::input_format_t::json, true);
  return !counter.too_deep;
}

nlohmann::json parse_json_bounded(std::string_view text, std::size_t max_depth) {
  // Gives the same discarded value as a failed parse, so callers have one case to test.
  if (!json_nesting_within(text, max_depth)) return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(text, nullptr, false);
}

std::size_t compact_json_size(const nlohmann::json& value) {
  // Every node adds its own part: a leaf its text, a container its brackets and separators and,
  // for an object, each key with its colon. The sum is the whole text, in any visiting order.
  std::size_t size = 0;
  // Holds pointers into the caller's tree, and the explicit stack takes the place of recursion.
  std::vector<const nlohmann::json*> pending{&value};
  while (!pending.empty()) {
    const nlohmann::json& node = *pending.back();
    pending.pop_back();
    if (!node.is_structured()) {
      size += compact_size_of_leaf(node);
      continue;
    }
    // Two brackets plus a comma between neighbours. For {"a":[1,2]} the object gives 2, its key
    // and colon 4, the array 3 and the leaves 2, in total 11.
    size += 2 + (node.empty() ? 0 : node.size() - 1);
    for (auto item = node.begin(); item != node.end(); ++item) {
      // Wrapping the key as a JSON string counts its quotes and escapes too.
      if (node.is_object()) size += compact_size_of_leaf(nlohmann::json(item.key())) + 1;
      pending.push_back(&item.value());
    }
  }
  return size;
}

std::expected<nlohmann::json, StrictJsonError> parse_strict_json(std::string_view text) {
  // Checked here because the library would skip the mark without a word.
  if (starts_with_byte_order_mark(text)) return std::unexpected(StrictJsonError::Syntax);
  if (!json_nesting_within(text)) return std::unexpected(StrictJsonError::TooDeep);
  nlohmann::json root;
  StrictSax sax(root);
  const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json, true);
  // Looked at before the plain result, since it names the more exact reason.
  if (sax.failure) return std::unexpected(*sax.failure);
  if (!ok) return std::unexpected(StrictJsonError::Syntax);
  if (has_negative_zero(text)) return std::unexpected(StrictJsonError::NegativeZero);
  return root;
}

// The unsigned test comes first because is_number_integer is true for both kinds. The signed
// branch serves values stored as signed, and checks for negatives before the cast, which would
// turn -1 into a huge number. Floats give nothing, even 5.0.
std::optional<std::uint64_t> unsigned_at_most(const nlohmann::json& value, std::uint64_t max) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= max) return number;
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number >= 0 && static_cast<std::uint64_t>(number) <= max) return static_cast<std::uint64_t>(number);
  }
  return std::nullopt;
}

}  // namespace tarnwey
