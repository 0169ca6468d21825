// json.h - a minimal JSON value for the quorl program's --json reports:
// objects keep their keys in insertion order, strings are escaped, numbers
// are kept as their decimal text (so exact model counts of any size stay
// exact).
#ifndef QUORL_TOOLS_JSON_H
#define QUORL_TOOLS_JSON_H

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace quorl_cli {

class Json {
public:
  enum Kind { Null, Bool, Number, String, Array, Object };

  Json() = default;
  static Json object() { return Json(Object); }
  static Json array() { return Json(Array); }
  static Json string(const std::string &s) {
    Json j(String);
    j.text_ = s;
    return j;
  }
  static Json boolean(bool b) {
    Json j(Bool);
    j.text_ = b ? "true" : "false";
    return j;
  }
  // A number given as its decimal text (for example an exact big count).
  static Json digits(const std::string &decimal) {
    Json j(Number);
    j.text_ = decimal;
    return j;
  }
  static Json number(long long v) { return digits(std::to_string(v)); }
  static Json number(double v) {
    if (!std::isfinite(v))
      return Json();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return digits(buf);
  }

  Json &set(const std::string &key, Json value) {
    members_.emplace_back(key, std::move(value));
    return *this;
  }
  Json &push(Json value) {
    members_.emplace_back(std::string(), std::move(value));
    return *this;
  }

  std::string dump() const {
    std::string out;
    write(out, 0);
    out += '\n';
    return out;
  }

  static std::string escape(const std::string &s) {
    std::string out = "\"";
    for (unsigned char c : s) {
      switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
      }
    }
    return out + "\"";
  }

private:
  explicit Json(Kind k) : kind_(k) {}

  void write(std::string &out, int indent) const {
    switch (kind_) {
    case Null: out += "null"; return;
    case Bool:
    case Number: out += text_; return;
    case String: out += escape(validUtf8(text_)); return;
    case Array:
    case Object: break;
    }
    const bool obj = kind_ == Object;
    if (members_.empty()) {
      out += obj ? "{}" : "[]";
      return;
    }
    // Arrays of plain values stay on one line.
    bool flat = !obj;
    for (const auto &m : members_)
      if (m.second.kind_ == Array || m.second.kind_ == Object)
        flat = false;
    out += obj ? "{" : "[";
    std::string pad(static_cast<size_t>(indent + 2), ' ');
    for (size_t i = 0; i < members_.size(); ++i) {
      out += i ? "," : "";
      if (flat) {
        out += i ? " " : "";
      } else {
        out += "\n" + pad;
      }
      if (obj)
        out += escape(validUtf8(members_[i].first)) + ": ";
      members_[i].second.write(out, indent + 2);
    }
    if (!flat)
      out += "\n" + std::string(static_cast<size_t>(indent), ' ');
    out += obj ? "}" : "]";
  }

  // Names come from input files and may hold any bytes: bytes that do not
  // form valid UTF-8 are replaced by U+FFFD so that the output stays JSON.
  static std::string validUtf8(const std::string &s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
      bool ok = len > 0 && i + len <= s.size();
      for (size_t k = 1; ok && k < len; ++k)
        ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
      if (ok && len > 1) {
        // Reject over-long forms and surrogates.
        unsigned cp = c & (0x7f >> len);
        for (size_t k = 1; k < len; ++k)
          cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        static const unsigned minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = cp >= minimum[len] && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff);
      }
      if (ok) {
        out.append(s, i, len);
        i += len;
      } else {
        out += "\xef\xbf\xbd";
        ++i;
      }
    }
    return out;
  }

  Kind kind_ = Null;
  std::string text_;
  std::vector<std::pair<std::string, Json>> members_;
};

} // namespace quorl_cli

#endif
