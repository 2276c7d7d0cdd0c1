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
  explicit StrictSax(nlohmann::json& root) : Base(root, false) {}

  std::optional<StrictJsonError> failure;

  bool start_object(std::size_t size) {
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
  bool number_float(number_float_t, const string_t& text) {
    const bool whole = text.find_first_of(".eE") == string_t::npos;
    return fail(whole ? StrictJsonError::OutOfRange : StrictJsonError::NotWhole);
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    if (!failure) failure = StrictJsonError::Syntax;
    return Base::parse_error(position, token, error);
  }

 private:
  bool fail(StrictJsonError error) {
    if (!failure) failure = error;
    return false;
  }
  std::vector<std::set<std::string>> keys_;
};

// The library reads "-0" as the integer 0; find it in the text, outside strings.
bool has_negative_zero(std::string_view text) {
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '-' && i + 1 < text.size() && text[i + 1] == '0') {
      const char after = i + 2 < text.size() ? text[i + 2] : '\0';
      if (after < '0' || after > '9') return true;
    }
  }
  return false;
}

}  // namespace

std::expected<nlohmann::json, StrictJsonError> parse_strict_json(std::string_view text) {
  if (starts_with_byte_order_mark(text)) return std::unexpected(StrictJsonError::Syntax);
  nlohmann::json root;
  StrictSax sax(root);
  const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json, true);
  if (sax.failure) return std::unexpected(*sax.failure);
  if (!ok) return std::unexpected(StrictJsonError::Syntax);
  if (has_negative_zero(text)) return std::unexpected(StrictJsonError::NegativeZero);
  return root;
}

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
