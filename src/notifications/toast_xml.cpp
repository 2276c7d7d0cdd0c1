/*
 * Builds a toast's XML from fixed markup and escaped values, so no value can close its attribute
 * or element. The target travels in `launch`, which the system hands back on a click.
 */
#include "notifications/toast_xml.h"

namespace tarnwey {

std::string escape_xml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so an added ampersand is not escaped again: a<b becomes a&lt;b.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string toast_xml(std::string_view target, std::string_view title, std::string_view body, bool silent) {
  std::string xml = "<toast launch=\"";
  xml += escape_xml(target);
  xml += "\"><visual><binding template=\"ToastGeneric\"><text>";
  xml += escape_xml(title);
  xml += "</text><text>";
  xml += escape_xml(body);
  xml += "</text></binding></visual>";
  if (silent) xml += "<audio silent=\"true\"/>";
  xml += "</toast>";
  return xml;
}

}  // namespace tarnwey
