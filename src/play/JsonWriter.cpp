/*
 * Builds compact JSON in one growing string, a token per call. Whatever starts a key or a value
 * first goes through the separator step, which decides on a comma from a stack with one flag per
 * open container. Callers must pair each begin with its end and write a key before each value in
 * an object, since the writer does not check the nesting.
 */
#include "play/JsonWriter.h"

#include <cmath>
#include <cstdio>

// For {"a":1,"b":2}, key a finds the container's flag true and writes no comma, value 1 just uses
// up afterKey_, and key b finds the flag false and writes the comma.
void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    out_ += '{';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    out_ += '}';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    out_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out_ += ']';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(const std::string& k) {
    separate();
    out_ += quote(k);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(const std::string& s) {
    separate();
    out_ += quote(s);
    return *this;
}

JsonWriter& JsonWriter::value(bool b) {
    separate();
    out_ += b ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::integer(int64_t v) {
    separate();
    out_ += std::to_string(v);
    return *this;
}

JsonWriter& JsonWriter::number(double v) {
    separate();
    out_ += formatNumber(v);
    return *this;
}

std::string JsonWriter::formatNumber(double v) {
    if (!std::isfinite(v)) return "null";  // JSON has no infinities; never expected from the game
    char buf[64];
    // 1.5 becomes "1.500" and trims to "1.5"; 100 becomes "100.000", where the point stops the
    // trimming so its own zeros stay; -0.0001 becomes "-0.000", then "-0", then "0".
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

namespace {

// Length of the well-formed UTF-8 sequence at s[i] (1 to 4), or 0 when the bytes there are not one
// (a stray continuation byte, a cut or overlong sequence, a surrogate, past U+10FFFF).
size_t utf8Length(const std::string& s, size_t i) {
    // Past the end this reads 0, which is no continuation byte, so a sequence cut off by the end
    // of the string fails the checks below.
    const auto b = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    const unsigned c = b(0);
    const auto cont = [&](size_t k) { return (b(k) & 0xC0u) == 0x80u; };
    if (c < 0x80) return 1;
    // C0 and C1 could only begin overlong forms, so the range starts at C2.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
        if (c == 0xED && b(1) > 0x9F) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;
        if (c == 0xF4 && b(1) > 0x8F) return 0;
        return 4;
    }
    return 0;
}

}  // namespace

std::string JsonWriter::quote(const std::string& s) {
    std::string q = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            // UTF-8 passes through (the store logs in Chinese); bytes that are not UTF-8 become U+FFFD,
            // so every snapshot is valid JSON text.
            const size_t n = utf8Length(s, i);
            // One bad byte is replaced and the scan resumes at the next, so E4 B8 before a quote
            // gives two U+FFFD and then the escaped quote.
            if (n == 0) {
                q += "\xEF\xBF\xBD";
            } else {
                q.append(s, i, n);
                // The loop's own increment steps over the last byte.
                i += n - 1;
            }
            continue;
        }
        switch (c) {
            case '"': q += "\\\""; break;
            case '\\': q += "\\\\"; break;
            case '\n': q += "\\n"; break;
            case '\r': q += "\\r"; break;
            case '\t': q += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    q += buf;
                } else {
                    q += static_cast<char>(c);
                }
        }
    }
    q += '"';
    return q;
}
